// The automation lane of the expression panel: clicks that add points and the curve they paint,
// single and group drags against their neighbours, deletions that spare the last point, and the
// point menu of a selection. Offscreen, through the roll's own press, drag and release handling.
#include "pianoroll/RollRig.h"
#include "pianoroll/core/RollGeometry.h"
#include "model/LfoRebuild.h"
#include "model/MusicHelpers.h"
#include "pianoroll/expression/CcLaneMenus.h"
#include "pianoroll/expression/ExpressionPaint.h"
#include "settings/ToolCatalog.h"
#include "pianoroll/lfo/LfoDialog.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "support/ComponentPictures.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
const auto leftButton = juce::ModifierKeys::leftButtonModifier;
const auto rightButton = juce::ModifierKeys::rightButtonModifier;
constexpr juce::uint32 laneGreen = 0xFF22C55Eu;

AutomationPoint at (double beat, double value)
{
    AutomationPoint p;
    p.time = beat;
    p.value = value;
    return p;
}

// An LFO segment from beat 1 to 3 anchored on the lane's first two points, one cycle of its shape.
CCLaneLfo lfoOverFirstSegment()
{
    CCLaneLfo lfo;
    lfo.startTime = 1.0;
    lfo.endTime = 3.0;
    lfo.startAnchor = 0;
    lfo.endAnchor = 1;
    lfo.shapePoints = { at (0.0, 0.5), at (0.25, 1.0), at (0.75, 0.0), at (1.0, 0.5) };
    return lfo;
}

// One CC lane shown in a 200 px panel, 80 px a beat from beat 0.
struct AutoLane
{
    rollrig::RollRig rig { 1000, 700 };
    int laneId = -1;

    AutoLane()
    {
        laneId = rig.sequence.addCCLane (74, "", 0);
        rig.tick();
        auto& v = rig.view();
        v.zoomX = 80.0f / (v.getPixelsPerBeat() / v.zoomX);
        v.scrollX = 0.0f;
        v.expressionPanelHeight = 200;
        rig->setExprPanelOpen (true);
        rig.paint();
        const auto& p = this->p();
        EXPECT_EQ (p.ccTabLaneIds.size(), 1u);
        click (p.ccTabRects.front().getCentre());
        EXPECT_EQ (this->p().ccLaneId, laneId);
    }
    ExpressionPanelState& p() { return rig->getNotePass().expression; }
    void click (juce::Point<float> pos, juce::ModifierKeys mods = leftButton)
    {
        rig.press (pos, mods);
        rig.release (pos);
        rig.paint();
    }
    void drag (juce::Point<float> from, juce::Point<float> to)
    {
        rig.press (from);
        rig.dragTo (to);
        rig.release (to);
        rig.paint();
    }
    juce::Point<float> pos (double beat, double value) { return { rig.view().beatToX (beat), expressionValueToY (value, p().laneRect) }; }
    std::vector<AutomationPoint> points() { return rig.sequence.findCCLane (laneId)->points; }
    void setPoints (std::vector<AutomationPoint> list)
    {
        rig.sequence.setCCLanePoints (laneId, std::move (list));
        rig.tick();
        rig.paint();
    }
};

// Whether the lane's curve (its green stroke) crosses the column at x within 2 px of y.
bool curveNear (const juce::Image& image, float x, float y)
{
    for (int dy = -2; dy <= 2; ++dy)
    {
        const auto c = image.getPixelAt ((int) x, (int) std::lround (y) + dy);
        if ((int) c.getGreen() - std::max ((int) c.getRed(), (int) c.getBlue()) > 40)
            return true;
    }
    return false;
}
} // namespace

TEST (AutomationLane, TheFirstClickDrawsALineAcrossAndTheSecondASpanWithFlatEnds)
{
    AutoLane r;
    const auto lane = r.p().laneRect;
    const float left = (float) r.rig.view().keyColumnWidth + 6.0f, right = lane.getRight() - 6.0f;
    auto image = r.rig.paint();
    EXPECT_FALSE (curveNear (image, right, r.pos (0.0, 0.5).y)) << "an empty lane draws no curve";

    r.click (r.pos (4.0, 0.5));
    ASSERT_EQ (r.points().size(), 1u);
    EXPECT_NEAR (r.points()[0].time, 4.0, 0.02);
    EXPECT_NEAR (r.points()[0].value, 0.5, 0.01);
    image = r.rig.paint();
    for (const float x : { left, r.pos (2.0, 0.5).x, r.pos (8.0, 0.5).x, right })
        EXPECT_TRUE (curveNear (image, x, r.pos (0.0, 0.5).y)) << x;

    r.click (r.pos (8.0, 0.2));
    ASSERT_EQ (r.points().size(), 2u);
    image = r.rig.paint();
    r.rig.savePng (image, "automation-lane-two-points.png");
    const float y0 = r.pos (0.0, 0.5).y, y1 = r.pos (0.0, 0.2).y, ymid = r.pos (0.0, 0.35).y;
    EXPECT_TRUE (curveNear (image, left, y0)) << "flat before the first point";
    EXPECT_FALSE (curveNear (image, left, y1));
    EXPECT_TRUE (curveNear (image, r.pos (6.0, 0.0).x, ymid)) << "the span between the points";
    EXPECT_TRUE (curveNear (image, right, y1)) << "flat after the last point";
    EXPECT_FALSE (curveNear (image, right, y0));
    // The two points are drawn in the lane colour (the second, just added, is the selected one).
    EXPECT_EQ (image.getPixelAt ((int) r.pos (4.0, 0.5).x, (int) r.pos (4.0, 0.5).y).getARGB(), laneGreen);
}

TEST (AutomationLane, ADraggedPointStopsBeforeItsNeighboursAndTheLastGoesAnywhereLater)
{
    struct Case
    {
        int index;
        double toBeat, expected;
    };
    const Case cases[] = {
        { 0, 4.0, 2.999 },  // not past the next point
        { 1, 0.5, 1.001 },  // not past the previous point
        { 2, 10.5, 10.5 },  // the last point has no upper limit
        { 0, -2.0, 0.0 },   // never below beat 0
    };
    for (const auto& c : cases)
    {
        AutoLane r;
        r.setPoints ({ at (1.0, 0.5), at (3.0, 0.5), at (5.0, 0.5) });
        const auto before = r.points();
        r.drag (r.pos (before[(size_t) c.index].time, 0.5), r.pos (c.toBeat, 0.5));
        const auto after = r.points();
        ASSERT_EQ (after.size(), 3u);
        EXPECT_NEAR (after[(size_t) c.index].time, c.expected, 1.0e-6) << c.index << " to " << c.toBeat;
        for (int i = 0; i < 3; ++i)
            if (i != c.index)
            {
                EXPECT_EQ (after[(size_t) i].time, before[(size_t) i].time) << "the others stay";
            }
    }
}

