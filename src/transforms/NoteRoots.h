#pragma once

#include "model/NoteData.h"

#include <vector>

namespace quillotone
{

// Where a root-dependent tuning finds its root among the notes around a note: the bass sounding at
// a beat, and what a flat-curved note sounds at. Pure functions over note copies; shared by the
// roll's key column and tuning snap and by retuning.

// The pitch class of the lowest note sounding at a beat (0 when none): the focused note counts
// over its whole span, others from start up to (or, at a note's end, after start through) end.
int findBassPitchClassAt (const std::vector<NoteData>& notes, double beat, int focusId, double offsetSemitones,
                          bool atNoteEnd);

// Another note covers the beat (at the note's end, one starting exactly there does not count).
bool overlapsOtherNoteAt (const std::vector<NoteData>& notes, double beat, const NoteData& note);

// The note number a flat-curved note sounds at: its first point's value added when that is half
// a semitone or more away from both 0 and the offset.
int effectiveNoteNumber (const NoteData& note, double offsetSemitones) noexcept;

} // namespace quillotone
