/*
 * Maps levels to display strength and then to colours. The level mapping comes either from the
 * threshold, knee and brightness formula or from a drawn curve, which can be seeded from that
 * formula. A mapped level then picks a colour from the scheme 0 ramp, from evenly spaced stops or
 * from a custom table. The image path takes its accent as an argument, while the legend path may
 * read the current theme. SpectrogramImageColourer works the stop and table colours out in
 * advance, so that a render does a lookup per pixel.
 */
#include "extraction/SpectrogramColours.h"

#include "settings/ThemeColours.h"

#include <algorithm>
#include <cmath>

namespace
{
    float thresholdLevel (float thresholdDb) noexcept
    {
        // Levels span 90 dB over 0..1, so a threshold of -45 dB becomes 0.5.
        return std::clamp ((thresholdDb + 90.0f) / 90.0f, 0.0f, 1.0f);
    }

    // Schemes with stops: 1, 2 and 4 have four, 3 has three (its middle one is the accent).
    std::vector<juce::Colour> schemeStops (int scheme, juce::Colour middle)
    {
        switch (scheme)
        {
            case 1:
                return {juce::Colour (0xFF020617u), juce::Colour (0xFF123C8Cu), juce::Colour (0xFF22D3EEu),
                        juce::Colour (0xFFFFFFFFu)};
            case 2:
                return {juce::Colour (0xFF440154u), juce::Colour (0xFF31688Eu), juce::Colour (0xFF35B779u),
                        juce::Colour (0xFFFDE725u)};
            case 3:
                return {juce::Colour (0xFF020617u), middle, juce::Colour (0xFFFFFFFFu)};
            default:
                return {juce::Colour (0xFF020A07u), juce::Colour (0xFF047857u), juce::Colour (0xFF22C55Eu),
                        juce::Colour (0xFFF7FEE7u)};
        }
    }

    juce::Colour stopsColour (int scheme, float level, juce::Colour middle)
    {
        const auto stops = schemeStops (scheme, middle);
        const int segments = (int)stops.size() - 1;
        const float x = (float)segments * std::clamp (level, 0.0f, 1.0f);
        // Level 1 lands on the last stop, which begins no segment, so the index is held to the
        // last segment and the blend amount becomes 1. With four stops, level 0.5 gives x = 1.5:
        // halfway between the second and the third.
        const int s = std::clamp ((int)std::floor (x), 0, segments - 1);
        return stops[(size_t)s].interpolatedWith (stops[(size_t)s + 1], x - (float)s);
    }

    juce::Colour imageMiddleStop (uint32_t accentColour) noexcept
    {
        const juce::Colour accent (accentColour);
        return accent.getAlpha() != 0 ? accent : juce::Colour (0xFFFFFFFFu);
    }
} // namespace

// With threshold -45 dB, knee 1 and brightness 1, level 0.75 gives lin 0.5, k 0.5 and a smoothstep
// of 0.5, so 0.25. Brightness 4 lifts that to about 0.71.
float levelCurveDefault (float x, float thresholdDb, float knee, float brightness) noexcept
{
    const float f = thresholdLevel (thresholdDb);
    if (x < f)
        return 0.0f;
    const float d = x - f, r = 1.0f - f;
    const float lin = std::clamp (d / std::max (0.001f, r), 0.0f, 1.0f);
    const float k = std::clamp (d / std::max (0.0001f, r * knee), 0.0f, 1.0f);
    const float base = (3.0f - 2.0f * k) * k * k * lin;
    if (base <= 0.003f)
        return 0.0f;
    return std::pow (base, 1.0f / std::max (0.1f, brightness));
}

LevelCurve makeLevelCurve (float thresholdDb, float knee, float brightness)
{
    LevelCurve curve;
    curve.on = true;
    const float f = thresholdLevel (thresholdDb);
    curve.points.push_back ({0.0f, 0.0f});
    if (f > 0.01f)
        curve.points.push_back ({f, 0.0f});
    // The end of the knee, where the smoothstep reaches 1 and just the ramp remains. Threshold -45
    // dB with knee 0.5 and brightness 1 gives the points (0, 0), (0.5, 0), (0.75, 0.5) and (1, 1).
    const float e = f + std::max (0.0001f, (1.0f - f) * knee);
    // A knee that ends this close to the top is left out, as the closing point at 1 stands in for
    // it.
    if (e < 0.97f)
        curve.points.push_back ({e, levelCurveDefault (e, thresholdDb, knee, brightness)});
    curve.points.push_back ({1.0f, levelCurveDefault (1.0f, thresholdDb, knee, brightness)});
    normaliseLevelCurve (curve.points);
    return curve;
}