TEST (AutomationLane, ASelectedGroupStopsAtAnUnselectedNeighbourAndAtBeatZero)
{
    struct Case
    {
        std::vector<double> beats;
        std::set<int> selection;
        int grabbed;
        double byBeats;
        std::vector<double> expected;
    };
    const Case cases[] = {
        { { 1, 2, 3, 4, 5 }, { 1, 2 }, 1, 3.0, { 1, 2.999, 3.999, 4, 5 } },
        { { 1, 2, 3, 4, 5 }, { 1, 2 }, 2, -4.0, { 1, 1.001, 2.001, 4, 5 } },
        { { 0.5, 1, 3 }, { 0, 1 }, 0, -3.0, { 0, 0.5, 3 } },
        { { 0.5, 1, 3 }, { 1, 2 }, 2, 6.0, { 0.5, 7, 9 } },
    };
    for (const auto& c : cases)
    {
        AutoLane r;
        std::vector<AutomationPoint> list;
        for (const double b : c.beats)
            list.push_back (at (b, 0.5));
        r.setPoints (list);
        r.p().ccPointSelection = c.selection;
        r.p().ccPointSelectionLaneId = r.laneId;
        const double from = c.beats[(size_t) c.grabbed];
        r.drag (r.pos (from, 0.5), r.pos (from + c.byBeats, 0.5));
        const auto after = r.points();
        ASSERT_EQ (after.size(), c.expected.size());
        for (size_t i = 0; i < after.size(); ++i)
            EXPECT_NEAR (after[i].time, c.expected[i], 1.0e-6) << "point " << i << " of the drag by " << c.byBeats;
    }
}

TEST (AutomationLane, RightClickAndDoubleClickNeverDeleteTheLastPoint)
{
    AutoLane r;
    r.setPoints ({ at (1.0, 0.5), at (3.0, 0.7) });
    const int undo = r.rig.sequence.getUndoDepth();
    r.click (r.pos (3.0, 0.7), rightButton);
    ASSERT_EQ (r.points().size(), 1u);
    EXPECT_EQ (r.rig.sequence.getUndoDepth(), undo + 1);
    EXPECT_TRUE (r.rig.shownMenus.empty()) << "a lone point's right click deletes, no menu";

    r.click (r.pos (1.0, 0.5), rightButton);
    EXPECT_EQ (r.points().size(), 1u);
    EXPECT_EQ (r.rig.sequence.getUndoDepth(), undo + 1) << "the spared point records no step";
    r.rig.doubleClick (r.pos (1.0, 0.5));
    r.rig.paint();
    EXPECT_EQ (r.points().size(), 1u);

    r.setPoints ({ at (1.0, 0.5), at (3.0, 0.7) });
    r.rig.doubleClick (r.pos (3.0, 0.7));
    r.rig.paint();
    ASSERT_EQ (r.points().size(), 1u);
    EXPECT_NEAR (r.points()[0].time, 1.0, 1.0e-9);
}

TEST (AutomationLane, TheMenuOfASelectionOfPoints)
{
    AutoLane r;
    r.setPoints ({ at (1.0, 0.5), at (2.0, 0.25), at (3.0, 0.75), at (4.0, 0.5) });
    const auto texts = [&] {
        juce::StringArray out;
        juce::PopupMenu::MenuItemIterator it (r.rig.shownMenus.back().menu);
        while (it.next())
            if (!it.getItem().isSeparator)
                out.add (it.getItem().text + "#" + juce::String (it.getItem().itemID));
        return out;
    };
    r.p().ccPointSelection = { 1, 2 };
    r.p().ccPointSelectionLaneId = r.laneId;
    r.click (r.pos (2.0, 0.25), rightButton);
    ASSERT_EQ (r.rig.shownMenus.size(), 1u);
    EXPECT_EQ (texts(), juce::StringArray ({ "Delete 2 points#1", "Add LFO...#4" }));
    ASSERT_EQ (r.points().size(), 4u) << "the menu's right click deletes nothing itself";

    // A value copied before is offered for pasting onto the selection, in one undo step.
    r.p().ccCopiedValue = 1.0;
    r.click (r.pos (3.0, 0.75), rightButton);
    ASSERT_EQ (r.rig.shownMenus.size(), 2u);
    EXPECT_EQ (texts(), juce::StringArray ({ "Delete 2 points#1", "Paste value (127) to 2 points#3", "Add LFO...#4" }));
    const int undo = r.rig.sequence.getUndoDepth();
    r.rig.chooseMenuItem (3);
    EXPECT_EQ (r.points()[1].value, 1.0);
    EXPECT_EQ (r.points()[2].value, 1.0);
    EXPECT_EQ (r.points()[0].value, 0.5);
    EXPECT_EQ (r.rig.sequence.getUndoDepth(), undo + 1);

    r.click (r.pos (3.0, 1.0), rightButton);
    r.rig.chooseMenuItem (1);
    const auto left = r.points();
    ASSERT_EQ (left.size(), 2u);
    EXPECT_EQ (left[0].time, 1.0);
    EXPECT_EQ (left[1].time, 4.0);
    EXPECT_TRUE (r.p().ccPointSelection.empty());
    EXPECT_EQ (r.rig.sequence.getUndoDepth(), undo + 2);
}

// Deleting every point of a lane keeps one: the indices go from the highest down while two or
// more are left.
TEST (AutomationLane, DeletingEveryPointKeepsTheFirst)
{
    AutoLane r;
    r.setPoints ({ at (1.0, 0.5), at (2.0, 0.25), at (3.0, 0.75) });
    r.p().ccPointSelection = { 0, 1, 2 };
    r.p().ccPointSelectionLaneId = r.laneId;
    r.click (r.pos (2.0, 0.25), rightButton);
    ASSERT_EQ (r.rig.shownMenus.size(), 1u);
    const int undo = r.rig.sequence.getUndoDepth();
    r.rig.chooseMenuItem (1);
    const auto left = r.points();
    ASSERT_EQ (left.size(), 1u);
    EXPECT_EQ (left[0].time, 1.0);
    EXPECT_EQ (r.rig.sequence.getUndoDepth(), undo + 1);
}

