// The Set Pitch panel on a roll shown in a real window: the focus reaches its note field only once
// the message loop has run the delayed call, and keys typed there with XTest set the point.

#include "pianoroll/RollRig.h"
#include "pianoroll/menus/SetPitchPanel.h"
#include "support/ShownWindow.h"

#include <gtest/gtest.h>

using namespace quillotone;

// Seeds one note with three pitch points, opens the panel on the middle one, then follows the
// typed name from the field back into the sequence.
TEST (SetPitchWindow, TheNoteFieldTakesTheFocusAfterTheDelayAndTypedKeysApply)
{
    rollrig::RollRig rig {900, 600};
    const int id = rig.addNote (62, 1.0, 2.0);
    {
        // Point values are offsets from the note's own pitch: b's 1.0 on note 62 makes 63, which
        // the field shows as D#5.
        PitchPoint a, b, c;
        b.time = 0.5;
        b.value = 1.0;
        c.time = 1.0;
        rig.sequence.setPitchPoints (id, {a, b, c});
    }
    rig->resyncFromSequence();
    testenv::ShownWindow shown (*rig.roll, "Quillotone set pitch window test");
    ASSERT_TRUE (shown.isReady());
    ASSERT_TRUE (shown.moveTo (shown.x11.screenBounds (shown.xWindow).getCentre()));

    // The pair is the note's id and the point's index, so 1 picks b.
    rig->openSetPitchPanel ({{id, 1}}, {});
    auto& panel = rig->getSetPitchPanel();
    ASSERT_NE (panel.noteField, nullptr);
    EXPECT_FALSE (panel.noteField->hasKeyboardFocus (false)) << "the focus waits for the delayed call";
    ASSERT_TRUE (shown.waitFor ([&] { return panel.noteField != nullptr && panel.noteField->hasKeyboardFocus (false); }));
    EXPECT_EQ (panel.noteField->getText(), "D#5") << "62 + 1";
    EXPECT_EQ (panel.noteField->getHighlightedText(), "D#5") << "all of it selected, so typing replaces it";

    ASSERT_TRUE (shown.typeKey ("e"));
    ASSERT_TRUE (shown.typeKey ("5"));
    // Both letters must have arrived before Return is sent, or a half-typed name could be applied.
    ASSERT_TRUE (shown.waitFor ([&] { return panel.noteField->getText() == "e5"; }));
    testenv::X11Session::savePng (shown.capture(), juce::File (juce::String (testenv::makeTempSubfolder ("set-pitch-window").string()))
                                                       .getChildFile ("set-pitch-typed.png"));
    ASSERT_TRUE (shown.typeKey ("Return"));
    ASSERT_TRUE (shown.waitFor ([&] { return !rig->getPanels().setPitchOpen; }));
    const auto after = *rig.sequence.findNote (id);
    ASSERT_EQ (after.pitchPoints.size(), 3u);
    // E5 is 64, one above D#5, so the stored offset from 62 becomes 2.
    EXPECT_NEAR (after.pitchPoints[1].value, 64.0 - 62.0, 1e-9);
    // Closing the panel nulls the field pointer, while the panel object itself stays readable.
    EXPECT_EQ (panel.noteField, nullptr);
}
