/*
 * Decides what a press on the roll starts (a resize, move, copy, bend, box, cut, pan or new note)
 * and stores in the shared gesture state the press values the rest of the gesture works from. A
 * handler returns true when it takes the press and false to let another try; segment() can also
 * leave a remembered segment behind for noteTools(), so it has to run first. Gestures that change
 * nothing yet set undoPending, and ensureUndo() pushes their single step before the first edit. A
 * curved note pressed alone is armed for both a bend and a move, and checkSegmentHold() settles
 * which one goes on.
 */
#include "pianoroll/mouse/NotePress.h"
#include "pianoroll/mouse/SelectionBoxes.h"

#include "model/CurveEvaluation.h"
#include "pianoroll/mouse/Brush.h"
#include "pianoroll/mouse/EdgeHits.h"
#include "pianoroll/mouse/NoteCreation.h"
#include "pianoroll/mouse/ScanGestures.h"
#include "pianoroll/mouse/ToolHandles.h"
#include "pianoroll/mouse/drags/EndPointMove.h"

#include <algorithm>
#include <cmath>

namespace quillotone::press
{
    namespace
    {
        drag::NoteAtPress atPress (const NoteData& n) { return {n.noteNumber, n.startBeat, n.lengthBeats, n.microPitch}; }

        // The snapshot of the gesture: every selected note when the pressed one is among several
        // selected, else the pressed note alone (which becomes the selection).
        drag::PressSnapshot snapshotFor (RollPointer& roll, int pressedId)
        {
            // This reference is the roll's own selection, so taking a snapshot can change it: with
            // {3, 5} selected, pressing 5 keeps both notes, while pressing 8 leaves {8}.
            auto& selected = roll.selectedNoteIds();
            if (!(selected.size() > 1 && selected.count (pressedId) != 0))
                selected = {pressedId};
            drag::PressSnapshot s;
            for (const auto* n : roll.localsOf (selected))
                s[n->id] = atPress (*n);
            return s;
        }

        double curveAt (const NoteData& n, double t)
        {
            // Without points the note is flat and the offset is 0. The clamp lets callers pass a
            // position taken from a pointer slightly outside the note.
            return n.pitchPoints.empty() ? 0.0 : evaluatePitchPoints (n.pitchPoints, std::clamp (t, 0.0, 1.0));
        }

        void auditionPressedNote (RollPointer& roll, const NoteData& n, float x)
        {
            auto& audition = roll.audition();
            // With several notes selected nothing sounds here; noteTools() then auditions the
            // whole selection instead.
            if (!audition.isAttached() || roll.selectedNoteIds().size() > 1)
                return;
            const double width = n.lengthBeats * roll.pixelsPerBeat();
            // Position of the press along the note as a fraction: a note drawn from x = 100 with
            // width 200 and pressed at x = 150 gives 0.25. A note of no width counts as pressed at
            // its start, which avoids a division by zero.
            const double t = width > 0.0 ? (x - roll.beatToX (n.startBeat)) / width : 0.0;
            // The note sounds with its own opening expression: its first pressure, slide and pan points.
            audition.startExpression[0] = n.pressurePoints.empty() ? 1.0 : n.pressurePoints.front().value;
            audition.startExpression[1] = n.slidePoints.empty() ? 0.5 : n.slidePoints.front().value;
            audition.startExpression[2] = n.panPoints.empty() ? 0.5 : n.panPoints.front().value;
            // The pitch heard is the one under the pointer, not the note's opening pitch: the
            // curve's offset at the press is added to the micro-pitch.
            audition.startNote (n.noteNumber, n.microPitch + curveAt (n, t), PointerAudition::moving, n.velocity,
                                audition.startExpression);
        }

