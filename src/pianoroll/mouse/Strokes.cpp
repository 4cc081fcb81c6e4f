/*
 * Deletes notes, or switches their ghost flag, as the pointer sweeps over them. The functions
 * share the roll's gesture record: a right press waiting on a note turns into an erase stroke once
 * it passes the travel limit, or its record is dropped if the right button is up by then. The
 * steps that start or disarm such a stroke return false so that the same event carries on, while a
 * running ghost stroke takes its event.
 */
#include "pianoroll/mouse/Strokes.h"

#include "pianoroll/mouse/DragChain.h"
#include "pianoroll/mouse/HoldErase.h"

#include <cmath>

namespace quillotone::strokes
{
    namespace
    {
        // The distance is rounded before the comparison: 4.4 px rounds to 4 and still counts as a
        // press, 4.5 px rounds to 5 and counts as a drag.
        bool pastTravel (const PointerEvent& e) { return std::round (e.distanceFromPress) > kRightPressTravel; }

        // The note goes as the stroke's first erase; the stroke then runs from the press point.
        void deleteAndStartStroke (RollPointer& roll, int noteId)
        {
            auto& g = roll.gestures();
            auto& seq = roll.sequence();
            // The undo state is taken while the note still exists, and the flag records that this
            // stroke has its state, which keeps the whole stroke to one undo step.
            seq.pushUndoState();
            g.erase.strokeUndo = true;
            seq.removeNote (noteId);
            if (roll.currentNoteId() == noteId)
                roll.setCurrentNoteId (-1);
            roll.selectedNoteIds().erase (noteId);
            // Points are selected by note id and index, so entries of the removed note would point
            // at nothing; the point and segment selections are emptied whole.
            roll.selectedPoints().clear();
            roll.selectedSegments().clear();
            roll.resync();
            g.rightEraseActive = true;
            roll.setPointerCursor (juce::MouseCursor::CrosshairCursor); // the eraser
            roll.repaintRoll();
        }
    } // namespace

    bool rightPressDelete (RollPointer& roll, const PointerEvent& e)
    {
        auto& l = roll.gestures().later;
        if (!pastTravel (e))
            return false;
        // A pending press wins over an armed hold. Both records are cleared before the note is
        // looked up, so the next move event cannot start a second delete from them, even when the
        // note no longer exists.
        const int id = l.rightPressPending ? l.rightPressNoteId : l.rightHoldNoteId;
        l.rightPressPending = l.rightHoldArmed = false;
        l.rightPressNoteId = l.rightHoldNoteId = -1;
        if (id >= 0 && roll.findLocal (id) != nullptr)
            deleteAndStartStroke (roll, id);
        return false;
    }

    bool disarmRightHold (RollPointer& roll, const PointerEvent& e)
    {
        auto& l = roll.gestures().later;
        if (pastTravel (e) && !e.right)
        {
            // Only the hold is dropped here; a pending right press keeps its own record.
            l.rightHoldArmed = false;
            l.rightHoldNoteId = -1;
        }
        return false;
    }

    bool disarmFirstTarget (RollPointer& roll, const PointerEvent& e)
    {
        auto& l = roll.gestures().later;
        if (pastTravel (e) && !e.right)
        {
            l.rightPressFirstTarget = false;
            l.rightFirstNoteId = l.rightFirstIndex = -1;
        }
        return false;
    }

    bool disarmSecondTarget (RollPointer& roll, const PointerEvent& e)
    {
        auto& l = roll.gestures().later;
        if (pastTravel (e) && !e.right)
        {
            l.rightPressSecondTarget = false;
            l.rightSecondNoteId = l.rightSecondIndex = -1;
        }
        return false;
    }

    bool targetDeleteTest (RollPointer& roll, const PointerEvent& e)
    {
        const auto& l = roll.gestures().later;
        // Changes nothing itself. targetDelete counts on this test having passed.
        return ((l.rightPressFirstTarget && l.rightFirstNoteId >= 0) || (l.rightPressSecondTarget && l.rightSecondNoteId >= 0))
               && e.right && pastTravel (e);
    }