void normaliseLevelCurve (std::vector<LevelCurvePoint>& points)
{
    // Stable, so points sharing an x keep their given order and a vertical step keeps its
    // direction. Clamping afterwards can't disturb the order.
    std::stable_sort (points.begin(), points.end(), [] (const auto& a, const auto& b) { return a.x < b.x; });
    for (auto& p : points)
    {
        p.x = std::clamp (p.x, 0.0f, 1.0f);
        p.y = std::clamp (p.y, 0.0f, 1.0f);
    }
    if (points.size() < 2)
        points = {{0.0f, 0.0f}, {1.0f, 1.0f}};
}

float evaluateLevelCurve (const std::vector<LevelCurvePoint>& points, float x) noexcept
{
    if (points.size() < 2)
        return std::clamp (x, 0.0f, 1.0f);
    if (x <= points.front().x)
        return points.front().y;
    if (x >= points.back().x)
        return points.back().y;
    size_t i = 1;
    // Stops at the first point not left of x, so on a vertical step the lower-index point's value
    // wins: with (0.5, 0) followed by (0.5, 1), x = 0.5 reads 0.
    while (i < points.size() - 1 && x > points[i].x)
        ++i;
    const auto& a = points[i - 1];
    const auto& b = points[i];
    // The minimum width avoids a division by zero between points with the same x.
    const float t = std::clamp ((x - a.x) / std::max (1e-6f, b.x - a.x), 0.0f, 1.0f);
    return a.y + (b.y - a.y) * t;
}

juce::Colour infernoRampColour (float l) noexcept
{
    const auto c = spectral::detail::infernoChannels (l);
    return juce::Colour::fromFloatRGBA (c.r, c.g, c.b, 1.0f);
}

juce::Colour spectrogramColour (int scheme, float level, float alpha, juce::Colour customColour)
{
    if (scheme >= 1)
    {
        const int s = std::min (scheme, 4);
        const juce::Colour middle =
            customColour.getAlpha() != 0 ? customColour : juce::Colour (ThemeRegistry::instance().getCurrent().accent);
        return stopsColour (s, level, middle).withAlpha (alpha);
    }
    return infernoRampColour (level).withAlpha (alpha);
}

juce::Colour spectrogramImageColour (int scheme, float v, const SpectralColourTable& table,
                                     uint32_t accentColour) noexcept
{
    if (scheme == spectral::kCustomColourScheme)
    {
        const int i = std::clamp ((int)std::lround (v * 1023.0f), 0, spectral::kColourTableSize - 1);
        return juce::Colour (table[(size_t)i]);
    }
    if (scheme >= 1)
    {
        return stopsColour (std::min (scheme, 4), v, imageMiddleStop (accentColour)).withAlpha ((juce::uint8)255);
    }
    return infernoRampColour (v);
}

SpectrogramImageColourer::SpectrogramImageColourer (int scheme, const SpectralColourTable& table, uint32_t accentColour)
{
    if (scheme == spectral::kCustomColourScheme)
    {
        kind = Kind::table;
        lookup.reserve (table.size());
        // Converted to premultiplied pixels once here, as the custom colours may be partly
        // transparent.
        for (auto argb : table)
            lookup.push_back (juce::Colour (argb).getPixelARGB());
        return;
    }
    if (scheme < 1)
        return;
    kind = Kind::stops;
    const auto stops = schemeStops (std::min (scheme, 4), imageMiddleStop (accentColour));
    segments = (int)stops.size() - 1;
    // 256 blends a segment plus the final stop: four stops make 3 * 256 + 1 = 769 entries. The
    // call operator relies on this layout.
    lookup.reserve ((size_t)segments * 256 + 1);
    for (int seg = 0; seg < segments; ++seg)
        for (int amount = 0; amount < 256; ++amount) // 255 is a blend just short of the next stop
            lookup.push_back (
                stops[(size_t)seg]
                    .interpolatedWith (stops[(size_t)seg + 1], amount < 255 ? (float)amount / 255.0f : 0.999f)
                    .withAlpha ((juce::uint8)255)
                    .getPixelARGB());
    lookup.push_back (stops.back().withAlpha ((juce::uint8)255).getPixelARGB());
}

float scanLevelCurveValue (float level, float thresholdDb, float gain, float gamma) noexcept
{
    return levelCurveDefault (level, thresholdDb, gain, gamma);
}

juce::uint32 scanColourForLevel (int scheme, float level, juce::uint32 customColour) noexcept
{
    // The scheme is raised to at least 0 below, so the custom branch can't be taken and this table
    // is not read.
    static const SpectralColourTable unused{};
    return spectrogramImageColour (std::max (0, scheme), level, unused, customColour).getARGB();
}
