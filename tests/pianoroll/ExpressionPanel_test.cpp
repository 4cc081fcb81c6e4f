// The expression panel under the roll: its strip toggles by lane, the open slide on the roll's
// timer, the height drag, the tab row's scrolling, the ruler range, and the velocity lane's stems,
// press and sweep. Offscreen, through the roll's own press, drag and release handling.
#include "pianoroll/RollRig.h"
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
            EXPECT_EQ (log.back(), c.lane == expression::automation ? "openLaneSimplify" : "openExpressionSimplify");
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
