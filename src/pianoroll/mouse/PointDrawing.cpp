/*
 * Turns presses made with the point modifier into pitch-curve edits, and turns a drag away from a
 * freshly drawn point into a handle pull. pointDrawing runs the press steps in a fixed order: the
 * first only prepares the note, the other two may take the press. What a press leaves for later
 * events lives in roll.gestures(): drawPoint fills the pendingPoint fields that pendingPointDrag
 * consumes, and prepareCurve raises curvePrepared for addPointAtAltClick. Edits go to the sequence
 * first and are followed by resync, because hit tests and findLocal read the roll's own notes.
 */
#include "pianoroll/mouse/PointDrawing.h"

#include "model/CurveEvaluation.h"

#include <algorithm>
#include <cmath>

namespace quillotone::press
{
    namespace
    {
        // Binding numbers as isBindingHeld takes them. PointTool.cpp repeats the 1 for
        // addPitchPoints, so both must change together.
        constexpr int addPitchPoints = 1, highlightSelect = 0;
        // In beats, 1/32 of one. A drawn note starts this short and grows when a later point lands
        // past its end.
        constexpr double kFirstNoteLength = 0.03125;

        // Alt counts here whatever the binding is set to. drawPoint does not use this helper: it
        // asks for the binding itself, so Alt alone starts no note.
        bool pointModifier (const RollPointer& roll, const PointerEvent& e)
        {
            return e.alt || roll.isBindingHeld (addPitchPoints, e);
        }

        void done (RollPointer& roll)
        {
            roll.resync();
            roll.repaintRoll();
        }
    } // namespace

    // Returns false on success too, so the press still reaches the steps and rows that act on it.
    bool prepareCurve (RollPointer& roll, const PointerEvent& e)
    {
        if (!pointModifier (roll, e) || !e.left || e.right || roll.curveLayer() != 0)
            return false;
        if (roll.tool() != RollTool::pencil && roll.tool() != RollTool::point)
            return false;
        const int id = roll.findNoteIdAt (e.x, e.y, false);
        const auto* n = roll.findLocal (id);
        // A note with two or more points already has a segment to edit, so its curve is left as it
        // is.
        if (n == nullptr || n->ghosted || n->pitchPoints.size() >= 2)
            return false;
        // A single point keeps its value but loses its time: one point (0.4, 2.0) becomes (0, 2.0)
        // and (1, 2.0). With no points both ends get 0.
        const double v = n->pitchPoints.empty() ? 0.0 : n->pitchPoints.front().value;
        PitchPoint a, b;
        a.time = 0.0;
        a.value = v;
        b.time = 1.0;
        b.value = v;
        // Part of the edit that follows, which then records nothing more: one Undo gives the bare note back.
        roll.sequence().pushUndoState();
        // Tells addPointAtAltClick that the snapshot for this gesture exists already.
        roll.gestures().curvePrepared = true;
        roll.sequence().setPitchPoints (id, {a, b});
        roll.resync();
        return false;
    }

    // The first note in roll.notes() order with a handle under the press wins, and the search
    // stops there.
    bool grabHandle (RollPointer& roll, const PointerEvent& e)
    {
        if (!pointModifier (roll, e) || e.right || e.middle || roll.curveLayer() != 0)
            return false;
        for (const auto& n : roll.notes())
        {
            const auto hit = roll.hitTestBezierHandle (n.id, e.x, e.y);
            if (hit.index < 0)
                continue;
            // Copied so that nothing below leans on n, a reference into roll.notes(), once the
            // sequence changes and resync runs.
            const int id = n.id;
            auto& seq = roll.sequence();
            seq.pushUndoState();
            roll.setCurrentNoteId (id);
            seq.setPitchPointBroken (id, hit.index, true);
            auto& g = roll.gestures();
            g.handleDragActive = true;
            g.handleNoteId = id;
            g.handlePointIndex = hit.index;
            g.handleIncoming = hit.incoming;
            g.handleNew = false;
            g.dragMode = DragMode::handle;
            done (roll);
            return true;
        }
        return false;
    }

