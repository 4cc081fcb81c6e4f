// The grid under the notes: line fades by zoom, grid steps, device-pixel line widths at scale 1
// and 2, grid opacity, the pre-start shade, Flat Background, EDO labels, and the image cache's
// frame sequence.

#include "pianoroll/RollRig.h"
#include "pianoroll/dialogs/GrooveDialog.h"
#include "pianoroll/core/EdoNames.h"
#include "pianoroll/paint/GridBody.h"
#include "pianoroll/paint/GridCache.h"
#include "pianoroll/paint/RollPasses.h"
#include "settings/AppSettings.h"

#include <gtest/gtest.h>

#include <set>

using namespace quillotone;

namespace
{
constexpr juce::uint32 background = 0xFF101418u;

// The grid body alone, at a device scale, on an opaque background.
juce::Image gridOf (rollrig::RollRig& rig, float deviceScale = 1.0f, juce::uint32 gridLine = 0xFFB0B8C8u, float opacity = 0.6f)
{
    RollFrameColours colours;
    colours.background = background;
    colours.gridLine = gridLine;
    colours.gridOpacity = opacity;
    RollFrame frame { .view = rig.view(), .model = rig->getModel(), .state = rig->getState(), .colours = colours };
    auto in = gatherGridInputs (frame);
    juce::Image image (juce::Image::ARGB, (int) (rig.view().width * deviceScale), (int) (rig.view().height * deviceScale), false);
    image.clear (image.getBounds(), juce::Colour (background));
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (deviceScale));
    paintGridBody (g, frame, in);
    return image;
}

// Runs of line pixels along a device row: pixels that differ from the pixels five to their left
// and five to their right (a fill edge differs from one side only). (start, width).
std::vector<std::pair<int, int>> lineRuns (const juce::Image& image, int y, int fromX, int toX)
{
    const auto isLine = [&] (int x) {
        const auto c = image.getPixelAt (x, y);
        return x - 5 >= fromX && x + 5 < toX && c != image.getPixelAt (x - 5, y) && c != image.getPixelAt (x + 5, y);
    };
    std::vector<std::pair<int, int>> runs;
    for (int x = fromX; x < toX; ++x)
    {
        if (!isLine (x))
            continue;
        int w = 0;
        while (x + w < toX && isLine (x + w))
            ++w;
        runs.push_back ({ x, w });
        x += w;
    }
    return runs;
}
} // namespace

TEST (GridBody, FadesAndStepsFollowTheZoom)
{
    const auto& appear = AppSettings::instance().gridAppear; // 56, 130, 220, 500, 1100
    struct Fade { int level; float gd; bool triplet; float expected; };
    for (const auto& c : { Fade { 0, 40.0f, false, 0.3f }, Fade { 0, 56.0f, false, 0.3f }, Fade { 0, 84.0f, false, 0.65f },
                           Fade { 0, 112.0f, false, 1.0f }, Fade { 1, 200.0f, false, 0.3f + 70.0f * 0.7f / 130.0f },
                           Fade { 1, 260.0f, false, 1.0f }, Fade { 0, 80.0f, true, 0.3f }, Fade { 0, 160.0f, true, 1.0f } })
        EXPECT_NEAR (gridLevelFade (c.level, c.gd, c.triplet, appear[(size_t) c.level], false), c.expected, 1e-5)
            << c.level << " at " << c.gd;
    EXPECT_FLOAT_EQ (gridLevelFade (2, 10.0f, false, appear[2], true), 1.0f) << "an explicit division shows in full";

    struct Line { float gd, bar, beat; };
    for (const auto& c : { Line { 4.9f, 0.0f, 0.0f }, Line { 7.5f, 0.5f, 0.0f }, Line { 10.0f, 1.0f, 0.0f },
                           Line { 14.0f, 1.0f, 0.0f }, Line { 19.0f, 1.0f, 0.5f }, Line { 30.0f, 1.0f, 1.0f } })
    {
        EXPECT_FLOAT_EQ (gridBarFade (c.gd), c.bar) << c.gd;
        EXPECT_FLOAT_EQ (gridBeatFade (c.gd), c.beat) << c.gd;
    }

    std::vector<int> straight, triplet;
    for (int i = 0; gridLevelDivisor (i, false) > 0; ++i)
        straight.push_back (gridLevelDivisor (i, false));
    for (int i = 0; gridLevelDivisor (i, true) > 0; ++i)
        triplet.push_back (gridLevelDivisor (i, true));
    EXPECT_EQ (straight, (std::vector<int> { 2, 4, 8, 16, 32 }));
    EXPECT_EQ (triplet, (std::vector<int> { 3, 6, 12, 24 })) << "no fifth triplet level";

    // Automatic steps from pixels per beat; fixed choices; dotted.
    RollView v;
    v.width = 46 + 1000;
    v.canvasLengthBeats = 64;
    struct Auto { float ppb; bool triplet; int steps; };
    for (const auto& c : { Auto { 10.0f, false, 0 }, Auto { 14.0f, false, 1 }, Auto { 57.0f, false, 2 }, Auto { 131.0f, false, 4 },
                           Auto { 1101.0f, false, 32 }, Auto { 81.0f, true, 3 }, Auto { 80.0f, true, 1 } })
    {
        v.zoomX = c.ppb * 64.0f / 1000.0f;
        EXPECT_EQ (getGridDivisions (v, -1, c.triplet, false, 1.0f, appear), c.steps) << c.ppb;
    }
    EXPECT_EQ (getGridDivisions (v, 0, false, false, 1.0f, appear), 0);
    EXPECT_EQ (getGridDivisions (v, 3, false, false, 1.0f, appear), 4);
    EXPECT_EQ (getGridDivisions (v, 3, true, false, 1.0f, appear), 6);
    EXPECT_EQ (getGridDivisions (v, 3, false, true, 1.0f, appear), 8);
    EXPECT_FLOAT_EQ (gridAlphaFromOpacity (0.0f), 0.0f);
    EXPECT_NEAR (gridAlphaFromOpacity (0.25f), 0.5425f, 1e-5);
    EXPECT_FLOAT_EQ (gridAlphaFromOpacity (1.0f), 1.0f);
}

