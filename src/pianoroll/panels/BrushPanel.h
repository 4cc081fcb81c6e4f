#pragma once

#include "pianoroll/core/HitZones.h"
#include "pianoroll/paint/RollFrame.h"

#include <juce_graphics/juce_graphics.h>

// The Brush tool's floating "BRUSH" panel near the roll's top right corner: the Simplify slider,
// the snap switch, the colour buttons and six recent colours, and the two modifier hints. It records
// the rectangles the Brush presses test (empty while another tool is active or a modal is open).
// Message thread.
namespace quillotone
{
    void drawBrushPanel (juce::Graphics&, const RollFrame&, HitZones&);

    namespace brushpanel
    {
        // Where the panel sits: its home near the top right, moved by the user's offset, kept inside.
        juce::Rectangle<float> placement (int rollWidth, int rollHeight, float gridTop, float uiScale, juce::Point<float> offset);
        // Opaque black over light colours (HSB brightness above 0.55), else opaque white.
        juce::Colour contrastTextColour (juce::Colour c);
        // One colour button: a vertical gradient top to bottom (equal for a flat swatch), an inner
        // dark border, and the outline (white when selected, brighter under the pointer).
        void drawColourSwatch (juce::Graphics&, juce::Rectangle<float>, juce::Colour top, juce::Colour bottom, bool selected, bool hovered);
    } // namespace brushpanel
} // namespace quillotone
