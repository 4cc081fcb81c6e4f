// The header buttons' drawings probed at the colours and measures they are drawn with, and the
// shared drawing routines they use.
#include "editor/header/BpmDisplay.h"
#include "editor/header/HeaderControls.h"
#include "editor/header/HeaderPanels.h"
#include "ui/StyleFonts.h"
#include "ui/StyleDrawing.h"
#include "settings/AppSettings.h"
#include "settings/ThemeColours.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    juce::File glyphFolder()
    {
        static const juce::File folder (juce::String (testenv::makeTempSubfolder ("header-glyphs").string()));
        return folder;
    }

    // Paints the control alone on a transparent image and keeps it as a PNG, scaled up to look at.
    juce::Image render (juce::Component& c, int w, int h, const juce::String& name = {})
    {
        c.setSize (w, h);
        juce::Image img (juce::Image::ARGB, w, h, true);
        {
            juce::Graphics g (img);
            c.paint (g);
        }
        if (name.isNotEmpty())
        {
            juce::Image big (juce::Image::ARGB, w * 8, h * 8, true);
            juce::Graphics g (big);
            g.fillAll (juce::Colour (0xFF1A2030u));
            g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
            g.drawImage (img, 0, 0, w * 8, h * 8, 0, 0, w, h);
            juce::FileOutputStream out (glyphFolder().getChildFile (name + ".png"));
            juce::PNGImageFormat().writeImageToStream (big, out);
        }
        return img;
    }

    int countNearIn (const juce::Image& img, juce::Rectangle<int> area, juce::Colour c, int tolerance = 2)
    {
        int n = 0;
        area = area.getIntersection (img.getBounds());
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto p = img.getPixelAt (x, y);
                if (p.getAlpha() == 255 && std::abs (p.getRed() - c.getRed()) <= tolerance
                    && std::abs (p.getGreen() - c.getGreen()) <= tolerance && std::abs (p.getBlue() - c.getBlue()) <= tolerance)
                    ++n;
            }
        return n;
    }

    int countNear (const juce::Image& img, juce::Colour c, int tolerance = 2)
    {
        return countNearIn (img, img.getBounds(), c, tolerance);
    }

    bool blank (const juce::Image& img)
    {
        for (int y = 0; y < img.getHeight(); ++y)
            for (int x = 0; x < img.getWidth(); ++x)
                if (img.getPixelAt (x, y).getAlpha() != 0)
                    return false;
        return true;
    }

    struct ScaleGuard
    {
        AppSettings& s = AppSettings::instance();
        int scale = s.uiScale, pluginScale = s.uiScalePlugin, theme = ThemeRegistry::instance().current;
        bool inPlugin = s.isPluginInstance;
        explicit ScaleGuard (int percent, int themeIndex = 0)
        {
            s.isPluginInstance = false;
            s.uiScale = s.uiScalePlugin = percent;
            ThemeRegistry::instance().setCurrent (themeIndex);
        }
        ~ScaleGuard()
        {
            s.uiScale = scale;
            s.uiScalePlugin = pluginScale;
            s.isPluginInstance = inPlugin;
            ThemeRegistry::instance().setCurrent (theme);
        }
    };

    int themeWithToolbar (bool light)
    {
        auto& reg = ThemeRegistry::instance();
        for (int i = 0; i < ThemeRegistry::numThemes; ++i)
            if (i != ThemeRegistry::getCustomIndex() && isThemeToolbarLight (reg.themes[(size_t)i]) == light)
                return i;
        return -1;
    }

    juce::Colour play() { return juce::Colour (PianoColors::playColour()); }
} // namespace

TEST (HeaderGlyphs, MicColoursByState)
{
    ScaleGuard look (100);
    MicButton mic;
    mic.listening = true;
    EXPECT_GT (countNear (render (mic, 36, 36, "mic-listening"), juce::Colour (0xFFEF4444u)), 10);
    mic.listening = false;
    mic.voiceOn = true;
    EXPECT_GT (countNear (render (mic, 36, 36, "mic-voice"), play()), 10);
    mic.voiceOn = false;
    const auto idle = render (mic, 36, 36, "mic-idle");
    EXPECT_GT (countNear (idle, juce::Colour (0xFFB4B4B4u)), 10);
    EXPECT_EQ (countNear (idle, play()), 0);
}

