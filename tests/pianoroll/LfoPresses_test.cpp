// Presses on the LFO overlay's painted rectangles, through the roll's press chain: each arms its
// drag or makes its edit in one undo step; the bracket press creates an LFO the release keeps or
// removes.
#include "pianoroll/LfoFixtures.h"
#include "pianoroll/RollRig.h"
#include "pianoroll/lfo/LfoDialog.h"
#include "pianoroll/lfo/LfoDrags.h"
#include "pianoroll/lfo/LfoOverlay.h"
#include "pianoroll/lfo/LfoPresses.h"
#include "pianoroll/mouse/Gestures.h"
#include "pianoroll/paint/NoteHitTests.h"
#include "model/LfoShapes.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
using lfofix::point;

// The fixture behind the press tests: one note starting at beat 2 and, unless asked otherwise, a
// selected LFO on it whose depth points 0, 1 and 2 sit at times 0, 0.5 and 0.95. The tests refer
// to these points by index, so moving or adding one here shifts their expected indices and handle
// reaches.
struct Roll
{
    rollrig::RollRig rig { 1000, 600 };
    int id = -1;

    explicit Roll (bool withLfo = true, double length = 4.0)
    {
        id = lfofix::addRangeNote (rig, 2.0, length);
        if (withLfo)
            lfofix::addRangeLfo (rig, id, { point (0.0, 1.0), point (0.5, 0.6), point (0.95, 1.0) }, { point (0.0, 1.0), point (1.0, 1.0) });
        lfofix::frame (rig, 16.0f);
        // Without an LFO both selection fields are cleared to -1, so the bracket tests begin with
        // nothing selected and can read a later selection as the work of the release.
        rig->getState().selectedLfoNote = withLfo ? id : -1;
        rig->getState().selectedLfoIndex = withLfo ? 0 : -1;
        // The tests aim at rectangles and positions that painting works out, so one paint has to
        // happen before the first press.
        rig.paint();
    }
    LfoOverlayState& o() { return rig->getNotePass().lfo; }
    MouseGestures& g() { return rig->getMouse().gestures; }
    // Returns a copy taken from the model, so a value kept before an edit can be compared with a
    // fresh call after it. It needs a note that has an LFO: front() on an empty list is undefined.
    PitchLfo lfo() { return rig.sequence.findNote (id)->pitchLfos.front(); }
    LfoGeometry geo() { return LfoGeometry { rig.view(), o(), rig->getState().defaultLineWidthFraction, &o().speedPanel }; }
    // Dereferences the optional without a check, so k must name a depth point that exists on the
    // first LFO. The position comes from the roll's local notes, not from the sequence; after a
    // direct model edit, tick before calling this.
    juce::Point<float> depthPoint (int k) { return *geo().depthPointPosition (rig->getLocalNotes().front(), 0, k); }
    // Presses and releases at one spot without moving, then repaints so that a following click
    // finds current rectangles. The gesture and overlay states are copied between press and
    // release because the release clears them: a knob drag reads true in the copy and false in the
    // live state afterwards.
    void click (juce::Point<float> p, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        rig.press (p, mods);
        pressed = g();
        later = g().later;
        overlayAtPress = o();
        rig.release (p);
        rig.paint();
    }
    MouseGestures pressed;
    DragStates later;
    LfoOverlayState overlayAtPress;
};

const auto left = juce::ModifierKeys::leftButtonModifier;
const auto right = juce::ModifierKeys::rightButtonModifier;
const auto middle = juce::ModifierKeys::middleButtonModifier;
const auto altLeft = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);
} // namespace

