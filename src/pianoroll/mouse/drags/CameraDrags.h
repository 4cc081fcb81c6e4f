#pragma once

#include "pianoroll/mouse/RollPointer.h"

// The Camera tool's drags over its path (roll state only, no model edit): a point follows the
// pointer (beat snapped unless Alt, never before 0; the path stays sorted and the same point stays
// dragged), and a Bezier handle of a point follows it (new handles wait 8 px; Shift keeps one axis;
// a broken point moves only the grabbed side). Message thread.
namespace quillotone::drag
{
    bool cameraPointDrag (RollPointer& roll, const PointerEvent& e);
    bool cameraHandleDrag (RollPointer& roll, const PointerEvent& e);
} // namespace quillotone::drag
