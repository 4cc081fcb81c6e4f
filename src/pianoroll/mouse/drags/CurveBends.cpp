/*
 * Shapes a note's pitch curve through its Bezier handles, either by dragging one handle or by
 * pulling on the segment between two points. A press on a segment waits in the gesture state until
 * the pointer has moved more than 4 px, then becomes a bend that already handles that same event.
 * Edits go to the sequence and the roll is resynced; after that either the LFO dialog open on the
 * note or the note's own LFO curves are brought up to date.
 */
#include "pianoroll/mouse/drags/CurveBends.h"

#include "model/CurveEvaluation.h"
#include "pianoroll/mouse/DragChain.h"
#include "pianoroll/mouse/NotePress.h"
#include "pianoroll/mouse/RollPointer.h"
#include "pianoroll/mouse/drags/LfoDialogLink.h"

#include <algorithm>
#include <cmath>

namespace quillotone::drags
{
    namespace
    {
        // Null for a missing note as well as for an index outside its curve, so one test covers
        // both. The pointer leads into the note's own vector and should not be kept across a
        // resync.
        const PitchPoint* pointOf (const NoteData* n, int index)
        {
            return n != nullptr && index >= 0 && index < (int) n->pitchPoints.size() ? &n->pitchPoints[(size_t) index] : nullptr;
        }

        // After a handle edit: an open dialog on the note draws its base curve again from its copy;
        // otherwise the note's own LFO curves follow the new shape.
        void afterHandleEdit (RollPointer& roll, int noteId)
        {
            auto* dialog = roll.lfoDialog();
            if (dialog != nullptr && dialog->isOpenOn (noteId))
            {
                // The resync has to come first, because the sync reads the new handles from the
                // local note. The base curve and the range ends are then both set from the updated
                // copy.
                roll.resync();
                syncLfoBaseHandles (roll, noteId);
                const auto& saved = dialog->originalPoints();
                const int first = dialog->firstPoint(), last = dialog->lastPoint();
                dialog->setBaseCurve (saved);
                if (first >= 0 && last < (int) saved.size() && first < last)
                    dialog->setRangeEndPoints (saved[(size_t) first].time, saved[(size_t) first].value, saved[(size_t) last].time,
                                               saved[(size_t) last].value);
            }
            else
            {
                roll.rebuildNoteLfoPoints (noteId);
            }
            roll.repaintRoll();
        }
    } // namespace

    // Only handles and their broken flag are copied; times and values in the dialog's copy stay as
    // they were.
    void syncLfoBaseHandles (RollPointer& roll, int noteId)
    {
        auto* dialog = roll.lfoDialog();
        const auto* n = roll.findLocal (noteId);
        if (dialog == nullptr || n == nullptr || !dialog->isOpenOn (noteId))
            return;
        auto& copy = dialog->originalPoints();
        const int first = dialog->firstPoint(), last = dialog->lastPoint();
        // The note may hold d more points than the copy, and these are taken to lie inside the
        // range first to last. A note with fewer points than the copy cannot be matched and is
        // left alone.
        const int d = (int) n->pitchPoints.size() - (int) copy.size();
        if (copy.empty() || d < 0 || first < 0 || last <= first || last >= (int) copy.size())
            return;
        const auto takeHandles = [] (PitchPoint& to, const PitchPoint& from)
        {
            to.handleInX = from.handleInX;
            to.handleInY = from.handleInY;
            to.handleOutX = from.handleOutX;
            to.handleOutY = from.handleOutY;
            to.handlesBroken = from.handlesBroken;
        };
        for (int i = 0; i < first; ++i)
            takeHandles (copy[(size_t) i], n->pitchPoints[(size_t) i]);
        // Points behind the range sit d places further on in the note: with 5 points in the copy,
        // last at 3 and 12 in the note, d is 7 and copy point 4 takes its handles from note point
        // 11.
        for (int i = last + 1; i < (int) copy.size(); ++i)
            takeHandles (copy[(size_t) i], n->pitchPoints[(size_t) (i + d)]);
        // The range's end points belong half to the curve outside it, so only their outward
        // handles are taken: the incoming one of the first, the outgoing one of the last.
        if (dialog->tiedEnds())
        {
            copy[(size_t) first].handleInX = n->pitchPoints[(size_t) first].handleInX;
            copy[(size_t) first].handleInY = n->pitchPoints[(size_t) first].handleInY;
            copy[(size_t) last].handleOutX = n->pitchPoints[(size_t) (last + d)].handleOutX;
            copy[(size_t) last].handleOutY = n->pitchPoints[(size_t) (last + d)].handleOutY;
        }
    }

