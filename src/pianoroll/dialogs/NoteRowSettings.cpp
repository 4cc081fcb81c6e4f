/*
 * Gives one row of the piano roll a name and a colour and carries the choice over to the notes.
 * The dialog edits its own copy and reports through callbacks, which open connects to the
 * functions in rowsettings. Those share the roll's row settings: the map of rows, the one open
 * dialog and its note number. Applying updates the map, the key column and the processor,
 * recolours the row's notes if asked, and then schedules the close, because the dialog's own
 * handler is still running at that point. Buttons and swatches are painted rectangles, recomputed
 * before each paint, mouse move and press.
 */
#include "pianoroll/dialogs/NoteRowSettings.h"

#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/menus/RollMenus.h"
#include "ui/UiScale.h"
#include "pianoroll/core/PitchNames.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"
#include "settings/ThemeColours.h"
#include "ui/StandardCursors.h"
#include "ui/StyleFonts.h"

namespace quillotone
{
    // A swatch's index is also its index here. layoutControls places six to a row, so a longer
    // list would add rows and need a taller panel than heightFor allows.
    const std::array<juce::uint32, 12> noteRowPalette { 0xFF22C55E, 0xFF3B82F6, 0xFFEF4444, 0xFFF59E0B, 0xFF8B5CF6, 0xFF06B6D4,
                                                        0xFFEC4899, 0xFFF97316, 0xFFFBBF24, 0xFFA855F7, 0xFF14B8A6, 0xFFE11D48 };

    namespace
    {
        const juce::juce_wchar checkMark = 0x2713;

        // The accent's red, green and blue times k (truncated), its alpha kept.
        juce::Colour accentTimes (float k)
        {
            const auto a = juce::Colour (PianoColors::accent());
            // With k = 0.909 a channel of 34 becomes 30.9 and is cut to 30. The callers pass
            // factors below 1, so each product fits the byte.
            return juce::Colour ((juce::uint8) (a.getRed() * k), (juce::uint8) (a.getGreen() * k), (juce::uint8) (a.getBlue() * k), a.getAlpha());
        }

        // A painted button: a vertical gradient, an optional highlight line along its top, an
        // outline and its centred text.
        void paintButton (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour top, juce::Colour bottom, juce::uint32 highlight,
                          juce::Colour outline, float outlineWidth, const juce::String& text, juce::Colour textColour, float s)
        {
            g.setGradientFill (juce::ColourGradient (top, 0.0f, r.getY(), bottom, 0.0f, r.getBottom(), false));
            g.fillRoundedRectangle (r, 4.0f * s);
            // Zero means no highlight line, as for Clear and Cancel.
            if (highlight != 0)
            {
                g.setColour (juce::Colour (highlight));
                // Inset by the corner radius on both sides, so the line does not stick out past
                // the rounded corners.
                g.fillRect (juce::Rectangle<float> (r.getX() + 4.0f * s, r.getY(), r.getWidth() - 8.0f * s, 1.0f * s));
            }
            g.setColour (outline);
            g.drawRoundedRectangle (r, 4.0f * s, outlineWidth);
            drawTextWithMarks (g, text, juraSemiBoldFont (11.0f), textColour, r, juce::Justification::centred);
        }
        // Where the buttons and, while Auto Color is on, the swatches are for the panel's size now.
        // Paint draws from it and every press reads it afresh: a press right after Auto Color grew
        // the panel must not land on where Clear was before.
        void layoutControls (CustomNoteSettingsDialog& d)
        {
            const float s = currentUiScaleFactor(), w = (float) d.getWidth(), h = (float) d.getHeight();
            d.autoColourButton = { 16.0f * s, 103.0f * s, 90.0f * s, 22.0f * s };
            // Emptied on each call, since this runs again and again and would otherwise keep
            // adding swatches. With Auto Color off the list stays empty.
            d.swatches.clear();
            if (d.isAutoColour())
                for (int i = 0; i < (int) noteRowPalette.size(); ++i)
                    d.swatches.push_back ({ 16.0f * s + (float) (i % 6) * 24.0f * s, 156.0f * s + (float) (i / 6) * 24.0f * s, 20.0f * s, 20.0f * s });
            // Measured from the bottom edge, so the buttons follow the panel height. At scale 1
            // they start at 148 in the 190 high panel and at 218 in the 260 high one, below the
            // swatches that end at 200.
            const float y = h - 28.0f * s - 14.0f * s;
            d.clearButton = { 16.0f * s, y, 60.0f * s, 28.0f * s };
            d.cancelButton = { w - 16.0f * s - 65.0f * s, y, 65.0f * s, 28.0f * s };
            // Placed from Cancel's left edge. At scale 1 and a width of 300, Cancel starts at 219
            // and Apply at 219 - 6 - 70 = 143.
            d.applyButton = { d.cancelButton.getX() - 6.0f * s - 70.0f * s, y, 70.0f * s, 28.0f * s };
        }
    } // namespace

