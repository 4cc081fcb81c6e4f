// The expression panel under the roll: its strip toggles by lane, the open slide on the roll's
// timer, the height drag, the tab row's scrolling, the ruler range, and the velocity lane's stems,
// press and sweep. Offscreen, through the roll's own press, drag and release handling.
#include "pianoroll/RollRig.h"
#include "model/CurveEvaluation.h"
#include "model/LfoRebuild.h"
#include "pianoroll/lfo/LfoDialog.h"
#include "support/ComponentPictures.h"
#include "support/WaitFor.h"
#include "pianoroll/core/RollGeometry.h"
#include "pianoroll/expression/ExpressionLayout.h"
#include "pianoroll/expression/ExpressionPaint.h"
#include "pianoroll/mouse/Gestures.h"
#include "settings/ThemeColours.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
struct Panel
{
    rollrig::RollRig rig { 1000, 700 };

    Panel() { rig.tick(); }
    ExpressionPanelState& p() { return rig->getNotePass().expression; }
    RollState& state() { return rig->getState(); }
    void click (juce::Point<float> at, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        rig.press (at, mods);
        rig.release (at);
        rig.paint();
    }
    void open()
    {
        rig->setExprPanelOpen (true);
        rig.paint();
    }
    juce::Point<float> stemAt (int id)
    {
        const auto* n = find (id);
        const auto lane = p().laneRect;
        return { rig.view().beatToX (n->startBeat), velocityToY (n->velocity, lane) };
    }
    const NoteData* find (int id)
    {
        for (const auto& n : rig->getLocalNotes())
            if (n.id == id)
                return &n;
        return nullptr;
    }
};
} // namespace

TEST (ExpressionPanel, EachLaneLaysOutItsOwnToggles)
{
    struct Case
    {
        int lane;
        bool snap, lock, rec, simp, strikeRelease;
    };
    const Case cases[] = {
        { expression::velocity, false, false, true, false, true },
        { expression::pressure, true, false, true, true, false },
        { expression::pan, true, false, true, true, false },
        { expression::automation, true, true, true, true, false },
    };
    for (const auto& c : cases)
    {
        Panel r;
        const int laneId = r.rig.sequence.addCCLane (74, "", 0);
        r.rig.tick();
        r.open();
        if (c.lane == expression::automation)
            r.click (r.p().ccTabRects.front().getCentre());
        else
            r.click (r.p().laneTabRects[(size_t) c.lane].getCentre());
        SCOPED_TRACE (c.lane);
        ASSERT_EQ (r.p().lane, c.lane);
        if (c.lane == expression::automation)
        {
            EXPECT_EQ (r.p().ccLaneId, laneId);
        }
        EXPECT_EQ (!r.p().snapToggleRect.isEmpty(), c.snap);
        EXPECT_EQ (!r.p().lockToggleRect.isEmpty(), c.lock);
        EXPECT_EQ (!r.p().recToggleRect.isEmpty(), c.rec);
        EXPECT_EQ (!r.p().simplifyToggleRect.isEmpty(), c.simp);
        EXPECT_EQ (!r.p().velocityModeRects[1].isEmpty(), c.strikeRelease);

        // Each shown toggle flips its flag; REC the current lane's arm.
        const bool armed = r.p().isArmed (r.state().ccLanesArmed);
        r.click (r.p().recToggleRect.getCentre());
        EXPECT_NE (r.p().isArmed (r.state().ccLanesArmed), armed);
        if (c.snap)
        {
            r.click (r.p().snapToggleRect.getCentre());
            EXPECT_TRUE (r.p().snap);
        }
        if (c.simp)
        {
            r.click (r.p().simplifyToggleRect.getCentre());
            const auto& log = r.rig->getKeys().commandLog;
            ASSERT_FALSE (log.empty());
            EXPECT_EQ (log.back(), c.lane == expression::automation ? "simplifyExpressionLane" : "openLaneSimplifyForNote");
        }
        if (c.strikeRelease)
        {
            r.click (r.p().velocityModeRects[1].getCentre());
            EXPECT_EQ (r.state().velocityLaneMode, 1);
        }
    }
}

// The tab opens the panel; the slide runs on the roll's timer over 170 ms of the roll's clock,
// the note area giving up round (smoothstep (a) x (lane height + 18)) as it goes.
TEST (ExpressionPanel, TheTabOpensItOverOneHundredSeventyMilliseconds)
{
    Panel r;
    r.rig.paint();
    const float closedHeight = r.rig.view().getNoteArea()[3];
    ASSERT_TRUE (r.p().laneRect.isEmpty());
    r.click (r.p().expressionTabRect.getCentre());
    EXPECT_TRUE (r.state().expressionPanelOpen);
    float last = 0.0f;
    for (int ms = 34; ms <= 170; ms += 34)
    {
        r.rig.advance (34);
        r.rig.tick();
        const float a = r.rig.view().expressionPanelReveal;
        EXPECT_NEAR (a, std::min (1.0f, (float) ms / 170.0f), 1.0e-4f) << ms;
        EXPECT_GT (a, last);
        last = a;
        EXPECT_FLOAT_EQ (closedHeight - r.rig.view().getNoteArea()[3],
                         (float) expression::revealedPixels (a, r.rig.view().expressionPanelHeight));
    }
    EXPECT_EQ (last, 1.0f);
    r.rig.paint();
    EXPECT_FALSE (r.p().laneRect.isEmpty());
    // Closing again.
    r.click (r.p().expressionTabRect.getCentre());
    EXPECT_FALSE (r.state().expressionPanelOpen);
}

