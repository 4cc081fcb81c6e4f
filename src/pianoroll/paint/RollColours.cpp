/*
 * Colour arithmetic on 8-bit channels, with theme lookups built on it. The brighten, darken and
 * interpolate helpers do the mixing, and the row shades, gradient lookup, tints and text colour
 * choice go through them. Functions that take a theme or registry depend only on their arguments,
 * while the current-theme ones ask the shared registry on each call and so follow a theme change
 * only when called again. Nothing is cached here.
 */
#include "pianoroll/paint/RollColours.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{
namespace
{
juce::Colour perChannel (juce::Colour c, float amount, bool brighten) noexcept
{
    // With amount 0.5 a channel of 100 brightens to 151 (255 - 155 / 1.5 = 151.67, truncated) and
    // darkens to 66. The amount must stay above -1, where the divisor reaches zero.
    const auto apply = [amount, brighten] (juce::uint8 v) {
        const float f = brighten ? 255.0f - (255.0f - (float) v) / (1.0f + amount) : (float) v / (1.0f + amount);
        return (juce::uint8) std::clamp ((int) f, 0, 255);
    };
    return juce::Colour (apply (c.getRed()), apply (c.getGreen()), apply (c.getBlue()), c.getAlpha());
}
} // namespace

juce::Colour rollBrighter (juce::Colour c, float amount) noexcept { return perChannel (c, amount, true); }
juce::Colour rollDarker (juce::Colour c, float amount) noexcept { return perChannel (c, amount, false); }

juce::Colour rollInterpolate (juce::Colour a, juce::Colour b, float p) noexcept
{
    // p is not limited to 0..1: beyond it the mix extrapolates and the clamp holds each channel in
    // range.
    const auto mix = [p] (juce::uint8 x, juce::uint8 y) {
        return (juce::uint8) std::clamp ((int) ((float) x + ((float) y - (float) x) * p), 0, 255);
    };
    return juce::Colour (mix (a.getRed(), b.getRed()), mix (a.getGreen(), b.getGreen()), mix (a.getBlue(), b.getBlue()),
                         mix (a.getAlpha(), b.getAlpha()));
}

juce::Colour shadeRowColour (const ThemeColours& theme, int kind, juce::Colour c)
{
    // Light or dark is judged from the theme's background, not from c. Brightness is the largest
    // channel, so a pure blue of 128 already counts as light.
    const bool light = juce::Colour (theme.background).getBrightness() > 0.5f;
    switch (kind)
    {
        case 0: return light ? rollDarker (c, 0.02f) : rollBrighter (c, 0.08f);
        case 1: return light ? rollDarker (c, 0.07f) : rollBrighter (c, 0.03f);
        case 2:
            if (light)
                return rollDarker (c, 0.055f);
            {
                const auto b = rollBrighter (c, 0.06f);
                return b.withSaturation (std::min (1.0f, b.getSaturation() * 1.1f));
            }
        default: return light ? rollDarker (c, 0.11f) : rollDarker (c, 0.02f);
    }
}

juce::Colour currentThemeBackground()
{
    return juce::Colour (ThemeRegistry::instance().getCurrent().background);
}

juce::Colour currentThemeRowShade (int kind)
{
    const auto& theme = ThemeRegistry::instance().getCurrent();
    return shadeRowColour (theme, kind, juce::Colour (theme.background));
}

juce::Colour lightenedThemeBackground (const ThemeRegistry& registry)
{
    return rollBrighter (juce::Colour (registry.getCurrent().background), 0.12f);
}

juce::Colour currentThemeNoteColour()
{
    return juce::Colour (ThemeRegistry::instance().getCurrent().noteDefault);
}

juce::Colour softNoteColour()
{
    // The alpha is replaced, not scaled, whatever the theme's note colour carries.
    return rollBrighter (currentThemeNoteColour(), 0.5f).withAlpha (0.95f);
}

