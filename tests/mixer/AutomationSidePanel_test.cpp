// The automation side panel with four stand-in controls: closed and open layouts, the toggle and its
// saved setting, the hint without controls, the learn glow painted at two strengths and its timer.
#include "mixer/SynthControlPanels.h"
#include "settings/AppSettings.h"
#include "settings/ThemeColours.h"

#include "editor/Scale100.h"
#include "support/ComponentPictures.h"

#include <gtest/gtest.h>

namespace
{
    // The events go straight to the panel's handlers, without a real pointer. The press position
    // equals the current one, so each event is a single click without a drag and without modifier
    // keys.
    juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> p)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, {}, juce::MouseInputSource::defaultPressure,
                                 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, p, now, 1, false);
    }

    struct SidePanelTest : ::testing::Test
    {
        // The settings object is shared by the whole process, which is why the panel is closed
        // both before and after each test. The controls are declared after the panel and so are
        // destroyed first, each leaving its parent while that still exists.
        edtest::Scale100 scale;
        AppSettings& settings = AppSettings::instance();
        AutomationSidePanel panel;
        juce::ComboBox list;
        juce::TextButton learn { "Learn" }, help { "?" }, clear { "x" };

        void SetUp() override
        {
            setOpen (false);
            panel.setControl (ParamMappingStrip::slotListControl, &list);
            panel.setControl (ParamMappingStrip::learnControl, &learn);
            panel.setControl (ParamMappingStrip::helpControl, &help);
            panel.setControl (ParamMappingStrip::clearControl, &clear);
            // JUCE components start out invisible, and the panel's painting depends on whether the
            // list is shown. The casts give the braced list one common element type.
            for (auto* c : {(juce::Component*) &list, (juce::Component*) &learn, (juce::Component*) &help, (juce::Component*) &clear})
                c->setVisible (true);
        }
        void TearDown() override { setOpen (false); }
        // Changes and saves only the setting. The panel is not told, so the tests follow it with a
        // change of size, which lays the panel out again.
        void setOpen (bool open)
        {
            settings.automationPanelOpen = open;
            settings.save();
        }
        std::vector<juce::Component*> children() { return {&list, &learn, &help, &clear}; }
    };
} // namespace

TEST_F (SidePanelTest, ClosedItHidesTheControlsAndAnyClickOpensIt)
{
    panel.setSize (30, 400);
    for (auto* c : children())
    {
        // Non-empty bounds to begin with, so that the empty ones checked below can only come from
        // layout(). It is called directly because setting the same size again would not trigger a
        // layout.
        c->setBounds (5, 5, 5, 5);
        EXPECT_EQ (c->getParentComponent(), &panel);
    }
    panel.layout();
    for (auto* c : children())
        EXPECT_TRUE (c->getBounds().isEmpty());
    testenv::savePng (testenv::paintInto (panel), "side-closed.png");

    int relayouts = 0;
    panel.onRelayout = [&] { ++relayouts; };
    // A point near the bottom, far from the place of the close button: the whole closed tab takes
    // the click.
    panel.mouseDown (mouseAt (panel, {12.0f, 371.0f}));
    EXPECT_TRUE (settings.automationPanelOpen);
    EXPECT_EQ (relayouts, 1);
    // A second settings object loaded from storage shows that the toggle saved the value and did
    // not just change the shared object in memory.
    AppSettings reread;
    reread.load();
    EXPECT_TRUE (reread.automationPanelOpen) << "saved at the toggle";

    // Open (196 wide), a click away from the close button does nothing; on it the panel closes.
    panel.setSize (196, 400);
    // The margins are 12, leaving 196 - 24 = 172 for the list. The second row starts 8 below it at
    // 66 + 28 + 8 = 102 and is filled from the right edge at 184: help from 156, clear from 124
    // after a gap of 4, and learn takes the remaining 108.
    EXPECT_EQ (list.getBounds(), juce::Rectangle<int> (12, 66, 172, 28));
    EXPECT_EQ (help.getBounds(), juce::Rectangle<int> (156, 102, 28, 28));
    EXPECT_EQ (clear.getBounds(), juce::Rectangle<int> (124, 102, 28, 28));
    EXPECT_EQ (learn.getBounds(), juce::Rectangle<int> (12, 102, 108, 28));
    panel.mouseDown (mouseAt (panel, {20.0f, 200.0f}));
    EXPECT_TRUE (settings.automationPanelOpen);
    EXPECT_EQ (relayouts, 1);
    const auto close = panel.getToggleArea();
    EXPECT_EQ (close, juce::Rectangle<float> (160.0f, 5.0f, 30.0f, 28.0f));
    panel.mouseDown (mouseAt (panel, close.getCentre()));
    EXPECT_FALSE (settings.automationPanelOpen);
    EXPECT_EQ (relayouts, 2);
    reread.load();
    EXPECT_FALSE (reread.automationPanelOpen);
    // The callback here only counts and the width is still 196, so the panel itself must have
    // emptied the bounds as part of the toggle.
    for (auto* c : children())
        EXPECT_TRUE (c->getBounds().isEmpty()) << "closed again";
}

