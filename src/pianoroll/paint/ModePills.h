#pragma once

#include "pianoroll/core/HitZones.h"
#include "pianoroll/paint/RollFrame.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

// The row of mode pills at the lower right of the note area: the tuning, time snap with its
// division, pitch snap, the pitch points, a custom tuning's name and scale lock, in a dark capsule.
// Every paint records one rectangle per kind in RollPanels::modePills (all empty while the row is
// hidden), so a press can only find a pill that was drawn. Message thread.
namespace quillotone::modepills
{
    enum Kind : int
    {
        timeSnap = 1,
        pitchSnap = 2,
        scaleLock = 3,
        points = 4,
        tuningName = 5,
        timeDivision = 6,
        tuning = 7,
    };

    struct Item
    {
        juce::String text;
        juce::Colour colour;
        bool dimmed = false;
        int kind = 0;
    };

    struct Inputs
    {
        bool timeSnapOn = true, pitchSnapOn = true;
        bool altHeld = false, ctrlHeld = false; // the snap bypass keys, as held now
        bool showPitchPoints = true;
        int edoDivisions = 12;
        bool scaleLockShown = false;  // the scale highlight and scale lock are both on
        juce::String tuningLabel;     // the active custom tuning's name; empty: none
        juce::String timeSnapLabel;   // "1/16", "Auto 1/8", ...
        juce::Colour accent, play;
    };

    // The pills in row order.
    std::vector<Item> itemsFor (const Inputs&);

    // The roll hides the row under the big panels, with the Perform tool, while playing and while
    // the expression panel is open.
    bool hidden (const RollFrame&);

    void drawModePills (juce::Graphics&, const RollFrame&, HitZones&);
} // namespace quillotone::modepills