TEST (ExpressionPanel, HeightDragStopsAtSixtyAndFourHundred)
{
    for (const float pull : { 2000.0f, -2000.0f, 30.0f })
    {
        Panel r;
        r.open();
        const float edge = r.p().rulerRect.getY();
        const int before = r.rig.view().expressionPanelHeight;
        r.rig.dragGesture ({ 500.0f, edge }, { 500.0f, edge - pull });
        const int expected = std::clamp (before + (int) pull, 60, 400);
        EXPECT_EQ (r.rig.view().expressionPanelHeight, expected) << pull;
    }
}

// With many automation lanes the row scrolls: a lane off the row's right end is brought into view
// once; scrolling by hand afterwards stays until the lane changes.
TEST (ExpressionPanel, AnOffScreenTabScrollsIntoViewOnce)
{
    Panel r;
    for (int i = 0; i < 12; ++i)
        r.rig.sequence.addCCLane (20 + i, "", i);
    r.rig.tick();
    r.open();
    ASSERT_GT (r.p().laneTabMaxScroll, 0.0f);
    EXPECT_EQ (r.p().tabScroll, 0.0f);
    const int lastId = r.rig->getModel().localCcLanes.back().id;
    r.p().lane = expression::automation;
    r.p().ccLaneId = lastId;
    r.rig.paint();
    const auto row = r.p().laneTabStripRect;
    EXPECT_GT (r.p().tabScroll, 0.0f);
    EXPECT_LE (r.p().ccTabRects.back().getRight(), row.getRight() + 0.5f) << "the selected tab is in view";
    EXPECT_GE (r.p().ccTabRects.back().getX(), row.getX() - 0.5f);

    // The wheel scrolls the row back; the next paints leave it there.
    r.rig.wheel (row.getCentre(), 100.0f);
    r.rig.paint();
    r.rig.paint();
    EXPECT_EQ (r.p().tabScroll, 0.0f);

    // Another lane: scrolled into view once more.
    r.p().ccLaneId = r.rig->getModel().localCcLanes[10].id;
    r.rig.paint();
    EXPECT_GT (r.p().tabScroll, 0.0f);
}

// A right-drag on the ruler of a note lane marks a time range of the current note: under 0.005 of
// the note nothing stays; a longer one selects the lane's points inside it.
TEST (ExpressionPanel, RulerRangeOfTheCurrentNote)
{
    struct Case
    {
        double from, to;
        bool kept;
    };
    for (const auto& c : { Case { 0.5, 0.502, false }, Case { 0.2, 0.8, true } })
    {
        Panel r;
        const int id = r.rig.addNote (60, 0.0, 8.0);
        PitchPoint a, b, m;
        a.time = 0.0;
        m.time = 0.5;
        b.time = 1.0;
        r.rig.sequence.setPressurePoints (id, { a, m, b });
        r.rig.tick();
        r.state().selection.primaryNoteId = id;
        r.open();
        r.click (r.p().laneTabRects[1].getCentre());
        const auto ruler = r.p().rulerRect;
        const auto xOf = [&] (double f) { return r.rig.view().beatToX (8.0 * f); };
        const auto alt = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier | juce::ModifierKeys::altModifier);
        r.rig.press ({ xOf (c.from), ruler.getCentreY() }, alt);
        r.rig.dragTo ({ xOf (c.to), ruler.getCentreY() });
        r.rig.release ({ xOf (c.to), ruler.getCentreY() });
        EXPECT_EQ (r.p().noteRangeActive, c.kept) << c.to;
        if (c.kept)
        {
            EXPECT_EQ (r.p().lanePointSelection, (std::set<int> { 1 }));
            EXPECT_EQ (r.p().lanePointSelectionNoteId, id);
        }
    }
}

TEST (ExpressionPanel, VelocityStemsChordsSelectionAndChops)
{
    Panel r;
    const int a = r.rig.addNote (60, 1.0, 1.0), b = r.rig.addNote (64, 1.0, 1.0), c = r.rig.addNote (67, 3.0, 2.0);
    r.rig.sequence.setVelocity (b, 40);
    r.rig.tick();
    const auto stemsOf = [&] {
        const auto stems = velocityStems (r.rig.view(), r.state(), r.rig->getLocalNotes());
        std::vector<int> ids;
        for (const auto& s : stems)
            ids.push_back (s.noteId);
        return ids;
    };
    EXPECT_EQ (stemsOf(), (std::vector<int> { a, c })) << "the chord shows one stem";
    r.state().selection.noteIds = { b };
    EXPECT_EQ (stemsOf(), (std::vector<int> { a, b, c }));
    r.state().selection.clear();

    // A chopped note: one stem per slice, scaled by the chop's velocity curve.
    r.rig.sequence.editNote (c, [] (NoteData& n) {
        n.chopOn = true;
        n.chop.cutPositions = { 0.0, 0.25, 0.5, 1.0 };
        PitchPoint lo, hi;
        lo.time = 0.0;
        lo.value = 0.5;
        hi.time = 1.0;
        hi.value = 0.5;
        n.chop.velocityPoints = { lo, hi };
    });
    r.rig.tick();
    const auto stems = velocityStems (r.rig.view(), r.state(), r.rig->getLocalNotes());
    std::vector<VelocityStem> slices;
    for (const auto& s : stems)
        if (s.noteId == c)
            slices.push_back (s);
    ASSERT_EQ (slices.size(), 3u);
    EXPECT_TRUE (slices[1].slice);
    EXPECT_EQ (slices[1].value, 50); // 100 x 0.5
    EXPECT_NEAR (slices[1].x, r.rig.view().beatToX (3.5), 0.01f);

    // Painted in the theme's note colour inside the lane.
    r.open();
    const auto image = r.rig.paint();
    const auto lane = r.p().laneRect;
    const float x = r.rig.view().beatToX (1.0);
    const auto head = image.getPixelAt ((int) std::lround (x), (int) std::lround (velocityToY (100, lane)));
    EXPECT_TRUE (rollrig::nearColour (head, juce::Colour (PianoColors::noteDefault()), 60))
        << head.toDisplayString (true).toStdString();
    r.rig.savePng (image, "velocity-lane");
}

