/*
 * Renders small hand-built snapshots with the coarse and the fine renderer and reads the pixels
 * back as levels. The coarse tests cover filtering along pitch and time, octave shift, column
 * weighting and pixel format; the fine tests cover how ridge peaks are linked, smoothed, weighted
 * and drawn as soft lines. With readbackSettings a pixel's low ten bits give the mapped level, so
 * it can be compared with a computed number. Some fine tests also call makeFineRenderContext and
 * then accumulateRidgePeaks, in that order, to inspect links and smoothed pitches before looking
 * at the finished image.
 */
#include "SpectrogramFixtures.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace specfix;

namespace
{
    constexpr int R = spectral::kRows;
    // The level is rounded to one of 1024 table entries, an error of at most 0.5/1023; the extra
    // 0.1 leaves room for float arithmetic.
    constexpr float kStep = 0.6f / 1023.0f; // read-back resolution

    // The abort flag stays false, so a missing image is a failure. ASSERT cannot be used in a
    // function that returns a value, so a null image is handed back instead.
    juce::Image coarse (const SpectralAnalysisSnapshot& s, const SpectralRenderSettings& settings)
    {
        std::vector<float> scratch;
        std::atomic<bool> abortFlag{false};
        auto image = renderSpectrogramImage (s, settings, scratch, abortFlag);
        EXPECT_TRUE (image.has_value());
        return image.value_or (juce::Image());
    }

    // Image y of grid row r without octave shift.
    int yOf (int row)
    {
        return R - 1 - row;
    }
} // namespace

TEST (CoarseSpectrogram, DefaultSettingsErodeOnceWithoutBlur)
{
    auto s = emptySnapshot (3);
    cell (s, 1, 100) = 1.0f; // a one-row speck
    // The columns on either side are empty. Erosion along time would therefore weaken the middle
    // rows of this ridge as well; they keep 0.9, so it works along pitch alone.
    for (int r = 200; r <= 204; ++r)
        cell (s, 1, r) = 0.9f; // a wide ridge
    cell (s, 1, 0) = 0.8f;     // the edge rows are never filtered
    cell (s, 1, R - 1) = 0.8f;

    SpectralRenderSettings defaults;
    auto readback = readbackSettings(); // same threshold, noise suppression and line width as the defaults
    ASSERT_EQ (readback.noiseSuppression, defaults.noiseSuppression);
    ASSERT_EQ (readback.lineWidth, defaults.lineWidth);
    const auto image = coarse (s, readback);
    ASSERT_EQ (image.getWidth(), 3);
    ASSERT_EQ (image.getHeight(), R);
    EXPECT_EQ (image.getFormat(), juce::Image::ARGB);

    struct Row
    {
        int row;
        float level; // -1 transparent
    };
    // A cell beside an empty row keeps 80 percent of its level: the speck drops from 1.0 to 0.8
    // and the ends of the ridge from 0.9 to 0.72. Cells between equally strong neighbours are
    // unchanged, and empty cells stay transparent because erosion does not spread.
    for (const auto& r : {Row{100, 0.8f}, Row{99, -1.0f}, Row{101, -1.0f}, Row{200, 0.72f}, Row{201, 0.9f},
                          Row{203, 0.9f}, Row{204, 0.72f}, Row{205, -1.0f}, Row{0, 0.8f}, Row{R - 1, 0.8f}})
        EXPECT_NEAR (levelAt (image, 1, yOf (r.row)), r.level, kStep) << "row " << r.row;
    for (int y = 0; y < R; ++y)
    {
        EXPECT_EQ (image.getPixelAt (0, y).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (2, y).getAlpha(), 0);
    }

    // The real default look colours the eroded speck from the default mapping, opaque.
    const auto shown = coarse (s, defaults);
    EXPECT_EQ (shown.getPixelAt (1, yOf (100)).getARGB(),
               infernoRampColour (levelCurveDefault (0.8f, -74.0f, 0.5f, 4.0f)).getARGB());
    EXPECT_EQ (shown.getPixelAt (1, yOf (99)).getAlpha(), 0);
}

