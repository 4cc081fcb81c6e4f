#pragma once

#include "pianoroll/core/HitZones.h"
#include "pianoroll/panels/DesignRows.h"
#include "pianoroll/paint/RollFrame.h"
#include "settings/ThemeColours.h"

#include <vector>

struct SavedTheme;

// The THEMES tab of the design panel: the theme cards, the saved themes, and the colour editor of
// the fourteen colour slots with the two gradients. Message thread.
namespace quillotone
{
    class ThemeSlotEditor;
}

namespace quillotone::designpanel
{
    // The theme indices the cards show, in order: the first 24 entries without "Custom" (12) and
    // without "Ember", "Slate" and "Neon" unless active, then "Custom" last when it exists.
    std::vector<int> visibleThemeCards (const ThemeRegistry&);

    // The saved-theme box's text: the matched entry's name (the active "Custom" under a saved
    // name), else "No saved themes yet" / "1 saved theme" / "N saved themes".
    int matchedSavedTheme (const ThemeRegistry&, const std::vector<SavedTheme>&);
    juce::String savedThemesText (const ThemeRegistry&, const std::vector<SavedTheme>&);

    // The slot labels in grid order.
    const char* slotLabel (int slot);
    // The colour a slot shows (its fallback when its field is unset).
    juce::uint32 slotColour (const ThemeColours&, int slot);
    // A gradient's colour at a position: first stop at 0, last at 1, inner ones clamped inside.
    juce::Colour gradientColourAt (const std::vector<ColourStop>&, float position);

    // Draws the tab from the content's top (y, already scrolled) and returns the layout's end.
    float drawThemesTab (juce::Graphics&, const RollFrame&, HitZones&, float x, float y, float width);
} // namespace quillotone::designpanel
