/*
 * Resolves a left press of the Point tool by offering it to a series of steps, where the first to
 * return true ends the search. Steps that change the curve snapshot for undo before they edit, and
 * those that start a drag leave its target in roll.gestures() for the drag handling. If no step
 * takes the press, pointTool tries the move handle, then the note under the pointer, then the LFO
 * range handle, and finally starts a box. Once the tool and button match, pointTool takes the
 * press in every case.
 */
#include "pianoroll/mouse/GridPresses.h"
#include "pianoroll/mouse/NoteCreation.h"
#include "pianoroll/mouse/NotePress.h"
#include "pianoroll/mouse/ToolHandles.h"

#include <algorithm>
#include <cmath>

// The Point tool's left press: Bezier handles, points (Alt pulls new handles out of one), segments (a
// quick second press straightens one, Alt bends it), a point added to a selected note with the
// "Add Pitch Points" binding, a note made current, else a box around pitch points.
namespace quillotone::press
{
    namespace
    {
        // The same binding number as in PointDrawing.cpp.
        constexpr int addPitchPoints = 1;

        // Only arms the drag; undo and selection are the caller's job. fresh is true for handles
        // drawn out of a point and false for an existing handle end.
        void pullHandles (RollPointer& roll, int noteId, int index, bool fresh, bool incoming)
        {
            auto& g = roll.gestures();
            g.handleDragActive = true;
            g.handleNoteId = noteId;
            g.handlePointIndex = index;
            g.handleNew = fresh;
            g.handleIncoming = incoming;
            g.handlePressX = g.pressX;
            g.handlePressY = g.pressY;
            g.dragMode = DragMode::handle;
        }

        bool handleStep (RollPointer& roll, const PointerEvent& e)
        {
            for (const auto& n : roll.notes())
            {
                const auto hit = roll.hitTestBezierHandle (n.id, e.x, e.y);
                if (hit.index < 0)
                    continue;
                // Where a handle end lies over a point, a press without Alt goes on to pointStep;
                // with Alt the handle is taken.
                if (!e.alt && roll.hitTestPitchPoint (e.x, e.y).first >= 0)
                    return false; // the point under the handle wins
                const int id = n.id;
                roll.sequence().pushUndoState();
                roll.setCurrentNoteId (id);
                roll.sequence().setPitchPointBroken (id, hit.index, true);
                pullHandles (roll, id, hit.index, false, hit.incoming);
                roll.armHold (1, id, hit.index, hit.incoming, e);
                roll.resync();
                return true;
            }
            return false;
        }

        bool pointStep (RollPointer& roll, const PointerEvent& e)
        {
            if (roll.curveLayer() != 0)
                return false;
            const auto [noteId, index] = roll.hitTestPitchPoint (e.x, e.y);
            if (noteId < 0 || index < 0)
                return false;
            // Shift with fewer than two selected points leaves the press to the later steps:
            // segmentStep accepts it if Alt is down too, addPointStep if its binding is held.
            if (e.shift && roll.selectedPoints().size() < 2)
                return false;
            if (!e.alt && !e.middle)
            {
                // A plain press is pitchPoint's to handle. The hold is armed whatever it answered,
                // with 0 as first argument where handleStep passes 1.
                const bool taken = pitchPoint (roll, e);
                roll.armHold (0, noteId, index, false, e);
                return taken;
            }
            roll.setCurrentNoteId (noteId);
            // A point that is already selected keeps the whole selection; any other point replaces
            // it.
            if (roll.selectedPoints().count ({noteId, index}) == 0)
                roll.selectedPoints() = {{noteId, index}};
            roll.sequence().pushUndoState();
            pullHandles (roll, noteId, index, true, false);
            return true;
        }

