// Scale, fonts, derived colours, drawing routines and window tools of the shared styles.
#include "ui/NoteNames.h"
#include "ui/PlatformWindowing.h"
#include "ui/EmbeddedTypeface.h"
#include "ui/StyleDrawing.h"
#include "ui/StyleFonts.h"
#include "ui/StyleLookAndFeels.h"
#include "ui/UiScale.h"
#include "ui/WindowTools.h"
#include "settings/AppSettings.h"
#include "settings/ThemeColours.h"
#include "support/PostedCalls.h"

#include "QuillotoneFontData.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

namespace
{
    // Puts the process-wide scale fields back after a test.
    struct ScaleFields
    {
        // Declared first because the members below copy their values out of it, and members are
        // initialised in declaration order.
        AppSettings& s = AppSettings::instance();
        int uiScale = s.uiScale, plugin = s.uiScalePlugin, fit = s.pluginFitScale, automatic = s.pluginAutoScale;
        bool chosen = s.uiScaleChosen, inPlugin = s.isPluginInstance;
        // Runs on every way out of a test, including the early return of a failed ASSERT, so the
        // next test in the process starts from the values found here.
        ~ScaleFields()
        {
            s.uiScale = uiScale;
            s.uiScalePlugin = plugin;
            s.pluginFitScale = fit;
            s.pluginAutoScale = automatic;
            s.uiScaleChosen = chosen;
            s.isPluginInstance = inPlugin;
        }
    };

    // Keeps the current theme's index and the Custom theme, which the colour tests edit.
    struct ThemeGuard
    {
        ThemeRegistry& r = ThemeRegistry::instance();
        // Read before use() switches the theme, so it names the theme that was active when the
        // guard was made.
        int index = r.current;
        ThemeColours custom = r.getCustom();
        // Makes Custom the active theme and returns the live object, not a copy. An edit through
        // the reference therefore shows at the next PianoColors call, without another setCurrent.
        ThemeColours& use()
        {
            r.setCurrent (ThemeRegistry::getCustomIndex());
            return r.getCustom();
        }
        ~ThemeGuard()
        {
            r.getCustom() = custom;
            r.setCurrent (index);
        }
    };

    // An opaque grey with c in all three channels: grey (32) is 0xFF202020. c must stay within 0
    // to 255, since a larger value would run into the next channel.
    juce::uint32 grey (int c) { return 0xFF000000u | (juce::uint32)(c << 16 | c << 8 | c); }

    // Counts every pixel that is not exactly the background, so the soft edges of a glyph count as
    // ink too. The caller must have filled the image with that same colour first.
    int inkedPixels (const juce::Image& img, juce::Colour background)
    {
        int n = 0;
        for (int y = 0; y < img.getHeight(); ++y)
            for (int x = 0; x < img.getWidth(); ++x)
                if (img.getPixelAt (x, y) != background)
                    ++n;
        return n;
    }
} // namespace

TEST (UiScale, EffectiveChoiceByContext)
{
    struct Case
    {
        bool plugin;
        int uiScale, pluginChoice, fit, automatic;
        bool chosen;
        int expected;
    };
    // A plug-in choice of -1 means that none was made. The last two rows differ only in the chosen
    // flag: with it, 175 is cut to the fit of 125, and without it the default of 100 applies.
    const Case cases[] = {
        {false, 60, -1, 100, 100, true, 75},    // below the range
        {false, 250, -1, 100, 100, true, 200},  // above it
        {false, 150, 100, 100, 100, true, 150}, // the plug-in choice does not reach the program
        {true, 150, 125, 100, 100, true, 125},  // a plug-in choice wins
        {true, 175, -1, 125, 100, true, 125},   // chosen in the program, limited by the fit
        {true, 175, -1, 125, 100, false, 100},  // nothing chosen: the plug-in default
    };
    ScaleFields keep;
    for (const auto& c : cases)
    {
        auto& s = keep.s;
        // Every row writes all six fields, so no row depends on what the one before it left
        // behind.
        s.isPluginInstance = c.plugin;
        s.uiScale = c.uiScale;
        s.uiScalePlugin = c.pluginChoice;
        s.pluginFitScale = c.fit;
        s.pluginAutoScale = c.automatic;
        s.uiScaleChosen = c.chosen;
        EXPECT_EQ (uiScalePercent (s), c.expected) << c.uiScale << " plugin " << c.plugin;
        // This call takes no settings argument. It agrees with the line above because s is the
        // shared instance itself, and it gives the same scale as a factor, 125 percent being 1.25.
        EXPECT_FLOAT_EQ (currentUiScaleFactor(), (float)c.expected / 100.0f);
    }
}

