#pragma once

// A struck voice (a bar, a bell) rings on after each stroke, and its ring's
// partials beat and trade the lead as they die: the frames can then read the ring, inside the
// note or just after its key-up, as a piece at another key. Every key really struck opens with
// the mallet's click, which lifts the bins of the upper band together however loud the ring it
// falls under, and its own partials grow at once. A piece right after another note that opens with
// no such click, its key's partials not growing and the level not climbing, is that note's ring:
// it goes. So does one whose key's partials grow only out of a beat's trough, where they and the
// whole level sounded far louder earlier in the last stroke's ring, at a key not played there: a
// bell's long ring read as pieces at its beating partials' keys. Only a voice that rings like a
// struck one and whose partials lie off the harmonics (a bar's, a bell's modes) is looked at: a
// hammered or plucked string's soft strokes under a loud ring open with no click either. Runs on
// the extraction worker, near the end, once the other passes have placed and keyed the notes.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // notes are in beats at tempoBpm, startBeat being sample 0 of samples, in order of start.
    void dropPiecesThatOpenWithoutAStroke (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                           double sampleRate, double tempoBpm, double startBeat);
} // namespace quillotone::extract
