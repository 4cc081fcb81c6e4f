#pragma once

#include "pianoroll/stamps/Stamp.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

// The Save as Pattern form drawn over the roll: a 320 × 370 panel centred on it with the title, the
// stamp's miniature, the name field (a real text editor the roll owns), the library's tags as chips
// with "+ Add", the chosen tags, the summary and the two notes, a failed save's message, and Cancel
// and Save. Sizes are roll pixels (not scaled); the fonts scale themselves. One layout serves the
// painter and the presses. Message thread.
namespace quillotone::saveform
{
    struct TagChip
    {
        juce::Rectangle<float> bounds;
        juce::String tag;
        bool selected = false;
    };

    struct Layout
    {
        juce::Rectangle<float> roll, panel, title, miniature, nameLabel, nameField, tagsLabel;
        std::vector<TagChip> chips;
        juce::Rectangle<float> addChip, selectedLine, summary, noteLine1, noteLine2, error, cancel, save;
    };

    // The chips are the library's tags; a chip is selected when the pending tags hold it ignoring
    // case (and is then measured in the semibold font).
    Layout layout (float rollWidth, float rollHeight, const juce::StringArray& libraryTags, const juce::StringArray& pendingTags);

    // "2 notes | 3.0 beats | 7st span".
    juce::String summaryText (const Stamp&);

    struct PaintInputs
    {
        Stamp* pending = nullptr; // its miniature is rendered when dirty
        juce::StringArray pendingTags;
        juce::String errorText; // shown above the buttons while not empty
        bool nameEditorShown = true; // else an empty field is drawn in its place
    };
    void paint (juce::Graphics&, const Layout&, const PaintInputs&, juce::Colour accent);

    enum class Press
    {
        outside,
        nameField,
        chip, // chipIndex says which
        add,
        cancel,
        save,
        inside
    };
    Press hitTest (const Layout&, juce::Point<float>, int* chipIndex = nullptr);
} // namespace quillotone::saveform
