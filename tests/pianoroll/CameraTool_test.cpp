// The Camera tool: reached from the empty-canvas menu, its presses add, grab, pull and delete
// keyframes of the view's path, its drags move them, and the path is drawn where the presses find it.
#include "pianoroll/RollRig.h"

#include "pianoroll/menus/CanvasMenu.h"
#include "pianoroll/menus/NoteMenu.h"
#include "pianoroll/mouse/CameraTool.h"
#include "settings/AppSettings.h"

#include <gtest/gtest.h>

using namespace rollrig;
using namespace quillotone;

namespace
{
    constexpr int cameraItem = 720;
    const auto left = juce::ModifierKeys::leftButtonModifier;
    const auto leftAlt = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);
    const auto leftShift = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);

    struct CameraRoll
    {
        RollRig rig;
        CameraRoll()
        {
            AppSettings::instance().rightClickMode = 0;
            rig->getMenus().isShowing = [] { return true; };
        }
        std::vector<PitchPoint>& path() { return rig->getState().cameraPath; }
        float rowH() { return rig.view().getRowHeight(); }
        float ppb() { return rig.view().getPixelsPerBeat(); }
        float centreY() { return rig.view().getNoteArea()[1] + rig.view().getNoteArea()[3] * 0.5f; }
        // The screen point of a beat and a height in rows above the centre line.
        juce::Point<float> spot (double beat, double rows) { return {rig.view().beatToX (beat), centreY() - rowH() * (float) rows}; }
        bool menuTicked()
        {
            auto t = menus::menuTargetOf (*rig);
            const auto m = menus::buildCanvasMenu (t);
            const auto* e = menus::findEntry (m, cameraItem);
            return e != nullptr && e->ticked;
        }
        void click (juce::Point<float> p, juce::ModifierKeys m = left)
        {
            rig.press (p, m);
            rig.release (p);
        }
        void useCamera()
        {
            rig->getState().currentTool = 7;
        }
    };
} // namespace

TEST (CameraTool, TheCanvasMenuSwitchesToItAndBack)
{
    CameraRoll c;
    EXPECT_FALSE (c.menuTicked());
    const auto empty = c.rig.at (5.0, 72);
    c.rig.press (empty, juce::ModifierKeys::rightButtonModifier);
    c.rig.release (empty);
    ASSERT_EQ (c.rig.shownMenus.size(), 1u);
    c.rig.chooseMenuItem (cameraItem);
    EXPECT_EQ (c.rig->getState().currentTool, 7);
    EXPECT_TRUE (c.menuTicked());

    // A click on the grid now adds a keyframe and draws no note.
    c.click (c.spot (2.0, 3.0));
    EXPECT_EQ (c.path().size(), 1u);
    EXPECT_EQ (c.rig.sequence.getNoteCount(), 0);

    auto t = menus::menuTargetOf (*c.rig);
    menus::handleCanvasMenuResult (t, cameraItem);
    EXPECT_EQ (c.rig->getState().currentTool, 0) << "the item leads back to the Pencil";
    c.click (c.spot (6.0, 3.0));
    EXPECT_EQ (c.rig.sequence.getNoteCount(), 1);
    EXPECT_EQ (c.path().size(), 1u);
}