    bool drawPoint (RollPointer& roll, const PointerEvent& e)
    {
        // With the highlight-select binding held as well, the press is left to the rows that
        // select.
        if (roll.tool() != RollTool::pencil || roll.curveLayer() != 0 || !roll.isBindingHeld (addPitchPoints, e) || e.right
            || roll.isBindingHeld (highlightSelect, e))
            return false;
        if (roll.findNoteIdAt (e.x, e.y, false) >= 0)
            return false;

        // On a point, a curve or a handle: the press is spent and nothing changes.
        bool onCurve = roll.hitTestPitchPoint (e.x, e.y).first >= 0 || roll.hitTestPitchCurve (e.x, e.y).first >= 0
                       || roll.hitTestLfoCurve (e.x, e.y).first >= 0;
        // Handle ends can lie away from their note's body, so each note is asked, until one hit is
        // found.
        for (const auto& n : roll.notes())
            if (!onCurve && roll.hitTestBezierHandle (n.id, e.x, e.y).index >= 0)
                onCurve = true;
        if (onCurve)
        {
            done (roll);
            return true;
        }

        double beat = std::max (0.0, roll.xToBeat (e.x));
        if (!e.shift)
            beat = roll.snapBeat (beat);
        auto& seq = roll.sequence();
        auto& g = roll.gestures();

        // The first press starts a note and makes it current; that is what sends the next press to
        // the branch below.
        if (roll.currentNoteId() < 0)
        {
            const double pitch = roll.isEdoMode() ? roll.snapPitchToDivision (roll.yToPitch (e.y))
                                                  : static_cast<double> (roll.snapNoteToScale (roll.yToNoteNumber (e.y)));
            // Example in EDO mode: pitch 60.3 gives note 60 and a micro pitch of 0.3, while 60.5
            // rounds up to 61 with -0.5.
            const int noteNumber = std::clamp (static_cast<int> (std::lround (pitch)), 0, 127);
            // Taken ahead of addNote, so restoring it removes the note along with its micro pitch
            // and first point.
            seq.pushUndoState();
            const int id = seq.addNote (noteNumber, beat, kFirstNoteLength);
            if (roll.isEdoMode())
                seq.setMicroPitch (id, pitch - noteNumber);
            roll.finishNewNote (id, noteNumber);
            seq.insertPitchPoint (id, 0.0, 0.0);
            scale::applyToNote (seq, roll.scaleLock(), id);
            roll.setCurrentNoteId (id);
            done (roll);
            return true;
        }

        const int id = roll.currentNoteId();
        const auto* found = roll.findLocal (id);
        // A current id whose note is gone spends the press without an edit or an undo step.
        if (found == nullptr)
        {
            done (roll);
            return true;
        }
        const NoteData note = *found;
        const double exact = note.exactPitch();
        // Measured from the middle of the pitch's row: with rows 20 px high, a press 30 px below
        // pitchToY gives dy = 20.
        const float dy = e.y - (roll.pitchToY (exact) + roll.rowHeight() * 0.5f);
        double delta = roll.pixelsToPitchSpan (exact, dy);
        if (!e.ctrl)
        {
            if (roll.pitchSnapOn())
                delta = roll.snapPitchDelta (exact, delta);
            // Scale lock works on whole note numbers: for note 60 a delta of 1.4 asks for 61, and
            // if the scale moves that to 62 the delta becomes 2.
            if (roll.scaleLock().active && !roll.isEdoMode())
                delta = roll.snapNoteToScale (note.noteNumber + static_cast<int> (std::lround (delta))) - note.noteNumber;
        }

        seq.pushUndoState();
        // Example: a note from beat 4 to 5 and a press at beat 6 give a length of 2. A press
        // before the start lengthens nothing; its point is clamped to time 0.
        if (beat > note.endBeat())
            seq.setNoteLength (id, beat - note.startBeat);
        // Read again from the sequence, as the copy in note still has the old length.
        const auto now = seq.findNote (id);
        if (!now)
        {
            done (roll);
            return true;
        }
        const double t = std::clamp ((beat - now->startBeat) / std::max (1e-9, now->lengthBeats), 0.0, 1.0);
        roll.addPitchPointAt (id, t, delta);
        roll.snapNewPointToTuning (id, t);
        roll.resync();

        // The new point's index is found by looking for the time closest to t, after resync. It
        // stays -1 if the note has no points, and then nothing is selected.
        int nearest = -1;
        if (const auto* n = roll.findLocal (id))
        {
            double best = 1e18;
            for (size_t i = 0; i < n->pitchPoints.size(); ++i)
                if (const double d = std::abs (n->pitchPoints[i].time - t); d < best)
                {
                    best = d;
                    nearest = (int) i;
                }
        }
        roll.selectedPoints().clear();
        roll.selectedSegments().clear();
        if (nearest >= 0)
            roll.selectedPoints().insert ({id, nearest});
        // Armed last, with the index found above, for pendingPointDrag to pick up when the pointer
        // moves.
        g.pendingPointDragActive = true;
        g.pendingPointNoteId = id;
        g.pendingPointT = t;
        g.pendingPointIndex = nearest;
        done (roll);
        return true;
    }

