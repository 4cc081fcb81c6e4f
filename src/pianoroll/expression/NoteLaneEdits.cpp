// The pressure, slide and pan lanes: points added, moved, deleted and bent, handles pulled, boxes
// and the point menu, each gesture one undo step recorded at its press.
#include "pianoroll/expression/ExpressionPresses.h"
#include "pianoroll/menus/PointDeletion.h"

#include "model/CurveEvaluation.h"
#include "model/LfoGeneration.h"
#include "model/LfoRebuild.h"
#include "model/NoteSequence.h"
#include "pianoroll/core/RollGeometry.h"
#include "pianoroll/expression/ExpressionLayout.h"
#include "pianoroll/mouse/Audition.h"
#include "pianoroll/mouse/Gestures.h"
#include "pianoroll/mouse/HandleHold.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{
using namespace expression;

namespace expression
{
    // Rebuilds the note's LFOs from its present lane points inside one editNote call. It reads the
    // points from the model, so store changed points before calling it, and resync the roll
    // afterwards.
    void rebuildNoteExpressionLfos (NoteSequence& sequence, int id)
    {
        // An LFO over an empty lane keeps its old points.
        sequence.editNote (id, [] (NoteData& n) {
            for (auto& l : n.exprLfos)
                rebuildExprLfo (l, n.expressionLane (l.lane));
        });
    }
} // namespace expression

namespace
{
// The panel counts these lanes from 1 and the model from 0. Panel lane 0 gives -1, which is why
// some callers test laneIndex >= 0; the way back is laneIndex + 1.
int modelLane (int panelLane) { return panelLane - 1; } // 0 pressure, 1 slide, 2 pan

// A note's left edge and width in roll pixels, the scale between a point's time (0..1 of the note)
// and x.
struct Span
{
    float x0 = 0.0f, w = 0.0f;
};
// The width is the distance between the converted start and end. A note drawn from x 100 to x 300
// gives x0 100 and w 200, so pointAt puts a point of time 0.25 at x 150.
Span spanOf (const RollView& v, const NoteData& n)
{
    const float x0 = v.beatToX (n.startBeat);
    return { x0, v.beatToX (n.startBeat + n.lengthBeats) - x0 };
}

juce::Point<float> pointAt (const Span& s, const PitchPoint& p, juce::Rectangle<float> lane)
{
    return { s.x0 + (float) p.time * s.w, expressionValueToY (p.value, lane) };
}
// Handle offsets are relative to their point: x as a fraction of the note's length, y in value
// units. Screen y grows downwards, so a positive handleY is subtracted. In a lane 110 px high, one
// unit of value is 100 px, and a handleOutY of 0.2 sits 20 px above the point.
juce::Point<float> handleAt (const Span& s, const PitchPoint& p, bool in, juce::Rectangle<float> lane)
{
    const auto at = pointAt (s, p, lane);
    const double hx = in ? p.handleInX : p.handleOutX, hy = in ? p.handleInY : p.handleOutY;
    return { at.x + (float) hx * s.w, at.y - lane.getHeight() * (float) hy / 1.1f };
}
// An offset of exactly 0, 0 means there is no handle on that side, so it can't be grabbed on top
// of its point.
bool hasHandle (const PitchPoint& p, bool in) { return in ? (p.handleInX != 0.0 || p.handleInY != 0.0) : (p.handleOutX != 0.0 || p.handleOutY != 0.0); }
} // namespace

// Tells whether either handle of a selected point is closer than 10 px. The selection holds plain
// indices that may be older than the lane's points, so each is checked against the list before
// use.
bool expression::noteLaneHandleNear (const RollView& view, const NoteData& n, int panelLane, const std::set<int>& selected,
                                     juce::Rectangle<float> lane, juce::Point<float> at)
{
    const auto s = spanOf (view, n);
    const auto& pts = n.expressionLane (modelLane (panelLane));
    if (s.w < 1.0f)
        return false;
    for (const int i : selected)
        if (i >= 0 && i < (int) pts.size())
            for (const bool in : { true, false })
                if (hasHandle (pts[(size_t) i], in) && handleAt (s, pts[(size_t) i], in, lane).getDistanceFrom (at) < 10.0f)
                    return true;
    return false;
}

// Points are tested before the curve, so within 10 px of a point the answer is point even where
// the curve also runs under the pointer. A point at the note's edge can be hit from just outside
// the note; a segment needs the pointer within the note's width.
expression::CurveSpot expression::noteLaneCurveSpot (const RollView& view, const NoteData& n, int panelLane, juce::Rectangle<float> lane,
                                                     juce::Point<float> at)
{
    const auto s = spanOf (view, n);
    const auto& pts = n.expressionLane (modelLane (panelLane));
    if (s.w < 1.0f)
        return CurveSpot::none;
    for (const auto& q : pts)
        if (pointAt (s, q, lane).getDistanceFrom (at) <= 10.0f)
            return CurveSpot::point;
    if (pts.size() < 2 || at.x < s.x0 || at.x > s.x0 + s.w)
        return CurveSpot::none;
    const double t = (at.x - s.x0) / s.w;
    // The distance is vertical, measured at the pointer's own x, not the shortest way to the
    // curve. With x0 100 and w 200, a pointer at x 150 is compared with the curve at t 0.25.
    return std::abs (expressionValueToY (evaluateUnitCurve (pts, t), lane) - at.y) <= 12.0f ? CurveSpot::segment : CurveSpot::none;
}