TEST (HeaderGlyphs, RecordDotGlowAndNoRoom)
{
    ScaleGuard look (100);
    RecordButton rec;
    rec.armed = true;
    const auto armed = render (rec, 36, 36, "record-armed");
    EXPECT_EQ (armed.getPixelAt (18, 18), juce::Colour (0xFFEF4444u)); // filled
    // Recording at the pulse's top: glow alpha 0.5, radius r + 5; at its bottom 0.2 and r + 3.
    rec.armed = false;
    rec.recording = true;
    const float r = 7.0f; // d = min(14, 34 - 8) at scale 1
    rec.pulsePhase = juce::MathConstants<float>::halfPi;
    const auto top = render (rec, 36, 36, "record-glow");
    EXPECT_NEAR (top.getPixelAt (18, (int)(18 - r - 3.5f)).getAlpha(), 128, 3);
    rec.pulsePhase = -juce::MathConstants<float>::halfPi;
    const auto low = render (rec, 36, 36);
    EXPECT_NEAR (low.getPixelAt (18, (int)(18 - r - 2.0f)).getAlpha(), 51, 3);
    EXPECT_EQ (low.getPixelAt (18, (int)(18 - r - 4.5f)).getAlpha(), 0);
    // Too small a button gives the dot a negative size: nothing is drawn.
    rec.recording = false;
    rec.armed = true;
    EXPECT_TRUE (blank (render (rec, 8, 8)));
}

TEST (HeaderGlyphs, PlayAndPause)
{
    ScaleGuard look (100);
    PlayButton playButton;
    playButton.hoverForTests = 1;
    const auto hovered = render (playButton, 36, 36, "play-hovered");
    const auto light = juce::Colour (lightenArgb (PianoColors::playColour(), 2.0 / 3.0));
    // The fill at alpha 0xE6 over its black 0x4C shadow.
    const float af = 0xE6 / 255.0f, as = 0x4C / 255.0f, aOut = af + as * (1 - af);
    const auto centre = hovered.getPixelAt (18, 17);
    EXPECT_NEAR (centre.getAlpha(), aOut * 255, 2);
    EXPECT_NEAR (centre.getRed(), light.getRed() * af / aOut, 2);
    EXPECT_NEAR (centre.getGreen(), light.getGreen() * af / aOut, 2);
    EXPECT_NEAR (centre.getBlue(), light.getBlue() * af / aOut, 2);
    playButton.hoverForTests = 0;
    EXPECT_EQ (render (playButton, 36, 36).getPixelAt (18, 17), juce::Colour (0xFFB4B4B4u));
    playButton.playing = true;
    const auto paused = render (playButton, 36, 36, "play-playing");
    // Two bars in the play colour with a gap between them.
    const float c = (36 - 2 - 6) / 2.0f + 4; // w2 / 2 + 4
    EXPECT_EQ (paused.getPixelAt ((int)(c - 4.5f), 17), play());
    EXPECT_EQ (paused.getPixelAt ((int)(c + 3.5f), 17), play());
    EXPECT_NE (paused.getPixelAt ((int)c, 17), play());
}

TEST (HeaderGlyphs, SoundMutedCrossIsRedWhateverTheLevel)
{
    ScaleGuard look (100);
    SoundButton sound;
    sound.outputOn = false;
    for (bool lit : {false, true})
    {
        sound.lit = lit;
        // In a 44 x 36 button the speaker ends at x 23; the cross stands right of it, where nothing
        // else is red, so each part is counted in its own columns.
        const juce::Rectangle<int> speakerArea (0, 0, 23, 36), crossArea (24, 0, 20, 36);
        sound.hoverForTests = 0;
        const auto idle = render (sound, 44, 36, lit ? "sound-muted-lit" : "sound-muted");
        EXPECT_GT (countNearIn (idle, speakerArea, juce::Colour (0xFFDC2626u)), 8);
        EXPECT_GT (countNearIn (idle, crossArea, juce::Colour (0xFFDC2626u)), 4) << "the cross is drawn, in red";
        sound.hoverForTests = 1;
        const auto hov = render (sound, 44, 36);
        EXPECT_GT (countNearIn (hov, speakerArea, juce::Colour (0xFFEF4444u)), 8);
        EXPECT_GT (countNearIn (hov, crossArea, juce::Colour (0xFFEF4444u)), 4);
        EXPECT_EQ (countNear (hov, juce::Colour (0xFFDC2626u)), 0);
    }
    sound.outputOn = true;
    sound.lit = true;
    sound.hoverForTests = 0;
    const auto on = render (sound, 44, 36, "sound-lit");
    EXPECT_GT (countNear (on, play()), 8);
    EXPECT_EQ (countNear (on, juce::Colour (0xFFDC2626u)), 0);
}