    bool addPointAtAltClick (RollPointer& roll, const PointerEvent& e)
    {
        auto& g = roll.gestures();
        const int id = g.pendingAltClickNoteId;
        const auto* found = roll.findLocal (id);
        if (found == nullptr)
            return false;
        const NoteData n = *found;
        double beat = roll.xToBeat (e.x);
        if (!e.shift)
            beat = roll.snapBeat (beat);
        // Time is a fraction of the note: start 8, length 2 and a click at beat 9 give 0.5. The
        // floor of 1e-9 avoids dividing by a zero length.
        const double t = std::clamp ((beat - n.startBeat) / std::max (n.lengthBeats, 1e-9), 0.0, 1.0);
        double value = roll.yToPitch (e.y) - n.exactPitch();
        if (!e.ctrl)
        {
            if (roll.pitchSnapOn())
                value = roll.snapPitchDelta (n.exactPitch(), value);
            if (roll.scaleLock().active && !roll.isEdoMode())
                value = scale::snapPitchOffsetToScale (roll.scaleLock(), n.noteNumber, value);
        }
        // When prepareCurve ran, its snapshot predates the flat curve. A second one here would
        // make the user undo twice.
        if (!g.curvePrepared)
            roll.sequence().pushUndoState();
        roll.addPitchPointAt (id, t, value);
        if (roll.scaleLock().active)
            roll.snapNewPointToTuning (id, t);
        roll.resync();
        roll.setCurrentNoteId (id);
        // A plain click ends with no points or segments selected; with Shift the new point joins
        // whatever is selected already.
        if (!e.shift)
        {
            roll.selectedPoints().clear();
            roll.selectedSegments().clear();
        }
        else if (const auto* now = roll.findLocal (id))
        {
            int nearest = -1;
            double best = 1e18;
            for (size_t i = 0; i < now->pitchPoints.size(); ++i)
                if (const double d = std::abs (now->pitchPoints[i].time - t); d < best)
                {
                    best = d;
                    nearest = (int) i;
                }
            if (nearest >= 0)
                roll.selectedPoints().insert ({id, nearest});
        }
        roll.repaintRoll();
        return true;
    }

    bool pointDrawing (RollPointer& roll, const PointerEvent& e)
    {
        prepareCurve (roll, e);
        // The || keeps drawPoint from running once a handle was grabbed.
        return grabHandle (roll, e) || drawPoint (roll, e);
    }
} // namespace quillotone::press

namespace quillotone::drags
{
    bool pendingPointDragTest (RollPointer& roll, const PointerEvent&)
    {
        const auto& g = roll.gestures();
        return (g.pendingPointDragActive && g.pendingPointNoteId >= 0) || g.later.pendingHandlePress;
    }

    bool pendingPointDrag (RollPointer& roll, const PointerEvent& e)
    {
        auto& g = roll.gestures();
        // Straight-line distance: 5 px across and 6 px down is about 7.8 and still waits, 6 and 6
        // is about 8.5 and goes on.
        if (std::hypot (e.x - g.pressX, e.y - g.pressY) < 8.0f)
            return true; // still only the new point: the event ends here
        const auto* n = roll.findLocal (g.pendingPointNoteId);
        // The index was stored at the press, so it is checked against the note's present points.
        // If it no longer fits, the wait ends without arming a handle.
        if (n != nullptr && g.pendingPointIndex >= 0 && g.pendingPointIndex < (int) n->pitchPoints.size())
        {
            g.handleDragActive = true;
            g.handleNoteId = g.pendingPointNoteId;
            g.handlePointIndex = g.pendingPointIndex;
            g.handleIncoming = false;
            g.handleNew = true;
            g.handlePressX = g.pressX;
            g.handlePressY = g.pressY;
            g.dragMode = DragMode::handle;
        }
        // Cleared whether or not a handle was armed; otherwise pendingPointDragTest would keep
        // matching on each further move.
        g.pendingPointDragActive = false;
        g.pendingPointNoteId = -1;
        g.later.pendingHandlePress = false;
        return false; // the handle drag further down takes the event
    }
} // namespace quillotone::drags
