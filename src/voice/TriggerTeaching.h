#pragma once

#include "voice/VoiceTriggers.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class VoiceEngine;

// Voice percussion triggers taught from takes: each trigger learns one sound from up to 12 hits
// that the engine's detector captured, is classified into a kind, published to the engine's
// detector table and kept in kit files (".qokit", root "QOKit", one "Trig" per trigger).
//
// Message thread only, except that the capture record is read lock-free under its counter and the
// table is written under its change counter for the analysis thread.

namespace quillotone
{
enum class TriggerKind : std::int32_t
{
    autoKind = 0,
    kick = 1,
    snare = 2,
    hiHat = 3,
    click = 4,
    reject = 5
};

struct VoiceTrigger
{
    static constexpr int maxTakes = 12, numFeatures = 32;
    juce::String name;
    std::int32_t note = 36;
    bool vel = true;
    std::int32_t takeCount = 0;
    std::array<float, maxTakes> takeDb{};
    std::array<float, 16> tmpl{};
    std::int32_t tmplN = 0;
    juce::String sample;
    float simLo = 1.0f;
    std::array<std::array<float, numFeatures>, maxTakes> bank{};
    std::array<float, maxTakes> takeDbE{};
    std::array<float, 48> sampleOverview{};
    bool sampleLoaded = false;
    std::array<float, maxTakes> takeBr{};
    juce::AudioBuffer<float> takeSample;
    bool hasTakeSample = false;
    float guardMs = 30.0f;
    TriggerKind type = TriggerKind::autoKind;
    bool cutSelf = false;
    std::array<juce::AudioBuffer<float>, maxTakes> takeAudio;
    std::array<bool, maxTakes> takeHasAudio{};
};

struct HeldBackTake
{
    std::array<float, VoiceTrigger::numFeatures> features{};
    float peakDb = 0.0f, meanDb = 0.0f, brightness = 0.0f;
    bool valid = false;
};

float triggerBalance (const float* x) noexcept;
TriggerKind classifyTriggerSound (const VoiceTrigger& t);
TriggerKind effectiveTriggerKind (const VoiceTrigger& t);
float defaultTriggerGuardMs (TriggerKind kind);
juce::String triggerKindName (TriggerKind kind);
// A "type" read from outside: anything but 0..5 is Auto.
TriggerKind triggerKindFromInt (int value) noexcept;
void trimTakeAudio (juce::AudioBuffer<float>& buffer);

// Take audio as text: resampled to 22050 Hz, 16-bit little-endian, the framework's base 64.
juce::String encodeTakeAudio (const juce::AudioBuffer<float>& buffer, double rate);
bool decodeTakeAudio (const juce::String& text, juce::AudioBuffer<float>& buffer, double rate);

// What publication needs beyond the list: the "Triggers active" toggle and the analysis hop.
// Builds the entries in fixed arrays (no allocation) and hands them over under the table's counter.
void publishVoiceTriggers (const std::vector<VoiceTrigger>& triggers, bool triggersOn, double hopMs, VoiceEngine& engine);
// The entries alone (for tests and the benchmark): returns how many were built.
int buildTriggerEntries (const std::vector<VoiceTrigger>& triggers, double hopMs,
                         std::array<VoiceTriggerEntry, VoiceTriggerTable::maxEntries>& entries);

// Kit files. The writer appends one "Trig" child per trigger; the reader takes every child of a
// "QOKit" root (a drum kit's "Pad" children too), at most 8, one default "Kick" when none.
void writeTriggerKitFile (juce::XmlElement& root, const std::vector<VoiceTrigger>& triggers, double rate);
std::vector<VoiceTrigger> readTriggerKit (const juce::XmlElement& root, double rate);
// The document through a temporary file; false when it could not be written.
bool saveTriggerKitFile (const juce::File& target, const std::vector<VoiceTrigger>& triggers, double rate);
// Reads a kit file through the guarded reader (size limit, no document type); empty when refused.
bool loadTriggerKitFile (const juce::File& file, double rate, std::vector<VoiceTrigger>& triggers);

// Decodes a sound file as a trigger's sample: its first 4 s, resampled to the target rate, at most
// two channels; only regular files. False (nothing changed) when it cannot be decoded.
bool decodeTriggerSample (const juce::File& file, double targetRate, juce::AudioBuffer<float>& out,
                          std::array<float, 48>& overview);

// The teaching: the trigger list and the capture run.
class TriggerTeacher
{
public:
    struct Hooks
    {
        std::function<void (const juce::String& title, const juce::String& subtitle)> showToast;
        std::function<void()> switchVoiceInputOff;
        std::function<void()> refreshCaptureButton, refreshControls, repaint;
        std::function<void()> publish;
        // The captured audio: the 24000 samples that end at the capture ring's write index.
        std::function<void (float* destination)> copyCapturedAudio;
        std::function<juce::File()> logFile;
        std::function<juce::Time()> now;
    };

    TriggerTeacher (VoiceEngine& engine, Hooks hooks);

    std::vector<VoiceTrigger> triggers;
    int selected = 0;
    bool capturing = false;
    std::uint32_t lastCaptureSeq = 0;
    int redoIndex = -1;
    bool inputSwitchedOnForTeaching = false;
    HeldBackTake held;

    VoiceTrigger* getSelectedTrigger();
    void pollTriggerTeaching();

private:
    void endCaptureRun();
    void fillTakeAudio (juce::AudioBuffer<float>& buffer);
    void appendLogLine (const VoiceTrigger& t, int k, float br, const float* f);

    VoiceEngine& engine;
    Hooks hooks;
};
} // namespace quillotone
