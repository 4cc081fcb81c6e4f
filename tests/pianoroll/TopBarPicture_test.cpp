// The top bar is kept as a picture and copied on frames where nothing it shows changed: every frame
// must still be the frame the bar painted afresh gives, pixel for pixel, and the picture must be
// painted again exactly when something the bar shows changes.

#include "pianoroll/RollRig.h"
#include "support/WindowDamage.h"

#include <gtest/gtest.h>

#include <functional>

using namespace quillotone;

namespace
{
int differingPixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return -1;
    int differ = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            differ += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return differ;
}
} // namespace

// Each step changes one thing (something the bar is painted from, or, where marked, nothing it
// reads) on a roll that keeps the picture and on one that paints the bar every frame; after each
// the two frames are the same, and the picture was painted again only when what it is painted
// from changed.
TEST (TopBarPicture, AFrameAfterAChangeEqualsTheBarPaintedAfresh)
{
    struct Step
    {
        const char* name;
        bool barChanges; // something the bar is painted from
        std::function<void (rollrig::RollRig&)> apply;
        bool toolChanges = false; // what the tool buttons over the bar show
    };
    const Step steps[] = {
        { "nothing", false, [] (rollrig::RollRig&) {} },
        { "a scroll along time", false, [] (rollrig::RollRig& r) { r.view().scrollX += 1.5f; } },
        { "time snap off", true, [] (rollrig::RollRig& r) { r->getState().timeSnapOn = false; } },
        { "pitch snap off too", true, [] (rollrig::RollRig& r) { r->getState().pitchSnapOn = false; } },
        { "scale highlight on (a key label)", true, [] (rollrig::RollRig& r) { r->getState().scaleHighlight = true; } },
        { "scale lock on", true, [] (rollrig::RollRig& r) { r->getState().scaleLockOn = true; } },
        { "TRIGGER mode", true, [] (rollrig::RollRig& r) { r->getPanels().topBar.playbackMode = 1; } },
        { "Space to the DAW", true, [] (rollrig::RollRig& r) { r->getPanels().topBar.spaceGoesToDaw = true; } },
        { "a note added", false, [] (rollrig::RollRig& r) { r.addNote (62, 1.0, 1.0); } },
        { "another tool", false, [] (rollrig::RollRig& r) { r->getState().currentTool = 3; }, true },
        { "narrower", true, [] (rollrig::RollRig& r) { r->setSize (900, 600); } },
        { "AUTO mode again", true, [] (rollrig::RollRig& r) { r->getPanels().topBar.playbackMode = 0; } },
    };
    rollrig::RollRig kept (1000, 600), fresh (1000, 600);
    fresh->getPanels().topBar.keepPicture = false;
    for (auto* r : { &kept, &fresh })
        r->addNote (60, 0.0, 2.0);
    ASSERT_EQ (differingPixels (kept.paint(), fresh.paint()), 0);
    const auto& bar = kept->getPanels().topBar;
    ASSERT_TRUE (bar.picture.isValid()) << "the bar is kept as a picture";
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        for (auto* r : { &kept, &fresh })
            step.apply (*r);
        const int paints = bar.picturePaints, toolPaints = bar.toolsPaints;
        const auto a = kept.paint(), b = fresh.paint();
        EXPECT_EQ (differingPixels (a, b), 0);
        EXPECT_EQ (bar.picturePaints, paints + (step.barChanges ? 1 : 0)) << "the picture painted again";
        // The tool buttons over it are painted again with it, or when the tool changed.
        const bool toolsChange = step.barChanges || step.toolChanges;
        EXPECT_EQ (bar.toolsPaints, toolPaints + (toolsChange ? 1 : 0)) << "the buttons painted again";
        // The next frame, with nothing changed, copies them.
        const int again = bar.picturePaints, toolsAgain = bar.toolsPaints;
        EXPECT_EQ (differingPixels (kept.paint(), b), 0);
        EXPECT_EQ (bar.picturePaints, again);
        EXPECT_EQ (bar.toolsPaints, toolsAgain);
    }
    EXPECT_EQ (fresh->getPanels().topBar.picturePaints, 0);
    EXPECT_EQ (fresh->getPanels().topBar.toolsPaints, 0);
}

// At twice the pixels, as a window on a dense screen paints the roll (its repaints in full): the
// picture and the buttons over it are kept at the device's pixels, and each frame is still the
// one a roll painting the bar afresh gives.
TEST (TopBarPicture, AtTwiceThePixelsTheFramesAreThoseOfTheBarPaintedAfresh)
{
    rollrig::RollRig kept (800, 500), fresh (800, 500);
    fresh->getPanels().topBar.keepPicture = false;
    auto& keptWindow = kept.inWindow (2.0f);
    auto& freshWindow = fresh.inWindow (2.0f);
    const std::function<void (rollrig::RollRig&)> steps[] = {
        [] (rollrig::RollRig&) {},
        [] (rollrig::RollRig& r) { r->getState().scaleHighlight = true; },
        [] (rollrig::RollRig& r) { r->getState().currentTool = 2; },
        [] (rollrig::RollRig& r) { r.view().scrollX += 0.5f; },
    };
    int step = 0;
    for (const auto& apply : steps)
    {
        SCOPED_TRACE (step++);
        for (auto* r : { &kept, &fresh })
            apply (*r);
        keptWindow.damageAll();
        freshWindow.damageAll();
        keptWindow.paintDamage();
        freshWindow.paintDamage();
        ASSERT_TRUE (keptWindow.screen.isValid());
        EXPECT_EQ (keptWindow.screen.getWidth(), 1600);
        EXPECT_EQ (differingPixels (keptWindow.screen, freshWindow.screen), 0);
    }
    const auto& bar = kept->getPanels().topBar;
    ASSERT_TRUE (bar.picture.isValid());
    EXPECT_EQ (bar.picture.getWidth(), 1600) << "kept at the device's pixels";
    EXPECT_GE (bar.toolsPaints, 1) << "the buttons were copied from their picture";
}
