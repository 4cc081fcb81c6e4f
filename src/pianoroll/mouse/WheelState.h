#pragma once

#include <juce_graphics/juce_graphics.h>


// What the wheel keeps between events besides the view: the Stamp tool's panel list and chord
// stepping. Message thread.
namespace quillotone::wheel
{
    struct StampWheel
    {
        int panelPage = 0; // 0 Chords, 1 Patterns
        juce::Rectangle<float> patternListRect;
        float patternListScroll = 0.0f;
        float accumulator = 0.0f; // trackpad deltas of one direction, until a step
        float hoverY = 0.0f;      // where the stamp follows the pointer
    };
} // namespace quillotone::wheel