juce::Colour themeBackgroundColourAt (const ThemeColours& theme, float t)
{
    const auto stops = getThemeGradientStops (theme);
    if (stops.size() < 2)
        return juce::Colour (theme.background);
    t = std::clamp (t, 0.0f, 1.0f);
    if (stops.front().position >= t)
        return juce::Colour (stops.front().colour);
    // Expects stops in ascending position. The first stop at or past t ends the segment, so the
    // one before lies below t: with stops at 0.2 and 0.6, t = 0.3 mixes a quarter of the way.
    for (size_t i = 1; i < stops.size(); ++i)
        if (stops[i].position >= t)
        {
            const float span = std::max (stops[i].position - stops[i - 1].position, 1e-6f);
            return rollInterpolate (juce::Colour (stops[i - 1].colour), juce::Colour (stops[i].colour),
                                    (t - stops[i - 1].position) / span);
        }
    return juce::Colour (stops.back().colour);
}

void addInteriorGradientStops (juce::ColourGradient& gradient, const std::vector<ColourStop>& stops, float opacity)
{
    if (stops.size() < 3)
        return;
    for (size_t i = 1; i + 1 < stops.size(); ++i)
    {
        const auto c = juce::Colour (stops[i].colour);
        const int alpha = std::min (255, (int) std::lround (c.getAlpha() * opacity));
        // Held off the ends because addColour at 0 or below would replace the gradient's start
        // colour.
        gradient.addColour (std::clamp ((double) stops[i].position, 0.001, 0.999), c.withAlpha ((juce::uint8) alpha));
    }
}

juce::Colour tintTowardsWhiteOrBlack (float amount, juce::Colour c) noexcept
{
    // White and black are opaque, so the mix would also raise a translucent alpha (100 becomes 177
    // at 0.5); the original alpha is put back.
    if (amount > 0.001f)
        return rollInterpolate (c, juce::Colours::white, amount).withAlpha (c.getAlpha());
    if (amount < -0.001f)
        return rollInterpolate (c, juce::Colours::black, -amount).withAlpha (c.getAlpha());
    return c;
}

double relativeLuminance (juce::Colour c) noexcept
{
    const auto lin = [] (juce::uint8 ch) {
        const double v = ch / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow ((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin (c.getRed()) + 0.7152 * lin (c.getGreen()) + 0.0722 * lin (c.getBlue());
}

juce::Colour pickReadableTextColour (juce::Colour fill) noexcept
{
    // Contrast is measured against a midpoint between the fill and its darker shade: a channel of
    // 130 counts as 115. Alpha plays no part, and a tie goes to the dark ink.
    const auto m = rollInterpolate (fill, rollDarker (fill, 0.3f), 0.5f);
    const auto contrast = [lm = relativeLuminance (m)] (juce::Colour x) {
        const double lx = relativeLuminance (x);
        return (std::max (lm, lx) + 0.05) / (std::min (lm, lx) + 0.05);
    };
    const juce::Colour ink (0xFF05070Au);
    return contrast (ink) >= contrast (juce::Colours::white) ? ink : juce::Colours::white;
}

juce::Colour triggerCueColour (int i) noexcept
{
    static constexpr juce::uint32 palette[8] = { 0xFF22D3EE, 0xFFF59E0B, 0xFFA78BFA, 0xFF34D399,
                                                 0xFFF472B6, 0xFF60A5FA, 0xFFFBBF24, 0xFFFB923C };
    // The second modulo keeps negative indices in range: -1 gives 7, the last entry.
    return juce::Colour (palette[((i % 8) + 8) % 8]);
}

juce::String formatPercent (float v)
{
    // Below 10% one decimal is kept (0.056 gives 5.6%); from there the fraction is cut, so 0.256
    // gives 25%.
    if (v < 0.1f)
        return juce::String (v * 100.0f, 1) + "%";
    return juce::String ((int) (v * 100.0f)) + "%";
}

} // namespace quillotone
