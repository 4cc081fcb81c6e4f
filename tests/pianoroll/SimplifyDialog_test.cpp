// The point-budget simplify panel: the slider's ends and clamped clicks, reports only on a change,
// the switches reported with the unchanged budget and remembered by the roll, the top-strip move
// kept inside the roll, plain Enter and Esc, and the painted slider following the budget.

#include "pianoroll/RollRig.h"

#include "model/LfoGeneration.h"
#include "pianoroll/dialogs/SimplifyDialog.h"
#include "settings/ThemeColours.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace quillotone;

namespace
{
// Drives the point-budget panel with made-up mouse and key events, first on its own and then
// opened by a roll. The tests on a bare Panel count what its callbacks report; those on a roll
// read the note or CC lane back from the sequence, because a preview is written there while the
// panel is still open. Click places come from getHits() once the panel has been painted. Closing
// is checked after pump() has run the message loop, and a dialog pointer taken earlier is stale
// from then on. The last part hands the panel to a shared suite as two rows.
void pump() { juce::MessageManager::getInstance()->runDispatchLoopUntil (20); }

// The point is in the component's own coordinates. Press position equals event position, both
// times are equal and the dragged flag is false, so no single event tells how far a drag has gone:
// the dialog has to remember its own press. Passing {} as modifiers gives the event of a released
// button.
juce::MouseEvent eventOn (juce::Component& c, juce::Point<float> p, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, p, mods, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, p, now, 1, false);
}

juce::Image paintOf (juce::Component& c)
{
    // At least one pixel each way, since a component without a size would otherwise ask for an
    // empty image.
    juce::Image image (juce::Image::ARGB, std::max (1, c.getWidth()), std::max (1, c.getHeight()), true);
    juce::Graphics g (image);
    c.paintEntireComponent (g, true);
    return image;
}

void click (SimplifyDialog& d, juce::Point<float> p)
{
    d.mouseDown (eventOn (d, p));
    d.mouseUp (eventOn (d, p, {}));
}

// A panel at scale 1 with every report counted.
struct Panel
{
    // Declared before the counters its callbacks write to. The callbacks capture this, so a Panel
    // must stay where it was built and not be copied.
    SimplifyDialog d;
    std::vector<int> previews;
    int applied = 0, cancelled = 0;

    explicit Panel (int maximum)
    {
        // Maximum and budget are plain fields: setting them reports nothing, so previews starts
        // empty. The start value 8 differs from the first budget the slider test clicks (2), which
        // makes that first click a change.
        d.maximumBudget = maximum;
        d.budget = 8;
        d.setSize (SimplifyDialog::baseWidth, SimplifyDialog::baseHeight);
        d.onBudgetChanged = [this] (int b) { previews.push_back (b); };
        d.onApply = [this] { ++applied; };
        d.onCancel = [this] { ++cancelled; };
        // Painted once here so that the tests can read getHits() straight after construction.
        paintOf (d);
    }
};

// A lane of n points on the first of two selected notes, shown in the roll's pressure lane.
struct LaneSketch
{
    rollrig::RollRig rig;
    int a = -1, b = -1;

    // Needs n of at least 2, as the times are i / (n - 1): with n = 3 they are 0, 0.5 and 1, while
    // n = 1 would divide zero by zero. The second note stays without points, so a selection of two
    // notes holds just one lane.
    explicit LaneSketch (int n)
    {
        a = rig.addNote (60, 0.0, 2.0);
        b = rig.addNote (64, 2.0, 1.0);
        std::vector<PitchPoint> lane ((size_t) n);
        for (int i = 0; i < n; ++i)
            lane[(size_t) i].time = i / (n - 1.0), lane[(size_t) i].value = 0.5 + 0.4 * std::sin (i * 0.7);
        rig.sequence.setPressurePoints (a, lane);
        // The roll works on its own copy of the notes, which has to be refreshed after the
        // sequence is written directly.
        rig->resyncFromSequence();
        rig->getState().selection.noteIds = { a, b };
        rig->getKeys().lanes.panelOpen = true;
        rig->getKeys().lanes.shownKind = RollLanes::pressure;
    }
};
} // namespace

