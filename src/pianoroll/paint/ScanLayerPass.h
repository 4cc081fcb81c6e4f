#pragma once

#include "pianoroll/core/HitZones.h"
#include "pianoroll/paint/RollFrame.h"

#include <juce_graphics/juce_graphics.h>

// The audio-scan layers over the note grid: each visible layer's prepared picture, stretched over
// its beats and the analysed pitch band, and the active layer's start handle, which the pointer
// drags to move the layer in time. Only prepared images are drawn; the layers' workers make them.
// Message thread.
namespace quillotone
{
    void drawSpectrogramLayer (juce::Graphics&, const RollFrame&, HitZones&);

    namespace scanpaint
    {
        // The start handle's rectangle for an anchor at x: 14 x 18 at scale 1, centred on x, its top
        // at the grid's top inset.
        juce::Rectangle<float> startHandleBounds (float anchorX, float gridTop, float uiScale);
    } // namespace scanpaint
} // namespace quillotone