TEST (LfoPresses, EachPaintedRectangleArmsItsGestureOrMakesItsEdit)
{
    // Positions are functions of the roll because they can only be worked out once that case's
    // roll has been painted with its speed panel open. Each check receives the undo depth read
    // just before the press, so it can tell an edit (one step more) from a press that only arms a
    // drag.
    struct Case
    {
        const char* what;
        std::function<juce::Point<float> (Roll&)> where;
        juce::ModifierKeys mods;
        std::function<void (Roll&, int undoBefore)> check;
    };
    const Case cases[] = {
        { "depth point, left: the point is dragged", [] (Roll& r) { return r.depthPoint (1); }, left,
          [] (Roll& r, int) {
              EXPECT_EQ (r.later.lfoDepthPointIndex, 1);
              // The side tells what was grabbed: 0 is the point itself, -1 its incoming handle and
              // 1 its outgoing one.
              EXPECT_EQ (r.later.lfoDepthHandleSide, 0);
              EXPECT_EQ (r.pressed.dragMode, DragMode::point);
          } },
        { "depth point, middle: default handles, pulled out", [] (Roll& r) { return r.depthPoint (2); }, middle,
          [] (Roll& r, int undo) {
              const auto p = r.lfo().depthPoints[2];
              // The point sits at 0.95 and its neighbour at 0.5, so there is ample room to the
              // left and the incoming handle gets the full default of 0.08.
              EXPECT_NEAR (p.handleInX, -0.08, 1e-9);
              EXPECT_NEAR (p.handleOutX, 0.0, 1e-9); // the last point gets no out-handle
              EXPECT_EQ (r.pressed.dragMode, DragMode::handle);
              EXPECT_EQ (r.later.lfoDepthHandleSide, -1);
              EXPECT_EQ (r.rig.sequence.getUndoDepth(), undo + 1);
          } },
        { "depth point, right: deleted (three points)", [] (Roll& r) { return r.depthPoint (1); }, right,
          [] (Roll& r, int undo) {
              EXPECT_EQ (r.lfo().depthPoints.size(), 2u);
              EXPECT_EQ (r.rig.sequence.getUndoDepth(), undo + 1);
          } },
        { "right lock: toggled", [] (Roll& r) { return r.o().rightLock.getCentre(); }, left,
          [] (Roll& r, int undo) {
              EXPECT_EQ (r.lfo().speedMode, 2);
              EXPECT_EQ (r.rig.sequence.getUndoDepth(), undo + 1);
          } },
        { "depth knob: a depth drag", [] (Roll& r) {
              const auto s = *r.geo().stemAnchor (r.rig->getLocalNotes().front(), 0);
              return juce::Point<float> (s.x, s.top + 2.0f);
          }, left,
          [] (Roll& r, int undo) {
              EXPECT_TRUE (r.later.lfoKnobDragging);
              // The same dragging flag is set for the handle at the stem's top and for the depth
              // line; draggedPart separates them, 2 for the handle and 0 for the line.
              EXPECT_EQ (r.overlayAtPress.draggedPart, 2);
              EXPECT_EQ (r.rig.sequence.getUndoDepth(), undo);
          } },
        { "phase chip: the wave mirrored", [] (Roll& r) { return r.o().upDownChip.getCentre(); }, left,
          [] (Roll& r, int undo) {
              EXPECT_NEAR (r.lfo().shapePoints[1].value, -1.0, 1e-9);
              EXPECT_EQ (r.rig.sequence.getUndoDepth(), undo + 1);
          } },
        { "shape chip: the LFO dialog on the LFO", [] (Roll& r) { return r.o().shapeChip.getCentre(); }, left,
          [] (Roll& r, int undo) {
              ASSERT_NE (r.rig->getLfoDialog(), nullptr) << "the dialog opens on the selected LFO";
              EXPECT_TRUE (r.rig->getLfoDialog()->editingExisting);
              EXPECT_EQ (r.rig->getState().lfoEditTarget.existingIndex, 0);
              // Opening the dialog must not add an undo step.
              EXPECT_EQ (r.rig.sequence.getUndoDepth(), undo);
          } },
        { "depth line away from points: a rate drag", [] (Roll& r) {
              const auto& n = r.rig->getLocalNotes().front();
              // The LFO covers beats 3 to 5, so beat 3.4 is at (3.4 - 3) / 2 = 0.2 of its span,
              // between the depth points at 0 and 0.5. Closer to either, the press could grab the
              // point instead of the line.
              const float x = r.rig.view().beatToX (3.4);
              return juce::Point<float> (x, r.geo().depthLineY (n, 0, x));
          }, left,
          [] (Roll& r, int) {
              EXPECT_TRUE (r.later.lfoKnobDragging);
              EXPECT_EQ (r.overlayAtPress.draggedPart, 0);
          } },
        { "speed panel, empty area: a point added and dragged", [] (Roll& r) {
              // Speed points of value 1 lie on the panel's top edge. Going 30 px below it at half
              // the width keeps clear of both end points and gives the new point a time near 0.5,
              // which places it at index 1 between them.
              return juce::Point<float> (r.o().speedPanel.getX() + r.o().speedPanel.getWidth() * 0.5f, r.o().speedPanel.getY() + 30.0f);
          }, altLeft,
          [] (Roll& r, int undo) {
              ASSERT_EQ (r.lfo().speedPoints.size(), 3u);
              EXPECT_NEAR (r.lfo().speedPoints[1].time, 0.5, 0.02);
              EXPECT_EQ (r.later.lfoSpeedPointIndex, 1);
              EXPECT_EQ (r.rig.sequence.getUndoDepth(), undo + 1);
          } },
        { "speed point, right, one of only two: nothing", [] (Roll& r) {
              return juce::Point<float> (r.o().speedPanel.getX(), r.o().speedPanel.getY());
          }, right,
          [] (Roll& r, int undo) {
              // Deleting stops at two points, so this right press changes nothing and records no
              // undo step. The depth list above had three and could lose one.
              EXPECT_EQ (r.lfo().speedPoints.size(), 2u);
              EXPECT_EQ (r.rig.sequence.getUndoDepth(), undo);
          } },
    };
    for (const auto& c : cases)
    {
        Roll r;
        // The panel is opened by naming its LFO in the overlay state, but its rectangle is only
        // filled by the next paint. Both must come before the case's position function runs, since
        // several of them read the panel or its locks.
        r.o().speedPanelNote = r.id;
        r.o().speedPanelIndex = 0;
        r.rig.paint();
        ASSERT_FALSE (r.o().speedPanel.isEmpty()) << c.what;
        const int undo = r.rig.sequence.getUndoDepth();
        r.click (c.where (r), c.mods);
        SCOPED_TRACE (c.what);
        c.check (r, undo);
    }
}

TEST (LfoPresses, MiddleClickHandlesPhaseTwiceAndNoteBodyFallsThrough)
{
    Roll r;
    // A middle click on a depth point at t = 0.95 that is not the last: out 0.05, in -0.08.
    auto lfo = r.lfo();
    // The extra point at 1.0 turns the one at 0.95 into an inner point. Its outgoing handle is
    // then cut to the gap, 1.0 - 0.95 = 0.05, while the incoming one keeps its default because the
    // gap to 0.5 is wide.
    lfo.depthPoints.push_back (point (1.0, 1.0));
    r.rig.sequence.setPitchLfoDepthPoints (r.id, 0, lfo.depthPoints);
    // The sequence was changed behind the roll's back. The tick brings the change into the roll's
    // local notes, which depthPoint reads, and the paint after it renews the rectangles.
    r.rig.tick();
    r.rig.paint();
    r.click (r.depthPoint (2), middle);
    EXPECT_NEAR (r.lfo().depthPoints[2].handleOutX, 0.05, 1e-9);
    EXPECT_NEAR (r.lfo().depthPoints[2].handleInX, -0.08, 1e-9);

    // Flipping the phase twice restores the shape.
    const auto shape = r.lfo().shapePoints;
    r.click (r.o().upDownChip.getCentre());
    r.click (r.o().upDownChip.getCentre());
    EXPECT_EQ (r.lfo().shapePoints, shape);

    // A press on the note's body away from every handle is not taken by the LFO handles.
    const auto& v = r.rig.view();
    // Beat 5.8 is inside the note (2 to 6) but past the LFO's end at beat 5, so the press is on
    // the body and away from the overlay.
    r.click ({ v.beatToX (5.8), v.pitchToY (64) + v.getRowHeight() * 0.5f });
    // Row 9 of the press chain is the one that takes presses on the LFO's handles, as the later
    // table of bounds, speed points and curve presses confirms.
    EXPECT_NE (r.pressed.lastTaker, 9);
}

TEST (LfoPresses, TheBracketCreatesAnLfoTheReleaseKeepsOrRemoves)
{
    struct Case
    {
        // The upward pull before the release. At 3 px the release removes the LFO again, at 20 px
        // it keeps it; the exact limit between the two is not pinned here.
        float pullPixels;
        bool kept;
        bool hoveredFirst; // as a hand's press comes: the pointer rests over the bracket first
    };
    for (const auto& c : { Case { 3.0f, false, false }, Case { 20.0f, true, false }, Case { 3.0f, false, true }, Case { 20.0f, true, true } })
    {
        SCOPED_TRACE (c.hoveredFirst ? "hovered first" : "pressed at once");
        Roll r (false);
        r.rig->getState().selection.primaryNoteId = r.id;
        // Two points only, so the primary note gets a bracket over its whole curve.
        r.rig.sequence.setPitchPoints (r.id, { point (0.0, 0.0), point (1.0, 0.0) });
        r.rig.tick();
        r.rig.paint();
        ASSERT_EQ (r.o().rangeButtons.size(), 1u);
        // The centre is copied before the press, because creating the LFO changes what the next
        // paint publishes and the button list may no longer hold this bracket.
        const auto at = r.o().rangeButtons.front().box.getCentre();
        const int undo = r.rig.sequence.getUndoDepth();
        if (c.hoveredFirst)
        {
            r.rig->mouseMove (r.rig.mouseAt (at));
            r.rig.paint();
        }
        r.rig.press (at);
        ASSERT_EQ (r.rig.sequence.findNote (r.id)->pitchLfos.size(), 1u) << "one LFO, grabbed";
        // The undo step belongs to the creation and is recorded at the press, before any pull.
        EXPECT_EQ (r.rig.sequence.getUndoDepth(), undo + 1);
        EXPECT_EQ (r.g().later.newLfoNoteId, r.id);
        // The curve is rendered as part of the press, so a newly grabbed LFO can be drawn without
        // waiting for the first drag event.
        EXPECT_FALSE (r.rig.sequence.findNote (r.id)->pitchLfos.front().generatedPoints.empty());
        // Screen y grows downwards, so subtracting pulls the pointer up.
        const juce::Point<float> to (at.x, at.y - c.pullPixels);
        r.rig.dragTo (to);
        r.rig.release (to);
        EXPECT_EQ (r.rig.sequence.findNote (r.id)->pitchLfos.size(), c.kept ? 1u : 0u) << c.pullPixels;
        EXPECT_EQ (r.rig->getState().selectedLfoNote, c.kept ? r.id : -1) << c.pullPixels;
        if (c.kept)
        {
            // A kept LFO starts with the focus dimming at its full value, from which the timer
            // ticks fade it out.
            EXPECT_EQ (r.o().focusFade, 1.0f);
        }
    }
}