TEST (AutomationLane, AClickWithSnapLandsOnTheGridAndTheValueStepAndAltFreesIt)
{
    AutoLane r;
    r.p().snap = true;
    r.rig.paint();
    const double beat = 2.07;
    const double snapped = r.rig->snapBeat (beat);
    ASSERT_GT (std::abs (snapped - beat), 0.02) << "the roll's snap moves this beat";
    r.click (r.pos (beat, 0.53));
    ASSERT_EQ (r.points().size(), 1u);
    EXPECT_NEAR (r.points()[0].time, snapped, 1.0e-9);
    EXPECT_NEAR (r.points()[0].value, 0.5, 1.0e-9) << "a 200 px lane steps by 0.1";

    r.click (r.pos (5.07, 0.53), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier));
    ASSERT_EQ (r.points().size(), 2u);
    EXPECT_NEAR (r.points()[1].time, 5.07, 0.02);
    EXPECT_NEAR (r.points()[1].value, 0.53, 0.01);
}

// An Alt click on a segment that does not move straightens it, and the ends' broken flags follow
// what is left on their far sides.
TEST (AutomationLane, AnAltClickOnASegmentStraightensIt)
{
    AutoLane r;
    auto a = at (1.0, 0.3), b = at (3.0, 0.3);
    a.handleOutX = 0.5;
    a.handleOutY = 0.02;
    b.handleInX = -0.5;
    b.handleInY = 0.02;
    b.handleOutX = 0.4;
    b.handleOutY = 0.1;
    a.handlesBroken = b.handlesBroken = true;
    r.setPoints ({ a, b, at (5.0, 0.6) });
    r.click (r.pos (2.0, 0.31), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier));
    const auto pts = r.points();
    ASSERT_EQ (pts.size(), 3u);
    EXPECT_FALSE (pts[0].hasHandles());
    EXPECT_FALSE (pts[0].handlesBroken);
    EXPECT_EQ (pts[1].handleInX, 0.0);
    EXPECT_EQ (pts[1].handleInY, 0.0);
    EXPECT_DOUBLE_EQ (pts[1].handleOutX, 0.4);
    EXPECT_TRUE (pts[1].handlesBroken) << "its out handle is left";
}

TEST (AutomationLane, AltBendsASegmentPullsAHandleAndABoxSelects)
{
    const auto altLeft = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);
    {
        // Alt on the curve between two points: both ends broken, the bend aims both handles in beats.
        AutoLane r;
        r.setPoints ({ at (1.0, 0.2), at (3.0, 0.2), at (5.0, 0.6) });
        const int undo = r.rig.sequence.getUndoDepth();
        r.rig.press (r.pos (2.0, 0.2), altLeft);
        EXPECT_TRUE (r.p().ccBendDragging);
        EXPECT_EQ (r.p().ccPointSelection, (std::set<int> { 0, 1 }));
        r.rig.dragTo (r.pos (1.5, 0.8));
        r.rig.release (r.pos (1.5, 0.8));
        const auto pts = r.points();
        EXPECT_NEAR (pts[0].handleOutX, 0.5, 0.02) << "u = 0.25 of the two-beat span";
        EXPECT_NEAR (pts[1].handleInX, -1.5, 0.02);
        EXPECT_NEAR (pts[0].handleOutY, 0.6, 0.01);
        EXPECT_TRUE (pts[0].handlesBroken && pts[1].handlesBroken);
        EXPECT_FALSE (pts[2].hasHandles());
        EXPECT_EQ (r.rig.sequence.getUndoDepth(), undo + 1);
        EXPECT_FALSE (r.p().anyCcGesture());
    }
    // Alt or the middle button on a point without handles pulls one out towards the pointer; the
    // middle button's pair mirrors, Alt's out-handle goes alone.
    for (const auto& [mods, mirrored] : { std::pair { altLeft, false }, std::pair { juce::ModifierKeys (juce::ModifierKeys::middleButtonModifier), true } })
    {
        AutoLane r;
        r.setPoints ({ at (1.0, 0.5), at (3.0, 0.5) });
        r.rig.press (r.pos (3.0, 0.5), mods);
        EXPECT_TRUE (r.p().ccHandleDragging);
        r.rig.dragTo (r.pos (3.5, 0.7));
        r.rig.release (r.pos (3.5, 0.7));
        const auto pts = r.points();
        EXPECT_NEAR (pts[1].handleOutX, 0.5, 0.02) << mirrored;
        EXPECT_NEAR (pts[1].handleOutY, 0.2, 0.01) << mirrored;
        EXPECT_NEAR (pts[1].handleInX, mirrored ? -0.5 : 0.0, 0.02) << mirrored;
        EXPECT_EQ (pts[1].handlesBroken, !mirrored);
        EXPECT_NEAR (pts[1].time, 3.0, 1e-9) << "the point itself stays";
    }
    {
        // The box-selection modifier on empty lane: the points inside the box.
        AutoLane r;
        r.setPoints ({ at (1.0, 0.5), at (2.0, 0.5), at (3.0, 0.5), at (4.0, 0.9) });
        juce::ModifierKeys boxMods;
        for (const int m : { (int) juce::ModifierKeys::ctrlModifier, (int) juce::ModifierKeys::shiftModifier, juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier })
        {
            const int flags = ((m & juce::ModifierKeys::shiftModifier) ? ToolCatalog::shiftFlag : 0) | ((m & juce::ModifierKeys::ctrlModifier) ? ToolCatalog::ctrlFlag : 0);
            if (ToolCatalog::instance().isModifierHeld (0, flags))
            {
                boxMods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | m);
                break;
            }
        }
        ASSERT_TRUE (boxMods.isAnyModifierKeyDown()) << "a modifier starts box selection";
        r.rig.press (r.pos (1.5, 0.8), boxMods);
        EXPECT_TRUE (r.p().ccBoxSelecting);
        r.rig.dragTo (r.pos (3.5, 0.3));
        r.rig.release (r.pos (3.5, 0.3));
        EXPECT_EQ (r.p().ccPointSelection, (std::set<int> { 1, 2 }));
        EXPECT_EQ (r.points().size(), 4u) << "a box changes no point";
    }
}