TEST (HeaderGlyphs, LoopLinesSitOnWholePixels)
{
    LoopButton loop;
    const auto colour = juce::Colour (0xFF8FA0B5u);
    {
        // Scale 1.0: stroke 2, the bottom line covers rows 17 and 18 of a 28-pixel button.
        ScaleGuard look (100);
        const auto img = render (loop, 28, 28, "loop-100");
        EXPECT_EQ (img.getPixelAt (14, 17), colour);
        EXPECT_EQ (img.getPixelAt (14, 18), colour);
        EXPECT_EQ (img.getPixelAt (14, 19).getAlpha(), 0);
        EXPECT_EQ (img.getPixelAt (14, 16).getAlpha(), 0);
    }
    {
        // Scale 0.75: stroke 1 on the half pixel, one whole row and clean rows around it.
        ScaleGuard look (75);
        const auto img = render (loop, 28, 28, "loop-75");
        EXPECT_EQ (img.getPixelAt (14, 16), colour);
        EXPECT_EQ (img.getPixelAt (14, 15).getAlpha(), 0);
        EXPECT_EQ (img.getPixelAt (14, 17).getAlpha(), 0);
    }
    ScaleGuard look (100);
    const auto amber = juce::Colour (0xFFF59E0Bu);
    EXPECT_EQ (countNear (render (loop, 28, 28), amber), 0);
    loop.selectionLoopable = true;
    EXPECT_EQ (render (loop, 28, 28, "loop-loopable").getPixelAt (28 - 7 + 2, 2 + 2), amber);
    loop.dimmed = true;
    EXPECT_EQ (countNear (render (loop, 28, 28), amber), 0);
    loop.dimmed = false;
    loop.loopOn = true;
    EXPECT_EQ (render (loop, 28, 28).getPixelAt (14, 18), juce::Colour (PianoColors::accent()));
}

TEST (HeaderGlyphs, MetronomeFlashIsAFunctionOfTheTickTime)
{
    ScaleGuard look (100);
    MetronomeButton m;
    static double now = 0.0;
    m.clock = [] { return now; };
    m.lastTickMs = 1000.0;
    now = 1090.0;
    EXPECT_FLOAT_EQ (m.flashAlpha (now), 0.0f); // off: never
    m.on = true;
    EXPECT_NEAR (m.flashAlpha (now), 0.14f, 1e-6);
    m.accentTick = true;
    EXPECT_NEAR (m.flashAlpha (now), 0.275f, 1e-6);
    EXPECT_FLOAT_EQ (m.flashAlpha (1180.0), 0.0f);
    EXPECT_FLOAT_EQ (m.flashAlpha (999.0), 0.0f); // a tick in the future
    m.accentTick = false;
    const auto lit = render (m, 36, 36, "metronome-flash");
    const auto accent = juce::Colour (PianoColors::accent());
    EXPECT_NEAR (lit.getPixelAt (3, 3).getAlpha(), std::lround (accent.getFloatAlpha() * 0.14f * 255.0f), 2);
    EXPECT_GT (countNear (lit, play()), 20); // the glyph lit in the play colour
    now = 1180.0;
    EXPECT_EQ (render (m, 36, 36).getPixelAt (3, 3).getAlpha(), 0);
    m.on = false;
    const auto off = render (m, 36, 36, "metronome-off");
    EXPECT_EQ (countNear (off, play()), 0);
    EXPECT_GT (countNear (off, juce::Colour (0xFFB4B4B4u)), 20);
    // A 36-pixel square scales the 22 x 15 glyph by 1.008.
    auto bounds = MetronomeButton::glyph().getBounds();
    EXPECT_FLOAT_EQ (bounds.getWidth() * 36 * 0.028f, 22.0f * 1.008f);
}

TEST (HeaderGlyphs, FollowAndRevealOnLightAndDarkToolbars)
{
    const int light = themeWithToolbar (true), dark = themeWithToolbar (false);
    ASSERT_GE (light, 0);
    ASSERT_GE (dark, 0);
    FollowButton follow;
    follow.active = 1;
    {
        ScaleGuard look (100, light);
        const auto img = render (follow, 40, 28, "follow-lit-light");
        EXPECT_GT (countNear (img, juce::Colour (0xFF0B1220u)), 10);
        // No shadow: nothing darker than the glyph's own colour below it.
        EXPECT_EQ (countNear (img, juce::Colours::black, 8), 0);
    }
    {
        ScaleGuard look (100, dark);
        const auto img = render (follow, 40, 28, "follow-lit-dark");
        EXPECT_GT (countNear (img, juce::Colours::white), 10);
    }
    ScaleGuard look (100, dark);
    RevealButton reveal;
    // The idle eye: the left half in the grey, the right half at 0.28 of it.
    const auto idle = render (reveal, 40, 28, "reveal-idle");
    RevealButton lit;
    lit.active = true;
    render (lit, 40, 28, "reveal-lit");
    int leftGrey = 0, rightGrey = 0;
    for (int y = 0; y < 28; ++y)
        for (int x = 0; x < 40; ++x)
        {
            const auto p = idle.getPixelAt (x, y);
            if (p.getRed() > 140 && std::abs (p.getRed() - p.getBlue()) < 6)
                ++(x < 20 ? leftGrey : rightGrey);
        }
    EXPECT_GT (leftGrey, 10);
    EXPECT_LT (rightGrey, leftGrey / 3 + 3); // faded: the centre line's few pixels only
}