// A bracket press over a whole note of the given length, as the user starts a new LFO there.
PitchLfo createOnWholeNote (double lengthBeats)
{
    Roll r (false, lengthBeats);
    r.rig->getState().selection.primaryNoteId = r.id;
    r.rig.sequence.setPitchPoints (r.id, { point (0.0, 0.0), point (1.0, 0.0) });
    // Zoomed so even a short note is wide enough for its bracket.
    auto& v = r.rig.view();
    // A note of 0.1 beats is zoomed 4 / 0.1 = 40 times and one of 2 beats twice; from 4 beats up
    // the zoom is left alone.
    v.zoomX *= (float) std::max (1.0, 4.0 / lengthBeats);
    v.scrollX = 1.5f;
    r.rig.tick();
    r.rig.paint();
    // An EXPECT and an early return stand in for an ASSERT, which googletest allows only in
    // functions returning void. The return also keeps front() from being called on an empty list.
    EXPECT_EQ (r.o().rangeButtons.size(), 1u);
    if (r.o().rangeButtons.empty())
        return {};
    // The press is deliberately not released: a release without a pull would remove the LFO, so
    // its starting values are read while it is still grabbed.
    r.rig.press (r.o().rangeButtons.front().box.getCentre());
    const auto note = r.rig.sequence.findNote (r.id);
    EXPECT_EQ (note->pitchLfos.size(), 1u);
    return note->pitchLfos.empty() ? PitchLfo {} : note->pitchLfos.front();
}

// Tells whether an envelope has the neutral form a new LFO gets: exactly two points of value 1
// without handles. The points' times are not looked at.
bool isFlat (const std::vector<PitchPoint>& list)
{
    return list.size() == 2 && list[0].value == 1.0 && list[1].value == 1.0 && !list[0].hasHandles() && !list[1].hasHandles();
}

TEST (LfoPresses, ANewLfoStartsFromTheRememberedRateShapeAndMode)
{
    // The remembered defaults are shared by the whole process. They are cleared at the start so
    // that an earlier test's release cannot supply them, and again at the end so that this test's
    // square wave does not reach a later one.
    lastLfoDefaults() = {};
    const auto fresh = createOnWholeNote (2.0);
    EXPECT_NEAR (fresh.cycles, 8.0, 1e-9) << "four cycles a beat before anything is remembered";
    EXPECT_EQ (fresh.shapePoints, lfoShapeSine());
    EXPECT_FALSE (fresh.perpendicular);
    // Four cycles a beat over 0.1 beats would be 0.4 of a cycle; the count is raised to 1.
    EXPECT_NEAR (createOnWholeNote (0.1).cycles, 1.0, 1e-9) << "never under one cycle";

    PitchLfo used;
    used.startTime = 0.0;
    used.endTime = 1.0;
    used.cycles = 3.0;
    used.perpendicular = true;
    used.shapePoints = lfoShapeSquare();
    // These uneven speed points are there to be ignored: if the envelope were remembered along
    // with the shape, the flatness check below would fail.
    used.speedPoints = { point (0.0, 0.5), point (1.0, 2.0) };
    rememberLastLfo (used, 2.0); // 1.5 a beat
    // What is remembered is a rate and not a count: 3 cycles over 2 beats are 1.5 a beat, which
    // gives 1.5 * 4 = 6 cycles on this longer note.
    const auto next = createOnWholeNote (4.0);
    EXPECT_NEAR (next.cycles, 6.0, 1e-9);
    EXPECT_TRUE (next.perpendicular);
    EXPECT_EQ (next.shapePoints, lfoShapeSquare());
    EXPECT_TRUE (isFlat (next.speedPoints)) << "the last LFO's speed envelope is not carried over";
    EXPECT_TRUE (isFlat (next.depthPoints));
    lastLfoDefaults() = {};
}

TEST (LfoDefaults, RememberingFollowsItsFourSteps)
{
    struct Case
    {
        const char* name;
        double t0, t1, cycles, noteBeats;
        int shapePoints;
        bool perp;
        double rateAfter;
        bool shapeTaken;
    };
    // Each case starts from a remembered rate of 2 a beat and the triangle.
    const Case cases[] = {
        { "zero span keeps the rate", 0.5, 0.5, 4.0, 4.0, 5, true, 2.0, true },
        { "zero cycles keeps the rate", 0.0, 1.0, 0.0, 4.0, 5, false, 2.0, true },
        { "100 cycles over a quarter beat", 0.0, 0.25, 100.0, 1.0, 5, true, 64.0, true },
        { "one cycle over 40 beats", 0.0, 1.0, 1.0, 40.0, 5, false, 0.05, true },
        { "a one-point shape keeps the previous", 0.0, 1.0, 6.0, 2.0, 1, true, 3.0, false },
        { "an empty shape keeps the previous", 0.0, 0.5, 2.0, 8.0, 0, false, 0.5, false },
    };
    for (const auto& c : cases)
    {
        // A reference to the shared record, so the checks below see what rememberLastLfo writes
        // into it.
        auto& d = lastLfoDefaults();
        d = {};
        d.cyclesPerBeat = 2.0;
        // The triangle differs from any part of the sine used below, so a kept shape cannot be
        // mistaken for a taken one.
        d.shape = lfoShapeTriangle();
        PitchLfo l;
        l.startTime = c.t0;
        l.endTime = c.t1;
        l.cycles = c.cycles;
        l.perpendicular = c.perp;
        const auto sine = lfoShapeSine();
        // Takes the first points of the sine to get a shape of the wanted size, so a case may not
        // ask for more points than the sine has. Both iterators come from the named local and
        // hence from the same list.
        l.shapePoints.assign (sine.begin(), sine.begin() + c.shapePoints);
        rememberLastLfo (l, c.noteBeats);
        // The record counts as set even when the rate or the shape was rejected, since the other
        // settings were still taken.
        EXPECT_TRUE (d.isSet) << c.name;
        EXPECT_EQ (d.perp, c.perp) << c.name;
        EXPECT_NEAR (d.cyclesPerBeat, c.rateAfter, 1e-12) << c.name;
        EXPECT_EQ (d.shape, c.shapeTaken ? l.shapePoints : lfoShapeTriangle()) << c.name;
    }
    lastLfoDefaults() = {};
}

