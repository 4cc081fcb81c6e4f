// The tempo field: zones, wheel, typing, the tap pad and its drawing of the number and beat dots.
#include "editor/header/BpmDisplay.h"
#include "settings/AppSettings.h"
#include "settings/ThemeColours.h"

#include "editor/Scale100.h"

#include <gtest/gtest.h>

namespace
{
    using edtest::Scale100;
    juce::MouseEvent event (juce::Component& c, juce::Point<float> p, juce::ModifierKeys mods)
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, mods, 1.0f, 0, 0, 0, 0, &c, &c,
                                 juce::Time::getCurrentTime(), p, juce::Time::getCurrentTime(), 1, false);
    }

    struct Field
    {
        Scale100 scale;
        BpmDisplay d;
        std::vector<double> reported;
        int hostClicks = 0;
        Field()
        {
            d.setSize (120, 28);
            d.onTempoChanged = [this] (double t) { reported.push_back (t); };
            d.onHostTempoClick = [this] { ++hostClicks; };
        }
        void click (float x, bool shift = false)
        {
            auto mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | (shift ? juce::ModifierKeys::shiftModifier : 0));
            d.mouseDown (event (d, {x, 14}, mods));
        }
        void paint()
        {
            juce::Image img (juce::Image::ARGB, d.getWidth(), d.getHeight(), true);
            juce::Graphics g (img);
            d.paint (g);
        }
    };
} // namespace

TEST (BpmDisplay, ZonesStepAndClamp)
{
    Field f;
    f.d.followHost = false;
    f.d.tempo = 999.0;
    f.click (115); // plus
    EXPECT_EQ (f.d.tempo, 999.0);
    ASSERT_EQ (f.reported.size(), 1u);
    EXPECT_EQ (f.reported[0], 999.0); // still reported
    EXPECT_EQ (f.d.stepFlash, 1);
    f.d.tempo = 120.0;
    f.click (5, true); // Shift-minus
    EXPECT_NEAR (f.d.tempo, 119.9, 1e-9);
    EXPECT_EQ (BpmDisplay::tempoText (f.d.tempo), "119.9");
    EXPECT_EQ (f.d.stepFlash, -1);
    // Following the host: the first step starts from the host's tempo.
    f.d.followHost = true;
    f.d.hostTempo = 90.0;
    f.click (115);
    EXPECT_EQ (f.d.tempo, 91.0);
    EXPECT_FALSE (f.d.followHost);
    // The wheel: 5 per unit, 0.5 with Shift, no flash.
    f.d.stepFlash = 0;
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 1.0f;
    f.d.mouseWheelMove (event (f.d, {60, 14}, {}), wheel);
    EXPECT_EQ (f.d.tempo, 96.0);
    f.d.mouseWheelMove (event (f.d, {60, 14}, juce::ModifierKeys (juce::ModifierKeys::shiftModifier)), wheel);
    EXPECT_EQ (f.d.tempo, 96.5);
    EXPECT_EQ (f.d.stepFlash, 0);
    // Inside a host, clicks and wheel go to the host's message.
    f.d.hostDriven = true;
    f.click (115);
    f.d.mouseWheelMove (event (f.d, {60, 14}, {}), wheel);
    EXPECT_EQ (f.hostClicks, 2);
    EXPECT_EQ (f.d.tempo, 96.5);
}

TEST (BpmDisplay, NumberTextAndTyping)
{
    EXPECT_EQ (BpmDisplay::tempoText (120.00004), "120");
    EXPECT_EQ (BpmDisplay::typingText (120.00004), "120");
    EXPECT_EQ (BpmDisplay::tempoText (120.0003), "120");
    EXPECT_EQ (BpmDisplay::typingText (120.0003), "120.0003");
    EXPECT_EQ (BpmDisplay::tempoText (120.5), "120.5");

    Field f;
    f.d.followHost = false;
    f.d.tempo = 119.95; // six characters: the number starts at height 12
    f.paint();
    const float h12 = f.d.getNumberFontHeight();
    f.d.tempo = 120.0;
    f.paint();
    EXPECT_LT (h12 / 12.0f, 1.31f);
    EXPECT_GT (f.d.getNumberFontHeight() / h12, 14.0f / 12.0f - 0.01f); // 14 for a whole number, same factor room
    // Typing: Return applies, out of range or no number is dropped silently.
    struct Row
    {
        const char* text;
        bool apply;
        double expect;
    };
    for (const Row& row : {Row {"133.5", true, 133.5}, Row {"1000", true, 120.0}, Row {"19", true, 120.0}, Row {"", true, 120.0},
                           Row {"88", false, 120.0}})
    {
        SCOPED_TRACE (row.text);
        f.d.tempo = 120.0;
        f.d.showTypeEditor();
        EXPECT_TRUE (f.d.getTypeEditor().isVisible());
        EXPECT_EQ (f.d.getTypeEditor().getText(), "120");
        f.d.getTypeEditor().setText (row.text);
        f.d.commitTypedTempo (row.apply);
        EXPECT_FALSE (f.d.getTypeEditor().isVisible());
        EXPECT_EQ (f.d.tempo, row.expect);
    }
    // A second commit with the field hidden does nothing.
    const auto n = f.reported.size();
    f.d.commitTypedTempo (true);
    EXPECT_EQ (f.reported.size(), n);
}

