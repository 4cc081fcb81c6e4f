/*
 * Drives the shell with hand-built mouse events and checks the result through its bounds, its
 * callbacks' counters, its cursor and painted pixels. Each test builds a `ShellRig`, which owns
 * four plain components standing for the panels and the shell that adopts them. Presses and drags
 * go straight to the shell's mouse methods, so no window or real pointer is involved. The tests
 * read button, grip and card bounds from the shell just before using them, because these follow
 * the card as it moves or changes size. Exact numbers hold for the default 1200 x 900 shell unless
 * a test passes another size.
 */
#include "ui/StandardCursors.h"
// The built-in card offscreen: which panel shows on each page and while floating, the card's
// default place, its drag and resize limits, and that only "Re-dock" reacts while floating.
#include "instrumentpanels/BuiltInSynthShell.h"
#include "editor/Scale100.h"
#include "support/ComponentPictures.h"

#include <gtest/gtest.h>

namespace
{
    // `downAt` is where the button went down and `p` where the pointer is now. When they differ
    // the event is flagged as moved, so the mouse-up that ends a drag does not look like a click.
    juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> p, juce::Point<float> downAt)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, {}, juce::MouseInputSource::defaultPressure,
                                 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, downAt, now, 1, downAt != p);
    }

    // `panels` must stay above `shell`: the shell's initialiser takes their addresses, and the
    // reverse destruction order removes the shell while the panels still exist.
    struct ShellRig
    {
        edtest::Scale100 scale;
        std::array<juce::Component, 4> panels;
        BuiltInSynthShell shell {&panels[0], &panels[1], &panels[2], &panels[3]};
        int floats = 0, closes = 0, redocks = 0;

        explicit ShellRig (int w = 1200, int h = 900)
        {
            shell.onDetach = [this] { ++floats; };
            shell.onClose = [this] { ++closes; };
            shell.onDockBack = [this] { ++redocks; };
            shell.setSize (w, h);
        }
        // `isVisible` reads each component's own flag, not whether its parents are on screen, so
        // it works without a window. The order is that of the shell's constructor arguments, with
        // the kit last.
        std::vector<bool> visible() const
        {
            std::vector<bool> v;
            for (auto& p : panels)
                v.push_back (p.isVisible());
            return v;
        }
        juce::Image paint() { return testenv::paintInto (shell); }
        // Sends both down and up, so the helper works whether an action fires on the press or on
        // the release.
        void press (juce::Point<float> p)
        {
            shell.mouseDown (mouseAt (shell, p, p));
            shell.mouseUp (mouseAt (shell, p, p));
        }
        // The whole distance arrives in a single `mouseDrag`, so limits have to hold for one large
        // jump as well as for small steps.
        void drag (juce::Point<float> from, juce::Point<float> to)
        {
            shell.mouseDown (mouseAt (shell, from, from));
            shell.mouseDrag (mouseAt (shell, to, from));
            shell.mouseUp (mouseAt (shell, to, from));
        }
        // 10 px down is inside the 32 px title bar, and 200 px along is clear of the float and
        // close buttons. It is computed from the current card, so it still hits after a move.
        juce::Point<float> titleBarPoint() const
        {
            const auto card = shell.getCardBounds();
            return {card.getX() + 200.0f, card.getY() + 10.0f};
        }
    };
} // namespace