    CustomNoteSettingsDialog::CustomNoteSettingsDialog (int noteNumber, const juce::String& noteLabel, const CustomNoteRowSettings& current)
        : note (noteNumber), label (noteLabel), colour (current.autoCol != 0 ? current.colA : defaultColour), autoColour (current.autoCol != 0)
    {
        nameBox.setText (current.name, false);
        nameBox.setFont (juraMediumFont (12.0f));
        nameBox.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xFF0A1020));
        nameBox.setColour (juce::TextEditor::textColourId, juce::Colours::white);
        nameBox.setColour (juce::TextEditor::outlineColourId, juce::Colour (0xFF334155));
        nameBox.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (PianoColors::accent()));
        nameBox.setTextToShowWhenEmpty ("leave empty for default", juce::Colour (0xFF475569));
        addAndMakeVisible (nameBox);
    }

    float CustomNoteSettingsDialog::scale() const { return currentUiScaleFactor(); }

    // Does nothing when the state is already right, so the owner is told only of real changes. The
    // flag is set before the callback, so code that runs from it sees the new state.
    void CustomNoteSettingsDialog::setAutoColour (bool on)
    {
        if (on == autoColour)
            return;
        autoColour = on;
        if (onAutoColourChanged)
            onAutoColourChanged (on);
        // Covers the case where no callback changes the size. When one does, JUCE calls resized by
        // itself.
        resized();
        repaint();
    }

    void CustomNoteSettingsDialog::setColour (juce::Colour c)
    {
        colour = c.getARGB();
        repaint();
    }

    void CustomNoteSettingsDialog::apply()
    {
        // The name is trimmed, so one made only of spaces counts as empty. With auto colour off as
        // well, applyResult then removes the row.
        if (onApply)
            onApply ({ nameBox.getText().trim(), autoColour, colour, false });
    }

    // Uses the same callback as apply, with the last flag set. That flag alone makes applyResult
    // drop the row, whatever is in the name box at the time.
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

    // Places only the name box, the one real child component. The painted controls get their
    // places from layoutControls.
    void CustomNoteSettingsDialog::resized()
    {
        const float s = scale();
        nameBoxTop = 72.0f * s;
        nameBox.setBounds ((int) (16.0f * s), (int) nameBoxTop, getWidth() - (int) (32.0f * s), (int) (24.0f * s));
    }

    void CustomNoteSettingsDialog::paint (juce::Graphics& g)
    {
        // Refreshes the rectangles before anything below draws from them.
        layoutControls (*this);
        const float s = scale(), w = (float) getWidth(), h = (float) getHeight();
        const auto accent = juce::Colour (PianoColors::accent());
        const auto bounds = getLocalBounds().toFloat();

        g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF0C1422), 0.0f, 0.0f, juce::Colour (0xFF060A12), 0.0f, h, false));
        g.fillRoundedRectangle (bounds, 4.0f * s);
        g.setColour (juce::Colour (0x18FFFFFFu));
        g.fillRect (juce::Rectangle<float> (4.0f * s, 0.0f, w - 8.0f * s, 1.0f * s));
        g.setColour (juce::Colour (0xFF334155));
        g.drawRoundedRectangle (bounds.reduced (s * 0.5f), 4.0f * s, s);

        g.setColour (juce::Colours::white);
        g.setFont (juraBoldFont (14.0f));
        g.drawText ("Note Settings", juce::Rectangle<float> (16.0f * s, 14.0f * s, w - 32.0f * s, 18.0f * s), juce::Justification::centredLeft, true);
        g.setColour (accent);
        g.setFont (juraMediumFont (11.0f));
        g.drawText (label + "  (MIDI " + juce::String (note) + ")", juce::Rectangle<float> (16.0f * s, 34.0f * s, w - 32.0f * s, 14.0f * s),
                    juce::Justification::centredLeft, true);
        g.setColour (accent.withAlpha (0.3f));
        g.fillRect (juce::Rectangle<float> (16.0f * s, 56.0f * s, w - 32.0f * s, 1.0f * s));

        const auto captionFont = juraSemiBoldFont (11.0f);
        g.setColour (juce::Colour (0xFF94A3B8));
        g.setFont (captionFont);
        g.drawText ("Custom Name",
                    juce::Rectangle<float> (16.0f * s, std::max (nameBoxTop - 15.0f * s, 58.0f * s),
                                            captionFont.getStringWidthFloat ("Custom Name") + 6.0f * s, 14.0f * s),
                    juce::Justification::centredLeft, false);

        if (autoColour)
            paintButton (g, autoColourButton, accentTimes (0.909f), accentTimes (0.714f), 0x30FFFFFF, accentTimes (0.667f), 0.8f * s,
                         "Auto Color ON", juce::Colours::white, s);
        else
            paintButton (g, autoColourButton, juce::Colour (0xE0080C14), juce::Colour (0xF0040810), 0x15FFFFFF, juce::Colour (0xFF475569),
                         0.8f * s, "Auto Color", juce::Colour (0xFF94A3B8), s);

        if (autoColour)
        {
            g.setColour (juce::Colour (0xFF94A3B8));
            g.setFont (juraSemiBoldFont (10.0f));
            g.drawText ("Color", juce::Rectangle<float> (16.0f * s, 136.0f * s, 80.0f * s, 16.0f * s), juce::Justification::centredLeft, false);
            for (int i = 0; i < (int) swatches.size(); ++i)
            {
                const auto r = swatches[(size_t) i];
                g.setColour (juce::Colour (noteRowPalette[(size_t) i]));
                g.fillRoundedRectangle (r, 3.0f * s);
                // Compares the full ARGB value, so a colour that is not in the palette leaves
                // every swatch without a ring or tick.
                if (noteRowPalette[(size_t) i] == colour)
                {
                    g.setColour (juce::Colours::white);
                    g.drawRoundedRectangle (r.expanded (s), 4.0f * s, 2.0f * s);
                    drawTextWithMarks (g, juce::String::charToString (checkMark), juraSemiBoldFont (11.0f), juce::Colours::white, r,
                                       juce::Justification::centred);
                }
            }
        }

        paintButton (g, clearButton, juce::Colour (0xFF1A0A0A), juce::Colour (0xFF100808), 0, juce::Colour (0x66EF4444), 0.8f * s, "Clear",
                     juce::Colour (0xFFFCA5A5), s);
        paintButton (g, cancelButton, juce::Colour (0xFF0A0E18), juce::Colour (0xFF050810), 0, juce::Colour (0xFF475569), 0.8f * s, "Cancel",
                     juce::Colour (0xFF94A3B8), s);
        paintButton (g, applyButton, accentTimes (0.909f), accentTimes (0.714f), 0x2EFFFFFF, accentTimes (0.667f), 0.8f * s,
                     juce::String::charToString (checkMark) + " Apply", juce::Colours::white, s);
    }

    // Reads the rectangles as they were last laid out and cannot refresh them, being const, so the
    // caller runs layoutControls first.
    bool CustomNoteSettingsDialog::overClickable (juce::Point<float> p) const
    {
        if (autoColourButton.contains (p) || applyButton.contains (p) || cancelButton.contains (p) || clearButton.contains (p))
            return true;
        if (autoColour)
            for (const auto& r : swatches)
                if (r.contains (p))
                    return true;
        return false;
    }

    void CustomNoteSettingsDialog::mouseMove (const juce::MouseEvent& e)
    {
        layoutControls (*this);
        setMouseCursor (standardCursor (overClickable (e.position) ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor));
    }

    void CustomNoteSettingsDialog::mouseDown (const juce::MouseEvent& e)
    {
        layoutControls (*this);
        const auto p = e.position;
        if (autoColourButton.contains (p))
            return setAutoColour (!autoColour);
        // Swatches react only while they are shown. The loop checks both sizes because the index
        // is used in both lists.
        if (autoColour)
            for (size_t i = 0; i < swatches.size() && i < noteRowPalette.size(); ++i)
                if (swatches[i].contains (p))
                {
                    colour = noteRowPalette[i];
                    repaint();
                    return;
                }
        // Each of these may lead the roll to close this dialog: nothing of it is touched after.
        if (applyButton.contains (p))
            return apply();
        if (clearButton.contains (p))
            return clear();
        if (cancelButton.contains (p))
            return cancel();
    }

    namespace rowsettings
    {
        namespace
        {
            // The extra 70 scaled pixels hold the "Color" caption and two rows of swatches. At
            // scale 1.5 the heights are 390 and 285.
            int heightFor (bool autoColourOn, float scale) { return juce::roundToInt ((autoColourOn ? 260.0f : 190.0f) * scale); }

            // Centres the panel on y, then keeps it below the top of the note area or 4 pixels
            // above the roll's bottom edge. With y = 300, a height of 190 and a roll 380 high, 205
            // is wanted and 380 - 190 - 4 = 186 is used.
            int placeY (PianoRollEditor& roll, float y, int height)
            {
                const int top = roll.getView().noteAreaTop;
                const int wanted = (int) y - height / 2;
                if (wanted < top)
                    return top;
                return std::min (roll.getHeight() - height - 4, wanted);
            }

            // Destroys the dialog at once, so it must not run from one of the dialog's own
            // callbacks; closeAsync is for those. With no dialog open it only resets the note
            // number and repaints.
            void closeNow (PianoRollEditor& roll)
            {
                auto& host = roll.getRowSettings();
                if (host.dialog != nullptr)
                {
                    // Detached from the roll before it is deleted, while the pointer is still
                    // valid.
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
            // There is one dialog slot, so a dialog open on another row goes first, and its
            // unapplied edits go with it.
            closeNow (roll);
            CustomNoteRowSettings current;
            // A row without an entry starts from default settings, and nothing is added to the map
            // until Apply.
            if (const auto it = host.rows.find (noteNumber); it != host.rows.end())
                current = it->second;
            host.dialog = std::make_unique<CustomNoteSettingsDialog> (noteNumber, formatNoteNameInKey (roll.getKeySpelling(), noteNumber, 0), current);
            host.dialogNote = noteNumber;
            auto* dialog = host.dialog.get();
            // The note number is captured by value, because it is a parameter that is gone when
            // the callback runs. The roll is captured by reference, as it holds the dialog and
            // outlives it.
            dialog->onApply = [&roll, noteNumber] (const CustomNoteSettingsDialog::Result& r) { applyResult (roll, noteNumber, r); };
            dialog->onCancel = [&roll] { closeAsync (roll); };
            dialog->onAutoColourChanged = [&roll] (bool on) { resize (roll, on); };
            const float scale = currentUiScaleFactor();
            const int h = heightFor (current.autoCol != 0, scale);
            dialog->setBounds (roll.getView().keyColumnWidth + 4, placeY (roll, y, h), juce::roundToInt (300.0f * scale), h);
            // addChildComponent leaves visibility as it is, unlike addAndMakeVisible, so the
            // dialog has to be made visible separately.
            dialog->setVisible (true);
            roll.addChildComponent (dialog);
            // JUCE can give keyboard focus only to a component that is on screen.
            if (roll.isShowing())
                dialog->grabKeyboardFocus();
        }

        void applyResult (PianoRollEditor& roll, int noteNumber, const CustomNoteSettingsDialog::Result& r)
        {
            auto& host = roll.getRowSettings();
            // An empty name without auto colour says nothing about the row, so it is treated like
            // Clear. Erasing a note that has no entry does nothing.
            if (r.clear || (r.name.isEmpty() && !r.autoColour))
                host.rows.erase (noteNumber);
            else
                host.rows[noteNumber] = { r.name, r.autoColour ? 1 : 0, r.colour };
            // Comes after the map change, since the width is computed from the names now in it.
            // Removing the longest name can make the column narrower.
            updateKeyColumnWidth (roll);
            if (auto* p = roll.getProcessor())
                p->getCustomNoteRows() = host.rows;
            // Only auto colour touches existing notes. Clearing a row or saving just a name leaves
            // their colours as they are.
            if (r.autoColour && !r.clear)
            {
                auto& sequence = roll.getSequence();
                // Taken before the first edit, so the saved state still has the old colours and
                // one undo covers the whole row.
                sequence.pushUndoState();
                {
                    ModelBatch batch (sequence);
                    for (const auto& n : roll.getLocalNotes())
                        if (n.noteNumber == noteNumber)
                            sequence.editNote (n.id, [&r] (NoteData& d)
                                               {
                                                   d.customColours = true;
                                                   // Both colours become the same and the stops are
                                                   // emptied, so nothing of an earlier blend is left in
                                                   // the note.
                                                   d.colourA = d.colourB = r.colour;
                                                   d.colourStops.clear();
                                                   d.designDefault = false;
                                               });
                }
                // The loop reads the roll's own notes but edits the sequence by id, so the roll
                // has to be brought up to date afterwards.
                roll.resyncFromSequence();
            }
            // This runs inside the dialog's onApply, so deleting the dialog here would destroy the
            // object whose method is still executing.
            closeAsync (roll);
        }

        // Gives a single note the colour of its row. A row with no entry or with auto colour off
        // leaves the note as it is.
        void applyRowColour (const std::map<int, CustomNoteRowSettings>& rows, NoteSequence& sequence, int noteId, int noteNumber)
        {
            const auto it = rows.find (noteNumber);
            if (it != rows.end() && it->second.autoCol != 0)
                sequence.setNoteColours (noteId, it->second.colA, it->second.colA);
        }

        // Called when Auto Color is switched. The left edge and width stay, and the panel moves up
        // only if the new height would not fit. In a roll 400 high, a panel at 200 growing to 260
        // moves to 400 - 260 - 4 = 136. Shrinking back leaves it at 136.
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
            // Only the dialog open now: one opened on another row before this runs stays.
            juce::Component::SafePointer<PianoRollEditor> safe (&roll);
            juce::Component::SafePointer<juce::Component> which (roll.getRowSettings().dialog.get());
            juce::MessageManager::callAsync ([safe, which]
                                             {
                                                 // If two closes are queued for the same dialog, the
                                                 // first deletes it and the second finds which null.
                                                 if (safe != nullptr && which != nullptr && safe->getRowSettings().dialog.get() == which.getComponent())
                                                     closeNow (*safe);
                                             });
        }
    } // namespace rowsettings
} // namespace quillotone