TEST (UiScale, TheReportLineGivesTheEffectiveScaleAndEveryStoredValue)
{
    ScaleFields keep;
    auto& s = keep.s;
    s.isPluginInstance = false;
    s.uiScale = 300; // stored out of range: the report says what is used
    s.uiScaleChosen = true;
    s.uiScalePlugin = -1;
    s.pluginFitScale = 125;
    s.pluginAutoScale = 110;
    EXPECT_EQ (describeUiScale (s),
               "ui_scale 200 | plugin_context 0 | uiScale 300 chosen 1 | uiScalePlugin -1 | fit 125 default 110");
    // The program's own 300 no longer counts here: with no plug-in choice and nothing chosen, the
    // default of 110 is used, and the fit of 125 is wide enough to leave it alone.
    s.isPluginInstance = true;
    s.uiScaleChosen = false;
    EXPECT_TRUE (describeUiScale (s).startsWith ("ui_scale 110 | plugin_context 1"));
}

TEST (UiFonts, HeightsFollowScaleAndFace)
{
    ScaleFields keep;
    keep.s.isPluginInstance = false;
    keep.s.uiScale = 150;
    // Saira is set 1.14 times larger than the size asked for, on top of the scale: 10 x 1.5 x 1.14
    // = 17.1. Jura takes the scale alone and gives 15.
    EXPECT_NEAR (sairaSemiBoldFont (10.0f).getHeight(), 17.1f, 1.0e-4f);
    EXPECT_NEAR (juraMediumFont (10.0f).getHeight(), 15.0f, 1.0e-4f);
    // The kerning factor is a proportion of the font's height, so it stays 0.01 at a scale of 150
    // percent while the spacing in pixels grows with the text.
    EXPECT_NEAR (juraMediumFont (10.0f).getExtraKerningFactor(), 0.01f, 1.0e-6f);
    keep.s.uiScale = 100;
    EXPECT_NEAR (sairaBoldFont (10.0f).getHeight(), 11.4f, 1.0e-4f);

    struct Face
    {
        juce::Font font;
        const char* family;
    };
    const Face faces[] = {{juraMediumFont (12), "Jura"},          {juraSemiBoldFont (12), "Jura"},
                          {juraBoldFont (12), "Jura"},            {sairaRegularFont (12), "Saira SemiCondensed"},
                          {sairaSemiBoldFont (12), "Saira SemiCondensed"}, {sairaBoldFont (12), "Saira SemiCondensed"}};
    // Holds the typeface addresses. Six different ones show that no two of the font functions hand
    // out the same face, which the family names alone could not tell.
    std::set<juce::Typeface*> distinct;
    for (const auto& f : faces)
    {
        auto* face = f.font.getTypefacePtr().get();
        // An ASSERT, because the next line dereferences the pointer.
        ASSERT_NE (face, nullptr);
        EXPECT_TRUE (face->getName().startsWith (f.family)) << face->getName();
        EXPECT_GT (f.font.getStringWidthFloat ("Quillotone"), 10.0f);
        distinct.insert (face);
    }
    EXPECT_EQ (distinct.size(), 6u);
    // Compares pointers: a font of any size must use the one shared typeface object and not load
    // the data again.
    EXPECT_EQ (juraMediumFont (9).getTypefacePtr(), juraMediumTypeface());
    // Heavier faces set wider text.
    EXPECT_GT (juraBoldFont (20).getStringWidthFloat ("MMMM"), juraMediumFont (20).getStringWidthFloat ("MMMM"));
}