// At low zoom in 4/4 only every fourth bar line shows; line widths are whole device pixels.
TEST (GridBody, LinesAreWholeDevicePixelsAtScaleOneAndTwo)
{
    rollrig::RollRig rig;
    auto& v = rig.view();
    v.scrollX = 4.0f;
    v.scrollY = 40.0f;
    v.zoomX = 64.0f / (954.0f / 60.0f); // 60 px a beat: bars and beats in full, half beats faint
    for (float s : { 1.0f, 2.0f })
    {
        SCOPED_TRACE (s);
        const auto image = gridOf (rig, s);
        rig.savePng (image, s == 1.0f ? "grid-scale1.png" : "grid-scale2.png");
        const int y = (int) ((v.noteAreaTop + 10.5f) * s);
        const auto runs = lineRuns (image, y, (int) ((v.keyColumnWidth + 2) * s), image.getWidth());
        ASSERT_FALSE (runs.empty());
        const auto widthAt = [&] (double beat) {
            const int xd = (int) std::lround ((std::floor (v.beatToX (beat)) + 0.5) * s);
            for (const auto& [x, w] : runs)
                if (xd >= x - 1 && xd <= x + w)
                    return w;
            return 0;
        };
        EXPECT_EQ (widthAt (16.0), std::max ((int) std::floor (2.0f * s + 0.25f), 1)) << "the four-bar line";
        EXPECT_EQ (widthAt (8.0), std::max ((int) std::floor (1.5f * s + 0.25f), 1)) << "another bar line";
        EXPECT_EQ (widthAt (9.0), std::max ((int) std::floor (s + 0.25f), 1)) << "a beat line";
        EXPECT_EQ (widthAt (4.5), 1) << "a half-beat line is one device pixel";
    }

    // At 4 px a beat only every fourth bar shows.
    v.zoomX = 64.0f / (954.0f / 4.0f);
    const auto far = gridOf (rig);
    const int y = v.noteAreaTop + 10;
    const auto runs = lineRuns (far, y, v.keyColumnWidth + 2, far.getWidth());
    std::set<int> beatsWithLines;
    for (const auto& [x, w] : runs)
        beatsWithLines.insert ((int) std::lround (v.xToBeat ((float) x + 0.5f)));
    for (int b : beatsWithLines)
        EXPECT_EQ (b % 16, 0) << "a line at beat " << b;
}