// Releasing a depth-knob drag selects the LFO, gives it flat envelopes and makes its settings the
// next LFO's; a new LFO then takes its cycles per beat.
TEST (LfoPresses, KnobReleaseSelectsTheLfoAndRemembersItsSettings)
{
    Roll r;
    // With the speed list emptied, the two points found after the click can only have been filled
    // in by the gesture.
    r.rig.sequence.setPitchLfoSpeedPoints (r.id, 0, {});
    r.rig.sequence.setPitchLfoCycles (r.id, 0, 6.0); // over 2 beats: 3 a beat
    r.rig.tick();
    r.rig.paint();
    const auto s = *r.geo().stemAnchor (r.rig->getLocalNotes().front(), 0);
    r.click ({ s.x, s.top + 2.0f });
    ASSERT_TRUE (r.later.lfoKnobDragging);
    // The copy taken at the press still shows the drag and the live state no longer does, which
    // proves that the release ended it.
    EXPECT_FALSE (r.g().later.lfoKnobDragging);
    EXPECT_EQ (r.rig->getState().selectedLfoNote, r.id);
    EXPECT_EQ (r.lfo().speedPoints.size(), 2u);
    EXPECT_EQ (r.o().draggedNote, -1);
    EXPECT_TRUE (lastLfoDefaults().isSet);
    EXPECT_NEAR (lastLfoDefaults().cyclesPerBeat, 3.0, 1e-9);
    lastLfoDefaults() = {};
}

// The knob of an LFO on a selected note that is not the selected LFO still grabs its drag.
TEST (LfoPresses, KnobOfAnUnselectedLfoOnASelectedNote)
{
    Roll r;
    r.rig->getState().selectedLfoNote = r.rig->getState().selectedLfoIndex = -1;
    // Being the primary note is what makes its LFO's knob available here, as no LFO is selected.
    r.rig->getState().selection.primaryNoteId = r.id;
    r.rig.paint();
    const auto s = r.geo().stemAnchor (r.rig->getLocalNotes().front(), 0);
    ASSERT_TRUE (s.has_value());
    r.click ({ s->x, s->top + 3.0f });
    EXPECT_TRUE (r.later.lfoKnobDragging);
    EXPECT_EQ (r.overlayAtPress.draggedPart, 2);
    EXPECT_EQ (r.rig->getState().selectedLfoNote, r.id) << "the release selects it";
}

// The ends of a depth point's handles: grabbed, broken with Alt (one undo step), reset by a right click.
TEST (LfoPresses, DepthHandleEndsGrabBreakAndReset)
{
    struct Case
    {
        juce::ModifierKeys mods;
        bool broken, reset;
        int undoSteps;
    };
    for (const auto& c : { Case { left, false, false, 0 }, Case { altLeft, true, false, 1 }, Case { right, false, true, 1 } })
    {
        Roll r;
        auto points = r.lfo().depthPoints;
        points[1].handleInX = -0.1;
        points[1].handleInY = -0.2;
        points[1].handleOutX = 0.1;
        points[1].handleOutY = 0.2;
        r.rig.sequence.setPitchLfoDepthPoints (r.id, 0, points);
        r.rig.tick();
        r.rig.paint();
        const auto span = *r.geo().spanAnchor (r.rig->getLocalNotes().front(), 0);
        const auto pos = r.depthPoint (1);
        // Handle offsets are relative: x is a fraction of the LFO's span, y a fraction of its
        // depth. With a depth of 1.5 semitones and one row per semitone, 0.2 lies 0.3 of a row
        // above the point.
        const juce::Point<float> outEnd (pos.x + 0.1f * (span.x1 - span.x0), pos.y - r.rig.view().getRowHeight() * 1.5f * 0.2f);
        // Read after the handles were put in place, so only steps caused by the click are counted.
        const int undo = r.rig.sequence.getUndoDepth();
        r.click (outEnd, c.mods);
        const auto after = r.lfo().depthPoints[1];
        EXPECT_EQ (after.handlesBroken, c.broken);
        // A right click zeroes the grabbed side alone; the incoming handle must survive it, as the
        // next check shows.
        EXPECT_EQ (after.handleOutX == 0.0 && after.handleOutY == 0.0, c.reset);
        EXPECT_NEAR (after.handleInX, -0.1, 1e-9); // the other side untouched
        EXPECT_EQ (r.rig.sequence.getUndoDepth(), undo + c.undoSteps);
        if (!c.reset)
        {
            EXPECT_EQ (r.later.lfoDepthPointIndex, 1);
            EXPECT_EQ (r.later.lfoDepthHandleSide, 1);
            EXPECT_EQ (r.pressed.dragMode, DragMode::handle);
        }
    }
}

