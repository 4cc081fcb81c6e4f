/*
 * Drives the Cut tool as a user would: a key picks it, a drag draws the line across the rows, and
 * the resulting notes are read back from the rig's sequence.
 */
#include "RollRig.h"

#include <gtest/gtest.h>

#include <algorithm>

using rollrig::RollRig;

// The strokes in the roll itself, from the keys and pointer events the framework delivers.

TEST (RollStrokes, TheCutToolSlicesTheNotesALineCrossesAndOneUndoJoinsThem)
{
    RollRig rig;
    rig.addNote (60, 1.0, 4.0);
    rig.addNote (62, 1.0, 4.0);
    rig.addNote (67, 1.0, 4.0); // above the line's reach
    rig.paint();
    ASSERT_TRUE (rig.key (juce::KeyPress ('c')));
    ASSERT_EQ (rig->getState().currentTool, 3) << "c picks the Cut tool";

    // A line from above row 62 to below row 60 at beat 2.5, in eight motion events.
    rig.dragGesture (rig.at (2.5, 63.2), rig.at (2.5, 59.2));
    auto notes = rig.sequence.getNotes();
    ASSERT_EQ (notes.size(), 5u);
    // Sorting by pitch, then start, puts the two pieces of 60 first and the untouched 67 last. The
    // cut at 2.5 splits beats 1 to 5 into lengths 1.5 and 2.5.
    std::sort (notes.begin(), notes.end(), [] (const NoteData& a, const NoteData& b)
               { return std::tie (a.noteNumber, a.startBeat) < std::tie (b.noteNumber, b.startBeat); });
    EXPECT_DOUBLE_EQ (notes[0].startBeat, 1.0);
    EXPECT_DOUBLE_EQ (notes[0].lengthBeats, 1.5);
    EXPECT_DOUBLE_EQ (notes[1].startBeat, 2.5);
    EXPECT_DOUBLE_EQ (notes[1].lengthBeats, 2.5);
    EXPECT_EQ (notes[4].noteNumber, 67);
    EXPECT_DOUBLE_EQ (notes[4].lengthBeats, 4.0);
    rig.savePng (rig.paint(), "cut-two-notes.png");

    // If each cut note were its own undo step, one undo would leave four notes instead of three.
    rig.sequence.undo();
    EXPECT_EQ (rig.sequence.getNoteCount(), 3);
}

TEST (RollStrokes, ACtrlCutTrimsTheRightPiecesAway)
{
    RollRig rig;
    rig.addNote (60, 1.0, 4.0);
    rig.paint();
    rig.key (juce::KeyPress ('c'));
    // The left button is passed along with ctrl because the given modifiers replace the default
    // that holds it. Of beats 1 to 5 only 1 to 3 remain.
    rig.dragGesture (rig.at (3.0, 61.2), rig.at (3.0, 59.2), 6,
                     juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier));
    const auto notes = rig.sequence.getNotes();
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_DOUBLE_EQ (notes[0].startBeat, 1.0);
    EXPECT_DOUBLE_EQ (notes[0].lengthBeats, 2.0);
}