// Replaces the lane's whole point list; callers copy the list, change the copy and move it in
// here. It records no undo state and rebuilds no LFO, so the gesture must have done the first and
// must still do the second.
void ExpressionPress::storeLane (int noteId, std::vector<PitchPoint> points)
{
    auto& sequence = roll.sequence();
    const int lane = modelLane (p.lane);
    if (lane == 0)
        sequence.setPressurePoints (noteId, std::move (points));
    else if (lane == 1)
        sequence.setSlidePoints (noteId, std::move (points));
    else
        sequence.setPanPoints (noteId, std::move (points));
}

// Drags pass throttled and rebuild at most once in 16 ms: after a rebuild at 1000, a move at 1008
// is skipped and one at 1016 is not. The release passes false so the last points are taken in.
// Without a clock the time is 0, so throttled calls after a rebuild are skipped and the release
// does the work.
void ExpressionPress::rebuildLfos (int noteId, bool throttled)
{
    const auto now = nowMs ? nowMs() : 0u;
    if (throttled && now - p.lfoRebuildTimeMs < 16u)
        return;
    p.lfoRebuildTimeMs = now;
    rebuildNoteExpressionLfos (roll.sequence(), noteId);
}

// Records the undo step and the state noteDrag reads. Alt at the press makes the handle
// independent of its partner for the whole drag. The press position is kept for the pull-out
// distance and for telling a click from a drag at the release.
bool ExpressionPress::startHandleDrag (const NoteData& n, int index, bool in, const PointerEvent& e)
{
    roll.sequence().pushUndoState();
    p.handleDragging = true;
    p.handleNoteId = n.id;
    p.handlePointIndex = index;
    p.handleIsIn = in;
    p.handleIndependent = e.alt;
    p.handlePullOut = false;
    p.handleMoved = false;
    p.handleOrigin = { e.x, e.y };
    roll.gestures().dragMode = DragMode::handle;
    // Kind 3 is the note-lane handle that toggleHeldHandles expects; the same note, point and side
    // come back to it.
    roll.armHold (3, n.id, index, in, e);
    return true;
}

// Links or unlinks the two handles of the point being dragged, for a note lane (kind 3) or a CC
// lane (kind 5). It returns nothing when the drag is no longer on that target and point, otherwise
// the state toggleLink reports. On the note side no undo state is pushed here, because
// startHandleDrag pushed one at the press.
std::optional<bool> ExpressionPress::toggleHeldHandles (int kind, int targetId, int pointIndex, bool inHandle)
{
    auto& sequence = roll.sequence();
    if (kind == 3)
    {
        if (!p.handleDragging || p.handleNoteId != targetId || p.handlePointIndex != pointIndex)
            return std::nullopt;
        const auto note = sequence.findNote (targetId);
        if (!note)
            return std::nullopt;
        auto points = note->expressionLane (modelLane (p.lane));
        if (pointIndex < 0 || pointIndex >= (int) points.size())
            return std::nullopt;
        auto& q = points[(size_t) pointIndex];
        const bool linked = hold::toggleLink (q, inHandle);
        if (linked)
            clampUnitHandles (q);
        storeLane (targetId, std::move (points));
        // The roll is resynced after the points are stored and again after the LFOs are rebuilt,
        // so it ends up with both results.
        roll.resync();
        expression::rebuildNoteExpressionLfos (sequence, targetId);
        roll.resync();
        return linked;
    }
    if (kind != 5 || !p.ccHandleDragging || p.ccGestureLaneId != targetId || p.ccHandlePointIndex != pointIndex)
        return std::nullopt;
    // Stays empty when the lane is not found or the index is out of range, and the function then
    // returns before rebuilding anything.
    std::optional<bool> linked;
    // Toggled in place under the sequence's lock, as every lane edit.
    sequence.editCCLane (targetId, [&] (CCAutomationLane& l) {
        if (pointIndex < 0 || pointIndex >= (int) l.points.size())
            return;
        auto& q = l.points[(size_t) pointIndex];
        linked = hold::toggleLink (q, inHandle);
        if (*linked)
        {
            // Keeps both handle ends within the value range 0..1: a point at 0.8 allows a handleY
            // from -0.8 to 0.2.
            q.handleInY = std::clamp (q.handleInY, -q.value, 1.0 - q.value);
            q.handleOutY = std::clamp (q.handleOutY, -q.value, 1.0 - q.value);
        }
    });
    if (!linked)
        return std::nullopt;
    rebuildCcLaneLfoPoints (sequence, targetId);
    roll.resync();
    return linked;
}