        // f. A curved note pressed alone: the segment under the press is held for the roll's timer and
        // the drag, which decide between moving the note and bending the segment; its points become
        // the point selection.
        void armSegmentHold (RollPointer& roll, const NoteData& n, const PointerEvent& e, float fraction)
        {
            // A segment needs two points, and with several notes selected the press can only mean
            // the group's move, which the caller has already armed.
            if (n.pitchPoints.size() < 2 || roll.selectedNoteIds().size() > 1)
                return;
            const double t = std::clamp ((double) fraction, 0.0, 1.0);
            int first = 0;
            // The first match wins, so a press exactly on an inner point belongs to the segment
            // that ends there: with points at 0, 0.5 and 1, t = 0.5 gives segment 0.
            for (size_t i = 0; i + 1 < n.pitchPoints.size(); ++i)
                if (n.pitchPoints[i].time <= t && t <= n.pitchPoints[i + 1].time)
                {
                    first = (int) i;
                    break;
                }
            auto& g = roll.gestures();
            auto& hold = g.segmentHold;
            // The reset drops the progress and the points of an earlier hold; without it the
            // points appended below would pile up from press to press.
            hold = {};
            hold.noteId = n.id;
            hold.first = first;
            hold.pressX = e.x;
            hold.pressY = e.y;
            // Kept in 32 bits because checkSegmentHold() subtracts in that width; both sides must
            // be cut down the same way for the difference to hold.
            hold.pressMs = (std::uint32_t) (std::int64_t) roll.monotonicMs();
            for (int k = 0; k < 2; ++k)
            {
                hold.values[k] = n.pitchPoints[(size_t) (first + k)].value;
                hold.times[k] = n.pitchPoints[(size_t) (first + k)].time;
            }
            hold.noteStart = n.startBeat;
            hold.noteLength = n.lengthBeats;
            // Points are kept in absolute beats with their values: in a note at beat 4 that is 2
            // beats long, time 0.5 becomes beat 5. The gesture thus has the curve as it was at the
            // press, whatever the edits do to the note.
            for (const auto& p : n.pitchPoints)
                hold.points.emplace_back (n.startBeat + p.time * n.lengthBeats, p.value);
            // The move armed just before by beginSelectionMove() stays in place beneath the hold,
            // with its snapshot and moveActive. That is why checkSegmentHold() can hand over to it
            // without the press being repeated.
            g.segmentHoldArmed = g.segmentHoldActive = true;
            g.undoPending = true; // the hold's first change records the gesture's step
            // While the hold runs a drag bends the held segment (both its points follow); held still
            // for the hold's time, the gesture becomes the note's move (see checkSegmentHold).
            g.segmentDragActive = true;
            g.segmentNoteId = n.id;
            g.segmentIndex = first;
            for (int k = 0; k < 2; ++k)
            {
                g.segmentValues[k] = hold.values[k];
                g.segmentTimes[k] = hold.times[k];
            }
            g.segmentNoteStart = n.startBeat;
            g.segmentNoteLength = n.lengthBeats;
            g.segmentPointsAtPress = hold.points;
            roll.takeFocusAndStartTimer();
            roll.selectedPoints() = {{n.id, first}, {n.id, first + 1}};
            auto& audition = roll.audition();
            // The audition was started at the pitch under the pointer; it now goes to the
            // segment's first point. For an exact pitch of 60 and a point value of 2 that is 62.
            if (audition.isAttached() && audition.auditionNote >= 0)
                audition.bendAuditionToPitch (n.exactPitch() + hold.values[0], n.velocity);
            roll.setPointerCursor (juce::MouseCursor::CrosshairCursor);
        }
    } // namespace

    // Arms a resize from either edge. The sequence is not touched: the undo step stays pending
    // until ensureUndo(). Taking the snapshot also settles the selection, so the selected notes
    // are resized together only if the pressed one was among them.
    void armResize (RollPointer& roll, int id, bool fromStart)
    {
        auto& g = roll.gestures();
        g.resizeActive = true;
        g.resizeAccumulated = 0.0;
        g.resizeFromStart = fromStart;
        g.resizeNoteId = id;
        g.resizeIndex = id;
        g.resizeSnapshot = snapshotFor (roll, id);
        g.dragMode = DragMode::resize;
        g.undoPending = true;
        roll.setCurrentNoteId (id);
        roll.setPointerCursor (juce::MouseCursor::LeftRightResizeCursor);
        roll.repaintRoll();
    }


    // Starts bending the segment between points index and index + 1. The caller must have pushed
    // the undo step already, since the broken flags set at the end are edits, and must have
    // checked that the segment exists.
    void beginSegmentBend (RollPointer& roll, const PointerEvent& e, int noteId, int index)
    {
        auto& g = roll.gestures();
        g.curveBendActive = true;
        g.bendNoteId = noteId;
        g.bendSegmentIndex = index;
        g.dragMode = DragMode::handle;
        // Shift adds this segment to those already chosen; without it the segment and its two
        // points become the whole selection.
        if (!e.shift)
        {
            roll.selectedPoints().clear();
            roll.selectedSegments().clear();
        }
        roll.selectedSegments().insert ({noteId, index});
        roll.selectedPoints().insert ({noteId, index});
        roll.selectedPoints().insert ({noteId, index + 1});
        // The segment bends on its own: both ends' handles move independently of their neighbours.
        roll.sequence().setPitchPointBroken (noteId, index, true);
        roll.sequence().setPitchPointBroken (noteId, index + 1, true);
    }

    // Has to be called before an edit, not after it, because the step must hold the state to go
    // back to. Further calls in the same gesture do nothing once the flag is cleared, so a long
    // drag still makes one step.
    void ensureUndo (RollPointer& roll)
    {
        auto& g = roll.gestures();
        if (!g.undoPending)
            return;
        roll.sequence().pushUndoState();
        g.undoPending = false;
    }

