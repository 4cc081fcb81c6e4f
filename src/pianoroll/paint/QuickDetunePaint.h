#pragma once

#include "pianoroll/core/HitZones.h"
#include "pianoroll/paint/RollFrame.h"

namespace quillotone
{
// Detuned Unison's overlay while the tool runs: the depth rail above the note with its envelope and
// points, the amber depth guide during the first pull, the label, and the panel with the voice
// buttons and APPLY / CANCEL. Lays out and stores the rectangles the tool's hit tests read; empties
// them while the tool is not running.
void drawQuickDetune (juce::Graphics&, const RollFrame&, HitZones&);
} // namespace quillotone
