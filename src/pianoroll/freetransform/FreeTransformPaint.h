#pragma once

#include "pianoroll/core/HitZones.h"
#include "pianoroll/paint/RollFrame.h"

namespace quillotone::freetransform
{
// The open transform: the mesh's edges as the curves they are, its nodes (the hovered and the
// grabbed one larger, in amber) and the MOVE POINTS / REFIT / APPLY / CANCEL buttons.
void drawFreeTransform (juce::Graphics&, const RollFrame&, HitZones&);
} // namespace quillotone::freetransform
