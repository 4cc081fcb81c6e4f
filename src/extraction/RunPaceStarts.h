#pragma once

// A fast, evenly paced run on a slow-speaking voice: a note's attack rises under the last key's
// decay, and the tracker takes up the new key late, often past the onset tolerance of a run's
// step. Its neighbours, read on time, still keep the run's pace: the late note's step in is long
// and its step out as short. Runs on the extraction worker, the last pass.

#include "extraction/NoteSegmenter.h"

#include <vector>

namespace quillotone::extract
{
    // In a run of short notes read one after another at a steady pace, a note inside the run that
    // starts well after half-way between its neighbours' starts, where those lie two of the run's
    // steps apart, starts half-way between them; the note before, where it ran past there, ends
    // there. The run's first and last notes and a run with a step lost or added (its neighbours not
    // two steps apart) are left as read. The notes alone say it. notes are in beats at tempoBpm,
    // in order of start.
    void startLateRunNotesOnTheRunsPace (std::vector<ExtractedNote>& notes, double tempoBpm);
} // namespace quillotone::extract
