/*
 * Finds the box, note, curve or LFO handle under a press and sets up the drag that follows. A
 * press function returns false to leave the press to others and true once it has filled the
 * gesture record. Both boxes go through one hit test and are worked out from the roll's current
 * state at each call. The records keep the geometry as it was at the press, and undo is either
 * pushed at once or marked as pending.
 */
#include "pianoroll/mouse/ToolHandles.h"

#include "model/CurveEvaluation.h"
#include "pianoroll/mouse/BoxGeometry.h"
#include "pianoroll/mouse/SelectionBoxes.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{
    int RollPointer::selectionBoxHandleAt (float x, float y) const
    {
        // The note box has no centre handle, so code 8 cannot come back from here.
        return press::boxHandleAt (press::selectionBoxOnScreen (*this), x, y, false);
    }

    int RollPointer::pointBoxHandleAt (float x, float y) const
    {
        return press::boxHandleAt (press::pointBoxOnScreen (*this), x, y, true);
    }
} // namespace quillotone

namespace quillotone::press
{
    namespace
    {
        constexpr float kHandleReach = 6.0f;
    } // namespace

    juce::Point<float> boxHandlePosition (juce::Rectangle<float> box, int handle) noexcept
    {
        const float l = box.getX(), r = box.getRight(), t = box.getY(), b = box.getBottom();
        const float cx = box.getCentreX(), cy = box.getCentreY();
        switch (handle)
        {
            case 0: return {l, t};
            case 1: return {cx, t};
            case 2: return {r, t};
            case 3: return {r, cy};
            case 4: return {r, b};
            case 5: return {cx, b};
            case 6: return {l, b};
            case 7: return {l, cy};
            // Code 8, the centre, ends up here, as does any code outside 0 to 7.
            default: return {cx, cy};
        }
    }

    boxes::Inputs boxInputs (const RollPointer& roll)
    {
        auto& r = const_cast<RollPointer&> (roll);
        const auto tool = roll.tool();
        // The lambdas hold the roll by reference, so the result must not outlive it. The last flag
        // is true only while the point selection is not empty and still equals the one recorded in
        // pointsFromBox; adding or removing a single point turns it off.
        return {roll.notes(), r.selectedNoteIds(), r.selectedPoints(), r.selectedSegments(),
                [&roll] (double b) { return roll.beatToX (b); }, [&roll] (double p) { return roll.pitchToY (p); },
                roll.rowHeight(), tool == RollTool::pencil || tool == RollTool::point, tool == RollTool::point,
                !r.selectedPoints().empty() && r.selectedPoints() == r.gestures().pointsFromBox};
    }

    juce::Rectangle<float> selectionBoxOnScreen (const RollPointer& roll) { return boxes::noteBox (boxInputs (roll)); }

    juce::Rectangle<float> pointBoxOnScreen (const RollPointer& roll) { return boxes::pointBox (boxInputs (roll)); }

    int boxHandleAt (juce::Rectangle<float> box, float x, float y, bool withCentre) noexcept
    {
        // Only a box without both width and height counts as absent. One that is flat in a single
        // direction, such as points at equal pitch, can still be grabbed.
        if (box.getWidth() <= 0.0f && box.getHeight() <= 0.0f)
            return -1;
        int best = -1;
        float bestDistance = kHandleReach;
        for (int h = 0; h < (withCentre ? 9 : 8); ++h)
        {
            const auto p = boxHandlePosition (box, h);
            // The larger of the two distances counts, so the reach is a square: a press 6 px right
            // and 6 px below a handle still hits it.
            const float d = std::max (std::abs (p.x - x), std::abs (p.y - y));
            // On a tie the later code wins. With a box of zero width, handles 0, 1 and 2 coincide
            // and a press on them gives 2; the centre, tested last, wins its ties too.
            if (d <= bestDistance)
            {
                best = h;
                bestDistance = d;
            }
        }
        return best;
    }

