#pragma once

#include "pianoroll/mouse/RollPointer.h"

// The presses in the note grid that start the main note gestures: a press on a pitch point (bend it),
// on a note's start or end edge (resize), on a note's body (select, move, Shift-duplicate) and on
// empty grid (draw a note). Each arms one gesture record for the drag and the release, or edits the
// model at once (drawing). Message thread.
namespace quillotone::press
{
    // A Pencil press on a pitch-curve segment: a selected one is grabbed (both points drag together);
    // an unselected one becomes the selection and the press goes on to the note presses (false).
    bool segment (RollPointer& roll, const PointerEvent& e);

    // A press on a pitch point of the current or only selected note: the point drag is armed.
    bool pitchPoint (RollPointer& roll, const PointerEvent& e);

    // Resize, move, duplicate or draw. Always takes a press that reaches it inside the grid.
    bool noteTools (RollPointer& roll, const PointerEvent& e);

    // Highlight: move the selection from a selected note, else a box selection. Cut: the razor line.
    bool highlightCutBrush (RollPointer& roll, const PointerEvent& e);

    // The Stamp tool in the grid: the "Add chord" button; with "Highlight Select" held a box
    // selection or a toggled note; Shift toggling a note; a move of several selected notes; on empty
    // grid the stamp's own press (a placement, the pattern, or letting the root go). A plain press on
    // a note goes on to the note tools (false), which make it the chord's root and move it.
    bool stampGrid (RollPointer& roll, const PointerEvent& e);
    // Moves the selection from the pressed selected note (duplicating it with copy).
    void beginSelectionMove (RollPointer& roll, const PointerEvent& e, int id, bool copy);
    // The note leaves the selection or joins it as the current note.
    void toggleNoteInSelection (RollPointer& roll, int id);

    // A box selection from the press (kept unless Shift when clearFirst).
    void beginBoxSelection (RollPointer& roll, const PointerEvent& e, bool clearFirst);

    // An edge drag of the note (its start edge or its end), the selection moving with it when the
    // note is one of several selected.
    void armResize (RollPointer& roll, int id, bool fromStart);

    // The notes under the box from the press to (x, y) become selected (added to the selection).
    void applyBoxSelection (RollPointer& roll, float x, float y);

    // The Point tool: drag a point, add one with the Add Pitch Points modifier on a selected note, make
    // a note current, or start a box selection.
    bool pointTool (RollPointer& roll, const PointerEvent& e);

    // The middle button on the notes being edited: pull handles out of a point, bend a segment (a
    // quick second press straightens it), anywhere else pan the view. Takes every middle press.
    bool middle (RollPointer& roll, const PointerEvent& e);

    // Shift + right on a note: a linked smart copy in the note's stack group, then dragged.
    bool smartCopy (RollPointer& roll, const PointerEvent& e);

    // Records the gesture's one undo step the first time it changes the model.
    void ensureUndo (RollPointer& roll);

    // The segment hold of a plain press on a lone curved note: while it runs a drag bends the held
    // segment; a movement beyond 3 px on either axis stops it (the bend goes on), and after
    // kSegmentHoldMs held still the bend is dropped and the drag moves the whole note. Called by the
    // roll's timer; true while the hold still runs.
    inline constexpr std::int64_t kSegmentHoldMs = 1300;
    bool checkSegmentHold (RollPointer& roll);
    // A press on a pitch-curve segment starts bending it: the segment and its two points become the
    // selection (added to it with Shift), and both points' handles break.
    void beginSegmentBend (RollPointer& roll, const PointerEvent& e, int noteId, int index);
} // namespace quillotone::press