TEST (BuiltInSynthShell, PagesShowOnePanelAndFloatingKeepsTheMovedOne)
{
    ShellRig rig;
    EXPECT_EQ (rig.visible(), std::vector<bool> (4, false)) << "a new shell shows no panel";
    EXPECT_EQ (rig.shell.getPage(), BuiltInSynthShell::synthPage);
    EXPECT_FALSE (rig.shell.pageChosen);
    for (auto& p : rig.panels)
        EXPECT_EQ (p.getParentComponent(), &rig.shell);

    rig.shell.showKitPage();
    EXPECT_EQ (rig.visible(), (std::vector<bool> {false, false, false, true}));
    EXPECT_TRUE (rig.shell.pageChosen);
    EXPECT_TRUE (rig.shell.isVisible());

    // The editor moves the kit panel into its window, then the shell floats.
    juce::Component host;
    // Adding a component to a new parent takes it away from the old one. This has to happen before
    // `setDetached (true)`, which is expected to leave the moved panel where it is.
    host.addAndMakeVisible (rig.panels[3]);
    rig.shell.setDetached (true);
    EXPECT_EQ (rig.visible(), (std::vector<bool> {false, false, false, true}));
    EXPECT_EQ (rig.panels[3].getParentComponent(), &host);
    EXPECT_EQ (rig.shell.getNoticeText(), "Quillotone Kit is floating");

    // A page switch while floating changes the page and the notice, no panel.
    rig.shell.showSynthPage();
    // The kit panel stays in its host although the page is now the synth: page and notice follow
    // the switch, but the floating content does not.
    EXPECT_EQ (rig.visible(), (std::vector<bool> {false, false, false, true}));
    EXPECT_EQ (rig.panels[3].getParentComponent(), &host);
    EXPECT_EQ (rig.shell.getNoticeText(), "Quillotone Synth is floating");
    rig.shell.showKitPage();
    EXPECT_EQ (rig.shell.getNoticeText(), "Quillotone Kit is floating");

    rig.shell.setDetached (false);
    for (auto& p : rig.panels)
        EXPECT_EQ (p.getParentComponent(), &rig.shell) << "all four come back";
    EXPECT_EQ (rig.visible(), (std::vector<bool> {false, false, false, true}));

    // Docked, false again only re-adopts and shows the current page.
    rig.panels[1].setVisible (true);
    rig.shell.setDetached (false);
    EXPECT_EQ (rig.visible(), (std::vector<bool> {false, false, false, true}));

    // Docked panels fill the card below the title bar, inset by 5.
    const auto card = rig.shell.getCardBounds();
    // Works out to x 103, y 74, 994 x 789 less the 10 px taken by neither edge being counted
    // twice: the height is 816 - 32 - 5 = 779, with the 5 px inset at the left, right and bottom
    // only.
    EXPECT_EQ (rig.panels[3].getBounds(), juce::Rectangle<int> (98 + 5, 42 + 32, 1004 - 10, 816 - 32 - 5));
    EXPECT_EQ (rig.panels[0].getBounds(), rig.panels[3].getBounds()) << "hidden ones too";
    EXPECT_EQ (card, juce::Rectangle<float> (98.0f, 42.0f, 1004.0f, 816.0f));
}

