/*
 * Turns pointer events over the expression panel into lane choices, switches, range markers and
 * velocity edits. A press goes through strip() or lane(), which set dragging flags in the panel
 * state p; the drag steps run only while laneGestureArmed finds the matching flag, and release()
 * clears the flags and turns a finished range into a point selection. All gesture state sits in p,
 * the roll state and the roll's gestures, not in the press object, so a new object can carry on
 * the same gesture. Note lanes work in fractions of a note, the automation lane in beats.
 */
#include "pianoroll/expression/ExpressionPresses.h"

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
bool open (const RollState& s) { return s.expressionPanelOpen; }
} // namespace

void ExpressionPress::toggleOpen()
{
    state.expressionPanelOpen = !state.expressionPanelOpen;
    if (startAnimation)
        startAnimation();
    roll.repaintRoll();
}

// Only the automation lane has a lane id; for the others it is set to -1. The note lane selection
// is dropped because it holds indices into the points of the lane shown before, which would pick
// unrelated points in the new one.
void ExpressionPress::selectLane (int lane, int ccLaneId)
{
    p.lane = std::clamp (lane, 0, (int) automation);
    p.ccLaneId = p.lane == automation ? ccLaneId : -1;
    p.lanePointSelection.clear();
    p.lanePointSelectionNoteId = -1;
    roll.repaintRoll();
}

bool ExpressionPress::strip (const PointerEvent& e)
{
    const juce::Point<float> at (e.x, e.y);
    const auto done = [this] {
        roll.repaintRoll();
        return true;
    };
    // The height edge: the ruler's top.
    if (open (state) && !p.rulerRect.isEmpty() && std::abs (e.y - p.rulerRect.getY()) <= 3.0f && e.x >= 0.0f && e.x < (float) view.width)
    {
        // Tested before the strip's buttons, so the 3 px around the ruler's top always start a
        // resize. The starting height and y are kept because drag() works out each height from
        // them.
        p.laneResizing = true;
        p.resizeStartY = e.y;
        p.resizeStartHeight = view.expressionPanelHeight;
        roll.gestures().later.exprPanelResizing = true;
        roll.setPointerCursor (juce::MouseCursor::UpDownResizeCursor);
        return done();
    }
    if (p.stripRect.contains (at))
    {
        // While the panel is closed the strip shows the mode pills.
        if (!open (state) && roll.handleModePillPress (e))
            return true;
        // Tabs count only inside the tab strip, so the part of a tab scrolled out of it takes no
        // press.
        if (open (state) && p.laneTabStripRect.contains (at))
        {
            for (int i = 0; i < 4; ++i)
                if (p.laneTabRects[(size_t) i].contains (at))
                {
                    selectLane (i);
                    return done();
                }
            for (size_t j = 0; j < p.ccTabRects.size(); ++j)
                if (p.ccTabRects[j].contains (at))
                {
                    // A right press opens the tab's menu and leaves the shown lane as it is.
                    if (e.right)
                    {
                        if (showLaneMenu)
                            showLaneMenu (p.ccTabLaneIds[j], at);
                    }
                    else
                        selectLane (automation, p.ccTabLaneIds[j]);
                    return done();
                }
            if (p.addLaneButtonRect.contains (at))
            {
                if (showAddLaneMenu)
                    showAddLaneMenu (at);
                return done();
            }
            for (int m = 0; m < 2; ++m)
                if (p.velocityModeRects[(size_t) m].contains (at))
                {
                    state.velocityLaneMode = m;
                    return done();
                }
        }
        if (p.snapToggleRect.contains (at))
        {
            p.snap = !p.snap;
            return done();
        }
        if (p.lockToggleRect.contains (at))
        {
            p.lockToNotes = !p.lockToNotes;
            return done();
        }
        if (p.recToggleRect.contains (at))
        {
            // Note lanes keep the switch in an array indexed by lane, automation lanes in a map
            // keyed by lane id; handRecordFlags reads both.
            if (p.lane < automation)
                p.laneRecordArm[(size_t) p.lane] = !p.laneRecordArm[(size_t) p.lane];
            else
                state.ccLanesArmed[p.ccLaneId] = !state.ccLanesArmed[p.ccLaneId]; // a missing entry counted as off
            return done();
        }
        if (p.simplifyToggleRect.contains (at))
        {
            // In the velocity lane the button takes the press but runs nothing.
            if (p.lane == automation)
                roll.runEntryPoint ("simplifyExpressionLane");
            else if (p.lane != velocity)
                roll.runEntryPoint ("openLaneSimplifyForNote");
            return done();
        }
        if (p.expressionTabRect.contains (at))
        {
            // toggleOpen() repaints by itself, so done() is not needed here.
            toggleOpen();
            return true;
        }
        return open (state); // the rest of the open strip is the panel's surface
    }
    // The velocity lane's ruler is left to lane(), which accepts everything below the strip.
    if (open (state) && p.lane != velocity && p.rulerRect.contains (at))
        return ruler (e);
    return false;
}