// A segment bend aims both handles at the pointer by its distance from each end, past the lane's
// top or bottom too; a segment of a thousandth of a beat or less does not bend.
TEST (AutomationLane, ASegmentBendFollowsThePointerBeyondTheLaneAndSkipsTinySegments)
{
    const auto altLeft = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);
    struct Row
    {
        const char* name;
        double secondBeat; // where the segment's end is moved between the press and the drag
        float beyondTop;   // pointer height above the lane top, in lane heights (negative: below the bottom)
        bool bends;
    };
    const Row rows[] = {
        {"inside the lane", 3.0, -0.5f, true},
        {"above the lane", 3.0, 0.2f, true},
        {"below the lane", 3.0, -1.15f, true},
        {"a segment of 0.0008 beat", 1.0008, 0.2f, false},
        {"a segment of 0.002 beat", 1.002, 0.2f, true},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        AutoLane r;
        r.setPoints ({ at (1.0, 0.2), at (3.0, 0.6) });
        r.rig.press (r.pos (2.0, 0.4), altLeft);
        ASSERT_TRUE (r.p().ccBendDragging);
        if (row.secondBeat != 3.0)
            r.rig.sequence.editCCLane (r.laneId, [&row] (CCAutomationLane& l) { l.points[1].time = row.secondBeat; });
        const auto lane = r.p().laneRect;
        const juce::Point<float> to (r.pos (1.5, 0.0).x, lane.getY() - row.beyondTop * lane.getHeight());
        r.rig.dragTo (to);
        r.rig.release (to);
        const auto pts = r.points();
        ASSERT_EQ (pts.size(), 2u);
        if (!row.bends)
        {
            EXPECT_EQ (pts[0].handleOutY, 0.0);
            EXPECT_EQ (pts[1].handleInY, 0.0);
            continue;
        }
        // The lane maps -0.1 .. 1.0 onto its height, so the pointer's own value is linear in y.
        const double pointerValue = 1.0 + 1.1 * row.beyondTop;
        EXPECT_NEAR (pts[0].handleOutY, pointerValue - 0.2, 0.01); // a pixel is 0.006
        EXPECT_NEAR (pts[1].handleInY, pointerValue - 0.6, 0.01);
        const double span = row.secondBeat - 1.0;
        const double u = std::clamp ((1.5 - 1.0) / span, 0.05, 0.95);
        EXPECT_NEAR (pts[0].handleOutX, u * span, 0.01 * span);
        EXPECT_NEAR (pts[1].handleInX, u * span - span, 0.01 * span);
    }
}

TEST (AutomationLane, AnLfoSegmentFollowsTheMovedPointsItSpans)
{
    AutoLane r;
    r.setPoints ({ at (1.0, 0.5), at (3.0, 0.5), at (6.0, 0.5) });
    auto lfo = lfoOverFirstSegment();
    lfo.generatedPoints = { at (1.0, 0.5), at (3.0, 0.5) };
    r.rig.sequence.addCCLaneLfo (r.laneId, lfo);
    r.rig.tick();
    r.rig.paint();
    ASSERT_EQ (r.rig.sequence.findCCLane (r.laneId)->lfos.size(), 1u);

    // A single point drag, then a group drag: each time the segment's end and its render follow.
    r.drag (r.pos (3.0, 0.5), r.pos (4.0, 0.5));
    auto l = *r.rig.sequence.findCCLane (r.laneId);
    ASSERT_EQ (l.lfos.size(), 1u);
    EXPECT_NEAR (l.lfos[0].endTime, 4.0, 1e-6);
    ASSERT_FALSE (l.lfos[0].generatedPoints.empty());
    EXPECT_NEAR (l.lfos[0].generatedPoints.back().time, 4.0, 0.05);

    r.p().ccPointSelection = { 0, 1 };
    r.p().ccPointSelectionLaneId = r.laneId;
    r.drag (r.pos (1.0, 0.5), r.pos (1.5, 0.5));
    l = *r.rig.sequence.findCCLane (r.laneId);
    EXPECT_NEAR (l.lfos[0].startTime, 1.5, 1e-6);
    EXPECT_NEAR (l.lfos[0].endTime, 4.5, 1e-6);
    EXPECT_NEAR (l.lfos[0].generatedPoints.front().time, 1.5, 0.05);
    EXPECT_NEAR (l.lfos[0].generatedPoints.back().time, 4.5, 0.05);
}

// The roll's LFO display switched off leaves the lane's curve through the segment but drops the
// dashes over it: only the segment's columns change.
TEST (AutomationLane, TheLfoDisplaySwitchedOffDropsTheSegmentsDashes)
{
    AutoLane r;
    r.setPoints ({ at (1.0, 0.5), at (3.0, 0.5), at (7.0, 0.5) });
    CCLaneLfo lfo;
    lfo.startTime = 3.0;
    lfo.endTime = 7.0;
    lfo.startAnchor = 1;
    lfo.endAnchor = 2;
    lfo.depth = 2.0;
    lfo.shapePoints = { at (0.0, 0.0), at (0.25, 1.0), at (0.75, -1.0), at (1.0, 0.0) };
    lfo.generatedPoints = { at (3.0, 0.5) };
    r.rig.sequence.addCCLaneLfo (r.laneId, lfo);
    quillotone::rebuildCcLaneLfoPoints (r.rig.sequence, r.laneId);
    r.rig.tick();
    ASSERT_GT (r.rig.sequence.findCCLane (r.laneId)->lfos[0].generatedPoints.size(), 4u);

    EXPECT_TRUE (r.rig->getLfoDisplay());
    const auto shown = r.rig.paint();
    r.rig->setLfoDisplay (false);
    const auto hidden = r.rig.paint();
    r.rig.savePng (shown, "automation-lane-lfo-dashes.png");
    r.rig.savePng (hidden, "automation-lane-lfo-dashes-off.png");
    const auto lane = r.p().laneRect;
    const juce::Range<int> rows ((int) lane.getY(), (int) lane.getBottom());
    const int a = (int) r.pos (3.0, 0.0).x, b = (int) r.pos (7.0, 0.0).x;
    EXPECT_GT (testenv::differingColumns (shown, hidden, a, b + 1, rows), (b - a) / 3) << "the dashes went";
    EXPECT_EQ (testenv::differingColumns (shown, hidden, (int) r.pos (0.0, 0.0).x, a - 2, rows), 0);
    EXPECT_EQ (testenv::differingColumns (shown, hidden, b + 2, (int) lane.getRight(), rows), 0);
    EXPECT_TRUE (curveNear (hidden, r.pos (2.0, 0.5).x, r.pos (2.0, 0.5).y)) << "the curve stays";

    r.rig->setLfoDisplay (true);
    EXPECT_EQ (testenv::differingColumns (shown, r.rig.paint(), 0, (int) lane.getRight(), rows), 0);
}