    // Starts the selection band. Callers pass clearFirst as false when Shift is held, so that what
    // is selected already survives the press.
    void beginBoxSelection (RollPointer& roll, const PointerEvent& e, bool clearFirst)
    {
        auto& g = roll.gestures();
        if (clearFirst)
        {
            roll.selectedNoteIds().clear();
            roll.selectedPoints().clear();
            roll.selectedSegments().clear();
            roll.setCurrentNoteId (-1);
        }
        g.boxActive = true;
        // The start is kept in musical units as well as in pixels, since a pixel position stops
        // pointing at the same beat and row once the view scrolls.
        g.boxPressBeat = roll.xToBeat (e.x);
        g.boxPressPitch = roll.yToPitch (e.y);
        g.boxX = e.x;
        g.boxY = e.y;
        roll.setPointerCursor (juce::MouseCursor::CrosshairCursor);
        roll.repaintRoll();
    }

    void applyBoxSelection (RollPointer& roll, float x, float y)
    {
        // The band the drag kept up to date, once more at the release point; its start in beats and pitches.
        const auto& g = roll.gestures();
        select::boxSelectNotes (roll, roll.beatToX (g.boxPressBeat), roll.pitchToY (g.boxPressPitch) + roll.rowHeight() * 0.5f, x, y, true);
        // A Pencil box that caught notes makes the selection's handles live.
        roll.gestures().selectionLatch = roll.tool() == RollTool::pencil && !roll.selectedNoteIds().empty();
    }

    // Arms a move of the selected notes without changing the selection, so callers must have
    // settled it first: a note selected afterwards would be missing from the snapshot. With copy
    // set the gesture is marked to move duplicates instead of the notes themselves.
    void beginSelectionMove (RollPointer& roll, const PointerEvent& e, int id, bool copy)
    {
        auto& g = roll.gestures();
        g.moveActive = true;
        g.moveCopy = copy;
        g.duplicateArmed = copy;
        g.moveNoteId = id;
        g.movePressBeat = roll.xToBeat (e.x);
        // Both the whole row and the exact pitch under the pointer are kept, as the row alone
        // loses where in it the press fell.
        g.movePressPitch = roll.yToNoteNumber (e.y);
        g.movePressExactPitch = roll.yToPitch (e.y);
        g.dragMode = DragMode::move;
        g.undoPending = true;
        g.moveSnapshot.clear();
        // Start, length and pitch at the press are stored by note id, so they can still be looked
        // up after the list is refreshed and its entries have moved.
        for (const auto& n : roll.notes())
            if (roll.isNoteSelected (n.id))
                g.moveSnapshot[n.id] = atPress (n);
        roll.setPointerCursor (juce::MouseCursor::DraggingHandCursor);
    }

    void toggleNoteInSelection (RollPointer& roll, int id)
    {
        auto& selected = roll.selectedNoteIds();
        // erase() reports how many ids it removed, so one call both tests and removes. With {3, 5,
        // 7} selected and 7 current, toggling 7 leaves {3, 5} and makes 3 current; toggling 5
        // instead leaves 7 current.
        if (selected.erase (id) == 0)
        {
            selected.insert (id);
            roll.setCurrentNoteId (id);
        }
        else if (roll.currentNoteId() == id)
            roll.setCurrentNoteId (selected.empty() ? -1 : *selected.begin()); // the lowest id left
        roll.repaintRoll();
    }

    // Sorts out a press with the stamp tool. The order matters: the button, then curve parts, then
    // notes, and only a press on none of these reaches the stamp itself. False hands the press on
    // to the curve or note handlers.
    bool stampGrid (RollPointer& roll, const PointerEvent& e)
    {
        if (!e.left || e.right)
            return false;
        // The "Add chord" button may lie over other notes: it comes first.
        if (roll.stampCommitPress (e))
            return true;
        // A curve handle or a pitch point under the press (a segment with Alt) is the curve's.
        if (roll.curveLayer() == 0
            && (roll.hitTestBezierHandle (e.x, e.y).first >= 0 || roll.hitTestPitchPoint (e.x, e.y).first >= 0
                || (e.alt && roll.hitTestPitchCurve (e.x, e.y).first >= 0)))
            return false;
        const int id = roll.findNoteIdAt (e.x, e.y, false);
        if (roll.isBindingHeld (0, e)) // "Highlight Select": select as the Highlight tool does
        {
            // While the binding is held a note is toggled even without Shift; on empty grid Shift
            // decides whether the band adds to the selection or replaces it.
            if (id >= 0)
                toggleNoteInSelection (roll, id);
            else
                beginBoxSelection (roll, e, !e.shift);
            return true;
        }
        if (id >= 0)
        {
            if (e.shift)
                return toggleNoteInSelection (roll, id), true;
            // A note in a group of two or more moves the group. Passing it on would also work on a
            // single note, but here the group must stay selected as it is.
            if (roll.selectedNoteIds().size() >= 2 && roll.isNoteSelected (id))
                return beginSelectionMove (roll, e, id, false), true;
            // The note tools make it the only selected note (so the chord's root) and move it.
            return false;
        }
        return roll.livePress (RollTool::stamp, e);
    }

