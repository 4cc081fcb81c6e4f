// The automation lane: points added, moved, deleted and bent in beats, handles pulled, boxes and
// the point menu. Every change goes through the sequence's locked lane operations, so a thread
// copying the lanes meanwhile never sees half an edit; each gesture is one undo step at its press.
#include "pianoroll/expression/ExpressionPresses.h"
#include "pianoroll/menus/PointDeletion.h"

#include "model/CurveEvaluation.h"
#include "model/LfoRebuild.h"
#include "model/NoteSequence.h"
#include "pianoroll/core/RollGeometry.h"
#include "pianoroll/expression/ExpressionLayout.h"
#include "pianoroll/mouse/Gestures.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{
using namespace expression;

namespace
{
// Turns presses, drags and releases on the automation lane into edits of its points, handles and
// LFO segments. A press tests its targets in a fixed order, takes the undo state and sets one of
// the dragging flags in the shared panel state `p`; the drag then recomputes the points from that
// state, and the release applies click-only actions, rebuilds the LFOs and clears the flags.
// Selections and drags name points by index, so the order of the points must hold during a
// gesture. Edits that move or remove points also carry the LFO segments along, because those are
// anchored by point index.
juce::Point<float> pointAt (const RollView& v, const AutomationPoint& p, juce::Rectangle<float> lane)
{
    return { v.beatToX (p.time), expressionValueToY (p.value, lane) };
}
// Handles are stored as offsets from their point, in beats and in value, so the pixel position is
// the point's plus the scaled offset. A positive height is subtracted because y grows downwards.
juce::Point<float> handleAt (const RollView& v, const AutomationPoint& p, bool in, juce::Rectangle<float> lane)
{
    const auto at = pointAt (v, p, lane);
    const double hx = in ? p.handleInX : p.handleOutX, hy = in ? p.handleInY : p.handleOutY;
    return { at.x + (float) hx * v.getPixelsPerBeat(), at.y - lane.getHeight() * (float) hy / 1.1f };
}
// Every LFO segment's ends follow the points it is anchored to, then the segments are rendered again.
void followAnchorsAndRebuild (CCAutomationLane& l)
{
    // An anchor outside the point list is skipped, and that end of the segment keeps the time and
    // value it has.
    const auto valid = [&] (int i) { return i >= 0 && i < (int) l.points.size(); };
    for (auto& lfo : l.lfos)
    {
        if (valid (lfo.startAnchor))
        {
            lfo.startTime = l.points[(size_t) lfo.startAnchor].time;
            lfo.startValue = l.points[(size_t) lfo.startAnchor].value;
        }
        if (valid (lfo.endAnchor))
        {
            lfo.endTime = l.points[(size_t) lfo.endAnchor].time;
            lfo.endValue = l.points[(size_t) lfo.endAnchor].value;
        }
    }
    // Runs after both ends of each segment are updated, because the renders have to match the
    // moved ends.
    rebuildCcLaneLfos (l);
}
// A handle counts as present when either offset is non-zero, so a purely horizontal or vertical
// one still qualifies.
bool hasHandle (const AutomationPoint& p, bool in) { return in ? (p.handleInX != 0.0 || p.handleInY != 0.0) : (p.handleOutX != 0.0 || p.handleOutY != 0.0); }

// The segment k (points k, k + 1) whose curve passes within 12 px of the pointer, or -1.
int segmentUnder (const RollView& v, const CCAutomationLane& l, juce::Rectangle<float> lane, juce::Point<float> at)
{
    // The first pair of points that encloses the beat decides. If the curve there is more than 12
    // px away vertically, the answer is -1 and no other segment is tried. Beats before the first
    // point or after the last also give -1.
    const double beat = v.xToBeat (at.x);
    for (int k = 0; k + 1 < (int) l.points.size(); ++k)
        if (beat >= l.points[(size_t) k].time && beat <= l.points[(size_t) k + 1].time)
            return std::abs (expressionValueToY (l.valueAt (beat), lane) - at.y) <= 12.0f ? k : -1;
    return -1;
}
} // namespace

