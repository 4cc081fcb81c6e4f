#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <climits>
#include <vector>

// What the hover chain keeps between pointer moves: the hover values the painters read, the hover
// line that outranks the contextual status line, and the record of the last move (which row
// answered, what it repainted) that tests read. Owned by the roll's pointer state; message thread.
namespace quillotone::hover
{
    struct HoverState
    {
        juce::String hoverStatusHint; // emptied whenever a move reaches the tool strip

        bool dragMidiHovered = false;
        juce::String dragMidiSummary;
        bool toolbarToggleHovered = false;
        bool keyColumnEdgeHovered = false;
        bool brushPanelHovered = false; // the Brush panel under the pointer (its swatches follow it)
        bool rulerSoundHovered = false; // the ruler's sound switch under the pointer (its square lights)
        bool edgeAtJunction = false, edgeIsEnd = false;
        int selectionActionHover = -1; // the selection action pair's button under the pointer: 0 LFO, 1 Chop
        int stampAuditionRow = -1; // the row the sounding Stamp chord was voiced on
        bool flipPairVisible = false, flipPairHidePending = false;
        double flipPairHideStartMs = 0.0;

        // The last move: the row that answered (-1 and empty: none) and the areas it repainted
        // (an empty rectangle is the whole roll).
        int answeredStep = -1;
        juce::String answeredName;
        std::vector<juce::Rectangle<int>> repaints;
    };
} // namespace quillotone::hover