TEST (HeaderGlyphs, FramedButtons)
{
    ScaleGuard look (100);
    UndoRedoButton redo;
    redo.isRedo = true;
    redo.enabled = false;
    redo.hoverForTests = 1;
    const auto disabled = render (redo, 36, 28, "redo-disabled");
    EXPECT_GT (countNear (disabled, juce::Colour (0xFF5B6577u)), 6);
    redo.hoverForTests = 0;
    EXPECT_EQ (render (redo, 36, 28).getPixelAt (18, 2), disabled.getPixelAt (18, 2)); // never hovered
    redo.enabled = true;
    const auto enabled = render (redo, 36, 28, "redo-enabled");
    EXPECT_GT (countNear (enabled, juce::Colour (0xFFD0D8E0u)), 6);
    // The outline at half alpha while disabled: the left edge is fainter.
    EXPECT_LT (disabled.getPixelAt (0, 14).getAlpha(), enabled.getPixelAt (0, 14).getAlpha());

    MixerNavButton mixer;
    const auto m = render (mixer, 36, 28, "mixer-idle");
    // S = 15, d = 8, centre (18, 14): the left knob is 5 x 3 at (8, 16).
    const auto grey = juce::Colour (0xFFB4B4B4u);
    EXPECT_EQ (m.getPixelAt (8, 16), grey);
    EXPECT_EQ (m.getPixelAt (12, 18), grey);
    EXPECT_NE (m.getPixelAt (7, 17), grey);
    EXPECT_NE (m.getPixelAt (13, 17), grey);
    EXPECT_NE (m.getPixelAt (10, 19), grey); // below the knob only the faint track
    bool shown = true;
    mixer.isActive = [&] { return shown; };
    const auto active = render (mixer, 36, 28, "mixer-active");
    EXPECT_EQ (active.getPixelAt (8, 16), play());
    const auto edge = active.getPixelAt (0, 14);
    EXPECT_GT (edge.getGreen() + edge.getRed() + edge.getBlue(), m.getPixelAt (0, 14).getGreen() * 2); // outlined

    PlaylistNavButton playlist;
    EXPECT_GT (countNear (render (playlist, 36, 28, "playlist-idle"), grey), 10);
    SettingsButton settings;
    // The gear's 1-pixel strokes: the brightest pixels reach the label colour's level.
    const auto gear = render (settings, 36, 28, "settings");
    int brightest = 0;
    for (int y = 0; y < 28; ++y)
        for (int x = 0; x < 36; ++x)
            brightest = std::max (brightest, (int)gear.getPixelAt (x, y).getGreen());
    EXPECT_GT (brightest, 0xB0);
    FullscreenButton full;
    EXPECT_GT (countNear (render (full, 36, 28, "fullscreen-expand"), juce::Colour (0xFFD0D8E0u)), 10);
    FileButton file;
    EXPECT_GT (countNear (render (file, 48, 28, "file"), juce::Colour (0xFFD0D8E0u), 30), 4);
}

