#pragma once

#include "pianoroll/core/HitZones.h"
#include "pianoroll/paint/RollFrame.h"

#include <juce_graphics/juce_graphics.h>

// Controls the roll paints itself at the right of the note area and over it: the quick-bar column
// (the export slot, sequence states, link group in plug-ins, help), the synth swap confirmation,
// the REC ARMED card's place and look, and the playback offset pill. Each
// stores the rectangles the presses test. Message thread.
namespace quillotone::quickcolumn
{
    // The column's rectangles below the export slot at the top; the link slot is empty in the
    // standalone program, where help moves up to take its place.
    struct Column
    {
        juce::Rectangle<float> exportSlot, states, link, help;
    };
    Column layoutColumn (float noteAreaRight, float topY, float s, bool plugin);
    void drawQuickBarButtons (juce::Graphics&, const RollFrame&, HitZones&);

    // The synth swap card, centred, 240 px high when swapping and 190 when restoring.
    struct SwapCard
    {
        juce::Rectangle<float> card, confirm, cancel;
    };
    SwapCard layoutSwapCard (float rollWidth, float rollHeight, bool restore);
    juce::String swapTitle (bool restore, const juce::String& owner);
    void drawSynthSwapCard (juce::Graphics&, const RollFrame&, HitZones&);

    // The REC ARMED card at the top of the note area, its right edge 52 px (scaled) from the roll's.
    juce::Rectangle<float> recArmCardBounds (float rollWidth, float noteAreaTop, float s, bool ccPanelOpen);
    // Its pass, with the CC lanes popup under it, is recarm::drawRecArmPanel.
    void paintRecArmCard (juce::Graphics&, juce::Rectangle<float> card, float s, bool ccPanelOpen, double nowMs);

    // "PLAYBACK +12 ms", with a true minus sign below 0; empty for 0.
    juce::String playbackOffsetText (int ms);
    void drawPlaybackOffsetPill (juce::Graphics&, const RollFrame&, HitZones&);
} // namespace quillotone::quickcolumn