bool expression::ccLaneHandleNear (const RollView& view, const CCAutomationLane& l, const std::set<int>& selected,
                                   juce::Rectangle<float> lane, juce::Point<float> at)
{
    // Only handles of selected points count, and indices that no longer fit the lane are passed
    // over.
    for (const int i : selected)
        if (i >= 0 && i < (int) l.points.size())
            for (const bool in : { true, false })
                if (hasHandle (l.points[(size_t) i], in) && handleAt (view, l.points[(size_t) i], in, lane).getDistanceFrom (at) < 10.0f)
                    return true;
    return false;
}

expression::CurveSpot expression::ccLaneCurveSpot (const RollView& view, const CCAutomationLane& l, juce::Rectangle<float> lane,
                                                   juce::Point<float> at)
{
    // Points are tested before the curve: the curve runs through its points, so testing it first
    // would report a segment where a point is meant.
    for (const auto& q : l.points)
        if (pointAt (view, q, lane).getDistanceFrom (at) < 12.0f)
            return CurveSpot::point;
    return segmentUnder (view, l, lane, at) >= 0 ? CurveSpot::segment : CurveSpot::none;
}

void ExpressionPress::storeCcLane (int laneId, std::vector<AutomationPoint> points, bool throttled)
{
    // A throttled store writes the points each time but renders the LFOs at most once per 16 ms.
    // With the last render at 1000, a store at 1010 skips it and one at 1016 does it. The release
    // rebuilds, so skipped renders are caught up. Without a clock the time reads as 0.
    const auto now = nowMs ? nowMs() : 0u;
    const bool rebuild = !throttled || now - p.lfoRebuildTimeMs >= 16u;
    if (rebuild && throttled)
        p.lfoRebuildTimeMs = now;
    // The lane's points and its LFO renders change in one locked edit.
    roll.sequence().editCCLane (laneId, [&] (CCAutomationLane& l) {
        l.points = std::move (points);
        if (rebuild)
            followAnchorsAndRebuild (l);
    });
    roll.resync();
}

void ExpressionPress::rebuildCcLfos (int laneId)
{
    // For edits that changed the points through another sequence call, which leaves only the
    // anchors and renders to bring up to date.
    roll.sequence().editCCLane (laneId, [] (CCAutomationLane& l) { followAnchorsAndRebuild (l); });
    roll.resync();
}

std::pair<double, double> ExpressionPress::ccPointerValue (const PointerEvent& e, bool snapped) const
{
    // The beat is returned without a lower limit, so callers that store it must keep it at 0 or
    // above.
    double beat = roll.xToBeat (e.x), v = yToValue (e.y, p.laneRect);
    if (snapped && p.snap && !e.alt)
    {
        // Alt turns snapping off for both axes. The value rounds to a step that depends on the
        // lane height: with a step of 0.05, 0.37 becomes 0.35. The limit to 0..1 follows the
        // rounding, which could otherwise step outside it.
        beat = roll.snapBeat (beat);
        const double step = valueStep (p.laneRect.getHeight());
        v = std::round (v / step) * step;
    }
    return { beat, std::clamp (v, 0.0, 1.0) };
}

