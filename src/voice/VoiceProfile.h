#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <memory>

class InputRecorder;
class VoiceEngine;

// One singer's calibration: the room's noise floor, level references, the gain chain, the
// comfortable pitch range, and for five held vowels their formants, brightness, clarity, pitch and
// one band shape per register. A plain value; its XML element "VoiceProfile" is what the profile
// files hold.
struct VowelShape
{
    std::array<float, 16> bands{}; // unit length, the tracker's envelope bands
    float f0 = 0.0f;
    int reps = 0;
    bool usable() const noexcept { return reps >= 1 && f0 > 0.0f; }
};

struct VowelCalibration
{
    std::array<VowelShape, 2> shapes{}; // low register, high register
    float f1 = 0.0f, f2 = 0.0f, f1Spread = 0.0f, f2Spread = 0.0f;
    float brightness = 0.0f, reso = 0.0f, f0 = 0.0f;
    int reps = 0;
    bool calibrated() const noexcept { return reps >= 1 && f1 > 0.0f && f2 > 0.0f; }
};

struct VoiceProfile
{
    // Always in this order; files name each vowel but readers assign them by position.
    static constexpr const char* vowelNames[5] = {"OO", "OH", "AH", "EH", "EE"};

    std::array<VowelCalibration, 5> vowels{};
    juce::String name;
    float noiseFloorDb = -100.0f;
    float quietPeakDb = 0.0f, loudPeakDb = 0.0f;
    bool haveLevels = false;
    float gateOnDb = 0.0f, gateOffDb = 0.0f, loudFloorDb = 0.0f;
    float inputGainDb = 999.0f; // 900 or more: no gain stored
    bool haveChain = false;
    float pitchLoNote = 0.0f, pitchHiNote = 0.0f;

    bool fullyCalibrated() const noexcept;
};

std::unique_ptr<juce::XmlElement> writeVoiceProfile (const VoiceProfile& profile);
// Reads into an existing profile: absent attributes take a new profile's defaults, absent vowels
// and shapes keep what the target held. The tag is not examined.
void readVoiceProfile (VoiceProfile& target, const juce::XmlElement& element);

// Pushes the profile into the recorder's tracker settings (formant ranges, the brightness-to-F2
// prior, the vowel templates) and the engine (pitch range, vowel points, the gain chain).
void applyVoiceProfile (const VoiceProfile& profile, InputRecorder& recorder, VoiceEngine& engine);
