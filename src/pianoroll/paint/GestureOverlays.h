#pragma once

#include "pianoroll/core/HitZones.h"
#include "pianoroll/paint/RollFrame.h"

#include <juce_graphics/juce_graphics.h>

// What the pointer's gestures show over the notes: the rubber band, the boxes around the selected
// notes and points with their handles, the Cut line and the segment hold's progress ring. The boxes
// come from the geometry the presses grab them by (pianoroll/mouse/BoxGeometry). Message thread.
namespace quillotone
{
    void drawHighlightRect (juce::Graphics&, const RollFrame&, HitZones&);
    void drawSelectionBoundingBox (juce::Graphics&, const RollFrame&, HitZones&);
    void drawPointSelectionBoundingBox (juce::Graphics&, const RollFrame&, HitZones&);
    void drawRazorLine (juce::Graphics&, const RollFrame&, HitZones&);
    void drawSegmentHoldRing (juce::Graphics&, const RollFrame&, HitZones&);
    // The repeat span's period, its two handles and the duplicate button; records their rectangles.
    void drawRepeatSpan (juce::Graphics&, const RollFrame&, HitZones&);
    // The Camera tool's path: its curve, keyframes (large while dragged), handles and beat labels.
    void drawCameraPath (juce::Graphics&, const RollFrame&, HitZones&);
    // A trace over a scan while it is drawn: the traced line with a pulsing glow.
    void drawTracePreview (juce::Graphics&, const RollFrame&, HitZones&);
} // namespace quillotone