// A press on a stem sets it (one undo step); a sweep from empty lane across the stems sets each it
// crosses to the pointer's height, and one undo restores them all.
TEST (ExpressionPanel, VelocityPressAndSweepAreOneUndoStepEach)
{
    Panel r;
    std::vector<int> ids;
    for (int i = 0; i < 4; ++i)
        ids.push_back (r.rig.addNote (60 + i, 1.0 + i, 1.0));
    r.rig.tick();
    r.open();
    const auto lane = r.p().laneRect;
    const auto& v = r.rig.view();

    int undo = r.rig.sequence.getUndoDepth();
    r.click ({ v.beatToX (1.0), velocityToY (30, lane) });
    EXPECT_EQ (r.rig.sequence.findNote (ids[0])->velocity, 30);
    EXPECT_EQ (r.rig.sequence.getUndoDepth(), undo + 1);

    undo = r.rig.sequence.getUndoDepth();
    const float y = velocityToY (90, lane);
    r.rig.dragGesture ({ v.beatToX (1.5), y }, { v.beatToX (4.2), y }, 40);
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ (r.rig.sequence.findNote (ids[(size_t) i])->velocity, 90) << i;
    EXPECT_EQ (r.rig.sequence.getUndoDepth(), undo + 1);
    r.rig.sequence.undo();
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ (r.rig.sequence.findNote (ids[(size_t) i])->velocity, 100) << i;
    EXPECT_EQ (r.rig.sequence.findNote (ids[0])->velocity, 30);
    EXPECT_FALSE (r.p().velocityDragging);
}

// A press on a stem sets its note alone however far the drag goes (entry 79, release velocity in the
// release lane); a press on empty lane paints every note it crosses (entry 69).
TEST (ExpressionPanel, AStemDragSetsOneNoteAndAnEmptyLaneDragPaintsAcross)
{
    struct Case
    {
        const char* what;
        bool onStem;
        int laneMode; // 1: release velocity
        int entry;
    } cases[] = {
        { "a stem's note alone", true, 0, 79 },
        { "a stem's release velocity alone", true, 1, 79 },
        { "painting across", false, 0, 69 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Panel r;
        std::vector<int> ids;
        for (int i = 0; i < 3; ++i)
            ids.push_back (r.rig.addNote (60 + i, 1.0 + i, 1.0));
        for (const int id : ids)
            r.rig.sequence.setReleaseVelocity (id, 64);
        r.rig.tick();
        r.open();
        r.state().velocityLaneMode = c.laneMode;
        r.rig.paint();
        const auto lane = r.p().laneRect;
        const auto& v = r.rig.view();
        const int untouched = c.laneMode == 1 ? 64 : 100;
        // On the head of the first note's stem, or midway between two stems above them.
        const juce::Point<float> from = c.onStem ? juce::Point<float> (v.beatToX (1.0), velocityToY (untouched, lane))
                                                 : juce::Point<float> (v.beatToX (1.5), velocityToY (120, lane));
        const float y = velocityToY (20, lane);
        r.rig.press (from);
        for (const double beat : { 1.6, 2.0, 2.5, 3.0, 3.2 })
        {
            r.rig.dragTo ({ v.beatToX (beat), y });
            EXPECT_EQ (r.rig->getMouse().gestures.lastDragTaker, c.entry) << beat;
        }
        r.rig.release ({ v.beatToX (3.2), y });
        const auto value = [&] (int id)
        {
            const auto n = r.rig.sequence.findNote (id);
            return c.laneMode == 1 ? n->releaseVelocity : n->velocity;
        };
        if (c.onStem)
        {
            EXPECT_EQ (value (ids[0]), 20) << "the pressed note follows the pointer's height";
            EXPECT_EQ (value (ids[1]), untouched);
            EXPECT_EQ (value (ids[2]), untouched);
        }
        else
        {
            EXPECT_EQ (value (ids[1]), 20);
            EXPECT_EQ (value (ids[2]), 20);
        }
    }
}

TEST (ExpressionPanel, ValueMaps)
{
    const juce::Rectangle<float> lane (0.0f, 100.0f, 500.0f, 220.0f);
    for (const double v : { 0.0, 0.25, 0.5, 1.0 })
        EXPECT_NEAR (expression::yToValue (expressionValueToY (v, lane), lane), v, 1.0e-6);
    EXPECT_EQ (expression::yToValue (lane.getBottom(), lane), 0.0); // the bottom eleventh is below 0
    EXPECT_NEAR (expression::deltaToValue (22.0f, lane), 0.11, 1.0e-9);
    EXPECT_EQ (expression::deltaToValue (22.0f, {}), 0.0);
    EXPECT_EQ (expression::valueStep (179.0f), 0.25);
    EXPECT_EQ (expression::valueStep (200.0f), 0.1);
    EXPECT_EQ (expression::valueStep (300.0f), 0.05);
    EXPECT_EQ (expression::revealedPixels (1.0f, 150), 168);
    EXPECT_EQ (expression::revealedPixels (0.5f, 150), 84);
}

namespace
{
PitchPoint pt (double t, double v)
{
    PitchPoint p;
    p.time = t;
    p.value = v;
    return p;
}

// A pressure lane 200 px high, 100 px a beat; notes of 4 beats from beat 1.
struct Lanes : Panel
{
    std::vector<int> ids;
    explicit Lanes (int notes = 1, int laneIndex = 1)
    {
        for (int i = 0; i < notes; ++i)
            ids.push_back (rig.addNote (60 + i * 4, 1.0, 4.0));
        rig.tick();
        auto& v = rig.view();
        v.zoomX = 100.0f / (v.getPixelsPerBeat() / v.zoomX);
        v.scrollX = 0.0f;
        v.expressionPanelHeight = 200;
        state().selection.primaryNoteId = ids.front();
        open();
        click (p().laneTabRects[(size_t) laneIndex].getCentre());
    }
    juce::Point<float> at (double t, double value)
    {
        return { rig.view().beatToX (1.0 + 4.0 * t), expressionValueToY (value, p().laneRect) };
    }
    std::vector<PitchPoint> points (int k = 0) { return rig.sequence.findNote (ids[(size_t) k])->pressurePoints; }
    void setPoints (std::vector<PitchPoint> list, int k = 0)
    {
        rig.sequence.setPressurePoints (ids[(size_t) k], std::move (list));
        rig.tick();
        rig.paint();
    }
};
const auto leftButton = juce::ModifierKeys::leftButtonModifier;
const auto altLeftButton = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);
} // namespace

