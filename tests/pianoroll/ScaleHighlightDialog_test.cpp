/*
 * Drives the dialog with hand-made mouse events and compares its fields with the roll's scale
 * state after each step. Host builds a processor and a roll on it, and open() returns a reference
 * to a dialog the roll owns, which must not be used after Done and the posted calls, or after
 * another open(). The helpers repaint after their events, because tests take their next target
 * from the dialog's current layout. Roots count semitones from C; scale 0 is major and 1 natural
 * minor. Brightness lives in the shared AppSettings, so the test that changes it sets it again at
 * its end.
 */
#include "pianoroll/RollRig.h"

#include "pianoroll/core/ScaleQueries.h"
#include "pianoroll/dialogs/ScaleHighlightDialog.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"
#include "support/MessagePump.h"
#include "ui/UiScale.h"

#include <gtest/gtest.h>

// The Scale Highlight dialog on a roll: the key it offers, what reaches the roll live and at Done,
// its size as the highlight switches, the spelling buttons, the brightness and the notes outside
// the key. Presses land on the rectangles the dialog painted.

using namespace quillotone;

namespace
{
    struct Host
    {
        Host() : rig (1200, 800, &processor) { rig.paint(); }
        // Declared before rig, which receives its address: members are built in this order and
        // destroyed in reverse, so the processor outlives the roll.
        QuillotoneAudioProcessor processor;
        rollrig::RollRig rig;

        ScaleHighlightDialog& open()
        {
            rig->openScaleHighlightDialog();
            auto* d = rig->getScaleHighlightDialog();
            EXPECT_NE (d, nullptr);
            paint (*d);
            return *d;
        }
        // Calls the dialog's own paint directly, without its child components, on an image of its
        // present size, since that size changes with the master switch.
        static juce::Image paint (ScaleHighlightDialog& d)
        {
            juce::Image image (juce::Image::ARGB, d.getWidth(), d.getHeight(), true);
            juce::Graphics g (image);
            d.paint (g);
            return image;
        }
        static void press (ScaleHighlightDialog& d, juce::Point<float> p)
        {
            const auto now = juce::Time::getCurrentTime();
            // One event serves for both down and up: its position and mouse-down position are the
            // same point in the dialog's coordinates, with one click and no drag.
            const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), p, juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f,
                                      0.0f, 0.0f, &d, &d, now, p, now, 1, false);
            d.mouseDown (e);
            d.mouseUp (e);
            // A press on Done gets here too, so a dialog that has just closed must stay alive
            // until after mouseUp returns.
            paint (d);
        }
        static void dragOnTrack (ScaleHighlightDialog& d, float fromX, float toX)
        {
            const auto now = juce::Time::getCurrentTime();
            // Both points lie at the track's mid-height, but toX may be far beyond either end,
            // which is how the tests reach the clamping.
            const juce::Point<float> a (fromX, d.brightnessTrack.getCentreY()), b (toX, d.brightnessTrack.getCentreY());
            auto source = juce::Desktop::getInstance().getMainMouseSource();
            d.mouseDown ({ source, a, juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &d, &d, now, a, now, 1, false });
            // Drag and release keep a as the mouse-down position and are marked as dragged; the
            // release carries no button modifier.
            d.mouseDrag ({ source, b, juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &d, &d, now, a, now, 1, true });
            d.mouseUp ({ source, b, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &d, &d, now, a, now, 1, true });
            paint (d);
        }
        // A point on the master switch (its pill sits at the switch column).
        static juce::Point<float> masterSwitch (const ScaleHighlightDialog& d)
        {
            return { d.switchColumnX + 10.0f, d.masterRow.getCentreY() };
        }
        // Modulo 12 the pitches are 9, 0 and 4, the A minor triad. All three also belong to C
        // major, so the longer A is what sets A apart as the root.
        void addAMinorNotes()
        {
            rig.addNote (57, 0.0, 2.0); // A twice as long as C and E
            rig.addNote (60, 2.0, 1.0);
            rig.addNote (64, 3.0, 1.0);
        }
        // Expected heights are written unscaled and multiplied by this factor, so the checks hold
        // at whatever UI scale the settings give.
        float s() const { return uiScaleFactor (AppSettings::instance()); }
    };
} // namespace

