/*
 * Sorts presses on the note grid ahead of the note tools and finishes two of them later.
 * gridBeforeTools first notes a possible segment click without taking the press, then offers the
 * press to the scan gesture, the join and the point box in turn. What must outlive the press sits
 * in roll.gestures(): the pending segment, read back by finishPendingSegmentClick, and the box's
 * anchor and flags, which pointBox follows during the drag and applyPointBox turns into a
 * selection.
 */
#include "pianoroll/mouse/GridPresses.h"

#include "pianoroll/mouse/DragChain.h"
#include "pianoroll/mouse/ScanGestures.h"

#include <algorithm>
#include <cmath>

namespace quillotone::press
{
    namespace
    {
        constexpr int highlightSelect = 0;

        bool inGrid (const RollPointer& roll, const PointerEvent& e) { return roll.noteArea().contains (e.x, e.y); }

        // Shared gate of the segment click, the join and the right-drag box: they work on pitch
        // points, so they stand back while curveLayer() is not 0 or an LFO is selected.
        bool pitchLayerFree (const RollPointer& roll) { return roll.curveLayer() == 0 && roll.selectedLfoNoteId() < 0; }

        void recordPendingSegment (RollPointer& roll, const PointerEvent& e)
        {
            auto& g = roll.gestures();
            // Reset before the tests, so a press that fails them cannot leave an earlier press's
            // segment for the release to select.
            g.pendingSegmentNoteId = g.pendingSegmentIndex = -1;
            if (!e.left || e.right || !pitchLayerFree (roll) || !inGrid (roll, e))
                return;
            auto hit = roll.hitTestPitchCurve (e.x, e.y);
            if (hit.first < 0)
                hit = roll.hitTestLfoCurve (e.x, e.y);
            if (hit.first >= 0 && roll.hitTestPitchPoint (e.x, e.y).first < 0)
            {
                g.pendingSegmentNoteId = hit.first;
                g.pendingSegmentIndex = hit.second;
            }
        }

        // True means the press is used up, which includes the two refusals that only show a
        // message; false lets gridBeforeTools try the point box.
        bool altClickJoin (RollPointer& roll, const PointerEvent& e)
        {
            if (!(e.left && e.alt && !e.ctrl && !e.shift) || !pitchLayerFree (roll) || roll.selectedPoints().empty()
                || !inGrid (roll, e))
                return false;
            int first = -1;
            for (const auto& [id, index] : roll.selectedPoints())
                if (const auto* n = roll.findLocal (id); n != nullptr && index == (int) n->pitchPoints.size() - 1)
                {
                    first = id;
                    break;
                }
            if (first < 0)
                return false;
            const int second = roll.findNoteIdAt (e.x, e.y, false);
            const auto* a = roll.findLocal (first);
            const auto* b = roll.findLocal (second);
            if (b == nullptr || second == first || a == nullptr)
                return false;
            // The join zone is the left third of the second note but at least 12 px: a 90 px note
            // takes clicks up to 30 px from its start, a 24 px note up to 12 px instead of 8.
            const float x0 = roll.beatToX (b->startBeat), w = roll.beatToX (b->endBeat()) - x0;
            if (e.x > x0 + std::max (w / 3.0f, 12.0f))
                return false; // well into the second note: a press on it, not a join
            // The 1e-6 beat tolerance lets touching notes whose ends differ only by rounding count
            // as one after the other.
            if (a->endBeat() > b->startBeat + 1e-6)
            {
                roll.showStatus ("Join: the other note must start after this one ends", 4000);
                roll.repaintRoll();
                return true;
            }
            if (!roll.joinAvailable())
            {
                roll.notAvailableYet ("Join");
                roll.repaintRoll();
                return true;
            }
            // Has to come before joinNotes, so that undo brings back the two separate notes.
            roll.sequence().pushUndoState();
            const int joined = roll.joinNotes ({first, second});
            if (joined >= 0)
            {
                roll.selectedNoteIds() = {joined};
                roll.setCurrentNoteId (joined);
                roll.selectedPoints().clear();
                roll.selectedSegments().clear();
                roll.resync();
                roll.showStatus ("Joined", 4000);
            }
            roll.repaintRoll();
            return true;
        }
    } // namespace