TEST (ExpressionLaneEdits, AClickOnAnEmptySpanAddsAndDragsOnePoint)
{
    Lanes r;
    r.setPoints ({ pt (0.0, 0.9), pt (1.0, 0.9) });
    const int undo = r.rig.sequence.getUndoDepth();
    r.rig.press (r.at (0.5, 0.3));
    ASSERT_EQ (r.points().size(), 3u);
    EXPECT_EQ (r.rig.sequence.getUndoDepth(), undo + 1);
    EXPECT_EQ (r.p().lanePointSelection, (std::set<int> { 1 }));
    r.rig.dragTo (r.at (0.6, 0.7));
    r.rig.release (r.at (0.6, 0.7));
    ASSERT_EQ (r.points().size(), 3u);
    EXPECT_NEAR (r.points()[1].time, 0.6, 0.01);
    EXPECT_NEAR (r.points()[1].value, 0.7, 0.01);
    EXPECT_EQ (r.rig.sequence.getUndoDepth(), undo + 1) << "the press and its drag are one step";
    EXPECT_TRUE (r.rig.sequence.findNote (r.ids[0])->pressureEdited);
}

// With three notes selected one click paints the point onto each (re-valuing a point within 0.002);
// one undo takes all three away.
TEST (ExpressionLaneEdits, OneClickPaintsEverySelectedNoteInOneStep)
{
    Lanes r (3);
    r.state().selection.noteIds = { r.ids[0], r.ids[1], r.ids[2] };
    for (int k = 0; k < 2; ++k)
        r.setPoints ({ pt (0.0, 0.9), pt (1.0, 0.9) }, k);
    r.setPoints ({ pt (0.0, 0.9), pt (0.501, 0.2), pt (1.0, 0.9) }, 2);
    const int undo = r.rig.sequence.getUndoDepth();
    r.click (r.at (0.5, 0.3));
    EXPECT_EQ (r.rig.sequence.getUndoDepth(), undo + 1);
    ASSERT_EQ (r.points (0).size(), 3u);
    EXPECT_EQ (r.points (1).size(), 3u);
    ASSERT_EQ (r.points (2).size(), 3u) << "re-valued, not added";
    EXPECT_NEAR (r.points (0)[1].value, 0.3, 0.01);
    EXPECT_NEAR (r.points (2)[1].value, r.points (0)[1].value, 1e-9);
    EXPECT_NEAR (r.points (1)[1].value, r.points (0)[1].value, 1e-9);
    r.rig.sequence.undo();
    EXPECT_EQ (r.points (0).size(), 2u);
    EXPECT_EQ (r.points (1).size(), 2u);
    EXPECT_NEAR (r.points (2)[1].value, 0.2, 1e-9);
}

// SNAP in a 200 px lane: a new point's value in steps of 0.1 and its time on the grid; with Alt
// it lands where the pointer is.
TEST (ExpressionLaneEdits, SnapStepsValuesByTheLaneHeightAndAltFreesThem)
{
    for (const bool alt : { false, true })
    {
        Lanes r;
        r.click (r.p().snapToggleRect.getCentre());
        ASSERT_TRUE (r.p().snap);
        r.setPoints ({ pt (0.0, 0.9), pt (1.0, 0.9) });
        r.click (r.at (0.53, 0.437), alt ? altLeftButton : leftButton);
        ASSERT_EQ (r.points().size(), 3u);
        const auto p = r.points()[1];
        if (alt)
        {
            EXPECT_NEAR (p.value, 0.437, 0.01);
            EXPECT_NEAR (p.time, 0.53, 0.005);
        }
        else
        {
            EXPECT_NEAR (p.value, 0.4, 1e-9);
            EXPECT_NEAR (1.0 + 4.0 * p.time, r.rig->snapBeat (1.0 + 4.0 * 0.53), 1e-9) << "on the roll's grid";
            EXPECT_GT (std::abs (p.time - 0.53), 0.001);
        }
    }
}

