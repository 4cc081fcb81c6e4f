#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The pill buttons of the floating windows' toolbars (the synth's and the FX editors'): an active
// pill in the theme's accent, a hovered one lit, else dark; the label in capitals as given.
void paintFloatPill (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& label, bool active, bool hovered,
                     float scale, float outlineThickness);