TEST (HeaderGlyphs, SvgIconsAndArcs)
{
    // A 48 x 24 area puts the 24-unit grid at x 12; a single move draws nothing.
    juce::Image img (juce::Image::ARGB, 48, 24, true);
    {
        juce::Graphics g (img);
        drawSvgIcon (g, "M0 12 L4 12", {0, 0, 48, 24}, juce::Colours::white, 2.0f);
    }
    EXPECT_EQ (img.getPixelAt (10, 12).getAlpha(), 0); // the round cap reaches one unit before x 12
    EXPECT_GT (img.getPixelAt (13, 12).getAlpha(), 200);
    juce::Image none (juce::Image::ARGB, 24, 24, true);
    {
        juce::Graphics g (none);
        drawSvgIcon (g, "M5 5", {0, 0, 24, 24}, juce::Colours::white, 2.0f);
        drawSvgIcon (g, "", {0, 0, 24, 24}, juce::Colours::white, 2.0f);
    }
    EXPECT_TRUE (blank (none));
    // Thickness 2 at u = 0.75 is a 1.5-pixel line: coverage sums to 1.5 across it.
    juce::Image thin (juce::Image::ARGB, 18, 18, true);
    {
        juce::Graphics g (thin);
        drawSvgIcon (g, "M12 2 L12 22", {0, 0, 18, 18}, juce::Colours::white, 2.0f);
    }
    float coverage = 0.0f;
    for (int x = 0; x < 18; ++x)
        coverage += thin.getPixelAt (x, 9).getFloatAlpha();
    EXPECT_NEAR (coverage, 1.5f, 0.1f);

    // A quarter circle: the end point exact, the middle on the circle, the bulge on the sweep's side.
    for (bool sweep : {true, false})
    {
        juce::Path p;
        p.startNewSubPath (0, -10);
        appendSvgArc (p, 0, -10, 10, 0, 10, sweep);
        const auto end = p.getCurrentPosition();
        EXPECT_NEAR (end.x, 10.0f, 1e-4);
        EXPECT_NEAR (end.y, 0.0f, 1e-4);
        const auto mid = p.getPointAlongPath (p.getLength() / 2);
        const juce::Point<float> centre = sweep ? juce::Point<float> (0, 0) : juce::Point<float> (10, -10);
        EXPECT_NEAR (mid.getDistanceFrom (centre), 10.0f, 0.05f);
    }
    // Equal end points: nothing appended, nothing not-a-number.
    juce::Path same;
    same.startNewSubPath (3, 3);
    appendSvgArc (same, 3, 3, 3, 3, 2.0f, true);
    EXPECT_EQ (same.getCurrentPosition(), juce::Point<float> (3, 3));
    EXPECT_FALSE (std::isnan (same.getBounds().getWidth()));
    for (juce::Path::Iterator it (same); it.next();)
        EXPECT_EQ (it.elementType, juce::Path::Iterator::startNewSubPath);
    // The gear's arcs stay within the grid.
    const auto gear = SettingsButton::gearPath().getBounds();
    EXPECT_GT (gear.getX(), 0.0f);
    EXPECT_LT (gear.getRight(), 24.0f);
    EXPECT_GT (gear.getWidth(), 15.0f);
}

TEST (HeaderGlyphs, PillSegmentsAndCompactLabel)
{
    ScaleGuard look (100);
    OutputModePill pill;
    pill.bendRange = 48;
    pill.masterRange = 2;
    pill.setSize (220, 24);
    juce::Image img (juce::Image::ARGB, 220, 24, true);
    {
        juce::Graphics g (img);
        pill.paint (g);
    }
    {
        juce::FileOutputStream out (glyphFolder().getChildFile ("pill-mpe.png"));
        juce::PNGImageFormat().writeImageToStream (img, out);
    }
    // The text's strength left (the pitch-wheel segments) and right (the MPE ones) of the middle
    // gap, above the frame's own colour.
    const auto accent = juce::Colour (PianoColors::accent());
    const int bg = img.getPixelAt (110, 3).getGreen();
    auto strongest = [&] (int x0, int x1)
    {
        int best = 0;
        for (int y = 4; y < 20; ++y)
            for (int x = x0; x < x1; ++x)
                best = std::max (best, img.getPixelAt (x, y).getGreen() - bg);
        return best;
    };
    const auto font = sairaSemiBoldFont (15.0f);
    const float total = font.getStringWidthFloat ("PW: 2st   MPE: 48st");
    const float x0 = 219.0f / 2 + 0.5f - total / 2, split = x0 + font.getStringWidthFloat ("PW: 2st ");
    const float pw = (float)strongest ((int)x0, (int)split), mpe = (float)strongest ((int)split + 4, 215);
    ASSERT_GT (mpe, 20.0f);
    EXPECT_NEAR (pw / mpe, 0.62f, 0.08f) << "accent green " << accent.getGreen();

    // Compact in multi-channel mode: only the range.
    pill.multiChannel = true;
    pill.compact = true;
    pill.bendRange = 8;
    pill.setSize (60, 24);
    juce::Image small (juce::Image::ARGB, 60, 24, true);
    {
        juce::Graphics g (small);
        pill.paint (g);
    }
    int left = 60, right = -1;
    const int bg2 = small.getPixelAt (30, 3).getGreen();
    for (int y = 5; y < 19; ++y)
        for (int x = 3; x < 57; ++x)
            if (small.getPixelAt (x, y).getGreen() - bg2 > 40)
            {
                left = std::min (left, x);
                right = std::max (right, x);
            }
    EXPECT_NEAR ((float)(right - left + 1), font.getStringWidthFloat ("8st"), 3.0f);
}
