#pragma once

#include "pianoroll/mouse/RollPointer.h"

// Drawing a pitch curve point by point with the "Add Pitch Points" modifier: a note under the press
// gets a flat two-point curve to edit, a Bezier handle end is grabbed (its pair broken), and a press
// in the empty grid starts a note or adds a point to the note being drawn, lengthening it to the
// press. A drag of 8 px from a point just drawn pulls handles out of it. Message thread.
namespace quillotone::press
{
    // Alt or the binding, left button, pitch layer, Pencil or Point: a note under the press with fewer
    // than two points gets (0, v) and (1, v). Never takes the press.
    bool prepareCurve (RollPointer& roll, const PointerEvent& e);

    // Alt or the binding on a Bezier handle end: one undo step, the pair broken, the handle drag armed.
    bool grabHandle (RollPointer& roll, const PointerEvent& e);

    // The binding with the Pencil in the empty grid: a new one-point note, or a point on the current note.
    bool drawPoint (RollPointer& roll, const PointerEvent& e);

    // The release of an Alt (or binding) click on a note: a pitch point where the click ended, snapped
    // as the pitch settings say unless Ctrl (the beat unless Shift); one undo step for the gesture.
    bool addPointAtAltClick (RollPointer& roll, const PointerEvent& e);

    // The three in the press chain's order.
    bool pointDrawing (RollPointer& roll, const PointerEvent& e);
} // namespace quillotone::press

namespace quillotone::drags
{
    // While a point just drawn waits: under 8 px from the press the event ends here; from 8 px the
    // handle pull from the point is armed, the wait ends and the chain goes on to the handle drag.
    bool pendingPointDragTest (RollPointer& roll, const PointerEvent& e);
    bool pendingPointDrag (RollPointer& roll, const PointerEvent& e);
} // namespace quillotone::drags
