#pragma once

#include "pianoroll/lfo/LfoOverlay.h"

namespace quillotone
{
extern const char* const lfoLockClosedPath;
extern const char* const lfoLockOpenPath;

// The speed panel of an LFO whose region top is `regionTop`: 44 px high above it, as wide as the LFO.
juce::Rectangle<float> lfoSpeedPanelBounds (const LfoGeometry&, const NoteData&, int lfoIndex, float regionTop);
// Each draws and publishes its rectangles into the overlay state.
void paintLfoSpeedPanel (juce::Graphics&, const LfoGeometry&, LfoOverlayState&, const NoteData&, int lfoIndex, juce::Colour accent2);
void paintLfoChips (juce::Graphics&, const LfoGeometry&, LfoOverlayState&, const NoteData&, int lfoIndex, juce::Colour noteColour);
} // namespace quillotone
