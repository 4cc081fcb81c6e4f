#pragma once

#include "pianoroll/core/HitZones.h"
#include "pianoroll/core/QuickBarState.h"
#include "pianoroll/paint/RollFrame.h"

#include <juce_graphics/juce_graphics.h>

// The quick-action bar: a column of eight action buttons at the right edge of the note area, the
// split flip button under them, the settings gear that slides out beside a hovered button and the
// chevron that folds the column away. The pass records the rectangles the presses test in
// RollPanels::quickBar and advances the two slide-outs from the frame's clock. Message thread.
namespace quillotone::quickbar
{
    constexpr double slideMs = 180.0;  // the side half and the gear slide out and back
    constexpr double lingerMs = 150.0; // the press flash and the gear's stay after the pointer leaves

    // The bar's scale for the space left between the ruler and the mode pills: shrunk to fit (to
    // 0.55 of the interface scale at the least) when the space is short, the interface scale when
    // it is ample or too small to bother.
    float barScale (float available, float uiScale) noexcept;
    // Where the column's space begins: 8 px into the note area, below the curve-lane buttons that
    // share its edge.
    float columnTop (const RollFrame&) noexcept;
    // The space the column may take in this frame, in pixels.
    float availableHeight (const RollFrame&) noexcept;

    // Eases the slide towards the target (cubic ease-out over slideMs from the moment the target
    // changed); true while it still moves.
    bool advanceSlide (QuickBarSlide&, float target, double nowMs) noexcept;

    // The icon colours: an action button's (light: the button base reads light) and the flip's.
    juce::Colour actionIconColour (bool hot, bool hasTarget, bool lightBase) noexcept;
    juce::Colour flipIconColour (bool hovered, bool hasTarget, bool lightBackground) noexcept;

    // The bar has something to act on: a selection or a current note.
    bool hasTarget (const RollFrame&) noexcept;

    void drawQuickActionBar (juce::Graphics&, const RollFrame&, HitZones&);
} // namespace quillotone::quickbar
