#pragma once

#include "pianoroll/menus/RollMenus.h"

#include <vector>

// Note designs between the notes, the theme and the roll's default design: notes that follow the
// theme are re-coloured when its note gradient changes (the first look only records it), a note's
// design can become the default for new notes, and the design panel takes a note's inner gradient
// stops. Re-colouring is one model batch (one published snapshot) and pushes no undo step.
// Message thread.
namespace quillotone::design
{
    struct ThemeDesign
    {
        std::vector<ColourStop> stops; // the theme's note gradient
        std::uint32_t noteColour = 0xFF22C55E;
        std::uint32_t pointColour = 0xFFFBBF24;

        static ThemeDesign current(); // of the active theme
        std::uint32_t colourA() const { return stops.empty() ? noteColour : stops.front().colour; }
    };

    // "0.000:ff22c55e,1.000:ff16a34a," (position with three decimals, colour in lower-case hex).
    juce::String designSignature (const std::vector<ColourStop>& stops);

    // Records the theme's design the first time, re-colours after a change; true when it applied one.
    bool syncNoteDesignWithTheme (MenuTarget&, const ThemeDesign&);
    // Re-colours every note that follows the theme (no custom colours, colour A or B one of the old
    // theme's two, or its design-default flag) and takes the new design as the roll's.
    void applyThemeNoteDesign (MenuTarget&, const ThemeDesign&, std::uint32_t old1, std::uint32_t old2);

    // The note's whole design becomes the default for new notes (the theme's for a note without
    // custom colours). An unknown id changes nothing.
    void storeDefaultNoteDesign (MenuTarget&, int noteId, const ThemeDesign&);

    // All but the first and last stop of a custom note with three or more; else none.
    std::vector<ColourStop> innerGradientStops (const NoteData&);
} // namespace quillotone::design
