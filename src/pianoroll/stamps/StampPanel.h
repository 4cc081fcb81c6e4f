#pragma once

#include "pianoroll/chords/ChordTables.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

// The Stamp tool's palette in the roll's top-right corner: the Chords and Patterns tabs, the family
// tabs, the chord chips (as many rows reserved as the largest family needs, so the panel keeps its
// height), the inversion buttons, the Arp and Bass options and the gate slider; or, collapsed, a
// one-line bar of steppers. Both forms carry the chord preview switch. One layout serves the
// painter and the presses: the paint stores it, a press reads the stored one. Message thread.
namespace quillotone::stamppanel
{
    inline constexpr float panelWidth = 380.0f, contentInset = 18.0f, wrapWidth = 348.0f;

    struct Chip
    {
        juce::Rectangle<float> bounds;
        int value = 0;
        juce::String text;
    };

    struct Inputs
    {
        float scale = 1.0f;
        float rollWidth = 0.0f, rollHeight = 0.0f;
        juce::Rectangle<float> gridArea;
        juce::Point<float> offset;  // the header drag's offset from the home position
        int tab = 0;                // 0 Chords, 1 Patterns
        const ChordSelection* selection = nullptr;
        std::function<const std::vector<ChordType>& (int family)> familyChords;
        // The bottom row: the audition key's text, whether the button waits for a key, whether a
        // key of the user's is stored (then "Reset" shows), and the mouse for the hover borders.
        juce::String auditionKeyText;
        bool auditionCaptureOn = false, auditionKeyStored = false;
        juce::Point<float> mouse { -1.0f, -1.0f };
        bool collapsed = false; // "stampPanelCollapsed"
        bool previewOn = true;  // the chord preview switch
    };

    struct Layout
    {
        float scale = 1.0f;
        int tab = 0;
        juce::Rectangle<float> panel, chordsTab, patternsTab, createChip;
        juce::Rectangle<float> arp, bass, bassPosition, includeBass, gateRow, gateTrack;
        std::vector<Chip> families, chords, inversions;
        // With the arpeggio on: rate (values 2..5) and octave (1..4) chips on the first arpeggio
        // row, feel (0..2) and pattern (0..5) chips on the second, each row with its label.
        std::vector<Chip> rates, octaves, feels, patterns;
        juce::Rectangle<float> rateLabel, octaveLabel, feelLabel;
        juce::Rectangle<float> holdLabel, auditionKey, auditionReset; // empty on the Patterns tab
        juce::String auditionKeyText;
        bool auditionCaptureOn = false;
        juce::Point<float> mouse { -1.0f, -1.0f };
        // Both forms: the collapse (or expand) button and the preview switch, its square and, when
        // there is room, its label (the switch's press area is their union).
        bool collapsed = false, previewOn = true;
        juce::Rectangle<float> collapseButton, previewToggle, previewSquare, previewLabel;
        // Collapsed: the family, chord and inversion steppers (values 0, 1, 2), or the one
        // "Patterns" chip (value -1).
        std::vector<Chip> steppers;
        bool isEmpty() const noexcept { return panel.isEmpty(); }
    };

    // Widths of a family tab, a chord chip and "+ Create": the label at its font (scaled) plus an
    // unscaled constant.
    float familyTabWidth (const juce::String&, float scale);
    float chordChipWidth (const juce::String&, float scale);
    float createChipWidth (float scale);
    // Rows the widths take, wrapped at 348 s with 5 s between chips (at least 1).
    int countChipRows (const std::vector<float>& widths, float scale);
    // The chip rows every family's chords and "+ Create" take at most.
    int chordPaletteRowCount (const Inputs&);

    Layout layout (const Inputs&);
    void paint (juce::Graphics&, const Layout&, const ChordSelection&, juce::Colour accent);

    // The painters of the collapsed form and of the switch, reading the rectangles the layout
    // placed. The collapsed bar: grip, steppers (the chord's in the accent), separator, switch and
    // expand button.
    void drawCollapsedStampBar (juce::Graphics&, const Layout&, juce::Colour accent);
    // The open panel's switch: the glyph and, when it fits, "CHORD PREVIEW" or "PREVIEW OFF".
    void drawChordPreviewSwitch (juce::Graphics&, const Layout&, juce::Colour accent);
    // A speaker with sound waves while the preview is on, crossed out while it is off.
    void drawChordPreviewGlyph (juce::Graphics&, juce::Rectangle<float>, bool previewOn, juce::Colour accent,
                                juce::Point<float> mouse);
    // A square button with its top-right corner cut: an outlined box to expand, a bar to collapse.
    void drawCornerCutButton (juce::Graphics&, juce::Rectangle<float>, float scale, bool expand, juce::Point<float> mouse);

    // A press inside the panel, with the chord choice changed as the press asks.
    enum class Press
    {
        none,      // outside the panel
        consumed,  // inside, on nothing that reacts
        tab,
        header,    // starts a panel drag
        family,
        chord,
        inversion,
        option,    // Arp, Bass, the bass position, "Include Bass in Arp"
        gate,      // starts a gate drag
        createChip,
        auditionKey,  // the button toggles waiting for a key
        auditionReset, // back to the default key
        collapse,     // the collapse or expand button
        previewToggle, // the chord preview switch
        stepper       // a collapsed stepper; stepperHit says which (0 family, 1 chord, 2 inversion)
    };
    Press press (const Layout&, juce::Point<float>, ChordSelection&, int& tab,
                 const std::function<const std::vector<ChordType>& (int family)>& familyChords,
                 int* stepperHit = nullptr);
    // The gate at an x on the track: 0.05..1.0.
    double gateAt (const Layout&, float x) noexcept;
} // namespace quillotone::stamppanel
