// Presses on the LFO overlay's painted rectangles, through the roll's press chain: each arms its
// drag or makes its edit in one undo step; the bracket press creates an LFO the release keeps or
// removes.
#include "pianoroll/RollRig.h"
#include "pianoroll/lfo/LfoOverlay.h"
#include "pianoroll/lfo/LfoPresses.h"
#include "pianoroll/mouse/Gestures.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
PitchPoint point (double t, double v)
{
    PitchPoint p;
    p.time = t;
    p.value = v;
    return p;
}

struct Roll
{
    rollrig::RollRig rig { 1000, 600 };
    int id = -1;

    explicit Roll (bool withLfo = true)
    {
        id = rig.addNote (64, 2.0, 4.0);
        rig.sequence.setPitchPoints (id, { point (0.0, 0.0), point (0.25, 0.0), point (0.75, 0.0), point (1.0, 0.0) });
        if (withLfo)
        {
            PitchLfo l;
            l.startTime = 0.25;
            l.endTime = 0.75;
            l.startAnchor = 1;
            l.endAnchor = 2;
            l.cycles = 4.0;
            l.depth = 1.5;
            l.shapePoints = defaultLfoShape();
            l.depthPoints = { point (0.0, 1.0), point (0.5, 0.6), point (0.95, 1.0) };
            l.speedPoints = { point (0.0, 1.0), point (1.0, 1.0) };
            rig.sequence.addPitchLfo (id, l);
            rebuildNoteLfoPoints (rig.sequence, id);
        }
        rig.tick();
        auto& v = rig.view();
        v.zoomX = 60.0f / (v.getPixelsPerBeat() / v.zoomX);
        v.zoomY = 16.0f * 128.0f / (float) (v.height - v.noteAreaTop);
        v.scrollX = 0.0f;
        v.scrollY = (float) (127 - 64) - 16.0f;
        rig->getState().selectedLfoNote = withLfo ? id : -1;
        rig->getState().selectedLfoIndex = withLfo ? 0 : -1;
        rig.paint();
    }
    LfoOverlayState& o() { return rig->getNotePass().lfo; }
    MouseGestures& g() { return rig->getMouse().gestures; }
    PitchLfo lfo() { return rig.sequence.findNote (id)->pitchLfos.front(); }
    LfoGeometry geo() { return LfoGeometry { rig.view(), o(), rig->getState().defaultLineWidthFraction, &o().speedPanel }; }
    juce::Point<float> depthPoint (int k) { return *geo().depthPointPosition (rig->getLocalNotes().front(), 0, k); }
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
              EXPECT_EQ (r.later.lfoDepthHandleSide, 0);
              EXPECT_EQ (r.pressed.dragMode, DragMode::point);
          } },
        { "depth point, middle: default handles, pulled out", [] (Roll& r) { return r.depthPoint (2); }, middle,
          [] (Roll& r, int undo) {
              const auto p = r.lfo().depthPoints[2];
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
              EXPECT_EQ (r.overlayAtPress.draggedPart, 2);
              EXPECT_EQ (r.rig.sequence.getUndoDepth(), undo);
          } },
        { "phase chip: the wave mirrored", [] (Roll& r) { return r.o().upDownChip.getCentre(); }, left,
          [] (Roll& r, int undo) {
              EXPECT_NEAR (r.lfo().shapePoints[1].value, -1.0, 1e-9);
              EXPECT_EQ (r.rig.sequence.getUndoDepth(), undo + 1);
          } },
        { "shape chip: the LFO dialog's entry point", [] (Roll& r) { return r.o().shapeChip.getCentre(); }, left,
          [] (Roll& r, int undo) {
              const auto& log = r.rig->getKeys().commandLog;
              EXPECT_TRUE (!log.empty() && log.back() == "openLfoOnPointRange");
              EXPECT_EQ (r.rig.sequence.getUndoDepth(), undo);
          } },
        { "depth line away from points: a rate drag", [] (Roll& r) {
              const auto& n = r.rig->getLocalNotes().front();
              const float x = r.rig.view().beatToX (3.4);
              return juce::Point<float> (x, r.geo().depthLineY (n, 0, x));
          }, left,
          [] (Roll& r, int) {
              EXPECT_TRUE (r.later.lfoKnobDragging);
              EXPECT_EQ (r.overlayAtPress.draggedPart, 0);
          } },
        { "speed panel, empty area: a point added and dragged", [] (Roll& r) {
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
              EXPECT_EQ (r.lfo().speedPoints.size(), 2u);
              EXPECT_EQ (r.rig.sequence.getUndoDepth(), undo);
          } },
    };
    for (const auto& c : cases)
    {
        Roll r;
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
    lfo.depthPoints.push_back (point (1.0, 1.0));
    r.rig.sequence.setPitchLfoDepthPoints (r.id, 0, lfo.depthPoints);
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
    r.click ({ v.beatToX (5.8), v.pitchToY (64) + v.getRowHeight() * 0.5f });
    EXPECT_NE (r.pressed.lastTaker, 9);
}

