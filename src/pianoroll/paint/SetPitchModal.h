#pragma once

#include "pianoroll/core/HitZones.h"
#include "pianoroll/paint/RollFrame.h"

#include <juce_graphics/juce_graphics.h>

// The Set Pitch panel over the dimmed roll (menus/SetPitchPanel): the current pitch, the input mode,
// the target and reference fields placed on the panel, Cancel and Apply. It records the panel and
// its buttons as the tool modals' panel zones, which the presses read. Message thread.
namespace quillotone::setpitch
{
    void drawSetPitchModal (juce::Graphics&, const RollFrame&, HitZones&);
} // namespace quillotone::setpitch