TEST (ScaleHighlightDialog, AnUntouchedGuessLeavesTheRollsKeyAndSwitchingOnAcceptsIt)
{
    for (const bool switchOn : { false, true })
    {
        SCOPED_TRACE (switchOn ? "switched on" : "Done at once");
        Host h;
        h.addAMinorNotes();
        // The arguments are highlight, root, scale and flats. Setting a key this way does not
        // count as choosing one, so the dialog may still offer a guess.
        h.rig->setScale (false, 2, 0, false); // D major, highlight off
        auto& d = h.open();
        EXPECT_TRUE (d.guessed);
        EXPECT_EQ (d.root, 9);
        EXPECT_EQ (d.scaleIndex, 1);
        EXPECT_EQ (d.getHeight(), juce::roundToInt (176.0f * h.s()));
        if (switchOn)
        {
            Host::press (d, Host::masterSwitch (d));
            EXPECT_TRUE (d.enabled);
            EXPECT_EQ (d.getHeight(), juce::roundToInt (456.0f * h.s())) << "grown for the controls";
            h.rig.savePng (d.createComponentSnapshot (d.getLocalBounds()), "scale-dialog-on.png");
            EXPECT_LE (d.getBottom(), h.rig->getHeight()) << "and kept inside the roll";
            EXPECT_TRUE (h.rig->getScaleHighlight());
            EXPECT_EQ (h.rig->getScaleRoot(), 9) << "the guess is the roll's key now";
            EXPECT_EQ (h.rig->getScaleMode(), 1);
            EXPECT_TRUE (h.rig->getScaleKeyChosen());
            // Switching off again before Done checks that the key accepted by switching on is not
            // taken back.
            Host::press (d, Host::masterSwitch (d));
            EXPECT_EQ (d.getHeight(), juce::roundToInt (176.0f * h.s())) << "off: small again";
        }
        Host::press (d, d.doneButton.getCentre());
        EXPECT_EQ (h.rig->getScaleHighlightDialog(), nullptr) << "Done closed it";
        testenv::drainPostedCalls();
        // Without the switch the roll keeps D major (2, 0), although the dialog showed root 9;
        // with it, the accepted 9 and 1 stay, even with the highlight off again.
        EXPECT_EQ (h.rig->getScaleRoot(), switchOn ? 9 : 2);
        EXPECT_EQ (h.rig->getScaleMode(), switchOn ? 1 : 0);
        EXPECT_EQ (h.rig->getScaleKeyChosen(), switchOn);
    }
}

TEST (ScaleHighlightDialog, NoNotesNoGuessAndAChosenKeyIsNeverGuessedOver)
{
    Host h;
    h.rig->setScale (false, 4, 3, false);
    auto& d = h.open();
    EXPECT_FALSE (d.guessed) << "an empty pattern";
    EXPECT_EQ (d.root, 4);
    EXPECT_EQ (d.scaleIndex, 3);

    // These notes gave root 9 in the test above, so a root that stays 4 is due to the chosen flag
    // and not to a lack of notes.
    h.addAMinorNotes();
    h.rig->setScaleKeyChosen (true);
    auto& again = h.open();
    EXPECT_EQ (h.rig->getScaleHighlightDialog(), &again) << "a second open replaces the first";
    EXPECT_FALSE (again.guessed) << "the user chose a key once";
    EXPECT_EQ (again.root, 4);
}

TEST (ScaleHighlightDialog, RootAndScaleClicksResetTheSpellingTheButtonsOverrideIt)
{
    Host h;
    h.rig->setScale (true, 0, 0, false);
    auto& d = h.open();
    ASSERT_TRUE (d.enabled);
    const auto rootCell = [&] (int i)
    {
        // Steps along the row 2 px at a time until the dialog's own hit test answers i, then moves
        // 4 px further in, away from the cell's left edge.
        for (float x = 0.0f; x < (float) d.getWidth(); x += 2.0f)
            if (d.rootCellAt ({ x, d.rootRowY + 10.0f }) == i)
                return juce::Point<float> (x + 4.0f, d.rootRowY + 10.0f);
        // A cell that is not found gives a point outside the dialog, so the press lands on no
        // control.
        return juce::Point<float> (-100.0f, -100.0f);
    };
    // The spelling is the root's: a black-key root is written flat when its flat key needs fewer
    // accidentals; a white key and a tie keep the sharp.
    Host::press (d, rootCell (1)); // D flat major: 5 flats against 7 sharps
    EXPECT_EQ (d.root, 1);
    EXPECT_TRUE (d.useFlats);
    EXPECT_EQ (h.rig->getScaleRoot(), 1) << "live on the roll";
    EXPECT_TRUE (h.rig->getScaleFlats());
    Host::press (d, d.sharpButton.getCentre());
    EXPECT_FALSE (d.useFlats) << "the sharp button overrides the key's choice";
    Host::press (d, rootCell (6)); // F sharp against G flat: 6 each, the tie keeps the sharp
    EXPECT_FALSE (d.useFlats);
    Host::press (d, d.flatButton.getCentre());
    EXPECT_TRUE (d.useFlats);
    // Root 6 is already selected here; clicking it again still works the spelling out afresh and
    // drops the flat button's choice.
    Host::press (d, rootCell (6));
    EXPECT_FALSE (d.useFlats) << "a root click resets it";
    Host::press (d, rootCell (3)); // E flat major: 3 flats against 9 sharps
    // Flats are on before the scale click below, so its return to sharps is a visible change.
    EXPECT_TRUE (d.useFlats);
    // The scale grid's second cell is Natural Minor: D sharp minor and E flat minor both need 6,
    // so a scale click takes the sharp again.
    juce::Point<float> minorCell;
    for (float x = 0.0f; x < (float) d.getWidth(); x += 2.0f)
        if (d.scaleCellAt ({ x, d.scaleGridY + 10.0f }) == 1)
        {
            minorCell = { x + 4.0f, d.scaleGridY + 10.0f };
            break;
        }
    Host::press (d, minorCell);
    EXPECT_EQ (d.scaleIndex, 1);
    EXPECT_FALSE (d.useFlats);
    EXPECT_EQ (h.rig->getScaleMode(), 1);
}