    bool highlightCutBrush (RollPointer& roll, const PointerEvent& e)
    {
        auto& g = roll.gestures();
        switch (roll.tool())
        {
            case RollTool::highlight:
            {
                if (selectionBoxHandlePress (roll, e))
                    return true;
                // Only a note that is already selected can be moved with this tool. A press on any
                // other note starts a band, just like a press on empty grid.
                const int id = roll.findNoteIdAt (e.x, e.y, false);
                if (id >= 0 && roll.isNoteSelected (id))
                {
                    // On a selected note Shift means moving copies; elsewhere it means adding to
                    // the selection, as the band below shows.
                    beginSelectionMove (roll, e, id, e.shift);
                    return true;
                }
                beginBoxSelection (roll, e, !e.shift);
                return true;
            }
            case RollTool::cut:
            {
                // The cut line starts on the grid unless Alt asks for the exact place. On a
                // quarter-beat grid a press at beat 1.3 would start it at 1.25. Only x is snapped;
                // y stays under the pointer.
                const float x = e.alt ? e.x : roll.beatToX (roll.snapBeat (roll.xToBeat (e.x)));
                g.razorActive = true;
                // Both ends start at the press, so the line has no length until the pointer moves.
                g.razorX0 = g.razorX1 = x;
                g.razorY0 = g.razorY1 = e.y;
                roll.repaintRoll();
                return true;
            }
            case RollTool::brush: return brush (roll, e);
            default: return false;
        }
    }

    // Shift with the right button puts a copy exactly on top of the note, in the same stack group,
    // and goes straight into moving it. The original stays where it is.
    bool smartCopy (RollPointer& roll, const PointerEvent& e)
    {
        if (!(e.right && e.shift) || e.ctrl)
            return false;
        const int id = roll.findNoteIdAt (e.x, e.y, false);
        const auto* n = roll.findLocal (id);
        if (n == nullptr)
            return false;
        auto& seq = roll.sequence();
        // Pushed ahead of ensureStackGroup(), which may already change the original, so that one
        // Undo takes back both the grouping and the copy.
        seq.pushUndoState();
        const int group = seq.ensureStackGroup (id);
        NoteData copy = *roll.findLocal (id); // the list may have been refreshed by the group change
        // The sequence's own note is preferred to the roll's local one, which may lag behind it;
        // the local one serves only if the lookup finds nothing.
        if (const auto stored = seq.findNote (id))
            copy = *stored;
        copy.stackGroup = group;
        const int copyId = seq.insertNote (copy);
        // The roll's list must contain the copy before it is made current and selected, and before
        // beginSelectionMove() walks that list.
        roll.resync();
        roll.setCurrentNoteId (copyId);
        roll.selectedNoteIds() = {copyId};

        auto& g = roll.gestures();
        beginSelectionMove (roll, e, copyId, false);
        // These lines must follow beginSelectionMove(), which sets undoPending and fills the
        // snapshot itself. Left pending, the drag would push a second step, and one Undo would
        // only move the copy back instead of removing it.
        g.copiesMade = true;
        g.moveSnapshot = {{copyId, atPress (copy)}};
        g.undoPending = false; // the copy recorded the gesture's step
        roll.setPointerCursor (juce::MouseCursor::PointingHandCursor);
        roll.repaintRoll();
        return true;
    }