TEST (ExpressionLaneEdits, APointStopsBeforeItsNeighbourAndTheMultiDragKeepsTheOrder)
{
    {
        Lanes r;
        r.setPoints ({ pt (0.0, 0.5), pt (0.3, 0.5), pt (0.6, 0.5), pt (1.0, 0.5) });
        r.rig.dragGesture (r.at (0.3, 0.5), r.at (0.9, 0.5));
        EXPECT_NEAR (r.points()[1].time, 0.599, 1e-9);
    }
    {
        // Points 1 and 2 selected, 3 not: dragged right they stop 0.001 before point 3, in order.
        Lanes r;
        r.setPoints ({ pt (0.0, 0.2), pt (0.2, 0.4), pt (0.3, 0.6), pt (0.5, 0.8), pt (1.0, 0.2) });
        r.p().lanePointSelection = { 1, 2 };
        r.p().lanePointSelectionNoteId = r.ids[0];
        r.rig.paint();
        r.rig.dragGesture (r.at (0.2, 0.4), r.at (0.6, 0.4), 12);
        const auto after = r.points();
        ASSERT_EQ (after.size(), 5u);
        EXPECT_NEAR (after[2].time, 0.499, 1e-9);
        EXPECT_NEAR (after[1].time, 0.399, 1e-9);
        EXPECT_NEAR (after[1].value, 0.4, 0.01) << "the second drag still moves the same points";
        EXPECT_NEAR (after[3].time, 0.5, 1e-12);
        for (size_t i = 1; i < after.size(); ++i)
            EXPECT_LT (after[i - 1].time, after[i].time);
        // Dragged again: still points 1 and 2.
        r.rig.dragGesture (r.at (0.399, 0.4), r.at (0.2, 0.4), 6);
        EXPECT_NEAR (r.points()[1].time, 0.2, 0.01);
        EXPECT_NEAR (r.points()[3].time, 0.5, 1e-12);
    }
}

// Alt on a segment bends it: both handles aim at the grab point, a grab near an end counts as 5 %.
TEST (ExpressionLaneEdits, AltDragOnASegmentAimsBothHandles)
{
    struct Case
    {
        double grab, expectedU;
    };
    for (const auto& c : { Case { 0.5, 0.5 }, Case { 0.01, 0.05 } })
    {
        Lanes r;
        r.setPoints ({ pt (0.0, 0.2), pt (1.0, 0.2) });
        const int undo = r.rig.sequence.getUndoDepth();
        r.rig.press (r.at (0.5, 0.2), altLeftButton);
        EXPECT_TRUE (r.p().bendDragging);
        r.rig.dragTo (r.at (c.grab, 0.8));
        r.rig.release (r.at (c.grab, 0.8));
        const auto pts = r.points();
        EXPECT_NEAR (pts[0].handleOutX, c.expectedU, 1e-6);
        EXPECT_NEAR (pts[1].handleInX, c.expectedU - 1.0, 1e-6);
        EXPECT_NEAR (pts[0].handleOutY, 0.6, 0.01);
        EXPECT_NEAR (pts[1].handleInY, 0.6, 0.01);
        EXPECT_TRUE (pts[0].handlesBroken && pts[1].handlesBroken);
        EXPECT_EQ (r.rig.sequence.getUndoDepth(), undo + 1);
    }
}

// Deleting every point of an expression lane keeps two: the indices go from the highest down.
TEST (ExpressionLaneEdits, DeletingEveryPointKeepsTheFirstTwo)
{
    Lanes r;
    r.setPoints ({ pt (0.0, 0.5), pt (0.5, 0.4), pt (1.0, 0.3) });
    r.p().lanePointSelection = { 0, 1, 2 };
    r.p().lanePointSelectionNoteId = r.ids[0];
    r.rig.paint();
    r.click (r.at (0.5, 0.4), juce::ModifierKeys::rightButtonModifier);
    ASSERT_FALSE (r.rig.shownMenus.empty());
    r.rig.chooseMenuItem (1);
    const auto left = r.points();
    ASSERT_EQ (left.size(), 2u);
    EXPECT_EQ (left[0].time, 0.0);
    EXPECT_EQ (left[1].time, 0.5);
}

