/*
 * Checks how a level from 0 to 1 becomes a colour. A level first passes through a transfer with
 * threshold, knee and brightness, or through a curve of points, and the result then picks a colour
 * from a scheme or a custom table. Expected values come from a reference formula in the test, from
 * literal colours, or from a second function that must agree with the first. The tests share no
 * state of their own, though the mono case reads the current theme from a registry.
 */
#include "extraction/SpectrogramColours.h"
#include "settings/ThemeColours.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    // Reference for the transfer before brightness is applied: a smoothstep over the knee times a
    // linear ramp from the threshold f up to 1. The knee is a fraction of the range above f. For x
    // 0.5, f 0 and knee 0.5, k reaches 1 and the linear part is 0.5, so the result is 0.5.
    float smoothKneeTimesRamp (float x, float f, float knee)
    {
        const float d = x - f, r = 1.0f - f;
        // Both divisors have a lower bound, so f = 1 or a knee of 0 does not divide by zero; with
        // knee 0, k jumps to 1 just above f.
        const float lin = std::clamp (d / std::max (0.001f, r), 0.0f, 1.0f);
        const float k = std::clamp (d / std::max (0.0001f, r * knee), 0.0f, 1.0f);
        return (3.0f - 2.0f * k) * k * k * lin;
    }
} // namespace

TEST (SpectrogramLevelMapping, ThresholdKneeAndBrightnessTable)
{
    struct Row
    {
        float x, thresholdDb, knee, brightness, expected;
    };
    // Levels 0 to 1 span 90 dB, so -74 dB lies at (90 - 74) / 90, about 0.178.
    const float f74 = 16.0f / 90.0f;
    const Row rows[] = {
        // -90 dB: f = 0, the full range ramps up from level 0.
        {0.5f, -90.0f, 0.5f, 1.0f, smoothKneeTimesRamp (0.5f, 0.0f, 0.5f)},
        {0.0f, -90.0f, 0.5f, 1.0f, 0.0f},
        // 0 dB or above: f = 1, everything below 1 is 0.
        {0.999f, 0.0f, 0.5f, 4.0f, 0.0f},
        {0.999f, 10.0f, 0.5f, 4.0f, 0.0f},
        // knee 0: a hard step at the threshold, then the linear ramp.
        {f74 + 0.01f, -74.0f, 0.0f, 1.0f, 0.01f / (1.0f - f74)},
        {0.6f, -74.0f, 0.0f, 1.0f, (0.6f - f74) / (1.0f - f74)},
        // below the threshold and exactly at it: 0.
        {f74 - 0.001f, -74.0f, 0.5f, 4.0f, 0.0f},
        {f74, -74.0f, 0.5f, 4.0f, 0.0f},
        // brightness 4 is the exponent 0.25; brightness 0 counts as 0.1 (exponent 10).
        {0.5f, -90.0f, 0.5f, 4.0f, std::pow (smoothKneeTimesRamp (0.5f, 0.0f, 0.5f), 0.25f)},
        {0.9f, -90.0f, 0.5f, 0.0f, std::pow (smoothKneeTimesRamp (0.9f, 0.0f, 0.5f), 10.0f)},
        // a smoothstep product of 0.003 or less counts as nothing.
        {0.02f, -90.0f, 0.5f, 1.0f, 0.0f},
    };
    for (const auto& r : rows)
        EXPECT_NEAR (levelCurveDefault (r.x, r.thresholdDb, r.knee, r.brightness), r.expected, 1e-5f)
            << "x " << r.x << " thr " << r.thresholdDb << " knee " << r.knee << " bright " << r.brightness;

    // The roll's name for the same transfer; at -90 dB with gain 1 and gamma 1 it is x^2 (3 - 2x) x.
    for (float x : {0.3f, 0.4f, 0.8f})
    {
        EXPECT_FLOAT_EQ (scanLevelCurveValue (x, -74.0f, 0.3f, 2.0f), levelCurveDefault (x, -74.0f, 0.3f, 2.0f));
        EXPECT_NEAR (scanLevelCurveValue (x, -90.0f, 1.0f, 1.0f), x * x * (3 - 2 * x) * x, 1e-6f);
    }
    EXPECT_EQ (scanLevelCurveValue (0.1f, -90.0f, 1.0f, 1.0f), 0.0f); // 0.0028 is under the floor
}

