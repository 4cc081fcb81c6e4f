#pragma once

#include "pianoroll/mouse/RollPointer.h"

// The two selection boxes the pointer grabs (around the selected notes, around the selected pitch
// points), the rubber band that selects notes while it is dragged, and a pitch point put into a note
// with the curve's ends. Handle codes: 0 top-left, 1 top-centre, 2 top-right, 3 right-middle,
// 4 bottom-right, 5 bottom-centre, 6 bottom-left, 7 left-middle, 8 centre (point box only), -1 none.
// Message thread.
namespace quillotone::select
{
    inline constexpr float kHandleReach = 6.0f;
    inline constexpr float kSmallestPointBox = 12.0f;

    // Earliest start, latest end, lowest and highest pitch (curves included) of the selected notes;
    // all 0 when none is selected.
    struct NoteBounds
    {
        double start = 0.0, end = 0.0, low = 0.0, high = 0.0;
    };
    NoteBounds getSelectionBounds (RollPointer& roll);

    // The handle of the box around the selected notes under (x, y).
    int hitTestSelectionHandle (RollPointer& roll, float x, float y);

    // Lowest and highest beat and pitch (note number + value) of the selected points; all 0 when none.
    struct PointBounds
    {
        double lowBeat = 0.0, highBeat = 0.0, lowPitch = 0.0, highPitch = 0.0;
    };
    PointBounds getSelectedPointBounds (RollPointer& roll);

    // The handle of the box around the selected points under (x, y): the Pencil or the Point tool, and
    // three points selected, or two with `pointSelectionActive` (or the Point tool and no segment).
    int hitTestPointBoxHandle (RollPointer& roll, float x, float y, bool pointSelectionActive, float pointDiameter = 10.0f);

    // The rubber band: unless additive the selection empties first; every unghosted note it covers
    // (a flat note more than 2 px inside, a curved one by its curve band of 0.3 row) is selected.
    // The current note becomes the smallest selected id, -1 when none.
    void boxSelectNotes (RollPointer& roll, float x1, float y1, float x2, float y2, bool additive);

    // A point (t, value) into the note; a note without points also gets (0, 0) before it when t > 0.01
    // and an automatic end point (1, value) when t < 0.99. No undo step of its own.
    void addPitchPointWithEnds (RollPointer& roll, int noteId, double t, double value);
} // namespace quillotone::select