// Position of x within the note, from 0 at its start to 1 at its end. Snapping is done on the
// song's beats, not on the note's own length: for a note at beat 1.25 lasting 2 beats, fraction
// 0.4 is beat 2.05, and if that snaps to 2.0 the result is 0.375. The second clamp is needed
// because a grid line may lie outside the note. A note without length gives 0.
double ExpressionPress::noteFraction (const NoteData& n, float x, bool alt) const
{
    const float x0 = view.beatToX (n.startBeat), w = view.getPixelsPerBeat() * (float) n.lengthBeats;
    double f = w > 0.0f ? std::clamp ((double) ((x - x0) / w), 0.0, 1.0) : 0.0;
    if (!alt && n.lengthBeats > 0.0)
        f = std::clamp ((roll.snapBeat (n.startBeat + f * n.lengthBeats) - n.startBeat) / n.lengthBeats, 0.0, 1.0);
    return f;
}

// A left press places the paste cursor and drops the range; a right press starts a range of zero
// length, whose end the drag then moves and which release() drops if it stays that short.
bool ExpressionPress::ruler (const PointerEvent& e)
{
    if (p.lane == automation)
    {
        double beat = roll.xToBeat (e.x);
        if (!e.alt)
            beat = roll.snapBeat (beat);
        beat = std::max (0.0, beat);
        if (e.right)
        {
            p.ccRangeActive = p.ccRangeDragging = true;
            p.ccRangeStart = p.ccRangeEnd = beat;
        }
        else
        {
            p.ccPasteCursorOn = p.ccPasteCursorDragging = true;
            p.ccPasteCursorBeat = beat;
            p.ccRangeActive = false;
        }
        roll.gestures().later.laneValueDragging = true;
        roll.repaintRoll();
        return true;
    }
    const auto* n = roll.findLocal (roll.currentNoteId());
    if (n == nullptr)
        return true; // without a current note the ruler of a note lane does nothing
    const double f = noteFraction (*n, e.x, e.alt);
    if (e.right)
    {
        p.noteRangeActive = p.noteRangeDragging = true;
        p.noteRangeNoteId = n->id;
        p.noteRangeStart = p.noteRangeEnd = f;
    }
    else
    {
        p.notePasteCursorOn = p.notePasteCursorDragging = true;
        p.notePasteCursorNoteId = n->id;
        p.notePasteCursorPos = f;
        p.noteRangeActive = false;
    }
    roll.gestures().later.laneValueDragging = true;
    roll.repaintRoll();
    return true;
}

bool ExpressionPress::lane (const PointerEvent& e)
{
    if (!open (state) || p.laneRect.isEmpty() || e.y < p.stripRect.getBottom())
        return false;
    if (p.lane == velocity)
        return velocityPress (e);
    // Lane numbers up to pan are the note lanes; with velocity already handled, what remains is
    // automation.
    if (p.lane <= pan)
        return notePress (e);
    return ccPress (e);
}

// Arms the gesture and runs its first step at once, so a click without movement already sets a
// value. If no note is found the gesture still starts, and the undo step stays pending until the
// drag reaches one.
bool ExpressionPress::velocityPress (const PointerEvent& e)
{
    const auto& notes = roll.notes();
    // A press on a stem sets that note alone; elsewhere the drag paints every note it crosses.
    const int stem = hitTestVelocityStem (view, state, notes, e.x, e.y);
    const int id = stem >= 0 ? stem : findStemNoteNearX (view, state, notes, e.x);
    auto& later = roll.gestures().later;
    p.velocityDragging = true;
    p.velocityPaint = stem < 0;
    later.laneValueDragging = true;
    roll.gestures().dragMode = DragMode::lane;
    p.velocityUndoPending = true; // the gesture's one step, before its first change
    return velocityDrag (e, id);
}