// Rows the painted-rectangle table leaves: a bound drags the LFO's start point, a speed point is
// grabbed, Alt on the LFO's curve adds a depth point with handles pulled out.
TEST (LfoPresses, BoundSpeedPointAndAltOnTheCurve)
{
    struct Case
    {
        const char* what;
        std::function<juce::Point<float> (Roll&)> where;
        juce::ModifierKeys mods;
        std::function<void (Roll&, int undoBefore)> check;
    };
    const Case cases[] = {
        { "start bound: the LFO's start point dragged in time", [] (Roll& r) {
              // Below the reach of the depth line (the rate bar) and above the pitch point's.
              return juce::Point<float> (r.o().startEdge.getCentreX(), r.o().startEdge.getBottom() + 1.5f);
          }, left,
          [] (Roll& r, int undo) {
              EXPECT_TRUE (r.pressed.pointDragActive);
              EXPECT_TRUE (r.pressed.lfoAnchorPointDrag);
              // Pitch point 1 is the LFO's start anchor. Dragging the bound therefore moves a
              // point of the note's own curve, with lfoAnchorPointDrag marking where the drag came
              // from.
              EXPECT_EQ (r.pressed.pointIndex, 1);
              EXPECT_EQ (r.pressed.dragMode, DragMode::point);
              EXPECT_EQ (r.rig.sequence.getUndoDepth(), undo);
          } },
        { "speed point, left: grabbed", [] (Roll& r) {
              return juce::Point<float> (r.o().speedPanel.getRight(), r.o().speedPanel.getY());
          }, left,
          [] (Roll& r, int undo) {
              EXPECT_EQ (r.later.lfoSpeedPointIndex, 1);
              EXPECT_EQ (r.lfo().speedPoints.size(), 2u);
              EXPECT_EQ (r.rig.sequence.getUndoDepth(), undo);
          } },
        { "curve with Alt: a depth point added, its handles pulled", [] (Roll& r) {
              // The pitch curve the LFO rides on, midway between its points.
              const auto& n = r.rig->getLocalNotes().front();
              // This is the middle of the LFO, where a depth point also sits at time 0.5. That one
              // is drawn about 0.6 * 1.5 = 0.9 semitones higher, so a press at the note's line
              // reaches the curve and adds a fourth point.
              return juce::Point<float> (r.geo().noteX (n) + r.geo().noteW (n) * 0.5f, r.geo().centreY (n));
          }, altLeft,
          [] (Roll& r, int undo) {
              EXPECT_EQ (r.lfo().depthPoints.size(), 4u);
              EXPECT_EQ (r.later.lfoDepthHandleSide, 1);
              EXPECT_EQ (r.pressed.dragMode, DragMode::handle);
              EXPECT_EQ (r.rig.sequence.getUndoDepth(), undo + 1);
          } },
    };
    for (const auto& c : cases)
    {
        Roll r;
        // The case is recognised by its text beginning with "start". Rewording that description
        // would skip this preparation, and the press would land on a depth point instead of the
        // bound.
        if (c.mods == left && std::string (c.what).rfind ("start", 0) == 0)
        {
            // Without depth points: the first one would sit on the bound and take the press.
            r.rig.sequence.setPitchLfoDepthPoints (r.id, 0, {});
            r.rig.tick();
        }
        r.o().speedPanelNote = r.id;
        r.o().speedPanelIndex = 0;
        r.rig.paint();
        ASSERT_FALSE (r.o().startEdge.isEmpty());
        const int undo = r.rig.sequence.getUndoDepth();
        const auto at = c.where (r);
        r.click (at, c.mods);
        SCOPED_TRACE (c.what);
        EXPECT_EQ (r.pressed.lastTaker, 9);
        c.check (r, undo);
    }
}

// A double click on the rate bar opens the selected LFO's speed panel; another closes it.
TEST (LfoPresses, DoubleClickOnTheRateBarOpensAndClosesTheSpeedPanel)
{
    Roll r;
    ASSERT_TRUE (r.o().speedPanel.isEmpty());
    const auto& n = r.rig->getLocalNotes().front();
    const float x = r.rig.view().beatToX (3.4);
    const juce::Point<float> bar (x, r.geo().depthLineY (n, 0, x));
    // A double click arrives as two full clicks, the second press carrying a count of 2. The first
    // press still arms and releases an ordinary drag on the line, which is why the cycle count is
    // checked afterwards.
    const auto doubleClick = [&] {
        r.rig.press (bar, left, 1);
        r.rig.release (bar);
        r.rig.press (bar, left, 2);
        r.rig.release (bar);
        r.rig.paint();
    };
    doubleClick();
    EXPECT_EQ (r.o().speedPanelNote, r.id);
    EXPECT_FALSE (r.o().speedPanel.isEmpty());
    EXPECT_EQ (r.lfo().cycles, 4.0) << "the clicks changed nothing of the LFO";
    doubleClick();
    EXPECT_TRUE (r.o().speedPanel.isEmpty());
}

// The pointer marks what it is over: the selected LFO's depth and speed points, and the bracket,
// which is drawn brighter while hovered.
TEST (LfoPresses, HoverMarksPointsAndTheBracket)
{
    {
        Roll r;
        r.o().speedPanelNote = r.id;
        r.o().speedPanelIndex = 0;
        r.rig.paint();
        const auto move = [&] (juce::Point<float> p) { r.rig->mouseMove (r.rig.mouseAt (p)); };
        move (r.depthPoint (1));
        EXPECT_EQ (r.o().hoveredDepthPoint, 1);
        EXPECT_EQ (r.o().hoveredLfoNote, r.id);
        EXPECT_EQ (r.o().hoveredSpeedPoint, -1);
        // Speed point 1 has time 1 and value 1, which is the panel's top right corner. Moving onto
        // it must also clear the depth point's mark, so that only one kind of point is marked at a
        // time.
        move ({ r.o().speedPanel.getRight(), r.o().speedPanel.getY() });
        EXPECT_EQ (r.o().hoveredSpeedPoint, 1);
        EXPECT_EQ (r.o().hoveredDepthPoint, -1);
        move ({ 980.0f, 580.0f });
        EXPECT_EQ (r.o().hoveredLfoNote, -1);
        EXPECT_EQ (r.o().hoveredSpeedPoint, -1);
    }
    {
        Roll r (false);
        r.rig->getState().selection.primaryNoteId = r.id;
        r.rig.sequence.setPitchPoints (r.id, { point (0.0, 0.0), point (1.0, 0.0) });
        r.rig.tick();
        // Painted before the pointer moves, as the reference for the brightness comparison at the
        // same pixel.
        const auto quiet = r.rig.paint();
        ASSERT_EQ (r.o().rangeButtons.size(), 1u);
        const auto box = r.o().rangeButtons.front().box;
        const juce::Point<float> line (box.getCentreX(), box.getCentreY());
        r.rig->mouseMove (r.rig.mouseAt (line));
        EXPECT_EQ (r.o().hoveredRangeButton, 0);
        const auto lit = r.rig.paint();
        const auto before = quiet.getPixelAt ((int) line.x, (int) line.y), after = lit.getPixelAt ((int) line.x, (int) line.y);
        // Amber is strong in red and green and weak in blue, so the first two channels are summed.
        // The margin of 60 applies to that sum, not to each channel.
        EXPECT_GT (after.getRed() + after.getGreen(), before.getRed() + before.getGreen() + 60) << "brighter amber";
        r.rig->mouseMove (r.rig.mouseAt ({ 980.0f, 580.0f }));
        EXPECT_EQ (r.o().hoveredRangeButton, -1);
    }
}

