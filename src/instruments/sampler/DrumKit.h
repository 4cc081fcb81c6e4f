#pragma once

// The built-in 16-pad sample drum kit.
//
// The message thread owns the pads and edits them; after every edit it rebuilds an immutable render
// snapshot (16 KitRenderPad records) and publishes it by one atomic pointer exchange. The audio
// thread plays only from the snapshot it loaded at the start of its block. Replaced snapshots and
// samples are parked in a retire list and freed on the message thread once the audio thread has
// begun two further blocks (the render generation). The audio thread never allocates, frees or locks.

#include "instruments/sampler/SampleData.h"
#include "instruments/sampler/SamplerVoice.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

struct KitPadRoute
{
    enum Source
    {
        velocity = 0,
        pressure = 1,
        slide = 2,
        pitchBend = 3
    };
    int source = 0; // 0..3
    int target = 0; // 0..9, see kitKnobValue
    float depth = 0.5f;
    bool bipolar = false;
};

// Route targets: 0 level dB, 1 pan, 2 tune, 3 cutoff, 4 resonance, 5 attack, 6 hold, 7 decay,
// 8 sustain, 9 release. kitKnobValue maps a normalised 0..1 knob position to the parameter value;
// kitKnobNormalised is its inverse.
float kitKnobValue (int target, float x);
float kitKnobNormalised (int target, float value);

struct KitPad
{
    static constexpr int maxRoutes = 8;

    juce::String name;
    uint32_t colour = 0;
    int note = 36;
    juce::File sampleFile;
    juce::String wantedPath; // a sample the pad names although its file was missing
    std::shared_ptr<SampleData> sample;
    int start = 0, end = 0; // end 0 plays to the end
    float level = 0.0f, pan = 0.0f, tune = 0.0f, fine = 0.0f;
    float attack = 0.0f, hold = 0.0f, decay = 2.0f, sustain = 1.0f, release = 0.08f;
    float velocityAmount = 1.0f;
    int playMode = 0;   // 0 one-shot, 1 gate, 2 loop
    int chokeGroup = 0; // 0 none, 1..4
    int keysMode = 0;   // 0 one note, 1 across keys
    std::vector<KitPadRoute> routes;
    bool mute = false, solo = false;
    bool filterOn = false;
    int filterType = 0;
    float cutoff = 20000.0f, resonance = 0.0f;

    bool hasPlayableSample() const { return sample != nullptr && sample->length >= 1 && sample->left != nullptr; }
};

struct KitRenderPad
{
    const SampleData* sample = nullptr;
    int note = 36;
    float level = 0.0f, pan = 0.0f, tune = 0.0f;
    double attack = 0.0, hold = 0.0, decay = 2.0, sustain = 1.0, release = 0.08;
    float velocityAmount = 1.0f;
    int playMode = 0, chokeGroup = 0, keysMode = 0;
    std::array<KitPadRoute, KitPad::maxRoutes> routes{};
    int routeCount = 0;
    bool audible = true;
    bool filterActive = false;
    int filterType = 0;
    double cutoff = 20000.0, resonance = 0.0;
};

using KitRenderSnapshot = std::array<KitRenderPad, 16>;

struct KitRetiredItem
{
    std::shared_ptr<SampleData> sample;
    std::unique_ptr<KitRenderSnapshot> snapshot;
    uint64_t generation = 0;
};

struct KitPreviewEvent
{
    int pad = -1;
    bool on = false;
    float velocity = 0.85f;
};

struct KitVoice
{
    SamplerVoice sampler;
    int pad = -1;
    int channel = 0;
    int note = -1;
    uint64_t startStamp = 0;
    bool ignoreNoteOff = true;
    float velocity = 0.0f;
};

// Finds a pad's sample file: an absolute "file" that still exists, else relative to baseFolder
// ("relPath", then the bare file name in the folder and in its "Sounds" subfolder). Names written on
// Windows are split on both separators and matched against the folder listing without regard to case.
juce::File resolveKitSampleFile (const juce::String& fileText, const juce::String& relText,
                                 const juce::File& baseFolder);

class DrumKit
{
public:
    static constexpr int numPads = 16;
    static constexpr int numVoices = 32;
    static constexpr int previewSlots = 32;

    DrumKit();
    ~DrumKit();
    DrumKit (const DrumKit&) = delete;
    DrumKit& operator= (const DrumKit&) = delete;

    // Message thread.
    void prepareToPlay (double sampleRate, int maximumBlockSize = 0);
    void resetPad (int index);
    void resetToNewKit();
    void setMasterLevelDb (float db);
    float getMasterLevelDb() const { return masterLevelDb; }
    int countMissingSamples() const;
    int countLoadedSamples() const;
    void rebuildRenderSnapshot();
    void retireSample (std::shared_ptr<SampleData> sample);
    void collectRetired (bool force);
    size_t retiredCount() const { return retired.size(); }