TEST (CoarseSpectrogram, LineWidthBlursAlongPitchThenTime)
{
    // One bright cell; each pass convolves with (a, 1 - 2a, a) in pitch and (b, 1 - 2b, b) in time.
    auto s = emptySnapshot (11);
    cell (s, 5, 100) = 1.0f;
    // Builds the expected weights by applying the three-tap filter to a single 1, once per pass.
    // Each pass adds one entry at either end, so there are 2 * passes + 1 entries and they sum to
    // 1. For w 0.25, two passes give 0.0625, 0.25, 0.375, 0.25, 0.0625.
    auto kernel = [] (float w, int passes)
    {
        std::vector<double> k{1.0};
        for (int p = 0; p < passes; ++p)
        {
            std::vector<double> out (k.size() + 2, 0.0);
            for (size_t i = 0; i < k.size(); ++i)
            {
                out[i] += k[i] * w;
                out[i + 1] += k[i] * (1.0 - 2.0 * w);
                out[i + 2] += k[i] * w;
            }
            k = out;
        }
        return k;
    };
    struct Case
    {
        float lineWidth, a;
        int passes;
    };
    // The pitch weight is a quarter of the line width, up to 0.25; the widths above 1 take a
    // second pass instead. The weight along time is half the pitch weight.
    for (const auto& c : {Case{0.5f, 0.125f, 1}, Case{1.0f, 0.25f, 1}, Case{1.5f, 0.25f, 2}, Case{2.0f, 0.25f, 2}})
    {
        auto settings = readbackSettings();
        // Erosion would lower the blurred levels, so it is switched off to leave the plain filter
        // weights.
        settings.noiseSuppression = 0.0f;
        settings.lineWidth = c.lineWidth;
        const auto image = coarse (s, settings);
        const auto kp = kernel (c.a, c.passes), kt = kernel (c.a * 0.5f, c.passes);
        const int reach = c.passes;
        for (int dc = -reach - 1; dc <= reach + 1; ++dc)
            for (int dr = -reach - 1; dr <= reach + 1; ++dr)
            {
                const bool inside = std::abs (dc) <= reach && std::abs (dr) <= reach;
                const double v = inside ? kt[(size_t)(dc + reach)] * kp[(size_t)(dr + reach)] : 0.0;
                // Levels up to 0.003 are left transparent. After two passes the corner weight is
                // 0.015625 * 0.0625, about 0.001, so the corners of the 5 by 5 area are expected
                // to be empty.
                const float expected = v > 0.003 ? (float)v : -1.0f;
                EXPECT_NEAR (levelAt (image, 5 + dc, yOf (100 + dr)), expected, kStep)
                    << "line width " << c.lineWidth << " at " << dc << ", " << dr;
            }
    }

    // 0.05 or less is no blur at all.
    auto settings = readbackSettings();
    settings.noiseSuppression = 0.0f;
    settings.lineWidth = 0.05f;
    const auto image = coarse (s, settings);
    EXPECT_NEAR (levelAt (image, 5, yOf (100)), 1.0f, kStep);
    EXPECT_EQ (levelAt (image, 5, yOf (101)), -1.0f);
    EXPECT_EQ (levelAt (image, 4, yOf (100)), -1.0f);
}

TEST (CoarseSpectrogram, OctaveShiftMovesThePictureByFortyEightRows)
{
    auto s = emptySnapshot (2);
    std::fill (s.grid.begin(), s.grid.end(), 0.5f);
    cell (s, 0, 10) = 1.0f;
    auto settings = readbackSettings();
    settings.noiseSuppression = 0.0f;

    struct Case
    {
        int octave;
        int firstShown, lastShown; // output rows (0 at the bottom) that show the grid
    };
    // One octave is 48 rows. Shifting up by 1 empties output rows 0 to 47; shifting down by 1
    // pushes the lowest 48 grid rows out, marker included, and empties the top 48.
    for (const auto& c : {Case{0, 0, R - 1}, Case{1, 48, R - 1}, Case{-1, 0, R - 49}, Case{2, 96, R - 1}})
    {
        settings.octaveShift = c.octave;
        const auto image = coarse (s, settings);
        for (int y = 0; y < R; ++y)
        {
            const bool shown = y >= c.firstShown && y <= c.lastShown;
            EXPECT_EQ (image.getPixelAt (1, yOf (y)).getAlpha(), shown ? 255 : 0)
                << "octave " << c.octave << " y " << y;
        }
        const int markerY = 10 + 48 * c.octave;
        if (markerY >= 0)
        {
            EXPECT_NEAR (levelAt (image, 0, yOf (markerY)), 1.0f, kStep) << c.octave;
        }
    }
}

