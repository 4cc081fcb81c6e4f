#pragma once

namespace quillotone
{
    class RollPointer;
    struct PointerEvent;
}

// The pointer's shaping of a pitch curve between its points: a Bezier handle dragged (or fresh
// handles pulled out of a point), and a press on a curve segment that becomes a bend of that segment
// or, with Shift over a point selection, adds the segment to it. Message thread.
namespace quillotone::drags
{
    // The armed handle drag: the dragged point's handles follow the pointer, mirrored unless the
    // point's handles are independent; the other selected points (not the dragged one's neighbours)
    // take the same shape.
    bool bezierHandleDrag (RollPointer&, const PointerEvent&);

    // A press on a segment waiting for 4 px: the event ends while it waits, when the segment joins the
    // selection and when the bend starts (its first step runs at once); a press dropped because another
    // drag runs lets the chain go on.
    bool pendingSegmentPress (RollPointer&, const PointerEvent&);

    // The running bend: both handles shaping the segment point at the pointer.
    bool segmentBendDrag (RollPointer&, const PointerEvent&);

    // With the LFO dialog open on the note: the copy the dialog keeps takes the note's handles
    // outside its range (and the range ends' outer handles when its ends are tied).
    void syncLfoBaseHandles (RollPointer&, int noteId);
} // namespace quillotone::drags
