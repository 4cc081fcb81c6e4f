#pragma once
// The period a low key's wave repeats at over a short window, read by the window's difference
// from itself a period later: the low-key passes read a note's settling or settled key by it,
// where a transform short enough to fit the note is too coarse to part neighbouring low keys.

#include <cstdint>

namespace quillotone::extract
{
    struct WavePeriod
    {
        double midi = 0.0, aperiodicity = 1.0; // aperiodicity: the difference over the windows' energy, 0 a pure repeat
        bool found = false;
    };

    // The longest lag read for the periods of pitches within span semitones of key: the samples
    // past a window that periodAt reads.
    int longestPeriodLag (double sampleRate, int key, double span);

    // The period, as a pitch, within span semitones of key that best repeats the w samples from
    // `from`; not found where the lags reach past the samples.
    WavePeriod periodAt (const float* samples, int64_t count, double sampleRate, int64_t from, int w, int key,
                         double span);
} // namespace quillotone::extract