    // The middle button tries a pitch point first, then a curve segment, and otherwise pans the
    // view. Points lie on the curve, so testing the curve first would make them hard to reach.
    bool middle (RollPointer& roll, const PointerEvent& e)
    {
        auto& g = roll.gestures();
        // Curves of notes that are neither current nor selected do not react: a press on them
        // falls through to panning.
        const auto editable = [&roll] (int id) { return id >= 0 && (id == roll.currentNoteId() || roll.isNoteSelected (id)); };

        if (const auto [noteId, index] = roll.hitTestPitchPoint (e.x, e.y); editable (noteId) && index >= 0)
        {
            roll.setCurrentNoteId (noteId);
            roll.selectedPoints() = {{noteId, index}};
            roll.selectedSegments().clear();
            // Pushed at once rather than left pending, so the handle drag can edit from its first
            // movement.
            roll.sequence().pushUndoState();
            g.handleDragActive = true;
            g.handleNoteId = noteId;
            g.handlePointIndex = index;
            g.handleNew = true;
            g.handleIncoming = false;
            g.handlePressX = e.x;
            g.handlePressY = e.y;
            g.dragMode = DragMode::handle;
            roll.repaintRoll();
            return true;
        }

        if (const auto [noteId, index] = roll.hitTestPitchCurve (e.x, e.y); editable (noteId) && index >= 0)
        {
            const auto now = roll.wallMs();
            // A time of 0 means there is no earlier press to pair with. A second press 399 ms
            // later and 19 pixels away counts as a double press; at 400 ms or 20 pixels it is a
            // new single one.
            const bool twice = g.lastMiddleSegmentMs != 0 && now - g.lastMiddleSegmentMs < 400
                               && std::hypot (e.x - g.lastMiddleSegmentX, e.y - g.lastMiddleSegmentY) < 20.0f;
            g.lastMiddleSegmentMs = now;
            g.lastMiddleSegmentX = e.x;
            g.lastMiddleSegmentY = e.y;
            auto& seq = roll.sequence();
            // Each press makes its own step, before either branch edits. Undoing after a double
            // press therefore brings back the curve as the first press left it.
            seq.pushUndoState();
            if (twice)
            {
                // The segment becomes straight again; a third press starts afresh.
                seq.beginBatch();
                // Only the two handles facing into the segment are zeroed, the outgoing one of its
                // first point and the incoming one of its second, so the neighbouring segments
                // keep their shape.
                seq.setPitchPointHandle (noteId, index, false, 0.0, 0.0);
                seq.setPitchPointHandle (noteId, index + 1, true, 0.0, 0.0);
                seq.endBatch();
                g.lastMiddleSegmentMs = 0;
                roll.resync();
                roll.repaintRoll();
                return true;
            }
            beginSegmentBend (roll, e, noteId, index);
            roll.resync();
            roll.repaintRoll();
            return true;
        }

        // The pan works from the press position and the scroll at that moment. This branch always
        // takes the press, so nothing after it sees a middle press.
        g.panActive = true;
        g.panPressX = e.x;
        g.panPressY = e.y;
        g.panScrollX = roll.scrollBeats();
        g.panScrollY = roll.scrollRows();
        roll.setPointerCursor (juce::MouseCursor::DraggingHandCursor);
        return true;
    }

    // A selected segment is taken and dragged at once. An unselected one is only selected and
    // remembered, and false lets the note under it have the press as well, so a first press on a
    // curve can still move the note.
    bool segment (RollPointer& roll, const PointerEvent& e)
    {
        auto& g = roll.gestures();
        // Cleared on each press before anything can return; otherwise noteTools() could match a
        // segment remembered from an earlier press and keep a stale point selection.
        g.segmentPressNoteId = g.segmentPressIndex = -1;
        if (roll.tool() != RollTool::pencil || e.alt || !e.left)
            return false;
        const auto [noteId, index] = roll.hitTestPitchCurve (e.x, e.y);
        if (noteId < 0 || roll.hitTestPitchPoint (e.x, e.y).first >= 0)
            return false; // over a point it is the point's press
        const auto* n = roll.findLocal (noteId);
        // A segment needs a point at each end: with three points only indices 0 and 1 pass. The
        // loop below reads index + 1 without a further test.
        if (n == nullptr || index < 0 || index + 1 >= (int) n->pitchPoints.size())
            return false;

        const std::pair<int, int> pair{noteId, index};
        if (roll.selectedSegments().count (pair) != 0 && !e.shift)
        {
            roll.setCurrentNoteId (noteId);
            g.segmentDragActive = true;
            g.segmentNoteId = noteId;
            g.segmentIndex = index;
            for (int k = 0; k < 2; ++k)
            {
                g.segmentValues[k] = n->pitchPoints[(size_t) index + (size_t) k].value;
                g.segmentTimes[k] = n->pitchPoints[(size_t) index + (size_t) k].time;
            }
            g.segmentNoteStart = n->startBeat;
            g.segmentNoteLength = n->lengthBeats;
            g.segmentPointsAtPress.clear();
            for (const auto& p : n->pitchPoints)
                g.segmentPointsAtPress.emplace_back (n->startBeat + p.time * n->lengthBeats, p.value);
            g.dragMode = DragMode::point;
            g.undoPending = true;
            if (roll.audition().isAttached())
                roll.audition().startNote (n->noteNumber, n->microPitch + g.segmentValues[0], PointerAudition::editingPoints,
                                           n->velocity);
            roll.setPointerCursor (juce::MouseCursor::PointingHandCursor);
            roll.repaintRoll();
            return true;
        }

        g.segmentPressNoteId = noteId;
        g.segmentPressIndex = index;
        // With Shift the selection is left alone and the segment is only remembered.
        if (!e.shift)
        {
            roll.setCurrentNoteId (noteId);
            roll.selectedPoints().clear();
            roll.selectedSegments().clear();
            roll.selectedSegments().insert (pair);
            roll.selectedPoints().insert ({noteId, index});
            roll.selectedPoints().insert ({noteId, index + 1});
        }
        return false;
    }