bool ExpressionPress::ccPress (const PointerEvent& e)
{
    const auto lane = p.laneRect;
    const juce::Point<float> at (e.x, e.y);
    // The 12 px margin lets points on the lane's edge be grabbed from just outside it.
    if (!lane.expanded (12.0f).contains (at))
        return false;
    auto& later = roll.gestures().later;
    later.laneValueDragging = true; // the release ends whatever this press starts
    const auto done = [this] {
        roll.repaintRoll();
        return true;
    };
    auto& sequence = roll.sequence();
    const auto found = sequence.findCCLane (p.ccLaneId);
    if (!found)
        return done(); // the next paint returns the panel to the velocity lane
    // A copy, so the indices and values tested below stay those of the moment of the press, even
    // after the sequence has been edited.
    const CCAutomationLane l = *found;
    const auto& pts = l.points;
    const int laneId = l.id;
    p.ccGestureLaneId = laneId;
    // The selection holds point indices, which mean nothing in another lane, so it is emptied when
    // the lane changes.
    if (p.ccPointSelectionLaneId != laneId)
    {
        p.ccPointSelection.clear();
        p.ccPointSelectionLaneId = laneId;
    }
    const auto startHandle = [&] (int index, bool in) {
        sequence.pushUndoState();
        p.ccHandleDragging = true;
        p.ccHandlePointIndex = index;
        p.ccHandleIsIn = in;
        p.ccHandleIndependent = e.alt;
        p.ccHandlePullOut = p.ccHandleMoved = false;
        p.ccHandleOrigin = at;
        roll.gestures().dragMode = DragMode::handle;
        roll.armHold (5, laneId, index, in, e);
    };

    // 1. Handles of the selected points, when no point is within 7 px.
    const bool nearPoint = std::any_of (pts.begin(), pts.end(), [&] (const AutomationPoint& q) { return pointAt (view, q, lane).getDistanceFrom (at) < 7.0f; });
    // Close to a point the press belongs to the point itself, so a short handle cannot hide it.
    // From 7 to 10 px a selected point's handle still wins over the point, which is only looked
    // for in the next step.
    if (!nearPoint && !e.right)
    {
        int bestIndex = -1;
        bool bestIn = false;
        float reach = 10.0f;
        for (const int i : p.ccPointSelection)
            if (i >= 0 && i < (int) pts.size())
                for (const bool in : { true, false })
                    if (hasHandle (pts[(size_t) i], in))
                        if (const float d = handleAt (view, pts[(size_t) i], in, lane).getDistanceFrom (at); d <= reach)
                        {
                            // The reach shrinks to each closer handle found, so the nearest one is
                            // left at the end.
                            reach = d;
                            bestIndex = i;
                            bestIn = in;
                        }
        if (bestIndex >= 0)
        {
            startHandle (bestIndex, bestIn);
            return done();
        }
    }

    // 2. The nearest point within 10 px.
    int hit = -1;
    // The limit is strict, so a point at exactly 10 px is missed; of two equally near points the
    // lower index is taken.
    float best = 10.0f;
    for (int i = 0; i < (int) pts.size(); ++i)
        if (const float d = pointAt (view, pts[(size_t) i], lane).getDistanceFrom (at); d < best)
        {
            best = d;
            hit = i;
        }
    const bool selected = hit >= 0 && p.ccPointSelection.count (hit) != 0;
    // Needs the hit point itself in the selection: pressing an unselected point acts on that point
    // alone, however many others are selected.
    const bool multi = selected && p.ccPointSelection.size() > 1;
    const auto deleteOne = [&] (int index) {
        if (pts.size() <= 1)
            return; // a lane keeps its last point
        sequence.pushUndoState();
        // The rebuild follows the deletion, and the selection is dropped because the indices after
        // the deleted point have moved down by one.
        sequence.deleteCCPoint (laneId, index);
        rebuildCcLfos (laneId);
        p.ccPointSelection.clear();
    };

    // 3. Right button on a point: the menu on a selection of several, else the point goes.
    if (hit >= 0 && e.right)
    {
        if (!multi)
        {
            deleteOne (hit);
            return done();
        }
        const int count = (int) p.ccPointSelection.size();
        const auto plural = [] (int k) { return juce::String (k > 1 ? "s" : ""); };
        juce::PopupMenu menu;
        menu.addItem (1, "Delete " + juce::String (count) + " point" + plural (count));
        menu.addSeparator();
        if (count == 1)
            menu.addItem (2, "Copy value (" + juce::String ((int) std::lround (pts[(size_t) hit].value * 127.0)) + ")");
        if (p.ccCopiedValue >= 0.0)
            menu.addItem (3, "Paste value (" + juce::String ((int) std::lround (p.ccCopiedValue * 127.0)) + ") to " + juce::String (count) + " point"
                                 + plural (count));
        menu.addSeparator();
        menu.addItem (4, "Add LFO...");
        if (showMenu)
        {
            const int index = hit;
            // The callback takes the ids by value and receives the press object as an argument, so
            // it relies on none of the locals here.
            showMenu (menu, [laneId, index] (ExpressionPress& press, int result) { press.applyCcPointMenu (laneId, index, result); });
        }
        return done();
    }

    // 4. Right button away from points: the LFO under the pointer, or "Add LFO..." over a segment.
    if (hit < 0 && e.right)
    {
        const double beat = roll.xToBeat (e.x);
        // Only the beat is compared, not the height; where LFO segments overlap or touch, the
        // first in the list is taken.
        for (int i = 0; i < (int) l.lfos.size(); ++i)
            if (const auto& lfo = l.lfos[(size_t) i]; beat >= lfo.startTime && beat <= lfo.endTime)
            {
                roll.showCcLaneLfoMenu (laneId, i, { e.x, e.y });
                return done();
            }
        if (const int k = segmentUnder (view, l, lane, at); k >= 0 && showMenu)
        {
            juce::PopupMenu menu;
            menu.addItem (1, "Add LFO...");
            showMenu (menu, [laneId, k] (ExpressionPress& press, int result) {
                if (result == 1)
                    press.roll.openLfoOnCcLane (laneId, k, k + 1);
            });
        }
        // Returns even when nothing was under the pointer, so a right press never reaches the
        // steps that add or drag points.
        return done();
    }

    // 5. The box-selection modifier away from points.
    if (hit < 0 && roll.isBindingHeld (0, e))
    {
        p.ccBoxSelecting = true;
        p.ccBoxStart = p.ccBoxEnd = at;
        if (!e.shift)
            p.ccPointSelection.clear();
        return done();
    }

    // 6. Alt over a segment: it bends.
    if (hit < 0 && e.alt)
        if (const int k = segmentUnder (view, l, lane, at); k >= 0)
        {
            sequence.pushUndoState();
            auto list = pts;
            // Both ends are marked broken because the bend writes only the first point's outgoing
            // handle and the second point's incoming one. The handles on their other sides, which
            // shape the neighbouring segments, stay as they are.
            list[(size_t) k].handlesBroken = list[(size_t) k + 1].handlesBroken = true;
            storeCcLane (laneId, std::move (list));
            p.ccBendDragging = true;
            p.ccBendSegment = k;
            // The two ends become the selection, and so their handles can be grabbed by the next
            // press.
            p.ccPointSelection = { k, k + 1 };
            roll.gestures().dragMode = DragMode::handle;
            return done();
        }

    // 7. Left button on empty lane: a point at the pointer, dragged at once.
    if (hit < 0 && e.left)
    {
        // Alt also arrives here when no segment is near the pointer, and the point then lands
        // unsnapped.
        const auto pointer = ccPointerValue (e, true);
        const double beat = std::max (0.0, pointer.first), v = pointer.second;
        p.ccPointSelection.clear();
        sequence.pushUndoState();
        sequence.insertCCPoint (laneId, beat, v);
        rebuildCcLfos (laneId);
        // The lane is read again because the insertion may have shifted the indices. The new point
        // is recognised by its beat, within 0.001, and the first match is dragged.
        if (const auto after = sequence.findCCLane (laneId))
            for (int i = 0; i < (int) after->points.size(); ++i)
                if (std::abs (after->points[(size_t) i].time - beat) <= 0.001)
                {
                    p.ccPointSelection = { i };
                    p.ccPointDragging = true;
                    p.ccPointDragIndex = i;
                    roll.gestures().dragMode = DragMode::lane;
                    break;
                }
        return done();
    }
    // What is left away from points is a press that neither adds nor bends, such as a plain middle
    // click: it just clears the selection.
    if (hit < 0)
    {
        p.ccPointSelection.clear();
        return done();
    }

    // 8. Double click on a point: it goes while others remain.
    if (e.clicks >= 2)
    {
        deleteOne (hit);
        return done();
    }

    // 9. Alt or middle button on a point: its handles.
    const auto& pt = pts[(size_t) hit];
    if (e.alt || e.middle)
    {
        // Alt on a selected point that has handles removes both of them, and no drag begins.
        if (e.alt && selected && pt.hasHandles())
        {
            sequence.pushUndoState();
            auto list = pts;
            auto& q = list[(size_t) hit];
            q.handleInX = q.handleInY = q.handleOutX = q.handleOutY = 0.0;
            q.handlesBroken = false;
            storeCcLane (laneId, std::move (list));
            return done();
        }
        startHandle (hit, false);
        // Set after the handle start, which resets this flag. On a point without handles the side
        // is still open: the outgoing one is a placeholder until the drag shows a direction.
        p.ccHandlePullOut = !pt.hasHandles();
        if (!e.shift)
            p.ccPointSelection = { hit };
        return done();
    }

    // 10. Left button on a point: a group drag on a selection of several, else this point.
    sequence.pushUndoState();
    roll.gestures().dragMode = DragMode::lane;
    if (multi)
    {
        p.ccMultiDragging = true;
        // The starting beats and values are kept so that each drag event is computed from them.
        // Adding small steps to already moved points would let rounding and limits pile up.
        p.ccDragOrigins.clear();
        for (const int i : p.ccPointSelection)
            if (i >= 0 && i < (int) pts.size())
                p.ccDragOrigins[i] = { pts[(size_t) i].time, pts[(size_t) i].value };
        // Snapped like the pointer during the drag, so the difference between the two is measured
        // between snapped positions.
        p.ccDragAnchor = ccPointerValue (e, true);
        return done();
    }
    // Shift adds the point to the selection, and pressing a selected point keeps the selection;
    // the drag that follows still moves this point only.
    if (!e.shift && !selected)
        p.ccPointSelection.clear();
    p.ccPointSelection.insert (hit);
    p.ccPointDragging = true;
    p.ccPointDragIndex = hit;
    return done();
}