// A face loads each glyph on its first use (and tries a missing one again on every use). Text in
// one new face laid out and drawn on several threads at once, from its first glyph on, gives each
// thread the picture one thread alone paints.
TEST (UiFonts, OneFaceDrawsTextOnSeveralThreadsAtOnceFromItsFirstGlyph)
{
    // Letters, digits and signs, accented and Greek letters, and signs the face has no glyph for.
    juce::StringArray lines;
    juce::String line;
    // Adds the characters from one code to the other, both included, and cuts the text into lines
    // of 20. The exchange hands over the full line and leaves an empty one to go on with. An
    // unfinished line carries over into the next range: the first range has 94 characters, so four
    // lines are stored and 14 characters wait.
    const auto addRange = [&] (juce::juce_wchar from, juce::juce_wchar to) {
        for (auto c = from; c <= to; ++c)
        {
            line += juce::String::charToString (c);
            if (line.length() == 20)
                lines.add (std::exchange (line, {}));
        }
    };
    addRange (0x21, 0x7E);
    addRange (0xA1, 0x17F);
    addRange (0x391, 0x3C9);
    addRange (0x2190, 0x21A0);
    addRange (0x2600, 0x2610);
    // Stores the rest that never reached 20 characters. The five ranges hold 408 characters, which
    // makes 20 full lines and this one of 8.
    lines.add (line);

    // The image, graphics context and font are local to each call. Threads painting at once share
    // just the typeface and the lines, and the lines are only read.
    const auto paint = [&lines] (const juce::Typeface::Ptr& face, float height) {
        juce::Image image (juce::Image::ARGB, 320, lines.size() * 22, true);
        juce::Graphics g (image);
        juce::Font font (face);
        // The height is set straight on the font, without the scaled font functions, so this test
        // does not depend on the stored UI scale.
        font.setHeight (height);
        g.setFont (font);
        g.setColour (juce::Colours::white);
        for (int i = 0; i < lines.size(); ++i)
            g.drawText (lines[i], juce::Rectangle<float> (2.0f, (float) i * 22.0f, 316.0f, 22.0f),
                        juce::Justification::centredLeft, false);
        return image;
    };
    // Compares the pixel bytes of each row and leaves out any padding at the row's end, whose
    // content means nothing. Both images must have the same size, which holds for all that paint
    // returns.
    const auto same = [] (const juce::Image& a, const juce::Image& b) {
        const juce::Image::BitmapData x (a, juce::Image::BitmapData::readOnly), y (b, juce::Image::BitmapData::readOnly);
        for (int row = 0; row < a.getHeight(); ++row)
            if (std::memcmp (x.getLinePointer (row), y.getLinePointer (row), (size_t) (a.getWidth() * x.pixelStride)) != 0)
                return false;
        return true;
    };

    constexpr int threads = 8;
    const struct
    {
        const char* data;
        int size;
    } faces[] = {{QuillotoneFontData::SairaSemiCondensedBold_ttf, QuillotoneFontData::SairaSemiCondensedBold_ttfSize},
                 {QuillotoneFontData::JuraSemiBold_otf, QuillotoneFontData::JuraSemiBold_otfSize}};
    for (const auto& data : faces)
        for (const float height : {13.0f, 17.5f})
        {
            // The reference picture comes from a typeface object of its own. Painting it with the
            // shared one would load the glyphs beforehand, and the threads would no longer meet a
            // face that is still empty.
            const auto alone = paint (makeEmbeddedTypeface (data.data, (size_t) data.size), height);
            const auto face = makeEmbeddedTypeface (data.data, (size_t) data.size);
            ASSERT_NE (face, nullptr);
            // Sized before the threads start, so each one writes its own element and the vector
            // never moves; no lock is needed.
            std::vector<juce::Image> painted ((size_t) threads);
            // A start gate: each thread counts itself in and then waits until the count reaches
            // zero.
            std::atomic<int> waiting {threads};
            std::vector<std::thread> workers;
            for (int t = 0; t < threads; ++t)
                workers.emplace_back ([&, t] {
                    // All start together, so the first glyphs are loaded by several at once.
                    --waiting;
                    while (waiting.load() > 0)
                        std::this_thread::yield();
                    painted[(size_t) t] = paint (face, height);
                });
            // The threads use local variables by reference, so all must have ended before the
            // pictures are compared and before these variables go out of scope. Destroying a
            // thread that was not joined would end the program.
            for (auto& w : workers)
                w.join();
            for (int t = 0; t < threads; ++t)
                EXPECT_TRUE (same (painted[(size_t) t], alone)) << "thread " << t << " at " << height;
        }
}

TEST (UiFonts, MarksTheFacesLackAreDrawnFromTheFallback)
{
    // Opaque, so that pixels read back from the filled image equal this colour exactly wherever
    // nothing was drawn.
    const juce::Colour bg (0xFF000000u);
    // Draws one mark centred in a 40 x 40 image, either through the routine under test or with the
    // plain font. Font, colour and area are the same both ways, so a difference between two
    // pictures comes from the glyph alone.
    auto draw = [&] (juce::juce_wchar mark, bool throughRoutine)
    {
        const auto text = juce::String::charToString (mark);
        juce::Image img (juce::Image::ARGB, 40, 40, true);
        juce::Graphics g (img);
        g.fillAll (bg);
        const auto font = juraMediumFont (20);
        if (throughRoutine)
            drawTextWithMarks (g, text, font, juce::Colours::white, {0, 0, 40, 40}, juce::Justification::centred);
        else
        {
            g.setColour (juce::Colours::white);
            g.setFont (font);
            g.drawText (text, juce::Rectangle<float> (0, 0, 40, 40), juce::Justification::centred, false);
        }
        return img;
    };
    auto same = [] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };
    // Each of these must be missing from Jura Medium. A mark the face did have would give a plain
    // picture unlike the others and fail the comparison below.
    const juce::juce_wchar marks[] = {0x25BE, 0x2713, 0x2715, 0x266B, 0x26A0};
    std::vector<juce::Image> drawn, plain;
    for (auto mark : marks)
    {
        EXPECT_TRUE (isFallbackMark (mark));
        drawn.push_back (draw (mark, true));
        plain.push_back (draw (mark, false));
        EXPECT_GT (inkedPixels (drawn.back(), bg), 10) << std::hex << (int)mark;
        EXPECT_GT (textWidthWithMarks (juce::String::charToString (mark), juraMediumFont (20)), 4.0f);
    }
    for (size_t i = 0; i < drawn.size(); ++i)
    {
        // The face alone gives every mark the same missing-glyph box; the routine draws each one.
        EXPECT_TRUE (same (plain[i], plain[0])) << i;
        EXPECT_FALSE (same (drawn[i], plain[i])) << i;
        // Compares each mark with those before it, ten pairs for five marks, so that one
        // substitute glyph standing for several marks would be noticed.
        for (size_t j = 0; j < i; ++j)
            EXPECT_FALSE (same (drawn[i], drawn[j])) << i << " like " << j;
    }
    // Mixed text keeps its letters in the face and its mark from the fallback.
    EXPECT_GT (textWidthWithMarks (juce::String::fromUTF8 ("\xe2\x9c\x93 Snap"), juraMediumFont (12)),
               juraMediumFont (12).getStringWidthFloat ("Snap"));
    EXPECT_FALSE (isFallbackMark ('A'));
}