TEST (BpmDisplay, PluginMenuGreysTypingAndTappingButTheDoubleClickStillTypes)
{
    Field f;
    f.d.hostDriven = f.d.canFollowHost = true;
    f.d.hostTempo = 128.0;
    auto menu = f.d.buildMenu();
    std::map<int, bool> enabled;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        enabled[it.getItem().itemID] = it.getItem().isEnabled;
    EXPECT_FALSE (enabled[1]);
    EXPECT_FALSE (enabled[2]);
    EXPECT_TRUE (enabled[3]);
    f.d.mouseDoubleClick (event (f.d, {60, 14}, {}));
    ASSERT_TRUE (f.d.getTypeEditor().isVisible());
    f.d.getTypeEditor().setText ("140");
    f.d.commitTypedTempo (true);
    EXPECT_FALSE (f.d.followHost);
    EXPECT_TRUE (f.d.overridesHost()); // amber outline and number
    EXPECT_EQ (f.d.shownTempo(), 140.0);
    // A double click on a zone does not type.
    f.d.mouseDoubleClick (event (f.d, {3, 14}, {}));
    EXPECT_FALSE (f.d.getTypeEditor().isVisible());
}

TEST (BpmDisplay, TapPad)
{
    BpmDisplay::TapTempoComp pad;
    EXPECT_EQ (pad.getWidth(), 200);
    EXPECT_EQ (pad.getHeight(), 128);
    std::vector<double> got;
    pad.onTapTempo = [&] (double b) { got.push_back (b); };
    pad.tapAt (1000.0);
    EXPECT_TRUE (got.empty());
    pad.tapAt (1500.0);
    ASSERT_EQ (got.size(), 1u);
    EXPECT_DOUBLE_EQ (got.back(), 120.0);
    pad.tapAt (4000.0); // 2.5 s later: a new series, nothing reported
    EXPECT_EQ (got.size(), 1u);
    EXPECT_EQ (pad.tapTimes.size(), 1u);
    for (int i = 1; i <= 9; ++i) // ten steady taps: the last nine count
        pad.tapAt (4000.0 + 500.0 * i);
    EXPECT_EQ (pad.tapTimes.size(), 9u);
    EXPECT_DOUBLE_EQ (got.back(), 120.0);
    BpmDisplay::TapTempoComp fast;
    fast.onTapTempo = [&] (double b) { got.push_back (b); };
    fast.tapAt (0.0);
    fast.tapAt (333.0);
    EXPECT_DOUBLE_EQ (got.back(), 180.2);
    // The display takes the tapped tempo as it is.
    Field f;
    f.d.tapTempoResult (180.2);
    EXPECT_EQ (f.d.tempo, 180.2);
    EXPECT_FALSE (f.d.followHost);
    ASSERT_FALSE (f.reported.empty());
    EXPECT_EQ (f.reported.back(), 180.2);
}

TEST (BpmDisplay, BeatDotsAtMostSixteen)
{
    Field f;
    f.d.setSize (200, 28);
    f.d.followHost = false;
    f.d.beatIndex = 0;
    f.d.beatsPerBar = 20;
    juce::Image img (juce::Image::ARGB, 200, 28, true);
    {
        juce::Graphics g (img);
        f.d.paint (g);
    }
    // Count the dots along their row: runs of dot colours.
    // Dots are opaque; the frame's fill and the pixels a dot only partly covers are not.
    const int y = 25;
    int runs = 0;
    bool in = false;
    for (int x = 23; x < 177; ++x)
    {
        const bool dot = img.getPixelAt (x, y).getAlpha() == 255;
        if (dot && !in)
            ++runs;
        in = dot;
    }
    EXPECT_EQ (runs, 16);
}
