/*
 * Deletes pitch points from notes and edits the handles and points of lanes. A deletion first
 * sorts out which points may go, since a note's first and last point stay, and only then pushes
 * one undo step and edits each note. Within a note the points go highest index first, and after
 * each one the LFO and chop anchors, which are point indices, are moved to fit. The lane functions
 * change a plain vector of points, and `editExpressionLanePoints` applies such an edit to a note's
 * expression lane.
 */
#include "pianoroll/menus/PointDeletion.h"

#include "pianoroll/mouse/RollPointer.h"

#include <algorithm>
#include <map>

namespace quillotone::pointdelete
{
    namespace
    {
        constexpr int messageMs = 2500;

        // Point k removed from the note, its LFOs and chop kept on the points they named.
        void erasePoint (NoteData& n, int k)
        {
            if (k < 0 || k >= (int) n.pitchPoints.size())
                return;
            n.pitchPoints.erase (n.pitchPoints.begin() + k);
            // Walks backwards so that erasing an LFO does not shift those still to be visited.
            for (int i = (int) n.pitchLfos.size() - 1; i >= 0; --i)
            {
                auto& lfo = n.pitchLfos[(size_t) i];
                // An LFO that loses either of its anchor points goes with it; the others only have
                // their indices moved down.
                if (lfo.startAnchor == k || lfo.endAnchor == k)
                {
                    n.pitchLfos.erase (n.pitchLfos.begin() + i);
                    continue;
                }
                if (lfo.startAnchor > k)
                    --lfo.startAnchor;
                if (lfo.endAnchor > k)
                    --lfo.endAnchor;
            }
            if (n.chopOn)
            {
                auto& c = n.chop;
                // The chop range shrinks where an LFO would be removed. Range 2 to 5 becomes 2 to
                // 4 when point 5 goes, and also when point 2 goes, its start then naming the old
                // point 3.
                if (c.rangeEndAnchor >= k)
                    --c.rangeEndAnchor;
                if (c.rangeStartAnchor > k)
                    --c.rangeStartAnchor;
                // Range 2 to 3 losing point 3 becomes 2 to 2, which spans nothing, so the chop is
                // switched off.
                if (c.rangeStartAnchor >= 0 && c.rangeEndAnchor >= 0 && c.rangeEndAnchor <= c.rangeStartAnchor)
                {
                    n.chopOn = false;
                    c.rangeStartAnchor = c.rangeEndAnchor = -1;
                }
            }
            n.fixAutoEndPoints();
        }
    } // namespace

    void deletePitchPoints (RollPointer& roll, int noteId, int pointIndex)
    {
        if (noteId < 0 || pointIndex < 0)
            return;
        const auto& selected = roll.selectedPoints();
        std::map<int, std::vector<int>> targets;
        // The whole selection goes only if the given point belongs to it; otherwise that point
        // goes alone and the selection is not consulted.
        if (selected.count ({noteId, pointIndex}) != 0 && selected.size() >= 2)
            for (const auto& [id, index] : selected)
                targets[id].push_back (index);
        else
            targets[noteId].push_back (pointIndex);

        int total = 0;
        bool endPointMet = false;
        for (auto& [id, indices] : targets)
        {
            const auto* n = roll.findLocal (id);
            const int count = n != nullptr ? (int) n->pitchPoints.size() : 0;
            // Only inner points pass: of five points, indices 1, 2 and 3.
            std::vector<int> kept;
            for (const int index : indices)
                if (index >= 1 && index < count - 1)
                    kept.push_back (index);
                else
                    endPointMet = true;
            std::sort (kept.begin(), kept.end(), std::greater<>());
            kept.erase (std::unique (kept.begin(), kept.end()), kept.end());
            total += (int) kept.size();
            indices = std::move (kept);
        }
        // Returns before the undo state is pushed, so a refused deletion leaves no step behind.
        if (total == 0)
        {
            roll.showStatus ("End points define the note - delete the note instead", messageMs);
            roll.repaintRoll();
            return;
        }

        auto& seq = roll.sequence();
        seq.pushUndoState();
        for (const auto& target : targets)
        {
            const auto id = target.first;
            const auto& indices = target.second;
            if (indices.empty())
                continue;
            seq.editNote (id, [&indices] (NoteData& n)
                          {
                              for (const int k : indices) // highest first: each index still names its point
                                  erasePoint (n, k);
                          });
            // Done after all of the note's points are gone, so the LFO points are rebuilt on the
            // final curve and anchors.
            roll.rebuildNoteLfoPoints (id);
            seq.syncStackGroup (id);
        }
        roll.selectedPoints().clear();
        roll.selectedSegments().clear();
        roll.resync();
        if (endPointMet)
            roll.showStatus ("End points stay - they are the note's start and end", messageMs);
        roll.repaintRoll();
    }

    bool isPointOnSelectedSegment (RollPointer& roll, int noteId, int pointIndex)
    {
        const auto& segments = roll.selectedSegments();
        // A segment is named by the point at its left end, so point 3 touches segments 2 and 3.
        return segments.count ({noteId, pointIndex}) != 0 || segments.count ({noteId, pointIndex - 1}) != 0;
    }

    void straightenLaneSegment (std::vector<PitchPoint>& points, int i)
    {
        if (i < 0 || i + 1 >= (int) points.size())
            return;
        auto& a = points[(size_t) i];
        auto& b = points[(size_t) i + 1];
        // Clears just the two handles that face each other across the segment; the outer ones keep
        // shaping the neighbouring segments.
        a.handleOutX = a.handleOutY = b.handleInX = b.handleInY = 0.0;
        // A point left with a handle on one side only is marked broken, one with none is not.
        a.handlesBroken = a.handleInX != 0.0 || a.handleInY != 0.0;
        b.handlesBroken = b.handleOutX != 0.0 || b.handleOutY != 0.0;
    }

    void removeLaneHandle (std::vector<PitchPoint>& points, int i, bool incoming)
    {
        if (i < 0 || i >= (int) points.size())
            return;
        auto& q = points[(size_t) i];
        (incoming ? q.handleInX : q.handleOutX) = 0.0;
        (incoming ? q.handleInY : q.handleOutY) = 0.0;
        q.handlesBroken = q.handleInX != 0.0 || q.handleInY != 0.0 || q.handleOutX != 0.0 || q.handleOutY != 0.0;
    }

    // Runs `edit` on a copy of the lane and writes it back through that lane's setter. Lane 1 is
    // pressure, 2 is slide, and any other number is pan. Does nothing if the note is gone, and
    // pushes no undo step itself.
    void editExpressionLanePoints (RollPointer& roll, int noteId, int lane, const std::function<void (std::vector<PitchPoint>&)>& edit)
    {
        auto& seq = roll.sequence();
        const auto n = seq.findNote (noteId);
        if (!n)
            return;
        auto points = lane == 1 ? n->pressurePoints : (lane == 2 ? n->slidePoints : n->panPoints);
        edit (points);
        if (lane == 1)
            seq.setPressurePoints (noteId, std::move (points));
        else if (lane == 2)
            seq.setSlidePoints (noteId, std::move (points));
        else
            seq.setPanPoints (noteId, std::move (points));
    }
} // namespace quillotone::pointdelete