TEST (CameraTool, AClickAddsAKeyframeThatTheDragMoves)
{
    CameraRoll c;
    c.useCamera();
    // Events carry whole pixels: values are checked to within one pixel.
    const double beatPx = 1.0 / c.ppb(), rowPx = 1.0 / c.rowH();
    const float third = 0.1f * c.ppb(); // a tenth of a beat past beat 2: snaps back to 2 on the 1/4 grid
    struct Case
    {
        const char* name;
        juce::ModifierKeys mods;
        double expectedBeat;
    };
    for (const auto& k : {Case {"snapped", left, 2.0}, Case {"Alt: unsnapped", leftAlt, -1.0}})
    {
        SCOPED_TRACE (k.name);
        c.path().clear();
        const auto p = c.spot (2.0, 4.0).translated (third, 0.0f);
        c.click (p, k.mods);
        ASSERT_EQ (c.path().size(), 1u);
        const double expected = k.expectedBeat >= 0.0 ? k.expectedBeat : c.rig.view().xToBeat (p.x);
        EXPECT_NEAR (c.path()[0].time, expected, k.expectedBeat >= 0.0 ? 1e-9 : beatPx);
        EXPECT_NEAR (c.path()[0].value, 4.0, rowPx);
        EXPECT_FALSE (c.path()[0].hasHandles());
    }

    // Dragged before the start it stops at beat 0.
    c.path() = {};
    c.click (c.spot (2.0, 0.0));
    c.rig.dragGesture (c.spot (2.0, 0.0), c.spot (-3.0, 1.0), 4);
    ASSERT_EQ (c.path().size(), 1u);
    EXPECT_DOUBLE_EQ (c.path()[0].time, 0.0);
    EXPECT_NEAR (c.path()[0].value, 1.0, rowPx);

    // Dragged past its neighbour: the path re-sorts and the same keyframe stays under the pointer.
    c.path().clear();
    c.click (c.spot (2.0, 0.0));
    c.click (c.spot (6.0, 2.0));
    ASSERT_EQ (c.path().size(), 2u);
    c.rig.press (c.spot (2.0, 0.0));
    c.rig.dragTo (c.spot (8.0, -1.0));
    c.rig.dragTo (c.spot (9.0, -2.0));
    c.rig.release (c.spot (9.0, -2.0));
    ASSERT_EQ (c.path().size(), 2u);
    EXPECT_DOUBLE_EQ (c.path()[0].time, 6.0);
    EXPECT_NEAR (c.path()[0].value, 2.0, rowPx) << "the neighbour stays";
    EXPECT_DOUBLE_EQ (c.path()[1].time, 9.0);
    EXPECT_NEAR (c.path()[1].value, -2.0, rowPx);
    EXPECT_EQ (c.rig.sequence.getNoteCount(), 0);
}

TEST (CameraTool, AltPullsNewHandlesAndAHandleEndBreaksThePair)
{
    CameraRoll c;
    c.useCamera();
    c.click (c.spot (4.0, 0.0));
    const auto k = c.spot (4.0, 0.0);
    const double beatPx = 1.5 / c.ppb(), rowPx = 1.5 / c.rowH(); // events carry whole pixels

    // Alt on the keyframe pulls handles out, but only after 8 px.
    c.rig.press (k, leftAlt);
    c.rig.dragTo (k.translated (5.0f, -4.0f));
    EXPECT_FALSE (c.path()[0].hasHandles()) << "the first 7 px do nothing";
    c.rig.dragTo (k.translated (40.0f, -20.0f));
    c.rig.release (k.translated (40.0f, -20.0f));
    auto p = c.path()[0];
    EXPECT_DOUBLE_EQ (p.time, 4.0) << "the keyframe itself stays";
    EXPECT_NEAR (p.handleInX, 40.0 / c.ppb(), beatPx);
    EXPECT_NEAR (p.handleInY, 20.0 / c.rowH(), rowPx);
    EXPECT_NEAR (p.handleOutX, -p.handleInX, 1e-9);
    EXPECT_NEAR (p.handleOutY, -p.handleInY, 1e-9);
    EXPECT_FALSE (p.handlesBroken);

    // A press on the outgoing end breaks the pair; Shift keeps the longer axis only.
    const auto outEnd = k.translated (-40.0f, 20.0f);
    c.rig.press (outEnd, leftShift);
    c.rig.dragTo (k.translated (-30.0f, 6.0f));
    c.rig.release (k.translated (-30.0f, 6.0f));
    p = c.path()[0];
    EXPECT_TRUE (p.handlesBroken);
    EXPECT_NEAR (p.handleOutX, -30.0 / c.ppb(), beatPx);
    EXPECT_DOUBLE_EQ (p.handleOutY, 0.0) << "Shift: the shorter axis is dropped";
    EXPECT_NEAR (p.handleInX, 40.0 / c.ppb(), beatPx) << "the other side stays";
    EXPECT_NEAR (p.handleInY, 20.0 / c.rowH(), rowPx);

    // After the release nothing is left armed: the Pencil's drag draws a note.
    c.rig->getState().currentTool = 0;
    c.rig.dragGesture (c.rig.at (10.0, 64), c.rig.at (11.0, 64), 4);
    EXPECT_EQ (c.rig.sequence.getNoteCount(), 1);
    EXPECT_DOUBLE_EQ (c.path()[0].handleOutX, p.handleOutX);
}

