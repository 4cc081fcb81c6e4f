#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The pill buttons of the floating windows' toolbars (the synth's and the FX editors'): an active
// pill in the theme's accent, a hovered one lit, else dark; the label in capitals as given.
// The toolbar's ground: the window's fill, a darkening gradient over the toolbar's height, a light
// line along its top and a dark one along its bottom.
void paintFloatToolbar (juce::Graphics& g, int width, int toolbarHeight);

void paintFloatPill (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& label, bool active, bool hovered,
                     float scale, float outlineThickness);