TEST (UiColours, DerivedFromTheTheme)
{
    ThemeGuard guard;
    auto& t = guard.use();

    // Zero stands for a button colour that is not set. Each of the button functions below then
    // returns the colour it was given, unchanged.
    t.buttonBg = 0;
    t.background = grey (32);
    EXPECT_EQ (PianoColors::buttonColour (0xFF123456u), 0xFF123456u);
    EXPECT_EQ (PianoColors::buttonColour (0xFF123456u, true), 0xFF123456u);
    EXPECT_EQ (PianoColors::buttonPressedColour (0xFF010203u), 0xFF010203u);
    EXPECT_EQ (PianoColors::buttonOutlineColour (0xFF010204u), 0xFF010204u);
    EXPECT_EQ (PianoColors::buttonHoverOverlay (0x01020305u), 0x01020305u);
    // A dark background is raised towards white: 255 - 223 x 25/27 = 48.5, and the fraction is
    // dropped.
    EXPECT_EQ (PianoColors::backgroundRaised(), grey (48));
    EXPECT_FALSE (PianoColors::isLight());
    EXPECT_EQ (PianoColors::textPrimary(), 0xFFF1F5F9u);
    EXPECT_EQ (themeButtonColour (t), 0xFF0A0E18u);

    t.buttonBg = grey (128);
    // Now that the theme has a button colour, the argument is no longer used: the zeros passed
    // here and below would otherwise come straight back.
    EXPECT_EQ (PianoColors::buttonPressedColour (0), grey (116));
    EXPECT_EQ (PianoColors::buttonOutlineColour (0), grey (94)); // 128 x 20/27 = 94.8
    EXPECT_EQ (PianoColors::buttonHoverOverlay (0), 0x10000000u);
    EXPECT_EQ (PianoColors::buttonColour (0, true), grey (141)); // 255 - 127 x 25/28 = 141.6

    // From here the background is light, so raising makes it darker instead of lighter, and the
    // primary text turns from near white to near black.
    t.background = grey (240);
    EXPECT_TRUE (PianoColors::isLight());
    EXPECT_EQ (PianoColors::backgroundRaised(), grey (222)); // 240 x 25/27
    EXPECT_EQ (PianoColors::textPrimary(), 0xFF111111u);
    EXPECT_EQ (themeTopBarColour (t), grey (228));           // no toolbar colour: the background x 20/21

    // The first three pairs are too close in brightness, and the text colour is replaced: by a
    // dark one on a light background, by a light one on a dark background. The last two contrast
    // enough and come back as they were.
    EXPECT_EQ (ensureReadableTextColour (juce::Colours::white, juce::Colour (0xFFF0F0F0u)).getARGB(), 0xFF1E293Bu);
    EXPECT_EQ (ensureReadableTextColour (juce::Colours::white, juce::Colour (0xFFD0D0D0u)).getARGB(), 0xFF1E293Bu);
    EXPECT_EQ (ensureReadableTextColour (juce::Colour (0xFF202020u), juce::Colour (0xFF101010u)).getARGB(), 0xFFE2E8F0u);
    EXPECT_EQ (ensureReadableTextColour (juce::Colours::white, juce::Colour (0xFF101010u)).getARGB(), 0xFFFFFFFFu);
    EXPECT_EQ (ensureReadableTextColour (juce::Colours::black, juce::Colour (0xFFF0F0F0u)).getARGB(), 0xFF000000u);
}

TEST (UiColours, NoteGradientStops)
{
    // A local theme is enough, with no guard, because these functions work on the theme they are
    // given and not on the current one.
    ThemeColours t;
    t.noteDefault = 0xFF3060C0u;
    t.noteGradient = true;
    t.noteStops = {{0.0f, 0xFF000001u}, {1.0f, 0xFF000002u}}; // two stops are ignored
    auto stops = themeNoteGradientStops (t);
    ASSERT_EQ (stops.size(), 2u);
    EXPECT_EQ (stops[0].colour, lightenArgb (t.noteDefault, 0.8333333));
    // The lightening worked out by channel: 0x30 is 48, and 255 - 207 x 5/6 = 82.5, cut to 82 or
    // 0x52. In the same way 0x60 becomes 0x7A and 0xC0 becomes 0xCA.
    EXPECT_EQ (stops[0].colour, 0xFF527ACAu);
    EXPECT_EQ (stops[1].colour, t.noteDefault);

    // The third stop makes the stored list count, so the result has three stops in place of the
    // derived pair.
    t.noteStops.push_back ({0.5f, 0xFF000003u});
    EXPECT_EQ (themeNoteGradientStops (t).size(), 3u);
    t.noteGradient = false; // off wins over stored stops
    stops = themeNoteGradientStops (t);
    ASSERT_EQ (stops.size(), 1u);
    EXPECT_EQ (themeNoteTopColour (t), t.noteDefault);
}

