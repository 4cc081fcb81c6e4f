// The header controls' click rules, frames and grid-icon strokes.
#include "editor/header/HeaderControls.h"
#include "editor/header/HeaderPanels.h"
#include "settings/ThemeColours.h"

#include <gtest/gtest.h>

namespace
{
    // Builds a one-click event without drag. The point p goes in twice, as the current position
    // and as the mouse-down position, so a release event reports its own point as where the press
    // began.
    juce::MouseEvent event (juce::Component& c, juce::Point<float> p, juce::ModifierKeys mods)
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, mods, 1.0f, 0, 0, 0, 0, &c, &c,
                                 juce::Time::getCurrentTime(), p, juce::Time::getCurrentTime(), 1, false);
    }

    struct Counts
    {
        int click = 0, right = 0;
        bool operator== (const Counts& o) const { return click == o.click && right == o.right; }
    };

    // Press at one point and release at another, with or without the right button.
    Counts pressRelease (HeaderControl& c, juce::Point<float> release, bool rightButton)
    {
        Counts n;
        // Both callbacks refer to the local n and stay installed after the return, so the control
        // must get no further mouse events until another call replaces them.
        c.onClick = [&] { ++n.click; };
        c.onRightClick = [&] { ++n.right; };
        // At 40 x 28 the point (20, 14) is the centre and (60, 14) lies 20 pixels past the right
        // edge.
        c.setSize (40, 28);
        const auto mods = rightButton ? juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)
                                      : juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
        // The handlers are called directly, so no window or real mouse is needed. The press is
        // inside the control whatever the release point.
        c.mouseDown (event (c, {10, 10}, mods));
        c.mouseUp (event (c, release, mods));
        return n;
    }
} // namespace

