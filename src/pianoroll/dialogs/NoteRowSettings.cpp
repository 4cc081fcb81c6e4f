#include "pianoroll/dialogs/NoteRowSettings.h"

#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/menus/RollMenus.h"
#include "ui/UiScale.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"

namespace quillotone
{
    namespace
    {
        constexpr juce::uint32 defaultColour = 0xFF22C55E;
        const juce::Colour panel (0xFF0F172A), edge (0xFF475569), text (0xFFE2E8F0);
    } // namespace

    CustomNoteSettingsDialog::CustomNoteSettingsDialog (int noteNumber, const juce::String& noteName, const CustomNoteRowSettings& current)
        : note (noteNumber), title ("Note Settings  -  " + noteName), colour (current.colA)
    {
        for (auto* label : { &nameLabel, &colourLabel })
        {
            label->setColour (juce::Label::textColourId, text);
            addAndMakeVisible (*label);
        }
        nameEditor.setText (current.name, false);
        nameEditor.setTextToShowWhenEmpty (noteName, juce::Colours::grey);
        nameEditor.onReturnKey = [this] { apply(); };
        nameEditor.onEscapeKey = [this] { cancel(); };
        addAndMakeVisible (nameEditor);
        autoColourToggle.setToggleState (current.autoCol != 0, juce::dontSendNotification);
        autoColourToggle.setColour (juce::ToggleButton::textColourId, text);
        autoColourToggle.onClick = [this] { showColourSection (autoColourToggle.getToggleState()); };
        addAndMakeVisible (autoColourToggle);
        swatch.onClick = [this] { showColourSection (!colourSectionShown); };
        swatch.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack); // the colour shows through
        addAndMakeVisible (swatch);
        cancelButton.onClick = [this] { cancel(); };
        clearButton.onClick = [this] { clear(); };
        applyButton.onClick = [this] { apply(); };
        for (auto* b : { &cancelButton, &clearButton, &applyButton })
            addAndMakeVisible (*b);
        colourSectionShown = current.autoCol != 0;
        if (colourSectionShown)
            showColourSection (true);
        setWantsKeyboardFocus (true);
    }

    void CustomNoteSettingsDialog::setAutoColour (bool on)
    {
        autoColourToggle.setToggleState (on, juce::dontSendNotification);
        showColourSection (on);
    }

    void CustomNoteSettingsDialog::showColourSection (bool shown)
    {
        if (shown && picker == nullptr)
        {
            picker = std::make_unique<juce::ColourSelector> (juce::ColourSelector::showColourspace | juce::ColourSelector::showSliders);
            picker->setCurrentColour (colour, juce::dontSendNotification);
            picker->addChangeListener (this);
            addAndMakeVisible (*picker);
        }
        if (picker != nullptr)
            picker->setVisible (shown);
        const bool changed = shown != colourSectionShown;
        colourSectionShown = shown;
        resized();
        if (changed && onColourSectionToggled)
            onColourSectionToggled (shown);
    }

    CustomNoteSettingsDialog::~CustomNoteSettingsDialog()
    {
        if (picker != nullptr)
            picker->removeChangeListener (this);
    }

    void CustomNoteSettingsDialog::changeListenerCallback (juce::ChangeBroadcaster*)
    {
        colour = picker->getCurrentColour();
        repaint();
    }

    void CustomNoteSettingsDialog::setColour (juce::Colour c)
    {
        colour = c;
        if (picker != nullptr)
            picker->setCurrentColour (c, juce::dontSendNotification);
        repaint();
    }

    void CustomNoteSettingsDialog::apply()
    {
        if (picker != nullptr && picker->isVisible())
            colour = picker->getCurrentColour();
        if (onApply)
            onApply ({ nameEditor.getText().trim(), autoColourToggle.getToggleState(), colour.getARGB(), false });
    }

    void CustomNoteSettingsDialog::clear()
    {
        if (onApply)
            onApply ({ {}, false, defaultColour, true });
    }

    void CustomNoteSettingsDialog::cancel()
    {
        if (onCancel)
            onCancel();
    }

    void CustomNoteSettingsDialog::paint (juce::Graphics& g)
    {
        const auto r = getLocalBounds().toFloat().reduced (0.5f);
        g.setColour (panel);
        g.fillRoundedRectangle (r, 6.0f);
        g.setColour (edge);
        g.drawRoundedRectangle (r, 6.0f, 1.0f);
        g.setColour (text);
        g.setFont (juce::Font (15.0f, juce::Font::bold));
        g.drawText (title, getLocalBounds().reduced (12, 0).removeFromTop (30), juce::Justification::centredLeft, true);
        g.setColour (colour);
        g.fillRoundedRectangle (swatch.getBounds().toFloat(), 3.0f);
    }

    void CustomNoteSettingsDialog::resized()
    {
        auto r = getLocalBounds().reduced (12, 8);
        r.removeFromTop (26);
        auto row = r.removeFromTop (26);
        nameLabel.setBounds (row.removeFromLeft (100));
        nameEditor.setBounds (row);
        r.removeFromTop (8);
        row = r.removeFromTop (24);
        colourLabel.setBounds (row.removeFromLeft (50));
        swatch.setBounds (row.removeFromLeft (40).reduced (0, 2));
        row.removeFromLeft (10);
        autoColourToggle.setBounds (row);
        auto buttons = r.removeFromBottom (28);
        const int w = (buttons.getWidth() - 16) / 3;
        cancelButton.setBounds (buttons.removeFromLeft (w));
        buttons.removeFromLeft (8);
        clearButton.setBounds (buttons.removeFromLeft (w));
        buttons.removeFromLeft (8);
        applyButton.setBounds (buttons);
        if (picker != nullptr)
            picker->setBounds (r.reduced (0, 6));
    }

    namespace rowsettings
    {
        namespace
        {
            int heightFor (bool colourShown, float scale) { return juce::roundToInt ((colourShown ? 260.0f : 190.0f) * scale); }

            int placeY (PianoRollEditor& roll, float y, int height)
            {
                const int top = roll.getView().noteAreaTop;
                const int wanted = (int) y - height / 2;
                if (wanted < top)
                    return top;
                return std::min (roll.getHeight() - height - 4, wanted);
            }

            void closeNow (PianoRollEditor& roll)
            {
                auto& host = roll.getRowSettings();
                if (host.dialog != nullptr)
                {
                    roll.removeChildComponent (host.dialog.get());
                    host.dialog.reset();
                }
                host.dialogNote = -1;
                roll.repaint();
            }
        } // namespace

        void updateKeyColumnWidth (PianoRollEditor& roll)
        {
            std::vector<float> widths;
            const juce::Font font (12.0f);
            for (const auto& [note, row] : roll.getRowSettings().rows)
                if (row.name.isNotEmpty())
                    widths.push_back (font.getStringWidthFloat (row.name));
            roll.getView().updateKeyColumnWidth (widths, AppSettings::instance().pianoKeyUserWidth);
        }

        void open (PianoRollEditor& roll, int noteNumber, float y)
        {
            if (noteNumber < 0 || noteNumber > 127)
                return;
            auto& host = roll.getRowSettings();
            closeNow (roll);
            CustomNoteRowSettings current;
            if (const auto it = host.rows.find (noteNumber); it != host.rows.end())
                current = it->second;
            host.dialog = std::make_unique<CustomNoteSettingsDialog> (noteNumber, juce::MidiMessage::getMidiNoteName (noteNumber, true, true, 5), current);
            host.dialogNote = noteNumber;
            auto* dialog = host.dialog.get();
            dialog->onApply = [&roll, noteNumber] (const CustomNoteSettingsDialog::Result& r) { applyResult (roll, noteNumber, r); };
            dialog->onCancel = [&roll] { closeAsync (roll); };
            dialog->onColourSectionToggled = [&roll] (bool shown) { resize (roll, shown); };
            const float scale = currentUiScaleFactor();
            const int h = heightFor (current.autoCol != 0, scale);
            dialog->setBounds (roll.getView().keyColumnWidth + 4, placeY (roll, y, h), juce::roundToInt (300.0f * scale), h);
            dialog->setVisible (true);
            roll.addChildComponent (dialog);
            if (roll.isShowing())
                dialog->grabKeyboardFocus();
        }

        void applyResult (PianoRollEditor& roll, int noteNumber, const CustomNoteSettingsDialog::Result& r)
        {
            auto& host = roll.getRowSettings();
            if (r.clear || (r.name.isEmpty() && !r.autoColour))
                host.rows.erase (noteNumber);
            else
                host.rows[noteNumber] = { r.name, r.autoColour ? 1 : 0, r.colour };
            updateKeyColumnWidth (roll);
            if (auto* p = roll.getProcessor())
                p->getCustomNoteRows() = host.rows;
            if (r.autoColour && !r.clear)
            {
                auto& sequence = roll.getSequence();
                sequence.pushUndoState();
                {
                    ModelBatch batch (sequence);
                    for (const auto& n : roll.getLocalNotes())
                        if (n.noteNumber == noteNumber)
                            sequence.editNote (n.id, [&r] (NoteData& d)
                                               {
                                                   d.customColours = true;
                                                   d.colourA = d.colourB = r.colour;
                                                   d.colourStops.clear();
                                                   d.designDefault = false;
                                               });
                }
                roll.resyncFromSequence();
            }
            closeAsync (roll);
        }

        void applyRowColour (const std::map<int, CustomNoteRowSettings>& rows, NoteSequence& sequence, int noteId, int noteNumber)
        {
            const auto it = rows.find (noteNumber);
            if (it != rows.end() && it->second.autoCol != 0)
                sequence.setNoteColours (noteId, it->second.colA, it->second.colA);
        }

        void resize (PianoRollEditor& roll, bool shown)
        {
            auto* dialog = roll.getRowSettings().dialog.get();
            if (dialog == nullptr)
                return;
            const auto b = dialog->getBounds();
            const int h = heightFor (shown, currentUiScaleFactor());
            const int top = roll.getView().noteAreaTop;
            const int y = b.getY() < top ? top : std::min (roll.getHeight() - h - 4, b.getY());
            dialog->setBounds (b.getX(), y, b.getWidth(), h);
        }

        void closeAsync (PianoRollEditor& roll)
        {
            juce::Component::SafePointer<PianoRollEditor> safe (&roll);
            juce::MessageManager::callAsync ([safe]
                                             {
                                                 if (safe != nullptr)
                                                     closeNow (*safe);
                                             });
        }
    } // namespace rowsettings
} // namespace quillotone
