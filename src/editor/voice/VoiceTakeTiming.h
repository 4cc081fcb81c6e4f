#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

// Where a microphone take goes and how its input samples map to beats, for the editor's take
// recording. Plain values the editor fills from the processor and the recorder at the take's start
// and on each tick; message thread only.

namespace quillotone
{
// The take file for a start time: "take_" + "%Y%m%d_%H%M%S" + ".wav" in "Quillotone Recordings" of
// the documents folder. When that name exists (two takes in one second), "_2", "_3", ... go before
// ".wav" so no take overwrites another.
juce::File takeFileFor (const juce::File& documentsFolder, const juce::Time& start);

struct TakeClock
{
    double takeTempo = 120.0; // BPM captured at the take's start
    double sampleRate = 44100.0;
    int analysisWindow = 1024; // samples, clamped to 16..1024 where used

    bool loopOn = false;
    double loopStart = 0.0, loopEnd = -1.0;

    // Without the host clock the take counts from where it started.
    double startBeat = 0.0;
    std::int64_t startSample = 0;

    // With the host clock: its last (sample, beat) and the recorder's transport history, a ring of
    // `historySize` pairs of which `historyCount` were written (the newest at historyCount - 1).
    bool followsHost = false;
    double hostBeat = 0.0;
    std::int64_t hostSample = 0;
    const std::atomic<std::int64_t>* historySamples = nullptr;
    const std::atomic<double>* historyBeats = nullptr;
    std::uint32_t historyCount = 0;
    int historySize = 1024;

    double beatsPerSample() const noexcept { return std::max (takeTempo, 1.0) / 60.0 / std::max (sampleRate, 1.0); }
};

// An analysis frame's input sample position as a beat of the take.
double sampleToTakeBeat (const TakeClock& clock, std::int64_t position);
// A beat at or past the loop's end folded back into the loop.
double wrapTakeBeat (const TakeClock& clock, double beat);
} // namespace quillotone
