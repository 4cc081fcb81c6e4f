#pragma once

#include "pianoroll/core/HitZones.h"
#include "pianoroll/core/PitchNames.h"
#include "pianoroll/paint/RollFrame.h"

#include <juce_graphics/juce_graphics.h>

// The brush stroke while it is painted: the line through its samples with a soft glow, a dot at the
// pointer and the pitch there as a note name with cents. Message thread.
namespace quillotone
{
    void drawBrushPreview (juce::Graphics&, const RollFrame&, HitZones&);

    namespace brushpreview
    {
        // The nearest note's name, then the cents off it when they round to something: "C5 +30¢".
        juce::String pitchLabel (const PitchSpelling& spelling, double pitch);
    } // namespace brushpreview
} // namespace quillotone
