/*
 * Drives the dialog by handing it mouse events directly and reading what its callbacks report.
 * Panel owns a dialog, records its Apply, Cancel and Auto Color calls, and stands in for the roll
 * by resizing it when the switch changes. Tests read the button and swatch rectangles from the
 * dialog just before each press, since they move with the panel's height. The last test opens the
 * dialog through a real roll instead, and reads the outcome from the host's rows, the processor's
 * rows and the host's dialog pointer.
 */
#include "pianoroll/RollRig.h"
#include "pianoroll/dialogs/NoteRowSettings.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"
#include "support/ComponentPictures.h"
#include "support/PostedCalls.h"
#include "ui/UiScale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

// The row settings panel on its own and on a roll: what Apply and Clear return, which colour it
// opens with, the palette only while Auto Color is on, its check mark, and that it takes no keys.
// Presses land where the panel painted its buttons and swatches.

using namespace quillotone;

namespace
{
    // What the panel shows while Auto Color was stored as off, and what Clear hands back.
    constexpr juce::uint32 green = 0xFF22C55E;

    struct Panel
    {
        // The starting height must match the stored switch, as onAutoColourChanged reports only
        // later changes: at scale 1 the panel is 300 by 260 with Auto Color on and 300 by 190 with
        // it off. The callbacks capture this, so a Panel has to stay where it was built.
        explicit Panel (const CustomNoteRowSettings& stored = {}) : dialog (60, "C5", stored)
        {
            const float s = currentUiScaleFactor();
            dialog.setSize (juce::roundToInt (300.0f * s), juce::roundToInt ((stored.autoCol != 0 ? 260.0f : 190.0f) * s));
            dialog.onApply = [this] (const CustomNoteSettingsDialog::Result& r) { result = r; };
            dialog.onCancel = [this] { ++cancels; };
            dialog.onAutoColourChanged = [this] (bool on)
            {
                toggles.push_back (on);
                // As the roll does: the panel's height follows the switch.
                dialog.setSize (dialog.getWidth(), juce::roundToInt ((on ? 260.0f : 190.0f) * currentUiScaleFactor()));
            };
            // Lays out the buttons before the first press asks for their rectangles.
            paint();
        }
        juce::Image paint() { return testenv::paintInto (dialog); }
        // A click without movement: down and up share one event at the same point. Pass false for
        // thenPaint to send the next press before the panel has painted its new state.
        void press (juce::Point<float> p, bool thenPaint = true)
        {
            const auto now = juce::Time::getCurrentTime();
            const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), p, juce::ModifierKeys::leftButtonModifier, 0.0f,
                                      0.0f, 0.0f, 0.0f, 0.0f, &dialog, &dialog, now, p, now, 1, false);
            dialog.mouseDown (e);
            dialog.mouseUp (e);
            if (thenPaint)
                paint();
        }
        CustomNoteSettingsDialog dialog;
        // Empty until Apply or Clear reports, which tells "no answer" apart from an answer with an
        // empty name.
        std::optional<CustomNoteSettingsDialog::Result> result;
        int cancels = 0;
        std::vector<bool> toggles;
    };

    // Bright, nearly white pixels inside an area: the check mark and outline of a picked swatch.
    int whitePixels (const juce::Image& image, juce::Rectangle<float> area)
    {
        int n = 0;
        for (int y = (int) area.getY(); y < (int) area.getBottom(); ++y)
            for (int x = (int) area.getX(); x < (int) area.getRight(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                // The darkest channel decides, so a strong colour does not count as white: the
                // green above has 34, 197 and 94, and its 34 fails the test.
                n += std::min ({ c.getRed(), c.getGreen(), c.getBlue() }) > 180 ? 1 : 0;
            }
        return n;
    }
} // namespace

