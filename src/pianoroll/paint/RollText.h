#pragma once

#include "ui/StyleFonts.h"

#include <juce_graphics/juce_graphics.h>

namespace quillotone
{

// The roll's label font: the house semi-bold face at a given height.
inline juce::Font rollLabelFont (float height)
{
    return juraSemiBoldFont (height);
}

} // namespace quillotone