TEST (CoarseSpectrogram, WholeLayerWeightsColumnsByTheirReference)
{
    auto s = emptySnapshot (2);
    cell (s, 0, 100) = 1.0f;
    cell (s, 1, 100) = 1.0f;
    cell (s, 0, 120) = 0.5f;
    s.columnPeak = {0.8f, 0.4f};
    s.columnRidgePeak = {0.8f, 0.4f};
    auto settings = readbackSettings();
    settings.noiseSuppression = 0.0f;

    struct Case
    {
        const char* what;
        bool whole;
        float thresholdDb;
        std::vector<float> ridgeRef;
        float loud, quiet, loudHalf; // levels at (0, 100), (1, 100), (0, 120)
    };
    // On the 90 dB scale the references 0.8 and 0.4 are 36 dB apart. The weight falls linearly
    // from 1 for the loudest column to 0 at the threshold, so at -74 dB the quiet column gets
    // 38/74, about 0.514.
    const float w74 = (-36.0f + 74.0f) / 74.0f;
    // At -20 dB the quiet column lies under the threshold and disappears; the 0.5 cell of the loud
    // column goes too, since the threshold is then at level 70/90. An empty ridge reference falls
    // back to columnPeak, and a given one wins over it, as the swapped case shows.
    const Case cases[] = {
        {"each frame", false, -74.0f, {0.8f, 0.4f}, 1.0f, 1.0f, 0.5f},
        {"whole layer", true, -74.0f, {0.8f, 0.4f}, 1.0f, w74, 0.5f},
        {"quiet column at the floor", true, -20.0f, {0.8f, 0.4f}, 1.0f, -1.0f, -1.0f},
        {"ridge reference empty", true, -74.0f, {}, 1.0f, w74, 0.5f},
        {"ridge reference swapped", true, -74.0f, {0.4f, 0.8f}, w74, 1.0f, 0.5f * w74},
    };
    for (const auto& c : cases)
    {
        settings.wholeLayerReference = c.whole;
        settings.thresholdDb = c.thresholdDb;
        s.columnRidgePeak = c.ridgeRef;
        const auto image = coarse (s, settings);
        EXPECT_NEAR (levelAt (image, 0, yOf (100)), c.loud, kStep) << c.what;
        EXPECT_NEAR (levelAt (image, 1, yOf (100)), c.quiet, kStep) << c.what;
        EXPECT_NEAR (levelAt (image, 0, yOf (120)), c.loudHalf, kStep) << c.what;
    }
}

TEST (CoarseSpectrogram, ThresholdLevelStaysTransparentAndPixelsArePremultiplied)
{
    auto s = emptySnapshot (1);
    // This is exactly the level of the default -74 dB threshold; a level has to exceed it to be
    // drawn.
    const float f = 16.0f / 90.0f;
    cell (s, 0, 50) = f;
    cell (s, 0, 60) = 0.9f;
    SpectralRenderSettings settings;
    settings.noiseSuppression = 0.0f;
    auto image = coarse (s, settings);
    EXPECT_EQ (image.getPixelAt (0, yOf (50)).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (0, yOf (60)).getAlpha(), 255);

    // A half-transparent custom colour is stored premultiplied.
    settings.colourScheme = -1;
    settings.colourTable.fill (0x80FF4020u);
    image = coarse (s, settings);
    // getPixelAt returns an unpremultiplied colour, so the stored pixel is read directly. With
    // alpha 0x80, red 0xFF is stored as about 0x80.
    juce::Image::BitmapData bits (image, juce::Image::BitmapData::readOnly);
    const auto* px = reinterpret_cast<const juce::PixelARGB*> (bits.getPixelPointer (0, yOf (60)));
    juce::PixelARGB premultiplied (0x80, 0xFF, 0x40, 0x20);
    premultiplied.premultiply();
    EXPECT_EQ (px->getNativeARGB(), premultiplied.getNativeARGB());
    EXPECT_LT (px->getRed(), 0x81);
}

