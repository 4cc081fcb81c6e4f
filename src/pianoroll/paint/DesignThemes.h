#pragma once

#include "pianoroll/core/HitZones.h"
#include "pianoroll/paint/RollFrame.h"

#include <functional>

// The THEMES tab's theme chooser inside the design panel (a card per theme: its name over its
// background, accent and note colours, the active one outlined), and the presses on the design
// panel's frame and that chooser. Message thread.
namespace quillotone::designpanel
{
    constexpr int themesIndex = 22; // panel hit zones: sub = theme index

    // Draws the chooser into the viewport and stores the tab's unscaled content height.
    void drawThemesTab (juce::Graphics&, const RollFrame&, HitZones&, juce::Rectangle<float> viewport);

    struct PressActions
    {
        std::function<void (int percent)> chooseScale;
        std::function<void()> themeChanged; // the roll and its editor repaint in the new colours
    };
    // A press while the panel is open (every press is consumed): the close button or outside
    // closes it, a tab shows it, a scale segment chooses the scale, a theme card makes it active.
    void press (const HitZones&, RollPanels&, juce::Point<float> p, const PressActions& actions);
} // namespace quillotone::designpanel