TEST (HeaderControls, ClickRulesByControl)
{
    struct Row
    {
        const char* name;
        std::function<std::unique_ptr<HeaderControl>()> make;
        // Each pair is {click, right}. The two left columns differ only in the release point, and
        // the right-button column releases inside.
        Counts leftInside, leftOutside, rightInside;
    };
    // The first six controls still click when the left button is released outside; the others need
    // the release inside. A right press counts as an ordinary click except on the synth tab, mic,
    // record and metronome, which report it through onRightClick instead.
    const Row rows[] = {
        {"file", [] { return std::make_unique<FileButton>(); }, {1, 0}, {1, 0}, {1, 0}},
        {"follow", [] { return std::make_unique<FollowButton>(); }, {1, 0}, {1, 0}, {1, 0}},
        {"reveal", [] { return std::make_unique<RevealButton>(); }, {1, 0}, {1, 0}, {1, 0}},
        {"settings", [] { return std::make_unique<SettingsButton>(); }, {1, 0}, {1, 0}, {1, 0}},
        {"loop", [] { return std::make_unique<LoopButton>(); }, {1, 0}, {1, 0}, {1, 0}},
        {"fullscreen", [] { return std::make_unique<FullscreenButton>(); }, {1, 0}, {1, 0}, {1, 0}},
        {"undo", [] { return std::make_unique<UndoRedoButton>(); }, {1, 0}, {0, 0}, {1, 0}},
        {"synth tab", [] { return std::make_unique<SynthTabButton>(); }, {1, 0}, {0, 0}, {0, 1}},
        {"play", [] { return std::make_unique<PlayButton>(); }, {1, 0}, {0, 0}, {1, 0}},
        {"sound", [] { return std::make_unique<SoundButton>(); }, {1, 0}, {0, 0}, {1, 0}},
        {"mixer", [] { return std::make_unique<MixerNavButton>(); }, {1, 0}, {0, 0}, {1, 0}},
        {"playlist", [] { return std::make_unique<PlaylistNavButton>(); }, {1, 0}, {0, 0}, {1, 0}},
        {"mic", [] { return std::make_unique<MicButton>(); }, {1, 0}, {0, 0}, {0, 1}},
        {"record", [] { return std::make_unique<RecordButton>(); }, {1, 0}, {0, 0}, {0, 1}},
        {"metronome", [] { return std::make_unique<MetronomeButton>(); }, {1, 0}, {0, 0}, {0, 1}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // One control goes through all three gestures of its row, so a gesture must leave nothing
        // behind that changes the next one.
        auto c = row.make();
        EXPECT_EQ (c->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
        const auto a = pressRelease (*c, {20, 14}, false);
        // The message prints the counts as click/right, so a lone right click reads 0/1.
        EXPECT_TRUE (a == row.leftInside) << a.click << "/" << a.right;
        const auto b = pressRelease (*c, {60, 14}, false); // released outside
        EXPECT_TRUE (b == row.leftOutside) << b.click << "/" << b.right;
        const auto r = pressRelease (*c, {20, 14}, true);
        EXPECT_TRUE (r == row.rightInside) << r.click << "/" << r.right;
    }
    // A disabled undo button ignores a click inside.
    UndoRedoButton undo;
    undo.enabled = false;
    EXPECT_TRUE (pressRelease (undo, {20, 14}, false) == Counts {});
    // Empty callbacks are skipped.
    FileButton file;
    file.setSize (40, 28);
    // No callback was assigned to this button and nothing is asserted: the test passes if the
    // press returns normally.
    file.mouseDown (event (file, {5, 5}, {}));
}

TEST (HeaderControls, TooltipsAndInitialFields)
{
    // Each line builds a new temporary, so these are the values straight after construction,
    // before any layout or paint.
    EXPECT_EQ (FileButton().getTooltip(), "File menu");
    EXPECT_EQ (FileButton().label, "FILE");
    EXPECT_EQ (SynthTabButton().label, "SYNTH");
    EXPECT_EQ (PlayButton().getTooltip(), "Play / Pause");
    EXPECT_EQ (SoundButton().getTooltip(), "Toggle audio output");
    EXPECT_TRUE (SoundButton().outputOn);
    EXPECT_EQ (SettingsButton().getTooltip(), "Preferences");
    EXPECT_EQ (FullscreenButton().getTooltip(), "Fullscreen (F11)");
    EXPECT_EQ (MixerNavButton().getTooltip(), "Mixer");
    EXPECT_EQ (UndoRedoButton().getTooltip(), "");
    EXPECT_TRUE (UndoRedoButton().enabled);
    // A tick time this far in the past keeps the tick flash dark until a real tick is recorded.
    EXPECT_DOUBLE_EQ (MetronomeButton().lastTickMs, -1.0e9);
}

TEST (HeaderControls, FrameFollowsTheThemeButtonColour)
{
    // The registry is shared by the whole process, so the selected index and a copy of the custom
    // palette are kept for restoring at the end. The checks are EXPECT ones, which carry on after
    // a failure and so still reach the restore.
    auto& reg = ThemeRegistry::instance();
    const int before = reg.current;
    const auto custom = reg.getCustom();
    reg.setCurrent (ThemeRegistry::getCustomIndex());
    // Paints a frame on a transparent image and samples it halfway across, three pixels down,
    // which is inside the top edge.
    auto frameTop = [] (bool hovered)
    {
        juce::Image img (juce::Image::ARGB, 60, 30, true);
        juce::Graphics g (img);
        paintHeaderFrame (g, 60, 30, hovered, 0, 0.8f);
        return img.getPixelAt (30, 3);
    };
    // A zero button colour means none is set, which makes the frame use its built-in dark colour.
    reg.getCustom().buttonBg = 0;
    const auto fallback = frameTop (false);
    EXPECT_NEAR (fallback.getRed(), 0x08, 3); // the dark fallback 0xE0080C14
    EXPECT_NE (frameTop (true), fallback);    // hovering lifts it
    reg.getCustom().buttonBg = 0xFF808080u;
    const auto themed = frameTop (false);
    // With a grey of 0x80, which is 128, the two checks accept a red from 101 to 127.
    EXPECT_GT (themed.getRed(), 100);
    EXPECT_LT (themed.getRed(), 0x80);        // between the button colour and its pressed shade
    // A frame smaller than a pixel draws nothing and does not fail.
    juce::Image tiny (juce::Image::ARGB, 1, 1, true);
    juce::Graphics g (tiny);
    // The zero size is what is being tried here; the image is 1 x 1 only to give the graphics
    // context something to draw on.
    paintHeaderFrame (g, 0, 0, false, 0, 0.8f);
    reg.getCustom() = custom;
    reg.setCurrent (before);
}

TEST (HeaderControls, GridIconStrokesAndHalves)
{
    // The cross is symmetric about x = 12, so both halves have strokes and an empty side can only
    // come from the half that was asked for.
    juce::Path cross;
    cross.startNewSubPath (4, 4);
    cross.lineTo (20, 20);
    cross.startNewSubPath (20, 4);
    cross.lineTo (4, 20);
    // Counts pixels with any alpha in columns x0 up to but not including x1. Even a faint
    // antialiased pixel counts, which makes the zero checks below strict.
    auto inked = [] (const juce::Image& img, int x0, int x1)
    {
        int n = 0;
        for (int y = 0; y < img.getHeight(); ++y)
            for (int x = x0; x < x1; ++x)
                n += img.getPixelAt (x, y).getAlpha() > 0;
        return n;
    };
    // Pass 0 strokes the whole icon, pass 1 the left half and pass 2 the right half.
    for (int half = 0; half < 3; ++half)
    {
        juce::Image img (juce::Image::ARGB, 48, 48, true);
        juce::Graphics g (img);
        const juce::Rectangle<float> b (0, 0, 48, 48);
        if (half == 0)
            strokeGridIcon (g, cross, b, 48, juce::Colours::white);
        else
            strokeGridIconHalf (g, cross, b, 48, juce::Colours::white, half == 1);
        const int left = inked (img, 0, 24), right = inked (img, 24, 48);
        // Without this minimum a blank image would pass the checks for an empty half.
        EXPECT_GT (left + right, 50);
        if (half == 1)
        {
            EXPECT_EQ (right, 0);
        }
        if (half == 2)
        {
            EXPECT_EQ (left, 0);
        }
    }
    juce::Image img (juce::Image::ARGB, 10, 10, true);
    juce::Graphics g (img);
    // An empty path has no bounds or strokes to work with and must leave the image untouched.
    strokeGridIcon (g, juce::Path(), {0, 0, 10, 10}, 10, juce::Colours::white);
    EXPECT_EQ (inked (img, 0, 10), 0);
}

TEST (HeaderControls, PillLabelsAndStatusFade)
{
    OutputModePill pill;
    struct Case
    {
        bool single, multi;
        int range, master;
        const char* label;
    };
    // A single channel shows the bend range as PW and multi-channel mode shows it after the
    // channel span; neither prints the master range of 2. With both flags off the master range
    // becomes the PW part, and a master range of 0 drops that part.
    for (const auto& c : {Case {true, false, 12, 2, "PW: 12st"}, Case {false, true, 48, 2, "MULTI 1-8: 48st"},
                          Case {false, false, 48, 2, "PW: 2st   MPE: 48st"}, Case {false, false, 48, 0, "MPE: 48st"}})
    {
        pill.singleChannel = c.single;
        pill.multiChannel = c.multi;
        pill.bendRange = c.range;
        pill.masterRange = c.master;
        EXPECT_EQ (pill.getLabel(), c.label);
    }
    // The pill still holds the last case, so the 48 comes from its bend range.
    EXPECT_EQ (pill.getCompactLabel(), "48st");

    StatusBar bar;
    bar.setMessage ({}, "Saved");
    EXPECT_FLOAT_EQ (bar.getFade(), 1.0f);
    // Clearing starts the fade rather than blanking the bar at once; each animate call below is
    // one step of it.
    bar.clearMessage();
    int ticks = 0;
    // The limit of 100 ends the loop if the fade never reaches zero, and the tick check then fails
    // instead of the test hanging.
    while (bar.getFade() > 0.0f && ticks < 100)
    {
        bar.animate();
        ++ticks;
    }
    EXPECT_EQ (ticks, 17); // about half a second at 30 Hz
    // The old text is dropped by the time the fade reaches zero.
    EXPECT_TRUE (bar.getShownText().isEmpty());
    bar.setMessage ({}, "One");
    bar.animate();
    bar.setMessage ({}, "One"); // the same again does not restart anything
    EXPECT_FLOAT_EQ (bar.getFade(), 1.0f);
}