// Tries the cases below in order and lets the first that fits end the press, so their order is
// their priority: points and handles come before segments, segments before the box, and the box
// before a new point. Each way out goes through done, which repaints and reports the press as
// taken.
bool ExpressionPress::notePress (const PointerEvent& e)
{
    const auto lane = p.laneRect;
    const int laneIndex = modelLane (p.lane);
    const juce::Point<float> at (e.x, e.y);
    auto& sequence = roll.sequence();
    auto& later = roll.gestures().later;
    later.laneValueDragging = true; // the release ends whatever this press starts
    const auto done = [this] {
        roll.repaintRoll();
        return true;
    };
    const int current = roll.currentNoteId();
    // A press can reach the points of the current note and of selected notes; points of other
    // notes are passed over.
    const auto editable = [&] (const NoteData& n) { return n.id == current || state.selection.isSelected (n.id); };

    // 1. The nearest point of the current and selected notes, closer than 10 px.
    const NoteData* hitNote = nullptr;
    int hitIndex = -1;
    // Doubles as the reach and the best distance so far. Points at 6 and 4 px give the one at 4;
    // of two equally near, the first in the roll's order stays.
    float best = 10.0f;
    for (const auto& n : roll.notes())
    {
        if (!editable (n))
            continue;
        const auto s = spanOf (view, n);
        const auto& pts = n.expressionLane (laneIndex);
        for (int i = 0; i < (int) pts.size(); ++i)
            if (const float d = pointAt (s, pts[(size_t) i], lane).getDistanceFrom (at); d < best)
            {
                best = d;
                hitNote = &n;
                hitIndex = i;
            }
    }

    // 2. Handles of the point selection's note, away from its points.
    if (const auto* owner = roll.findLocal (p.lanePointSelectionNoteId); owner != nullptr && !e.right)
    {
        const auto s = spanOf (view, *owner);
        const auto& pts = owner->expressionLane (laneIndex);
        // Within 7 px of a point the point wins, so a short handle lying over it does not block
        // dragging the point itself.
        const bool nearPoint = std::any_of (pts.begin(), pts.end(), [&] (const PitchPoint& q) { return pointAt (s, q, lane).getDistanceFrom (at) < 7.0f; });
        if (!nearPoint)
        {
            int bestIndex = -1;
            bool bestIn = false;
            float reach = 10.0f;
            for (const int i : p.lanePointSelection)
                if (i >= 0 && i < (int) pts.size())
                    for (const bool in : { true, false })
                        if (hasHandle (pts[(size_t) i], in))
                            if (const float d = handleAt (s, pts[(size_t) i], in, lane).getDistanceFrom (at); d <= reach)
                            {
                                reach = d;
                                bestIndex = i;
                                bestIn = in;
                            }
            if (bestIndex >= 0)
            {
                startHandleDrag (*owner, bestIndex, bestIn, e);
                return done();
            }
        }
    }

    if (hitNote != nullptr)
    {
        // A copy, so the id and points used below do not depend on the roll's list once the
        // sequence is edited.
        const NoteData n = *hitNote;
        const auto s = spanOf (view, n);
        auto pts = n.expressionLane (laneIndex);
        const auto& pt = pts[(size_t) hitIndex];
        const bool selected = p.lanePointSelectionNoteId == n.id && p.lanePointSelection.count (hitIndex) != 0;
        // A press on one of several selected points acts on the whole selection: the left button
        // drags them together and the right button opens the menu instead of deleting.
        const bool multi = selected && p.lanePointSelection.size() > 1;
        // Its own handles, when it is selected and the pointer is off the point.
        if (selected && pt.hasHandles() && pointAt (s, pt, lane).getDistanceFrom (at) > 7.0f)
            for (const bool in : { true, false })
                if (hasHandle (pt, in) && handleAt (s, pt, in, lane).getDistanceFrom (at) <= 10.0f)
                {
                    startHandleDrag (n, hitIndex, in, e);
                    return done();
                }
        // Right button (not on a multi-point selection) or a double click: the point goes.
        if ((e.right && !multi) || e.clicks >= 2)
        {
            // The first point and the last two points of a lane are spared here. A double click on
            // a spared point does nothing more, while a right press goes on to the point menu.
            if (hitIndex > 0 && pts.size() > 2)
            {
                sequence.pushUndoState();
                if (laneIndex == 0)
                    sequence.deletePressurePoint (n.id, hitIndex);
                else if (laneIndex == 1)
                    sequence.deleteSlidePoint (n.id, hitIndex);
                else
                    sequence.deletePanPoint (n.id, hitIndex);
                // The points after the deleted one moved down an index, so the old selection would
                // name the wrong ones.
                p.lanePointSelection.clear();
                p.lanePointSelectionNoteId = -1;
                roll.resync();
                return done();
            }
            if (!e.right)
                return done();
        }
        if (!e.right && (e.alt || e.middle))
        {
            roll.setCurrentNoteId (n.id);
            // Alt on a selected point that has handles flattens it: both handles go and the broken
            // mark with them. This is a complete edit with its own undo state and starts no drag.
            if (selected && pt.hasHandles() && e.alt)
            {
                sequence.pushUndoState();
                auto& q = pts[(size_t) hitIndex];
                q.handleInX = q.handleInY = q.handleOutX = q.handleOutY = 0.0;
                q.handlesBroken = false;
                storeLane (n.id, std::move (pts));
                roll.resync();
                return done();
            }
            startHandleDrag (n, hitIndex, false, e);
            // Must follow startHandleDrag, which sets handlePullOut to false. A point without
            // handles gets a new one pulled out, and noteDrag then replaces the out side passed
            // above by the side the pointer moves to; a point with handles has its out handle
            // dragged.
            p.handlePullOut = !pt.hasHandles();
            if (!e.shift)
            {
                p.lanePointSelection = { hitIndex };
                p.lanePointSelectionNoteId = n.id;
            }
            return done();
        }
        if (e.left && !e.right)
        {
            // Recorded at the press, before the first move changes anything, so the whole drag
            // comes back in one undo.
            sequence.pushUndoState();
            roll.setCurrentNoteId (n.id);
            roll.gestures().dragMode = DragMode::lane;
            if (multi)
            {
                p.multiDragging = true;
                p.pointDragNoteId = n.id;
                // The origins are the points as they were at the press, and the anchor is the
                // pointer in the same time and value units. noteDrag adds the full offset to the
                // origins on each move, so rounding and clamping do not build up.
                p.dragOrigins.clear();
                for (const int i : p.lanePointSelection)
                    if (i >= 0 && i < (int) pts.size())
                        p.dragOrigins[i] = { pts[(size_t) i].time, pts[(size_t) i].value };
                p.dragAnchor = { (double) ((e.x - s.x0) / std::max (1.0f, s.w)), yToValue (e.y, lane) };
                return done();
            }
            if (!e.shift && !selected)
                p.lanePointSelection.clear();
            // Indices mean something only within one note, so a selection made on another note is
            // dropped even with Shift held.
            if (p.lanePointSelectionNoteId != n.id)
                p.lanePointSelection.clear();
            p.lanePointSelection.insert (hitIndex);
            p.lanePointSelectionNoteId = n.id;
            p.pointDragging = true;
            p.pointDragNoteId = n.id;
            p.pointDragIndex = hitIndex;
            // Emptied so the drag moves just this point; targets in other notes are filled in by
            // step 7 alone.
            p.paintTargets.clear();
            return done();
        }
        // Right button on a point of a selection (or any point the delete spared): the point menu.
        if (!selected)
        {
            p.lanePointSelection = { hitIndex };
            p.lanePointSelectionNoteId = n.id;
        }
        const int count = (int) p.lanePointSelection.size();
        const auto plural = [] (int k) { return juce::String (k > 1 ? "s" : ""); };
        juce::PopupMenu menu;
        menu.addItem (1, "Delete " + juce::String (count) + " point" + plural (count));
        menu.addSeparator();
        // Values are shown on a 0..127 scale: 0.5 becomes 63.5 and is shown as 64.
        if (count == 1)
            menu.addItem (2, "Copy value (" + juce::String ((int) std::lround (pt.value * 127.0)) + ")");
        // A negative copiedValue means nothing has been copied; 0 is a real value and can be
        // pasted.
        if (p.copiedValue >= 0.0)
            menu.addItem (3, "Paste value (" + juce::String ((int) std::lround (p.copiedValue * 127.0)) + ") to " + juce::String (count) + " point"
                                 + plural (count));
        if (count >= 2)
        {
            menu.addSeparator();
            menu.addItem (4, "Add LFO...");
        }
        if (count >= 3)
            menu.addItem (5, "Simplify " + juce::String (count) + " points  (Ctrl+Q)");
        if (count >= 1)
            menu.addItem (6, "Adjust Timing...");
        if (showMenu)
        {
            // Captured by value, so the menu's answer relies on nothing local to this press;
            // applyPointMenu looks the note up again by id.
            const int id = n.id, index = hitIndex;
            showMenu (menu, [id, index] (ExpressionPress& press, int result) { press.applyPointMenu (id, index, result); });
        }
        return done();
    }

    const auto* cur = roll.findLocal (current);
    // 4. Alt on a segment of the current note: it bends.
    const auto segmentAt = [&] (const NoteData& n) {
        const auto s = spanOf (view, n);
        const auto& pts = n.expressionLane (laneIndex);
        if (s.w <= 0.0f || e.x < s.x0 || e.x > s.x0 + s.w)
            return -1;
        const double t = (e.x - s.x0) / s.w;
        for (int k = 0; k + 1 < (int) pts.size(); ++k)
            if (t >= pts[(size_t) k].time && t <= pts[(size_t) k + 1].time)
                return std::abs (expressionValueToY (evaluateUnitCurve (pts, t), lane) - e.y) <= 12.0f ? k : -1;
        return -1;
    };
    if (cur != nullptr && e.alt && !e.right && (e.left || e.middle))
        if (const int k = segmentAt (*cur); k >= 0)
        {
            sequence.pushUndoState();
            auto pts = cur->expressionLane (laneIndex);
            // Marked broken at both ends, because the bend writes just the two handles facing each
            // other across the segment and the outer ones must not follow.
            pts[(size_t) k].handlesBroken = pts[(size_t) k + 1].handlesBroken = true;
            storeLane (cur->id, std::move (pts));
            p.bendDragging = true;
            p.bendNoteId = cur->id;
            p.bendSegment = k;
            p.lanePointSelection = { k, k + 1 };
            p.lanePointSelectionNoteId = cur->id;
            roll.gestures().dragMode = DragMode::handle;
            roll.resync();
            return done();
        }

    // 5. The box-selection modifier.
    if (!e.right && roll.isBindingHeld (0, e))
    {
        // No undo state here: the box changes the selection, not the points. boxStart stays at the
        // press while noteDrag moves boxEnd.
        p.boxSelecting = true;
        p.boxStart = p.boxEnd = at;
        if (!e.shift)
            p.lanePointSelection.clear();
        return done();
    }

    // 6. With several notes selected, the one under the pointer becomes current.
    const auto covers = [&] (const NoteData& n) {
        const auto s = spanOf (view, n);
        return s.w > 1.0f && e.x >= s.x0 && e.x <= s.x0 + s.w;
    };
    // Applies only when the current note is not under the pointer itself. Where selected notes
    // overlap, the first in the roll's order is taken. The press then carries on to step 7 and
    // adds its point to the new current note.
    if (e.left && !e.right && state.selection.noteIds.size() > 1 && (cur == nullptr || !covers (*cur)))
        for (const auto& n : roll.notes())
            if (state.selection.isSelected (n.id) && covers (n))
            {
                roll.setCurrentNoteId (n.id);
                cur = roll.findLocal (n.id);
                break;
            }

    // 7. A new point, painted onto every selected note.
    if (e.left && !e.right && cur != nullptr && covers (*cur))
    {
        const auto s = spanOf (view, *cur);
        double t = std::clamp ((double) ((e.x - s.x0) / s.w), 0.0, 1.0), v = yToValue (e.y, lane);
        if (p.snap && !e.alt)
        {
            // Snapping is done in beats and turned back into a fraction of the note. For a note at
            // beat 4, 2 beats long, t 0.3 is beat 4.6; if that snaps to 4.5, t becomes 0.25. The
            // clamp matters because the nearest grid line may lie outside the note.
            t = std::clamp ((roll.snapBeat (cur->startBeat + t * cur->lengthBeats) - cur->startBeat) / cur->lengthBeats, 0.0, 1.0);
            const double step = valueStep (lane.getHeight());
            v = std::clamp (std::round (v / step) * step, 0.0, 1.0);
        }
        // One undo state covers the insertions into the current note and the other selected notes.
        sequence.pushUndoState();
        const auto insert = [&] (const NoteData& n) {
            auto pts = n.expressionLane (laneIndex);
            PitchPoint q;
            q.time = t;
            q.value = v;
            // Keeps the points in time order, a new one going after those of equal time: into 0,
            // 0.5, 1 a point at 0.5 goes in at index 2. The index is taken before the insertion,
            // which can invalidate the iterator.
            const auto it = std::upper_bound (pts.begin(), pts.end(), t, [] (double x, const PitchPoint& a) { return x < a.time; });
            const int k = (int) (it - pts.begin());
            pts.insert (it, q);
            storeLane (n.id, std::move (pts));
            // Points from k onwards have moved up one index, so the LFO anchors on this lane are
            // shifted to match, after the new list is stored.
            sequence.shiftExprLfoAnchors (n.id, laneIndex, k);
            return k;
        };
        const int k = insert (*cur);
        p.paintTargets.clear();
        // The other selected notes get the point at the same fraction of their own length, not at
        // the same beat: t 0.25 is half a beat into a 2-beat note and one beat into a 4-beat note.
        for (const auto& n : roll.notes())
        {
            if (n.id == cur->id || !state.selection.isSelected (n.id))
                continue;
            auto pts = n.expressionLane (laneIndex);
            // A point within 0.002 of t is reused and keeps its own time, so painting over it does
            // not leave two points almost on top of each other.
            const auto near = std::find_if (pts.begin(), pts.end(), [&] (const PitchPoint& q) { return std::abs (q.time - t) <= 0.002; });
            if (near != pts.end())
            {
                near->value = v; // a point already there takes the value
                const int index = (int) (near - pts.begin());
                storeLane (n.id, std::move (pts));
                p.paintTargets.emplace_back (n.id, index);
            }
            else
                p.paintTargets.emplace_back (n.id, insert (n));
        }
        p.lanePointSelection = { k };
        p.lanePointSelectionNoteId = cur->id;
        // The press goes on as a drag of the new point, and paintTargets lets noteDrag carry the
        // matching points of the other notes along.
        p.pointDragging = true;
        p.pointDragNoteId = cur->id;
        p.pointDragIndex = k;
        roll.gestures().dragMode = DragMode::lane;
        roll.resync();
        return done();
    }

    // 8. Right button over the current note: its LFO's menu, or "Add LFO..." over a segment.
    if (e.right && cur != nullptr && covers (*cur))
    {
        const auto s = spanOf (view, *cur);
        const double t = (e.x - s.x0) / s.w;
        // Both ends of an LFO's range count as inside it. Where two on this lane overlap, the
        // first in the note's list gets the menu.
        for (int i = 0; i < (int) cur->exprLfos.size(); ++i)
            if (const auto& l = cur->exprLfos[(size_t) i]; l.lane == laneIndex && t >= l.startTime && t <= l.endTime)
            {
                roll.showExpressionLfoMenu (cur->id, i, { e.x, e.y });
                return done();
            }
        if (const int k = segmentAt (*cur); k >= 0 && showMenu)
        {
            juce::PopupMenu menu;
            menu.addItem (1, "Add LFO...");
            const int id = cur->id;
            showMenu (menu, [id, laneIndex, k] (ExpressionPress& press, int result) {
                if (result == 1)
                    press.roll.openLfoOnExpressionLane (id, laneIndex + 1, k, k + 1);
            });
        }
        return done();
    }

    // 9. Empty lane: the point selection goes.
    if (!p.lanePointSelection.empty())
        p.lanePointSelection.clear();
    return done();
}