    void beginPointBox (RollPointer& roll, const PointerEvent& e, bool fromRight)
    {
        auto& g = roll.gestures();
        if (!e.shift)
        {
            roll.selectedPoints().clear();
            roll.selectedSegments().clear();
        }
        g.pointBoxActive = true;
        g.pointBoxFromRight = fromRight;
        g.dragMode = DragMode::pointBox;
        g.boxX = e.x;
        g.boxY = e.y;
        // Kept in beats and pitches, so a scroll during the drag is followed.
        g.pointBoxPressBeat = roll.xToBeat (e.x);
        g.pointBoxPressPitch = roll.yToPitch (e.y);
        roll.setPointerCursor (juce::MouseCursor::CrosshairCursor);
        roll.repaintRoll();
    }

    bool gridBeforeTools (RollPointer& roll, const PointerEvent& e)
    {
        recordPendingSegment (roll, e);
        if (scanOffsetPress (roll, e))
            return true;
        if (altClickJoin (roll, e))
            return true;
        if (e.right && roll.isBindingHeld (highlightSelect, e) && pitchLayerFree (roll) && inGrid (roll, e))
        {
            beginPointBox (roll, e, true);
            return true;
        }
        return false;
    }

    void applyPointBox (RollPointer& roll, float x, float y)
    {
        auto& g = roll.gestures();
        // The anchor is projected again with the present view, then sorted against the release
        // point so the drag may go in any direction. If the press beat has moved from x 200 to x
        // 150 and the release is at 90, the box spans 90 to 150.
        const float x0 = std::min (roll.beatToX (g.pointBoxPressBeat), x), x1 = std::max (roll.beatToX (g.pointBoxPressBeat), x);
        const float anchorY = roll.pitchToY (g.pointBoxPressPitch);
        const float y0 = std::min (anchorY, y), y1 = std::max (anchorY, y);
        auto& points = roll.selectedPoints();
        int caught = 0;
        for (const auto& n : roll.notes())
        {
            if (n.ghosted)
                continue;
            for (size_t i = 0; i < n.pitchPoints.size(); ++i)
            {
                const auto& p = n.pitchPoints[i];
                // A point's time is a fraction of the note's length: in a note at beat 4 lasting 2
                // beats, time 0.5 lies on beat 5.
                const float px = roll.beatToX (n.startBeat + p.time * n.lengthBeats);
                const float py = roll.pitchToY (n.exactPitch() + p.value) + roll.rowHeight() * 0.5f;
                if (px >= x0 && px <= x1 && py >= y0 && py <= y1)
                {
                    points.insert ({n.id, (int) i});
                    // Counts the points inside the box, including those a Shift press had kept
                    // selected, so it can differ from the selection's size.
                    ++caught;
                }
            }
        }
        if (g.pointBoxFromRight && caught > 0)
            roll.showStatus (juce::String (caught) + (caught == 1 ? " point selected" : " points selected"), 4000);
        // Two neighbouring points of one note: their segment too.
        if (points.size() == 2)
        {
            // Relies on the set's order, where the lower index of one note comes first. A segment
            // is stored under its lower point, so points 2 and 3 give segment 2, as in
            // finishPendingSegmentClick.
            const auto a = *points.begin(), b = *std::next (points.begin());
            if (a.first == b.first && b.second == a.second + 1)
                roll.selectedSegments().insert (a);
        }
        g.pointBoxActive = g.pointBoxFromRight = false;
        g.pointsFromBox = points;
    }

    void finishPendingSegmentClick (RollPointer& roll, const PointerEvent& e)
    {
        auto& g = roll.gestures();
        const int id = g.pendingSegmentNoteId, index = g.pendingSegmentIndex;
        g.pendingSegmentNoteId = g.pendingSegmentIndex = -1;
        if (id < 0 || index < 0 || e.shift || roll.findLocal (id) == nullptr)
            return;
        roll.setCurrentNoteId (id);
        roll.selectedPoints() = {{id, index}, {id, index + 1}};
        roll.selectedSegments() = {{id, index}};
    }
} // namespace quillotone::press

namespace quillotone::drags
{
    bool pointBoxTest (RollPointer& roll, const PointerEvent&) { return roll.gestures().pointBoxActive; }

    // Moves only the pointer's corner of the box; no point is selected until applyPointBox runs on
    // the release.
    bool pointBox (RollPointer& roll, const PointerEvent& e)
    {
        roll.gestures().boxX = e.x;
        roll.gestures().boxY = e.y;
        autoScrollNearEdges (roll, e.x, e.y, false);
        roll.repaintRoll();
        return true;
    }
} // namespace quillotone::drags