    bool pitchPoint (RollPointer& roll, const PointerEvent& e)
    {
        // Several notes selected: the same point of every one of them.
        if (!e.shift && roll.selectedNoteIds().size() > 1 && roll.curveLayer() == 0 && e.left && !e.right
            && (roll.tool() == RollTool::pencil || roll.tool() == RollTool::point))
            return beginEndPointMove (roll, e);
        // Reached with several notes only when the joint move above did not apply, for instance in
        // another tool; a single point is then not dragged on its own.
        if (e.shift || roll.selectedNoteIds().size() > 1)
            return false;
        const auto [noteId, index] = roll.hitTestPitchPoint (e.x, e.y);
        if (noteId < 0 || index < 0)
            return false;
        const auto* n = roll.findLocal (noteId);
        if (n == nullptr || index >= (int) n->pitchPoints.size())
            return false; // an index past the note's points records nothing

        auto& g = roll.gestures();
        roll.setCurrentNoteId (noteId);
        const std::pair<int, int> pair{noteId, index};
        // Outside the Point tool, pressing an unselected point starts the selection afresh, while
        // pressing one already selected keeps the others with it. The Point tool adds in both
        // cases.
        if (roll.tool() != RollTool::point && roll.selectedPoints().count (pair) == 0)
        {
            roll.selectedPoints().clear();
            roll.selectedSegments().clear();
        }
        roll.selectedPoints().insert (pair);

        const auto& p = n->pitchPoints[(size_t) index];
        double value = p.value;
        g.undoPending = true;
        if (p.autoEndPoint)
        {
            // An automatic end point is pinned where the curve draws it before it can be dragged.
            value = evaluatePitchPoints (n->pitchPoints, p.time);
            // The step goes in before the value is written. It also clears undoPending, so the
            // drag that follows adds no second step and one Undo restores the automatic end.
            ensureUndo (roll);
            roll.sequence().setPitchPointValue (noteId, index, value);
        }
        g.pointDragActive = true;
        g.pointIndex = index;
        g.pointPressT = p.time;
        // The pinned value, not the stored one, is the drag's starting point; for an automatic end
        // the two can differ, and the point would jump at the first movement.
        g.pointPressValue = value;
        g.dragMode = DragMode::point;
        g.pendingClickNoteId = -1;
        roll.armHold (2, noteId, index, false, e);

        if (roll.audition().isAttached())
            roll.audition().startNote (n->noteNumber, value, PointerAudition::editingPoints, n->velocity);
        roll.resync();
        roll.setPointerCursor (juce::MouseCursor::PointingHandCursor);
        roll.repaintRoll();
        return true;
    }