// Carries out a choice from the point menu. The note is looked up again, and a dismissed menu
// (result 0) changes nothing. Choices that leave the switch by break share the rebuild, resync and
// repaint at the end; those that open the LFO or timing panel return before it.
void ExpressionPress::applyPointMenu (int noteId, int index, int result)
{
    const auto* n = roll.findLocal (noteId);
    if (n == nullptr || result <= 0)
        return;
    const int laneIndex = modelLane (p.lane);
    auto pts = n->expressionLane (laneIndex);
    auto& sequence = roll.sequence();
    switch (result)
    {
        case 1:
            if (pts.size() >= 3)
            {
                sequence.pushUndoState();
                // Erases from the highest index down, so the lower ones still name the right
                // points, and stops at two points. With four points and 0, 2 and 3 selected, 3 and
                // 2 go and 0 stays.
                for (auto it = p.lanePointSelection.rbegin(); it != p.lanePointSelection.rend() && pts.size() > 2; ++it)
                    if (*it >= 0 && *it < (int) pts.size())
                        pts.erase (pts.begin() + *it);
                storeLane (noteId, std::move (pts));
                p.lanePointSelection.clear();
            }
            break;
        case 2:
            if (index >= 0 && index < (int) pts.size())
                p.copiedValue = pts[(size_t) index].value;
            break;
        case 3:
            if (p.copiedValue >= 0.0)
            {
                sequence.pushUndoState();
                // Only the values change; the times and handles of the selected points stay as
                // they are.
                for (const int i : p.lanePointSelection)
                    if (i >= 0 && i < (int) pts.size())
                        pts[(size_t) i].value = p.copiedValue;
                storeLane (noteId, std::move (pts));
            }
            break;
        case 4:
            // From the lowest to the highest selected point.
            if (p.lanePointSelection.size() >= 2)
                roll.openLfoOnExpressionLane (noteId, laneIndex + 1, *p.lanePointSelection.begin(), *p.lanePointSelection.rbegin());
            return;
        case 5: roll.runEntryPoint ("openExpressionSimplify"); break;
        case 6:
            // The panel opens on this lane's selected points of the note and previews at once.
            p.adjustTimingRequested = true;
            roll.runEntryPoint ("Adjust Timing");
            p.adjustTimingRequested = false;
            return;
        default: break;
    }
    rebuildNoteExpressionLfos (sequence, noteId);
    roll.resync();
    roll.repaintRoll();
}

