#pragma once

#include "pianoroll/mouse/RollPointer.h"

// The drags of the two selection boxes' handles, each event rebuilt from what the press took (see
// press::beginSelectionBoxDrag and press::pointBoxHandlePress), so the result depends only on where
// the pointer is. The model is written in one batch per event; the gesture's one undo step is
// recorded before its first change. Message thread.
namespace quillotone::drag
{
    // The note box's handles 0..7 scale the selected notes in time and pitch: a handle on the left,
    // right, top or bottom moves that edge; lengths scale (curves stretch with their notes), pitches
    // spread over the new height (free with Ctrl or pitch snapping off, on the division in an equal
    // temperament, else each note keeps its own fine offset). A one-row box keeps its pitches.
    bool noteBoxScale (RollPointer& roll, const PointerEvent& e);

    // The point box: the centre handle 8 moves the selected points (the centre onto the pointer, its
    // beat snapped unless Alt), the others scale them about the opposite edges. A note whose points
    // leave it grows to hold them; unselected points keep their beats and pitches.
    bool pointBoxDrag (RollPointer& roll, const PointerEvent& e);
} // namespace quillotone::drag
