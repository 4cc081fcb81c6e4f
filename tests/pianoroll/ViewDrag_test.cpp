// Dragging the whole view (plain pan with the creep past the end; Ctrl or Alt zoom about the
// pointer) and the Scan Audio panel's section strip, through the roll's drag chain.
#include "pianoroll/RollRig.h"
#include "pianoroll/core/DirectionCursor.h"
#include "settings/AppSettings.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quillotone;

namespace
{
    const juce::ModifierKeys middle (juce::ModifierKeys::middleButtonModifier);
}

TEST (ViewDrag, APanFollowsTheHandCreepsPastTheEndAndComesBackExactly)
{
    rollrig::RollRig rig;
    auto& v = rig.view();
    v.zoomX = 4.0f;
    v.scrollY = 40.0f;
    rig.paint(); // the canvas as the frame measures it
    const float visible = v.getVisibleBeats(), maxX = (float) v.canvasLengthBeats - visible;
    const float start = maxX - 2.0f;
    v.scrollX = start;
    const float ppb = v.getPixelsPerBeat(), rowH = v.getRowHeight();
    const juce::Point<float> from (600.0f, 300.0f);
    const auto beats = [&] (float dx) { return std::round (dx); }; // the pointer moves in whole pixels
    const float oneBeat = beats (ppb), twoRows = beats (2.0f * rowH), tenBeats = beats (10.0f * ppb);

    rig.press (from, middle);
    ASSERT_TRUE (rig->getMouse().gestures.panActive);
    // About a beat right and two rows down: the grid follows the hand.
    rig.dragTo (from + juce::Point<float> (oneBeat, twoRows));
    EXPECT_EQ (rig->getMouse().gestures.lastDragTaker, 97);
    EXPECT_NEAR (v.scrollX, start - oneBeat / ppb, 1e-3);
    EXPECT_NEAR (v.scrollY, 40.0f - twoRows / rowH, 1e-3);
    // About ten beats the other way, past the end: the view stretches a quarter of what lies beyond.
    rig.dragTo (from - juce::Point<float> (tenBeats, 0.0f));
    const float raw = start + tenBeats / ppb;
    ASSERT_GT (raw, maxX);
    EXPECT_NEAR (v.scrollX, maxX + 0.25f * (raw - maxX), 1e-3);
    // Back: exactly where the hand is.
    rig.dragTo (from - juce::Point<float> (oneBeat, 0.0f));
    EXPECT_NEAR (v.scrollX, start + oneBeat / ppb, 1e-3);
    rig.release (from - juce::Point<float> (oneBeat, 0.0f));
    EXPECT_FALSE (rig->getMouse().gestures.panActive);
}

TEST (ViewDrag, CtrlOrAltZoomsAboutThePressByEachEventsOwnMovement)
{
    for (const auto mods : {juce::ModifierKeys::ctrlModifier, juce::ModifierKeys::altModifier})
    {
        SCOPED_TRACE (mods == juce::ModifierKeys::ctrlModifier ? "Ctrl" : "Alt");
        rollrig::RollRig rig;
        auto& v = rig.view();
        v.zoomX = 4.0f;
        v.scrollX = 8.0f;
        v.scrollY = 40.0f;
        rig.paint();
        const float k = AppSettings::instance().middleDragZoomSpeed * 0.004f;
        const juce::Point<float> from (600.0f, 300.0f);
        const double beat = v.xToBeat (from.x);
        rig.press (from, middle.withFlags (mods));
        rig.dragTo (from + juce::Point<float> (50.0f, 0.0f));
        EXPECT_NEAR (v.zoomX, 4.0f * (1.0f + 50.0f * k), 1e-4);
        EXPECT_FLOAT_EQ (v.zoomY, 5.12f);
        EXPECT_NEAR (v.xToBeat (from.x), beat, 1e-3) << "the beat under the press stays";
        // The next event zooms by its own movement, about where the pointer is now.
        const juce::Point<float> now (650.0f, 300.0f);
        const double pitch = v.yToPitch (now.y);
        rig.dragTo (now + juce::Point<float> (0.0f, -20.0f));
        EXPECT_NEAR (v.zoomY, 5.12f * (1.0f + 20.0f * k), 1e-4);
        EXPECT_NEAR (v.zoomX, 4.0f * (1.0f + 50.0f * k), 1e-4) << "no sideways movement this time";
        EXPECT_NEAR (v.yToPitch (now.y), pitch, 1e-3);
        rig.release (now + juce::Point<float> (0.0f, -20.0f));
    }
}

