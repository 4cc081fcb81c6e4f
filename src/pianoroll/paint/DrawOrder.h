#pragma once

#include "model/NoteData.h"

#include <vector>

namespace quillotone
{

// The order the note painter draws in: start ascending, then note number ascending, then longer
// first (stable); soloed notes after the rest so they sit on top.
void sortForNotePainter (std::vector<const NoteData*>& notes);
// The order of note snapshots: start ascending, then note number ascending (stable).
void sortForSnapshot (std::vector<const NoteData*>& notes);
// Moves the soloed notes of `from` to the end of `to`, in order; the others keep theirs.
void moveSoloedNotesLast (std::vector<const NoteData*>& from, std::vector<const NoteData*>& to);
// A note whose curve has two ends: fewer than two pitch points become (0, v) and (1, v, automatic end).
NoteData withTwoPitchPoints (NoteData&& note);

} // namespace quillotone