TEST_F (SidePanelTest, ATooShortOpenPanelPutsTheRowsAtTheBottomEdgeWithNoHeight)
{
    setOpen (true);
    // The rows normally start at y 66. At height 66 nothing is left for them; at 40 that start
    // lies outside the panel, so they are moved up to the edge and never get a negative height.
    for (const int height : {66, 40})
    {
        panel.setSize (196, height);
        EXPECT_EQ (list.getY(), height) << height;
        EXPECT_EQ (list.getHeight(), 0) << height;
        for (auto* c : {&learn, &help, &clear})
        {
            EXPECT_EQ (c->getY(), height) << height;
            EXPECT_EQ (c->getHeight(), 0) << height;
        }
    }
    // A little more room: the list takes it first, the second row what is left after its gap.
    panel.setSize (196, 66 + 28 + 5);
    EXPECT_EQ (list.getHeight(), 28);
    // The second row would start at 102, beyond the height of 99, so its top is held at 99 with
    // nothing left for its height.
    EXPECT_EQ (learn.getY(), 66 + 28 + 5);
    EXPECT_EQ (learn.getHeight(), 0);
}

TEST_F (SidePanelTest, WithoutTheControlsOpenItShowsTheHint)
{
    setOpen (true);
    // Never given any controls, unlike the fixture's panel.
    AutomationSidePanel bare;
    bare.setSize (196, 300);
    const auto image = testenv::paintInto (bare);
    testenv::savePng (image, "side-open-bare.png");
    // The hint's grey text lies in its box under the title.
    int hintInk = 0;
    // Counts pixels brighter than the dark background. The threshold of 40 is low on purpose, so
    // that differences in font rendering do not matter.
    for (int y = 66; y < 106; ++y)
        for (int x = 12; x < 184; ++x)
            hintInk += image.getPixelAt (x, y).getBrightness() > 0.35f ? 1 : 0;
    EXPECT_GT (hintInk, 40);

    // With the list shown the hint gives way.
    panel.setSize (196, 300);
    list.setVisible (false);
    // The same panel is painted twice with only the list's visibility changed, so differing pixels
    // in the list's area come from the swap between hint and list.
    const auto hidden = testenv::paintInto (panel);
    list.setVisible (true);
    const auto shown = testenv::paintInto (panel);
    testenv::savePng (shown, "side-open.png");
    int differing = 0;
    for (int y = 66; y < 94; ++y)
        for (int x = 12; x < 184; ++x)
            differing += hidden.getPixelAt (x, y) != shown.getPixelAt (x, y) ? 1 : 0;
    EXPECT_GT (differing, 40);
}

