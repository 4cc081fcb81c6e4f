#pragma once

#include "model/NoteData.h"

#include <vector>

// Small list helpers of the roll's editing code.

// Moves the notes of [first, last) onto dest element by element (move assignment, front to back, so
// dest may lie before first in the same list) and returns the end of the destination range.
std::vector<NoteData>::iterator copyNoteDataRange (std::vector<NoteData>::iterator first,
                                                   std::vector<NoteData>::iterator last,
                                                   std::vector<NoteData>::iterator dest);

// The same for pitch LFO records.
std::vector<PitchLfo>::iterator copyPitchLfoRange (std::vector<PitchLfo>::iterator first,
                                                   std::vector<PitchLfo>::iterator last,
                                                   std::vector<PitchLfo>::iterator dest);

// Stable sorts of pitch-point indices by the time of the point of `note` that each names. Indices
// that name no point keep their order after all valid ones. The insertion sort suits short lists
// (up to about 32 indices); the merge sort uses `scratch` as its buffer.
void insertionSortIdsByNote (std::vector<int>& ids, const NoteData& note);
void stableSortIdsByNote (std::vector<int>& ids, const NoteData& note, std::vector<int>& scratch);
