#pragma once

#include "pianoroll/core/HitZones.h"

#include <vector>

namespace quillotone
{

struct RollFrame;

// The notes layer's hit zones brought up to date from the list a whole record made, without
// gathering and sorting every note in view again: the list keeps the whole record's order (each
// note's body and edges by draw group, start, note number, longer first, place in the list, then
// the end handles of the selected notes), so a few notes can be taken out and put back at their
// place. Each returns false, leaving `zones` as it was, when the list is not one it can patch
// (then the caller records the zones whole). Message thread.

// After a scroll along time over the same notes, state, zoom and rows: `zones` recorded exactly
// with the view's time scroll at `fromScrollX` (beats). Every listed note's rectangles are worked
// out at the frame's view, the notes that left the note area are dropped and those that came into
// it merged in.
bool patchNoteZonesAfterTimeScroll (std::vector<HitZone>& zones, const RollFrame&, float fromScrollX);
// The same from `zones` into `out` (`zones` untouched; `out` as it was on false).
bool patchNoteZonesAfterTimeScroll (const std::vector<HitZone>& zones, std::vector<HitZone>& out, const RollFrame&, float fromScrollX);

// Over the same notes and view, when only the state of the notes named by `noteIds` changed (their
// selection moves them between draw groups; the end handles follow the selection and the pointer).
bool patchNoteZonesOfNotes (std::vector<HitZone>& zones, const RollFrame&, const std::vector<int>& noteIds);

} // namespace quillotone