    // Pad editing for the panel: each call rebuilds the snapshot.
    KitPad& pad (int index) { return pads[(size_t)index]; }
    const KitPad& pad (int index) const { return pads[(size_t)index]; }
    bool loadPadSample (int index, const juce::File& file);
    void clearPadSample (int index);
    // Points a missing pad at a found file (keeping its settings); returns false if it cannot be decoded.
    bool relocatePadSample (int index, const juce::File& file);
    // Looks for every missing sample in folder (and its subfolders, by file name); returns how many were found.
    int relocateMissingSamples (const juce::File& folder);
    // Single-producer ring to the audio thread; false when 32 previews are pending.
    bool queuePreview (int padIndex, bool on, float velocity = 0.85f);

    juce::String kitName{"New kit"};
    juce::String kitFile;

    // Kit document (the "QOKit" element). baseFolder may be empty; "relPath" is written only when it
    // names an existing folder.
    std::unique_ptr<juce::XmlElement> writeKit (const juce::File& baseFolder) const;
    void readKit (const juce::XmlElement& element, const juce::File& baseFolder);

    // Sketch state: the kit as the child "BisKit" of the sketch's root element, written only when the
    // kit holds a loaded or a missing sample or is the selected instrument. Restoring reads it with no
    // base folder (only absolute paths that still exist load); a sketch without one gives a new kit.
    void saveState (juce::XmlElement& root, bool kitIsSelected) const;
    void restoreState (const juce::XmlElement& root);

    // The published snapshot (message thread: tests and the panel; valid until the next rebuild).
    const KitRenderSnapshot* currentSnapshot() const { return published.load(); }

    // Audio thread.
    void renderNextBlock (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi);
    void setMemberBendRange (double semitones);
    void setSingleChannelBendRange (double semitones, bool singleChannel);
    // Called by the processor on every block in which the kit is not rendered, so that samples and
    // snapshots replaced while another instrument plays are still freed.
    void advanceRenderGeneration() noexcept { generation.fetch_add (1); }
    uint64_t renderGeneration() const noexcept { return generation.load(); }

    // Read by the panel (and tests).
    const KitVoice& voice (int i) const { return voices[(size_t)i]; }
    uint32_t padTriggerCount (int padIndex) const { return triggerCounts[(size_t)padIndex].load(); }
    bool isPadActive (int padIndex) const { return padActive[(size_t)padIndex].load (std::memory_order_relaxed); }
    int lastNoteOnNote() const { return lastNote.load (std::memory_order_relaxed); }
    uint32_t noteOnCount() const { return noteOnCounter.load(); }

    struct LiveValues
    {
        float velocity = 0, pressure = 0, slide = 0, bend = 0;
    };
    LiveValues padLiveValues (int padIndex) const;

private:
    using Modulation = std::array<float, 10>;

    void handleMidiMessage (const uint8_t* data, int size) noexcept;
    int findPadsForNote (int note, std::array<int, numPads>& out) const noexcept;
    void startPadVoice (int padIndex, int channel, int note, float velocity, bool forced) noexcept;
    Modulation sumPadModulation (const KitVoice& v, const KitRenderPad& e) const noexcept;
    void applyPadParams (KitVoice& v, const KitRenderPad& e, const Modulation& m, bool initial) noexcept;
    void updateVoiceModulation() noexcept;
    void renderVoices (float* left, float* right, int from, int to) noexcept;
    double bendRangeFor (int channel) const noexcept;
    bool isSounding (const KitVoice& v) const noexcept { return v.pad >= 0 && v.sampler.isActive(); }

    std::vector<KitRetiredItem> retired;
    std::array<KitPad, numPads> pads;
    std::atomic<KitRenderSnapshot*> published{nullptr};
    const KitRenderSnapshot* blockSnapshot = nullptr;
    std::atomic<uint64_t> generation{0};
    std::array<KitVoice, numVoices> voices;
    uint64_t voiceStartCounter = 0;
    std::array<double, 17> channelBend{}, channelPressure{}, channelSlide{};

    std::array<std::atomic<float>, numPads * 4> live{};
    std::array<std::atomic<bool>, numPads> padActive{};
    std::array<bool, numPads> workingActive{};
    std::array<uint64_t, numPads> latestStamp{};

    float masterLevelDb = 0.0f;
    std::atomic<float> targetGain{1.0f};
    float currentGain = 1.0f;
    double sampleRate = 44100.0;
    std::atomic<double> memberBendRange{48.0}, singleBendRange{12.0};
    std::atomic<bool> singleChannelFlag{false};
    std::array<std::atomic<uint32_t>, numPads> triggerCounts{};
    std::atomic<int> lastNote{-1};
    std::atomic<uint32_t> noteOnCounter{0};

    std::array<KitPreviewEvent, previewSlots> previews{};
    std::atomic<uint32_t> previewWrite{0}, previewRead{0};
};