// While the LFO dialog shows a range of the note's points, its inner points take the presses: a
// right press deletes one from the dialog's working copy, a left press grabs it.
TEST (LfoPresses, DialogRangePointsDeleteAndGrab)
{
    struct Case
    {
        juce::ModifierKeys mods;
        size_t pointsAfter;
        bool grabbed;
    };
    for (const auto& c : { Case { right, 3u, false }, Case { left, 4u, true } })
    {
        Roll r (false);
        // The range runs from point 0 to point 3, which leaves points 1 and 2 as its inner ones.
        // The press aims at point 2, at 0.75 of the note and one semitone below its line.
        r.rig.sequence.setPitchPoints (r.id, { point (0.0, 0.0), point (0.25, 1.0), point (0.75, -1.0), point (1.0, 0.0) });
        r.rig->resyncFromSequence();
        r.rig->openLfoOnPointRange (r.id, 0, 3);
        ASSERT_NE (r.rig->getLfoDialog(), nullptr);
        // Held by reference, so the checks after the press see the range as the press left it.
        auto& range = r.rig->getNotePass().overlays.lfoPointRange;
        r.rig.paint();
        const auto& n = r.rig->getLocalNotes().front();
        const auto& v = r.rig.view();
        const juce::Point<float> at (v.beatToX (n.startBeat + 0.75 * n.lengthBeats),
                                     v.pitchToY (n.exactPitch()) + v.getRowHeight() * 0.5f + v.pitchSpanToPixels (n.exactPitch(), -1.0));
        const int undo = r.rig.sequence.getUndoDepth();
        r.rig.press (at, c.mods);
        EXPECT_EQ (r.g().lastTaker, 49) << "the range's row takes both buttons";
        EXPECT_EQ (range.savedPoints.size(), c.pointsAfter) << "the roll draws the working copy";
        EXPECT_EQ (r.rig->getState().lfoEditTarget.savedPoints, range.savedPoints) << "which is the edit's own";
        // The range's last index follows the deletion: three points left make it 2, while a mere
        // grab keeps it at 3.
        EXPECT_EQ (range.last, (int) c.pointsAfter - 1);
        EXPECT_EQ (range.dragging, c.grabbed);
        if (c.grabbed)
        {
            EXPECT_EQ (range.draggedIndex, 2);
            EXPECT_EQ (r.rig->getState().selection.primaryNoteId, r.id);
            EXPECT_EQ (r.g().dragMode, DragMode::point);
        }
        else
            EXPECT_NEAR (range.savedPoints[2].time, 1.0, 1e-12) << "the later point moved down";
        EXPECT_EQ (r.rig.sequence.getUndoDepth(), undo) << "the working copy is the dialog's, not the model's";
        r.rig.release (at);

        // A press away from the range's points goes on to the later rows.
        r.rig.press ({ 900.0f, 560.0f });
        EXPECT_NE (r.g().lastTaker, 49);
        r.rig.release ({ 900.0f, 560.0f });
    }
}

// A pitch point's shown Bezier handle end is grabbed (broken with Alt), and with Alt a point pulls
// new handles out and a segment bends; each is one undo step.
TEST (LfoPresses, BezierHandleEndsAndAltPressesOnTheCurve)
{
    struct Case
    {
        const char* what;
        juce::ModifierKeys mods;
        int target; // 0 the handle end, 1 a point without handles, 2 a segment
        std::function<void (Roll&)> check;
        int row = 51; // Alt is also the pitch-point drawing binding, whose row grabs handle ends first
    };
    const Case cases[] = {
        { "handle end", left, 0, [] (Roll& r) {
              EXPECT_TRUE (r.pressed.handleDragActive);
              EXPECT_EQ (r.pressed.handlePointIndex, 1);
              EXPECT_FALSE (r.pressed.handleIncoming);
              EXPECT_FALSE (r.pressed.handleNew);
              EXPECT_FALSE (r.rig.sequence.findNote (r.id)->pitchPoints[1].handlesBroken);
          } },
        { "handle end with Alt: the pair breaks", altLeft, 0, [] (Roll& r) {
              EXPECT_TRUE (r.pressed.handleDragActive);
              EXPECT_TRUE (r.rig.sequence.findNote (r.id)->pitchPoints[1].handlesBroken);
          }, 40 },
        { "point with Alt: new handles", altLeft, 1, [] (Roll& r) {
              EXPECT_TRUE (r.pressed.handleDragActive);
              EXPECT_TRUE (r.pressed.handleNew);
              EXPECT_EQ (r.pressed.handlePointIndex, 2);
              EXPECT_EQ (r.rig->getMouse().selectedPoints, (std::set<std::pair<int, int>> { { r.id, 2 } }));
          } },
        { "segment with Alt: it bends", altLeft, 2, [] (Roll& r) {
              EXPECT_TRUE (r.pressed.curveBendActive);
              EXPECT_EQ (r.pressed.bendSegmentIndex, 2);
          } },
    };
    for (const auto& c : cases)
    {
        Roll r (false);
        // The points are edited in a copy and set back together. Point 1 gets an incoming handle
        // of 0.05 and an outgoing one of 0.1 that also rises, so its outgoing end stands apart
        // from both the point and the curve.
        auto points = r.rig.sequence.findNote (r.id)->pitchPoints;
        points[1].value = 1.0;
        points[1].handleInX = -0.05;
        points[1].handleOutX = 0.1;
        points[1].handleOutY = 0.5;
        r.rig.sequence.setPitchPoints (r.id, points);
        r.rig->getState().selection.primaryNoteId = r.id;
        // Point 1 is selected so that its handles are shown; the handle-end cases need them to be
        // there to grab.
        r.rig->getMouse().selectedPoints = { { r.id, 1 } };
        r.rig.tick();
        r.rig.paint();
        const auto& n = r.rig->getLocalNotes().front();
        const auto& v = r.rig.view();
        const auto p1 = notehits::pitchPointPosition (v, n, 1), p2 = notehits::pitchPointPosition (v, n, 2);
        const float w = v.getPixelsPerBeat() * (float) n.lengthBeats;
        // Here x offsets are fractions of the note's length and y offsets are semitones, so the
        // outgoing end is 0.1 of the width to the right and half a row up. The last target is at
        // 0.875, halfway between point 2 at 0.75 and the final point, which makes it segment 2.
        const juce::Point<float> targets[] = { { p1.x + w * 0.1f, p1.y - v.getRowHeight() * 0.5f }, p2,
                                               { v.beatToX (n.startBeat + 0.875 * n.lengthBeats), p2.y } };
        const int undo = r.rig.sequence.getUndoDepth();
        r.click (targets[c.target], c.mods);
        SCOPED_TRACE (c.what);
        EXPECT_EQ (r.pressed.lastTaker, c.row);
        EXPECT_EQ (r.pressed.dragMode, DragMode::handle);
        // Unlike an LFO depth handle, which a plain left press grabs without a step, each of these
        // presses records one at once, even the grab that leaves the handles paired.
        EXPECT_EQ (r.rig.sequence.getUndoDepth(), undo + 1);
        EXPECT_EQ (r.rig->getState().selection.primaryNoteId, r.id);
        c.check (r);
    }
}