// The zoom drag's arrow follows its direction and stays after the release while the pointer rests:
// moves of up to 3 pixels keep it, a larger one gives the hover cursor back.
TEST (ViewDrag, TheDirectionArrowFollowsTheDragAndStaysUntilAThreePixelMove)
{
    using Cursor = juce::MouseCursor;
    rollrig::RollRig rig;
    rig.paint();
    const juce::Point<float> from (600.0f, 300.0f);
    rig.press (from, middle.withFlags (juce::ModifierKeys::ctrlModifier));
    auto at = from + juce::Point<float> (40.0f, 5.0f);
    rig.dragTo (at);
    EXPECT_EQ (rig->getMouseCursor(), Cursor (Cursor::LeftRightResizeCursor)) << "mostly sideways";
    at += juce::Point<float> (2.0f, -30.0f);
    rig.dragTo (at);
    EXPECT_EQ (rig->getMouseCursor(), Cursor (Cursor::UpDownResizeCursor)) << "mostly up";
    at += juce::Point<float> (6.0f, 6.0f);
    rig.dragTo (at);
    EXPECT_EQ (rig->getMouseCursor(), Cursor (Cursor::UpDownResizeCursor)) << "equal movements: vertical";
    rig.release (at);
    EXPECT_TRUE (rig->isTimerRunningForTests()) << "the loop is kept awake";

    const auto hover = quillotone::rollCursorAt (rig->getCursors(), rig.view(), rig->getState(), at + juce::Point<float> (8.0f, 0.0f), {});
    ASSERT_NE (hover, Cursor (Cursor::UpDownResizeCursor));
    rig->mouseMove (rig.mouseAt (at + juce::Point<float> (2.0f, -2.0f)));
    EXPECT_EQ (rig->getMouseCursor(), Cursor (Cursor::UpDownResizeCursor)) << "under 4 pixels (straight-line) keep it";
    EXPECT_TRUE (quillotone::dircursor::isShown (*rig));
    rig->mouseMove (rig.mouseAt (at + juce::Point<float> (4.0f, 0.0f)));
    EXPECT_FALSE (quillotone::dircursor::isShown (*rig));
    EXPECT_NE (rig->getMouseCursor(), Cursor (Cursor::UpDownResizeCursor)) << "a larger move hands the pointer back";
}

TEST (ScanSectionStrip, TheDraggedPartKeepsATenthOfASecondInsideTheFile)
{
    struct Case
    {
        const char* name;
        double file;
        int part;
        float grab;
        double at; // seconds along the strip the pointer is dragged to
        double start, end;
    };
    const Case cases[] = {
        {"the start, onto the end", 10.0, 1, 0.0f, 5.95, 5.9, 6.0},
        {"the start, before the file", 10.0, 1, 0.0f, -3.0, 0.0, 6.0},
        {"the end, onto the start", 10.0, 2, 0.0f, 2.05, 2.0, 2.1},
        {"the end, past the file", 10.0, 2, 0.0f, 14.0, 2.0, 10.0},
        {"the whole section, held a second in, to the far end", 10.0, 3, 50.0f, 9.5, 6.0, 10.0},
        {"the whole section, by its hold", 10.0, 3, 50.0f, 4.0, 4.0, 8.0},
        {"a file shorter than a tenth", 0.05, 2, 0.0f, 0.0, 0.0, 0.05},
        {"no part pressed", 10.0, 0, 0.0f, 8.0, 2.0, 6.0},
    };
    rollrig::RollRig rig;
    const juce::Rectangle<float> strip (100.0f, 200.0f, 500.0f, 20.0f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& g = rig->getMouse().gestures;
        g.scanSection = {c.file, c.file < 1.0 ? 0.0 : 2.0, c.file < 1.0 ? c.file : 6.0, strip, c.part, c.grab};
        const juce::Point<float> press (300.0f, 210.0f);
        rig.press (press);
        g.later.scanAudioOpen = true; // the Scan Audio panel, open (the press chain clears the records)
        const float x = strip.getX() + (float) (c.at / std::max (c.file, 1e-9)) * strip.getWidth() + c.grab;
        rig.dragTo ({x, 210.0f});
        EXPECT_EQ (g.lastDragTaker, 8);
        EXPECT_NEAR (g.scanSection.start, c.start, 1e-6);
        EXPECT_NEAR (g.scanSection.end, c.end, 1e-6);
        rig.release ({x, 210.0f});
    }
}
