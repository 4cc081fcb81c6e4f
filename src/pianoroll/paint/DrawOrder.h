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
// Where a note's zones stand in a whole record of the layer's hit zones: its draw group (0
// unselected, 1 selected, 2 and 3 the same while notes are soloed and it is one of them), then
// start, note number, longer first. Negative when `a` comes first, positive when `b` does, 0 when
// they are alike in all of these (the caller breaks the tie by place in the list).
struct ZoneOrderKey
{
    int group;
    double start;
    int noteNumber;
    double length;
};
inline int compareZoneOrder (const ZoneOrderKey& a, const ZoneOrderKey& b)
{
    if (a.group != b.group)
        return a.group < b.group ? -1 : 1;
    if (a.start != b.start)
        return a.start < b.start ? -1 : 1;
    if (a.noteNumber != b.noteNumber)
        return a.noteNumber < b.noteNumber ? -1 : 1;
    if (a.length != b.length)
        return a.length > b.length ? -1 : 1;
    return 0;
}
// A note whose curve has two ends: fewer than two pitch points become (0, v) and (1, v, automatic end).
NoteData withTwoPitchPoints (NoteData&& note);

} // namespace quillotone