// An Alt click on a bent segment that does not move straightens it: the handles facing into it
// go, and each end stays broken only while its handle on the far side is left.
TEST (ExpressionLaneEdits, AnAltClickOnASegmentStraightensIt)
{
    Lanes r;
    auto middle = pt (0.5, 0.4), last = pt (1.0, 0.4);
    middle.handleInX = -0.1;
    middle.handleInY = 0.05;
    middle.handleOutX = 0.1;
    middle.handleOutY = 0.02;
    last.handleInX = -0.1;
    last.handleInY = 0.02;
    middle.handlesBroken = last.handlesBroken = true;
    r.setPoints ({ pt (0.0, 0.4), middle, last });
    const int undo = r.rig.sequence.getUndoDepth();
    r.click (r.at (0.75, 0.41), altLeftButton);
    const auto pts = r.points();
    ASSERT_EQ (pts.size(), 3u);
    EXPECT_EQ (pts[1].handleOutX, 0.0);
    EXPECT_EQ (pts[1].handleOutY, 0.0);
    EXPECT_EQ (pts[2].handleInX, 0.0);
    EXPECT_EQ (pts[2].handleInY, 0.0);
    EXPECT_DOUBLE_EQ (pts[1].handleInX, -0.1) << "the far handle stays";
    EXPECT_TRUE (pts[1].handlesBroken);
    EXPECT_FALSE (pts[2].handlesBroken);
    EXPECT_EQ (r.rig.sequence.getUndoDepth(), undo + 1) << "the press's one step";
}

TEST (ExpressionLaneEdits, RightClickSparesTheFirstPointAndTwoPointLanes)
{
    const auto right = juce::ModifierKeys::rightButtonModifier;
    struct Case
    {
        std::vector<PitchPoint> points;
        double t;
        size_t after;
    };
    const Case cases[] = {
        { { pt (0.0, 0.5), pt (0.5, 0.5), pt (1.0, 0.5) }, 0.0, 3u }, // the first point
        { { pt (0.0, 0.5), pt (1.0, 0.5) }, 1.0, 2u },                // a two-point lane
        { { pt (0.0, 0.5), pt (0.5, 0.5), pt (1.0, 0.5) }, 0.5, 2u }, // a middle point goes
    };
    for (const auto& c : cases)
    {
        Lanes r;
        r.setPoints (c.points);
        r.click (r.at (c.t, 0.5), right);
        EXPECT_EQ (r.points().size(), c.after) << c.t;
    }
}

// The point menu's texts, read back from the menu shown, and what each choice does.
TEST (ExpressionLaneEdits, ThePointMenu)
{
    const auto right = juce::ModifierKeys::rightButtonModifier;
    Lanes r;
    r.setPoints ({ pt (0.0, 0.5), pt (0.25, 0.6), pt (0.5, 0.4), pt (0.75, 0.3), pt (1.0, 0.5) });
    r.p().lanePointSelection = { 1, 2, 3 };
    r.p().lanePointSelectionNoteId = r.ids[0];
    r.rig.paint();
    const auto texts = [&] {
        juce::StringArray out;
        juce::PopupMenu::MenuItemIterator it (r.rig.shownMenus.back().menu);
        while (it.next())
            if (!it.getItem().isSeparator)
                out.add (it.getItem().text);
        return out;
    };
    r.click (r.at (0.5, 0.4), right);
    ASSERT_FALSE (r.rig.shownMenus.empty());
    EXPECT_EQ (texts(), juce::StringArray ({ "Delete 3 points", "Add LFO...", "Simplify 3 points  (Ctrl+Q)", "Adjust Timing..." }));
    for (juce::PopupMenu::MenuItemIterator it (r.rig.shownMenus.back().menu); it.next();)
        EXPECT_TRUE (it.getItem().isSeparator || it.getItem().isEnabled) << it.getItem().text << ": what it opens is in the roll";
    r.rig.chooseMenuItem (5);
    EXPECT_EQ (r.rig->getKeys().commandLog.back(), "openExpressionSimplify");

    // One point (the first, which a right click does not delete): copy its value, paste it onto two.
    r.p().lanePointSelection = { 0 };
    r.click (r.at (0.0, 0.5), right);
    EXPECT_EQ (texts(), juce::StringArray ({ "Delete 1 point", "Copy value (64)", "Adjust Timing..." }));
    r.rig.chooseMenuItem (2);
    EXPECT_NEAR (r.p().copiedValue, 0.5, 1e-9);
    r.p().lanePointSelection = { 2, 3 };
    r.click (r.at (0.5, 0.4), right);
    EXPECT_EQ (texts(), juce::StringArray ({ "Delete 2 points", "Paste value (64) to 2 points", "Add LFO...", "Adjust Timing..." }));
    const int undo = r.rig.sequence.getUndoDepth();
    r.rig.chooseMenuItem (3);
    ASSERT_EQ (r.points().size(), 5u);
    EXPECT_NEAR (r.points()[2].value, 0.5, 1e-9);
    EXPECT_NEAR (r.points()[3].value, 0.5, 1e-9);
    EXPECT_EQ (r.rig.sequence.getUndoDepth(), undo + 1);

    // Delete the two.
    r.click (r.at (0.5, 0.5), right);
    r.rig.chooseMenuItem (1);
    EXPECT_EQ (r.points().size(), 3u);
    EXPECT_TRUE (r.p().lanePointSelection.empty());
}