TEST (NoteRowSettingsPanel, ApplyAndClearReturnWhatThePanelHolds)
{
    {
        SCOPED_TRACE ("a name of spaces");
        Panel p;
        p.dialog.setName ("   ");
        p.press (p.dialog.applyButton.getCentre());
        ASSERT_TRUE (p.result.has_value());
        EXPECT_EQ (p.result->name, juce::String());
        EXPECT_FALSE (p.result->autoColour);
        EXPECT_EQ (p.result->colour, green);
        // Clear returns the same empty name, switch and colour as this Apply; only this flag tells
        // the two apart.
        EXPECT_FALSE (p.result->clear);
    }
    {
        SCOPED_TRACE ("a swatch picked, then Auto Color off");
        Panel p;
        EXPECT_TRUE (p.dialog.swatches.empty()) << "no palette while Auto Color is off";
        p.press (p.dialog.autoColourButton.getCentre());
        // Stops the test here if the palette is missing, before the lines below index into it.
        ASSERT_EQ (p.dialog.swatches.size(), 12u);
        p.press (p.dialog.swatches[3].getCentre());
        EXPECT_EQ (p.dialog.getColour(), noteRowPalette[3]);
        p.press (p.dialog.autoColourButton.getCentre());
        EXPECT_EQ (p.toggles, (std::vector<bool> { true, false }));
        EXPECT_TRUE (p.dialog.swatches.empty());
        p.dialog.setName ("  Snare ");
        p.press (p.dialog.applyButton.getCentre());
        ASSERT_TRUE (p.result.has_value());
        EXPECT_EQ (p.result->name, "Snare");
        EXPECT_FALSE (p.result->autoColour);
        EXPECT_EQ (p.result->colour, noteRowPalette[3]) << "the picked colour is kept";
    }
    {
        SCOPED_TRACE ("Clear, whatever is on screen");
        // Stored with Auto Color on, so the palette is there from the first paint and swatch 7 can
        // be pressed at once.
        Panel p ({ "Kick", 1, noteRowPalette[5] });
        p.dialog.setName ("Tom");
        p.press (p.dialog.swatches[7].getCentre());
        p.press (p.dialog.clearButton.getCentre());
        ASSERT_TRUE (p.result.has_value());
        EXPECT_EQ (p.result->name, juce::String());
        EXPECT_FALSE (p.result->autoColour);
        EXPECT_EQ (p.result->colour, green);
        EXPECT_TRUE (p.result->clear);
    }
    {
        SCOPED_TRACE ("Cancel");
        Panel p;
        p.press (p.dialog.cancelButton.getCentre());
        EXPECT_EQ (p.cancels, 1);
        EXPECT_FALSE (p.result.has_value());
    }
}

TEST (NoteRowSettingsPanel, OpensGreenUnlessAutoColourIsOnAndTheSwatchAreaIsDeadWhileOff)
{
    // Both rows store the same palette colour; only the switch decides whether the panel opens
    // with it or with green.
    const struct
    {
        int autoCol;
        juce::uint32 shown;
    } rows[] = { { 0, green }, { 1, noteRowPalette[2] } };
    for (const auto& r : rows)
    {
        Panel p ({ "Kick", r.autoCol, noteRowPalette[2] });
        EXPECT_EQ (p.dialog.getColour(), r.shown) << r.autoCol;
        EXPECT_EQ (p.dialog.getNameBox().getText(), "Kick");
        EXPECT_EQ (p.dialog.isAutoColour(), r.autoCol != 0);
    }

    // With Auto Color off, presses where the palette would be fall through to the buttons of the
    // shorter panel and otherwise do nothing.
    Panel p;
    const float s = currentUiScaleFactor();
    int onButtons = 0;
    for (int i = 0; i < 12; ++i)
    {
        // The middle of swatch i in a grid of six columns with a 24 px step. At scale 1, swatch 7
        // is at x = 16 + 24 + 10 = 50 and y = 156 + 24 + 10 = 190, which is already the bottom
        // edge of the short panel, so only the first row can meet the buttons.
        const juce::Point<float> at (16.0f * s + (float) (i % 6) * 24.0f * s + 10.0f * s, 156.0f * s + (float) (i / 6) * 24.0f * s + 10.0f * s);
        const bool onButton = p.dialog.applyButton.contains (at) || p.dialog.cancelButton.contains (at) || p.dialog.clearButton.contains (at);
        onButtons += onButton ? 1 : 0;
        p.press (at);
        // A press on a button is meant to answer, so its record is wiped. What is left for the
        // checks comes from presses beside the buttons.
        if (onButton)
            p.result.reset(), p.cancels = 0;
        EXPECT_FALSE (p.result.has_value()) << i;
    }
    EXPECT_GT (onButtons, 0) << "the first row lies over the buttons";
    EXPECT_LT (onButtons, 12);
    EXPECT_EQ (p.dialog.getColour(), green);
    EXPECT_FALSE (p.dialog.isAutoColour());
    EXPECT_FALSE (p.result.has_value());
    EXPECT_EQ (p.cancels, 0);
    EXPECT_TRUE (p.toggles.empty());

    // No keys of its own: Return in the name box does not apply, Esc does not cancel.
    p.dialog.getNameBox().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    p.dialog.getNameBox().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_FALSE (p.result.has_value());
    EXPECT_EQ (p.cancels, 0);
}

