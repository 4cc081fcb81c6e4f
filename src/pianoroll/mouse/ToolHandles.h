#pragma once

#include "pianoroll/mouse/BoxGeometry.h"
#include "pianoroll/mouse/RollPointer.h"

// The handles a press can grab besides notes and points: the box around the selected notes, the box
// around the selected pitch points, a curved note's grip and a pitch LFO's range handle. The box
// geometry is the one the overlays draw; a grab records where its gesture began for the drag that
// carries it out. Message thread.
namespace quillotone::press
{
    // The eight handle positions of a box: corners and edge middles, 0 top-left clockwise to 7.
    juce::Point<float> boxHandlePosition (juce::Rectangle<float> box, int handle) noexcept;

    // The roll's selection, tool and mapping as the box geometry reads them.
    boxes::Inputs boxInputs (const RollPointer& roll);

    // The selected notes' box on screen: earliest start to latest end, from 0.15 row below the top of
    // the highest row to 0.85 row into the lowest. Empty with nothing selected.
    juce::Rectangle<float> selectionBoxOnScreen (const RollPointer& roll);
    // The selected pitch points' box: padded by 4 px plus half a marker, at least 12 px each way.
    // Empty unless the points form a group (three or more, or two with the Point tool and no segment).
    juce::Rectangle<float> pointBoxOnScreen (const RollPointer& roll);

    // The handle of the box within 6 px (the nearest), -1 none; withCentre also offers 8, the centre.
    int boxHandleAt (juce::Rectangle<float> box, float x, float y, bool withCentre) noexcept;

    // Highlight's overlay handles: the quick detune pull first, else the selection box's handle drag.
    bool selectionBoxHandlePress (RollPointer& roll, const PointerEvent& e);
    // Records a selection-box handle drag: its undo step waits for the first change.
    void beginSelectionBoxDrag (RollPointer& roll, int handle, float x, float y);

    // The Point tool's point-box handle: pinned auto end points, the bounds and every note's selected points.
    bool pointBoxHandlePress (RollPointer& roll, const PointerEvent& e);

    // The Pencil's presses on a selection: the selection box handles (while the latch is set), the
    // point group's box handles, and (latch) a press on a selected note that picks the whole selection
    // up. A press on a selected note's end zone, tail or grip is left to the note presses.
    bool pencilSelectionPress (RollPointer& roll, const PointerEvent& e);

    // A curved note's grip (something must be selected): it becomes the move-handle note and the
    // selection's move is armed.
    bool moveHandlePress (RollPointer& roll, const PointerEvent& e);

    // With Alt on empty grid: a Bezier handle end of any note is grabbed with its handles broken.
    bool altBezierHandlePress (RollPointer& roll, const PointerEvent& e);

    // A pitch LFO's range handle: the LFO-range drag record with copies of the LFO and the note's points.
    bool lfoRangeHandlePress (RollPointer& roll, const PointerEvent& e);
} // namespace quillotone::press
