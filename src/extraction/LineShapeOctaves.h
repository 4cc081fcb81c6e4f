#pragma once

// A voice whose fundamental is weak in part of its range (an oboe's or a bassoon's, a muted
// horn's) sounds its octave far over its own partial there, and the tracker now and then reads
// such a note an octave up: its own partial then looks like a faint hum under the read. The
// line's other notes tell: where many of them are read an octave under the note, few near it, and
// their harmonics have the very shape the note's sound has when taken an octave down, the note
// moves down to that octave. Runs on the extraction worker, last among the octave passes, once
// every note is placed and keyed.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // notes are in beats at tempoBpm, startBeat being sample 0 of samples.
    void lowerNotesShapedLikeTheLineAnOctaveUnder (std::vector<ExtractedNote>& notes, const float* samples,
                                                   int64_t count, double sampleRate, double tempoBpm,
                                                   double startBeat);
} // namespace quillotone::extract