// The pointer resting near a point of the current or a selected note rings that point (the one a
// press there would take); farther than 10 px, over a note that is neither, or gone from the roll,
// no ring is left. Over a lane tab, the tab brightens.
TEST (ExpressionLaneEdits, TheHoveredPointIsRingedUntilThePointerLeavesIt)
{
    Lanes r (3);
    r.state().selection.noteIds = { r.ids[0], r.ids[1] }; // the third note is not selected
    for (int k = 0; k < 3; ++k)
        r.setPoints ({ pt (0.0, 0.2 + 0.05 * k), pt (0.5, 0.5 + 0.15 * k), pt (1.0, 0.2) }, k);
    const auto lane = r.p().laneRect;
    const auto bare = r.rig.paint();
    const auto ringChanged = [&] (const juce::Image& image, juce::Point<float> at) {
        int changed = 0;
        for (int a = 0; a < 16; ++a)
        {
            const float angle = juce::MathConstants<float>::twoPi * (float) a / 16.0f;
            const auto q = at + juce::Point<float> (std::cos (angle), std::sin (angle)) * 6.0f;
            changed += rollrig::nearColour (rollrig::pixel (image, q.x, q.y), rollrig::pixel (bare, q.x, q.y), 12) ? 0 : 1;
        }
        return changed;
    };
    struct Case
    {
        const char* what;
        juce::Point<float> offset;
        int note; // whose point 1 the pointer is near
        int noteId, index;
    };
    const Case cases[] = {
        { "3 px from the current note's point", { 3.0f, 0.0f }, 0, r.ids[0], 1 },
        { "a selected note's point", { 0.0f, -4.0f }, 1, r.ids[1], 1 },
        { "an unselected note's point", { 0.0f, 0.0f }, 2, -1, -1 },
        { "11 px away", { 11.0f, 0.0f }, 0, -1, -1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto point = r.at (0.5, 0.5 + 0.15 * c.note);
        r.rig->mouseMove (r.rig.mouseAt (point + c.offset));
        EXPECT_EQ (r.p().hoverNoteId, c.noteId);
        EXPECT_EQ (r.p().hoverPointIndex, c.index);
        const auto image = r.rig.paint();
        if (c.noteId == r.ids[0])
            r.rig.savePng (image, "hover-ring.png");
        if (c.noteId >= 0)
            EXPECT_GE (ringChanged (image, point), 12) << "a ring of 6 px round the point";
        else
            EXPECT_EQ (ringChanged (image, r.at (0.5, 0.5)), 0) << "no ring round the current note's point";
    }

    r.rig->mouseMove (r.rig.mouseAt (r.at (0.5, 0.5)));
    EXPECT_GE (ringChanged (r.rig.paint(), r.at (0.5, 0.5)), 12);
    r.rig->mouseExit (r.rig.mouseAt ({ -5.0f, -5.0f }));
    EXPECT_EQ (r.p().hoverNoteId, -1);
    EXPECT_EQ (ringChanged (r.rig.paint(), r.at (0.5, 0.5)), 0) << "leaving the roll takes the ring away";

    // A press on the ringed point drags it and the ring goes with the release.
    r.rig->mouseMove (r.rig.mouseAt (r.at (0.5, 0.5)));
    r.rig.dragGesture (r.at (0.5, 0.5), r.at (0.55, 0.6), 4);
    EXPECT_EQ (r.p().hoverNoteId, -1);
    EXPECT_NEAR (r.points()[1].value, 0.6, 0.02);

    // The slide tab, not shown, brightens under the pointer.
    const auto tab = r.p().laneTabRects[(size_t) expression::slide];
    const auto tabBefore = r.rig.paint();
    r.rig->mouseMove (r.rig.mouseAt (tab.getCentre()));
    const auto tabAfter = r.rig.paint();
    const auto corner = tab.getTopLeft() + juce::Point<float> (4.0f, tab.getHeight() * 0.5f);
    EXPECT_GT (rollrig::pixel (tabAfter, corner.x, corner.y).getBrightness(), rollrig::pixel (tabBefore, corner.x, corner.y).getBrightness())
        << "the tab under the pointer is brighter";
    ASSERT_TRUE (lane.contains (r.at (0.5, 0.5)));
    r.rig.savePng (tabAfter, "hover.png");
}

// Whoever follows the panel hears of its area only when it really changes.
TEST (ExpressionPanel, TheAreaNoticeComesOnlyForAChange)
{
    Panel panel;
    auto& roll = *panel.rig;
    std::vector<juce::Rectangle<int>> heard;
    roll.onExpressionPanelAreaChanged = [&] (juce::Rectangle<int> r) { heard.push_back (r); };
    const juce::Rectangle<int> a (10, 500, 900, 120);
    roll.setExpressionPanelArea (a);
    roll.setExpressionPanelArea (a);
    ASSERT_EQ (heard.size(), 1u);
    EXPECT_EQ (heard[0], a);
    for (const auto& changed : {a.withX (11), a.withY (501), a.withWidth (901), a.withHeight (121)})
    {
        roll.setExpressionPanelArea (changed);
        EXPECT_EQ (heard.back(), changed);
    }
    EXPECT_EQ (heard.size(), 5u);

    roll.onExpressionPanelAreaChanged = nullptr;
    roll.setExpressionPanelArea (a);
    EXPECT_EQ (roll.getExpressionPanelArea(), a) << "stored without a callback";

    // Through the paint: the same place twice is one notice; opening the panel moves it.
    heard.clear();
    roll.onExpressionPanelAreaChanged = [&] (juce::Rectangle<int> r) { heard.push_back (r); };
    panel.rig.paint();
    panel.rig.paint();
    ASSERT_EQ (heard.size(), 1u);
    EXPECT_EQ (heard[0], panel.p().stripRect.toNearestInt()) << "the strip while closed";
    panel.open();
    panel.rig.paint();
    ASSERT_EQ (heard.size(), 2u);
    EXPECT_GT (heard[1].getHeight(), heard[0].getHeight()) << "the open panel with its lane";
    EXPECT_TRUE (heard[1].contains (panel.p().laneRect.toNearestInt().getCentre()));
}

// The lane's LFO callers, fed as presses: the point menu's "Add LFO..." opens the LFO Generator from
// the lowest to the highest selected point, the one on a segment opens it on that segment, and a
// right press on the lane's LFO shows its menu, whose Delete is one undo step.
TEST (ExpressionLaneEdits, TheLfoCallersOpenTheDialogAndTheLfoMenu)
{
    const auto right = juce::ModifierKeys::rightButtonModifier;
    Lanes r;
    const std::vector<PitchPoint> lane { pt (0.0, 0.5), pt (0.25, 0.6), pt (0.5, 0.4), pt (0.75, 0.3), pt (1.0, 0.5) };
    r.setPoints (lane);
    const auto& e = r.state().laneLfoEdit;
    const auto closeDialog = [&] {
        juce::Component::SafePointer<juce::Component> open (r.rig->getLfoDialog());
        ASSERT_NE (open, nullptr);
        r.rig->getLfoDialog()->onCancel();
        EXPECT_TRUE (testenv::waitFor ([&] { return open == nullptr; }));
        EXPECT_EQ (r.points(), lane) << "Cancel gives the lane back";
        r.rig.paint();
    };

    r.p().lanePointSelection = { 1, 2, 3 };
    r.p().lanePointSelectionNoteId = r.ids[0];
    r.rig.paint();
    r.click (r.at (0.5, 0.4), right);
    r.rig.chooseMenuItem (4);
    ASSERT_NE (r.rig->getLfoDialog(), nullptr);
    EXPECT_TRUE (e.active && !e.isCcLane);
    EXPECT_EQ (e.noteId, r.ids[0]);
    EXPECT_EQ (e.lane, 1) << "pressure";
    EXPECT_EQ (std::make_pair (e.firstPoint, e.lastPoint), std::make_pair (1, 3));
    closeDialog();

    // On the segment between the last two points, away from both.
    r.p().lanePointSelection.clear();
    r.click (r.at (0.875, evaluateUnitCurve (lane, 0.875)), right);
    ASSERT_FALSE (r.rig.shownMenus.empty());
    EXPECT_EQ (r.rig.shownMenus.back().menu.getNumItems(), 1);
    r.rig.chooseMenuItem (1);
    ASSERT_NE (r.rig->getLfoDialog(), nullptr);
    EXPECT_EQ (std::make_pair (e.firstPoint, e.lastPoint), std::make_pair (3, 4));
    closeDialog();

    ExprLfo lfo;
    lfo.lane = 0;
    lfo.startTime = 0.25;
    lfo.endTime = 0.75;
    r.rig.sequence.addExprLfo (r.ids[0], lfo);
    r.rig.tick();
    r.rig.paint();
    const size_t menusBefore = r.rig.shownMenus.size();
    r.click (r.at (0.6, 0.95), right);
    ASSERT_EQ (r.rig.shownMenus.size(), menusBefore + 1);
    juce::StringArray texts;
    for (juce::PopupMenu::MenuItemIterator it (r.rig.shownMenus.back().menu); it.next();)
        if (!it.getItem().isSeparator)
            texts.add (it.getItem().text);
    EXPECT_EQ (texts, juce::StringArray ({ "Edit LFO", "Bake LFO to Points", "Delete LFO" }));
    const int undo = r.rig.sequence.getUndoDepth();
    r.rig.chooseMenuItem (3);
    EXPECT_TRUE (r.rig.sequence.findNote (r.ids[0])->exprLfos.empty());
    EXPECT_EQ (r.rig.sequence.getUndoDepth(), undo + 1);
}

// The roll's LFO display switched off drops the dashes of the note's pressure LFO and nothing else.
TEST (ExpressionLaneEdits, TheLfoDisplaySwitchedOffDropsTheLanesLfoDashes)
{
    Lanes r;
    r.setPoints ({ pt (0.0, 0.5), pt (0.25, 0.5), pt (0.75, 0.5), pt (1.0, 0.5) });
    ExprLfo lfo;
    lfo.lane = 0;
    lfo.startTime = 0.25;
    lfo.endTime = 0.75;
    lfo.startAnchor = 1;
    lfo.endAnchor = 2;
    lfo.depth = 2.0;
    lfo.cycles = 2.0;
    lfo.shapePoints = { pt (0.0, 0.0), pt (0.25, 1.0), pt (0.75, -1.0), pt (1.0, 0.0) };
    ASSERT_TRUE (rebuildExprLfo (lfo, r.points()));
    r.rig.sequence.addExprLfo (r.ids[0], lfo);
    r.rig.tick();

    const auto shown = r.rig.paint();
    r.rig->setLfoDisplay (false);
    const auto hidden = r.rig.paint();
    r.rig.savePng (shown, "pressure-lane-lfo-dashes.png");
    r.rig.savePng (hidden, "pressure-lane-lfo-dashes-off.png");
    const auto lane = r.p().laneRect;
    const auto differing = [&] (float from, float to)
    { return testenv::differingColumns (shown, hidden, (int) from, (int) to, { (int) lane.getY(), (int) lane.getBottom() }); };
    const float a = r.at (0.25, 0.0).x, b = r.at (0.75, 0.0).x;
    EXPECT_GT (differing (a, b + 1.0f), (int) (b - a) / 3) << "the dashes went";
    EXPECT_EQ (differing ((float) r.rig.view().keyColumnWidth, a - 2.0f), 0);
    EXPECT_EQ (differing (b + 2.0f, lane.getRight()), 0);
}