    void beginSelectionBoxDrag (RollPointer& roll, int handle, float x, float y)
    {
        auto& g = roll.gestures();
        auto& box = g.selectionBox;
        box = {};
        box.active = true;
        box.handle = handle;
        box.pressX = x;
        box.pressY = y;
        // The box as it is drawn: curves widen its pitch range.
        const auto b = select::getSelectionBounds (roll);
        box.bounds = {b.start, b.end, b.low, b.high};
        // Whole notes are copied, so their values at the press remain available while the drag
        // changes the sequence.
        for (const auto& n : roll.notes())
            if (roll.isNoteSelected (n.id))
                box.notes.push_back (n);
        // A corner belongs to two sides and moves both axes. The middle handles belong to one
        // side, so the offset of their other axis stays 0.
        const bool left = handle == 0 || handle == 6 || handle == 7, right = handle == 2 || handle == 3 || handle == 4;
        const bool top = handle == 0 || handle == 1 || handle == 2, bottom = handle == 4 || handle == 5 || handle == 6;
        const double beat = roll.xToBeat (x), pitch = roll.yToPitch (y);
        // The offset is edge minus pointer: an edge at beat 4 grabbed at beat 4.1 gives -0.1, and
        // adding that to the pointer's beat puts the edge back at 4, so it need not jump when the
        // drag begins.
        box.grabOffsetBeat = left ? b.start - beat : right ? b.end - beat : 0.0;
        box.grabOffsetPitch = top ? b.high - pitch : bottom ? b.low - pitch : 0.0;
        g.later.noteBoxDragActive = true;
        // No undo state is pushed yet, so the press alone adds no undo step here.
        g.undoPending = true;
        roll.setPointerCursor (juce::MouseCursor::UpDownLeftRightResizeCursor);
    }

    bool selectionBoxHandlePress (RollPointer& roll, const PointerEvent& e)
    {
        const int handle = roll.selectionBoxHandleAt (e.x, e.y);
        if (handle < 0)
            return false;
        // The unison pull gets the first chance at the handle; the box drag starts only if it
        // declines. The press is taken in both cases.
        if (!roll.beginQuickUnisonPull (handle, e))
            beginSelectionBoxDrag (roll, handle, e.x, e.y);
        roll.repaintRoll();
        return true;
    }

    bool pointBoxHandlePress (RollPointer& roll, const PointerEvent& e)
    {
        const int handle = roll.pointBoxHandleAt (e.x, e.y);
        if (handle < 0)
            return false;
        // A point of the group lying on the box's centre is still pressed as a point.
        if (handle == 8 && roll.hitTestPitchPoint (e.x, e.y).first >= 0)
            return false;
        auto& g = roll.gestures();
        auto& seq = roll.sequence();
        // Pushed ahead of the pinning, so that undo takes back the pinned values together with the
        // drag.
        seq.pushUndoState();
        // Automatic end points are pinned where the curve draws them before the box moves them.
        bool pinned = false;
        for (const auto& [id, index] : roll.selectedPoints())
            if (const auto* n = roll.findLocal (id); n != nullptr && index >= 0 && index < (int) n->pitchPoints.size())
                if (const auto& p = n->pitchPoints[(size_t) index]; p.autoEndPoint)
                {
                    seq.setPitchPointValue (id, index, evaluatePitchPoints (n->pitchPoints, p.time));
                    pinned = true;
                }
        // The resync waits for the end of the loop, because n and p refer into the roll's own
        // notes. It must still come before the bounds and curves are recorded below, or they would
        // hold the values from before the pinning.
        if (pinned)
            roll.resync();
        auto& grab = g.pointBoxGrab;
        grab = {};
        grab.active = true;
        grab.handle = handle;
        // Points sit at note number + value: the box the drag scales is taken the same way.
        const auto pb = select::getSelectedPointBounds (roll);
        grab.bounds = {pb.lowBeat, pb.highBeat, pb.lowPitch, pb.highPitch};
        for (const auto& n : roll.notes())
        {
            // Each entry keeps the note's position and full curve along with the indices of its
            // selected points; notes without a selected point are left out.
            MouseGestures::PointBoxGrab::Entry entry{n.id, n.startBeat, n.lengthBeats, n.noteNumber, {}, n.pitchPoints};
            for (const auto& [id, index] : roll.selectedPoints())
                if (id == n.id)
                    entry.points.push_back (index);
            if (!entry.points.empty())
                grab.notes.push_back (std::move (entry));
        }
        g.later.pointBoxDragActive = true;
        roll.repaintRoll();
        return true;
    }

