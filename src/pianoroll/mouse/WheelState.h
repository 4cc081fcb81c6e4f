#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// What the wheel keeps between events besides the view: the Stamp tool's panel list and chord
// stepping, the chord it sounds while auditioning, and the Detuned Unison overlay's controls as
// last painted (all empty while not drawn). Message thread.
namespace quillotone::wheel
{
    struct StampWheel
    {
        int panelPage = 0; // 0 Chords, 1 Patterns
        juce::Rectangle<float> patternListRect;
        float patternListScroll = 0.0f;
        float accumulator = 0.0f; // trackpad deltas of one direction, until a step
        float hoverY = 0.0f;      // where the stamp follows the pointer
        bool bassOn = false, bassBelow = false;
    };

    // The tones of the sounding chord audition and their channels (parallel lists).
    struct ChordAuditionVoices
    {
        bool sounding = false;
        std::vector<int> pitches, channels;
        int root = -1;
        int bassPitch = -1, bassChannel = -1;
    };

    struct UnisonOverlay
    {
        bool pullActive = false; // the first spread pull is running
        juce::Rectangle<float> railRect, barRect;
    };
} // namespace quillotone::wheel
