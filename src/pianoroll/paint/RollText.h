#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quillotone
{

// The one place the roll's painters take their fonts from, until the shared editor styles supply
// the house typefaces.
inline juce::Font rollLabelFont (float height)
{
    return juce::Font (height, juce::Font::bold);
}

} // namespace quillotone