// Applies one move of the running gesture. Apart from the box, each branch changes a copy of the
// dragged note's points, stores it and asks for a throttled LFO rebuild, and the shared end
// resyncs and repaints. It returns false when the gesture or its index fits no branch.
bool ExpressionPress::noteDrag (LaneGesture g, const PointerEvent& e)
{
    const auto lane = p.laneRect;
    const int laneIndex = modelLane (p.lane);
    if (g == LaneGesture::noteBox)
    {
        p.boxEnd = { e.x, e.y };
        const auto box = juce::Rectangle<float> (p.boxStart, p.boxEnd);
        // Collected afresh on each move, so points the box no longer covers drop out. The
        // rectangle is made from two corners, so the drag may go in any direction.
        p.lanePointSelection.clear();
        if (const auto* n = roll.findLocal (roll.currentNoteId()))
        {
            const auto s = spanOf (view, *n);
            const auto& pts = n->expressionLane (laneIndex);
            for (int i = 0; i < (int) pts.size(); ++i)
                if (box.contains (pointAt (s, pts[(size_t) i], lane)))
                    p.lanePointSelection.insert (i);
            p.lanePointSelectionNoteId = n->id;
        }
        roll.repaintRoll();
        return true;
    }
    // The flags set by notePress tell whose note is being dragged; with none of the point, multi
    // or handle flags set, it is the bend's.
    const int id = p.pointDragging || p.multiDragging ? p.pointDragNoteId : (p.handleDragging ? p.handleNoteId : p.bendNoteId);
    const auto* n = roll.findLocal (id);
    if (n == nullptr)
        return p.anyLaneGesture();
    const auto s = spanOf (view, *n);
    auto pts = n->expressionLane (laneIndex);
    // Above or below the lane the pointer counts as being on its edge, so the drag goes on there.
    const float y = std::clamp (e.y, lane.getY(), lane.getBottom());

    if (g == LaneGesture::notePoint && p.pointDragIndex >= 0 && p.pointDragIndex < (int) pts.size())
    {
        double v = yToValue (y, lane), t = s.w > 1.0f ? std::clamp ((double) ((e.x - s.x0) / s.w), 0.0, 1.0) : 0.0;
        if (p.snap && !e.alt)
        {
            if (n->lengthBeats > 0.0)
                t = std::clamp ((roll.snapBeat (n->startBeat + t * n->lengthBeats) - n->startBeat) / n->lengthBeats, 0.0, 1.0);
            const double step = valueStep (lane.getHeight());
            v = std::clamp (std::round (v / step) * step, 0.0, 1.0);
        }
        // Keeps a point at least 0.001 from its neighbours: between 0.2 and 0.6, a time of 0.9
        // becomes 0.599. When the neighbours are too close for that, hi falls below lo, which
        // std::clamp does not allow, so the larger of the two is used and the point sits at lo.
        const auto limit = [] (const std::vector<PitchPoint>& list, int i, double time) {
            const double lo = i > 0 ? list[(size_t) i - 1].time + 0.001 : 0.0;
            const double hi = i + 1 < (int) list.size() ? list[(size_t) i + 1].time - 0.001 : 1.0;
            return std::clamp (time, lo, std::max (lo, hi));
        };
        pts[(size_t) p.pointDragIndex].time = limit (pts, p.pointDragIndex, t);
        pts[(size_t) p.pointDragIndex].value = v;
        storeLane (n->id, std::move (pts));
        p.lastEdited[(size_t) laneIndex] = v;
        // The automatic MPE defaults follow the value dragged last (lanes 0 pressure, 1 slide, 2 pan).
        if (laneIndex >= 0 && laneIndex < 3)
            roll.audition().mpeLastEdited[laneIndex] = v;
        // Each painted point gets the unlimited t and is then held by its own neighbours, so one
        // that is stopped does not stop the others. The LFOs of these notes wait for the release;
        // only the dragged note's are rebuilt on the way.
        for (const auto& [target, index] : p.paintTargets)
            if (const auto* other = roll.findLocal (target))
            {
                auto list = other->expressionLane (laneIndex);
                if (index < 0 || index >= (int) list.size())
                    continue;
                list[(size_t) index].time = limit (list, index, t);
                list[(size_t) index].value = v;
                storeLane (target, std::move (list));
            }
        rebuildLfos (n->id, true);
    }
    else if (g == LaneGesture::noteMulti)
    {
        const double dt = (s.w > 1.0f ? (e.x - s.x0) / s.w : 0.0) - p.dragAnchor.first, dv = yToValue (y, lane) - p.dragAnchor.second;
        // No selected point passes an unselected neighbour (0.001 apart) or leaves 0..1: the lane keeps
        // its order, so the selection's indices keep naming the dragged points.
        double lo = -1.0, hi = 1.0;
        // Narrows one shared shift for the whole group. With points dragged from 0.4 and 0.6 and
        // unselected ones at 0.3 and 1, the shift may run from -0.099 to 0.399, so a pull of -0.3
        // puts them at 0.301 and 0.501.
        for (const auto& [i, origin] : p.dragOrigins)
        {
            lo = std::max (lo, -origin.first);
            hi = std::min (hi, 1.0 - origin.first);
            if (i > 0 && p.dragOrigins.count (i - 1) == 0)
                lo = std::max (lo, pts[(size_t) i - 1].time + 0.001 - origin.first);
            if (i + 1 < (int) pts.size() && p.dragOrigins.count (i + 1) == 0)
                hi = std::min (hi, pts[(size_t) i + 1].time - 0.001 - origin.first);
        }
        const double shift = std::clamp (dt, lo, std::max (lo, hi));
        for (const auto& [i, origin] : p.dragOrigins)
            if (i >= 0 && i < (int) pts.size())
            {
                pts[(size_t) i].time = std::clamp (origin.first + shift, 0.0, 1.0);
                // Values are clamped one by one: raising 0.8 and 0.5 by 0.3 gives 1 and 0.8. Their
                // old difference returns when the pointer goes back, since the origins are
                // untouched.
                pts[(size_t) i].value = std::clamp (origin.second + dv, 0.0, 1.0);
            }
        storeLane (n->id, std::move (pts));
        rebuildLfos (n->id, true);
    }
    else if (g == LaneGesture::noteHandle && p.handlePointIndex >= 0 && p.handlePointIndex < (int) pts.size())
    {
        const juce::Point<float> at (e.x, y);
        // A new handle waits until the pointer is 8 px from the press, and its side is then chosen
        // once: in when the pointer is left of the press, otherwise out. handleMoved keeps that
        // side for the rest of the drag, even if the pointer crosses the point.
        if (p.handlePullOut && !p.handleMoved)
        {
            if (at.getDistanceFrom (p.handleOrigin) < 8.0f)
                return true;
            p.handleIsIn = e.x < p.handleOrigin.x;
        }
        p.handleMoved = true;
        auto& q = pts[(size_t) p.handlePointIndex];
        const auto point = pointAt (s, q, lane);
        float dx = e.x - point.x, dy = point.y - y;
        // Shift keeps the larger movement and zeroes the other: dx 30 and dy 10 give a level
        // handle. A tie stays horizontal.
        if (e.shift)
            (std::abs (dx) >= std::abs (dy) ? dy : dx) = 0.0f;
        const double hx = s.w > 0.0f ? dx / s.w : 0.0, hy = deltaToValue (dy, lane);
        // Alt at the press moves this handle alone. A pull-out without Alt makes a linked pair
        // instead, and an existing handle dragged without Alt keeps the state its point already
        // had.
        if (p.handleIndependent)
            q.handlesBroken = true;
        else if (p.handlePullOut)
            q.handlesBroken = false;
        (p.handleIsIn ? q.handleInX : q.handleOutX) = hx;
        (p.handleIsIn ? q.handleInY : q.handleOutY) = hy;
        if (!q.handlesBroken)
        {
            (p.handleIsIn ? q.handleOutX : q.handleInX) = -hx;
            (p.handleIsIn ? q.handleOutY : q.handleInY) = -hy;
        }
        // Clamped after mirroring, which can undo the symmetry. At value 0.9 an out handle of 0.3
        // is cut to 0.1 while its partner stays at -0.3; the sum is then not 0, so the pair is
        // marked broken.
        q.handleInY = std::clamp (q.handleInY, -q.value, 1.0 - q.value);
        q.handleOutY = std::clamp (q.handleOutY, -q.value, 1.0 - q.value);
        if (std::abs (q.handleInY + q.handleOutY) > 1.0e-6)
            q.handlesBroken = true;
        storeLane (n->id, std::move (pts));
        rebuildLfos (n->id, true);
    }
    else if (g == LaneGesture::noteBend && p.bendSegment >= 0 && p.bendSegment + 1 < (int) pts.size())
    {
        auto& a = pts[(size_t) p.bendSegment];
        auto& b = pts[(size_t) p.bendSegment + 1];
        const double span = b.time - a.time;
        // Guards the divisions below against points at the same time or a note or lane with almost
        // no size; the move then changes nothing.
        if (span > 1.0e-6 && s.w > 1.0f && lane.getHeight() > 1.0f)
        {
            // Holding u within 0.05..0.95 keeps the handles' meeting point off both ends of the
            // segment, so neither loses its horizontal reach.
            const double u = std::clamp (((e.x - s.x0) / s.w - a.time) / span, 0.05, 0.95);
            const double tm = a.time + u * span, vt = std::clamp (yToValue (y, lane), 0.0, 1.0);
            // Both handles end at the pointer's spot. From (0.2, 0.3) to (0.6, 0.5) with the
            // pointer at time 0.4 and value 0.8, a gets the out handle (0.2, 0.5) and b the in
            // handle (-0.2, 0.3).
            a.handleOutX = tm - a.time;
            a.handleOutY = vt - a.value;
            b.handleInX = tm - b.time;
            b.handleInY = vt - b.value;
            a.handlesBroken = b.handlesBroken = true;
            storeLane (n->id, std::move (pts));
            rebuildLfos (n->id, true);
        }
    }
    else
        return false;
    roll.resync();
    roll.repaintRoll();
    return true;
}