    bool bezierHandleDrag (RollPointer& roll, const PointerEvent& e)
    {
        auto& g = roll.gestures();
        roll.setPointerCursor (juce::MouseCursor::DraggingHandCursor);
        // The flag is not cleared here, so while it is set the side is chosen again on each event
        // past 4 px, and an event nearer than that writes nothing.
        if (g.handleNew)
        {
            if (std::hypot (e.x - g.handlePressX, e.y - g.handlePressY) < 4.0f)
                return true;
            g.handleIncoming = g.handlePressX > e.x; // pulled to the left: the handle before the point
        }
        const int id = g.handleNoteId, index = g.handlePointIndex;
        const auto* n = roll.findLocal (id);
        const auto* p = pointOf (n, index);
        if (p == nullptr || n->lengthBeats <= 0.0)
            return true;

        const double exact = n->exactPitch();
        // Handle X is a fraction of the note's length and Y is in rows: at 100 px per beat a
        // 2-beat note spans 200 px, so 50 px right gives 0.25, and 30 px up with 20 px rows gives
        // 1.5.
        const float span = roll.pixelsPerBeat() * (float) n->lengthBeats;
        const float px = roll.beatToX (n->startBeat) + span * (float) p->time;
        const float py = roll.pitchToY (exact) + roll.rowHeight() * 0.5f + roll.pitchSpanToPixels (exact, p->value);
        float dx = e.x - px, dy = e.y - py;
        if (e.shift)
            (std::abs (dx) < std::abs (dy) ? dx : dy) = 0.0f; // the larger axis alone
        const double hx = dx / std::max (1.0e-6f, span);
        const double hy = -dy / std::max (1.0e-6f, roll.rowHeight());

        auto& seq = roll.sequence();
        const bool incoming = g.handleIncoming;
        // Copied before the writes below, since the Ctrl branch and the loop over the selection
        // still need the handles as they stood when the event began.
        const PitchPoint before = *p;
        // Pulling out new handles joins a broken point again, and the dragged point then takes the
        // mirrored branches below.
        if (g.handleNew && before.handlesBroken)
            seq.setPitchPointBroken (id, index, false);
        const bool independent = before.handlesBroken && !g.handleNew;
        // The sum of both handles stays the same: with the incoming X going from -0.2 to -0.3, an
        // outgoing X of 0.1 becomes 0.2.
        if (independent && e.ctrl)
        {
            // The other handle turns by the opposite of the dragged one's change.
            if (incoming)
                seq.setPitchPointHandles (id, index, hx, hy, before.handleOutX - (hx - before.handleInX),
                                          before.handleOutY - (hy - before.handleInY));
            else
                seq.setPitchPointHandles (id, index, before.handleInX - (hx - before.handleOutX),
                                          before.handleInY - (hy - before.handleOutY), hx, hy);
        }
        else if (independent)
            seq.setPitchPointHandle (id, index, incoming, hx, hy);
        else if (incoming)
            seq.setPitchPointHandles (id, index, hx, hy, -hx, -hy);
        else
            seq.setPitchPointHandles (id, index, -hx, -hy, hx, hy);

        // The same shape for the rest of the point selection, but the dragged point's neighbours keep theirs.
        for (const auto& [otherId, otherIndex] : roll.selectedPoints())
        {
            // Dragging point 4 skips 3, 4 and 5 of the same note; in other notes the same indices
            // are still changed.
            if (otherId == id && std::abs (otherIndex - index) <= 1)
                continue;
            // A selection entry may name a note or point that is no longer there.
            if (pointOf (roll.findLocal (otherId), otherIndex) == nullptr)
                continue;
            if (!before.handlesBroken)
            {
                if (incoming)
                    seq.setPitchPointHandles (otherId, otherIndex, hx, hy, -hx, -hy);
                else
                    seq.setPitchPointHandles (otherId, otherIndex, -hx, -hy, hx, hy);
            }
            else
                seq.setPitchPointHandle (otherId, otherIndex, incoming, hx, hy);
        }
        roll.resync();
        afterHandleEdit (roll, id);
        return true;
    }