bool ExpressionPress::drag (const PointerEvent& e)
{
    if (!p.laneResizing)
        return false;
    // Measured from the press, not from the last move, so overshooting a limit adds up to nothing.
    // With a start height of 120 and a start y of 300, moving up to 280 asks for 140 before the
    // limits apply.
    const int height = std::clamp (p.resizeStartHeight + (int) (p.resizeStartY - e.y), minLaneHeight, maxLaneHeight);
    if (height != view.expressionPanelHeight)
    {
        view.expressionPanelHeight = height;
        roll.repaintRoll();
    }
    return true;
}

bool ExpressionPress::armed (LaneGesture g) const { return laneGestureArmed (p, g); }

// A velocity drag arms exactly one of velocityPaint and velocityOne, told apart by the paint flag.
// The note lane point gestures also need a note lane to be shown, so a flag left set does nothing
// in another lane.
bool laneGestureArmed (const ExpressionPanelState& p, LaneGesture g)
{
    const bool noteLane = p.lane >= pressure && p.lane <= pan;
    switch (g)
    {
        case LaneGesture::velocityPaint: return p.velocityDragging && p.velocityPaint;
        case LaneGesture::ccHandle: return p.ccHandleDragging;
        case LaneGesture::ccBend: return p.ccBendDragging;
        case LaneGesture::noteBend: return noteLane && p.bendDragging;
        case LaneGesture::ccPoint: return p.ccPointDragging;
        case LaneGesture::ccMulti: return p.ccMultiDragging;
        case LaneGesture::ccBox: return p.ccBoxSelecting;
        case LaneGesture::ccRange: return p.ccRangeDragging;
        case LaneGesture::noteRange: return p.noteRangeDragging;
        case LaneGesture::noteBox: return noteLane && p.boxSelecting;
        case LaneGesture::velocityOne: return p.velocityDragging && !p.velocityPaint;
        case LaneGesture::noteMulti: return noteLane && p.multiDragging;
        case LaneGesture::notePoint: return noteLane && p.pointDragging;
        case LaneGesture::noteHandle: return noteLane && p.handleDragging;
        case LaneGesture::ccPasteCursor: return p.ccPasteCursorDragging;
        case LaneGesture::notePasteCursor: return p.notePasteCursorDragging;
    }
    return false;
}

bool ExpressionPress::velocityDrag (const PointerEvent& e, int id)
{
    if (id >= 0)
    {
        const int value = yToVelocity (e.y, p.laneRect);
        auto& sequence = roll.sequence();
        // The exchange lets only the first change of the gesture push an undo state, and it must
        // come before the setter so that the state holds the old velocity. A drag that meets no
        // note pushes none.
        if (std::exchange (p.velocityUndoPending, false))
            sequence.pushUndoState();
        if (state.velocityLaneMode == 1)
            sequence.setReleaseVelocity (id, value);
        else
            sequence.setVelocity (id, value);
        // velocityOne reads this id back on later moves, so the pressed note keeps following the
        // pointer's height after the pointer leaves its stem.
        p.velocityDragNoteId = id;
        roll.resync();
    }
    roll.repaintRoll();
    return true;
}

bool ExpressionPress::drag (LaneGesture g, const PointerEvent& e)
{
    if (!armed (g))
        return false;
    switch (g)
    {
        case LaneGesture::velocityPaint: return velocityDrag (e, findStemNoteNearX (view, state, roll.notes(), e.x));
        case LaneGesture::velocityOne: return velocityDrag (e, p.velocityDragNoteId);
        case LaneGesture::ccHandle:
        case LaneGesture::ccBend:
        case LaneGesture::ccPoint:
        case LaneGesture::ccMulti:
        case LaneGesture::ccBox: return ccDrag (g, e);
        case LaneGesture::noteBend:
        case LaneGesture::noteBox:
        case LaneGesture::noteMulti:
        case LaneGesture::notePoint:
        case LaneGesture::noteHandle: return noteDrag (g, e);
        case LaneGesture::ccRange:
        case LaneGesture::ccPasteCursor:
        {
            // The same snapping and lower limit as in ruler(), so the marker keeps to the grid its
            // press used.
            double beat = roll.xToBeat (e.x);
            if (!e.alt)
                beat = roll.snapBeat (beat);
            beat = std::max (0.0, beat);
            (g == LaneGesture::ccRange ? p.ccRangeEnd : p.ccPasteCursorBeat) = beat;
            roll.repaintRoll();
            return true;
        }
        case LaneGesture::noteRange:
        case LaneGesture::notePasteCursor:
        {
            const bool range = g == LaneGesture::noteRange;
            // If the note is gone the marker stays where it was, but the drag is still taken.
            if (const auto* n = roll.findLocal (range ? p.noteRangeNoteId : p.notePasteCursorNoteId))
                (range ? p.noteRangeEnd : p.notePasteCursorPos) = noteFraction (*n, e.x, e.alt);
            roll.repaintRoll();
            return true;
        }
    }
    return false;
}

