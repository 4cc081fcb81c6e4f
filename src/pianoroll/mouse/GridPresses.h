#pragma once

#include "pianoroll/mouse/RollPointer.h"

// Presses on the note grid tried before any handle, panel or note tool: the pending click on a
// pitch-curve segment (the release may turn it into a segment selection), the Alt-click that joins a
// note whose last point is selected to the next note, and the right-drag box around pitch points.
// Also the point box's drag and release, which the Point tool's box shares. Message thread.
namespace quillotone::press
{
    // Row 8 of the press chain. Takes the press for a join (or its refusal) and the point box.
    bool gridBeforeTools (RollPointer& roll, const PointerEvent& e);

    // The box around pitch points from the press (cleared first unless Shift).
    void beginPointBox (RollPointer& roll, const PointerEvent& e, bool fromRight);

    // The release of the point box: every unghosted note's point inside the box joins the selection;
    // after a right-drag a non-empty result is counted in the status bar.
    void applyPointBox (RollPointer& roll, float x, float y);

    // The release of a press that only touched a curve segment: the segment becomes the selection.
    void finishPendingSegmentClick (RollPointer& roll, const PointerEvent& e);
} // namespace quillotone::press

namespace quillotone::drags
{
    bool pointBoxTest (RollPointer& roll, const PointerEvent& e);
    bool pointBox (RollPointer& roll, const PointerEvent& e);
} // namespace quillotone::drags