TEST (CoarseSpectrogram, UndrawableSnapshotsAndTheAbortFlagGiveNoImage)
{
    std::vector<float> scratch;
    std::atomic<bool> abortFlag{false};
    auto s = emptySnapshot (4);
    s.grid.resize (s.grid.size() - 1);
    EXPECT_FALSE (renderSpectrogramImage (s, {}, scratch, abortFlag).has_value());
    EXPECT_FALSE (renderSpectrogramImage (emptySnapshot (0), {}, scratch, abortFlag).has_value());

    abortFlag = true;
    SpectralRenderSettings plain;
    plain.noiseSuppression = 0.0f; // no filter pass: the flag is seen in the column loop
    for (const auto& settings : {SpectralRenderSettings{}, plain})
        EXPECT_FALSE (renderSpectrogramImage (emptySnapshot (4), settings, scratch, abortFlag).has_value());
}

// ---------------------------------------------------------------------------------------------

namespace
{
    // 10 pixels per beat and per semitone, pitches 60..70, one column per beat.
    SpectralFineView fineView (int columns)
    {
        SpectralFineView v;
        v.startBeat = 0.0;
        v.endBeat = columns;
        v.topPitch = 70.0;
        v.bottomPitch = 60.0;
        v.width = columns * 10;
        v.height = 100;
        v.blobScale = 1.0f;
        return v;
    }

    juce::Image fine (const SpectralAnalysisSnapshot& s, const SpectralRenderSettings& settings,
                      const SpectralFineView& view, const SpectralAnalysisSnapshot* detail = nullptr)
    {
        std::vector<float> scratch;
        std::atomic<bool> abortFlag{false};
        auto image = renderFineSpectrogram (s, settings, view, scratch, abortFlag, detail);
        EXPECT_TRUE (image.has_value());
        return image.value_or (juce::Image());
    }

    // Pitch 65.05 sits exactly on pixel row 49 of fineView.
    constexpr float kOnRow49 = 65.05f;

    float peakLevel (const juce::Image& image, int x)
    {
        float level = 0.0f;
        brightestRow (image, x, &level);
        return level;
    }
} // namespace

TEST (FineSpectrogram, LonePeaksAndClarityFloors)
{
    struct Case
    {
        float clarity, noise;
        bool lone;
        float expected; // strength at the column centre, -1: nothing drawn
    };
    // A single column has nothing to link to, and its strength is 1 - 2.5 * noise but at least
    // 0.1: noise 0.2 gives 0.5. Linked peaks scale with clarity instead, from a floor at 0.15 up
    // to 1 at 0.65. The floor is 0.15 * (1 - noise), so clarity 0.4 without noise gives 0.15 +
    // 0.85 * 0.5 = 0.575, and clarity 0.15 with noise 1 leaves nothing to draw.
    const Case cases[] = {
        {1.0f, 0.0f, true, 1.0f},     {1.0f, 0.2f, true, 0.5f},    {1.0f, 0.36f, true, 0.1f},
        {1.0f, 0.8f, true, 0.1f},     {0.15f, 0.0f, false, 0.15f}, {0.05f, 0.0f, false, 0.15f},
        {0.65f, 0.0f, false, 1.0f},   {0.9f, 0.5f, false, 1.0f},   {0.4f, 0.0f, false, 0.575f},
        {0.15f, 0.5f, false, 0.075f}, {0.15f, 1.0f, false, -1.0f},
    };
    for (const auto& c : cases)
    {
        const int columns = c.lone ? 1 : 3;
        auto s = emptySnapshot (columns);
        std::vector<std::vector<RidgePeak>> peaks ((size_t)columns, {{kOnRow49, 1.0f, c.clarity}});
        setPeaks (s, peaks);
        auto settings = readbackSettings();
        settings.noiseSuppression = c.noise;
        const auto image = fine (s, settings, fineView (columns));
        const int x = (columns / 2) * 10 + 5;
        float level = 0.0f;
        const int row = brightestRow (image, x, &level);
        if (c.expected < 0.0f)
        {
            EXPECT_EQ (row, -1) << c.clarity << " " << c.noise;
            continue;
        }
        EXPECT_EQ (row, 49) << c.clarity << " " << c.noise;
        EXPECT_NEAR (level, c.expected, 2.0f * kStep) << "clarity " << c.clarity << " noise " << c.noise;
    }
}