TEST (SimplifyPanel, SliderEndsClampAndReportOnlyChanges)
{
    Panel p (64);
    const auto slider = p.d.getHits().slider;
    ASSERT_FALSE (slider.isEmpty());
    const float y = slider.getCentreY();
    struct Row { float x; int budget; };
    // The value runs from 2 at x = 20 to 64 at x = 320, so x = 170 gives 2 + 150 / 300 x 62 = 33.
    // The rows one pixel inside the hit area's ends lie beyond that travel and must clamp to 2 and
    // 64.
    for (const auto& row : { Row { 20.0f, 2 }, Row { 320.0f, 64 }, Row { slider.getX() + 1.0f, 2 }, Row { slider.getRight() - 1.0f, 64 },
                             Row { 170.0f, 33 } })
    {
        click (p.d, { row.x, y });
        EXPECT_EQ (p.d.budget, row.budget) << row.x;
    }
    EXPECT_EQ (p.previews, (std::vector<int> { 2, 64, 2, 64, 33 })) << "a click on the value already there reports nothing";

    // A drag inside one value step (300 px over 62 steps) reports once at most.
    p.previews.clear();
    // One step is about 4.8 px wide. The drag ends at 172, which is 2 + 152 / 300 x 62 = 33.4 and
    // still rounds to 33.
    p.d.mouseDown (eventOn (p.d, { 170.0f, y }));
    for (const float x : { 170.5f, 171.0f, 171.5f, 172.0f })
        p.d.mouseDrag (eventOn (p.d, { x, y }));
    p.d.mouseUp (eventOn (p.d, { 172.0f, y }, {}));
    EXPECT_TRUE (p.previews.empty()) << "still 33";
    p.d.mouseDown (eventOn (p.d, { 170.0f, y }));
    // 180 gives 35.07 and 181 gives 35.27: the value jumps from 33 to 35 on the first move and
    // then stays, so a single report is expected and 34 is never seen.
    for (const float x : { 180.0f, 180.5f, 181.0f })
        p.d.mouseDrag (eventOn (p.d, { x, y }));
    p.d.mouseUp (eventOn (p.d, { 181.0f, y }, {}));
    EXPECT_EQ (p.previews, std::vector<int> { 35 });
    EXPECT_FALSE (p.d.sliderDragging);
}

TEST (SimplifyPanel, SwitchesReportTheUnchangedBudget)
{
    Panel p (64);
    // Set behind the slider's back and unreported, so the three entries expected in previews below
    // can come from the switches alone.
    p.d.budget = 17;
    click (p.d, p.d.getHits().removeBeziers.getCentre());
    EXPECT_TRUE (p.d.removeBeziers);
    EXPECT_FALSE (p.d.roundToSemitone);
    click (p.d, p.d.getHits().roundToSemitone.getCentre());
    EXPECT_TRUE (p.d.roundToSemitone);
    click (p.d, p.d.getHits().removeBeziers.getCentre().translated (60.0f, 0.0f)); // the label half takes the click too
    EXPECT_FALSE (p.d.removeBeziers);
    EXPECT_EQ (p.previews, (std::vector<int> { 17, 17, 17 }));
    EXPECT_EQ (p.d.budget, 17);
    // Both counters only go up from 0, so a sum of 0 means that neither callback ran.
    EXPECT_EQ (p.applied + p.cancelled, 0);

    click (p.d, p.d.getHits().apply.getCentre());
    click (p.d, p.d.getHits().cancel.getCentre());
    click (p.d, p.d.getHits().close.getCentre());
    EXPECT_EQ (p.applied, 1);
    // Two, because the cancel button and the close button both end in onCancel.
    EXPECT_EQ (p.cancelled, 2);
}

