#pragma once

#include "pianoroll/core/HitZones.h"
#include "pianoroll/core/RollState.h"
#include "pianoroll/paint/RollFrame.h"

#include <juce_graphics/juce_graphics.h>

namespace quillotone::designpanel
{
    // Where the design panel sits in a roll of a size, at interface scale s: centred, at most
    // 580 s tall, kept 60 s inside the roll on either side; its height follows the shown tab's
    // last measured content.
    struct Layout
    {
        juce::Rectangle<float> panel, header, close, viewport;
        std::array<juce::Rectangle<float>, 4> tabs; // by tab number (shown THEMES, LAYOUT, GRID, OPTIONS)
        std::array<juce::Rectangle<float>, 6> scaleSegments;
    };
    Layout layoutFor (float rollWidth, float rollHeight, float s, juce::Point<float> offset,
                      const std::array<float, 4>& tabContentHeights, int shownTab);

    // The tab labels by tab number.
    const char* tabLabel (int tab);

    // The frame (background, title, close button, tabs, "UI Scale" footer); records every
    // rectangle in the roll's panels record first.
    void drawDesignModal (juce::Graphics&, const RollFrame&, HitZones&);
    // Empties the recorded rectangles while the panel is closed, so nothing can hit them.
    void clearDesignRects (const RollFrame&);
} // namespace quillotone::designpanel