TEST (AutomationLane, ARulerRangeSelectsThePointsInsideItAndAShortOneIsCleared)
{
    AutoLane r;
    r.p().snap = false;
    r.setPoints ({ at (1.0, 0.5), at (2.0, 0.5), at (3.0, 0.5), at (4.0, 0.5) });
    const float y = r.p().rulerRect.getCentreY();
    const auto x = [&] (double beat) { return r.rig.view().beatToX (beat); };
    r.rig.press ({ x (1.6), y }, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier | juce::ModifierKeys::altModifier));
    r.rig.dragTo ({ x (3.4), y });
    r.rig.release ({ x (3.4), y });
    EXPECT_TRUE (r.p().ccRangeActive);
    EXPECT_EQ (r.p().ccPointSelection, (std::set<int> { 1, 2 }));
    EXPECT_EQ (r.p().ccPointSelectionLaneId, r.laneId);

    r.rig.press ({ x (2.5), y }, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier | juce::ModifierKeys::altModifier));
    r.rig.release ({ x (2.5), y });
    EXPECT_FALSE (r.p().ccRangeActive);
}

namespace
{
struct MenuLine
{
    juce::String text;
    int id = 0;
    bool ticked = false, enabled = true;
    juce::Colour colour;
};
// Every item of the menu and its submenus, in order (submenus by their text and id 0).
std::vector<MenuLine> lines (const juce::PopupMenu& menu)
{
    std::vector<MenuLine> out;
    juce::PopupMenu::MenuItemIterator it (menu, true);
    while (it.next())
        if (const auto& item = it.getItem(); !item.isSeparator)
            out.push_back ({ item.text, item.itemID, item.isTicked, item.isEnabled, item.colour });
    return out;
}
const MenuLine* lineWithId (const std::vector<MenuLine>& all, int id)
{
    for (const auto& l : all)
        if (l.id == id)
            return &l;
    return nullptr;
}
const juce::String directHit = juce::String::charToString ((juce::juce_wchar) 0x1F3AF);
} // namespace

TEST (CcLaneMenu, TextsIdsAndTicks)
{
    AutoLane r;
    r.rig.sequence.editCCLane (r.laneId, [] (CCAutomationLane& l) {
        l.channel = 3;
        l.colour = ccLaneColour (2);
    });
    r.rig.tick();
    r.rig.paint();
    r.click (r.p().ccTabRects.front().getCentre(), rightButton);
    ASSERT_EQ (r.rig.shownMenus.size(), 1u);
    auto all = lines (r.rig.shownMenus.back().menu);
    ASSERT_FALSE (all.empty());
    EXPECT_EQ (all.front().id, 3);
    EXPECT_EQ (all.front().text, directHit + " Learn");
    ASSERT_NE (lineWithId (all, 1), nullptr);
    EXPECT_EQ (lineWithId (all, 1)->text, "Change CC Number...");
    for (int c = 1; c <= 16; ++c)
    {
        const auto* l = lineWithId (all, 100 + c);
        ASSERT_NE (l, nullptr) << c;
        EXPECT_EQ (l->text, "Channel " + juce::String (c));
        EXPECT_EQ (l->ticked, c == 3) << c;
    }
    const char* names[] = { "Green", "Amber", "Violet", "Pink", "Cyan", "Red", "Blue", "Lime" };
    for (int i = 0; i < 8; ++i)
    {
        const auto* l = lineWithId (all, 200 + i);
        ASSERT_NE (l, nullptr) << i;
        EXPECT_EQ (l->text, names[i]);
        EXPECT_EQ (l->colour.getARGB(), ccLaneColour (i));
        EXPECT_EQ (l->ticked, i == 2) << i;
    }
    ASSERT_NE (lineWithId (all, 299), nullptr);
    EXPECT_EQ (lineWithId (all, 299)->text, "Custom...");
    ASSERT_NE (lineWithId (all, 2), nullptr);
    EXPECT_EQ (lineWithId (all, 2)->text, "Delete Lane");
    const juce::StringArray order { "MIDI Channel", "Colour" };
    int found = 0;
    for (const auto& l : all)
        if (l.id == 0 && order.contains (l.text))
            ++found;
    EXPECT_EQ (found, 2) << "the channel and colour submenus";

    // The choices: a channel, a palette colour (no undo steps); a custom colour ticks no palette entry.
    const int undo = r.rig.sequence.getUndoDepth();
    r.rig.chooseMenuItem (105);
    r.rig.chooseMenuItem (206);
    EXPECT_EQ (r.rig.sequence.getUndoDepth(), undo);
    auto lane = *r.rig.sequence.findCCLane (r.laneId);
    EXPECT_EQ (lane.channel, 5);
    EXPECT_EQ (lane.colour, ccLaneColour (6));
    r.rig.sequence.editCCLane (r.laneId, [] (CCAutomationLane& l) { l.colour = 0xFF123456u; });
    r.click (r.p().ccTabRects.front().getCentre(), rightButton);
    all = lines (r.rig.shownMenus.back().menu);
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE (lineWithId (all, 200 + i)->ticked) << i;
    EXPECT_TRUE (lineWithId (all, 105)->ticked);
}

TEST (CcLaneMenu, LearnTurnsTheTabRedAndCancelLearnEndsIt)
{
    AutoLane r;
    const int other = r.rig.sequence.addCCLane (7, "", 1);
    r.rig.tick();
    r.rig.paint();
    const auto tab = r.p().ccTabRects.front();
    // How red the tab's left edge is: the most red over green in its first columns.
    const auto redness = [&] (const juce::Image& image) {
        int most = -255;
        for (int x = (int) tab.getX(); x <= (int) tab.getX() + 4; ++x)
        {
            const auto c = image.getPixelAt (x, (int) tab.getCentreY());
            most = std::max (most, (int) c.getRed() - (int) c.getGreen());
        }
        return most;
    };
    EXPECT_LT (redness (r.rig.paint()), 20);

    r.click (tab.getCentre(), rightButton);
    r.rig.chooseMenuItem (3);
    EXPECT_EQ (r.p().ccLearnLaneId, r.laneId);
    auto image = r.rig.paint();
    r.rig.savePng (image, "learning-tab.png");
    EXPECT_GT (redness (image), 60) << "the learning lane's tab is outlined red";

    r.click (tab.getCentre(), rightButton);
    EXPECT_EQ (lines (r.rig.shownMenus.back().menu).front().text, "Cancel Learn");
    // Learn moves to another lane from that lane's menu.
    r.click (r.p().ccTabRects[1].getCentre(), rightButton);
    EXPECT_EQ (lines (r.rig.shownMenus.back().menu).front().text, directHit + " Learn");
    r.rig.chooseMenuItem (3);
    EXPECT_EQ (r.p().ccLearnLaneId, other);
    r.click (r.p().ccTabRects[1].getCentre(), rightButton);
    r.rig.chooseMenuItem (3);
    EXPECT_EQ (r.p().ccLearnLaneId, -1);
    EXPECT_EQ (r.rig.sequence.findCCLane (other)->ccNumber, 7);
}

