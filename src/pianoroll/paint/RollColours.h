#pragma once

#include "model/NoteData.h"
#include "settings/ThemeColours.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace quillotone
{

// The roll painters' colour arithmetic: per channel, truncated, alpha kept.
// brighter(a): 255 − (255 − c) / (1 + a); darker(a): c / (1 + a).
juce::Colour rollBrighter (juce::Colour c, float amount) noexcept;
juce::Colour rollDarker (juce::Colour c, float amount) noexcept;
// c1 + (c2 − c1) · p on all four channels.
juce::Colour rollInterpolate (juce::Colour c1, juce::Colour c2, float p) noexcept;

// Row shading of the grid from a theme background: kinds 0, 1, 2 and 3 (and above).
juce::Colour shadeRowColour (const ThemeColours& theme, int kind, juce::Colour c);
juce::Colour currentThemeRowShade (int kind);
juce::Colour currentThemeBackground();
juce::Colour lightenedThemeBackground (const ThemeRegistry& registry);
juce::Colour currentThemeNoteColour();
juce::Colour softNoteColour();
inline juce::Colour defaultPointColour() noexcept { return juce::Colour (0xFFFBBF24u); }

// A position along the theme's background gradient.
juce::Colour themeBackgroundColourAt (const ThemeColours& theme, float t);
// Adds the stops between the first and the last (3 or more stops) at alpha × opacity.
void addInteriorGradientStops (juce::ColourGradient& gradient, const std::vector<ColourStop>& stops, float opacity);

juce::Colour tintTowardsWhiteOrBlack (float amount, juce::Colour c) noexcept;
double relativeLuminance (juce::Colour c) noexcept;
// 0xFF05070A or white, whichever reads better on the fill.
juce::Colour pickReadableTextColour (juce::Colour fill) noexcept;
juce::Colour triggerCueColour (int i) noexcept;
juce::String formatPercent (float v);

} // namespace quillotone
