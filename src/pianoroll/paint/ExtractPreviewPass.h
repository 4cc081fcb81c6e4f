#pragma once

#include "pianoroll/paint/RollFrame.h"

namespace quillotone
{
    class HitZones;

    // The notes an extraction would insert, over the roll until Accept or Discard: accent bodies
    // and outlines, a bent note's pitch line in white. Nothing without a preview.
    void drawExtractPreview (juce::Graphics&, const RollFrame&, HitZones&);

    // The scan panel over the notes and tool overlays, under the keys and the dialogs.
    void drawScanPanel (juce::Graphics&, const RollFrame&, HitZones&);
} // namespace quillotone
