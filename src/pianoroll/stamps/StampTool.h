#pragma once

#include "pianoroll/stamps/StampPanel.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

// The Stamp tool's own state in the grid: where the mouse was last seen, a placement under way
// from its press to its release, and the "Add chord" button as last painted. The roll owns one
// (in its plumbing); the operations on it are members of the roll (stamps/StampTool.cpp).
// Message thread.
namespace quillotone
{
    struct StampToolState
    {
        float mouseX = -1.0f, mouseY = -1.0f; // the last mouse position over the roll (roll pixels)
        bool lengthDragOn = false;            // a press in empty grid started a placement
        double dragStartBeat = 0.0;           // the snapped beat of that press
        int dragPitch = 0;                    // the row of that press
        bool noteDragOn = false;              // the press moves the selected notes; no ghost meanwhile
        juce::Rectangle<float> addChordButton; // empty while no chord sits on a root note
        juce::Rectangle<float> labelCard;      // the ghost's label as last painted (empty: none)
        juce::Rectangle<float> hoverLabel;     // "Click: build chord here" as last painted (empty: none)

        // The palette as last painted (empty while another tool is chosen), its tab and its drags.
        stamppanel::Layout panel;
        int panelTab = 0;
        juce::Point<float> panelOffset, panelDragAnchor;
        bool panelDragOn = false, gateDragOn = false;
    };

    // A placement shorter than this is a click and takes the stored length.
    inline constexpr double stampClickLength = 0.25;
    // The ghost shows its dragged length from here on (a shade earlier than the placement).
    inline constexpr double stampGhostDragLength = 0.2;

    // The length a release places: end (held at 0 or later) less the start, or the click length
    // when that is shorter than the threshold (a drag ending left of its press included).
    double stampPlacedLength (double startBeat, double releaseBeat, double clickLength,
                              double threshold = stampClickLength) noexcept;

    // The label card beside the mouse: 18 px right of it and 46 px above, flipped to its left when
    // it would leave the roll on the right and below it when it would rise above the grid top.
    juce::Rectangle<float> stampLabelCardBounds (float mouseX, float mouseY, float cardWidth, float rollWidth,
                                                 float gridTop) noexcept;
} // namespace quillotone