    bool targetDelete (RollPointer& roll, const PointerEvent&)
    {
        auto& l = roll.gestures().later;
        // When the first target does not qualify, the second id is taken without a check of its
        // own, since the test has already proved that one of the two is valid.
        const int id = l.rightPressFirstTarget && l.rightFirstNoteId >= 0 ? l.rightFirstNoteId : l.rightSecondNoteId;
        l.rightPressFirstTarget = l.rightPressSecondTarget = false;
        l.rightFirstNoteId = l.rightFirstIndex = l.rightSecondNoteId = l.rightSecondIndex = -1;
        if (roll.findLocal (id) != nullptr)
            deleteAndStartStroke (roll, id);
        return false; // the erase stroke carries on with this event
    }

    bool rightEraseRunning (const RollPointer& roll) { return const_cast<RollPointer&> (roll).gestures().rightEraseActive; }

    void toggleGhostStack (RollPointer& roll, int noteId)
    {
        auto& g = roll.gestures();
        const auto* hit = roll.findLocal (noteId);
        if (hit == nullptr)
            return;
        const auto same = [hit] (const NoteData& n)
        {
            return std::abs (n.exactPitch() - hit->exactPitch()) <= 1e-6 && std::abs (n.startBeat - hit->startBeat) <= 1e-6
                   && std::abs (n.lengthBeats - hit->lengthBeats) <= 1e-6;
        };
        // The ids are gathered before any flag changes, so the edits below neither walk the note
        // list nor use the hit pointer.
        std::vector<int> stack;
        bool anyVisible = false;
        for (const auto& n : roll.notes())
            if (same (n))
            {
                stack.push_back (n.id);
                anyVisible |= !n.ghosted;
            }
        if (!g.ghostTargetChosen)
        {
            // Chosen once and kept for the whole stroke. If the first stack has one visible and
            // one ghosted copy, the target is ghost, and a fully ghosted stack crossed later stays
            // ghosted instead of flipping back.
            g.ghostTarget = anyVisible;
            g.ghostTargetChosen = true;
        }
        bool changed = false;
        // The insert succeeds just once per id, so crossing a stack again in the same stroke edits
        // nothing and needs no resync.
        for (const int id : stack)
            if (g.ghostedThisGesture.insert (id).second)
            {
                roll.sequence().setGhosted (id, g.ghostTarget);
                changed = true;
            }
        if (changed)
            roll.resync();
    }

    void startGhostStroke (RollPointer& roll, float x, float y)
    {
        auto& g = roll.gestures();
        // The record of the previous stroke must be emptied before the first toggle, or its notes
        // would be skipped and its target reused.
        g.ghostedThisGesture.clear();
        g.ghostTargetChosen = false;
        g.later.ghostStrokeActive = true;
        g.ghostLastX = x;
        g.ghostLastY = y;
        roll.sequence().pushUndoState();
        if (const int id = roll.findNoteIdAt (x, y, true); id >= 0)
            toggleGhostStack (roll, id);
        roll.repaintRoll();
    }

    bool ghostStroke (RollPointer& roll, const PointerEvent& e)
    {
        auto& g = roll.gestures();
        roll.setPointerCursor (juce::MouseCursor::CrosshairCursor); // the ghost cursor
        const int n = erase::sampleCount (g.ghostLastX, g.ghostLastY, e.x, e.y);
        for (int k = 1; k <= n; ++k)
        {
            // With n = 4 the samples lie at 0.25, 0.5, 0.75 and 1, the last on the pointer itself.
            // The starting point is left out because the press or the previous event has already
            // tested it.
            const float f = static_cast<float> (k) / static_cast<float> (n);
            const float x = g.ghostLastX + f * (e.x - g.ghostLastX), y = g.ghostLastY + f * (e.y - g.ghostLastY);
            if (const int id = roll.findNoteIdAt (x, y, true); id >= 0 && g.ghostedThisGesture.count (id) == 0)
                toggleGhostStack (roll, id);
        }
        g.ghostLastX = e.x;
        g.ghostLastY = e.y;
        roll.repaintRoll();
        return true;
    }
} // namespace quillotone::strokes