TEST (SimplifyPanel, PlainEnterAndEscOnly)
{
    Panel p (64);
    struct Row { juce::KeyPress key; bool taken; int applied, cancelled; };
    const auto shift = juce::ModifierKeys::shiftModifier, ctrl = juce::ModifierKeys::ctrlModifier;
    // The rows run in order on one panel and the counts are running totals: the Esc row expects
    // applied to be 1 still, left over from the Enter row before it.
    for (const auto& row : { Row { juce::KeyPress (juce::KeyPress::returnKey, shift, 0), false, 0, 0 },
                             Row { juce::KeyPress (juce::KeyPress::returnKey, ctrl, 0), false, 0, 0 },
                             Row { juce::KeyPress (juce::KeyPress::escapeKey, shift, 0), false, 0, 0 },
                             Row { juce::KeyPress ('a'), false, 0, 0 },
                             Row { juce::KeyPress (juce::KeyPress::returnKey), true, 1, 0 },
                             Row { juce::KeyPress (juce::KeyPress::escapeKey), true, 1, 1 } })
    {
        EXPECT_EQ (p.d.keyPressed (row.key), row.taken) << row.key.getTextDescription();
        EXPECT_EQ (p.applied, row.applied) << row.key.getTextDescription();
        EXPECT_EQ (p.cancelled, row.cancelled) << row.key.getTextDescription();
    }
    p.d.onApply = nullptr;
    EXPECT_TRUE (p.d.keyPressed (juce::KeyPress (juce::KeyPress::returnKey))) << "taken with nothing to call";
}

// The slider's filled part and thumb follow the budget in the painted panel.
TEST (SimplifyPanel, PaintedSliderFollowsTheBudget)
{
    Panel p (64);
    const auto slider = p.d.getHits().slider;
    const int y = (int) slider.getCentreY();
    // A point a quarter of the way along the travel, taking the travel as the hit area less 7 px
    // at each end. It lies well clear of the thumb at both budgets, so the pixel shows either the
    // fill or the bare track.
    const int quarter = (int) (slider.getX() + 7.0f + 0.25f * (slider.getWidth() - 14.0f));
    p.d.budget = 2;
    const auto low = paintOf (p.d);
    p.d.budget = 64;
    const auto high = paintOf (p.d);
    const auto accent = juce::Colour (PianoColors::accent());
    // Sum of the three channel differences, from 0 to 765. The channels are bytes but are promoted
    // to int before subtracting, so a negative difference is kept and abs works.
    const auto distance = [] (juce::Colour a, juce::Colour b)
    { return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue()); };
    EXPECT_LT (distance (high.getPixelAt (quarter, y), accent), distance (low.getPixelAt (quarter, y), accent))
        << "filled up to the value at 64, bare track at 2";
    // The comparison above would pass on a difference of one level; this asks that the bare track
    // is plainly not the accent colour.
    EXPECT_GT (distance (low.getPixelAt (quarter, y), accent), 60);
    rollrig::RollRig rig;
    rig.savePng (high, "simplify-panel-64.png");
}

