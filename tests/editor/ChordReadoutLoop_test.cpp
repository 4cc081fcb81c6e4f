// The editor's loop takes its chord readouts from the roll: what is held shows as the chord card,
// and while playing the chord at the playhead does.

#include "editor/EditorRig.h"

#include <gtest/gtest.h>

TEST (ChordReadoutLoop, TheStatusBarShowsTheRollsHeldAndPlayheadChords)
{
    edtest::EditorRig rig;
    auto& roll = rig.editor->getPianoRoll();
    auto& bar = rig.editor->headerButtons().status;
    roll.getChords().heldPitches = { 60, 64, 67 };
    rig.editor->runLoopTickForTests();
    EXPECT_TRUE (bar.isChordCard());
    EXPECT_EQ (bar.getShownText(), "Chord: Cmaj  |  Notes: C5 E5 G5");

    roll.getChords().heldPitches.clear();
    rig.editor->runLoopTickForTests();
    EXPECT_FALSE (bar.getShownText().startsWith ("Chord:")) << "nothing held, no card";

    auto& sequence = roll.getSequence();
    for (int n : { 57, 60, 64 })
        sequence.addNote (n, 0.0, 8.0);
    roll.resyncFromSequence();
    rig.processor.startInternalTransport();
    for (int i = 0; i < 16; ++i) // the playhead chord is asked every 15 ticks
        rig.editor->runLoopTickForTests();
    EXPECT_TRUE (bar.isChordCard());
    EXPECT_TRUE (bar.getShownText().startsWith ("Chord: Amin")) << bar.getShownText();
    rig.processor.stopInternalTransport();
}