    bool pendingSegmentPress (RollPointer& roll, const PointerEvent& e)
    {
        auto& g = roll.gestures();
        const auto drop = [&g] { g.pendingSegmentNoteId = g.pendingSegmentIndex = -1; };
        // Another drag has taken over the gesture, so the waiting press is forgotten.
        if (g.moveActive || g.pointDragActive || g.resizeActive || g.handleDragActive || g.segmentDragActive || g.boxActive
            || g.pointBoxActive)
        {
            drop();
            return false;
        }
        if (std::hypot (e.x - g.pressX, e.y - g.pressY) <= 4.0f)
            return true; // still a press
        const int id = g.pendingSegmentNoteId, index = g.pendingSegmentIndex;
        const auto* n = roll.findLocal (id);
        // The segment needs its right-hand point too. A negative index is tested separately,
        // because -1 would ask for point 0 and find it.
        if (pointOf (n, index + 1) == nullptr || index < 0)
        {
            drop();
            return false;
        }
        // With Shift and at least two points already selected, the drag adds this segment and both
        // its ends to the selection instead of bending it.
        if (e.shift && roll.selectedPoints().size() >= 2)
        {
            roll.selectedPoints().insert ({id, index});
            roll.selectedPoints().insert ({id, index + 1});
            roll.selectedSegments().insert ({id, index});
            roll.selectedNoteIds().insert (id);
            drop();
            roll.resync();
            roll.repaintRoll();
            return true;
        }
        // The undo step is pushed once, here, before the bend starts; segmentBendDrag pushes none
        // of its own. The same event is then passed on, so the curve follows at once rather than
        // from the next move.
        drop();
        roll.sequence().pushUndoState();
        roll.setCurrentNoteId (id);
        press::beginSegmentBend (roll, e, id, index);
        roll.resync();
        return segmentBendDrag (roll, e);
    }

    bool segmentBendDrag (RollPointer& roll, const PointerEvent& e)
    {
        auto& g = roll.gestures();
        const int id = g.bendNoteId, i = g.bendSegmentIndex;
        auto& seq = roll.sequence();
        const auto* n = roll.findLocal (id);
        if (pointOf (n, i) == nullptr || pointOf (n, i + 1) == nullptr)
            return true;

        // An automatic end point is pinned where the curve draws it, so the rest of the curve stays.
        bool froze = false;
        for (const int k : {i, i + 1})
            if (const auto& p = n->pitchPoints[(size_t) k]; p.autoEndPoint)
            {
                seq.setPitchPointValue (id, k, evaluatePitchPoints (n->pitchPoints, p.time));
                froze = true;
            }
        // The note is looked up again after the resync, so that a and b below carry the pinned
        // values.
        if (froze)
        {
            roll.resync();
            n = roll.findLocal (id);
            if (pointOf (n, i + 1) == nullptr)
                return true;
        }

        const auto& a = n->pitchPoints[(size_t) i];
        const auto& b = n->pitchPoints[(size_t) i + 1];
        const double w = b.time - a.time;
        // A segment this short leaves no room to place handles, and w is a divisor just below.
        if (w < 0.001 || n->lengthBeats <= 0.0)
            return true;
        // Where the pointer stands along the segment. With ends at 0.2 and 0.6 and the pointer at
        // 0.3 of the note, u is 0.25. The limits keep some length in both handles even when the
        // pointer is outside the segment.
        const double u = std::clamp (((roll.xToBeat (e.x) - n->startBeat) / n->lengthBeats - a.time) / w, 0.05, 0.95);
        const double exact = n->exactPitch();
        const double pitch = roll.pixelsToPitchSpan (exact, e.y - (roll.pitchToY (exact) + roll.rowHeight() * 0.5f));
        // Both inner handles end at one spot under the pointer: in the same example a's outgoing X
        // is 0.1 and b's incoming X is -0.3, which both reach 0.3. The outer handles are passed
        // back as they were, leaving those of the neighbouring segments alone.
        seq.setPitchPointHandles (id, i, a.handleInX, a.handleInY, u * w, pitch - a.value);
        const auto outX = b.handleOutX, outY = b.handleOutY, bValue = b.value;
        seq.setPitchPointHandles (id, i + 1, -(1.0 - u) * w, pitch - bValue, outX, outY);
        roll.resync();

        // The press point stays on its beat and pitch as the view scrolls.
        const double pressBeat = roll.xToBeat (g.pressX), pressPitch = roll.yToPitch (g.pressY);
        const float pressRowOffset = g.pressY - roll.pitchToY (pressPitch);
        autoScrollNearEdges (roll, e.x, e.y, false);
        g.pressX = roll.beatToX (pressBeat);
        g.pressY = roll.pitchToY (pressPitch) + pressRowOffset;
        afterHandleEdit (roll, id);
        return true;
    }
} // namespace quillotone::drags
