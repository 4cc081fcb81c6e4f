#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quillotone
{

// The scroll bar of a long list the roll paints itself (the shortcut lists): how far it is
// scrolled and where its track and thumb were drawn (both empty while the list fits).
struct ListScrollBar
{
    float offset = 0.0f, maxOffset = 0.0f;
    juce::Rectangle<float> track, thumb;
    bool dragged = false, hovered = false; // written by the mouse handling
    float grabOffset = 0.0f;
};

// Draws the bar at (x, y) for a view of viewHeight over contentHeight, lowering the offset to its
// new maximum, and records the rectangles.
void drawListScrollBar (juce::Graphics&, ListScrollBar&, juce::Colour accent, float x, float y, float viewHeight,
                        float contentHeight, float uiScale);

} // namespace quillotone
