#pragma once

#include "pianoroll/core/PitchColourBand.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace quillotone
{
struct RollFrame;
class HitZones;

// The MIN and MAX lines of a pitch-coloured note's band while its design is edited: a dashed line
// across the note area at each edge's row centre, the MAX label above its line and the MIN label
// below its own, the edge under the pointer or being dragged drawn stronger. An edge more than 20
// pixels off the visible rows draws nothing.
// The band edge the pointer is over, kept with the roll component (1 MIN, 2 MAX, 0 none).
inline const juce::Identifier pitchBandHighlightKey {"pitchBandHighlight"};

bool isPitchRangeOverlayActive (const PitchColourBand&, const std::vector<NoteData>& notes) noexcept;
float rowCentreY (const RollView&, double pitch) noexcept;

struct PitchRangeScene
{
    const RollView& view;
    const PitchColourBand& band;
    const std::vector<NoteData>& notes;
    int rollHeight = 0;
    float scale = 1.0f;
    int highlighted = 0; // 1 MIN, 2 MAX, 0 neither
    juce::Colour colour;  // the theme's play colour
    std::function<juce::String (double)> readout;
};
// The label boxes drawn (empty for an edge not drawn): MIN first.
struct PitchRangeDrawn
{
    juce::Rectangle<float> minLabel, maxLabel;
};
PitchRangeDrawn drawPitchRangeOverlay (juce::Graphics&, const PitchRangeScene&);

// The paint pass, right before the note design panel's.
void drawPitchRangeOverlayPass (juce::Graphics&, const RollFrame&, HitZones&);
} // namespace quillotone
