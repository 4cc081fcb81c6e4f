#pragma once

// How a scan's analysis levels (0..1) become colours: a level mapping (threshold, soft knee,
// brightness, or a drawn curve) followed by one of the colour schemes. Pure functions shared by the
// spectrogram images, the scan panel's legends and swatches and the roll's layer painting.

#include <juce_graphics/juce_graphics.h>

#include <array>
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

// The same mapping and schemes under the names the roll's painting uses.
float scanLevelCurveValue (float level, float thresholdDb, float gain, float gamma) noexcept;
juce::uint32 scanColourForLevel (int scheme, float level, juce::uint32 customColour) noexcept;