// Opacity 0 keeps the fills but no line; start bar 3 shades two bars; Flat Background gives two
// row colours; 19-EDO labels its root band "0\19  " and the name.
TEST (GridBody, OpacityStartBarFlatBackgroundAndEdoLabels)
{
    rollrig::RollRig rig;
    auto& v = rig.view();
    v.scrollX = 0.0f;
    v.scrollY = 40.0f;
    const auto plain = gridOf (rig, 1.0f, 0xFFB0B8C8u, 0.0f);
    const int y = v.noteAreaTop + 10;
    EXPECT_TRUE (lineRuns (plain, y, v.keyColumnWidth + 2, plain.getWidth()).empty()) << "no line at opacity 0";
    EXPECT_NE (plain.getPixelAt (500, y), juce::Colour (background)) << "the rows keep their fill";

    auto& state = rig->getState();
    state.startBar = 3.0;
    const auto shaded = gridOf (rig, 1.0f, 0xFFB0B8C8u, 0.0f);
    const int inside = (int) v.beatToX (7.5), outside = (int) v.beatToX (8.5);
    EXPECT_LT (shaded.getPixelAt (inside, y).getBrightness(), plain.getPixelAt (inside, y).getBrightness());
    EXPECT_EQ (shaded.getPixelAt (outside, y), plain.getPixelAt (outside, y));
    state.startBar = 1.0;

    state.flatBackground = true;
    const auto flat = gridOf (rig, 1.0f, 0xFFB0B8C8u, 0.0f);
    std::set<juce::uint32> colours;
    const auto area = v.getNoteArea();
    for (int yy = v.noteAreaTop + 2; yy < (int) (area[1] + area[3]) - 2; yy += 3)
        for (int xx = v.keyColumnWidth + 2; xx < v.width; xx += 7)
            colours.insert (flat.getPixelAt (xx, yy).getARGB());
    EXPECT_EQ (colours.size(), 2u) << "two row colours, by bar group";
    state.flatBackground = false;

    v.edoDivisions = 19;
    v.zoomY = 8.0f; // 32 px rows: bands of 20 px, labelled
    const auto edo = gridOf (rig);
    rig.savePng (edo, "grid-19edo.png");
    EXPECT_EQ (edoNoteName (60.0, 19).isEmpty(), false);
    // The labels sit at the left of the bands: without them (an interface scale too large for the
    // band) the strip there differs.
    RollFrameColours frameColours;
    frameColours.background = background;
    frameColours.gridLine = 0xFFB0B8C8u;
    frameColours.gridOpacity = 0.6f;
    RollFrame frame { .view = v, .model = rig->getModel(), .state = rig->getState(), .colours = frameColours };
    auto in = gatherGridInputs (frame);
    in.uiScale = 4.0f;
    juce::Image unlabelled (juce::Image::ARGB, v.width, v.height, false);
    unlabelled.clear (unlabelled.getBounds(), juce::Colour (background));
    {
        juce::Graphics g (unlabelled);
        paintGridBody (g, frame, in);
    }
    int labelPixels = 0;
    for (int yy = v.noteAreaTop; yy < v.height; ++yy)
        for (int xx = v.keyColumnWidth + 5; xx < v.keyColumnWidth + 60; ++xx)
            labelPixels += edo.getPixelAt (xx, yy) != unlabelled.getPixelAt (xx, yy) ? 1 : 0;
    EXPECT_GT (labelPixels, 100);
    v.edoDivisions = 12;
}

