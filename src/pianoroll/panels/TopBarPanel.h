#pragma once

#include "pianoroll/core/HitZones.h"
#include "pianoroll/core/TopBarRects.h"
#include "pianoroll/paint/RollFrame.h"

// The top bar left of the tool buttons: the playback bar ("Playback:", where Space goes, AUTO,
// TRIGGER, OFF, the playback settings), the four mode buttons (tuning snap, snapping, groove, scale),
// the help and the menu buttons. One layout records every rectangle the presses test; the pass
// draws plain buttons at them. Message thread.
namespace quillotone::topbar
{
    // Lays the elements out from the left of a bar `barHeight` high; an element that would reach
    // `rightLimit` is left out (empty).
    TopBarRects layoutTopBarPanel (float uiScale, float barHeight, float rightLimit);
    juce::String topBarElementLabel (TopBarElement, const TopBarRects& state);

    // The "drawPlaybackBar" pass: lays out, records into the roll's panels, draws.
    void drawTopBarPanel (juce::Graphics&, const RollFrame&, HitZones&);
} // namespace quillotone::topbar