void ExpressionPress::applyCcPointMenu (int laneId, int index, int result)
{
    auto& sequence = roll.sequence();
    const auto l = sequence.findCCLane (laneId);
    if (!l || result <= 0)
        return;
    auto pts = l->points;
    switch (result)
    {
        case 1:
            if (pts.size() > 1)
            {
                sequence.pushUndoState();
                // Deletes from the highest index down, so the lower indices still name the right
                // points. The local list shrinks in step to keep count: with points 0 to 4 all
                // selected, 4, 3, 2 and 1 go and 0 remains.
                for (auto it = p.ccPointSelection.rbegin(); it != p.ccPointSelection.rend() && pts.size() > 1; ++it)
                    if (*it >= 0 && *it < (int) pts.size())
                    {
                        sequence.deleteCCPoint (laneId, *it);
                        pts.erase (pts.begin() + *it);
                    }
                rebuildCcLfos (laneId);
                p.ccPointSelection.clear();
            }
            break;
        case 2:
            if (index >= 0 && index < (int) pts.size())
                p.ccCopiedValue = pts[(size_t) index].value;
            break;
        case 3:
            if (p.ccCopiedValue >= 0.0)
            {
                sequence.pushUndoState();
                // The indices are checked again, since the lane read here need not be the one the
                // menu was opened on.
                for (const int i : p.ccPointSelection)
                    if (i >= 0 && i < (int) pts.size())
                        pts[(size_t) i].value = p.ccCopiedValue;
                storeCcLane (laneId, std::move (pts));
            }
            break;
        case 4:
            // The LFO runs from the lowest to the highest selected index, which the ordered set
            // gives as its first and last entries.
            if (p.ccPointSelection.size() >= 2)
                roll.openLfoOnCcLane (laneId, *p.ccPointSelection.begin(), *p.ccPointSelection.rbegin());
            return;
        default: break;
    }
    roll.repaintRoll();
}