// Frame n paints directly, n + 1 into the image, n + 2 only blits; a view that moves every frame
// never fills the cache; the cached frame equals a direct one; the software-renderer setting holds
// no image; a new device scale repaints on the second frame.
TEST (GridBody, TheCacheFillsOnTheSecondEqualFrame)
{
    rollrig::RollRig rig;
    auto& cache = rig->getGridCache();
    const auto counts = [&] { return std::make_tuple (cache.directPaints, cache.imagePaints, cache.cachedDraws); };
    rig.paint();
    const auto [d0, i0, c0] = counts();
    rig.view().scrollY += 0.5f;
    rig.paint();
    EXPECT_EQ (counts(), std::make_tuple (d0 + 1, i0, c0)) << "a new key paints directly";
    rig.paint();
    EXPECT_EQ (counts(), std::make_tuple (d0 + 1, i0 + 1, c0)) << "the same key again fills the image";
    const auto cached = rig.paint();
    EXPECT_EQ (counts(), std::make_tuple (d0 + 1, i0 + 1, c0 + 1)) << "then it only blits";

    for (int i = 0; i < 5; ++i)
    {
        rig.view().scrollY += 0.25f;
        rig.paint();
    }
    EXPECT_EQ (cache.imagePaints, i0 + 1) << "scrolling every frame never fills the cache";

    rig.view().scrollY -= 1.25f; // back to the cached view
    rig.paint();
    rig.paint();
    const auto again = rig.paint();
    AppSettings::instance().useSoftwareRenderer = true;
    const auto direct = rig.paint();
    EXPECT_FALSE (cache.image.isValid()) << "the software renderer holds no image";
    const int directBefore = cache.directPaints;
    rig.paint();
    EXPECT_EQ (cache.directPaints, directBefore + 1);
    AppSettings::instance().useSoftwareRenderer = false;
    int differing = 0;
    for (int y = 0; y < direct.getHeight(); ++y)
        for (int x = 0; x < direct.getWidth(); ++x)
            if (!rollrig::nearColour (direct.getPixelAt (x, y), again.getPixelAt (x, y), 2))
            {
                if (differing++ < 5)
                    ADD_FAILURE() << x << ", " << y << ": " << direct.getPixelAt (x, y).toString() << " vs " << again.getPixelAt (x, y).toString();
            }
    EXPECT_EQ (differing, 0) << "a cached frame equals a direct one (premultiplied edges may round by 1 or 2)";
    (void) cached;

    // Device scale 2: the image is rebuilt at the new size on the second frame.
    juce::Image twice (juce::Image::ARGB, 2000, 1200, true);
    const auto paintAt2 = [&] {
        juce::Graphics g (twice);
        g.addTransform (juce::AffineTransform::scale (2.0f));
        rig->paintEntireComponent (g, true);
    };
    rig.paint();
    rig.paint();
    const int images = cache.imagePaints;
    paintAt2();
    EXPECT_EQ (cache.imagePaints, images);
    paintAt2();
    EXPECT_EQ (cache.imagePaints, images + 1);
    EXPECT_EQ (cache.image.getWidth(), 2000);
    EXPECT_FLOAT_EQ (cache.scale, 2.0f);

    // The Predictor with a current note changes the key.
    const int id = rig.addNote (64, 0.0, 1.0);
    rig.paint();
    rig.paint();
    const int built = cache.imagePaints;
    rig->setScalePredictor (true);
    rig->getState().selection.primaryNoteId = id;
    rig.paint();
    EXPECT_EQ (cache.imagePaints, built);
    rig.paint();
    EXPECT_EQ (cache.imagePaints, built + 1) << "the tint refreshes on the second frame";
}

// A running groove moves the sub-division lines to their grooved places and adds its own accent
// line at each moved odd cell; a straight groove (or none) leaves the lines where they were.
TEST (GridBody, ARunningGrooveMovesTheLinesAndMarksItsCells)
{
    rollrig::RollRig rig;
    auto& v = rig.view();
    v.scrollX = 0.0f;
    v.scrollY = 40.0f;
    v.zoomX = 64.0f / (954.0f / 120.0f); // 120 px a beat: half-beat lines in full
    rig->getState().gridDivisionChoice = 2; // eighths
    const int y = v.noteAreaTop + 10;
    const auto runsOf = [&] (const juce::Image& image) { return lineRuns (image, y, v.keyColumnWidth + 2, image.getWidth()); };
    const auto lineNear = [&] (const std::vector<std::pair<int, int>>& runs, float x) {
        for (const auto& [rx, w] : runs)
            if (x >= (float) rx - 1.5f && x <= (float) (rx + w) + 0.5f)
                return true;
        return false;
    };
    const auto straight = gridOf (rig);
    const float straightHalf = v.beatToX (1.5), swungHalf = v.beatToX (1.5 + 1.0 / 6.0);
    EXPECT_TRUE (lineNear (runsOf (straight), straightHalf));
    EXPECT_FALSE (lineNear (runsOf (straight), swungHalf));

    GrooveSettings swing;
    swing.running = true;
    swing.division = 2;
    swing.swing = 1.0f;
    rig->setGrooveSettings (swing);
    EXPECT_FLOAT_EQ (rig->groovedBeatToX (1.5), swungHalf);
    const auto swung = gridOf (rig);
    rig.savePng (swung, "grid-swung.png");
    const auto runs = runsOf (swung);
    EXPECT_TRUE (lineNear (runs, swungHalf)) << "the half-beat line follows the swing";
    EXPECT_FALSE (lineNear (runs, straightHalf)) << "nothing stays at the straight place";
    EXPECT_TRUE (lineNear (runs, v.beatToX (2.0))) << "beat lines do not move";
    // The groove's own line is in the accent.
    const auto accent = juce::Colour (RollFrameColours{}.accent);
    const auto c = swung.getPixelAt ((int) std::floor (swungHalf), y);
    EXPECT_GT (c.getGreen(), swung.getPixelAt ((int) std::floor (swungHalf) - 6, y).getGreen()) << c.toString();
    EXPECT_GT ((int) c.getGreen() - (int) c.getRed(), 10) << "tinted toward the accent " << accent.toString();

    // Not running: back to straight.
    swing.running = false;
    rig->setGrooveSettings (swing);
    EXPECT_TRUE (lineNear (runsOf (gridOf (rig)), straightHalf));
}