TEST (UiDrawing, ChamferedOutlineCorners)
{
    // With a cut of 6, the top right corner runs from (104, 20) to (110, 26) and the bottom left
    // one from (16, 60) to (10, 54).
    const auto p = chamferedPanelPath ({10, 20, 100, 40}, 0.0f, 6.0f);
    std::vector<juce::Point<float>> points;
    // A curve keeps its control point in x1, y1 and its end in x2, y2, so the end is read from
    // there. The closing element carries no point and is left out.
    for (juce::Path::Iterator it (p); it.next();)
        if (it.elementType != juce::Path::Iterator::closePath)
            points.push_back (it.elementType == juce::Path::Iterator::quadraticTo ? juce::Point<float> (it.x2, it.y2)
                                                                                : juce::Point<float> (it.x1, it.y1));
    // The radius is 0, so the two rounded corners shrink to curves that end where they begin. That
    // is why (110, 60) and (10, 20) appear twice in a row.
    const std::vector<juce::Point<float>> expected {{10, 20}, {104, 20}, {110, 26}, {110, 60}, {110, 60},
                                                    {16, 60}, {10, 54},  {10, 20},  {10, 20}};
    EXPECT_EQ (points, expected);
    EXPECT_TRUE (p.contains (60, 40));
    // The cut of 10 runs from (90, 0) to (100, 10), which leaves (99, 1) outside the shape though
    // inside its rectangle.
    EXPECT_FALSE (chamferedPanelPath ({0, 0, 100, 40}, 8, 10).contains (99, 1)); // in the cut corner
}

TEST (UiLookAndFeel, SafeFontNeverNullAndInstallsOnce)
{
    EXPECT_EQ (SafeFontLookAndFeel::orEmbedded (nullptr), juraMediumTypeface());
    auto other = juraMediumTypeface();
    EXPECT_EQ (SafeFontLookAndFeel::orEmbedded (other), other);
    juce::Font plain (12.0f);
    EXPECT_NE (safeFontLookAndFeel().getTypefaceForFont (plain), nullptr);

    // Clears the default first, so the install below has something to change even if an earlier
    // test or the test program had already made it.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    EXPECT_TRUE (installSafeFontLookAndFeel());
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &safeFontLookAndFeel());
    EXPECT_FALSE (installSafeFontLookAndFeel()); // a second call changes nothing
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &safeFontLookAndFeel());
}

namespace
{
    // Stands in for the editor: it is its own window component, counts or stores the calls it
    // receives, and lets a test choose the fullscreen state. The last two arguments of
    // applyInitialWindowSize are not kept.
    struct FakeHost : juce::Component, EditorWindowHost
    {
        juce::Component& windowComponent() override { return *this; }
        void beginWindowResize() override { ++begins; }
        void dragWindowResize (int dx, int dy) override { drags.push_back ({dx, dy}); }
        void flushPendingResize() override { ++flushes; }
        void endWindowResize() override { ++ends; }
        void applyInitialWindowSize (int w, int h, int, int) override { sized = {w, h}; }
        bool isFullscreenWindow() const override { return fullscreen; }
        int begins = 0, flushes = 0, ends = 0;
        std::vector<juce::Point<int>> drags;
        juce::Point<int> sized;
        bool fullscreen = false;
    };

    // Replaces the real windowing for as long as it lives, so window sizes can be tested without a
    // display. There is one slot for the replacement, so two of these must not overlap in time.
    struct FakeWindowing : PlatformWindowing
    {
        std::optional<DisplayAreas> display;
        juce::Rectangle<int> screen;
        bool onDesktop = true;
        // Gives the same display whatever rectangle is asked about; until a test sets one, there
        // is none.
        std::optional<DisplayAreas> displayFor (juce::Rectangle<int>) const override { return display; }
        bool isOnDesktop (const juce::Component&) const override { return onDesktop; }
        juce::Rectangle<int> screenBoundsOf (const juce::Component&) const override { return screen; }
        // The fields are already initialised when the body runs, so the object is complete before
        // others can reach it.
        FakeWindowing() { PlatformWindowing::setForTesting (this); }
        ~FakeWindowing() override { PlatformWindowing::setForTesting (nullptr); }
    };

    // Being an ASSERT in a helper, a failure here leaves this function only; the calling test is
    // marked as failed but goes on with its next line.
    void runPostedMessages()
    {
        ASSERT_TRUE (testenv::runPostedCalls (2)); // and what those post in turn
    }
} // namespace