// The LFO an open LFO dialog edits is left to the dialog; the note's other LFOs follow the points.
TEST (LfoRebuildOnNotes, TheDialogsOwnLfoIsNotRenderedAgainTheOthersAre)
{
    NoteSequence sequence;
    const int id = sequence.addNote (60, 0.0, 4.0);
    PitchLfo lfo;
    lfo.shapePoints = lfoShapeSine();
    lfo.depth = 1.0;
    lfo.startTime = 0.0;
    lfo.endTime = 0.5;
    PitchLfo second = lfo;
    second.startTime = 0.5;
    second.endTime = 1.0;
    // A single default point serves as a marker: an LFO still holding exactly this list was not
    // rendered, while a rendered one has more points.
    const std::vector<PitchPoint> stale { PitchPoint {} };
    sequence.editNote (id, [&] (NoteData& n)
    {
        n.pitchPoints = { PitchPoint {}, PitchPoint {} };
        n.pitchPoints[1].time = 1.0;
        n.pitchPoints[1].value = 2.0;
        n.pitchLfos = { lfo, second };
        n.pitchLfos[0].generatedPoints = n.pitchLfos[1].generatedPoints = stale;
    });
    // The last argument is the index of the LFO to leave alone, here the first one. The call
    // without it, in the next test, renders them all.
    quillotone::rebuildNoteLfoPoints (sequence, id, 0);
    const auto n = *sequence.findNote (id);
    EXPECT_EQ (n.pitchLfos[0].generatedPoints, stale) << "the dialog's LFO";
    EXPECT_GT (n.pitchLfos[1].generatedPoints.size(), 1u);
    // The note's curve climbs from 0 to 2 over its length, so at 0.5, where the second LFO starts,
    // it stands at 1.
    EXPECT_NEAR (n.pitchLfos[1].startValue, 1.0, 1e-9) << "the curve's level at the range start";
}

// A note's LFOs rendered again reach the model in one publish, however many there are.
TEST (LfoRebuildOnNotes, EveryLfoOfTheNoteInOnePublish)
{
    NoteSequence sequence;
    const int id = sequence.addNote (60, 0.0, 4.0);
    PitchLfo lfo;
    lfo.shapePoints = lfoShapeSine();
    lfo.depth = 1.0;
    sequence.editNote (id, [&] (NoteData& n)
    {
        n.pitchPoints = { PitchPoint {}, PitchPoint {} };
        n.pitchPoints[1].time = 1.0;
        n.pitchPoints[1].value = 2.0;
        for (const double from : { 0.0, 0.3, 0.6 })
        {
            lfo.startTime = from;
            lfo.endTime = from + 0.3;
            n.pitchLfos.push_back (lfo);
        }
    });
    // Read after the setup edit, so the difference counts the rebuild alone. Publishing once per
    // LFO would raise it by three.
    const auto version = sequence.getVersion();
    quillotone::rebuildNoteLfoPoints (sequence, id);
    EXPECT_EQ (sequence.getVersion(), version + 1);
    // A copy held for the loop: the range of a temporary's member would end before the loop.
    const auto note = sequence.findNote (id);
    ASSERT_TRUE (note.has_value());
    for (const auto& l : note->pitchLfos)
        EXPECT_GT (l.generatedPoints.size(), 1u);
}

// The drags the LFO presses arm, and the whole-number snap they use.
TEST (LfoDrags, WholeNumbersSnapWithinATenthAndAHalfFromOneUp)
{
    // 3.11 still snaps to 3 while 7.13 stays as it is. 0.95 goes up to 1, but 0.05 is not pulled
    // down to 0, so snapping never produces a count of zero.
    const std::pair<double, double> cases[] = { { 2.9, 3.0 }, { 3.11, 3.0 }, { 0.95, 1.0 }, { 0.4, 0.4 }, { 2.5, 2.5 }, { 0.05, 0.05 }, { 7.13, 7.13 } };
    for (const auto& [in, out] : cases)
        EXPECT_DOUBLE_EQ (snapToWholeCycles (in), out) << in;
    double hx = -0.4, hy = 0.2;
    // Both offsets are scaled by the same factor: cutting x from -0.4 to -0.1 is a quarter, so y
    // goes from 0.2 to 0.05. The sign of x is kept, and a negative limit acts as zero and
    // collapses the handle.
    clampHandleReach (hx, hy, 0.1);
    EXPECT_DOUBLE_EQ (hx, -0.1);
    EXPECT_DOUBLE_EQ (hy, 0.05) << "the direction is kept";
    clampHandleReach (hx, hy, -1.0);
    EXPECT_DOUBLE_EQ (hx, 0.0);
    EXPECT_DOUBLE_EQ (hy, 0.0);
}

TEST (LfoDrags, ADepthPointAboveTheDepthGrowsItAndTheFirstPointNeverGetsAnIncomingHandle)
{
    {
        Roll r;
        const auto p = r.depthPoint (1);
        const float row = r.rig.view().getRowHeight();
        r.rig.press (p);
        ASSERT_EQ (r.g().later.lfoDepthPointIndex, 1);
        ASSERT_EQ (r.g().later.lfoDepthHandleSide, 0);
        // The pointer 2.5 semitones above the note's line: beyond the 1.5 st depth.
        const juce::Point<float> to (p.x, r.rig.view().pitchToY (64.0) + row * 0.5f - 2.5f * row);
        r.rig.dragTo (to);
        r.rig.release (to);
        EXPECT_NEAR (r.lfo().depth, 2.5, 0.05) << "the LFO grew to follow the pointer";
        // The dragged point is at the full depth now: the extra height went into the LFO's depth,
        // and the point's value stops at 1.
        EXPECT_NEAR (r.lfo().depthPoints[1].value, 1.0, 1e-9);
        // An absolute count works because the fixture's direct edits of the sequence leave the
        // undo depth at 0; the single step is the drag's.
        EXPECT_EQ (r.rig.sequence.getUndoDepth(), 1);
    }
    {
        Roll r;
        const auto p = r.depthPoint (0);
        r.rig.press (p, altLeft);
        ASSERT_EQ (r.g().later.lfoDepthPointIndex, 0);
        ASSERT_NE (r.g().later.lfoDepthHandleSide, 0);
        // First to the right, then to the left of the point. The leftward pull is the telling one:
        // it would suit an incoming handle, yet the outgoing handle must stay at or above zero and
        // the incoming one empty.
        for (const auto offset : { juce::Point<float> (30.0f, -20.0f), juce::Point<float> (-30.0f, 15.0f) })
        {
            r.rig.dragTo (p + offset);
            const auto first = r.lfo().depthPoints[0];
            EXPECT_EQ (first.handleInX, 0.0);
            EXPECT_EQ (first.handleInY, 0.0);
            EXPECT_GE (first.handleOutX, 0.0);
        }
        EXPECT_NE (r.lfo().depthPoints[0].handleOutY, 0.0) << "the handle followed the pointer";
        r.rig.release (p);
    }
}