// The cache key follows the running groove and the Groove dialog's open flag.
TEST (GridBody, TheGridKeyFollowsTheGroove)
{
    rollrig::RollRig rig;
    const auto keyNow = [&] {
        RollFrame frame { .view = rig.view(), .model = rig->getModel(), .state = rig->getState(), .colours = {} };
        return gridViewHash (frame);
    };
    const auto plain = keyNow();
    auto& state = rig->getState();
    state.grooveSettings.swing = 0.5f;
    const auto swung = keyNow();
    EXPECT_NE (swung, plain);
    state.grooveSettings.offsets = { 0.1f };
    const auto withOffsets = keyNow();
    EXPECT_NE (withOffsets, swung);
    state.grooveSettings.offsets = { 0.2f };
    EXPECT_NE (keyNow(), withOffsets);
    const auto closed = keyNow();
    state.grooveDialogOpen = true;
    EXPECT_NE (keyNow(), closed);
}

// The Groove dialog's look (brighter, wider groove lines and accented cells) goes with the dialog:
// after "Keep live" the screen, kept between frames and repainted whole once and then in the small
// areas hover repaints, shows what a roll painted afresh with the live groove shows.
TEST (GridBody, AfterKeepLiveTheKeptScreenShowsTheGridOfTheClosedDialog)
{
    rollrig::RollRig rig;
    rig.addNote (64, 1.0, 1.0);
    rig->getState().gridDivisionChoice = 2;
    rig.tick();
    juce::Image screen (juce::Image::ARGB, rig->getWidth(), rig->getHeight(), true);
    const auto paintArea = [&] (juce::Rectangle<int> area) {
        juce::Graphics g (screen);
        g.reduceClipRegion (area);
        rig->paintEntireComponent (g, true);
    };
    const auto whole = rig->getLocalBounds();
    const auto differing = [] (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> in) {
        int count = 0;
        for (int y = in.getY(); y < in.getBottom(); ++y)
            for (int x = in.getX(); x < in.getRight(); ++x)
                count += rollrig::nearColour (a.getPixelAt (x, y), b.getPixelAt (x, y), 2) ? 0 : 1;
        return count;
    };
    rig->openGrooveDialog();
    auto* d = rig->getGrooveDialog();
    ASSERT_NE (d, nullptr);
    d->settings.swing = 0.8f;
    rig->applyGroove (d->settings);
    for (int i = 0; i < 3; ++i)
        paintArea (whole); // the grid image is built with the dialog's look
    const auto dialogArea = d->getBounds();
    const auto open = screen.createCopy();

    ASSERT_TRUE (d->pressButton ("Keep live"));
    ASSERT_EQ (rig->getGrooveDialog(), nullptr);
    ASSERT_TRUE (rig->getState().grooveSettings.isActive()) << "the groove stays live";
    const int builds = rig->getGridCache().builds;
    paintArea (whole);
    for (int i = 0; i < 4; ++i)
        paintArea ({ dialogArea.getX() + 40 * i, dialogArea.getY() - 30, 24, 24 });
    EXPECT_GT (rig->getGridCache().builds, builds) << "the frames went through a new grid image";

    // The same roll painted afresh: no image, no composite.
    rig->getGridCache() = {};
    rig->getNotesCache().compositeValid = false;
    const auto fresh = rig.paint();
    rig.savePng (screen, "kept-live-screen.png");
    rig.savePng (fresh, "kept-live-fresh.png");
    const auto rows = whole.withTop ((int) rig.view().noteAreaTop).withBottom (dialogArea.getY());
    EXPECT_GT (differing (open, fresh, rows), 500) << "the dialog's grid looks different from the live groove's";
    EXPECT_EQ (differing (screen, fresh, whole), 0);
}