TEST (SimplifyPanelOnRoll, AThreePointLaneStartsAtTwoAndTheSwitchesAreRemembered)
{
    LaneSketch s (3);
    s.rig->openExpressionSimplify();
    auto* d = s.rig->getSimplifyDialog();
    ASSERT_NE (d, nullptr);
    EXPECT_EQ (d->maximumBudget, 3);
    EXPECT_EQ (d->budget, 2) << "round (0.75 x 3)";
    // Opening the panel already previews: the sequence holds the reduced lane before anything has
    // been clicked.
    EXPECT_EQ (s.rig.sequence.findNote (s.a)->pressurePoints.size(), 2u);
    paintOf (*d);
    click (*d, d->getHits().roundToSemitone.getCentre());
    EXPECT_EQ (d->budget, 2);
    // The roll stores the switches and the budget when they are reported, not on Apply. That is
    // why they outlive the Esc below, which restores only the points.
    EXPECT_TRUE (s.rig->getState().lastSimplifyRoundToSemitone);
    EXPECT_EQ (s.rig->getState().lastSimplifyBudget, 2);
    EXPECT_TRUE (d->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    pump();
    EXPECT_EQ (s.rig->getSimplifyDialog(), nullptr);
    EXPECT_EQ (s.rig.sequence.findNote (s.a)->pressurePoints.size(), 3u);

    s.rig->openExpressionSimplify();
    ASSERT_NE (s.rig->getSimplifyDialog(), nullptr);
    EXPECT_TRUE (s.rig->getSimplifyDialog()->roundToSemitone) << "remembered across openings";
    EXPECT_FALSE (s.rig->getSimplifyDialog()->removeBeziers);
    s.rig->cancelSimplifyDialog();
    pump();
}

// The switches reach the previewed curves: handles kept or dropped, values rounded, the budget the same.
TEST (SimplifyPanelOnRoll, TheSwitchesShapeThePreview)
{
    LaneSketch s (3);
    std::vector<PitchPoint> lane (30);
    for (size_t i = 0; i < lane.size(); ++i)
    {
        lane[i].time = (double) i / 29.0;
        // The values cycle through 0.3, 0.5, 0.7 and 0.9, none of them whole, and each point has a
        // handle. Both checks below therefore start from the opposite of what the switches must
        // bring about.
        lane[i].value = 0.3 + 0.6 * (double) (i % 4) / 3.0;
        lane[i].handleOutX = 0.004;
        lane[i].handleOutY = 0.02;
    }
    s.rig.sequence.setPressurePoints (s.a, lane);
    s.rig->resyncFromSequence();
    // Has to be set before opening, as the panel takes its starting budget from the remembered
    // one.
    s.rig->getState().lastSimplifyBudget = 10;
    s.rig->openExpressionSimplify();
    auto* d = s.rig->getSimplifyDialog();
    ASSERT_NE (d, nullptr);
    ASSERT_FALSE (d->removeBeziers);
    ASSERT_FALSE (d->roundToSemitone);
    // Returns a copy, so a result kept in a variable stays as it was when the sequence changes
    // later.
    const auto shown = [&] { return s.rig.sequence.findNote (s.a)->pressurePoints; };
    const auto hasHandles = [] (const std::vector<PitchPoint>& points)
    { return std::any_of (points.begin(), points.end(), [] (const PitchPoint& p) { return p.handleOutX != 0.0 || p.handleOutY != 0.0; }); };
    const auto allWhole = [] (const std::vector<PitchPoint>& points)
    { return std::all_of (points.begin(), points.end(), [] (const PitchPoint& p) { return p.value == std::round (p.value); }); };
    EXPECT_LE (shown().size(), 10u);
    EXPECT_TRUE (hasHandles (shown()));
    EXPECT_FALSE (allWhole (shown()));

    paintOf (*d);
    click (*d, d->getHits().removeBeziers.getCentre());
    EXPECT_FALSE (hasHandles (shown()));
    EXPECT_LE (shown().size(), 10u);
    click (*d, d->getHits().roundToSemitone.getCentre());
    EXPECT_TRUE (allWhole (shown()));
    EXPECT_EQ (d->budget, 10);
    // Taken before Enter, so the comparison after closing shows that Apply keeps exactly the
    // previewed points and does not reduce them a second time.
    const auto previewed = shown();
    EXPECT_TRUE (d->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    pump();
    EXPECT_EQ (s.rig->getSimplifyDialog(), nullptr);
    EXPECT_EQ (shown(), previewed);
    EXPECT_TRUE (s.rig->getState().lastSimplifyRemoveBeziers);
    EXPECT_TRUE (s.rig->getState().lastSimplifyRoundToSemitone);
}

// An LFO laid over a CC lane keeps its anchor points through every preview and comes back whole
// on Cancel; Apply keeps it on the reduced lane.
TEST (SimplifyPanelOnRoll, ACcLaneLfoKeepsItsAnchorsAndComesBackOnCancel)
{
    LaneSketch s (3);
    std::vector<PitchPoint> points (40);
    for (size_t i = 0; i < points.size(); ++i)
        points[i].time = 0.1 * (double) i, points[i].value = 0.5 + 0.3 * std::sin ((double) i * 0.8);
    const int laneId = s.rig.sequence.addCCLane (1, "Mod", 0);
    s.rig.sequence.setCCLanePoints (laneId, points);
    CCLaneLfo lfo;
    // Anchors are indices into the lane's points, here the ones at times 1.1 and 2.6. A reduction
    // that drops points before an anchor shifts its index, so the record must be renumbered with
    // every preview.
    lfo.startAnchor = 11;
    lfo.endAnchor = 26;
    lfo.startTime = points[11].time;
    lfo.endTime = points[26].time;
    lfo.startValue = points[11].value;
    lfo.endValue = points[26].value;
    lfo.shapePoints = { PitchPoint { 0.0, 0.0 }, PitchPoint { 0.5, 1.0 }, PitchPoint { 1.0, 0.0 } };
    {
        CCAutomationLane lane;
        lane.points = points;
        lfo.generatedPoints = generateCCLaneLfoPoints (lfo, lane);
    }
    ASSERT_FALSE (lfo.generatedPoints.empty());
    s.rig.sequence.addCCLaneLfo (laneId, lfo);
    auto& lanes = s.rig->getKeys().lanes;
    lanes.shownKind = RollLanes::cc;
    lanes.shownCCLane = laneId;
    s.rig->getModel().resyncCCLanes (s.rig.sequence);
    // A full copy of the lane with its LFO record, taken after all setup. The undo depth below is
    // read at the same point, so the setup's own steps do not count against the panel.
    const auto before = *s.rig.sequence.findCCLane (laneId);
    ASSERT_EQ (before.lfos.size(), 1u);
    const int depth = s.rig.sequence.getUndoDepth();

    s.rig->openCCLaneSimplify();
    auto* d = s.rig->getSimplifyDialog();
    ASSERT_NE (d, nullptr);
    for (const int budget : { 4, 2, 12 })
    {
        SCOPED_TRACE (budget);
        // Asks the roll directly instead of going through the slider. Budget 2 is the hard case,
        // as both anchors must survive it.
        s.rig->applySimplifyBudget (budget);
        const auto now = *s.rig.sequence.findCCLane (laneId);
        EXPECT_LT (now.points.size(), points.size());
        ASSERT_EQ (now.lfos.size(), 1u) << "the record survives the reduction";
        const auto& l = now.lfos[0];
        // Checked before the casts below: a negative index turned into size_t would become a huge
        // one and read outside the vector.
        ASSERT_GE (l.startAnchor, 0);
        ASSERT_GE (l.endAnchor, 0);
        // Compared by time, since the index of the same point differs between the full and the
        // reduced lane.
        EXPECT_DOUBLE_EQ (now.points[(size_t) l.startAnchor].time, points[11].time);
        EXPECT_DOUBLE_EQ (now.points[(size_t) l.endAnchor].time, points[26].time);
        EXPECT_FALSE (l.generatedPoints.empty());
        EXPECT_TRUE (std::is_sorted (now.points.begin(), now.points.end(), [] (const PitchPoint& a, const PitchPoint& b) { return a.time < b.time; }));
    }
    EXPECT_TRUE (d->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    pump();
    EXPECT_EQ (*s.rig.sequence.findCCLane (laneId), before) << "points and LFO record as they were";
    EXPECT_EQ (s.rig.sequence.getUndoDepth(), depth);

    s.rig->openCCLaneSimplify();
    s.rig->applySimplifyBudget (6);
    const auto previewed = *s.rig.sequence.findCCLane (laneId);
    ASSERT_NE (s.rig->getSimplifyDialog(), nullptr);
    EXPECT_TRUE (s.rig->getSimplifyDialog()->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    pump();
    EXPECT_EQ (*s.rig.sequence.findCCLane (laneId), previewed);
    EXPECT_EQ (previewed.lfos.size(), 1u);
    // The previews and Apply together make one undo step, and the single undo below must bring
    // back both points and LFO.
    EXPECT_EQ (s.rig.sequence.getUndoDepth(), depth + 1);
    s.rig.sequence.undo();
    EXPECT_EQ (*s.rig.sequence.findCCLane (laneId), before);
}

// The primary note's lane is simplified with the selection's, also when it is not selected itself.
TEST (SimplifyPanelOnRoll, ThePrimaryNoteJoinsWhenNotSelected)
{
    LaneSketch s (10);
    s.rig->getState().selection.noteIds = { s.b };
    s.rig->getState().selection.primaryNoteId = s.a;
    s.rig->openExpressionSimplify();
    auto* d = s.rig->getSimplifyDialog();
    ASSERT_NE (d, nullptr);
    // Counts the notes that have points: the selected note has none, so the one counted is the
    // primary.
    EXPECT_EQ (d->noteCount, 1);
    EXPECT_EQ (d->pointCount, 10);
    EXPECT_LT (s.rig.sequence.findNote (s.a)->pressurePoints.size(), 10u);
    s.rig->cancelSimplifyDialog();
    pump();
    EXPECT_EQ (s.rig.sequence.findNote (s.a)->pressurePoints.size(), 10u);
}

TEST (SimplifyPanelOnRoll, TheTopStripMovesThePanelOnlyInsideTheRoll)
{
    LaneSketch s (40);
    s.rig->openExpressionSimplify();
    auto* d = s.rig->getSimplifyDialog();
    ASSERT_NE (d, nullptr);
    // Centred across the 1000 px roll, (1000 - 340) / 2 = 330, with its middle at 72 % of the 600
    // px height: 432 - 98 = 334.
    EXPECT_EQ (d->getBounds(), juce::Rectangle<int> (330, (int) std::nearbyint (0.72 * 600) - 98, 340, 196));
    paintOf (*d);
    const juce::Point<float> strip { 100.0f, 8.0f };
    struct Row { float dx, dy; juce::Point<int> at; };
    // Each row starts where the last one left the panel. After the second it sits in the far
    // corner at (660, 404), so moving by (-30, -40) gives (630, 364).
    for (const auto& row : { Row { -2000.0f, -2000.0f, { 0, 0 } }, Row { 5000.0f, 5000.0f, { 1000 - 340, 600 - 196 } },
                             Row { -30.0f, -40.0f, { 630, 364 } } })
    {
        d->mouseDown (eventOn (*d, strip));
        d->mouseDrag (eventOn (*d, strip.translated (row.dx, row.dy)));
        EXPECT_EQ (d->getPosition(), row.at) << row.dx;
        d->mouseUp (eventOn (*d, strip.translated (row.dx, row.dy), {}));
    }
    // Released: a drag starting on a switch moves nothing.
    const auto at = d->getPosition();
    const auto option = d->getHits().removeBeziers.getCentre();
    d->mouseDown (eventOn (*d, option));
    d->mouseDrag (eventOn (*d, option.translated (-200.0f, -200.0f)));
    d->mouseUp (eventOn (*d, option, {}));
    EXPECT_EQ (d->getPosition(), at);
    EXPECT_TRUE (d->removeBeziers);
    s.rig.savePng (s.rig.paint(), "simplify-panel-on-roll.png");
    s.rig->cancelSimplifyDialog();
    pump();
}

//==================================================================================================
// The panel in the rules every note tool dialog shares, on the pressure lane of the selected notes
// and on a CC lane shown in the lane editor; it takes Esc and Enter itself.
#include "ToolDialogSuite.h"

namespace toolsuite
{
namespace
{
// Needs n of at least 2 for the times to run from 0 to 1. The phase gives each note a different
// curve, and the handles are there for the panel to keep or drop.
std::vector<PitchPoint> wavyLane (int n, double phase)
{
    std::vector<PitchPoint> lane ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        auto& p = lane[(size_t) i];
        p.time = i / (n - 1.0);
        p.value = 0.5 + 0.4 * std::sin (i * 0.55 + phase);
        p.handleOutX = 0.005;
        p.handleOutY = 0.01;
    }
    return lane;
}

// Moves the real slider to one of three budgets; step must be 0 to 2. The function returns void
// because the fatal ASSERT macros need that, and a failure leaves only this function, not the test
// that called it.
void changeBudget (DialogSketch& s, int step)
{
    static constexpr int budgets[] = { 20, 6, 12 };
    auto* d = s.rig->getSimplifyDialog();
    ASSERT_NE (d, nullptr);
    paintOf (*d);
    // The slider's x for the budget, pressed as the mouse gives it.
    const float s1 = (float) d->getWidth() / (float) SimplifyDialog::baseWidth;
    // The slider's mapping turned round, with its 20 px margins scaled along with the panel. At
    // base width and a maximum of 40, budget 20 gives 20 + 18 / 38 x 300 = 162. The maximum must
    // be above 2, or this divides by zero.
    const float x = 20.0f * s1 + (float) (budgets[step] - 2) / (float) (d->maximumBudget - 2) * ((float) d->getWidth() - 40.0f * s1);
    click (*d, { x, d->getHits().slider.getCentreY() });
    ASSERT_EQ (d->budget, budgets[step]);
}

// The lambdas capture cc by value, as they are called long after this function has returned.
DialogRow row (const char* name, bool cc)
{
    DialogRow row;
    row.name = name;
    row.prepare = [cc] (DialogSketch& s)
    {
        auto& lanes = s.rig->getKeys().lanes;
        lanes.panelOpen = true;
        if (cc)
        {
            const int lane = s.rig.sequence.addCCLane (1, "Mod", 0);
            s.rig.sequence.setCCLanePoints (lane, wavyLane (40, 0.0));
            lanes.shownKind = RollLanes::cc;
            lanes.shownCCLane = lane;
        }
        else
        {
            for (size_t i = 0; i < 4; ++i)
                s.rig.sequence.setPressurePoints (s.ids[i], wavyLane (40, (double) i));
            lanes.shownKind = RollLanes::pressure;
        }
        // Notes and CC lanes are refreshed separately, and the row may have changed either.
        s.rig->resyncFromSequence();
        s.rig->getModel().resyncCCLanes (s.rig.sequence);
    };
    row.open = [cc] (DialogSketch& s)
    {
        if (cc)
            s.rig->openCCLaneSimplify();
        else
            s.rig->openExpressionSimplify();
    };
    // Looked up anew at each call, so the suite sees null once the panel has closed.
    row.dialog = [] (DialogSketch& s) -> juce::Component* { return s.rig->getSimplifyDialog(); };
    row.change = changeBudget;
    row.apply = [] (DialogSketch& s) { EXPECT_TRUE (s.rig->getSimplifyDialog()->keyPressed (juce::KeyPress (juce::KeyPress::returnKey))); };
    return row;
}
} // namespace

// The row's name becomes part of the test's name, so names must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P (Simplify, ToolDialogSuite, ::testing::Values (row ("pressure", false), row ("cc", true)),
                          [] (const auto& info) { return std::string (info.param.name); });
} // namespace toolsuite
