#pragma once

#include "pianoroll/paint/RollFrame.h"

#include <juce_graphics/juce_graphics.h>

namespace quillotone
{
    class HitZones;

    // A loop flag hanging from the grid top T at x: a 13 x 14 px triangle pointing right or left,
    // with its shadow and lit edges, at alpha a.
    void drawLoopFlag (juce::Graphics&, float gridTop, float x, bool pointsRight, float a, bool highlighted, juce::Colour fill,
                       juce::Colour outline, float outlineWidth);

    // The loop's pass: the shading outside a loop that is on, its start and end flags (ghosted while
    // switched off, "HOST" while the host's loop is in charge), the ghost flag without markers, and
    // amber flags at a time selection that would make a new loop.
    void drawLoopMarker (juce::Graphics&, const RollFrame&, HitZones&);
} // namespace quillotone
