#pragma once

#include "pianoroll/core/HitZones.h"
#include "pianoroll/paint/RollFrame.h"
#include "transforms/FreeTransform.h"

namespace quillotone::freetransform
{
// The open transform over the notes: the mesh's edges as the curves they are, the Alt slice
// previews, the mirror link, the nodes (the hovered, dragged and mirrored ones larger, in amber),
// the grabbed node's handles and the rotation angle, all clipped to the note area; then the toolbar
// (MOVE POINTS / REFIT, the two snap chips, APPLY / CANCEL) and its one-time tip.
void drawFreeTransform (juce::Graphics&, const RollFrame&, HitZones&);

// Pieces of the overlay. The chip and the button advance x past themselves (by width + 2, width + 4).
void drawFreeTransformSlicePreview (juce::Graphics&, const RollView&, const FreeTransformState&, bool column, double position);
void drawFreeTransformSnapChip (juce::Graphics&, juce::Rectangle<float> chip, bool on, bool time, float& x);
void drawFreeTransformButton (juce::Graphics&, juce::Rectangle<float> button, bool primary, const juce::String& label,
                              const juce::String& keyHint, juce::Colour accent, float& x);
juce::Path freeTransformButtonPath (juce::Rectangle<float>, float corner, float chamfer);
// The rotation as the label shows it: degrees with one decimal and the degree sign.
juce::String rotationLabel (double radians);
} // namespace quillotone::freetransform