TEST (BuiltInSynthShell, TheCardIsCentredAndClampedAndItsDragAndResizeStopAtTheLimits)
{
    struct Case
    {
        int w, h;
        juce::Rectangle<float> card;
    };
    // The card is 1004 x 816 where it fits, so x = (1200 - 1004) / 2 = 98. At 800 x 600 it shrinks
    // to the shell minus 24. At 600 x 400 that would give 576 x 376, below the 640 x 420 minimum,
    // so the last rule applies.
    const Case cases[] = {
        {1200, 900, {98.0f, 42.0f, 1004.0f, 816.0f}},
        {800, 600, {12.0f, 12.0f, 776.0f, 576.0f}},
        {600, 400, {4.0f, 4.0f, 592.0f, 392.0f}}, // smaller than the minimum card: the shell minus 8
    };
    for (const auto& c : cases)
    {
        ShellRig rig (c.w, c.h);
        EXPECT_EQ (rig.shell.getCardBounds(), c.card) << c.w << " x " << c.h;
    }

    ShellRig rig;
    rig.shell.showSynthPage();
    rig.paint();
    const auto from = rig.titleBarPoint();
    rig.drag (from, from + juce::Point<float> (5000.0f, 0.0f));
    // The stored offset and the drawn card have separate limits. The offset runs on to
    // `offsetLimit` while the card already stops 4 px from the shell's edge.
    EXPECT_EQ (rig.shell.getCardOffset(), juce::Point<float> (BuiltInSynthShell::offsetLimit, 0.0f));
    EXPECT_FLOAT_EQ (rig.shell.getCardBounds().getRight(), 1200.0f - 4.0f) << "4 px from the right";
    // The sideways drag overshoots and is cut to -4000, while the 20 px upwards is kept in full: y
    // = 42 - 20 = 22. The axes are limited independently.
    rig.drag (rig.titleBarPoint(), rig.titleBarPoint() + juce::Point<float> (-9000.0f, -20.0f));
    EXPECT_EQ (rig.shell.getCardOffset(), juce::Point<float> (-4000.0f, -20.0f));
    EXPECT_FLOAT_EQ (rig.shell.getCardBounds().getX(), 4.0f);
    EXPECT_FLOAT_EQ (rig.shell.getCardBounds().getY(), 22.0f);

    // Back to the middle, then the grip: the card stops at 640 x 420 with its top-left kept.
    ShellRig sized;
    sized.paint();
    const auto before = sized.shell.getCardBounds();
    const auto grip = sized.shell.getGripBounds().getCentre();
    // 1004 - 1000 and 816 - 1000 are both under the minimum, so both sides clamp. A 640 px card
    // would be centred at x = 280; staying at 98 shows that a resize does not re-centre it.
    sized.drag (grip, grip - juce::Point<float> (1000.0f, 1000.0f));
    const auto after = sized.shell.getCardBounds();
    EXPECT_EQ (after.getWidth(), 640.0f);
    EXPECT_EQ (after.getHeight(), 420.0f);
    EXPECT_EQ (after.getTopLeft(), before.getTopLeft());
    // The grip moved with the corner, so its place is read again. Growth starts from the clamped
    // size, 640 + 60 = 700 and 420 + 30 = 450, and the earlier overshoot is not carried over.
    sized.drag (sized.shell.getGripBounds().getCentre(), sized.shell.getGripBounds().getCentre() + juce::Point<float> (60.0f, 30.0f));
    EXPECT_EQ (sized.shell.getCardBounds(), juce::Rectangle<float> (before.getX(), before.getY(), 700.0f, 450.0f));

    // A new shell starts centred again: neither size nor offset is kept anywhere else.
    ShellRig fresh;
    EXPECT_EQ (fresh.shell.getCardBounds(), before);
}