    namespace
    {
        // Where a press on a selected note belongs to the note presses: the grip, the tail past a
        // curve, the end zone of a plain note.
        bool onSelectedNotesHandleZone (RollPointer& roll, const PointerEvent& e)
        {
            if (roll.hitTestNoteMoveHandle (e.x, e.y) >= 0)
                return true;
            for (const auto& n : roll.notes())
            {
                if (!roll.isNoteSelected (n.id))
                    continue;
                const float x0 = roll.beatToX (n.startBeat), w = (float) n.lengthBeats * roll.pixelsPerBeat();
                const float top = roll.pitchToY (n.exactPitch());
                if (!n.pitchPoints.empty())
                {
                    // The time of the last point, as a fraction of the note. With x0 = 100, w =
                    // 200 and a last point at 0.5, the tail starts past 0.52, at x = 204. A curve
                    // that reaches 0.95 or beyond has no tail to press.
                    double last = 0.0;
                    for (const auto& p : n.pitchPoints)
                        last = std::max (last, p.time);
                    if (w > 0.0f && (e.x - x0) / w > last + 0.02 && last < 0.95)
                        return true;
                }
                else if (std::abs (e.x - (x0 + w)) <= std::clamp (w * 0.15f, 3.0f, 6.0f) && e.y >= top && e.y <= top + roll.rowHeight())
                {
                    return true;
                }
            }
            return false;
        }
    } // namespace

    bool pencilSelectionPress (RollPointer& roll, const PointerEvent& e)
    {
        if (roll.tool() != RollTool::pencil || e.right)
            return false;
        auto& g = roll.gestures();
        // The note box answers only while the selection is latched, whereas the point box is tried
        // either way. Both come before the note test, since their handles can lie on top of notes.
        if (g.selectionLatch && selectionBoxHandlePress (roll, e))
            return true;
        if (pointBoxHandlePress (roll, e))
            return true;
        if (!g.selectionLatch)
            return false;
        const int id = roll.findNoteIdAt (e.x, e.y, false);
        if (id < 0 || !roll.isNoteSelected (id))
        {
            // A press off the selected notes ends the latch and is passed on, so it can still act
            // as an ordinary press.
            g.selectionLatch = false;
            return false;
        }
        // The latch stays set here: the press goes to the note handling, but the selection remains
        // picked.
        if (onSelectedNotesHandleZone (roll, e))
            return false;
        // The whole selection is picked up (Shift: its copies).
        g.moveActive = true;
        g.moveCopy = g.duplicateArmed = e.shift;
        g.copiesMade = false;
        g.moveNoteId = id;
        g.movePressBeat = roll.xToBeat (e.x);
        g.movePressPitch = roll.yToNoteNumber (e.y);
        g.movePressExactPitch = roll.yToPitch (e.y);
        // Start values by note id, so the move can be worked out from the press rather than from
        // notes it has already shifted.
        g.moveSnapshot.clear();
        for (const auto& n : roll.notes())
            if (roll.isNoteSelected (n.id))
                g.moveSnapshot[n.id] = {n.noteNumber, n.startBeat, n.lengthBeats, n.microPitch};
        g.dragMode = DragMode::move;
        g.undoPending = true;
        roll.setCurrentNoteId (id);
        auto& audition = roll.audition();
        if (roll.selectedNoteIds().size() > 1)
            audition.auditionSelectionAt (roll.xToBeat (e.x), roll.notes(), roll.selectedNoteIds());
        else if (const auto* n = roll.findLocal (id); n != nullptr && audition.isAttached())
        {
            const double w = n->lengthBeats * roll.pixelsPerBeat();
            // How far across the note the press lies, with 0 for a note of no width. A press at x
            // = 150 on a note from 100 to 300 gives 0.25, and the curve's offset there is added to
            // the micro pitch so that the sound matches the place pressed.
            const double t = w > 0.0 ? std::clamp ((e.x - roll.beatToX (n->startBeat)) / w, 0.0, 1.0) : 0.0;
            audition.startNote (n->noteNumber, n->microPitch + n->pitchOffsetAtFraction (t), PointerAudition::moving, n->velocity);
        }
        roll.setPointerCursor (juce::MouseCursor::DraggingHandCursor);
        roll.repaintRoll();
        return true;
    }

