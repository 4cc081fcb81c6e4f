#pragma once

#include "model/NoteData.h"
#include "pianoroll/core/RollView.h"

#include <juce_graphics/juce_graphics.h>

namespace quillotone
{

// Drawing routines the roll's painters, panels and modals share. No state.

// A closed eight-vertex star: tips at r up, right, down and left; waists at 0.62 r on the diagonals.
juce::Path diamondPath (juce::Point<float> centre, float radius);

// Glossy fill: a vertical fade brighter(0.05) → darker(0.3), a 1 px inner outline and top highlight,
// an outline in darker(0.55).
void drawBevelBox (juce::Graphics&, const juce::Path& shape, juce::Colour c);
void drawDiamondMarker (juce::Graphics&, juce::Point<float> centre, float radius, juce::Colour fill, float outlineAlpha,
                        float outlineThickness);
void drawStyledLine (juce::Graphics&, juce::Point<float> from, juce::Point<float> to, juce::Colour c, float thickness,
                     bool dashed, float dashUnit);
inline float scaledLineWidth (float width, float scale) noexcept { return std::max (width * scale, 1.5f); }

// The playback start line: dashed in the accent, unless the playhead stands on it, it lies past the
// canvas or outside the area. `startBeat` < 0: none.
void drawStartLine (juce::Graphics&, const RollView&, juce::Rectangle<float> visibleArea, double playheadBeat,
                    float thickness, double startBeat, juce::Colour accent);

// One segment of a segmented control: position 0 single, 1 first, 2 middle, 3 last.
void drawSegmentedButton (juce::Graphics&, juce::Rectangle<float> r, bool selected, juce::Colour accent, int position,
                          bool hovered);
void drawSegmentLabel (juce::Graphics&, const juce::String& label, juce::Rectangle<float> r, bool selected, bool enabled,
                       float fontHeight, juce::Colour accent);
void drawSegmentedBar (juce::Graphics&, const juce::Rectangle<float> segments[], int count, int selectedIndex,
                       const juce::String labels[], const bool enabled[], juce::Colour accent, int hoveredIndex,
                       float fontHeight);
void drawCheckBox (juce::Graphics&, juce::Rectangle<float> box, bool ticked, juce::Colour accent);

// Text centred in a box of boxWidth around centreX, the font's height tall from topY: a black
// shadow at alpha x 0.7 moved 2 x scale right and down, then the text in white at alpha.
void drawShadowedText (juce::Graphics&, const juce::String& text, float centreX, float topY, float boxWidth, float alpha,
                       const juce::Font& font, float scale);
// The y of a fractional pitch's row centre, folded rows included.
inline float pitchToCentreY (const RollView& view, double pitch) noexcept { return view.pitchToY (pitch) + view.getRowHeight() * 0.5f; }
// One straight segment stroked in the current colour at alpha (clamped 0..1); nothing under an
// empty clip.
void strokeSegment (juce::Graphics&, float x1, float y1, float x2, float y2, float alpha, float thickness);
// The marker on one end of a pitch-point range: a 16 px halo in 0x44FBBF24 and a 10 px dot in
// 0xFFFBBF24 at the point of the note (note x + time x width, the row y moved by the point's
// pitch); an index outside the note's points draws nothing.
void drawPointRangeMarkers (juce::Graphics&, const RollView&, const NoteData& note, float noteX, float noteWidth, int pointIndex);

} // namespace quillotone