TEST (ScaleHighlightDialog, BrightnessReachesThreeAndNoMoreAndIsSavedAtDone)
{
    Host h;
    h.rig->setScale (true, 0, 0, false);
    auto& d = h.open();
    ASSERT_FALSE (d.brightnessTrack.isEmpty());
    Host::dragOnTrack (d, d.brightnessTrack.getX() + 5.0f, d.brightnessTrack.getRight() + 80.0f);
    EXPECT_FLOAT_EQ (d.brightness, 3.0f) << "clamped at the track's end";
    // Checked before Done is pressed: the drag alone already changes the shared setting, while the
    // file is read only after Done.
    EXPECT_FLOAT_EQ (AppSettings::instance().scaleWashBrightness, 3.0f);
    Host::press (d, d.doneButton.getCentre());
    const auto json = juce::JSON::parse (AppSettings::getSettingsFile());
    ASSERT_TRUE (json.isObject());
    // The fallback of -1.0 keeps a missing property from passing as a saved value.
    EXPECT_DOUBLE_EQ ((double) json.getProperty ("scaleWashBrightness", -1.0), 3.0);

    auto& again = h.open();
    // The drag ends 50 px left of the track, so the lower end is clamped as well: 0, not a
    // negative brightness.
    Host::dragOnTrack (again, again.brightnessTrack.getRight() - 2.0f, again.brightnessTrack.getX() - 50.0f);
    EXPECT_FLOAT_EQ (again.brightness, 0.0f);
    // The settings object and its file outlast this test, so 3.0 or 0.0 would otherwise carry over
    // into later ones.
    AppSettings::instance().scaleWashBrightness = 1.0f;
    AppSettings::instance().save();
}

TEST (ScaleHighlightDialog, NotesOutsideTheKeyCountedSnappedAndDeletedFromTheSelection)
{
    Host h;
    h.rig->setScale (true, 0, 0, false); // C major
    const int inKey = h.rig.addNote (60, 0.0, 1.0);
    const int sharp = h.rig.addNote (66, 1.0, 1.0);
    const int other = h.rig.addNote (61, 2.0, 1.0);
    (void) inKey;
    auto& d = h.open();
    // Starts as true so that the false expected below has to be written by the call.
    bool usedSelection = true;
    ASSERT_TRUE (d.countOutOfScale);
    // C major holds the pitch classes 0, 2, 4, 5, 7, 9 and 11. 66 gives 6 and 61 gives 1, both
    // outside; 60 gives 0, so the count is 2.
    EXPECT_EQ (d.countOutOfScale (0, 0, usedSelection), 2);
    EXPECT_FALSE (usedSelection);
    EXPECT_TRUE (d.outOfScaleActionsEnabled);

    // With a selection only the selected notes count, so the C sharp drops out and 1 remains.
    h.rig->getState().selection.noteIds.insert (sharp);
    Host::paint (d);
    EXPECT_EQ (d.countOutOfScale (0, 0, usedSelection), 1);
    EXPECT_TRUE (usedSelection);
    Host::press (d, d.snapButton.getCentre());
    const auto pitchOf = [&] (int id)
    {
        // Finds the note by id, because snapping changes its pitch; -1 means that no note has the
        // id.
        for (const auto& n : h.rig->getLocalNotes())
            if (n.id == id)
                return n.noteNumber;
        return -1;
    };
    // F sharp is one semitone from both F and G, so the check asks only that the result is in the
    // key, not which neighbour was taken.
    EXPECT_TRUE (isPitchInScale (pitchOf (sharp), 0, 0)) << "the selected F sharp moved into the key";
    EXPECT_EQ (pitchOf (other), 61) << "the unselected C sharp stays";

    // In a 19-step grid the section is not there.
    h.rig->getView().edoDivisions = 19;
    auto& edo = h.open();
    EXPECT_FALSE (edo.twelveNoteGrid);
    EXPECT_TRUE (edo.snapButton.isEmpty());
    // Without the section the dialog is 52 units shorter than the full 456.
    EXPECT_EQ (edo.getHeight(), juce::roundToInt (404.0f * h.s()));
}