TEST (BuiltInSynthShell, ButtonsCallTheirActionsAndWhileFloatingOnlyRedockReacts)
{
    ShellRig rig;
    rig.shell.showSynthPage();
    const auto docked = rig.paint();
    testenv::savePng (docked, "shell-docked.png");
    // The card's gradient: lighter at the top of the body than at its bottom, the frame around it.
    const auto card = rig.shell.getCardBounds().toNearestInt();
    // 3 px from the left edge lies within the 5 px inset, so no panel covers the sample. 40 px
    // down is just below the 32 px title bar.
    EXPECT_GT (docked.getPixelAt (card.getX() + 3, card.getY() + 40).getBrightness(),
               docked.getPixelAt (card.getX() + 3, card.getBottom() - 40).getBrightness());
    // A point outside the card shows the shell's own fill, the colour used again below to tell
    // that the card is gone.
    EXPECT_EQ (docked.getPixelAt (2, 2).getARGB(), 0xFF080B14u);

    rig.press (rig.shell.getFloatButtonBounds().getCentre());
    rig.press (rig.shell.getCloseButtonBounds().getCentre());
    EXPECT_EQ (rig.floats, 1);
    EXPECT_EQ (rig.closes, 1);
    EXPECT_EQ (rig.redocks, 0);

    rig.shell.setDetached (true);
    const auto floating = rig.paint();
    testenv::savePng (floating, "shell-floating.png");
    const auto floatAt = rig.shell.getFloatButtonBounds().getCentre();
    const auto offsetBefore = rig.shell.getCardOffset();
    // The shell still reports these bounds while floating, so the presses and drags land exactly
    // where they would have worked when docked.
    rig.press (floatAt);
    rig.press (rig.shell.getCloseButtonBounds().getCentre());
    rig.drag (rig.titleBarPoint(), rig.titleBarPoint() + juce::Point<float> (300.0f, 100.0f));
    rig.drag (rig.shell.getGripBounds().getCentre(), rig.shell.getGripBounds().getCentre() + juce::Point<float> (-300.0f, -100.0f));
    EXPECT_EQ (rig.floats, 1);
    EXPECT_EQ (rig.closes, 1);
    EXPECT_EQ (rig.shell.getCardOffset(), offsetBefore) << "no drag starts";
    EXPECT_EQ (rig.shell.getCardBounds(), juce::Rectangle<float> (98.0f, 42.0f, 1004.0f, 816.0f));
    const auto redock = rig.shell.getRedockButtonBounds();
    // Stops here if there is no button, since pressing the centre of an empty rectangle would say
    // nothing about re-docking.
    ASSERT_FALSE (redock.isEmpty());
    // The 320 x 110 notice is centred: (1200 - 320) / 2 = 440 and (900 - 110) / 2 = 395. Its
    // bottom is 505, so the 26 px button spans y 465 to 491.
    EXPECT_TRUE (juce::Rectangle<float> (440.0f, 395.0f, 320.0f, 110.0f).contains (redock)) << "inside the centred notice";
    EXPECT_EQ (redock.getHeight(), 26.0f);
    EXPECT_FLOAT_EQ (redock.getBottom(), 505.0f - 14.0f);
    rig.press (redock.getCentre());
    EXPECT_EQ (rig.redocks, 1);
    // The notice box differs from the shell's fill; the card is gone.
    EXPECT_NE (floating.getPixelAt (445, 400).getARGB(), 0xFF080B14u);
    // The same pixel was part of the card's gradient in the docked picture.
    EXPECT_EQ (floating.getPixelAt (card.getX() + 3, card.getY() + 40).getARGB(), 0xFF080B14u);
}

TEST (BuiltInSynthShell, TheCursorFollowsTheCardsParts)
{
    ShellRig rig;
    rig.shell.showSynthPage();
    rig.paint();
    const auto card = rig.shell.getCardBounds();
    struct Case
    {
        juce::Point<float> at;
        juce::MouseCursor::StandardCursorType cursor;
    };
    // The plain-body case follows the title bar, so the cursor must be set back to normal and not
    // just left as it was.
    const Case cases[] = {
        {rig.shell.getGripBounds().getCentre(), juce::MouseCursor::BottomRightCornerResizeCursor},
        {rig.shell.getFloatButtonBounds().getCentre(), juce::MouseCursor::PointingHandCursor},
        {rig.shell.getCloseButtonBounds().getCentre(), juce::MouseCursor::PointingHandCursor},
        {rig.titleBarPoint(), juce::MouseCursor::DraggingHandCursor},
        {{card.getX() + 200.0f, card.getY() + 100.0f}, juce::MouseCursor::NormalCursor},
        {{2.0f, 2.0f}, juce::MouseCursor::NormalCursor},
    };
    for (const auto& c : cases)
    {
        // Calling the shell directly skips JUCE's hit test, so the body point reaches it even
        // though a docked panel lies there.
        rig.shell.mouseMove (mouseAt (rig.shell, c.at, c.at));
        EXPECT_TRUE (rig.shell.getMouseCursor() == standardCursor (c.cursor)) << c.at.toString() << " wants " << (int) c.cursor;
    }
}