TEST (CcLaneMenu, TheTargetMenuAndItsCodes)
{
    const auto none = lines (buildLearnTargetMenu (nullptr));
    ASSERT_FALSE (none.empty());
    EXPECT_EQ (none.front().text, directHit + " Learn...");
    const auto* disabled = lineWithId (none, 4);
    ASSERT_NE (disabled, nullptr);
    EXPECT_EQ (disabled->text, "Plugin Parameters (learn one first)");
    EXPECT_FALSE (disabled->enabled);
    const auto unmapped = lines (buildLearnTargetMenu ([] (int) { return juce::String(); }));
    ASSERT_NE (lineWithId (unmapped, 4), nullptr) << "a processor with no mapped slot";
    EXPECT_FALSE (lineWithId (unmapped, 4)->enabled);

    const auto mapped = lines (buildLearnTargetMenu ([] (int slot) { return slot == 0 ? juce::String ("Cutoff") : slot == 5 ? juce::String ("Drive") : juce::String(); }));
    EXPECT_EQ (lineWithId (mapped, 4), nullptr);
    std::vector<int> slotIds;
    for (const auto& l : mapped)
        if (l.id >= 5000)
            slotIds.push_back (l.id);
    EXPECT_EQ (slotIds, (std::vector<int> { 5000, 5005 }));
    EXPECT_EQ (lineWithId (mapped, 5005)->text, "Drive");
    EXPECT_EQ (*learnTargetCode (5000), -1000);
    EXPECT_EQ (*learnTargetCode (5005), -1005);
    EXPECT_EQ (parameterTargetCode (5), -1005);

    // The named controllers 0..19 first, then every number in its group, "-" where unnamed.
    EXPECT_EQ (lineWithId (mapped, 101)->text, "1: " + getCCName (1));
    EXPECT_EQ (lineWithId (mapped, 103)->text, "3: -");
    EXPECT_EQ (lineWithId (mapped, 164)->text, "64: " + getCCName (64));
    EXPECT_EQ (lineWithId (mapped, 227)->text, "127: -");
    int controllerOne = 0;
    for (const auto& l : mapped)
        controllerOne += l.id == 101 ? 1 : 0;
    EXPECT_EQ (controllerOne, 2) << "named at the top and again in its group";
    EXPECT_EQ (lineWithId (mapped, 1)->text, "Pitch Bend");
    EXPECT_EQ (lineWithId (mapped, 2)->text, "Channel Pressure (Aftertouch)");

    const std::pair<int, std::optional<int>> table[] = {
        { 0, std::nullopt }, { 1, -1 }, { 2, -2 }, { 3, -99 }, { 4, std::nullopt }, { 100, 0 }, { 174, 74 }, { 227, 127 }, { 5000, -1000 }, { 5127, -1127 },
    };
    for (const auto& [result, code] : table)
        EXPECT_EQ (learnTargetCode (result), code) << result;
}

TEST (CcLaneMenu, ChangeCcNumberPitchBendKeepsTheChannelAndLearnNamesTheLane)
{
    AutoLane r;
    r.rig.sequence.editCCLane (r.laneId, [] (CCAutomationLane& l) { l.channel = 9; });
    r.rig.tick();
    r.click (r.p().ccTabRects.front().getCentre(), rightButton);
    r.rig.chooseMenuItem (1);
    ASSERT_EQ (r.rig.shownMenus.size(), 2u) << "the target menu follows";
    r.rig.chooseMenuItem (1);
    auto lane = *r.rig.sequence.findCCLane (r.laneId);
    EXPECT_EQ (lane.ccNumber, -1);
    EXPECT_EQ (lane.channel, 9);
    EXPECT_EQ (juce::String (lane.name), getCCName (-1));

    r.click (r.p().ccTabRects.front().getCentre(), rightButton);
    r.rig.chooseMenuItem (1);
    r.rig.chooseMenuItem (3); // Learn...
    lane = *r.rig.sequence.findCCLane (r.laneId);
    EXPECT_EQ (lane.name, "Learning...");
    EXPECT_EQ (lane.ccNumber, -1) << "the controller stays until a message comes";
    EXPECT_EQ (r.p().ccLearnLaneId, r.laneId);
}

TEST (CcLaneMenu, DeletingTheShownLaneReturnsThePanelToVelocity)
{
    AutoLane r;
    r.click (r.p().ccTabRects.front().getCentre(), rightButton);
    r.rig.chooseMenuItem (3);
    ASSERT_EQ (r.p().ccLearnLaneId, r.laneId);
    const auto version = r.rig.sequence.getCCVersion();
    r.click (r.p().ccTabRects.front().getCentre(), rightButton);
    r.rig.chooseMenuItem (2);
    EXPECT_FALSE (r.rig.sequence.findCCLane (r.laneId).has_value());
    EXPECT_GT (r.rig.sequence.getCCVersion(), version);
    EXPECT_EQ (r.p().lane, (int) expression::velocity);
    EXPECT_EQ (r.p().ccLaneId, -1);
    EXPECT_EQ (r.p().ccLearnLaneId, -1);

    // The menu of a lane deleted meanwhile: nothing is published.
    const auto after = r.rig.sequence.getCCVersion();
    r.rig.chooseMenuItem (2);
    deleteCCLane (*r.rig.roll, r.laneId);
    EXPECT_EQ (r.rig.sequence.getCCVersion(), after);
}

TEST (CcLaneMenu, ThePlusButtonAddsALaneForTheChosenTarget)
{
    AutoLane r;
    r.click (r.p().addLaneButtonRect.getCentre());
    ASSERT_EQ (r.rig.shownMenus.size(), 1u);
    r.rig.chooseMenuItem (111); // controller 11
    ASSERT_EQ (r.rig.sequence.getCCLanes().size(), 2u);
    const auto added = r.rig.sequence.getCCLanes().back();
    EXPECT_EQ (added.ccNumber, 11);
    EXPECT_EQ (juce::String (added.name), getCCName (11));
    EXPECT_EQ (r.p().ccLaneId, added.id);

    r.click (r.p().addLaneButtonRect.getCentre());
    r.rig.chooseMenuItem (3);
    const auto learning = r.rig.sequence.getCCLanes().back();
    EXPECT_EQ (learning.name, "Learning...");
    EXPECT_EQ (r.p().ccLearnLaneId, learning.id);
    EXPECT_EQ (r.p().ccLaneId, learning.id);
}

