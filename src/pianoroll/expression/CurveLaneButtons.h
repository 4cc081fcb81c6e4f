#pragma once

#include "pianoroll/core/HitZones.h"
#include "pianoroll/paint/RollFrame.h"

#include <juce_graphics/juce_graphics.h>

// The four buttons at the right edge of the note grid that choose which curve a press on the notes
// edits: Pitch, Pan (X), Slide (Y) or Pressure (Z). Stacked from just under the grid's top; the
// roll's curve layer numbers them differently (0 pitch, 1 pan, 2 pressure, 3 slide). Message thread.
namespace quillotone::curvelanes
{
    inline constexpr int buttonCount = 4;

    // Button i (0 Pitch, 1 Pan, 2 Slide, 3 Pressure): 50 x 20 px at the interface scale, its right
    // edge at the roll's width - 1, from the grid top + 4, 2 px apart.
    juce::Rectangle<float> buttonRect (int button, float rollWidth, float gridTop, float uiScale) noexcept;
    // The button at a point (edges included), -1 for none; a button reaching below the grid's bottom
    // is not shown and takes nothing.
    int buttonAt (juce::Point<float>, float rollWidth, float gridTop, float gridBottom, float uiScale) noexcept;
    // The roll's curve layer a button chooses, and the button showing a layer.
    int layerOf (int button) noexcept;
    int buttonOf (int layer) noexcept;

    // The pass: the four buttons, the chosen one filled in its lane's colour.
    void drawCurveLaneButtons (juce::Graphics&, const RollFrame&, HitZones&);
} // namespace quillotone::curvelanes