TEST (UiWindowTools, GripsByKind)
{
    FakeHost host;
    struct Case
    {
        int kind;
        juce::MouseCursor::StandardCursorType cursor;
        bool repaints;
    };
    for (const auto& c : {Case {0, juce::MouseCursor::BottomRightCornerResizeCursor, true},
                          Case {1, juce::MouseCursor::LeftRightResizeCursor, false},
                          Case {5, juce::MouseCursor::UpDownResizeCursor, false}})
    {
        auto grip = makeWindowGrip (host, c.kind);
        EXPECT_EQ (grip->getMouseCursor(), juce::MouseCursor (c.cursor)) << c.kind;
        EXPECT_TRUE (grip->isAlwaysOnTop());
    }
    auto corner = makeWindowGrip (host, 0);
    corner->setSize (20, 20);
    EXPECT_TRUE (corner->hitTest (19, 19));
    // The corner grip answers in its lower right part only. At (2, 2) the hit test fails, so the
    // mouse reaches whatever lies beneath the grip there, while the edge grip further down takes
    // its whole strip.
    EXPECT_TRUE (corner->hitTest (10, 6));
    EXPECT_FALSE (corner->hitTest (2, 2));
    auto edge = makeWindowGrip (host, 1);
    edge->setSize (6, 100);
    EXPECT_TRUE (edge->hitTest (0, 0));
}

TEST (UiWindowTools, ClampToTheDisplay)
{
    FakeWindowing w;
    // The first area is the whole display, the second the part left free for windows, here 40
    // pixels less in height.
    w.display = PlatformWindowing::DisplayAreas {{0, 0, 1920, 1080}, {0, 0, 1920, 1040}};
    w.screen = {100, 100, 800, 600};
    juce::Component c;
    int width = 2000, height = 1200;
    EXPECT_TRUE (clampSizeToDisplay (c, width, height, 100, 100, 8));
    // The room runs from the window's corner to the end of the free area, less the margin of 8:
    // 1920 - 100 - 8 = 1812 and 1040 - 100 - 8 = 932.
    EXPECT_EQ (juce::Point<int> (width, height), juce::Point<int> (1812, 932));
    // This size fits the room, so false reports that nothing was changed.
    width = 800, height = 600;
    EXPECT_FALSE (clampSizeToDisplay (c, width, height, 100, 100, 8));

    w.screen = {1712, 100, 100, 100}; // 200 px of room to the right
    width = 800;
    EXPECT_TRUE (clampSizeToDisplay (c, width, height, 400, 100, 8));
    // The minimum width asked for, 400, is more than the 200 pixels of room. The result lies
    // between the two: the minimum gives way, but the width does not shrink all the way to the
    // room.
    EXPECT_EQ (width, 320);

    // The window still starts at x 1712, far outside this small display, so there is no room to
    // clamp to, and even a width of 5000 is reported as unchanged.
    w.display = PlatformWindowing::DisplayAreas {{0, 0, 150, 150}, {0, 0, 150, 150}};
    width = 5000;
    EXPECT_FALSE (clampSizeToDisplay (c, width, height, 0, 0, 8));
    w.onDesktop = false;
    EXPECT_FALSE (clampSizeToDisplay (c, width, height, 0, 0, 8));
}

TEST (UiWindowTools, PostedStepsSkipAGoneEditor)
{
    FakeWindowing w;
    w.display = PlatformWindowing::DisplayAreas {{0, 0, 1280, 720}, {0, 0, 1280, 680}};
    {
        auto gone = std::make_unique<FakeHost>();
        postInitialWindowSize (*gone, 900, 600, 100, 100);
        // Set before the refit is posted, so that the fullscreen check cannot be what skips the
        // step; only the missing editor can.
        gone->fullscreen = true;
        postFullscreenRefit (*gone);
        gone.reset(); // a use of it after this would crash under the sanitizers
        runPostedMessages();
    }
    FakeHost host;
    postInitialWindowSize (host, 900, 600, 100, 100);
    runPostedMessages();
    EXPECT_EQ (host.sized, juce::Point<int> (900, 600));

    // Small bounds that no refit would produce, so that a change would show.
    host.setBounds (0, 0, 10, 10);
    postFullscreenRefit (host); // not fullscreen: nothing
    runPostedMessages();
    EXPECT_EQ (host.getBounds(), juce::Rectangle<int> (0, 0, 10, 10));
    host.fullscreen = true;
    postFullscreenRefit (host);
    runPostedMessages();
    // The refit covers the whole display of 1280 x 720, not the free area of 680 in height, and
    // reaches one pixel past it on each side.
    EXPECT_EQ (host.getBounds(), juce::Rectangle<int> (-1, -1, 1282, 722));
    EXPECT_FALSE (refitFullscreenNow (host)); // already covering: not set again
}