TEST (FineSpectrogram, PeaksBeyondAThirdOfASemitoneAreNotLinked)
{
    for (const float gap : {0.29f, 0.31f})
    {
        auto s = emptySnapshot (2);
        setPeaks (s, {{{62.05f, 1.0f, 1.0f}}, {{62.05f + gap, 1.0f, 1.0f}}});
        auto settings = readbackSettings();
        settings.noiseSuppression = 0.2f; // lone peaks at half strength
        // Smoothing would pull linked pitches together and move the rows, so it is off.
        settings.ridgeSmoothing = 0;
        std::atomic<bool> abortFlag{false};
        const auto view = fineView (2);
        // The context receives only a raw pointer, so the buffer must hold width * height floats
        // and outlive ctx.
        std::vector<float> buffer ((size_t)(view.width * view.height), 0.0f);
        auto ctx = makeFineRenderContext (s, settings, view, buffer.data(), abortFlag);
        ASSERT_TRUE (accumulateRidgePeaks (ctx, s, view.startBeat, view.endBeat));
        const bool linked = gap < 0.3f;
        // next and prev hold indices into ridgePeaks, or -1 for none; peak 0 is in the first
        // column and peak 1 in the second.
        EXPECT_EQ (ctx.next[0], linked ? 1 : -1) << gap;
        EXPECT_EQ (ctx.prev[1], linked ? 0 : -1) << gap;

        const auto image = fine (s, settings, view);
        const float expected = linked ? 1.0f : 0.5f;
        // Caps on both sides of each column when unlinked: every pixel column of the view is lit.
        for (int x = 0; x < view.width; ++x)
            EXPECT_GT (peakLevel (image, x), 0.45f) << "gap " << gap << " x " << x;
        EXPECT_NEAR (peakLevel (image, 5), expected, 2.0f * kStep) << gap;
        EXPECT_NEAR (peakLevel (image, 15), expected, 0.01f) << gap; // off the pixel grid
        if (!linked)
        {
            // The second column's own row, from its left edge to its right edge.
            const int row1 = (int)std::lround ((70.0 - (62.05 + gap)) * 10.0 - 0.5);
            // The pitch is 62.36 here, and (70 - 62.36) * 10 - 0.5 = 75.9 gives row 76. The row
            // changes right at x 10, with no slope between the columns, because unlinked peaks are
            // not joined.
            EXPECT_EQ (brightestRow (image, 10), row1);
            EXPECT_EQ (brightestRow (image, 19), row1);
            EXPECT_EQ (brightestRow (image, 9), 79);
        }
    }
}

