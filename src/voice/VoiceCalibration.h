#pragma once

#include "voice/PitchTracker.h"
#include "voice/VoiceProfile.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

// The guided calibration run: the room's noise floor while the singer stays quiet, then five
// vowels (OO, OH, AH, EH, EE) held four times each, twice low and twice high, into a VoiceProfile.
//
// Threads: begin, cancel, isRunning and the texts run on the message thread; the analysis thread
// feeds accumulateCalibrationFrame with every frame after the voice engine has had it. The shared
// fields are atomics; the working state and the lists belong to the frame side while a run is
// active, and begin waits for a frame call still running from before a cancel before it resets
// them. The frame side never allocates: the lists are reserved by begin and stop growing at their
// capacity.
class VoiceCalibration
{
public:
    static constexpr int noiseLevelCapacity = 768;
    static constexpr size_t holdCapacity = 512, vowelCapacity = 8;

    VoiceCalibration();

    // Message thread.
    void begin();
    void cancel() noexcept;
    bool isRunning() const noexcept;
    juce::String getStepTitle() const;
    juce::String getStepInstruction() const;

    // Analysis thread, with the recorder's rate; frames of 128 samples. True once per run, on the
    // frame that completes the profile.
    bool accumulateCalibrationFrame (const PitchTracker::Frame& frame, double sampleRate);

    // Shared with the interface.
    std::atomic<std::int32_t> step{0}; // 0 idle, 1 noise floor, 2 vowels, 3 profile captured
    std::atomic<std::int32_t> vowelIndex{0}, holdIndex{0};
    std::atomic<float> holdProgress{0.0f};
    std::atomic<bool> tooNoisy{false}, profileReady{false};
    std::atomic<std::uint32_t> frameCounter{0};
    std::atomic<bool> capturingNow{false};
    std::atomic<float> currentLevel{0.0f};

    // Read by the interface once profileReady is set.
    VoiceProfile profile;

private:
    bool noiseStep (const PitchTracker::Frame& frame, float frameMs);
    bool vowelStep (const PitchTracker::Frame& frame, float frameMs);
    void endHold (float frameMs);
    void clearHoldLists() noexcept;
    void clearVowelLists() noexcept;

    // Set by the frame side for the length of each call (begin waits for it).
    std::atomic<bool> frameBusy{false};

    std::array<float, noiseLevelCapacity> noiseLevels{};
    int noiseLevelCount = 0;
    int noiseFrames = 0, silentFrames = 0, stepFrames = 0, voicedFrames = 0;
    int workingVowel = 0, workingHold = 0;
    std::array<float, 16> bandSums{};
    int bandFrames = 0;
    float peakMax = 0.0f;
    std::vector<float> holdF1, holdF2, holdBrightness, holdClarity, holdPitchHz;
    std::vector<float> vowelF1, vowelF2, vowelBrightness, vowelClarity, vowelPitchHz;
};
