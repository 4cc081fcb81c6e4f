#pragma once

// A low note's read can sit a step off its key, or near half-way to the next, where the frames
// took in its attack or a neighbour's ring; its wave, once it settles, still repeats at its key's
// period. Where the note's period, read in a window in its middle and one near its end, repeats
// cleanly at another key near its read, the note takes that key, provided the voice's other low
// notes show such a settled period naming the key read nearly always (a voice whose clean period
// is not its key, as some strings' is, is left as read). Runs on the extraction worker, as the
// last pass that keys notes.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // A note at or below middle C, a few tens of milliseconds to a little over half a second long,
    // whose middle and late windows both repeat cleanly at one key within a semitone and a half
    // of its read but not the key read, takes that key, where at least five such notes of the
    // melody were read and four in five of them at the key their period names. notes are in beats
    // at tempoBpm, startBeat being sample 0 of samples, in order of start.
    void keyLowNotesByThePeriodTheirSettledWaveRepeats (std::vector<ExtractedNote>& notes, const float* samples,
                                                        int64_t count, double sampleRate, double tempoBpm,
                                                        double startBeat);
} // namespace quillotone::extract
