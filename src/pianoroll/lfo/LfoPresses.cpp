/*
 * Turns presses and hovers over the pitch LFO handles of a piano roll into edits of the note
 * sequence. The press handlers test the pointer in a fixed order of priority, then either commit
 * an edit at once or note in the gesture state what was grabbed and leave the movement to the
 * drag. An edit of an existing LFO pushes the undo state, calls a sequence setter, renders the
 * note's LFO points again and resyncs the roll's copy, in that order. A handler that returns false
 * passes the press on; true means it is used up, even if nothing changed.
 */
#include "pianoroll/lfo/LfoPresses.h"

#include "model/CurveEvaluation.h"
#include "model/LfoGeneration.h"
#include "model/LfoRebuild.h"
#include "model/LfoShapes.h"
#include "model/NoteSequence.h"
#include "pianoroll/mouse/Gestures.h"
#include "pianoroll/mouse/NotePress.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace quillotone
{

// The single instance is built on the first call and handed out by reference, so what
// rememberLastLfo writes is what rangeButton reads for the next new LFO.
LfoDefaults& lastLfoDefaults()
{
    static LfoDefaults defaults; // message thread only
    return defaults;
}

void rememberLastLfo (const PitchLfo& l, double noteLength)
{
    auto& d = lastLfoDefaults();
    // LFO times are fractions of the note, so this gives the range in beats. A range of 0.25 to
    // 0.75 on a 4 beat note spans 2 beats, and 8 cycles over it are remembered as 4 per beat. A
    // span near zero or a cycle count of zero leaves the earlier rate in place.
    const double span = (l.endTime - l.startTime) * noteLength;
    if (span > 1.0e-6 && l.cycles > 0.0)
        d.cyclesPerBeat = std::clamp (l.cycles / span, 0.05, 64.0);
    if (l.shapePoints.size() >= 2)
        d.shape = l.shapePoints;
    d.perp = l.perpendicular;
    // Set even when the rate or the shape was skipped above, so a reader can't take a usable shape
    // for granted: rangeButton checks its size again.
    d.isSet = true;
}

// Works out each LFO on a copy and writes back just the derived parts: range, edge values and
// generated points. Cycles, shape, depth and speed points are input here and stay as stored, so a
// caller must set those first and rebuild afterwards.
void rebuildNoteLfoPoints (NoteSequence& sequence, int id, int skipIndex)
{
    const auto found = sequence.findNote (id);
    if (!found || found->pitchLfos.empty())
        return;
    // Taken once before the loop, so the LFOs are rendered over the same pitch curve even if the
    // note is edited between two of the writes below.
    const auto points = found->pitchPoints;
    // Every LFO of the note in one publish: the audio thread never plays some rendered, some stale.
    sequence.beginBatch();
    for (int i = 0; i < (int) found->pitchLfos.size(); ++i)
    {
        if (i == skipIndex)
            continue;
        auto lfo = found->pitchLfos[(size_t) i];
        rebuildPitchLfo (lfo, points);
        // Each LFO written on its own (the note may have changed meanwhile: only its LFO i is touched).
        sequence.editNote (id, [&] (NoteData& n)
        {
            // The count is checked again inside the edit because it was read from the earlier
            // copy; an LFO removed since then is passed over.
            if (i >= (int) n.pitchLfos.size())
                return;
            auto& stored = n.pitchLfos[(size_t) i];
            stored.startTime = lfo.startTime;
            stored.endTime = lfo.endTime;
            stored.startValue = lfo.startValue;
            stored.endValue = lfo.endValue;
            stored.generatedPoints = std::move (lfo.generatedPoints);
        });
    }
    // The batch has to be closed on every path. The early return above comes before beginBatch,
    // and the one in the lambda leaves just that edit, so the loop always ends here.
    sequence.endBatch();
}

namespace
{
// A constant envelope of value 1 from time 0 to 1. New LFOs start with it for both depth and
// speed, and it takes the place of an empty depth list when a point is inserted, so that there are
// two ends to insert between.
const std::vector<PitchPoint> flatList = [] {
    PitchPoint a, b;
    a.time = 0.0;
    a.value = 1.0;
    b.time = 1.0;
    b.value = 1.0;
    return std::vector<PitchPoint> { a, b };
}();

// The rail hit test names a segment of the pitch curve: the note's LFO on it nearest to x, -1 none.
int lfoAtRail (const NoteData& n, int segment, float x, const RollView& view)
{
    // Segment k joins points k and k + 1, so the last valid segment is the point count minus 2.
    // With fewer than two points no segment passes.
    if (segment < 0 || segment + 1 >= (int) n.pitchPoints.size())
        return -1;
    const double ta = n.pitchPoints[(size_t) segment].time, tb = n.pitchPoints[(size_t) segment + 1].time;
    // The note's width in pixels, kept above zero for the division that turns x into a fraction of
    // the note. At 100 pixels per beat a 2 beat note is 200 wide, and an x 50 pixels past its
    // start gives t = 0.25.
    const double w = std::max (1.0e-9, (double) view.getPixelsPerBeat() * n.lengthBeats);
    const double t = (x - view.beatToX (n.startBeat)) / w;
    int best = -1;
    double bestGap = 1.0e9;
    for (int i = 0; i < (int) n.pitchLfos.size(); ++i)
    {
        const auto& l = n.pitchLfos[(size_t) i];
        // An LFO that doesn't overlap the segment is no candidate, however near x is. The slack of
        // 0.01 note lengths lets ranges that end right at the segment's edge still count.
        if (tb < l.startTime - 0.01 || ta > l.endTime + 0.01)
            continue;
        // Zero inside the range, otherwise the distance to its nearer edge. The strict comparison
        // below means that of two overlapping LFOs the one stored first wins.
        const double gap = t < l.startTime ? l.startTime - t : (t > l.endTime ? t - l.endTime : 0.0);
        if (gap < bestGap)
        {
            bestGap = gap;
            best = i;
        }
    }
    return best;
}

void insertInTimeOrder (std::vector<PitchPoint>& list, PitchPoint p, int& index)
{
    // The list must already be sorted by time. A point with an equal time goes after the existing
    // one: 0.5 put into 0, 0.5, 1 gets index 2. The index is taken before the insert, which may
    // invalidate the iterator.
    auto it = std::upper_bound (list.begin(), list.end(), p.time, [] (double t, const PitchPoint& q) { return t < q.time; });
    index = (int) (it - list.begin());
    list.insert (it, p);
}
} // namespace

// Uses the order and the 4 pixel margin of rangeButton, so the two must change together. It tests
// position alone: rangeButton also turns presses away by mouse button, by a gesture already
// running or by a note under the pointer.
bool LfoPress::overRangeButton (float x, float y) const
{
    if (existingHandleAt (x, y).note >= 0)
        return true;
    return std::any_of (overlay.rangeButtons.begin(), overlay.rangeButtons.end(),
                        [&] (const LfoRangeButton& b) { return b.box.expanded (4.0f).contains (x, y); });
}

bool LfoPress::existingHandles (const PointerEvent& e)
{
    if (e.right || !e.left)
        return false;
    const auto hit = existingHandleAt (e.x, e.y);
    if (hit.note < 0)
        return false;
    // The grab changes nothing in the sequence and pushes no undo step, so a click without a drag
    // leaves no trace in the history.
    grabBody (hit.note, hit.index, hit.part, e);
    roll.gestures().dragMode = DragMode::point;
    roll.repaintRoll();
    return true;
}

void LfoPress::grabBody (int noteId, int index, int part, const PointerEvent& e)
{
    overlay.draggedNote = noteId;
    overlay.draggedIndex = index;
    overlay.draggedPart = part;
    // The knob fixes the drag axis at the press. The depth line starts at 0, leaving the axis to
    // be picked once the pointer has moved.
    overlay.bodyAxis = part == 2 ? 2 : 0;
    overlay.bodyPress = { e.x, e.y };
    if (const auto* n = roll.findLocal (noteId); n != nullptr && index >= 0 && index < (int) n->pitchLfos.size())
    {
        overlay.bodyAtPress = n->pitchLfos[(size_t) index];
        overlay.bodyNotePointsAtPress = n->pitchPoints;
    }
    auto& later = roll.gestures().later;
    later.lfoKnobDragging = true;
    later.hoveredLfoNoteId = noteId;
    later.lfoUndoPending = true; // the drag's first change takes the gesture's undo step
}

// Searches the roll's own copies of the selected notes and returns the first hit, or the default
// with note -1. LFOs are tried in stored order, knob before line within one LFO, so the line of
// LFO 0 wins over the knob of LFO 1 where they overlap. The line counts just while its LFO is
// emphasised; the knob has no such condition.
LfoPress::HandleHit LfoPress::existingHandleAt (float x, float y) const
{
    LfoGeometry geo { view, overlay, state.defaultLineWidthFraction, &overlay.speedPanel };
    for (const auto* selected : roll.localsOf (state.selection.noteIds, state.selection.primaryNoteId))
    {
        const auto& n = *selected;
        if (n.ghosted)
            continue;
        for (int i = 0; i < (int) n.pitchLfos.size(); ++i)
        {
            if (geo.speedHandleHit (n, i, x, y))
                return { n.id, i, 2 };
            if (isLfoEmphasised (state, overlay, &roll.selectedPoints(), n, i) && geo.lineHit (n, i, x, y))
                return { n.id, i, 0 };
        }
    }
    return {};
}

bool LfoPress::rangeButton (const PointerEvent& e)
{
    auto& later = roll.gestures().later;
    // Handles come before brackets: where a knob lies over a bracket, the press grabs the existing
    // LFO instead of adding another one.
    if (existingHandles (e))
        return true;
    // A note under the pointer wins over a bracket, and a new LFO or knob drag still in progress
    // blocks a second one from starting.
    if (!e.left || e.middle || later.newLfoNoteId >= 0 || later.lfoKnobDragging || roll.findNoteIdAt (e.x, e.y, false) >= 0)
        return false;
    const auto hit = std::find_if (overlay.rangeButtons.begin(), overlay.rangeButtons.end(),
                                   [&] (const LfoRangeButton& b) { return b.box.expanded (4.0f).contains (e.x, e.y); });
    if (hit == overlay.rangeButtons.end())
        return false;
    const auto button = *hit;
    auto& sequence = roll.sequence();
    sequence.pushUndoState();
    // Comes after the undo push, so undo takes it back along with the new LFO, and before the note
    // is read, so the anchor indices below refer to the normalised points.
    sequence.normalisePitchEndpoints (button.noteId);
    const auto found = sequence.findNote (button.noteId);
    if (!found)
        return true;
    const auto note = *found;
    const auto& pts = note.pitchPoints;
    const int count = (int) pts.size();
    const int i = count > 0 ? std::clamp (button.first, 0, count - 1) : -1;
    // A negative last means up to the final point. With 5 points, first 1 and last -1 give anchors
    // 1 and 4, and a last of 9 is also held to 4. A note without points gets anchors of -1, the
    // range 0 to 1 and values of 0.
    const int j = count > 0 ? (button.last < 0 ? count - 1 : std::clamp (button.last, 0, count - 1)) : -1;
    PitchLfo l;
    l.startAnchor = i;
    l.endAnchor = j;
    l.startTime = i >= 0 ? pts[(size_t) i].time : 0.0;
    l.endTime = j >= 0 ? pts[(size_t) j].time : 1.0;
    // Keeps the range from being empty, since later steps divide by its length.
    if (l.endTime - l.startTime < 1.0e-9)
        l.endTime = l.startTime + 1.0e-9;
    l.startValue = i >= 0 ? pts[(size_t) i].value : 0.0;
    l.endValue = j >= 0 ? pts[(size_t) j].value : 0.0;
    const auto& defaults = lastLfoDefaults();
    const double rate = defaults.isSet ? defaults.cyclesPerBeat : 4.0;
    // The rate per beat times the length in beats, with one full cycle as the least. At 4 per
    // beat, half of a 2 beat note is 1 beat and gets 4 cycles; a range of 0.1 beats would come to
    // 0.4 and is raised to 1.
    l.cycles = std::max (1.0, rate * (l.endTime - l.startTime) * std::max (1.0e-9, note.lengthBeats));
    l.perpendicular = defaults.isSet && defaults.perp;
    l.depthPoints = flatList;
    l.speedPoints = flatList;
    l.shapePoints = defaults.isSet && defaults.shape.size() >= 2 ? defaults.shape : lfoShapeSine();
    const auto base = pts;
    // The wave is rendered before the LFO is added, so the sequence doesn't receive it without its
    // points. The curve underneath is read from a copy of the note's pitch points.
    l.generatedPoints = generatePitchLfoPoints (l, [base] (double t) { return evaluatePitchPoints (base, t); });
    sequence.addPitchLfo (note.id, l);
    roll.resync();
    const auto after = sequence.findNote (note.id);
    if (!after || after->pitchLfos.empty())
        return true;
    // The index is read back from the sequence because it isn't known before the add; the new LFO
    // is taken to be the last in the list.
    const int index = (int) after->pitchLfos.size() - 1;
    // These mark the creation as in progress, which is also what the guard at the top tests. No
    // pending undo is flagged, because the step was already pushed before the LFO was made.
    later.newLfoNoteId = note.id;
    later.newLfoIndex = index;
    overlay.creatingNote = note.id;
    overlay.creatingIndex = index;
    roll.setCurrentNoteId (note.id);
    roll.gestures().dragMode = DragMode::point;
    roll.repaintRoll();
    return true;
}

void LfoPress::toggleSpeedLock (int which)
{
    const int id = state.selectedLfoNote, index = state.selectedLfoIndex;
    const auto n = roll.sequence().findNote (id);
    if (!n || index < 0 || index >= (int) n->pitchLfos.size())
        return;
    const int mode = std::clamp (n->pitchLfos[(size_t) index].speedMode, 0, 2);
    // Mode 0 locks the start, 1 the end and 2 both. From mode 2, toggling the start leaves the
    // end, mode 1. From mode 0, toggling the end gives 2, while toggling the start would leave no
    // lock and so gives 1.
    bool start = mode == 0 || mode == 2, end = mode == 1 || mode == 2;
    (which == 0 ? start : end) = !(which == 0 ? start : end);
    // One side stays locked: unlocking the only lock moves it to the other side.
    const int next = start && end ? 2 : (end ? 1 : (start ? 0 : (which == 0 ? 1 : 0)));
    if (next == mode)
        return;
    auto& sequence = roll.sequence();
    sequence.pushUndoState();
    // The mode has to be stored before the rebuild, which reads it from the sequence, and the
    // resync has to follow the rebuild so that the roll shows the new points.
    sequence.setPitchLfoSpeedMode (id, index, next);
    rebuildNoteLfoPoints (sequence, id);
    roll.resync();
    sequence.syncStackGroup (id);
    // Indexed by the new mode, so the order must stay start, end, both.
    static const char* const sentences[] = { "START - the wave leaves the start cleanly", "END - the wave arrives cleanly at the end",
                                             "BOTH - the cycle count is kept (clean at both ends with a whole count)" };
    roll.setHint (juce::String ("Speed lock: ") + sentences[next]);
    roll.repaintRoll();
}

bool LfoPress::handles (const PointerEvent& e)
{
    const int id = state.selectedLfoNote, index = state.selectedLfoIndex;
    const NoteData* found = nullptr;
    for (const auto& n : roll.notes())
        if (n.id == id)
            found = &n;
    if (found == nullptr || index < 0 || index >= (int) found->pitchLfos.size())
        return false;
    // A copy, since the resyncs below can replace the roll's notes. The reference l points into
    // this copy and stays valid through the commits, but it also keeps the values from the time of
    // the press.
    const NoteData note = *found;
    const auto& l = note.pitchLfos[(size_t) index];
    LfoGeometry geo { view, overlay, state.defaultLineWidthFraction, &overlay.speedPanel };
    auto& sequence = roll.sequence();
    auto& g = roll.gestures();
    auto& later = g.later;
    const juce::Point<float> at (e.x, e.y);
    const auto span = geo.spanAnchor (note, index);
    // Stays 0 when the LFO has no place on screen. The tests for handle ends and for the curve
    // need more than 1 pixel and skip it then.
    const float lfoW = span ? span->x1 - span->x0 : 0.0f;
    // Pushes no undo state itself: callers do that first, once they know that something will
    // change.
    const auto commitDepth = [&] (std::vector<PitchPoint> points) {
        sequence.setPitchLfoDepthPoints (id, index, std::move (points));
        rebuildNoteLfoPoints (sequence, id);
        roll.resync();
    };
    // Returns true so that a branch can end in one statement. DragMode::none uses up the press
    // without starting a drag.
    const auto take = [&] (DragMode mode) {
        g.dragMode = mode;
        roll.repaintRoll();
        return true;
    };

    // 1. Depth-point handle ends.
    for (int k = 0; k < (int) l.depthPoints.size(); ++k)
    {
        const auto& pt = l.depthPoints[(size_t) k];
        const auto pos = geo.depthPointPosition (note, index, k);
        if (!pos || !pt.hasHandles() || lfoW <= 1.0f)
            continue;
        for (int side : { -1, 1 })
        {
            // The first point has no incoming handle and the last no outgoing one, as nothing lies
            // beyond them in the envelope.
            if ((side < 0 && k == 0) || (side > 0 && k + 1 == (int) l.depthPoints.size()))
                continue;
            const auto end = geo.depthHandlePosition (note, index, k, side);
            if (!end || end->getDistanceFrom (at) > 9.0f)
                continue;
            if (e.right)
            {
                // A right click clears just the side that was hit; the other handle of the point
                // is kept.
                auto points = l.depthPoints;
                (side < 0 ? points[(size_t) k].handleInX : points[(size_t) k].handleOutX) = 0.0;
                (side < 0 ? points[(size_t) k].handleInY : points[(size_t) k].handleOutY) = 0.0;
                sequence.pushUndoState();
                commitDepth (std::move (points));
                return take (DragMode::none);
            }
            if (e.alt && !pt.handlesBroken)
            {
                auto points = l.depthPoints;
                points[(size_t) k].handlesBroken = true;
                sequence.pushUndoState();
                commitDepth (std::move (points));
            }
            later.lfoDepthPointIndex = k;
            later.lfoDepthHandleSide = side;
            return take (DragMode::handle);
        }
    }

    // 2. Depth points.
    for (int k = 0; k < (int) l.depthPoints.size(); ++k)
    {
        const auto pos = geo.depthPointPosition (note, index, k);
        if (!pos || pos->getDistanceFrom (at) > 11.0f)
            continue;
        const bool last = k + 1 == (int) l.depthPoints.size();
        auto points = l.depthPoints;
        auto& p = points[(size_t) k];
        if (e.right)
        {
            // Right clicks work in stages: the first clears a point's handles, the next removes
            // the point. Two points must remain to span the envelope, so a bare point of a two
            // point list uses up the press with no change and no undo step.
            if (p.hasHandles())
                p.handleInX = p.handleInY = p.handleOutX = p.handleOutY = 0.0;
            else if (points.size() > 2)
                points.erase (points.begin() + k);
            else
                return true;
            sequence.pushUndoState();
            commitDepth (std::move (points));
            return take (DragMode::none);
        }
        if (e.middle)
        {
            if (!p.hasHandles())
            {
                // New handles reach 0.08 of the LFO's range but not past its edges, and the
                // incoming offset is negative. An inner point at 0.95 gets 0.05 outwards and -0.08
                // inwards.
                p.handleOutX = k == 0 || !last ? std::min (0.08, 1.0 - p.time) : 0.0;
                p.handleInX = k > 0 ? -std::min (0.08, p.time) : 0.0;
                if (last)
                    p.handleOutX = 0.0;
                p.handleInY = p.handleOutY = 0.0;
                p.handlesBroken = false;
                sequence.pushUndoState();
                commitDepth (std::move (points));
            }
            later.lfoDepthPointIndex = k;
            // The last point has no outgoing handle, so there the drag pulls the incoming one.
            later.lfoDepthHandleSide = last ? -1 : 1;
            return take (DragMode::handle);
        }
        if (!e.left)
            return false;
        later.lfoDepthPointIndex = k;
        if (e.alt)
        {
            if (p.hasHandles())
            {
                // Old handles are cleared first, so the Alt drag pulls out a fresh pair. A point
                // without handles goes straight to the drag and pushes no undo here.
                p.handleInX = p.handleInY = p.handleOutX = p.handleOutY = 0.0;
                p.handlesBroken = false;
                sequence.pushUndoState();
                commitDepth (std::move (points));
            }
            later.lfoDepthHandleSide = last ? -1 : 1;
            return take (DragMode::handle);
        }
        // Side 0 means the point itself is dragged, against -1 and 1 for its handles.
        later.lfoDepthHandleSide = 0;
        later.lfoUndoPending = true;
        return take (DragMode::point);
    }

    // 3. Speed locks.
    for (int which : { 0, 1 })
    {
        const auto& lock = which == 0 ? overlay.leftLock : overlay.rightLock;
        if (e.left && !e.right && !lock.isEmpty() && lock.expanded (3.0f).contains (at))
        {
            toggleSpeedLock (which);
            return take (DragMode::none);
        }
    }

    // 4. A pitch point away from the speed panel belongs to the later rows.
    const bool onPanel = !overlay.speedPanel.isEmpty() && overlay.speedPanel.expanded (6.0f).contains (at);
    // Tested ahead of the knob, the line and the bounds, so a pitch point wins where they overlap.
    // Over the panel it is ignored, because the panel covers it. Pressing a point of the same note
    // keeps the LFO selected.
    if (const int owner = roll.hitTestPitchPoint (e.x, e.y).first; !onPanel && owner >= 0)
    {
        if (owner != id)
            deselect();
        return false;
    }

    // 5, 6. The depth knob (stem) and the rate bar (depth line).
    const auto grab = [&] (int part) {
        grabBody (id, index, part, e);
        return take (DragMode::point);
    };
    // The knob is tried before the line, so it can still be grabbed where the two meet.
    if (e.left && geo.speedHandleHit (note, index, e.x, e.y))
        return grab (2);
    if (e.left && geo.lineHit (note, index, e.x, e.y))
    {
        if (e.clicks >= 2) // the second click of a double click opens the speed panel
        {
            toggleSpeedPanel();
            return take (DragMode::none);
        }
        return grab (0);
    }

    // 7. Bounds: the LFO's start or end pitch point moves in time.
    for (int which : { 0, 1 })
    {
        const auto& edge = which == 0 ? overlay.startEdge : overlay.endEdge;
        const int point = which == 0 ? l.startAnchor : l.endAnchor;
        if (edge.isEmpty() || !edge.expanded (3.0f).contains (at) || point < 0 || point >= (int) note.pitchPoints.size())
            continue;
        // The LFO's range follows its anchor points, so moving a bound is an ordinary pitch point
        // drag, started here with the point's time and value at the press. Without an anchor the
        // index is -1 and the edge was skipped above.
        roll.setCurrentNoteId (id);
        g.pointDragActive = true;
        g.pointIndex = point;
        g.pointPressT = note.pitchPoints[(size_t) point].time;
        g.pointPressValue = note.pitchPoints[(size_t) point].value;
        g.pressX = e.x;
        g.pressY = e.y;
        g.lfoAnchorPointDrag = true;
        return take (DragMode::point);
    }

    // 8. Phase: the wave mirrored vertically.
    if (e.left && !overlay.upDownChip.isEmpty() && overlay.upDownChip.expanded (3.0f).contains (at))
    {
        // An empty shape stands for the sine, so that is what gets mirrored and stored.
        auto shape = l.shapePoints.empty() ? lfoShapeSine() : l.shapePoints;
        for (auto& p : shape)
        {
            p.value = std::clamp (-p.value, -1.0, 1.0);
            // The handle heights flip together with the values; otherwise the curve between the
            // points would bend the wrong way instead of being a true mirror image.
            p.handleInY = -p.handleInY;
            p.handleOutY = -p.handleOutY;
        }
        sequence.pushUndoState();
        sequence.setPitchLfoShapePoints (id, index, std::move (shape));
        rebuildNoteLfoPoints (sequence, id);
        roll.resync();
        return take (DragMode::none);
    }

    // 9. Shape: the LFO dialog opens on the LFO's point range to re-edit it.
    if (!overlay.shapeChip.isEmpty() && overlay.shapeChip.expanded (3.0f).contains (at))
    {
        roll.openLfoOnPointRange (id, l.startAnchor, l.endAnchor, index);
        return take (DragMode::none);
    }

    // 10. Speed panel: its points, or a new point on empty panel area.
    if (onPanel)
    {
        const auto& panel = overlay.speedPanel;
        for (int k = 0; k < (int) l.speedPoints.size(); ++k)
        {
            const auto& p = l.speedPoints[(size_t) k];
            // Time runs from left to right and value 1 is the top edge. On a panel 200 wide
            // starting at x = 10, a point at time 0.25 sits at x = 60. hover repeats this mapping
            // and the 12 pixel radius, so both need the same change.
            const juce::Point<float> pos (panel.getX() + (float) p.time * panel.getWidth(),
                                          panel.getBottom() - (float) std::clamp (p.value, 0.0, 1.0) * panel.getHeight());
            if (pos.getDistanceFrom (at) > 12.0f)
                continue;
            if (e.right)
            {
                if (l.speedPoints.size() > 2)
                {
                    auto points = l.speedPoints;
                    points.erase (points.begin() + k);
                    sequence.pushUndoState();
                    sequence.setPitchLfoSpeedPoints (id, index, std::move (points));
                    rebuildNoteLfoPoints (sequence, id);
                    roll.resync();
                }
                return take (DragMode::none);
            }
            if (!e.left)
                return true;
            later.lfoSpeedPointIndex = k;
            later.lfoUndoPending = true;
            return take (DragMode::point);
        }
        if (!e.left || e.right || e.middle)
            return true;
        double t = panel.getWidth() > 0.0f ? (e.x - panel.getX()) / panel.getWidth() : 0.5;
        const double span01 = l.endTime - l.startTime;
        // Panel time is turned into a beat, snapped and turned back. For a 4 beat note at beat 4
        // with the LFO over 0.25 to 0.75, t = 0.3 is beat 5.6; if that snaps to 5.5, t becomes
        // 0.25. Alt skips the snap.
        if (span01 > 1.0e-9 && note.lengthBeats > 0.0 && !e.alt)
        {
            const double beat = roll.snapBeat (note.startBeat + (l.startTime + t * span01) * note.lengthBeats);
            t = ((beat - note.startBeat) / note.lengthBeats - l.startTime) / span01;
        }
        PitchPoint p;
        // Snapping can land on or past an edge, so the time is held just inside 0 to 1 to keep the
        // new point between end points at 0 and 1.
        p.time = std::clamp (t, 0.001, 0.999);
        p.value = std::clamp ((double) ((panel.getBottom() - e.y) / panel.getHeight()), 0.0, 1.0);
        auto points = l.speedPoints;
        int inserted = 0;
        insertInTimeOrder (points, p, inserted);
        sequence.pushUndoState();
        sequence.setPitchLfoSpeedPoints (id, index, std::move (points));
        rebuildNoteLfoPoints (sequence, id);
        roll.resync();
        later.lfoSpeedPointIndex = inserted;
        return take (DragMode::point);
    }

    // 11. The LFO's own curve: a rate drag, or with Alt or the middle button a new depth point.
    if (const auto rail = roll.hitTestLfoCurve (e.x, e.y); rail.first == id && lfoAtRail (note, rail.second, e.x, view) == index && lfoW > 1.0f
                                                            && (e.left || e.middle))
    {
        if (!e.alt && !e.middle)
        {
            if (e.clicks >= 2)
            {
                toggleSpeedPanel();
                return take (DragMode::none);
            }
            return grab (0);
        }
        // The margin of 0.0001 keeps the point inside the LFO's range, and the clamp is repeated
        // after snapping, which may move it out again. Ctrl turns the snap off here, since Alt
        // already means adding a point.
        double t = std::clamp ((double) ((e.x - geo.noteX (note)) / std::max (1.0f, geo.noteW (note))), l.startTime + 0.0001, l.endTime - 0.0001);
        if (!e.ctrl && note.lengthBeats > 0.0)
            t = std::clamp ((roll.snapBeat (note.startBeat + t * note.lengthBeats) - note.startBeat) / note.lengthBeats,
                            l.startTime + 0.0001, l.endTime - 0.0001);
        const double u = (t - l.startTime) / std::max (l.endTime - l.startTime, 1.0e-9);
        auto points = l.depthPoints.empty() ? flatList : l.depthPoints;
        PitchPoint p;
        p.time = u;
        // The new point takes the envelope's present value at that time, so it starts on the curve
        // and the drag then shapes it through its outgoing handle.
        p.value = std::clamp (evaluateEnvelopeCurve (points, u), 0.0, 1.0);
        int inserted = 0;
        insertInTimeOrder (points, p, inserted);
        sequence.pushUndoState();
        commitDepth (std::move (points));
        later.lfoDepthPointIndex = inserted;
        later.lfoDepthHandleSide = 1;
        return take (DragMode::handle);
    }
    // A press away from the LFO lets it go.
    deselect();
    return false;
}

void LfoPress::deselect()
{
    state.selectedLfoNote = state.selectedLfoIndex = -1;
    roll.repaintRoll();
}

bool LfoPress::bezierHandles (const PointerEvent& e)
{
    if (e.right || (!e.left && !e.middle))
        return false;
    auto& g = roll.gestures();
    auto& sequence = roll.sequence();
    const auto [pointNote, pointIndex] = roll.hitTestPitchPoint (e.x, e.y);

    // A handle end as drawn; over a point without Alt the point is what the press means.
    if (const auto shown = roll.hitTestBezierHandle (e.x, e.y); shown.first >= 0 && (pointNote < 0 || e.alt))
    {
        const int id = shown.first;
        const auto hit = roll.hitTestBezierHandle (id, e.x, e.y);
        // The first test says which note and point own the drawn handle; the second, limited to
        // that note, says which side was hit. If the second gives no point, the one from the first
        // is used.
        const int index = hit.index >= 0 ? hit.index : shown.second;
        // Pushed before the handle pair is broken, so one undo takes back both the break and the
        // drag that follows.
        sequence.pushUndoState();
        roll.setCurrentNoteId (id);
        if (e.alt)
            sequence.setPitchPointBroken (id, index, true);
        g.handleDragActive = true;
        g.handleNoteId = id;
        g.handlePointIndex = index;
        g.handleIncoming = hit.incoming;
        g.handleNew = false;
        g.handlePressX = e.x;
        g.handlePressY = e.y;
        g.dragMode = DragMode::handle;
        roll.armHold (1, id, index, hit.incoming, e);
        roll.resync();
        roll.repaintRoll();
        return true;
    }
    if (!e.alt || !e.left || roll.curveLayer() != 0)
        return false;

    // Alt on a point: new handles pulled out of it.
    if (pointNote >= 0 && pointIndex >= 0)
    {
        roll.setCurrentNoteId (pointNote);
        // A point that is already selected keeps the whole selection; one outside it becomes the
        // only selected point.
        auto& points = roll.selectedPoints();
        if (points.count ({ pointNote, pointIndex }) == 0)
            points = { { pointNote, pointIndex } };
        sequence.pushUndoState();
        g.handleDragActive = true;
        g.handleNoteId = pointNote;
        g.handlePointIndex = pointIndex;
        g.handleIncoming = false;
        // Tells the drag that the point's handles are to be made, unlike the branch above, where
        // an existing one is moved.
        g.handleNew = true;
        g.handlePressX = e.x;
        g.handlePressY = e.y;
        g.dragMode = DragMode::handle;
        roll.repaintRoll();
        return true;
    }

    // Alt on a segment: it bends.
    if (const auto [segNote, segIndex] = roll.hitTestPitchCurve (e.x, e.y); segNote >= 0 && segIndex >= 0)
    {
        const auto* n = roll.findLocal (segNote);
        // The segment needs both of its end points in the roll's copy. Without them the press is
        // passed on, before an undo step is pushed.
        if (n == nullptr || segIndex + 1 >= (int) n->pitchPoints.size())
            return false;
        sequence.pushUndoState();
        roll.setCurrentNoteId (segNote);
        press::beginSegmentBend (roll, e, segNote, segIndex);
        roll.resync();
        roll.repaintRoll();
        return true;
    }
    return false;
}

// The open panel is known by note and index together, so pressing another LFO moves the panel
// there instead of closing it. With no LFO selected both end up at -1, which is closed.
void LfoPress::toggleSpeedPanel()
{
    const int id = state.selectedLfoNote, index = state.selectedLfoIndex;
    if (overlay.speedPanelNote == id && overlay.speedPanelIndex == index)
        overlay.speedPanelNote = overlay.speedPanelIndex = -1;
    else
    {
        overlay.speedPanelNote = id;
        overlay.speedPanelIndex = id >= 0 ? index : -1;
    }
    roll.repaintRoll();
}

bool LfoPress::hover (float x, float y)
{
    // The old hover state is kept, the fields are cleared and then filled by the tests below.
    // Comparing at the end limits repaints to real changes, even though this may run on each
    // pointer move.
    const auto before = std::make_tuple (overlay.hoveredLfoNote, overlay.hoveredLfoIndex, overlay.hoveredDepthPoint,
                                         overlay.hoveredSpeedPoint, overlay.hoveredRangeButton);
    overlay.hoveredLfoNote = overlay.hoveredLfoIndex = overlay.hoveredDepthPoint = overlay.hoveredSpeedPoint = -1;
    overlay.hoveredRangeButton = -1;
    const juce::Point<float> at (x, y);
    for (int i = 0; i < (int) overlay.rangeButtons.size(); ++i)
        if (overlay.rangeButtons[(size_t) i].box.expanded (4.0f).contains (at))
        {
            overlay.hoveredRangeButton = i;
            break;
        }

    LfoGeometry geo { view, overlay, state.defaultLineWidthFraction, &overlay.speedPanel };
    const auto hoverLfo = [&] (int note, int index) {
        overlay.hoveredLfoNote = note;
        overlay.hoveredLfoIndex = index;
    };
    // The selected LFO's depth and speed points first: they sit over everything else of it.
    if (const auto* n = roll.findLocal (state.selectedLfoNote); n != nullptr && state.selectedLfoIndex >= 0
                                                                  && state.selectedLfoIndex < (int) n->pitchLfos.size())
    {
        const int index = state.selectedLfoIndex;
        const auto& l = n->pitchLfos[(size_t) index];
        // The loop stops at the first depth point found, and the speed points are then left out,
        // so at most one of the two kinds is hovered.
        for (int k = 0; k < (int) l.depthPoints.size() && overlay.hoveredDepthPoint < 0; ++k)
            if (const auto pos = geo.depthPointPosition (*n, index, k); pos && pos->getDistanceFrom (at) <= 11.0f)
            {
                hoverLfo (n->id, index);
                overlay.hoveredDepthPoint = k;
            }
        const auto& panel = overlay.speedPanel;
        for (int k = 0; k < (int) l.speedPoints.size() && !panel.isEmpty() && overlay.hoveredDepthPoint < 0; ++k)
        {
            const auto& p = l.speedPoints[(size_t) k];
            const juce::Point<float> pos (panel.getX() + (float) p.time * panel.getWidth(),
                                          panel.getBottom() - (float) std::clamp (p.value, 0.0, 1.0) * panel.getHeight());
            if (pos.getDistanceFrom (at) <= 12.0f)
            {
                hoverLfo (n->id, index);
                overlay.hoveredSpeedPoint = k;
                break;
            }
        }
    }
    // Else an LFO of a shown note whose curve or depth line is under the pointer.
    if (overlay.hoveredLfoNote < 0)
    {
        // An LFO's curve counts just when its note is selected or holds the selected LFO.
        if (const auto rail = roll.hitTestLfoCurve (x, y); rail.first >= 0)
            if (const auto* n = roll.findLocal (rail.first);
                n != nullptr && (n->id == state.selectedLfoNote || state.selection.isSelected (n->id)))
                if (const int index = lfoAtRail (*n, rail.second, x, view); index >= 0)
                    hoverLfo (n->id, index);
    }
    // The last resort is the knob or depth line found by the test that existingHandles uses for a
    // press, so hovering marks the LFO which that press would grab.
    if (overlay.hoveredLfoNote < 0)
        if (const auto hit = existingHandleAt (x, y); hit.note >= 0)
            hoverLfo (hit.note, hit.index);

    const bool changed = before != std::make_tuple (overlay.hoveredLfoNote, overlay.hoveredLfoIndex, overlay.hoveredDepthPoint,
                                                    overlay.hoveredSpeedPoint, overlay.hoveredRangeButton);
    if (changed)
        roll.repaintRoll();
    return changed;
}

} // namespace quillotone