bool ExpressionPress::ccDrag (LaneGesture g, const PointerEvent& e)
{
    const auto lane = p.laneRect;
    const int laneId = p.ccGestureLaneId;
    if (g == LaneGesture::ccBox)
    {
        p.ccBoxEnd = { e.x, e.y };
        const auto box = juce::Rectangle<float> (p.ccBoxStart, p.ccBoxEnd);
        // The selection is rebuilt from the whole box at each move, so points that the box no
        // longer covers drop out again.
        p.ccPointSelection.clear();
        if (const auto l = roll.sequence().findCCLane (laneId))
            for (int i = 0; i < (int) l->points.size(); ++i)
                if (box.contains (pointAt (view, l->points[(size_t) i], lane)))
                    p.ccPointSelection.insert (i);
        roll.repaintRoll();
        return true;
    }
    const auto l = roll.sequence().findCCLane (laneId);
    if (!l)
        return true; // the lane went meanwhile: the gesture just runs out
    auto pts = l->points;
    const float y = std::clamp (e.y, lane.getY(), lane.getBottom());
    // A copy with y held inside the lane: a pointer above or below it acts as if on the edge.
    PointerEvent clamped = e;
    clamped.y = y;

    if (g == LaneGesture::ccPoint && p.ccPointDragIndex >= 0 && p.ccPointDragIndex < (int) pts.size())
    {
        const int i = p.ccPointDragIndex;
        const auto pointer = ccPointerValue (clamped, true);
        double beat = pointer.first;
        const double v = pointer.second;
        // A point stays 0.001 beat from its neighbours, and this limit comes after snapping.
        // Between points at beats 1 and 2, a pointer at 2.3 gives 1.999. If the neighbours leave
        // no room, the lower limit wins.
        const double lo = i > 0 ? pts[(size_t) i - 1].time + 0.001 : 0.0;
        beat = std::max (beat, lo);
        if (i + 1 < (int) pts.size())
            beat = std::min (beat, std::max (lo, pts[(size_t) i + 1].time - 0.001));
        pts[(size_t) i].time = beat;
        pts[(size_t) i].value = v;
        storeCcLane (laneId, std::move (pts)); // the LFO segments ending on this point follow it
    }
    else if (g == LaneGesture::ccMulti)
    {
        const auto [beat, v] = ccPointerValue (clamped, true);
        const double dt = beat - p.ccDragAnchor.first, dv = v - p.ccDragAnchor.second;
        // No selected point passes an unselected neighbour (0.001 apart) or goes below beat 0: the
        // lane keeps its order, so the selection's indices keep naming the dragged points.
        double lo = -1.0e9, hi = 1.0e9;
        for (const auto& [i, origin] : p.ccDragOrigins)
        {
            // The limits apply to the common shift, not to single points, so the group keeps its
            // spacing. With points from beats 2 and 3 between unselected ones at 1 and 5, the
            // shift stays within -0.999 to 1.999; a pull of 2.5 puts them at 3.999 and 4.999.
            // Selected neighbours set no limit, because they move along.
            lo = std::max (lo, -origin.first);
            if (i > 0 && p.ccDragOrigins.count (i - 1) == 0)
                lo = std::max (lo, pts[(size_t) i - 1].time + 0.001 - origin.first);
            if (i + 1 < (int) pts.size() && p.ccDragOrigins.count (i + 1) == 0)
                hi = std::min (hi, pts[(size_t) i + 1].time - 0.001 - origin.first);
        }
        // The upper bound is raised to the lower one when they cross, since std::clamp needs them
        // in order.
        const double shift = std::clamp (dt, lo, std::max (lo, hi));
        for (const auto& [i, origin] : p.ccDragOrigins)
            if (i >= 0 && i < (int) pts.size())
            {
                pts[(size_t) i].time = origin.first + shift;
                // Values are limited point by point, so the shape flattens at the lane's edge. It
                // returns when the pointer does, because the origins are unchanged.
                pts[(size_t) i].value = std::clamp (origin.second + dv, 0.0, 1.0);
            }
        storeCcLane (laneId, std::move (pts));
    }
    else if (g == LaneGesture::ccHandle && p.ccHandlePointIndex >= 0 && p.ccHandlePointIndex < (int) pts.size())
    {
        const juce::Point<float> at (e.x, y);
        if (p.ccHandlePullOut && !p.ccHandleMoved)
        {
            // A handle is pulled out only after 8 px of travel, so a plain click creates none. The
            // side is chosen once, at that moment: moving left makes it the incoming handle,
            // otherwise the outgoing one.
            if (at.getDistanceFrom (p.ccHandleOrigin) < 8.0f)
                return true;
            p.ccHandleIsIn = e.x < p.ccHandleOrigin.x;
        }
        p.ccHandleMoved = true;
        auto& q = pts[(size_t) p.ccHandlePointIndex];
        const auto point = pointAt (view, q, lane);
        float dx = e.x - point.x, dy = point.y - y;
        // Shift locks the handle to the stronger direction by zeroing the smaller offset; on a tie
        // it stays horizontal.
        if (e.shift)
            (std::abs (dx) >= std::abs (dy) ? dy : dx) = 0.0f;
        const float ppb = view.getPixelsPerBeat();
        const double hx = ppb > 0.0f ? dx / ppb : 0.0, hy = deltaToValue (dy, lane);
        // Alt at the press frees this side from the other one. Otherwise a pull-out sets the pair
        // to mirror at each event, and an existing pair keeps its own flag.
        if (p.ccHandleIndependent)
            q.handlesBroken = true;
        else if (p.ccHandlePullOut)
            q.handlesBroken = false;
        (p.ccHandleIsIn ? q.handleInX : q.handleOutX) = hx;
        (p.ccHandleIsIn ? q.handleInY : q.handleOutY) = hy;
        // Unbroken handles are exact opposites, so the other side gets the negated offsets and the
        // curve passes smoothly through the point.
        if (!q.handlesBroken)
        {
            (p.ccHandleIsIn ? q.handleOutX : q.handleInX) = -hx;
            (p.ccHandleIsIn ? q.handleOutY : q.handleInY) = -hy;
        }
        // Each handle's tip stays between 0 and 1 in value. Limiting can end the mirroring: at
        // value 0.8, a pull of 0.3 leaves 0.2 outgoing and -0.3 incoming, so the pair no longer
        // cancels out and is marked broken.
        q.handleInY = std::clamp (q.handleInY, -q.value, 1.0 - q.value);
        q.handleOutY = std::clamp (q.handleOutY, -q.value, 1.0 - q.value);
        if (std::abs (q.handleInY + q.handleOutY) > 1.0e-6)
            q.handlesBroken = true;
        storeCcLane (laneId, std::move (pts), true);
    }
    else if (g == LaneGesture::ccBend && p.ccBendSegment >= 0 && p.ccBendSegment + 1 < (int) pts.size())
    {
        auto& a = pts[(size_t) p.ccBendSegment];
        auto& b = pts[(size_t) p.ccBendSegment + 1];
        const double span = b.time - a.time;
        // A segment of a thousandth of a beat or less has no room to bend. The handle heights are
        // the pointer's own distance from each end, not a value cut to the lane's range.
        if (span > 0.001)
        {
            // The bend sets both handle tips at one spot under the pointer, kept 5% of the span
            // away from either end. Between beats 4 and 8 with the pointer at 5, u is 0.25, the
            // outgoing handle reaches 1 beat forward and the incoming one 3 beats back.
            const double u = std::clamp ((roll.xToBeat (e.x) - a.time) / span, 0.05, 0.95);
            const double tm = a.time + u * span;
            a.handleOutX = tm - a.time;
            a.handleOutY = deltaToValue (expressionValueToY (a.value, lane) - e.y, lane);
            b.handleInX = tm - b.time;
            b.handleInY = deltaToValue (expressionValueToY (b.value, lane) - e.y, lane);
            storeCcLane (laneId, std::move (pts), true);
        }
    }
    else
        return false;
    roll.resync();
    roll.repaintRoll();
    return true;
}