// Finishes whichever drag ran: click edits first, then unthrottled LFO rebuilds that make up for
// skipped ones, then the reset of the gesture state and a final resync.
void ExpressionPress::noteRelease (const PointerEvent& e)
{
    const int laneIndex = modelLane (p.lane);
    if (p.pointDragging)
    {
        for (const auto& target : p.paintTargets)
            rebuildLfos (target.first, false);
        rebuildLfos (p.pointDragNoteId, false);
    }
    if (p.multiDragging)
        rebuildLfos (p.pointDragNoteId, false);
    if (p.handleDragging)
    {
        // An Alt click on a handle that did not move takes that handle away.
        if (p.handleIndependent && !p.handlePullOut && !p.handleMoved && juce::Point<float> (e.x, e.y).getDistanceFrom (p.handleOrigin) < 1.0f
            && laneIndex >= 0)
            pointdelete::editExpressionLanePoints (roll, p.handleNoteId, laneIndex + 1, [this] (std::vector<PitchPoint>& pts)
                                                   { pointdelete::removeLaneHandle (pts, p.handlePointIndex, p.handleIsIn); });
        rebuildLfos (p.handleNoteId, false);
    }
    if (p.bendDragging)
    {
        // An Alt click on a segment that did not move straightens it.
        if (e.distanceFromPress < 1.0f && laneIndex >= 0)
            pointdelete::editExpressionLanePoints (roll, p.bendNoteId, laneIndex + 1,
                                                   [this] (std::vector<PitchPoint>& pts) { pointdelete::straightenLaneSegment (pts, p.bendSegment); });
        rebuildLfos (p.bendNoteId, false);
    }
    // Cleared only now, because the click edits and rebuilds above still read the ids and indices.
    p.pointDragging = p.multiDragging = p.handleDragging = p.bendDragging = p.boxSelecting = false;
    p.pointDragNoteId = p.pointDragIndex = p.handleNoteId = p.handlePointIndex = p.bendNoteId = p.bendSegment = -1;
    p.dragOrigins.clear();
    p.paintTargets.clear();
    roll.resync();
}

} // namespace quillotone
