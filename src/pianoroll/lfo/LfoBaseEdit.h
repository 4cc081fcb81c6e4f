#pragma once

#include "pianoroll/mouse/RollPointer.h"

// Editing the base curve an open LFO dialog draws its wave over, in place on the roll: points added
// with Alt, dragged, deleted with the right button, and segments bent with the point tool. The edits
// go into the dialog's saved copy of the note's points (the link's original points), never into the
// note, and each change is handed to the dialog at once so its preview follows. Message thread.
namespace quillotone::lfobase
{
    // The saved copy's inner point (strictly between the range ends) nearest the pointer within
    // 12 px, -1 none; a later point wins only when strictly closer.
    int hitTestPoint (RollPointer&, float x, float y);
    // The pointer over the range's part of the note: the segment of the copy it lies in and whether
    // it is within 12 px of the note's or the copy's curve there. False outside the range, over
    // another note's pitch point, or away from both curves and off the note.
    bool hitTestCurve (RollPointer&, float x, float y, int& segment, bool& onCurve);

    // The press hooks while the dialog is open on a point range: a right press on an inner point
    // deletes it, a left press grabs it; with Alt (or the point tool without Shift) a press on the
    // range places a point (Alt) or arms a segment bend (the point tool). False leaves the press on.
    bool press (RollPointer&, const PointerEvent&);

    // A point at the pointer: time snapped unless Shift (the snapped time kept off the range ends),
    // value snapped to the pitch grid and the scale unless Ctrl.
    void placePoint (RollPointer&, const PointerEvent&);
    // The inner point at t (within 0.0001) takes the value, or a new one is inserted; the last index
    // and the further runs' indices after it move up. Nothing on or beyond the range's ends.
    void setPoint (RollPointer&, double t, double value);
    // Inner point i out; the last index and the further runs' indices after it move down.
    void deletePoint (RollPointer&, int index);
    // The copy, the range's end times and values to the dialog (its preview follows).
    void pushToDialog (RollPointer&);

    // Drag entries: a grabbed inner point follows the pointer; an armed segment press turns into a
    // bend past 4 px and lets the chain go on (into the bend); the bend's handles point at the
    // pointer between 5 % and 95 % of the segment. A gesture whose dialog or range went is dropped
    // and leaves the event to the later entries.
    bool dragPoint (RollPointer&, const PointerEvent&);
    bool armedSegment (RollPointer&, const PointerEvent&);
    bool bendSegment (RollPointer&, const PointerEvent&);

    // The release: a point drag ends by setting the point where it is; every base gesture's state goes.
    bool isDragging (RollPointer&);
    void endDrag (RollPointer&);
} // namespace quillotone::lfobase
