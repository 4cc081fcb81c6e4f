#pragma once

#include "processor/ProcessorRecords.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>
#include <map>
#include <memory>

class PianoRollEditor;
class NoteSequence;

namespace quillotone
{
    // One row's settings: "Note Settings" with its "Custom Name", "Color" and "Auto Color", and the
    // buttons "Cancel", "Clear" and "Apply". The colour section (a colour picker) opens with Auto
    // Color or the colour swatch. Message thread.
    class CustomNoteSettingsDialog : public juce::Component, private juce::ChangeListener
    {
    public:
        struct Result
        {
            juce::String name;
            bool autoColour = false;
            juce::uint32 colour = 0xFF22C55E;
            bool clear = false;
        };

        CustomNoteSettingsDialog (int noteNumber, const juce::String& noteName, const CustomNoteRowSettings& current);
        ~CustomNoteSettingsDialog() override;

        std::function<void (const Result&)> onApply;
        std::function<void()> onCancel;
        std::function<void (bool shown)> onColourSectionToggled;

        // What the buttons do (tests press them through these).
        void apply();
        void clear();
        void cancel();
        void setName (const juce::String& name) { nameEditor.setText (name, false); }
        void setAutoColour (bool on);
        void setColour (juce::Colour c);
        bool isColourSectionShown() const noexcept { return colourSectionShown; }

        void paint (juce::Graphics&) override;
        void resized() override;

    private:
        void showColourSection (bool shown);
        void changeListenerCallback (juce::ChangeBroadcaster*) override;

        int note;
        juce::String title;
        juce::Colour colour;
        bool colourSectionShown = false;
        juce::Label nameLabel { {}, "Custom Name" }, colourLabel { {}, "Color" };
        juce::TextEditor nameEditor;
        juce::ToggleButton autoColourToggle { "Auto Color" };
        juce::TextButton swatch, cancelButton { "Cancel" }, clearButton { "Clear" }, applyButton { "Apply" };
        std::unique_ptr<juce::ColourSelector> picker;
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
        void resize (PianoRollEditor&, bool colourSectionShown);
        void closeAsync (PianoRollEditor&);
        // The key column's width for the row names (46 and up; a user width wins).
        void updateKeyColumnWidth (PianoRollEditor&);
        // A new note on a row whose colour is switched on takes that colour as both of its own
        // (its colour stops and design default cleared); any other row leaves it as it is.
        void applyRowColour (const std::map<int, CustomNoteRowSettings>& rows, NoteSequence& sequence, int noteId, int noteNumber);
    } // namespace rowsettings
} // namespace quillotone
