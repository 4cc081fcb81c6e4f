#pragma once

// How a scan's analysis levels (0..1) become colours: a level mapping (threshold, soft knee,
// brightness, or a drawn curve) followed by one of the colour schemes. Pure functions shared by the
// spectrogram images, the scan panel's legends and swatches and the roll's layer painting.

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

struct LevelCurvePoint
{
    float x = 0.0f;
    float y = 0.0f;

    bool operator== (const LevelCurvePoint& o) const noexcept { return x == o.x && y == o.y; }
};

// The custom ("CUSTOM") mapping: an on flag and points in 0..1 sorted by x.
struct LevelCurve
{
    bool on = false;
    std::vector<LevelCurvePoint> points;
};

namespace spectral
{
    constexpr int kColourTableSize = 1024;
    constexpr int kNumColourSchemes = 5; // "Inferno", "Ice", "Viridis", "Mono", "Green"
    constexpr int kCustomColourScheme = -1;
} // namespace spectral

using SpectralColourTable = std::array<uint32_t, spectral::kColourTableSize>;

// The default mapping of a level x: 0 below the threshold, a smoothstep knee times a linear ramp
// above it, raised to 1 / max(0.1, brightness); results of 0.003 or less count as 0.
float levelCurveDefault (float x, float thresholdDb, float knee, float brightness) noexcept;

// A curve that reproduces the default mapping's shape, so that switching to the drawn curve starts
// where the simple controls left off.
LevelCurve makeLevelCurve (float thresholdDb, float knee, float brightness);

// Piecewise-linear reading of a curve; with fewer than two points the level itself (clamped).
float evaluateLevelCurve (const std::vector<LevelCurvePoint>& points, float x) noexcept;
inline float evaluateLevelCurve (const LevelCurve& curve, float x) noexcept
{
    return evaluateLevelCurve (curve.points, x);
}

// Sorted by x, both coordinates clamped to 0..1; fewer than two points become (0, 0), (1, 1).
void normaliseLevelCurve (std::vector<LevelCurvePoint>& points);

// Legend and swatch colour of a level: schemes 1..4 (above 4 counts as 4) from their stops with the
// given alpha, anything else the scheme 0 ramp. Scheme 3's middle stop is customColour, or the
// current theme's accent when customColour is transparent (message thread: reads the theme).
juce::Colour spectrogramColour (int scheme, float level, float alpha, juce::Colour customColour);

// The scheme 0 ramp, opaque.
juce::Colour infernoRampColour (float level) noexcept;

// The colour the images give a mapped level v (> 0.003): the custom table for scheme -1 (as stored,
// alpha included), the built-in schemes opaque, scheme 3's middle stop the accent or white when the
// accent is transparent. Safe on any thread; never reads the theme.
juce::Colour spectrogramImageColour (int scheme, float v, const SpectralColourTable& table,
                                     uint32_t accentColour) noexcept;

// spectrogramImageColour for one render, premultiplied and ready to store: the stop schemes'
// colours depend only on the segment and the 8-bit blend amount, so they come from a table.
class SpectrogramImageColourer
{
public:
    SpectrogramImageColourer (int scheme, const SpectralColourTable& table, uint32_t accentColour);
    juce::PixelARGB operator() (float v) const noexcept;

private:
    enum class Kind
    {
        ramp,
        stops,
        table
    };
    Kind kind = Kind::ramp;
    int segments = 3;
    std::vector<juce::PixelARGB> lookup; // stops: segment x 256 blends, then the last stop; table: 1024
};

namespace spectral::detail
{
    struct RampChannels
    {
        float r, g, b;
    };

    inline RampChannels infernoChannels (float l) noexcept
    {
        l = std::clamp (l, 0.0f, 1.0f);
        if (l < 0.2f)
        {
            const float t = l / 0.2f;
            return {0.22f * t, 0.0f, 0.3f * t};
        }
        if (l < 0.4f)
        {
            const float t = (l - 0.2f) / 0.2f;
            return {0.22f + 0.55f * t, 0.0f, 0.3f + 0.3f * t};
        }
        if (l < 0.6f)
        {
            const float t = (l - 0.4f) / 0.2f;
            return {0.77f + 0.15f * t, 0.22f * t, 0.6f - 0.6f * t};
        }
        if (l < 0.8f)
        {
            const float t = (l - 0.6f) / 0.2f;
            return {0.92f + 0.05f * t, 0.22f + 0.5f * t, 0.0f};
        }
        const float t = (l - 0.8f) / 0.2f;
        return {0.97f, 0.72f + 0.26f * t, 0.4f * t};
    }

    // The framework's float-to-byte rule of Colour::fromFloatRGBA.
    inline juce::uint8 channelByte (float n) noexcept
    {
        return n <= 0.0f ? 0 : (n >= 1.0f ? 255 : (juce::uint8)juce::roundToInt (n * 255.0f));
    }
} // namespace spectral::detail

inline juce::PixelARGB SpectrogramImageColourer::operator() (float v) const noexcept
{
    switch (kind)
    {
        case Kind::table:
            return lookup[(size_t)std::clamp ((int)std::lround (v * 1023.0f), 0, spectral::kColourTableSize - 1)];
        case Kind::stops:
        {
            const float x = (float)segments * std::clamp (v, 0.0f, 1.0f);
            const int seg = std::clamp ((int)std::floor (x), 0, segments - 1);
            const float p = x - (float)seg;
            if (p >= 1.0f)
                return lookup.back();
            if (p <= 0.0f)
                return lookup[(size_t)seg * 256];
            return lookup[(size_t)seg * 256 + (size_t)juce::roundToInt (p * 255.0f)];
        }
        case Kind::ramp:
        default:
        {
            // Opaque, so the premultiplied pixel is the colour itself.
            const auto c = spectral::detail::infernoChannels (v);
            return juce::PixelARGB (255, spectral::detail::channelByte (c.r), spectral::detail::channelByte (c.g),
                                    spectral::detail::channelByte (c.b));
        }
    }
}

// The same mapping and schemes under the names the roll's painting uses.
float scanLevelCurveValue (float level, float thresholdDb, float gain, float gamma) noexcept;
juce::uint32 scanColourForLevel (int scheme, float level, juce::uint32 customColour) noexcept;
