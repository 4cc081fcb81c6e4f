#include "extraction/SpectrogramColours.h"

#include "settings/ThemeColours.h"

#include <algorithm>
#include <cmath>

namespace
{
    float thresholdLevel (float thresholdDb) noexcept
    {
        return std::clamp ((thresholdDb + 90.0f) / 90.0f, 0.0f, 1.0f);
    }

    // Schemes with stops: 1, 2 and 4 have four, 3 has three (its middle one is the accent).
    juce::Colour stopsColour (int scheme, float level, juce::Colour middle) noexcept
    {
        static constexpr uint32_t ice[] = {0xFF020617, 0xFF123C8C, 0xFF22D3EE, 0xFFFFFFFF};
        static constexpr uint32_t viridis[] = {0xFF440154, 0xFF31688E, 0xFF35B779, 0xFFFDE725};
        static constexpr uint32_t green[] = {0xFF020A07, 0xFF047857, 0xFF22C55E, 0xFFF7FEE7};

        level = std::clamp (level, 0.0f, 1.0f);
        if (scheme == 3)
        {
            const juce::Colour stops[] = {juce::Colour (0xFF020617u), middle, juce::Colour (0xFFFFFFFFu)};
            const float x = 2.0f * level;
            const int s = std::clamp ((int)std::floor (x), 0, 1);
            return stops[s].interpolatedWith (stops[s + 1], x - (float)s);
        }
        const uint32_t* stops = scheme == 1 ? ice : scheme == 2 ? viridis : green;
        const float x = 3.0f * level;
        const int s = std::clamp ((int)std::floor (x), 0, 2);
        return juce::Colour (stops[s]).interpolatedWith (juce::Colour (stops[s + 1]), x - (float)s);
    }
} // namespace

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
    const float e = f + std::max (0.0001f, (1.0f - f) * knee);
    if (e < 0.97f)
        curve.points.push_back ({e, levelCurveDefault (e, thresholdDb, knee, brightness)});
    curve.points.push_back ({1.0f, levelCurveDefault (1.0f, thresholdDb, knee, brightness)});
    normaliseLevelCurve (curve.points);
    return curve;
}

void normaliseLevelCurve (std::vector<LevelCurvePoint>& points)
{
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
    while (i < points.size() - 1 && x > points[i].x)
        ++i;
    const auto& a = points[i - 1];
    const auto& b = points[i];
    const float t = std::clamp ((x - a.x) / std::max (1e-6f, b.x - a.x), 0.0f, 1.0f);
    return a.y + (b.y - a.y) * t;
}

juce::Colour infernoRampColour (float l) noexcept
{
    l = std::clamp (l, 0.0f, 1.0f);
    float r, g, b;
    if (l < 0.2f)
    {
        const float t = l / 0.2f;
        r = 0.22f * t, g = 0.0f, b = 0.3f * t;
    }
    else if (l < 0.4f)
    {
        const float t = (l - 0.2f) / 0.2f;
        r = 0.22f + 0.55f * t, g = 0.0f, b = 0.3f + 0.3f * t;
    }
    else if (l < 0.6f)
    {
        const float t = (l - 0.4f) / 0.2f;
        r = 0.77f + 0.15f * t, g = 0.22f * t, b = 0.6f - 0.6f * t;
    }
    else if (l < 0.8f)
    {
        const float t = (l - 0.6f) / 0.2f;
        r = 0.92f + 0.05f * t, g = 0.22f + 0.5f * t, b = 0.0f;
    }
    else
    {
        const float t = (l - 0.8f) / 0.2f;
        r = 0.97f, g = 0.72f + 0.26f * t, b = 0.4f * t;
    }
    return juce::Colour::fromFloatRGBA (r, g, b, 1.0f);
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
        const juce::Colour accent (accentColour);
        const juce::Colour middle = accent.getAlpha() != 0 ? accent : juce::Colour (0xFFFFFFFFu);
        return stopsColour (std::min (scheme, 4), v, middle).withAlpha ((juce::uint8)255);
    }
    return infernoRampColour (v);
}

float scanLevelCurveValue (float level, float thresholdDb, float gain, float gamma) noexcept
{
    return levelCurveDefault (level, thresholdDb, gain, gamma);
}

juce::uint32 scanColourForLevel (int scheme, float level, juce::uint32 customColour) noexcept
{
    static const SpectralColourTable unused{};
    return spectrogramImageColour (std::max (0, scheme), level, unused, customColour).getARGB();
}
