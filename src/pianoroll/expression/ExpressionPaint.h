#pragma once

#include "pianoroll/core/HitZones.h"
#include "pianoroll/paint/RollFrame.h"

#include <juce_graphics/juce_graphics.h>

namespace quillotone
{
// The expression panel pass ("drawVelocityPanel"): strip, ruler and the shown lane.
void drawVelocityPanel (juce::Graphics&, const RollFrame&, HitZones&);
// The lanes, each into the lane rectangle.
void drawLaneBackground (juce::Graphics&, const RollFrame&, juce::Rectangle<float> lane);
void drawVelocityLane (juce::Graphics&, const RollFrame&, juce::Rectangle<float> lane);
void drawExpressionLane (juce::Graphics&, const RollFrame&, juce::Rectangle<float> lane);
void drawAutomationLane (juce::Graphics&, const RollFrame&, juce::Rectangle<float> lane);
// The value grid (labels, centre line, zero band) and the time grid of a curve lane.
void drawLaneGrids (juce::Graphics&, const RollFrame&, juce::Rectangle<float> lane);
// The ring around the lane point the pointer last hovered (none while a lane gesture runs).
void drawHoverPointRing (juce::Graphics&, const RollFrame&, juce::Rectangle<float> lane);

// The velocity stems as the lane draws them: one per start beat unless selected, one per chop slice.
struct VelocityStem
{
    int noteId = -1;
    float x = 0.0f;
    int value = 0;
    bool selected = false, slice = false;
};
std::vector<VelocityStem> velocityStems (const RollView&, const RollState&, const NoteSequence::NoteList&);
} // namespace quillotone