// The lane's LFO callers, fed as presses: the point menu's "Add LFO..." opens the LFO Generator from
// the lowest to the highest selected point, and a right press on a record of the lane shows its
// menu, whose Edit opens the dialog on the record's points with the record out of the lane until
// Cancel appends it again.
TEST (AutomationLane, TheLfoCallersOpenTheDialogAndTheLfoMenu)
{
    AutoLane r;
    const std::vector<AutomationPoint> lane { at (1.0, 0.5), at (2.0, 0.25), at (3.0, 0.75), at (4.0, 0.5) };
    r.setPoints (lane);
    const auto& e = r.rig->getState().laneLfoEdit;
    const auto cancel = [&] {
        juce::Component::SafePointer<juce::Component> open (r.rig->getLfoDialog());
        ASSERT_NE (open, nullptr);
        r.rig->getLfoDialog()->onCancel();
        EXPECT_TRUE (testenv::waitFor ([&] { return open == nullptr; }));
        EXPECT_EQ (r.points(), lane);
        r.rig.paint();
    };

    r.p().ccPointSelection = { 1, 2, 3 };
    r.p().ccPointSelectionLaneId = r.laneId;
    r.click (r.pos (2.0, 0.25), rightButton);
    r.rig.chooseMenuItem (4);
    ASSERT_NE (r.rig->getLfoDialog(), nullptr);
    EXPECT_TRUE (e.active && e.isCcLane);
    EXPECT_EQ (e.ccLaneId, r.laneId);
    EXPECT_EQ (std::make_pair (e.firstPoint, e.lastPoint), std::make_pair (1, 3));
    cancel();

    CCLaneLfo record;
    record.startTime = 2.0;
    record.endTime = 3.0;
    record.startAnchor = 1;
    record.endAnchor = 2;
    record.cycles = 6.0;
    r.rig.sequence.editCCLane (r.laneId, [&] (CCAutomationLane& l) { l.lfos = { record }; });
    r.rig.tick();
    r.rig.paint();
    r.p().ccPointSelection.clear();
    const size_t menus = r.rig.shownMenus.size();
    r.click (r.pos (2.5, 0.95), rightButton);
    ASSERT_EQ (r.rig.shownMenus.size(), menus + 1);
    EXPECT_EQ (r.rig.shownMenus.back().menu.getNumItems(), 3) << "Edit, Bake and Delete";
    r.rig.chooseMenuItem (1);
    ASSERT_NE (r.rig->getLfoDialog(), nullptr);
    EXPECT_EQ (std::make_pair (e.firstPoint, e.lastPoint), std::make_pair (1, 2));
    EXPECT_DOUBLE_EQ (r.rig->getLfoDialog()->cyclesSlider.getValue(), 6.0);
    EXPECT_TRUE (r.rig.sequence.findCCLane (r.laneId)->lfos.empty());
    cancel();
    EXPECT_EQ (r.rig.sequence.findCCLane (r.laneId)->lfos, std::vector<CCLaneLfo> { record });
}

// A plain press held still on a selected point's handle: at 400 ms linked handles become
// independent, and held again independent ones become linked around the pressed handle, the other
// handle's height kept inside the lane; each says so. Moving first, or releasing early, toggles nothing.
TEST (AutomationLane, AHeldHandleSwitchesItsLinkAfterFourHundredMilliseconds)
{
    AutoLane r;
    auto q = at (2.0, 0.5);
    q.handleInX = -0.5;
    q.handleInY = 0.3;
    q.handleOutX = 0.5;
    q.handleOutY = -0.3;
    r.setPoints ({ at (0.5, 0.5), q, at (4.0, 0.5) });
    r.p().ccPointSelection = { 1 };
    r.p().ccPointSelectionLaneId = r.laneId;
    r.rig.paint();
    const auto handleEnd = [&] (bool in) {
        const auto p = r.points()[1];
        return r.pos (p.time + (in ? p.handleInX : p.handleOutX), p.value + (in ? p.handleInY : p.handleOutY) / 1.1);
    };

    // Let go at 300 ms: nothing.
    r.rig.press (handleEnd (false));
    ASSERT_TRUE (r.p().ccHandleDragging);
    EXPECT_EQ (r.rig->getState().handleHold.kind, 5);
    r.rig.advance (300);
    r.rig.tick();
    r.rig.release (handleEnd (false));
    r.rig.advance (200);
    r.rig.tick();
    EXPECT_FALSE (r.points()[1].handlesBroken);

    // Held: independent, offsets kept.
    const auto outAt = handleEnd (false);
    r.rig.press (outAt);
    r.rig.dragTo (outAt + juce::Point<float> (2.0f, 0.0f));
    r.rig.advance (400);
    r.rig.tick();
    EXPECT_TRUE (r.points()[1].handlesBroken);
    EXPECT_NEAR (r.points()[1].handleInY, 0.3, 1e-9);
    EXPECT_EQ (r.rig.statusMessages.joinIntoString ("|"), "Handles independent");
    r.rig.release (outAt + juce::Point<float> (2.0f, 0.0f));

    // The incoming handle raised to 0.45, then held: linked around it, the outgoing one its mirror,
    // its height within the lane.
    r.rig.sequence.editCCLane (r.laneId, [] (CCAutomationLane& l) { l.points[1].handleInY = 0.45; });
    r.rig.tick();
    r.rig.paint();
    const auto inAt = handleEnd (true);
    r.rig.press (inAt);
    ASSERT_EQ (r.rig->getState().handleHold.kind, 5);
    r.rig.advance (450);
    r.rig.tick();
    const auto linked = r.points()[1];
    EXPECT_FALSE (linked.handlesBroken);
    EXPECT_NEAR (linked.handleOutX, 0.5, 1e-9);
    EXPECT_NEAR (linked.handleOutY, -0.45, 1e-9);
    EXPECT_EQ (r.rig.statusMessages.joinIntoString ("|"), "Handles independent|Handles linked");
    r.rig.release (inAt);

    // Moved 5 px within the 400 ms: the hold is dropped and the drag goes on.
    const auto again = handleEnd (false);
    r.rig.press (again);
    r.rig.dragTo (again + juce::Point<float> (5.0f, 0.0f));
    EXPECT_EQ (r.rig->getState().handleHold.kind, 0);
    r.rig.advance (450);
    r.rig.tick();
    EXPECT_FALSE (r.points()[1].handlesBroken);
    r.rig.release (again + juce::Point<float> (5.0f, 0.0f));
}

