#pragma once

// Where a note lies in the take's seconds: the passes get notes in beats at a tempo, the beat
// startBeat falling on sample 0, and read the samples in seconds from there. Each reading is
// spelled once, so that the passes reading a note's start or end get it to the same bit. An end
// read as the start plus the length may differ in the last bit, and the passes that read it so
// keep their own form.

#include "extraction/NoteSegmenter.h"

#include <cstdint>

namespace quillotone::extract
{
    // Whether there is a take to read notes against: samples, and a rate and a tempo that place
    // the notes' beats on them.
    inline bool canReadTake (const float* samples, int64_t count, double sampleRate, double tempoBpm) noexcept
    {
        return samples != nullptr && count >= 1 && sampleRate > 0.0 && tempoBpm > 0.0;
    }

    struct NoteClock
    {
        double startBeat;
        double secondsPerBeat;

        NoteClock (double tempoBpm, double startBeatAtSampleZero)
            : startBeat (startBeatAtSampleZero), secondsPerBeat (60.0 / tempoBpm)
        {
        }

        // The seconds from sample 0 to a beat.
        double secondsAt (double beat) const noexcept { return (beat - startBeat) * secondsPerBeat; }
        // The beat a moment (seconds from sample 0) falls on.
        double beatAt (double seconds) const noexcept { return seconds / secondsPerBeat + startBeat; }

        double startOf (const ExtractedNote& note) const noexcept { return secondsAt (note.startBeat); }
        double lengthOf (const ExtractedNote& note) const noexcept { return note.lengthBeats * secondsPerBeat; }
        // The end read at the beat it falls on.
        double endOf (const ExtractedNote& note) const noexcept
        {
            return secondsAt (note.startBeat + note.lengthBeats);
        }
    };
} // namespace quillotone::extract
