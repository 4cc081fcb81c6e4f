#pragma once

#include "pianoroll/mouse/HoverChain.h"

// The expression panel under a resting pointer with the Pencil or Camera tool: the ruler's resize
// edge, the mode pills of the closed strip, the lane tabs and the four toggles of the open strip
// (each toggle with its hint card) and the lane body's line. Message thread.
namespace quillotone::expressionhover
{
    // The hint card of toggle 0 SNAP, 1 LOCK, 2 REC, 3 SIMP: title, body, tip.
    struct Card
    {
        juce::String statusLine, title, body, tip;
    };
    Card toggleCard (int toggle, bool on);

    // The lane body's line: lanes 0 velocity, 1..3 note lanes, 4 an automation lane under its tab's
    // label, with the note lanes' words.
    juce::String laneBodyLine (int lane, const juce::String& automationLabel, bool currentNote, int selectedLanePoints,
                               int selectedNotes);

    // True when the panel or a pill answered the move.
    bool hover (hoverchain::Target&, const hoverchain::Event&);
} // namespace quillotone::expressionhover