    // Tries the press against ever larger targets: start edge, grip, end edge, then empty grid or
    // the note's body. Edges come first because they lie on or beside the body, which would
    // otherwise swallow them.
    bool noteTools (RollPointer& roll, const PointerEvent& e)
    {
        auto& g = roll.gestures();
        const auto& notes = roll.notes();
        const auto geometry = edges::geometryOf (roll);

        edges::Candidates c{roll.hitTestNoteStartEdge (e.x, e.y), edges::endEdgeCandidate (roll.notesNearX (e.x), geometry, e.x, e.y)};
        // The start and end candidates may belong to different notes where two of them meet, so
        // they are settled against each other before either is acted on.
        c = edges::resolve (notes, geometry, c, e.x);
        const bool somethingSelected = roll.currentNoteId() >= 0 || !roll.selectedNoteIds().empty();

        // 1. Start edge (a selected note's, or any note's while nothing is selected).
        if (c.startNote >= 0 && !(somethingSelected && !roll.isNoteSelected (c.startNote)))
        {
            armResize (roll, c.startNote, true);
            return true;
        }
        // 2. A curved note's grip.
        if (moveHandlePress (roll, e))
            return true;
        // 3. End edge of a plain note.
        if (c.endNote >= 0)
        {
            armResize (roll, c.endNote, false);
            return true;
        }

        const int id = roll.findNoteIdAt (e.x, e.y, false);
        if (id < 0)
        {
            if (roll.isBindingHeld (0, e) && e.left) // "Highlight Select"
            {
                beginBoxSelection (roll, e, !e.shift);
                return true;
            }
            roll.setCurrentNoteId (-1);
            roll.selectedPoints().clear();
            roll.selectedSegments().clear();
            if (traceStrokePress (roll, e))
                return true;

            // Snapping comes before the clamp, since rounding could otherwise land below 0 again.
            // The covered test uses this final place, where the note would begin, and not the raw
            // pointer position.
            double beat = roll.xToBeat (e.x);
            const double pitch = roll.isEdoMode() ? roll.snapPitchToDivision (roll.yToPitch (e.y))
                                                  : static_cast<double> (roll.snapNoteToScale (roll.yToNoteNumber (e.y)));
            if (!e.alt)
                beat = roll.snapBeat (beat);
            beat = std::max (0.0, beat);
            // The press is taken without drawing, so no second note is stacked on the one already
            // sounding there.
            if (create::isCoveredByNote (notes, pitch, beat, roll.pitchDivisions()))
                return true;
            if (altBezierHandlePress (roll, e) || lfoRangeHandlePress (roll, e))
                return true;

            create::NewNote request;
            request.beat = beat;
            request.pitch = pitch;
            request.edo = roll.isEdoMode();
            request.altHeld = e.alt;
            request.lastUsedLength = g.lastUsedLength;
            create::Finishers finish;
            // The roll's MPE defaults, drawing defaults and row colour, then scale lock.
            finish.rowColour = [&roll] (int newNote, int noteNumber) { roll.finishNewNote (newNote, noteNumber); };
            finish.scaleLock = [&roll] (int newNote) { scale::applyToNote (roll.sequence(), roll.scaleLock(), newNote); };
            // createNote() pushes the undo step itself. The two finishers not set here stay empty,
            // because the row colour call already covers their work.
            const int newId = create::createNote (roll.sequence(), request, finish);
            const int noteNumber = std::clamp (static_cast<int> (std::lround (pitch)), 0, 127);

            roll.setCurrentNoteId (newId);
            roll.selectedNoteIds() = {newId};
            g.newNoteActive = true;
            g.newNoteId = newId;
            g.newNoteStart = beat;
            g.undoPending = false; // the drawing recorded the gesture's step
            // Needed so that the roll's own list holds the new note before it is repainted and the
            // rest of the gesture looks it up.
            roll.resync();

            auto& audition = roll.audition();
            if (audition.isAttached() && audition.isPreviewContextEnabled (PointerAudition::drawing))
                audition.startNote (noteNumber, pitch - noteNumber, PointerAudition::drawing, -1);
            roll.setPointerCursor (juce::MouseCursor::CrosshairCursor);
            roll.repaintRoll();
            return true;
        }

        const auto* n = roll.findLocal (id);
        if (n == nullptr)
            return true;
        // A copy, so the steps below do not depend on a pointer into a list that may be refreshed
        // meanwhile.
        const NoteData note = *n;
        // New notes in Auto MPE mode start like the note pressed last: its opening pressure, slide and pan.
        {
            auto& last = roll.audition().mpeLastEdited;
            last[0] = note.pressurePoints.empty() ? 1.0 : note.pressurePoints.front().value;
            last[1] = note.slidePoints.empty() ? 0.5 : note.slidePoints.front().value;
            last[2] = note.panPoints.empty() ? 0.5 : note.panPoints.front().value;
        }

        // 6. The Add Pitch Points modifier on a note: the release decides what the click does; on a
        // curved note the segment under the press is remembered as a segment press.
        if (e.alt && !e.ctrl)
        {
            g.pendingAltClickNoteId = id;
            if (note.pitchPoints.size() >= 2)
            {
                const float w = static_cast<float> (note.lengthBeats) * roll.pixelsPerBeat();
                const double t = w > 0.0f ? std::clamp ((e.x - roll.beatToX (note.startBeat)) / w, 0.0f, 1.0f) : 0.0;
                // The last segment is the fallback when the press lies past the final point. The
                // small tolerance in the loop keeps rounding from placing a press on a shared
                // point in neither segment.
                int segment = (int) note.pitchPoints.size() - 2;
                for (size_t i = 0; i + 1 < note.pitchPoints.size(); ++i)
                    if (note.pitchPoints[i].time - 1e-9 <= t && t <= note.pitchPoints[i + 1].time + 1e-9)
                    {
                        segment = (int) i;
                        break;
                    }
                g.segmentPressNoteId = id;
                g.segmentPressIndex = segment;
            }
            // With Shift as well, the press goes on to the copying move below, with the pending
            // click still noted.
            if (!e.shift)
            {
                roll.repaintRoll();
                return true;
            }
        }

        const auto armMove = [&] (bool copy)
        {
            beginSelectionMove (roll, e, id, copy);
            g.copiesMade = false;
            g.moveIndex = id;
        };

        // 7. Shift: the drag moves copies of the selection.
        if (e.shift)
        {
            // The current note joins the selection too, so with note 4 current, Shift on note 9
            // copies both. The selection has to be complete before armMove(), which takes the
            // snapshot.
            if (!roll.isNoteSelected (id))
            {
                if (roll.currentNoteId() >= 0)
                    roll.selectedNoteIds().insert (roll.currentNoteId());
                roll.selectedNoteIds().insert (id);
            }
            roll.setCurrentNoteId (id);
            armMove (true);
            auditionPressedNote (roll, note, e.x);
            roll.repaintRoll();
            return true;
        }

        // 8. A plain press on the body.
        if (!(g.segmentPressNoteId == id && g.segmentPressIndex >= 0))
        {
            roll.selectedPoints().clear();
            roll.selectedSegments().clear();
        }
        // A press on a note of the group keeps the group; on a note outside it, that note replaces
        // it.
        if (!roll.isNoteSelected (id))
            roll.selectedNoteIds() = {id};
        roll.setCurrentNoteId (id);
        // The next drawn note takes this length, never below the shortest drawn one.
        g.lastUsedLength = std::max (create::kShortestDrawnLength, note.lengthBeats);

        const float width = static_cast<float> (note.lengthBeats) * roll.pixelsPerBeat();
        const float left = roll.beatToX (note.startBeat);
        if (!note.pitchPoints.empty())
        {
            double last = 0.0;
            for (const auto& p : note.pitchPoints)
                last = std::max (last, p.time);
            const double t = width > 0.0f ? (e.x - left) / width : 0.0;
            // With a curve ending at 0.5, a press at 0.53 resizes but one at 0.51 still moves the
            // note. A curve reaching 0.95 or more leaves too little tail, and the press goes on to
            // the move.
            if (t > last + 0.02 && last < 0.95)
            {
                armResize (roll, id, false); // the tail past the curve lengthens the note
                return true;
            }
        }
        else if (e.x >= left + width - edges::endTolerance (width))
        {
            armResize (roll, id, false);
            return true;
        }

        // The move is armed before the audition and the hold: armSegmentHold() builds on it, bends
        // the audition already running and puts its own cursor over the move's.
        armMove (false);
        g.pendingClickNoteId = id;
        auditionPressedNote (roll, note, e.x);
        if (roll.selectedNoteIds().size() > 1)
            roll.audition().auditionSelectionAt (roll.xToBeat (e.x), roll.notes(), roll.selectedNoteIds());
        armSegmentHold (roll, note, e, width > 0.0f ? (e.x - left) / width : 0.0f);
        roll.repaintRoll();
        return true;
    }
} // namespace quillotone::press

