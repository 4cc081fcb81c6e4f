#pragma once

#include "pianoroll/core/HitZones.h"
#include "pianoroll/paint/RollFrame.h"

class AppSettings;

// The ruler's sound switch: a speaker in the ruler's corner above the key column that turns the
// setting "rulerSound" on and off. The ruler's paint draws it and records its rectangle as a hit
// zone; the hover and the press read that rectangle back. Message thread.
namespace quillotone::rulersound
{
    inline constexpr int zoneIndex = 41;

    // Where the switch sits: 18 x 18 (scaled) centred in the corner the ruler row and the key
    // column share; empty when the corner is too small to hold it.
    juce::Rectangle<float> placeFor (const RollView&, float uiScale);
    // Draws the speaker (with waves while on, crossed out while off; lit while the pointer is on
    // it) and records its rectangle.
    void draw (juce::Graphics&, const RollFrame&, HitZones&);
    // The rectangle as last painted (empty: not painted).
    juce::Rectangle<float> recorded (const HitZones&);
    // Flips the setting and saves it; returns the new state.
    bool toggle (AppSettings&);
} // namespace quillotone::rulersound