    bool moveHandlePress (RollPointer& roll, const PointerEvent& e)
    {
        if (roll.currentNoteId() < 0 && roll.selectedNoteIds().empty())
            return false;
        const int id = roll.hitTestNoteMoveHandle (e.x, e.y);
        const auto* n = roll.findLocal (id);
        if (n == nullptr)
            return false;
        auto& g = roll.gestures();
        g.moveHandleNoteId = id;
        // The grip moves what is selected: the note alone unless it is part of the selection.
        if (!roll.isNoteSelected (id))
            roll.selectedNoteIds() = {id};
        roll.setCurrentNoteId (id);
        g.moveActive = true;
        g.moveNoteId = id;
        g.movePressBeat = roll.xToBeat (e.x);
        g.movePressPitch = roll.yToNoteNumber (e.y);
        g.movePressExactPitch = roll.yToPitch (e.y);
        // Filled after the selection has been settled above, so a grip on an unselected note
        // records that note alone.
        g.moveSnapshot.clear();
        for (const auto& other : roll.notes())
            if (roll.isNoteSelected (other.id))
                g.moveSnapshot[other.id] = {other.noteNumber, other.startBeat, other.lengthBeats, other.microPitch};
        g.dragMode = DragMode::move;
        g.undoPending = true;
        roll.setPointerCursor (juce::MouseCursor::DraggingHandCursor);
        roll.repaintRoll();
        return true;
    }

    bool altBezierHandlePress (RollPointer& roll, const PointerEvent& e)
    {
        if (!e.alt || e.right)
            return false;
        for (const auto& n : roll.notes())
        {
            // Notes are tried in list order, and the first one with a handle under the pointer
            // takes the press.
            const auto hit = roll.hitTestBezierHandle (n.id, e.x, e.y);
            if (hit.index < 0)
                continue;
            auto& g = roll.gestures();
            // The undo state precedes the broken flag, so undo restores that flag as well.
            roll.sequence().pushUndoState();
            roll.setCurrentNoteId (n.id);
            roll.sequence().setPitchPointBroken (n.id, hit.index, true);
            g.handleDragActive = true;
            g.handleNoteId = n.id;
            g.handlePointIndex = hit.index;
            g.handleIncoming = hit.incoming;
            g.handleNew = false;
            g.handlePressX = e.x;
            g.handlePressY = e.y;
            g.dragMode = DragMode::handle;
            roll.resync();
            roll.repaintRoll();
            // Leaving the loop at once matters, because the resync may have replaced the notes
            // being walked.
            return true;
        }
        return false;
    }

    bool lfoRangeHandlePress (RollPointer& roll, const PointerEvent& e)
    {
        const auto [id, lfoIndex] = roll.hitTestLfoRangeHandle (e.x, e.y);
        const auto* n = roll.findLocal (id);
        // The index is checked against the note's own list before it is used below; a miss leaves
        // the press to others without adding an undo step.
        if (n == nullptr || lfoIndex < 0 || lfoIndex >= (int) n->pitchLfos.size())
            return false;
        auto& g = roll.gestures();
        roll.sequence().pushUndoState();
        g.lfoRange = {};
        g.lfoRange.noteId = id;
        g.lfoRange.lfoIndex = lfoIndex;
        g.lfoRange.pressX = e.x;
        g.lfoRange.pressY = e.y;
        // The LFO and the points are copied as they stand at the press, giving the drag a fixed
        // starting point.
        g.lfoRange.lfo = n->pitchLfos[(size_t) lfoIndex];
        g.lfoRange.points = n->pitchPoints;
        g.dragMode = DragMode::point;
        roll.repaintRoll();
        return true;
    }
} // namespace quillotone::press