void ExpressionPress::ccRelease (const PointerEvent& e)
{
    const int laneId = p.ccGestureLaneId;
    // Counts as a click on an existing handle only if no drag event was applied. A handle being
    // pulled out is excluded, as it has no earlier shape to remove.
    if (p.ccHandleDragging && p.ccHandleIndependent && !p.ccHandlePullOut && !p.ccHandleMoved
        && juce::Point<float> (e.x, e.y).getDistanceFrom (p.ccHandleOrigin) < 1.0f)
    {
        // An Alt click on a handle that did not move takes that handle away.
        roll.sequence().editCCLane (laneId, [this] (CCAutomationLane& l) { pointdelete::removeLaneHandle (l.points, p.ccHandlePointIndex, p.ccHandleIsIn); });
    }
    // An Alt click on a segment that did not move straightens it.
    if (p.ccBendDragging && e.distanceFromPress < 1.0f)
        roll.sequence().editCCLane (laneId, [this] (CCAutomationLane& l) { pointdelete::straightenLaneSegment (l.points, p.ccBendSegment); });
    // Comes before the flags are cleared, since they tell whether points or handles were touched,
    // and after the click edits above, so that the LFOs follow those too. A box selection changes
    // no points and skips it.
    if (p.ccPointDragging || p.ccHandleDragging || p.ccMultiDragging || p.ccBendDragging)
        rebuildCcLfos (laneId);
    // The flags and indices are reset together, so an index from this gesture cannot be applied to
    // a later one.
    p.ccPointDragging = p.ccMultiDragging = p.ccHandleDragging = p.ccBendDragging = p.ccBoxSelecting = false;
    p.ccPointDragIndex = p.ccHandlePointIndex = p.ccBendSegment = -1;
    p.ccDragOrigins.clear();
    roll.resync();
}

} // namespace quillotone
