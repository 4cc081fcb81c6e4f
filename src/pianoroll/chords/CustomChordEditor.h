#pragma once

#include "pianoroll/chords/CustomChords.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

// The custom chord editor the Stamp tool's palette opens over the roll: a name, the intervals
// 0..24 as a two-octave keyboard, whether inversions are allowed, Save and Cancel. The geometry
// serves the painter and the clicks alike; the roll's members (chords/CustomChordEditorRoll.cpp)
// open it, take its clicks and save the list. Message thread.
namespace quillotone::customchords
{
    inline constexpr float panelWidth = 340.0f, panelHeight = 360.0f, titleBarHeight = 28.0f;
    inline constexpr int maxInterval = 24;

    struct EditorState
    {
        bool open = false;
        int editIndex = -1; // the chord being edited, -1 a new one
        juce::String name;
        std::vector<int> intervals { 0 }; // ascending, always with the root 0
        bool allowInversions = true;
        juce::Point<float> dragOffset; // from the centred home position
        bool dragging = false;
        juce::Point<float> dragAnchor;
    };

    // The panel: centred in the roll plus the drag offset, then kept inside the note grid
    // horizontally and inside the roll vertically.
    juce::Rectangle<float> panelBounds (const EditorState&, float rollWidth, float rollHeight, juce::Rectangle<float> gridArea);

    struct Key
    {
        int interval = 0;
        bool black = false;
        juce::Rectangle<float> bounds;
    };
    // The interval keys of a panel, black ones first (they lie over the white ones).
    std::vector<Key> intervalKeys (juce::Rectangle<float> panel);
    juce::Rectangle<float> nameBox (juce::Rectangle<float> panel);
    juce::Rectangle<float> inversionsRow (juce::Rectangle<float> panel);
    juce::Rectangle<float> cancelButton (juce::Rectangle<float> panel);
    juce::Rectangle<float> saveButton (juce::Rectangle<float> panel);

    // A name and at least one interval above the root.
    bool canSave (const EditorState&);
    // Adds or removes an interval (the root stays), keeping the list ascending.
    void toggleInterval (EditorState&, int interval);
    // The key colour: the theme's accent, lightened.
    juce::Colour keyColour (juce::Colour accent);

    // The whole roll dimmed, then the panel.
    void paint (juce::Graphics&, const EditorState&, juce::Rectangle<float> panel, juce::Rectangle<float> roll, juce::Colour accent);
} // namespace quillotone::customchords
