#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <limits>

// The voice engine's note state and the display state it publishes. The note state belongs to
// the analysis thread (processFrame); the display state is read by the interface's timers
// without locks.

struct VoiceNoteState
{
    static constexpr std::int32_t noTarget = std::numeric_limits<std::int32_t>::min();

    std::int32_t onsetFrames = 0, onsetPeakIndex = 0;
    float onsetPeakRms = 0.0f, onsetRmsSum = 0.0f;
    std::int32_t onsetRmsCount = 0;
    std::array<float, 64> pitchHistory{};
    std::int32_t spreadWaitFrames = 0;
    std::int32_t retrigGuardFrames = 0, releaseHoldoffFrames = 0, triggerHoldoffFrames = 0;
    std::int32_t noiseOnsetFrames = 0;
    bool noiseNote = false;
    std::int32_t noiseVoicedFrames = 0;
    std::int32_t lastNoteNumber = -1;
    double referencePitch = 0.0, trackedPitch = 0.0, jumpCandidate = 0.0;
    std::int32_t slewRejectFrames = 0;
    float decayingPeakRms = 0.0f;
    bool dipSeen = false;
    float dipMinRms = 0.0f;
    std::int32_t releaseFrames = 0;
    std::int32_t framesSinceStart = -1;
    double tuneCorrection = 0.0;
    float tuneGateLevel = 1.0f;
    std::int32_t stickyTarget = noTarget, framesOnTarget = 0;
    std::array<double, 13> smoothingRing{};
    std::int32_t smoothingIndex = 0, smoothingCount = 0;
    double bendOffset = 0.0;
    std::int32_t lastBendValue = 8192;
    double stacBend = 0.0;
    std::int32_t lastVelocity = 100;
    bool renotePending = false;
    std::int32_t renoteFrames = 0;
    double freeBeatClock = 0.0;
    std::int64_t lastStepIndex = -1;
    std::int32_t outOfRangeFrames = 0;

    // Feedback detector: a pitch that does not move at all for 900 ms at a high confidence.
    std::int32_t steadyFrames = 0;
    double steadyMin = 1.0e9, steadyMax = -1.0e9, smoothedConfidence = 0.0;
    void resetFeedbackDetector() noexcept
    {
        steadyFrames = 0;
        steadyMin = 1.0e9;
        steadyMax = -1.0e9;
        smoothedConfidence = 0.0;
    }
};

struct VoiceDisplayState
{
    std::atomic<float> rangeLowSeen{-1.0f}, rangeHighSeen{-1.0f};
    std::atomic<std::int32_t> rangeWarning{0};
    std::atomic<float> rawPitchDisplay{-1.0f}, outPitchDisplay{-1.0f};
    std::atomic<std::int32_t> nearestTargetDisplay{-1};
    std::array<std::atomic<float>, 2> formantHzDisplay{};
    std::atomic<std::int32_t> vowelLabel{-1};
    std::atomic<float> vowelMargin{0.0f}, templateOpenness{-1.0f}, templateFrontness{-1.0f};
    std::atomic<float> meterA{0.0f}, meterB{0.0f}; // the last frame's rms and peak

    // The frame's timbre bands under a sequence counter (odd while a copy is in progress).
    std::atomic<std::uint32_t> bandsSequence{0};
    std::array<std::atomic<float>, 16> bandsDisplay{};

    std::array<std::atomic<float>, 16> peakRing{};
    std::atomic<std::uint32_t> peakWrite{0};

    // Note events: 0 ended, 1 started, 2 started as a continuation; entry = counter mod 64.
    struct NoteEvent
    {
        std::atomic<std::int64_t> sample{0};
        std::atomic<std::int32_t> kind{0};
    };
    static constexpr int eventLogSize = 64;
    std::array<NoteEvent, eventLogSize> eventLog{};
    std::atomic<std::uint32_t> eventCounter{0};

    // Pitch trace: tracked and output pitch (transposed) and held note + 1 (0 = none).
    struct TraceEntry
    {
        std::atomic<float> tracked{-1.0f}, output{-1.0f};
        std::atomic<std::uint8_t> note{0};
    };
    static constexpr int traceSize = 1024;
    std::array<TraceEntry, traceSize> trace{};
    std::atomic<std::uint32_t> traceCounter{0};
};