// noteRelease and ccRelease run first, while the flags cleared below still stand.
void ExpressionPress::release (const PointerEvent& e)
{
    if (p.anyLaneGesture())
        noteRelease (e);
    if (p.anyCcGesture())
        ccRelease (e);
    p.laneResizing = false;
    p.hoverNoteId = p.hoverPointIndex = -1; // the press may have added or removed points: the next move finds it again
    p.velocityDragging = false;
    p.velocityDragNoteId = -1;
    p.velocityUndoPending = false;
    p.ccPasteCursorDragging = p.notePasteCursorDragging = false;
    if (std::exchange (p.ccRangeDragging, false))
    {
        // A range under 0.01 beats counts as a click and is dropped: from 4.0 to 4.005 leaves no
        // range.
        if (std::abs (p.ccRangeEnd - p.ccRangeStart) < 0.01)
            p.ccRangeActive = false;
        else if (const auto l = roll.sequence().findCCLane (p.ccLaneId); l && p.lane == automation)
        {
            // The range selects the shown lane's points inside it.
            const double a = std::min (p.ccRangeStart, p.ccRangeEnd), b = std::max (p.ccRangeStart, p.ccRangeEnd);
            // The drag may have run leftwards, so the ends are put in order: a start of 6 and an
            // end of 4 select the points from beat 4 to beat 6, both ends included. The selection
            // holds indices, so the lane's id is stored with it.
            p.ccPointSelection.clear();
            for (int i = 0; i < (int) l->points.size(); ++i)
                if (l->points[(size_t) i].time >= a && l->points[(size_t) i].time <= b)
                    p.ccPointSelection.insert (i);
            p.ccPointSelectionLaneId = l->id;
        }
    }
    if (std::exchange (p.noteRangeDragging, false))
    {
        // The limit is a fraction of the note's length, so for a note of 4 beats it is 0.02 beats.
        if (std::abs (p.noteRangeEnd - p.noteRangeStart) < 0.005)
            p.noteRangeActive = false;
        else if (const auto* n = roll.findLocal (p.noteRangeNoteId); n != nullptr && p.lane >= pressure && p.lane <= pan)
        {
            // The range selects the current lane's points inside it.
            const auto& points = p.lane == pressure ? n->pressurePoints : (p.lane == slide ? n->slidePoints : n->panPoints);
            // Point times in a note lane are fractions of the note, so they compare directly with
            // the range.
            const double a = std::min (p.noteRangeStart, p.noteRangeEnd), b = std::max (p.noteRangeStart, p.noteRangeEnd);
            p.lanePointSelection.clear();
            for (int i = 0; i < (int) points.size(); ++i)
                if (points[(size_t) i].time >= a && points[(size_t) i].time <= b)
                    p.lanePointSelection.insert (i);
            p.lanePointSelectionNoteId = n->id;
        }
    }
    roll.repaintRoll();
}

namespace expression
{
    // The axis with the larger movement scrolls the row, so a sideways wheel works as well. At
    // scale 1 a delta of 0.5 takes a scroll of 100 to 55. The wheel is taken even at either end of
    // the row, but not when all tabs fit.
    bool wheelOverTabs (ExpressionPanelState& p, bool panelOpen, juce::Point<float> at, float dx, float dy, float uiScale)
    {
        if (!panelOpen || p.laneTabMaxScroll <= 0.0f || !p.laneTabStripRect.contains (at))
            return false;
        const float delta = std::abs (dx) > std::abs (dy) ? dx : dy;
        p.tabScroll = std::clamp (p.tabScroll - uiScale * 90.0f * delta, 0.0f, p.laneTabMaxScroll);
        return true;
    }
} // namespace expression
} // namespace quillotone