TEST_F (SidePanelTest, TheGlowAroundLearnFollowsThePulseAndTheTimerRepaintsOnlyWhileLearning)
{
    setOpen (true);
    panel.setSize (196, 300);
    // Learn (12, 102, 108, 28): its ring runs 3 px outside, along the top edge at y = 99.
    float pulse = -1.0f;
    // Captured by reference, so assigning to pulse changes what the panel reads at its next paint
    // or tick. A negative value means that no learn is running.
    panel.learnPulse = [&] { return pulse; };
    const auto none = testenv::paintInto (panel);
    // The greenest pixel of the ring's top edge, as a share of green over the background there.
    const auto ringGreen = [&none] (const juce::Image& image)
    {
        // The share is 0 at the background and 1 at a green of 0xC5 (197): over a background of
        // 20, a pixel of 117 gives 97 / 177 = 0.55. Taking the maximum over five rows allows for a
        // line softened by antialiasing, and x 30..99 keeps clear of the ring's corners. Darker
        // pixels count as 0.
        float best = 0.0f;
        for (int y = 97; y <= 101; ++y)
            for (int x = 30; x < 100; ++x)
            {
                const auto bg = none.getPixelAt (x, y), p = image.getPixelAt (x, y);
                best = std::max (best, (float) (p.getGreen() - bg.getGreen()) / (float) (0xC5 - bg.getGreen()));
            }
        return best;
    };
    EXPECT_FLOAT_EQ (ringGreen (none), 0.0f);
    // The tick is called by hand, so the counts do not depend on real time.
    panel.runTimerTick();
    EXPECT_EQ (panel.timerRepaints, 0) << "not learning: no repaint";

    pulse = 0.05f;
    const auto faint = testenv::paintInto (panel);
    pulse = 0.55f;
    const auto strong = testenv::paintInto (panel);
    testenv::savePng (faint, "side-glow-005.png");
    testenv::savePng (strong, "side-glow-055.png");
    EXPECT_NEAR (ringGreen (faint), 0.05f, 0.03f);
    EXPECT_NEAR (ringGreen (strong), 0.55f, 0.06f);
    // Each tick repaints while learning, even with an unchanged pulse.
    panel.runTimerTick();
    panel.runTimerTick();
    EXPECT_EQ (panel.timerRepaints, 2);
    // The learn ends: one repaint takes the ring away, then the timer is quiet again.
    pulse = -1.0f;
    // The panel has to remember that the previous tick was still learning: the first tick here
    // raises the count from 2 to 3, the second finds nothing left to erase. Without that last
    // repaint the ring would stay on screen.
    panel.runTimerTick();
    panel.runTimerTick();
    EXPECT_EQ (panel.timerRepaints, 3);
}

TEST_F (SidePanelTest, HoveringTheCloseButtonLightsItAndTheTabWhileClosed)
{
    panel.setSize (30, 300);
    const auto plain = testenv::paintInto (panel);
    // The pointer is at y 100 while the brightness is compared at (3, 20), so a highlight around
    // the pointer alone would not pass.
    panel.mouseMove (mouseAt (panel, {15.0f, 100.0f}));
    EXPECT_TRUE (panel.isHovered());
    const auto lit = testenv::paintInto (panel);
    EXPECT_GT (lit.getPixelAt (3, 20).getBrightness(), plain.getPixelAt (3, 20).getBrightness()) << "the whole tab lights";
    panel.mouseExit (mouseAt (panel, {40.0f, 100.0f}));
    EXPECT_FALSE (panel.isHovered());

    setOpen (true);
    panel.setSize (196, 300);
    const auto close = panel.getToggleArea();
    // Counts nearly white pixels inside the toggle area; the idle mark must have none, so any
    // found later come from the hover.
    const auto whites = [&close] (const juce::Image& image)
    {
        int n = 0;
        for (int y = (int) close.getY(); y < (int) close.getBottom(); ++y)
            for (int x = (int) close.getX(); x < (int) close.getRight(); ++x)
                n += image.getPixelAt (x, y).getBrightness() > 0.9f ? 1 : 0;
        return n;
    };
    const auto idle = testenv::paintInto (panel);
    panel.mouseMove (mouseAt (panel, close.getCentre()));
    EXPECT_TRUE (panel.isHovered());
    const auto hovered = testenv::paintInto (panel);
    testenv::savePng (hovered, "side-close-hover.png");
    EXPECT_EQ (whites (idle), 0);
    EXPECT_GT (whites (hovered), 5) << "the angle mark turns white";
    // Sampled 2 px inside the left edge at half height, at (162, 19), to catch the background fill
    // and not the mark in the middle.
    EXPECT_GT (hovered.getPixelAt ((int) close.getX() + 2, (int) close.getCentreY()).getBrightness(),
               idle.getPixelAt ((int) close.getX() + 2, (int) close.getCentreY()).getBrightness()) << "the fill behind it";
    // Still inside the panel and without a mouseExit: when open, only the toggle area counts as
    // hovered, so moving off it has to clear the state.
    panel.mouseMove (mouseAt (panel, {20.0f, 200.0f}));
    EXPECT_FALSE (panel.isHovered());
}