TEST (UiFonts, OutsideToolReadsTheCommittedFaces)
{
    struct Face
    {
        const char* file;
        const char* fullName;
        const char* style;
    };
    // These are the names as another program reads them from the font files. Saira SemiBold must
    // list the style Regular, with its weight found in the full name only.
    const Face faces[] = {
        {"Jura-Medium.otf", "Jura Medium", "Medium"},
        {"Jura-SemiBold.otf", "Jura SemiBold", "SemiBold"},
        {"Jura-Bold.otf", "Jura Bold", "Bold"},
        {"SairaSemiCondensed-Regular.ttf", "Saira SemiCondensed Regular", "Regular"},
        {"SairaSemiCondensed-SemiBold.ttf", "Saira SemiCondensed SemiBold", "Regular"},
        {"SairaSemiCondensed-Bold.ttf", "Saira SemiCondensed Bold", "Bold"},
    };
    const juce::File folder (QUILLOTONE_FONT_DIR);
    for (const auto& f : faces)
    {
        const auto file = folder.getChildFile (f.file);
        ASSERT_TRUE (file.existsAsFile()) << f.file;
        juce::ChildProcess scan;
        // The arguments go over as a list, without a shell, so a folder name with spaces needs no
        // quoting. A machine without fc-scan fails here instead of skipping.
        ASSERT_TRUE (scan.start (juce::StringArray {"fc-scan", "--format", "%{fullname}|%{style}", file.getFullPathName()}));
        // Waits until the tool has ended and closed its output, so the text is complete.
        const auto out = scan.readAllProcessOutput();
        // A font can carry several names, which the tool joins with commas. The part before the
        // bar is split into full names and the part after it into styles, and one entry of each
        // must match as a whole.
        const auto names = juce::StringArray::fromTokens (out.upToFirstOccurrenceOf ("|", false, false), ",", "");
        const auto styles = juce::StringArray::fromTokens (out.fromFirstOccurrenceOf ("|", false, false), ",", "");
        EXPECT_TRUE (names.contains (f.fullName)) << f.file << ": " << out;
        EXPECT_TRUE (styles.contains (f.style)) << f.file << ": " << out;
    }
}

TEST (UiNoteNames, AccidentalsAndPitchClasses)
{
    struct Case
    {
        int value;
        const char* text;
    };
    // The last case lies outside the range of -2 to 2 and gives an empty text, just as no
    // accidental does.
    for (const auto& c : {Case {-2, "bb"}, Case {-1, "b"}, Case {0, ""}, Case {1, "#"}, Case {2, "x"}, Case {3, ""}})
        EXPECT_EQ (accidentalText (c.value), c.text) << c.value;
    EXPECT_EQ (pitchClassName (60, true), "C");
    EXPECT_EQ (pitchClassName (60, false), "C");
    EXPECT_EQ (pitchClassName (61, true), "Db");
    EXPECT_EQ (pitchClassName (61, false), "C#");
    // The remainder of a negative number is negative in C++, so -1 % 12 is -1 and not 11. Pitches
    // below zero must still name the same class as the pitch two octaves up: -1 reads like 23.
    for (int p = -24; p < 0; ++p)
        for (bool flat : {true, false})
            EXPECT_EQ (pitchClassName (p, flat), pitchClassName (p + 24, flat)) << p;
}

TEST (UiNoteNames, NearestJustRatio)
{
    // The first argument is an interval in semitones, the second the tolerance in cents.
    const auto fifth = nearestJustRatio (7.0, 5.0);
    ASSERT_TRUE (fifth.found);
    EXPECT_EQ (fifth.numerator, 3);
    EXPECT_EQ (fifth.denominator, 2);
    // A pure 3/2 measures 701.955 cents, and the tempered fifth 700, so the deviation is negative
    // when the interval is narrower than the ratio.
    EXPECT_NEAR (fifth.deviationCents, -1.955, 0.001);
    const auto unison = nearestJustRatio (0.0, 0.0);
    EXPECT_TRUE (unison.found);
    EXPECT_EQ (unison.numerator, 1);
    EXPECT_EQ (unison.denominator, 1);
    EXPECT_DOUBLE_EQ (unison.deviationCents, 0.0);
    // The octave is exact, so it is found even with no tolerance, and as 2/1: it is not folded
    // back to the unison.
    const auto octave = nearestJustRatio (12.0, 0.0);
    EXPECT_TRUE (octave.found);
    EXPECT_EQ (octave.numerator, 2);
    EXPECT_EQ (octave.denominator, 1);
    // With no tolerance the fifth misses 3/2 by its 1.955 cents. The ratio then reads 1/1, the
    // same as a real unison, so a caller has to look at found first.
    const auto none = nearestJustRatio (7.0, 0.0);
    EXPECT_FALSE (none.found);
    EXPECT_EQ (none.numerator, 1);
    EXPECT_EQ (none.denominator, 1);
    // 5/4 measures 386.31 cents, so 400 lies 13.69 above it, just within the tolerance of 15.
    const auto third = nearestJustRatio (4.0, 15.0); // the equal third is wider than 5/4
    ASSERT_TRUE (third.found);
    EXPECT_EQ (third.numerator, 5);
    EXPECT_EQ (third.denominator, 4);
    EXPECT_GT (third.deviationCents, 13.0);
}

