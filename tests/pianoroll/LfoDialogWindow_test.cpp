// The LFO Generator panel in a real window on the test display, driven by X11 clicks: the DEPTH
// tab, then the Arch preset; screenshots are taken again and again until the depth canvas shows
// the arch.

#include "model/CurveEvaluation.h"
#include "model/LfoShapes.h"
#include "pianoroll/lfo/LfoDialog.h"
#include "pianoroll/lfo/LfoLibrary.h"
#include "support/TestEnvironment.h"
#include "support/WaitFor.h"
#include "support/X11Window.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace quillotone;

namespace
{
// The test body runs on the message thread, so repaints, timers and window events happen only
// while this runs the loop; a wait without it would never see the dialog react.
void pump (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

// Amber of the depth curve: strong red and green, little blue.
bool isAmber (juce::Colour c) { return c.getRed() > 180 && c.getGreen() > 120 && c.getBlue() < 90; }

// Looks at a strip three pixels wide and 2 * reach + 1 high, so reach 2 means 15 pixels, and one
// amber pixel is enough. That absorbs rounding in the computed position and the soft edges of an
// antialiased line.
bool amberNear (const juce::Image& shot, int x, int y, int reach)
{
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (isAmber (shot.getPixelAt (x + dx, y + dy)))
                return true;
    return false;
}
} // namespace

TEST (LfoDialogWindow, ClicksOnTheDepthTabAndTheArchPresetShowTheArch)
{
    // Declared before the window, so it is destroyed after it: the window holds the dialog as
    // content it does not own.
    LFODialog dialog;
    const char* title = "Quillotone LFO dialog window test";
    auto window = std::make_unique<juce::DocumentWindow> (title, juce::Colours::black, 0, true);
    window->setUsingNativeTitleBar (true);
    // The second argument makes the window take its size from the dialog, which the width check
    // further down relies on.
    window->setContentNonOwned (&dialog, true);
    window->setTopLeftPosition (30, 30);
    window->setVisible (true);

    testenv::X11Session x11;
    ASSERT_TRUE (x11.isOpen());
    // The process id goes in with the title, so a window of the same name from another test
    // process is not picked up. The loop is pumped between looks, or the window might never be
    // mapped.
    const auto xWindow = x11.waitForWindow (title, ::getpid(), testenv::waitCeilingMs, [] { pump (20); });
    ASSERT_NE (xWindow, 0u);
    x11.raise (xWindow);
    window->toFront (true);
    const auto between = [&] {
        x11.wake (xWindow);
        pump (30);
    };
    const auto origin = x11.screenBounds (xWindow).getPosition();
    // Dialog pixels on screen: the dialog fills the window's client area.
    const auto onScreen = [&] (juce::Point<int> local) { return origin + local; };
    // Once the window on screen is as wide as the dialog, a dialog pixel is a window pixel and
    // clicks can be aimed by adding the origin.
    ASSERT_TRUE (testenv::waitFor ([&] { return dialog.isShowing() && x11.screenBounds (xWindow).getWidth() == dialog.getWidth(); }, between));

    x11.movePointer (onScreen (dialog.tabBounds[1].getCentre()));
    x11.click();
    // The preset button must be showing before it is clicked; the click is aimed at its bounds,
    // and on the SHAPE tab it is hidden.
    ASSERT_TRUE (testenv::waitFor ([&] { return dialog.activeCanvas == 1 && dialog.envelopePresetButtons[3].isShowing(); }, between));

    // The canvas at a tenth of its width: the flat envelope sits at the top, the arch well below it.
    const auto canvas = dialog.depthEnvCanvas.getBounds();
    const double t = 0.1;
    const int x = canvas.getX() + (int) (t * canvas.getWidth());
    const auto yOf = [&] (double v) { return canvas.getY() + (int) dialog.depthEnvCanvas.toPixel (t, v).y; };
    // Screen y grows downwards, so the lower value of the arch has the larger y. More than 20
    // pixels between the two keeps the probes below (reach 3 at the arch, 1 at the flat line) from
    // touching the same curve.
    const int archY = yOf (evaluateEnvelopeCurve (envShapeArch(), t)), flatY = yOf (1.0);
    ASSERT_GT (archY - flatY, 20);
    // The tab's picture reaches the screen after the dialog's state changed.
    juce::Image flatShot;
    // The result of the wait is dropped on purpose: the check after it tests the last picture
    // taken, so a timeout still fails there with its message.
    testenv::waitFor ([&] { flatShot = x11.capture (xWindow); return amberNear (flatShot, x, flatY, 2); }, between);
    EXPECT_TRUE (amberNear (flatShot, x, flatY, 2)) << "the flat envelope before the preset";

    x11.movePointer (onScreen (dialog.envelopePresetButtons[3].getBounds().getCentre()));
    x11.click();
    juce::Image shot;
    const bool shown = testenv::waitFor (
        [&] {
            shot = x11.capture (xWindow);
            // Both halves are needed: the arch has to be at its place and the flat line gone from
            // its own, so a stale picture does not pass.
            return amberNear (shot, x, archY, 3) && !amberNear (shot, x, flatY, 1);
        },
        between);
    const auto folder = juce::File (testenv::makeTempSubfolder ("lfo-window").string());
    // The pictures are written before the expectations on them, so a failure message names a
    // folder that already holds them.
    testenv::X11Session::savePng (flatShot, folder.getChildFile ("depth-flat.png"));
    testenv::X11Session::savePng (shot, folder.getChildFile ("depth-arch.png"));
    EXPECT_TRUE (shown) << "the arch on screen, see " << folder.getFullPathName();
    EXPECT_EQ (dialog.depthEnvCanvas.points, envShapeArch());
    // The canvas centre: the arch's peak above the middle.
    EXPECT_TRUE (amberNear (shot, canvas.getCentreX(), yOf (1.0), 3));
    // Hidden and emptied while the dialog still lives; clearing content that is not owned detaches
    // it without deleting it.
    window->setVisible (false);
    window->clearContentComponent();
}

TEST (LfoDialogWindow, APresetPickedFromTheBoxsListLoadsIt)
{
    const auto folder = getLfoPresetsFolder();
    // Cleared at the start as well as at the end, because a failing ASSERT returns from the test
    // before the last clean-up. The files must be there before the dialog is built, as its list is
    // checked right after construction.
    folder.deleteRecursively();
    ASSERT_TRUE (folder.createDirectory());
    // The two presets differ from each other and from the dialog's starting 4 cycles and depth 2,
    // so the values read at the end tell which one was loaded.
    folder.getChildFile ("Gentle.qolfop").replaceWithText (R"({"version": 2, "cycles": 3, "depth": 1})");
    folder.getChildFile ("Wild.qolfop").replaceWithText (R"({"version": 2, "cycles": 17, "depth": 9})");

    LFODialog dialog;
    ASSERT_EQ (dialog.presetBox.getNumItems(), 2);
    const char* title = "Quillotone LFO preset window test";
    auto window = std::make_unique<juce::DocumentWindow> (title, juce::Colours::black, 0, true);
    window->setUsingNativeTitleBar (true);
    window->setContentNonOwned (&dialog, true);
    window->setTopLeftPosition (30, 30);
    window->setVisible (true);

    testenv::X11Session x11;
    ASSERT_TRUE (x11.isOpen());
    const auto xWindow = x11.waitForWindow (title, ::getpid(), testenv::waitCeilingMs, [] { pump (20); });
    ASSERT_NE (xWindow, 0u);
    x11.raise (xWindow);
    window->toFront (true);
    const auto between = [&] {
        x11.wake (xWindow);
        pump (30);
    };
    ASSERT_TRUE (testenv::waitFor ([&] { return dialog.isShowing() && x11.screenBounds (xWindow).getWidth() == dialog.getWidth(); }, between));
    const auto origin = x11.screenBounds (xWindow).getPosition();
    const auto box = dialog.presetBox.getBounds();
    // The box as it looks with nothing picked, taken before the list opens; the pixel count at the
    // end compares with it.
    const auto before = x11.capture (xWindow);

    // Must be taken before the click: the popup is recognised as the window of this process that
    // is not in this set.
    const auto known = x11.mappedWindowsOf (::getpid());
    x11.movePointer (origin + box.getCentre());
    x11.click();
    const auto popup = x11.waitForNewWindowOf (::getpid(), known, testenv::waitCeilingMs, [] { pump (20); });
    ASSERT_NE (popup, 0u) << "the preset list opened";
    // Two items: the lower half of the list is the second one. Hovered, it lights; a click then
    // picks it, once the list's first quarter second (when it passes over a release) is past.
    const auto clickable = juce::Time::getMillisecondCounter() + 300;
    const auto list = x11.screenBounds (popup);
    const auto unlit = x11.capture (popup);
    // Three quarters down is the middle of the second of two equal rows: in a list 48 pixels high
    // that is y 36, within 24 to 47.
    const juce::Point<int> second (list.getWidth() / 2, list.getHeight() * 3 / 4);
    x11.movePointer (list.getPosition() + second);
    ASSERT_TRUE (testenv::waitFor ([&] { return x11.capture (popup).getPixelAt (8, second.y) != unlit.getPixelAt (8, second.y); }, between))
        << "the second item lit under the pointer";
    // Only lets the time pass while the loop runs; by then the 300 ms counted from the popup's
    // appearance are over.
    testenv::waitFor ([clickable] { return juce::Time::getMillisecondCounter() >= clickable; }, between);
    x11.click();

    juce::Image shot;
    const bool loaded = testenv::waitFor (
        [&] {
            shot = x11.capture (xWindow);
            int changed = 0;
            // Compares the left part of the box, 4 pixels in from its frame, where the name is
            // drawn. With a box 22 pixels high that is 14 rows of 76 pixels, 1064 in all, of which
            // more than 20 must differ.
            for (int y = box.getY() + 4; y < box.getBottom() - 4; ++y)
                for (int x = box.getX() + 4; x < box.getX() + 80; ++x)
                    changed += shot.getPixelAt (x, y) != before.getPixelAt (x, y) ? 1 : 0;
            // The text can change before the repaint reaches the screen, so the state and the
            // picture are both waited for.
            return dialog.presetBox.getText() == "Wild" && changed > 20;
        },
        between);
    const auto shots = juce::File (testenv::makeTempSubfolder ("lfo-presets-window").string());
    testenv::X11Session::savePng (shot, shots.getChildFile ("preset-picked.png"));
    EXPECT_TRUE (loaded) << "the box shows the picked name, see " << shots.getFullPathName();
    EXPECT_DOUBLE_EQ (dialog.cyclesSlider.getValue(), 17.0);
    EXPECT_DOUBLE_EQ (dialog.depthSlider.getValue(), 9.0);
    window->setVisible (false);
    window->clearContentComponent();
    folder.deleteRecursively();
}
