/*
 * Times a press held still on a curve handle and toggles the point between linked and independent
 * handles. arm fills the record, checkMovement drops it once the pointer strays, and poll compares
 * the clock and calls fire, which uses toggleLink for pitch points and leaves lane points to the
 * roll. A completed record no longer counts as armed, so a hold fires once.
 */
#include "pianoroll/mouse/HandleHold.h"

#include "pianoroll/mouse/RollPointer.h"

namespace quillotone::hold
{
    bool arm (HandleHold& h, int kind, int targetId, int pointIndex, bool inHandle, float x, float y, int clicks, bool plainLeft,
              std::uint32_t nowMs)
    {
        // Cleared before the checks, so a rejected press, such as the second click of a double
        // click, also cancels the hold before it.
        h = {};
        if ((kind != 1 && kind != 3 && kind != 5) || clicks >= 2 || !plainLeft || targetId < 0 || pointIndex < 0)
            return false;
        h.kind = kind;
        h.targetId = targetId;
        h.pointIndex = pointIndex;
        h.inHandle = inHandle;
        h.startTime = nowMs;
        h.position = {x, y};
        return true;
    }

    bool checkMovement (HandleHold& h, float x, float y)
    {
        if (!h.armed())
            return false;
        if (h.position.getDistanceFrom ({x, y}) <= stillPixels)
            return true;
        h = {};
        return false;
    }

    bool poll (HandleHold& h, RollPointer& roll, std::uint32_t nowMs)
    {
        if (!h.armed())
            return false;
        // The unsigned difference survives a counter wrap: a press at 4294967200 polled at 304
        // gives 96 + 304 = 400 and fires.
        if (nowMs - h.startTime >= fireAfterMs)
        {
            // The values are copied and the hold marked completed before fire runs, so nothing
            // fire sets off can find it still armed.
            const auto held = h;
            h.completed = true; // the ring stays full until the release
            fire (roll, held.kind, held.targetId, held.pointIndex, held.inHandle);
        }
        roll.repaintRoll();
        return true;
    }

    bool toggleLink (PitchPoint& p, bool pressedIncoming)
    {
        if (!p.handlesBroken)
        {
            p.handlesBroken = true;
            return false;
        }
        p.handlesBroken = false;
        // The pressed side wins: with the incoming handle at (-0.2, 1) pressed, the outgoing one
        // becomes (0.2, -1) whatever it was before.
        if (pressedIncoming)
        {
            p.handleOutX = -p.handleInX;
            p.handleOutY = -p.handleInY;
        }
        else
        {
            p.handleInX = -p.handleOutX;
            p.handleInY = -p.handleOutY;
        }
        return true;
    }

    void fire (RollPointer& roll, int kind, int targetId, int pointIndex, bool inHandle)
    {
        if (kind == 3 || kind == 5)
        {
            if (const auto linked = roll.toggleLaneHoldHandles (kind, targetId, pointIndex, inHandle))
            {
                roll.showStatus (*linked ? "Handles linked" : "Handles independent", 1500);
                roll.repaintRoll();
            }
            return;
        }
        if (kind != 1)
            return;
        const auto& g = roll.gestures();
        if (!g.handleDragActive || g.handleNoteId != targetId || g.handlePointIndex != pointIndex)
            return; // the press's drag moved on to something else
        auto& seq = roll.sequence();
        const auto note = seq.findNote (targetId);
        if (!note || pointIndex >= (int) note->pitchPoints.size())
            return;
        // A working copy: toggleLink changes only this, and the two setters below carry the result
        // into the sequence.
        auto p = note->pitchPoints[(size_t) pointIndex];
        const bool linked = toggleLink (p, inHandle);
        seq.setPitchPointBroken (targetId, pointIndex, !linked);
        // Written in both cases: the flag alone publishes nothing, and the roll's copy must see it.
        seq.setPitchPointHandles (targetId, pointIndex, p.handleInX, p.handleInY, p.handleOutX, p.handleOutY);
        roll.resync();
        auto* dialog = roll.lfoDialog();
        if (dialog == nullptr || !dialog->isOpenOn (targetId))
            roll.rebuildNoteLfoPoints (targetId);
        roll.showStatus (linked ? "Handles linked" : "Handles independent", 1500);
        roll.repaintRoll();
    }
} // namespace quillotone::hold