TEST (LfoDrags, ANewLfosPullSetsItsDepthInWholeSemitonesNearThem)
{
    Roll r (false);
    r.rig->getState().selection.primaryNoteId = r.id;
    r.rig.sequence.setPitchPoints (r.id, { point (0.0, 0.0), point (1.0, 0.0) });
    r.rig.tick();
    r.rig.paint();
    ASSERT_EQ (r.o().rangeButtons.size(), 1u);
    const auto at = r.o().rangeButtons.front().box.getCentre();
    const float row = r.rig.view().getRowHeight();
    r.rig.press (at);
    r.rig.dragTo ({ at.x, at.y - 1.95f * row });
    EXPECT_DOUBLE_EQ (r.rig.sequence.findNote (r.id)->pitchLfos.front().depth, 2.0) << "1.95 st snaps to 2";
    // Pulls are measured from the press position and not from the previous drag event, so this
    // gives 1.5 semitones rather than a change from 2. Halfway between whole numbers nothing
    // snaps.
    r.rig.dragTo ({ at.x, at.y - 1.5f * row });
    EXPECT_NEAR (r.rig.sequence.findNote (r.id)->pitchLfos.front().depth, 1.5, 0.02);
    r.rig.release ({ at.x, at.y - 1.5f * row });
    EXPECT_EQ (r.rig.sequence.findNote (r.id)->pitchLfos.size(), 1u);
}

// The speed handle drags the cycle count: 24 px a cycle, whole unless Alt is held at that moment
// (the live keys, not the event's), within 0.25..1000, one undo step for the gesture.
TEST (LfoDrags, TheSpeedHandleDragsCyclesTwentyFourPixelsEach)
{
    struct Case
    {
        const char* what;
        double cyclesAtPress;
        float dx;
        bool liveAlt;
        double expected;
    };
    // The expected values follow from dx / 24: 48 px add 2, 30 px add 1.25, -200 px would take off
    // more than 8 and end at the lower limit, and 96 px would reach 1003 and end at the upper one.
    const Case cases[] = {
        { "48 px right: two more", 4.0, 48.0f, false, 6.0 },
        { "30 px with Alt held now: fractional", 4.0, 30.0f, true, 5.25 },
        { "far left: never below a quarter", 4.0, -200.0f, false, 0.25 },
        { "far right: never above 1000", 999.0, 96.0f, false, 1000.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Roll r;
        r.rig.sequence.setPitchLfoCycles (r.id, 0, c.cyclesAtPress);
        // Setting the cycles alone leaves the generated curve as it was, so it is rendered again
        // before the roll takes it over and the handle's position is read from it.
        rebuildNoteLfoPoints (r.rig.sequence, r.id);
        r.rig.tick();
        r.rig.paint();
        const auto s = *r.geo().stemAnchor (r.rig->getLocalNotes().front(), 0);
        const juce::Point<float> p (s.x, s.top + 2.0f);
        r.rig.press (p);
        ASSERT_EQ (r.g().later.hoveredLfoNoteId, r.id);
        const auto to = p + juce::Point<float> (c.dx, 0.0f);
        if (c.liveAlt)
            r.rig.dragTo (to, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier));
        else
            r.rig.dragTo (to);
        EXPECT_DOUBLE_EQ (r.lfo().cycles, c.expected);
        EXPECT_EQ (r.rig.sequence.getUndoDepth(), 1);
        // Alt let go (or never held) and the pointer pulled down: whole cycles, and no depth drag.
        r.rig.dragTo (to + juce::Point<float> (0.0f, 40.0f));
        // The same horizontal offset is evaluated again without Alt, so 5.25 becomes 5. A rounded
        // 0 is lifted back to 0.25, which is therefore the one fractional count possible without
        // Alt.
        EXPECT_DOUBLE_EQ (r.lfo().cycles, std::round (c.expected) < 0.25 ? 0.25 : std::min (1000.0, std::round (c.expected)));
        EXPECT_DOUBLE_EQ (r.lfo().depth, 1.5);
        r.rig.release (to);
        EXPECT_EQ (r.g().later.hoveredLfoNoteId, -1);
        EXPECT_EQ (r.rig.sequence.getUndoDepth(), 1);
    }
}

// The depth line waits 5 px, then scales the wave about its base by the pull on its highest rise
// (its deepest fall when it never rises), the depth in whole semitones near them; undo gives it back.
TEST (LfoDrags, TheDepthLineScalesTheWaveAboutItsBaseAfterFivePixels)
{
    for (const bool below : { false, true })
    {
        SCOPED_TRACE (below ? "a wave below its base" : "a wave around its base");
        Roll r;
        if (below)
        {
            // Only the sine's lower half: the wave never rises above the note's line.
            auto shape = lfoShapeSine();
            // Folding the values below zero is not enough: the sine's handles could still bend the
            // curve above the line, so they are cleared too.
            for (auto& q : shape)
            {
                q.value = -std::abs (q.value);
                q.handleInX = q.handleInY = q.handleOutX = q.handleOutY = 0.0;
            }
            r.rig.sequence.setPitchLfoShapePoints (r.id, 0, shape);
            rebuildNoteLfoPoints (r.rig.sequence, r.id);
            r.rig.tick();
            r.rig.paint();
        }
        const auto before = r.lfo();
        double peak = 0.0;
        // Starting from 0, this finds the highest rise, or the deepest fall for the wave below its
        // base. The check after the loop makes sure there is something to scale, as the pull is
        // derived from it.
        for (const auto& q : before.generatedPoints)
            if (below ? q.value < peak : q.value > peak)
                peak = q.value;
        ASSERT_GT (std::abs (peak), 0.1);
        const auto& n = r.rig->getLocalNotes().front();
        const float x = r.rig.view().beatToX (3.4);
        const juce::Point<float> p (x, r.geo().depthLineY (n, 0, x));
        r.rig.press (p);
        ASSERT_TRUE (r.g().later.lfoKnobDragging);
        const float row = r.rig.view().getRowHeight();
        r.rig.dragTo (p + juce::Point<float> (0.0f, -4.0f));
        EXPECT_EQ (r.lfo().generatedPoints, before.generatedPoints) << "4 px chooses nothing yet";
        EXPECT_EQ (r.rig.sequence.getUndoDepth(), 0);
        // A pull of |peak| semitones in the peak's direction doubles it: depth 1.5 becomes 3.
        const float pull = (float) -peak * row;
        r.rig.dragTo (p + juce::Point<float> (0.0f, pull));
        const auto after = r.lfo();
        EXPECT_NEAR (after.depth, 3.0, 1e-9);
        ASSERT_EQ (after.generatedPoints.size(), before.generatedPoints.size());
        // The pitch curve under this LFO is flat at the note's line, so scaling about the base
        // doubles the values themselves. Every seventh point is enough as a sample.
        for (size_t i = 0; i < after.generatedPoints.size(); i += 7)
            EXPECT_NEAR (after.generatedPoints[i].value, 2.0 * before.generatedPoints[i].value, 1e-9) << "scaled about the flat base";
        EXPECT_EQ (r.rig.sequence.getUndoDepth(), 1);
        r.rig.release (p + juce::Point<float> (0.0f, pull));
        // One undo has to take back the whole gesture, however many drag events it had.
        r.rig.sequence.undo();
        EXPECT_DOUBLE_EQ (r.rig.sequence.findNote (r.id)->pitchLfos.front().depth, 1.5);
    }
}