namespace quillotone::press
{
    // Called while a hold may be running. True means it still runs; false means there is none, or
    // that it has just ended and the gesture is now a plain move.
    bool checkSegmentHold (RollPointer& roll)
    {
        auto& g = roll.gestures();
        if (!g.segmentHoldActive)
            return false;
        // Unsigned 32-bit difference: a counter that wraps between press and tick still counts up.
        const std::uint32_t now = (std::uint32_t) (std::int64_t) roll.monotonicMs();
        // A press at 4294967290 and a tick at 10 after the wrap give 16 ms.
        const std::int64_t elapsed = (std::int64_t) (std::uint32_t) (now - g.segmentHold.pressMs);
        g.segmentHold.progress = (float) std::clamp ((double) elapsed / (double) kSegmentHoldMs, 0.0, 1.0);
        if (elapsed < kSegmentHoldMs)
        {
            roll.repaintRoll(); // the hold's progress ring
            return true;
        }
        // Held still: whatever the bend changed goes, and the move that follows is one fresh step.
        if (!g.undoPending)
        {
            // The order matters: undo first, then the groove that came back with it, then a new
            // step taken from that restored state. undoPending stays false, so the move does not
            // push another. If it was still set, nothing has been edited and the step simply stays
            // pending.
            roll.sequence().undo();
            roll.copyGrooveFromSequence(); // the step taken back carries the groove of the press
            roll.sequence().pushUndoState();
        }
        roll.resync();
        g.selectionLatch = true; // the note box shows again in the Pencil, as after an undo
        g.segmentHoldActive = g.segmentHoldArmed = false;
        // With the bend switched off and its ids cleared, the move armed at the press is the only
        // drag left running.
        g.segmentDragActive = false;
        g.segmentNoteId = g.segmentIndex = -1;
        g.dragMode = DragMode::move;
        roll.setPointerCursor (juce::MouseCursor::DraggingHandCursor);
        roll.repaintRoll();
        return false;
    }
} // namespace quillotone::press
