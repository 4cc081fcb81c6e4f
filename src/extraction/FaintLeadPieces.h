#pragma once

// The frames just ahead of a loud note's onset take in its sound through the tail of their
// window while the signal itself is still the rest's floor, or a note before dying away. The
// tracker reads them as a short piece of their own, at whatever key that leak and the floor
// make, running straight into the note. Heard on its own the piece is far under the note it
// leads into: a note played there, however softly it is played before a loud one, lies nearer.
// Runs on the extraction worker, after every pass that adds, splits or keys notes.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // A short piece that touches a longer note after it and whose mean power lies far under that
    // note's opening goes; straight after the note before, only where it lies farther under still. The take's first note is left alone (nothing before it tells
    // a rest from the take's lead-in). notes are in beats at tempoBpm, startBeat being sample 0 of
    // samples, in order of start.
    void dropFaintPiecesReadJustAheadOfTheNextNote (std::vector<ExtractedNote>& notes, const float* samples,
                                                    int64_t count, double sampleRate, double tempoBpm,
                                                    double startBeat);
} // namespace quillotone::extract
