#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quillotone
{

// Lays the premultiplied ARGB `layer` over `under` (RGB or ARGB) inside `area`, both in the same
// device pixels, with the framework's own per-pixel blend: the result is what drawing the layer
// image there at full opacity gives, to the last bit. Clear pixels are skipped and opaque ones
// copied, so a sparse layer costs a fraction of the framework's image draw.
void blendLayerOver (juce::Image& under, const juce::Image& layer, juce::Rectangle<int> area);

} // namespace quillotone
