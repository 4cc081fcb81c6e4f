#pragma once

#include "processor/ProcessorRecords.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class PianoRollEditor;
class NoteSequence;

namespace quillotone
{
    // The 12 row colours the dialog offers while Auto Color is on.
    extern const std::array<juce::uint32, 12> noteRowPalette;

    // One row's settings: "Note Settings" with the row's note, its "Custom Name" box, the "Auto
    // Color" button and, while that is on, the palette; "Clear", "Cancel" and "Apply". Only the name
    // box is a child: everything else is painted, with its rectangles recorded for the presses. It
    // has no keys of its own and never closes itself (the roll does). Message thread.
    class CustomNoteSettingsDialog : public juce::Component
    {
    public:
        struct Result
        {
            juce::String name; // trimmed; empty means the row's own name
            bool autoColour = false;
            juce::uint32 colour = 0xFF22C55E;
            bool clear = false;
        };
        static constexpr juce::uint32 defaultColour = 0xFF22C55E;

        // The colour shown is the stored one only when the row has Auto Color on; else the default.
        CustomNoteSettingsDialog (int noteNumber, const juce::String& noteLabel, const CustomNoteRowSettings& current);

        std::function<void (const Result&)> onApply;
        std::function<void()> onCancel;
        std::function<void (bool on)> onAutoColourChanged;

        // What the painted buttons do (tests may call them directly too).
        void apply();
        void clear();
        void cancel();
        void setName (const juce::String& name) { nameBox.setText (name, false); }
        // Auto Color switched as its button does (onAutoColourChanged on a change).
        void setAutoColour (bool on);
        void setColour (juce::Colour c);
        bool isAutoColour() const noexcept { return autoColour; }
        juce::uint32 getColour() const noexcept { return colour; }
        juce::TextEditor& getNameBox() noexcept { return nameBox; }
        const juce::String& getNoteLabel() const noexcept { return label; }

        // Recorded by paint: the buttons and, while Auto Color is on, the 12 swatches.
        juce::Rectangle<float> autoColourButton, applyButton, cancelButton, clearButton;
        std::vector<juce::Rectangle<float>> swatches;

        void paint (juce::Graphics&) override;
        void resized() override;
        void mouseMove (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;

    private:
        float scale() const;
        bool overClickable (juce::Point<float>) const;

        int note;
        juce::String label;
        juce::uint32 colour;
        bool autoColour;
        float nameBoxTop = 72.0f;
        juce::TextEditor nameBox;
    };

    // The roll's side of the dialog: its row settings, opening and placing the dialog, resizing it
    // with its colour section, applying its result (key column, processor copy, the row's notes in one
    // undo step) and closing it later through a weak reference. Owned by the roll; message thread.
    struct NoteRowSettingsHost
    {
        std::map<int, CustomNoteRowSettings> rows;
        std::unique_ptr<CustomNoteSettingsDialog> dialog;
        int dialogNote = -1;
    };

    namespace rowsettings
    {
        void open (PianoRollEditor&, int noteNumber, float y);
        void applyResult (PianoRollEditor&, int noteNumber, const CustomNoteSettingsDialog::Result&);
        // The dialog's height follows Auto Color: 260 (on) or 190 (off) times the interface scale.
        void resize (PianoRollEditor&, bool autoColourOn);
        void closeAsync (PianoRollEditor&);
        // The key column's width for the row names (46 and up; a user width wins).
        void updateKeyColumnWidth (PianoRollEditor&);
        // A new note on a row whose colour is switched on takes that colour as both of its own
        // (its colour stops and design default cleared); any other row leaves it as it is.
        void applyRowColour (const std::map<int, CustomNoteRowSettings>& rows, NoteSequence& sequence, int noteId, int noteNumber);
    } // namespace rowsettings
} // namespace quillotone