TEST (SpectrogramLevelMapping, MadeCurvesFollowTheDefaultMapping)
{
    // At -90 dB the threshold coincides with the first point, so only the two ends and the top of
    // the knee, at 0.5, remain.
    const auto full = makeLevelCurve (-90.0f, 0.5f, 4.0f);
    EXPECT_TRUE (full.on);
    ASSERT_EQ (full.points.size(), 3u);
    EXPECT_EQ (full.points[0], (LevelCurvePoint{0.0f, 0.0f}));
    EXPECT_FLOAT_EQ (full.points[1].x, 0.5f);
    EXPECT_FLOAT_EQ (full.points[1].y, levelCurveDefault (0.5f, -90.0f, 0.5f, 4.0f));
    EXPECT_EQ (full.points[2], (LevelCurvePoint{1.0f, 1.0f}));

    const auto usual = makeLevelCurve (-74.0f, 0.5f, 4.0f);
    ASSERT_EQ (usual.points.size(), 4u);
    EXPECT_NEAR (usual.points[1].x, 16.0f / 90.0f, 1e-6f);
    EXPECT_EQ (usual.points[1].y, 0.0f);
    for (size_t i = 1; i < usual.points.size(); ++i)
        EXPECT_LE (usual.points[i - 1].x, usual.points[i].x);

    // A knee reaching past 0.97 leaves only the ends and the threshold point.
    const auto wide = makeLevelCurve (-20.0f, 0.9f, 1.0f);
    // The threshold lies at 70/90 and the knee ends at 0.778 + 0.9 * 0.222 = 0.978, so no knee
    // point is made.
    ASSERT_EQ (wide.points.size(), 3u);
    EXPECT_FLOAT_EQ (wide.points.back().x, 1.0f);
}

TEST (SpectrogramLevelMapping, CurveEvaluationAndNormalisation)
{
    // With fewer than two points the level itself comes back: 1.5 is limited to 1, and the lone
    // point's y of 0.9 has no effect on 0.25.
    EXPECT_EQ (evaluateLevelCurve (std::vector<LevelCurvePoint>{}, 1.5f), 1.0f);
    EXPECT_EQ (evaluateLevelCurve (std::vector<LevelCurvePoint>{{0.3f, 0.9f}}, 0.25f), 0.25f);

    // Beyond the end points their y is held, and between points the curve is linear: 0.3 is
    // halfway from 0.2 to 0.4, so y is halfway from 0.1 to 0.5.
    const std::vector<LevelCurvePoint> curve{{0.2f, 0.1f}, {0.4f, 0.5f}, {0.8f, 0.7f}};
    struct Row
    {
        float x, y;
    };
    for (const auto& r : {Row{0.0f, 0.1f}, Row{0.2f, 0.1f}, Row{0.3f, 0.3f}, Row{0.4f, 0.5f}, Row{0.6f, 0.6f},
                          Row{0.8f, 0.7f}, Row{1.0f, 0.7f}})
        EXPECT_NEAR (evaluateLevelCurve (curve, r.x), r.y, 1e-6f) << r.x;

    // Both coordinates are limited to 0..1 and the points sorted by x; no end points are added, so
    // the last one stays at 0.9.
    std::vector<LevelCurvePoint> messy{{0.9f, 1.4f}, {-0.2f, 0.5f}, {0.5f, -1.0f}};
    normaliseLevelCurve (messy);
    EXPECT_EQ (messy, (std::vector<LevelCurvePoint>{{0.0f, 0.5f}, {0.5f, 0.0f}, {0.9f, 1.0f}}));
    std::vector<LevelCurvePoint> lone{{0.5f, 0.5f}};
    normaliseLevelCurve (lone);
    EXPECT_EQ (lone, (std::vector<LevelCurvePoint>{{0.0f, 0.0f}, {1.0f, 1.0f}}));
}

TEST (SpectrogramColourSchemes, StopsRampAndOutOfRangeSchemes)
{
    const auto half = juce::Colour (0xFF31688Eu).interpolatedWith (juce::Colour (0xFF35B779u), 0.5f);
    EXPECT_EQ (spectrogramColour (2, 0.5f, 1.0f, juce::Colours::transparentBlack).getARGB(), half.getARGB());
    EXPECT_EQ (scanColourForLevel (2, 0.5f, 0), half.getARGB());

    // Ends of the four-stop schemes.
    EXPECT_EQ (spectrogramColour (1, 0.0f, 1.0f, {}).getARGB(), 0xFF020617u);
    EXPECT_EQ (spectrogramColour (1, 1.0f, 1.0f, {}).getARGB(), 0xFFFFFFFFu);
    EXPECT_EQ (spectrogramColour (4, 1.0f, 1.0f, {}).getARGB(), 0xFFF7FEE7u);
    EXPECT_EQ (spectrogramColour (2, 2.0f, 1.0f, {}).getARGB(), 0xFFFDE725u);

    // Scheme 0 ramp at the segment edges, through fromFloatRGBA.
    struct Row
    {
        float level, r, g, b;
    };
    for (const auto& row : {Row{0.0f, 0.0f, 0.0f, 0.0f}, Row{0.1f, 0.11f, 0.0f, 0.15f}, Row{0.4f, 0.77f, 0.0f, 0.6f},
                            Row{0.7f, 0.945f, 0.47f, 0.0f}, Row{1.0f, 0.97f, 0.98f, 0.4f}})
        EXPECT_EQ (spectrogramColour (0, row.level, 1.0f, {}).getARGB(),
                   juce::Colour::fromFloatRGBA (row.r, row.g, row.b, 1.0f).getARGB())
            << row.level;

    for (float level : {0.1f, 0.45f, 0.9f})
    {
        // Scheme numbers are limited to 0..4 here, so 7 behaves as 4 and -3 as 0.
        EXPECT_EQ (spectrogramColour (7, level, 1.0f, {}), spectrogramColour (4, level, 1.0f, {}));
        EXPECT_EQ (spectrogramColour (-3, level, 1.0f, {}), spectrogramColour (0, level, 1.0f, {}));
        EXPECT_EQ (scanColourForLevel (7, level, 0), scanColourForLevel (4, level, 0));
        EXPECT_EQ (scanColourForLevel (-3, level, 0), scanColourForLevel (0, level, 0));
    }
    EXPECT_EQ (spectrogramColour (2, 0.5f, 0.25f, {}).getAlpha(), juce::Colour (0u).withAlpha (0.25f).getAlpha());
}