// A quick hand: the swatch pressed right after Auto Color grew the panel, before it painted again,
// is the swatch there now, not the Clear button that was there before.
TEST (NoteRowSettingsPanel, APressBeforeTheNextPaintFindsTheGrownPanelsSwatch)
{
    Panel p ({ "Kick", 0, green });
    const float s = currentUiScaleFactor();
    // Swatch index 2 in the first row: at scale 1 that is x = 16 + 48 + 10 = 74, y = 166.
    const juce::Point<float> thirdSwatch (16.0f * s + 2.0f * 24.0f * s + 10.0f * s, 156.0f * s + 10.0f * s);
    ASSERT_TRUE (p.dialog.clearButton.contains (thirdSwatch)) << "Clear sits there while the panel is short";
    // No paint after either press, so the second one is only right if the switch itself brings the
    // layout up to date.
    p.press (p.dialog.autoColourButton.getCentre(), false);
    p.press (thirdSwatch, false);
    EXPECT_FALSE (p.result.has_value()) << "not cleared";
    EXPECT_EQ (p.dialog.getColour(), noteRowPalette[2]);
}

TEST (NoteRowSettingsPanel, ThePickedSwatchPaintsItsCheckMark)
{
    Panel p ({ {}, 1, green });
    p.press (p.dialog.swatches[4].getCentre());
    const auto image = p.paint();
    testenv::savePng (image, "row-settings-auto-on.png");
    // Leaves out 3 px on each side, so that the outline near the swatch's edge is not taken for
    // the check mark.
    const auto inner = [&] (int i) { return p.dialog.swatches[(size_t) i].reduced (3.0f); };
    EXPECT_GT (whitePixels (image, inner (4)), 2) << "the check mark on the picked swatch";
    // Both neighbours of the picked swatch and the two ends of the palette.
    for (const int other : { 0, 3, 5, 11 })
        EXPECT_EQ (whitePixels (image, inner (other)), 0) << other;

    Panel off;
    testenv::savePng (off.paint(), "row-settings-auto-off.png");
}

TEST (NoteRowSettingsPanel, OnTheRollItIsNamedInTheKeyAndAnEmptyNameWithoutAutoColourErasesTheRow)
{
    QuillotoneAudioProcessor processor;
    rollrig::RollRig rig (1000, 600, &processor);
    AppSettings::instance().pianoKeyUserWidth = 0;
    rig->setScale (true, 5, 0, true); // F major, flats
    rig.paint();
    auto& host = rig->getRowSettings();
    // Written straight into the host's rows, so the dialog opens on a row that already has
    // settings to erase.
    host.rows[70] = { "Low tom", 0, noteRowPalette[1] };
    rig->openNoteRowSettings (70, rig.at (0.0, 70).y);
    auto* dialog = host.dialog.get();
    ASSERT_NE (dialog, nullptr);
    // Note 60 is C5 here, so 70 is ten semitones up in the same octave: Bb5 with flats, where
    // sharps would give A#5.
    EXPECT_EQ (dialog->getNoteLabel(), "Bb5") << "spelled for the key";
    EXPECT_EQ (dialog->getColour(), green) << "a stored colour with Auto Color off opens green";
    rig.savePng (rig->createComponentSnapshot (rig->getLocalBounds()), "row-settings-on-roll.png");

    const int closed = dialog->getHeight();
    testenv::paintInto (*dialog);
    // The roll owns this dialog, so Panel's press cannot be used. It paints after the mouse goes
    // up, even for Apply, and so relies on the dialog outliving its own callback.
    const auto press = [&] (juce::Point<float> p)
    {
        const auto now = juce::Time::getCurrentTime();
        const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), p, juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f,
                                  0.0f, 0.0f, 0.0f, dialog, dialog, now, p, now, 1, false);
        dialog->mouseDown (e);
        dialog->mouseUp (e);
        testenv::paintInto (*dialog);
    };
    press (dialog->autoColourButton.getCentre());
    EXPECT_EQ (dialog->getHeight(), juce::roundToInt (260.0f * currentUiScaleFactor())) << "grown for the palette";
    EXPECT_GT (dialog->getHeight(), closed);
    press (dialog->autoColourButton.getCentre());
    EXPECT_EQ (dialog->getHeight(), closed);

    dialog->setName ("    ");
    press (dialog->applyButton.getCentre());
    // The name is trimmed to nothing and the switch is off, which leaves the row nothing to keep.
    // The entry has to go from both the host's map and the processor's.
    EXPECT_EQ (host.rows.count (70), 0u) << "spaces and Auto Color off erase the row";
    EXPECT_EQ (processor.getCustomNoteRows().count (70), 0u);
    // The host lets go of the dialog in a posted call, so the queue has to run before the pointer
    // is checked. The local dialog pointer must not be used after this.
    ASSERT_TRUE (testenv::runPostedCalls());
    EXPECT_EQ (host.dialog, nullptr);
}