        bool segmentStep (RollPointer& roll, const PointerEvent& e)
        {
            // Refuses Shift without Alt, and any curve layer other than 0.
            if (!(e.alt || !e.shift) || roll.curveLayer() != 0)
                return false;
            // The LFO curve is tried only when the plain pitch curve is missed; both give a note
            // id and a segment index.
            auto hit = roll.hitTestPitchCurve (e.x, e.y);
            if (hit.first < 0)
                hit = roll.hitTestLfoCurve (e.x, e.y);
            const auto [noteId, index] = hit;
            const auto* n = roll.findLocal (noteId);
            // Segment i runs from point i to point i + 1, so three points have segments 0 and 1,
            // and index 2 is refused.
            if (n == nullptr || index < 0 || index + 1 >= (int) n->pitchPoints.size())
                return false;

            auto& g = roll.gestures();
            const auto now = roll.wallMs();
            // 0 stands for no earlier press. Presses at 1000 and 1350 ms, 5 px apart, count as a
            // pair; 400 ms apart they do not.
            const bool twice = g.lastMiddleSegmentMs != 0 && now - g.lastMiddleSegmentMs < 400
                               && std::hypot (e.x - g.lastMiddleSegmentX, e.y - g.lastMiddleSegmentY) < 20.0f;
            // Stored on each segment press, so one that came too late for a pair becomes the first
            // press of the next.
            g.lastMiddleSegmentMs = now;
            g.lastMiddleSegmentX = e.x;
            g.lastMiddleSegmentY = e.y;
            auto& seq = roll.sequence();
            if (twice)
            {
                seq.pushUndoState();
                // The segment lies between one point's outgoing handle and the next point's
                // incoming one. Both are zeroed in one batch, so the half-straightened curve is
                // not published on its own.
                seq.beginBatch();
                seq.setPitchPointHandle (noteId, index, false, 0.0, 0.0);
                seq.setPitchPointHandle (noteId, index + 1, true, 0.0, 0.0);
                seq.endBatch();
                g.lastMiddleSegmentMs = 0; // a third press starts afresh
                roll.resync();
                return true;
            }
            if (!e.alt)
            {
                // The release selects the segment when nothing else came of the press.
                g.pendingSegmentNoteId = noteId;
                g.pendingSegmentIndex = index;
                return true;
            }
            seq.pushUndoState();
            beginSegmentBend (roll, e, noteId, index);
            // Gives addPointAtAltClick its note, should the release turn out to be a click.
            g.pendingAltClickNoteId = noteId;
            roll.resync();
            return true;
        }

        bool addPointStep (RollPointer& roll, const PointerEvent& e)
        {
            if (!roll.isBindingHeld (addPitchPoints, e) || roll.curveLayer() != 0)
                return false;
            const int id = roll.findNoteIdAt (e.x, e.y, false);
            const auto* found = id >= 0 && roll.isNoteSelected (id) ? roll.findLocal (id) : nullptr;
            // Refusing an empty length here is what lets the division below go without a floor.
            if (found == nullptr || found->lengthBeats <= 0.0)
                return false;
            const NoteData n = *found;
            double beat = roll.xToBeat (e.x);
            // In this step Alt frees the beat from the grid, where PointDrawing.cpp uses Shift.
            if (!e.alt)
                beat = roll.snapBeat (beat);
            // Note start 4, length 2, press at beat 5: t = 0.5. Presses off either end land on 0
            // or 1.
            const double t = std::clamp ((beat - n.startBeat) / n.lengthBeats, 0.0, 1.0);
            double value = roll.yToPitch (e.y) - n.exactPitch();
            if (!e.ctrl && roll.pitchSnapOn())
            {
                value = roll.snapPitchDelta (n.exactPitch(), value);
                // Nested in the pitch-snap test, so with pitch snap off the pressed value is
                // passed on unrounded even under scale lock.
                if (roll.scaleLock().active && !roll.isEdoMode())
                    value = scale::snapPitchOffsetToScale (roll.scaleLock(), n.noteNumber, value);
            }
            auto& seq = roll.sequence();
            seq.pushUndoState();
            roll.addPitchPointAt (id, t, value);
            roll.snapNewPointToTuning (id, t);
            roll.resync();
            roll.setCurrentNoteId (id);
            // The new point is recognised by its time. If none lies within 1e-9 of t, the
            // selection stays as it was.
            int index = -1;
            if (const auto* now = roll.findLocal (id))
                for (size_t i = 0; i < now->pitchPoints.size(); ++i)
                    if (std::abs (now->pitchPoints[i].time - t) < 1e-9)
                        index = (int) i;
            if (index >= 0)
                roll.selectedPoints() = {{id, index}};
            return true;
        }
    } // namespace

    bool pointTool (RollPointer& roll, const PointerEvent& e)
    {
        if (roll.tool() != RollTool::point || !e.left)
            return false;
        auto& g = roll.gestures();
        // The order settles overlaps: a point lies on its own segments, so pointStep must come
        // before segmentStep or the point could not be grabbed.
        const bool taken = pointBoxHandlePress (roll, e) || handleStep (roll, e) || pointStep (roll, e) || segmentStep (roll, e) || addPointStep (roll, e);
        if (taken)
        {
            roll.repaintRoll();
            return true;
        }

        if (moveHandlePress (roll, e))
            return true;
        const int id = roll.findNoteIdAt (e.x, e.y, false);
        if (id >= 0)
        {
            roll.setCurrentNoteId (id);
            // Keeps the pressed note's length as the last used one, raised to the shortest drawn
            // length if the note is shorter.
            if (const auto* n = roll.findLocal (id))
                g.lastUsedLength = std::max (create::kShortestDrawnLength, n->lengthBeats);
            roll.repaintRoll();
            return true;
        }
        if (lfoRangeHandlePress (roll, e))
            return true;
        beginPointBox (roll, e, false);
        return true;
    }
} // namespace quillotone::press