TEST (LfoPresses, TheBracketCreatesAnLfoTheReleaseKeepsOrRemoves)
{
    struct Case
    {
        float pullPixels;
        bool kept;
    };
    for (const auto& c : { Case { 3.0f, false }, Case { 20.0f, true } })
    {
        Roll r (false);
        r.rig->getState().selection.primaryNoteId = r.id;
        // Two points only, so the primary note gets a bracket over its whole curve.
        r.rig.sequence.setPitchPoints (r.id, { point (0.0, 0.0), point (1.0, 0.0) });
        r.rig.tick();
        r.rig.paint();
        ASSERT_EQ (r.o().rangeButtons.size(), 1u);
        const auto at = r.o().rangeButtons.front().box.getCentre();
        const int undo = r.rig.sequence.getUndoDepth();
        r.rig.press (at);
        ASSERT_EQ (r.rig.sequence.findNote (r.id)->pitchLfos.size(), 1u) << "one LFO, grabbed";
        EXPECT_EQ (r.rig.sequence.getUndoDepth(), undo + 1);
        EXPECT_EQ (r.g().later.newLfoNoteId, r.id);
        EXPECT_FALSE (r.rig.sequence.findNote (r.id)->pitchLfos.front().generatedPoints.empty());
        const juce::Point<float> to (at.x, at.y - c.pullPixels);
        r.rig.dragTo (to);
        r.rig.release (to);
        EXPECT_EQ (r.rig.sequence.findNote (r.id)->pitchLfos.size(), c.kept ? 1u : 0u) << c.pullPixels;
        EXPECT_EQ (r.rig->getState().selectedLfoNote, c.kept ? r.id : -1) << c.pullPixels;
        if (c.kept)
            EXPECT_EQ (r.o().focusFade, 1.0f);
    }
}

// Releasing a depth-knob drag selects the LFO, gives it flat envelopes and makes its settings the
// next LFO's; a new LFO then takes its cycles per beat.
TEST (LfoPresses, KnobReleaseSelectsTheLfoAndRemembersItsSettings)
{
    Roll r;
    r.rig.sequence.setPitchLfoSpeedPoints (r.id, 0, {});
    r.rig.sequence.setPitchLfoCycles (r.id, 0, 6.0); // over 2 beats: 3 a beat
    r.rig.tick();
    r.rig.paint();
    const auto s = *r.geo().stemAnchor (r.rig->getLocalNotes().front(), 0);
    r.click ({ s.x, s.top + 2.0f });
    ASSERT_TRUE (r.later.lfoKnobDragging);
    EXPECT_FALSE (r.g().later.lfoKnobDragging);
    EXPECT_EQ (r.rig->getState().selectedLfoNote, r.id);
    EXPECT_EQ (r.lfo().speedPoints.size(), 2u);
    EXPECT_EQ (r.o().draggedNote, -1);
    EXPECT_TRUE (lastLfoDefaults().set);
    EXPECT_NEAR (lastLfoDefaults().cyclesPerBeat, 3.0, 1e-9);
    lastLfoDefaults() = {};
}

// The knob of an LFO on a selected note that is not the selected LFO still grabs its drag.
TEST (LfoPresses, KnobOfAnUnselectedLfoOnASelectedNote)
{
    Roll r;
    r.rig->getState().selectedLfoNote = r.rig->getState().selectedLfoIndex = -1;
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
        const juce::Point<float> outEnd (pos.x + 0.1f * (span.x1 - span.x0), pos.y - r.rig.view().getRowHeight() * 1.5f * 0.2f);
        const int undo = r.rig.sequence.getUndoDepth();
        r.click (outEnd, c.mods);
        const auto after = r.lfo().depthPoints[1];
        EXPECT_EQ (after.handlesBroken, c.broken);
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