TEST (FineSpectrogram, RidgeSmoothingTakesTheMedianAlongLinks)
{
    // The steps of 0.28 and 0.22 stay under the 0.3 link limit, so all nine peaks form one ridge
    // and the median can run across it.
    const float b = kOnRow49, t = b + 0.28f;
    const std::vector<float> spike{b, b, b, b, (b + 0.22f), b, b, b, b};
    const std::vector<float> bump{b, b, b, t, t, t, b, b, b};
    const float mid = 0.5f * (b + t);
    struct Case
    {
        const std::vector<float>* pitches;
        int smoothing;
        std::vector<float> expected;
    };
    // The smoothing value is the reach on each side, capped at 3. Reach 1 takes three pitches and
    // removes the one-column spike. Reach 2 takes five, and the three-column bump keeps its
    // majority at its own columns. Reach 3 takes seven and the bump is outvoted.
    const Case cases[] = {
        {&spike, 0, spike},
        {&spike, 1, std::vector<float> (9, b)},
        {&bump, 2, {b, b, b, t, t, t, b, b, b}},
        // Up to seven pitches; six at the ends of the bump average their two middle values.
        {&bump, 3, {b, b, mid, b, b, b, mid, b, b}},
        {&bump, 9, {b, b, mid, b, b, b, mid, b, b}},
    };
    for (const auto& c : cases)
    {
        auto s = emptySnapshot ((int)c.pitches->size());
        std::vector<std::vector<RidgePeak>> peaks;
        for (float p : *c.pitches)
            peaks.push_back ({{p, 1.0f, 1.0f}});
        setPeaks (s, peaks);
        auto settings = readbackSettings();
        settings.ridgeSmoothing = c.smoothing;
        const auto view = fineView (s.columns);
        std::vector<float> buffer ((size_t)(view.width * view.height), 0.0f);
        std::atomic<bool> abortFlag{false};
        auto ctx = makeFineRenderContext (s, settings, view, buffer.data(), abortFlag);
        ASSERT_TRUE (accumulateRidgePeaks (ctx, s, view.startBeat, view.endBeat));
        ASSERT_EQ (ctx.smoothedPitch.size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_NEAR (ctx.smoothedPitch[i], c.expected[i], 1e-5f) << "smoothing " << c.smoothing << " column " << i;

        // The drawn row at the middle column's centre follows the smoothed pitch.
        const auto image = fine (s, settings, view);
        // Column 4 is centred on x 45. With the spike left in, pitch 65.27 gives 46.8 and so row
        // 47; smoothed to 65.05 it gives row 49.
        EXPECT_EQ (brightestRow (image, 45), (int)std::lround ((70.0 - c.expected[4]) * 10.0 - 0.5)) << c.smoothing;
    }

    // An even count takes the mean of the two middle values: the first column of a two-column ridge.
    auto two = emptySnapshot (2);
    setPeaks (two, {{{65.0f, 1.0f, 1.0f}}, {{65.2f, 1.0f, 1.0f}}});
    auto settings = readbackSettings();
    const auto view = fineView (2);
    std::vector<float> buffer ((size_t)(view.width * view.height), 0.0f);
    std::atomic<bool> abortFlag{false};
    auto ctx = makeFineRenderContext (two, settings, view, buffer.data(), abortFlag);
    ASSERT_TRUE (accumulateRidgePeaks (ctx, two, 0.0, 2.0));
    EXPECT_NEAR (ctx.smoothedPitch[0], 65.1f, 1e-5f);
    EXPECT_NEAR (ctx.smoothedPitch[1], 65.1f, 1e-5f);
}

TEST (FineSpectrogram, DetailSnapshotReplacesTheSourceInsideItsSpan)
{
    // Source: a ridge at 62 over beats 0..20; detail: a ridge at 66 over beats 8..12 (half-beat columns).
    auto source = emptySnapshot (20);
    setPeaks (source, std::vector<std::vector<RidgePeak>> (20, {{62.05f, 1.0f, 1.0f}}));
    auto detail = emptySnapshot (8, 0.5);
    detail.startBeat = 8.0;
    detail.endBeat = 12.0;
    setPeaks (detail, std::vector<std::vector<RidgePeak>> (8, {{66.05f, 1.0f, 1.0f}}));

    auto view = fineView (20);
    const auto settings = readbackSettings();
    const int sourceRow = 79, detailRow = 39;
    const auto image = fine (source, settings, view, &detail);
    specfix::savePng (image, juce::File (testenv::tempFolder().string()).getChildFile ("fine-detail.png"), 3);

    // Both snapshots reach one column past their boundary; beyond that margin each owns its part.
    for (int x = 0; x < view.width; ++x)
    {
        const float s = levelAt (image, x, sourceRow), d = levelAt (image, x, detailRow);
        // The span 8..12 covers x 80 to 120. Detail columns are 5 pixels wide, so one extra column
        // reaches x 75 and 125; source columns are 10 wide and reach in to about 90 and 110. The
        // checks leave out the stretches where both may draw.
        if (x < 75 || x >= 125)
        {
            EXPECT_GT (s, 0.9f) << x;
            EXPECT_LT (d, 0.0f) << x;
        }
        if (x >= 98 && x < 102)
        {
            EXPECT_LT (s, 0.0f) << x;
        }
        if (x >= 85 && x < 115)
        {
            EXPECT_GT (d, 0.9f) << x;
        }
    }

    // Without the detail the source runs through.
    const auto plain = fine (source, settings, view);
    EXPECT_GT (levelAt (plain, 100, sourceRow), 0.9f);

    // A detail starting before the view leaves nothing of the source on the left.
    detail.startBeat = -2.0;
    detail.endBeat = 6.0;
    // The eight detail columns now cover eight beats, so the column length has to change along
    // with the span.
    detail.beatsPerColumn = 1.0;
    const auto early = fine (source, settings, view, &detail);
    for (int x = 0; x < 45; ++x)
    {
        EXPECT_LT (levelAt (early, x, sourceRow), 0.0f) << x;
        EXPECT_GT (levelAt (early, x, detailRow), 0.9f) << x;
    }
    EXPECT_GT (levelAt (early, 100, sourceRow), 0.9f);
}

TEST (FineSpectrogram, LineProfileAndRefusedViews)
{
    struct Case
    {
        float lineWidth, blobScale, sigma;
        int radius;
    };
    auto s = emptySnapshot (2);
    setPeaks (s, {{{65.0f, 1.0f, 1.0f}}, {}});
    std::atomic<bool> abortFlag{false};
    // Sigma is blobScale * (1 + 0.75 * lineWidth), with the line width capped at 2 and sigma at
    // least 0.35; the radius is 3 * sigma rounded up. Width 1 at scale 2 gives 2 * 1.75 = 3.5 and
    // radius 11.
    for (const auto& c : {Case{0.0f, 0.1f, 0.35f, 2}, Case{0.0f, 1.0f, 1.0f, 3}, Case{2.0f, 1.0f, 2.5f, 8},
                          Case{5.0f, 1.0f, 2.5f, 8}, Case{1.0f, 2.0f, 3.5f, 11}})
    {
        SpectralRenderSettings settings;
        settings.lineWidth = c.lineWidth;
        auto view = fineView (2);
        view.blobScale = c.blobScale;
        const auto ctx = makeFineRenderContext (s, settings, view, nullptr, abortFlag);
        EXPECT_FLOAT_EQ (ctx.sigma, c.sigma) << c.lineWidth << " " << c.blobScale;
        EXPECT_EQ (ctx.radius, c.radius) << c.lineWidth << " " << c.blobScale;
    }

    // A stamp reaches radius rows either side of its centre row and no further.
    auto settings = readbackSettings();
    // The peak has no neighbour, and without noise suppression a lone peak keeps its full
    // strength, so the centre row reads 1.
    settings.noiseSuppression = 0.0f;
    auto view = fineView (2);
    view.blobScale = 0.1f;
    setPeaks (s, {{{kOnRow49, 1.0f, 1.0f}}, {}});
    const auto image = fine (s, settings, view);
    const float sigma = 0.35f;
    for (int dy = -3; dy <= 3; ++dy)
    {
        // One row off the centre gives exp (-4.08), about 0.017; two rows off is within the radius
        // but under the 0.003 floor. levelAt returns -1 for a transparent pixel, which max turns
        // into 0.
        const float expected = std::abs (dy) <= 2 ? std::exp (-(float)(dy * dy) / (2 * sigma * sigma)) : 0.0f;
        EXPECT_NEAR (std::max (0.0f, levelAt (image, 5, 49 + dy)), expected > 0.003f ? expected : 0.0f, 2 * kStep)
            << dy;
    }

    std::vector<float> scratch;
    const auto good = fineView (2);
    // Each copy breaks one rule of a view that can otherwise be drawn.
    auto zeroWidth = good;
    zeroWidth.width = 0;
    auto flat = good;
    flat.bottomPitch = flat.topPitch;
    auto inverted = good;
    inverted.bottomPitch = 75.0;
    auto backwards = good;
    backwards.endBeat = backwards.startBeat;
    for (const auto& v : {zeroWidth, flat, inverted, backwards})
        EXPECT_FALSE (renderFineSpectrogram (s, settings, v, scratch, abortFlag, nullptr).has_value());
    auto noRidges = emptySnapshot (2);
    EXPECT_FALSE (renderFineSpectrogram (noRidges, settings, good, scratch, abortFlag, nullptr).has_value());
    // The unchanged view succeeds, so the refusals above come from the altered views and the
    // absent ridges, and the next one from the abort flag alone.
    EXPECT_TRUE (renderFineSpectrogram (s, settings, good, scratch, abortFlag, nullptr).has_value());
    abortFlag = true;
    EXPECT_FALSE (renderFineSpectrogram (s, settings, good, scratch, abortFlag, nullptr).has_value());
}
