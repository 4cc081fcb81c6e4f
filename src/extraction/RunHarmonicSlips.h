#pragma once

// A fast run moves by steps of a few semitones from key to key; it does not leap an octave for a
// note or two and straight back. Where the tracker reads a short run note (or two or three in a
// row) an octave off, at a sample whose own low partial is weak or whose sub-octave hums, or a
// twelfth or two octaves off, at its third or fourth harmonic, the line shows it: a leap of most of
// that interval into the notes and another out of them, where the notes that interval the other
// way would step from the note before and on to the note after as the run does. Such notes move
// back by it. Longer notes, notes set apart from their neighbours by a rest or beside held ones,
// and a leap that would not land within a run's step of both neighbours are left as read: a
// melody leaps an octave and back on held or spaced notes often enough. Needs no spectrum; runs on
// the extraction worker, last, on the notes as every other pass left them.

#include "extraction/NoteSegmenter.h"

#include <vector>

namespace quillotone::extract
{
    // notes are in beats at tempoBpm, in order of start; only their keys change.
    void moveRunNotesReadAHarmonicAwayBackIntoTheRun (std::vector<ExtractedNote>& notes, double tempoBpm);
} // namespace quillotone::extract
