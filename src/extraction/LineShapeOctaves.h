#pragma once

// A voice whose fundamental is weak in part of its range (an oboe's or a bassoon's, a muted
// horn's) sounds its octave far over its own partial there, and the tracker now and then reads
// such a note an octave up: its own partial then looks like a faint hum under the read. The
// line's other notes tell: where many of them are read an octave under the note, few near it, and
// their harmonics have the very shape the note's sound has when taken an octave down, the note
// moves down to that octave. A voice with hardly any partial of its own (a struck membrane) is
// read at its second partial or its third now and then, the line's other notes being read right:
// where the line's notes lack their own partial too, such a note moves down the octave or the
// twelfth its sound takes the line's shape at. Runs on the extraction worker, last among the
// octave passes, once every note is placed and keyed.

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