// The "+" button's results on their own: a parameter lane chosen again instead of added, a
// controller added as often as it is chosen, an unnamed slot named by its number, and learn armed
// at the processor's count of controller messages.
TEST (CcLaneMenu, ThePlusResultsChooseParameterLanesAddControllerLanesAndArmLearnAtTheCounter)
{
    QuillotoneAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (std::max (2, processor.getTotalNumOutputChannels()), 256);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 11, 70), 0);
    processor.processBlock (buffer, midi);
    const auto counter = processor.getLearnCounter();
    ASSERT_GT (counter, 0u);

    rollrig::RollRig rig (1000, 700, &processor);
    auto& lanes = rig.sequence;
    const int slot0 = addCCLaneForTarget (*rig, parameterTargetCode (0));
    ASSERT_TRUE (lanes.findCCLane (slot0).has_value());
    EXPECT_EQ (juce::String (lanes.findCCLane (slot0)->name), "Param 1") << "an unmapped slot";
    EXPECT_EQ (addCCLaneForTarget (*rig, parameterTargetCode (0)), slot0);
    EXPECT_EQ (lanes.getCCLanes().size(), 1u);

    // Two lanes of one slot already: the first is chosen.
    const int slot3 = lanes.addCCLane (parameterTargetCode (3), "first", -1);
    lanes.addCCLane (parameterTargetCode (3), "second", -1);
    EXPECT_EQ (addCCLaneForTarget (*rig, parameterTargetCode (3)), slot3);
    EXPECT_EQ (rig->getNotePass().expression.ccLaneId, slot3);

    const int modA = addCCLaneForTarget (*rig, 1), modB = addCCLaneForTarget (*rig, 1);
    EXPECT_NE (modA, modB);
    EXPECT_EQ (lanes.getCCLanes().size(), 5u);

    const int learning = addCCLaneForTarget (*rig, learnTargetCodeLearn);
    const auto lane = lanes.findCCLane (learning);
    ASSERT_TRUE (lane.has_value());
    EXPECT_EQ (lane->ccNumber, 1);
    EXPECT_EQ (lane->name, "Learning...");
    const auto& p = rig->getNotePass().expression;
    EXPECT_EQ (p.ccLaneId, learning);
    EXPECT_EQ (p.ccLearnLaneId, learning);
    EXPECT_EQ (p.ccLearnStamp, counter) << "armed at the processor's counter";
    processor.releaseResources();
}

// A handle drag rebuilds the lane's LFO renders at most once every 16 ms of the roll's clock: ten
// events inside 16 ms rebuild once, the first event after it again. A render left stale between the
// events shows which of them rebuilt.
TEST (AutomationLane, AHandleDragRebuildsTheLfoAtMostEverySixteenMilliseconds)
{
    AutoLane r;
    r.setPoints ({ at (1.0, 0.5), at (3.0, 0.5), at (6.0, 0.5) });
    r.rig.sequence.addCCLaneLfo (r.laneId, lfoOverFirstSegment());
    r.rig.tick();
    r.rig.paint();
    // A render nobody would make (a lone point before the lane's start) stands for a stale one.
    const auto stale = [&] { r.rig.sequence.editCCLane (r.laneId, [] (CCAutomationLane& l) { l.lfos[0].generatedPoints = { at (-5.0, 0.5) }; }); };
    const auto rendered = [&] { return r.rig.sequence.findCCLane (r.laneId)->lfos[0].generatedPoints.front().time > -1.0; };

    r.rig.press (r.pos (6.0, 0.5), juce::ModifierKeys (juce::ModifierKeys::middleButtonModifier));
    ASSERT_TRUE (r.p().ccHandleDragging);
    stale();
    int rebuilds = 0;
    for (int k = 1; k <= 10; ++k)
    {
        r.rig.advance (1);
        r.rig.dragTo (r.pos (6.0 + 0.1 * k, 0.5 + 0.02 * k));
        if (rendered())
        {
            ++rebuilds;
            stale();
        }
    }
    EXPECT_EQ (rebuilds, 1) << "ten events in 10 ms";
    EXPECT_GT (r.points()[2].handleOutX, 0.9) << "every event still moved the handle";
    r.rig.advance (16);
    r.rig.dragTo (r.pos (7.2, 0.8));
    EXPECT_TRUE (rendered()) << "16 ms later the render follows again";
    stale();
    r.rig.release (r.pos (7.2, 0.8));
    EXPECT_TRUE (rendered()) << "the release renders the final shape";
}

// Pulling handles out of a bare point waits for 8 px before it picks a side; leftwards it is the
// incoming handle, mirrored by the outgoing one. Dragged past the lane's range, each height is cut to
// keep its end inside 0..1, and a pair that no longer mirrors becomes broken.
TEST (AutomationLane, APulledHandleWaitsEightPixelsPicksItsSideAndIsCutAtTheLaneEdge)
{
    AutoLane r;
    r.setPoints ({ at (1.0, 0.5), at (3.0, 0.2), at (6.0, 0.5) });
    const auto middle = juce::ModifierKeys (juce::ModifierKeys::middleButtonModifier);
    const auto from = r.pos (3.0, 0.2);
    r.rig.press (from, middle);
    ASSERT_TRUE (r.p().ccHandleDragging && r.p().ccHandlePullOut);
    r.rig.dragTo (from.translated (-5.0f, -4.0f));
    EXPECT_FALSE (r.points()[1].hasHandles()) << "6.4 px: the side is not chosen yet";
    r.rig.dragTo (from.translated (-40.0f, 0.0f));
    auto q = r.points()[1];
    EXPECT_NEAR (q.handleInX, -0.5, 0.02) << "leftwards: the incoming handle, 40 px at 80 px a beat";
    EXPECT_NEAR (q.handleOutX, 0.5, 0.02) << "mirrored";
    EXPECT_FALSE (q.handlesBroken);
    r.rig.dragTo (from.translated (-40.0f, 150.0f)); // below the lane: the pointer counts at its bottom, -0.1
    q = r.points()[1];
    EXPECT_NEAR (q.handleInY, -0.2, 1e-9) << "the incoming end stops at 0";
    EXPECT_NEAR (q.handleOutY, 0.3, 0.01) << "the outgoing end keeps its whole mirror";
    EXPECT_TRUE (q.handlesBroken) << "cut unevenly, the pair no longer mirrors";
    r.rig.release (from.translated (-40.0f, 150.0f));
}