TEST (UiNoteNames, DiamondAndRulerText)
{
    // Collects the corner points and whether the outline was closed. Reading x1, y1 is enough for
    // outlines made of straight lines.
    auto points = [] (const juce::Path& p)
    {
        std::vector<juce::Point<float>> v;
        bool closed = false;
        for (juce::Path::Iterator it (p); it.next();)
            if (it.elementType == juce::Path::Iterator::closePath)
                closed = true;
            else
                v.push_back ({it.x1, it.y1});
        return std::make_pair (v, closed);
    };
    const auto [star, closed] = points (diamondPath ({10, 10}, 10));
    ASSERT_EQ (star.size(), 8u);
    EXPECT_TRUE (closed);
    EXPECT_NEAR (star[0].y, 0.0f, 1e-4f); // up first
    EXPECT_NEAR (star[2].x, 20.0f, 1e-4f); // then right
    // The points alternate between the full radius and 0.62 of it: even ones lie 10 from the
    // centre, odd ones 6.2.
    EXPECT_NEAR (star[1].getDistanceFrom ({10, 10}), 6.2f, 1e-4f);
    // A radius of zero still gives a closed path of eight points, all of them on the centre.
    const auto [dot, dotClosed] = points (diamondPath ({3, 4}, 0));
    ASSERT_EQ (dot.size(), 8u);
    EXPECT_TRUE (dotClosed);
    for (auto p : dot)
        EXPECT_EQ (p, juce::Point<float> (3, 4));

    auto& reg = ThemeRegistry::instance();
    // The theme is put back by hand at the end, so nothing between here and there may leave the
    // test early; the checks in between are EXPECTs for that reason to hold.
    const int before = reg.current;
    const auto custom = reg.getCustom();
    reg.setCurrent (ThemeRegistry::getCustomIndex());
    // With no ruler colour set, the header's light background decides, and the text is dark. Once
    // a dark ruler colour is set it takes precedence, although the header is still light.
    reg.getCustom().rulerBg = 0;
    reg.getCustom().headerBg = 0xFFF0F0F0u;
    EXPECT_EQ (PianoColors::rulerTextColour(), 0xFF334155u);
    reg.getCustom().rulerBg = 0xFF101010u;
    EXPECT_EQ (PianoColors::rulerTextColour(), 0xFFD6DDE8u);
    reg.getCustom() = custom;
    reg.setCurrent (before);
}

TEST (UiPlatformKeys, AWindowGoneBeforeItsTreeIsAskedEndsTheWalkNotTheProgram)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs a display";
    // The focus can name a window that closes before the Space lock walks its parents: an id no
    // window has stands for it. Xlib's default handler would end the test process here.
    const auto& windowing = PlatformWindowing::get();
    // X11 window ids are plain integers carried in a pointer type; the value is never
    // dereferenced.
    void* gone = (void*) (uintptr_t) 0x3ffff0;
    EXPECT_FALSE (windowing.windowContains ((void*) (uintptr_t) 0x3ffff1, gone));
    EXPECT_TRUE (windowing.windowContains (gone, gone)) << "a window is inside itself without asking";
    EXPECT_FALSE (windowing.windowContains ((void*) (uintptr_t) 0x3ffff1, gone)) << "and the next walk works too";
}

// The top bar's gradient: lightened at the top, darkened at the bottom, the colour's alpha kept.
TEST (UiDrawing, TheTopBarGradientRunsFromLightenedToDarkened)
{
    struct Case
    {
        juce::uint32 colour;
        int top, bottom, alpha;
    };
    // White cannot get any lighter and black cannot get any darker, so each shows one end of the
    // gradient unchanged: 255 at the top for white, 0 at the bottom for black.
    for (const auto& c : {Case{0xFFFFFFFF, 255, 244, 255}, Case{0xFF000000, 6, 0, 255}, Case{0x80FFFFFF, 255, 244, 128}})
    {
        // Starts out fully transparent, so the alpha read back is that of the fill alone.
        juce::Image image (juce::Image::ARGB, 1, 20, true);
        {
            juce::Graphics g (image);
            fillTopBarGradient (g, {0.0f, 0.0f, 1.0f, 20.0f}, c.colour);
        }
        const auto top = image.getPixelAt (0, 0), bottom = image.getPixelAt (0, 19);
        // Adds the colour to the message of any check that fails in this round of the loop.
        SCOPED_TRACE (juce::String::toHexString ((int) c.colour).toStdString());
        EXPECT_EQ (top.getAlpha(), c.alpha);
        EXPECT_EQ (bottom.getAlpha(), c.alpha);
        if (c.alpha < 255)
            continue; // the image keeps premultiplied channels: only the alpha reads back exactly
        // The rows sample the gradient at their centres, within a step of the stops.
        EXPECT_NEAR (top.getRed(), c.top, 1);
        EXPECT_NEAR (top.getBlue(), c.top, 1);
        EXPECT_NEAR (bottom.getGreen(), c.bottom, 1);
        EXPECT_NEAR (bottom.getRed(), c.bottom, 1);
        EXPECT_GT (top.getGreen(), bottom.getGreen()) << "lighter at the top";
    }

    // The theme's own colour by default.
    juce::Image themed (juce::Image::ARGB, 1, 20, true), given (juce::Image::ARGB, 1, 20, true);
    {
        // One image is filled without a colour argument and the other with the current theme's top
        // bar colour; all 20 rows must agree.
        juce::Graphics g (themed);
        fillTopBarGradient (g, {0.0f, 0.0f, 1.0f, 20.0f});
    }
    {
        juce::Graphics g (given);
        fillTopBarGradient (g, {0.0f, 0.0f, 1.0f, 20.0f}, themeTopBarColour (PianoColors::currentTheme()));
    }
    for (int y = 0; y < 20; ++y)
        EXPECT_EQ (themed.getPixelAt (0, y), given.getPixelAt (0, y));
}