TEST (SpectrogramColourSchemes, MonoMiddleStopInLegendsAndImages)
{
    const juce::uint32 themeAccent = ThemeRegistry::instance().getCurrent().accent;
    // The accent must be visible and not white, or the theme fallback of the legends could not be
    // told from the white fallback of the images.
    ASSERT_NE (themeAccent & 0xFF000000u, 0u);
    ASSERT_NE (themeAccent, 0xFFFFFFFFu);
    const SpectralColourTable table{};

    // Legends: a transparent custom colour means the theme accent; a given one is used.
    EXPECT_EQ (spectrogramColour (3, 0.5f, 1.0f, juce::Colours::transparentBlack).getARGB(), themeAccent);
    EXPECT_EQ (spectrogramColour (3, 0.5f, 1.0f, juce::Colour (0xFF112233u)).getARGB(), 0xFF112233u);
    // Images: a transparent accent means white, never the theme.
    EXPECT_EQ (spectrogramImageColour (3, 0.5f, table, 0).getARGB(), 0xFFFFFFFFu);
    EXPECT_EQ (spectrogramImageColour (3, 0.5f, table, 0xFF112233u).getARGB(), 0xFF112233u);
    EXPECT_EQ (scanColourForLevel (3, 0.5f, 0), 0xFFFFFFFFu);
    const auto quarter = juce::Colour (0xFF020617u).interpolatedWith (juce::Colour (0xFF112233u), 0.5f);
    EXPECT_EQ (spectrogramImageColour (3, 0.25f, table, 0xFF112233u).getARGB(), quarter.getARGB());
}

TEST (SpectrogramColourSchemes, ImageColouringIsOpaqueOrTakesTheCustomTable)
{
    // Each entry holds its own index in the low bits and an alpha of 0x40, so a result shows which
    // entry was read and that its alpha came through unchanged.
    SpectralColourTable table{};
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = (uint32_t)(0x40000000u | i);

    EXPECT_EQ (spectrogramImageColour (-1, 0.5f, table, 0).getARGB(), table[512]); // 511.5 rounds to 512
    EXPECT_EQ (spectrogramImageColour (-1, 1.0f, table, 0).getARGB(), table[1023]);
    EXPECT_EQ (spectrogramImageColour (-1, 0.004f, table, 0).getARGB(), table[4]);
    // -1 selects the custom table, while -2 and 6 are limited to a built-in scheme. Scheme 3 is
    // left out because a transparent accent means white here but the theme accent in
    // spectrogramColour.
    for (int scheme : {0, 1, 2, 4, 6, -2})
    {
        const auto c = spectrogramImageColour (scheme, 0.3f, table, 0x00000000u);
        EXPECT_EQ (c.getAlpha(), 255) << scheme;
        EXPECT_EQ (c.getARGB(), spectrogramColour (scheme, 0.3f, 1.0f, {}).getARGB()) << scheme;
    }
}

TEST (SpectrogramColourSchemes, RenderColourerMatchesTheImageColouring)
{
    // Alpha runs through transparent, partial and opaque values, so premultiplying matters. The
    // colour part is at most 1023 * 4099 = 4193277, which fits in 24 bits and cannot spill into
    // alpha.
    SpectralColourTable table{};
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = (uint32_t)(((i * 7) & 0xFF) << 24 | (uint32_t)i * 4099u);
    for (int scheme : {-1, 0, 1, 2, 3, 4, 9, -5})
        for (uint32_t accent : {0u, 0xFF3366CCu})
        {
            const SpectrogramImageColourer colourer (scheme, table, accent);
            // Steps of 1/4000 are finer than the 1/1023 table steps, so about four levels fall on
            // each entry and both sides of its rounding edges are tried.
            for (int i = 0; i <= 4000; ++i)
            {
                const float v = (float)i / 4000.0f;
                const auto expected = spectrogramImageColour (scheme, v, table, accent).getPixelARGB();
                ASSERT_EQ (colourer (v).getNativeARGB(), expected.getNativeARGB())
                    << "scheme " << scheme << " level " << v << " accent " << accent;
            }
        }
}