TEST (CameraTool, APathIsDrawnWhereItsPressesFindItAndARightPressDeletesAKeyframe)
{
    CameraRoll c;
    c.useCamera();
    const auto before = c.rig.paint();
    c.click (c.spot (2.0, 3.0));
    c.click (c.spot (8.0, -3.0));
    const auto drawn = c.rig.paint();
    c.rig.savePng (drawn, "camera-path.png");
    const juce::Colour violet (0xFFB36BFFu);
    const auto mid = (c.spot (2.0, 3.0) + c.spot (8.0, -3.0)) * 0.5f;
    EXPECT_TRUE (nearColour (pixel (drawn, mid.x, mid.y), violet, 60)) << "the path runs between its keyframes";
    EXPECT_FALSE (nearColour (pixel (before, mid.x, mid.y), violet, 60));
    const auto k = c.spot (2.0, 3.0);
    EXPECT_TRUE (nearColour (pixel (drawn, k.x, k.y), violet, 60)) << "a keyframe's marker";
    EXPECT_EQ (camerapath::keyframeAt (c.path(), camerapath::Geometry {c.centreY(), c.rowH(), c.ppb(), [&] (double b) { return c.rig.view().beatToX (b); }}, k.x + 5.0f, k.y), 0);

    // While a keyframe is dragged it is drawn large, in amber.
    c.rig.press (k);
    const auto grabbed = c.rig.paint();
    c.rig.savePng (grabbed, "camera-path-grabbed.png");
    EXPECT_TRUE (nearColour (pixel (grabbed, k.x, k.y), juce::Colour (0xFFFBBF24u), 40));
    c.rig.release (k);

    // A right press on a keyframe removes it; off the path it removes nothing.
    c.rig.press (c.rig.at (20.0, 60), juce::ModifierKeys::rightButtonModifier);
    c.rig.release (c.rig.at (20.0, 60));
    EXPECT_EQ (c.path().size(), 2u);
    c.rig.press (k.translated (3.0f, 2.0f), juce::ModifierKeys::rightButtonModifier);
    c.rig.release (k.translated (3.0f, 2.0f));
    ASSERT_EQ (c.path().size(), 1u);
    EXPECT_DOUBLE_EQ (c.path()[0].time, 8.0);
}

TEST (CameraTool, TheKeyframeUnderTheRestingPointerIsDrawnLargeWithItsBeat)
{
    CameraRoll c;
    c.useCamera();
    c.click (c.spot (2.0, 3.0));
    c.click (c.spot (8.0, -3.0));
    const auto k = c.spot (8.0, -3.0);
    const juce::Colour amber (0xFFFBBF24u);
    // The ring at 6 px from the centre lies outside the small marker (5.5) and inside the large one (7).
    const auto ringPixel = [&] (const juce::Image& im) { return pixel (im, k.x + 6.2f, k.y); };
    c.rig->mouseMove (c.rig.mouseAt (c.rig.at (20.0, 60)));
    const auto away = c.rig.paint();
    EXPECT_FALSE (nearColour (pixel (away, k.x, k.y), amber, 40)) << "a keyframe at rest is small and violet";

    struct Row
    {
        const char* name;
        int tool;
        juce::Point<float> offset;
        bool large;
    };
    const Row rows[] = {
        {"camera, on the keyframe", 7, {0.0f, 0.0f}, true},
        {"camera, within reach", 7, {5.0f, 4.0f}, true},
        {"camera, out of reach", 7, {9.0f, 0.0f}, false},
        {"point tool", 1, {2.0f, 0.0f}, true},
        {"select tool", 2, {0.0f, 0.0f}, false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        c.rig->getState().currentTool = row.tool;
        c.rig->mouseMove (c.rig.mouseAt (k + row.offset));
        const auto im = c.rig.paint();
        EXPECT_EQ (c.rig->getMouse().gestures.later.cameraHoverKeyframe, row.large ? 1 : -1);
        EXPECT_EQ (nearColour (pixel (im, k.x, k.y), amber, 40), row.large) << "amber fill";
        if (row.large)
        {
            EXPECT_FALSE (nearColour (ringPixel (im), ringPixel (away), 8)) << "the large disc reaches further";
        }
    }
    c.rig->getState().currentTool = 7;
    c.rig->mouseMove (c.rig.mouseAt (k));
    c.rig.savePng (c.rig.paint(), "camera-hover.png");
    c.rig->mouseExit (c.rig.mouseAt ({-5.0f, -5.0f}));
    EXPECT_EQ (c.rig->getMouse().gestures.later.cameraHoverKeyframe, -1) << "leaving the roll forgets it";
}
