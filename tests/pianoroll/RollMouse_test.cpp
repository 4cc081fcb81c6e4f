#include "pianoroll/RollRig.h"
#include "processor/QuillotoneAudioProcessor.h"

#include <gtest/gtest.h>

using rollrig::RollRig;

namespace
{
    const auto left = juce::ModifierKeys::leftButtonModifier;

    struct RollMouse : ::testing::Test
    {
        RollRig rig;

        NoteData note (int id) { return *rig.sequence.findNote (id); }
        void frame() { rig.paint(); }
    };
} // namespace

TEST_F (RollMouse, APencilClickDrawsOneSelectedNoteThatOneUndoRemoves)
{
    frame();
    const auto version = rig.sequence.getVersion();
    const auto p = rig.at (4.1, 70);
    rig.press (p);
    rig.release (p);

    const auto notes = rig.sequence.getNotes();
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_EQ (notes[0].noteNumber, 70);
    EXPECT_DOUBLE_EQ (notes[0].startBeat, 4.0);
    EXPECT_EQ (rig.sequence.getVersion(), version + 1);
    EXPECT_EQ (rig->getState().selection.primaryNoteId, notes[0].id);
    EXPECT_TRUE (rig->getState().selection.isSelected (notes[0].id));
    EXPECT_EQ (rig->getMouse().gestures.lastTaker, 53);
    EXPECT_EQ (rig.sequence.getUndoDepth(), 1);

    const auto image = rig.paint();
    rig.savePng (image, "drawn-note.png");
    const auto centre = rig.at (4.3, 70);
    // The note's green (lighter in its selected look) where it was clicked; the grid's grey beside it.
    const auto at = rollrig::pixel (image, centre.x, centre.y);
    EXPECT_GT (at.getGreen(), at.getRed() + 40) << "the drawn note is painted where it was clicked";
    EXPECT_GT (at.getGreen(), at.getBlue() + 30);
    const auto beside = rollrig::pixel (image, rig.at (6.5, 70).x, centre.y);
    EXPECT_LT (std::abs (beside.getGreen() - beside.getRed()), 25);

    rig.sequence.undo();
    EXPECT_EQ (rig.sequence.getNoteCount(), 0);
}

TEST_F (RollMouse, AClickSelectsADragMovesAndBothAreOneUndoStep)
{
    const int id = rig.addNote (70, 4.0, 1.0);
    rig->resyncFromSequence();
    frame();
    const auto p = rig.at (4.5, 70);
    rig.press (p);
    rig.release (p);
    EXPECT_TRUE (rig->getState().selection.isSelected (id));
    EXPECT_EQ (rig.sequence.getUndoDepth(), 0) << "a click changes nothing";

    frame();
    rig.dragGesture (p, rig.at (5.5, 71), 10);
    EXPECT_DOUBLE_EQ (note (id).startBeat, 5.0);
    EXPECT_EQ (note (id).noteNumber, 71);
    EXPECT_EQ (rig->getMouse().gestures.lastDragTaker, 109);
    EXPECT_EQ (rig.sequence.getUndoDepth(), 1);
    rig.sequence.undo();
    EXPECT_DOUBLE_EQ (note (id).startBeat, 4.0);
    EXPECT_EQ (note (id).noteNumber, 70);
}

TEST_F (RollMouse, TheEndEdgeResizesAndTheDrawnLengthFollows)
{
    const int id = rig.addNote (72, 4.0, 1.0);
    rig->resyncFromSequence();
    frame();
    const auto end = rig.at (5.0, 72);
    rig.dragGesture (end + juce::Point<float> (-2.0f, 0.0f), rig.at (6.5, 72), 6);
    EXPECT_DOUBLE_EQ (note (id).lengthBeats, 2.5);
    EXPECT_EQ (rig.sequence.getUndoDepth(), 1);

    // The next drawn note takes that length.
    frame();
    const auto p = rig.at (10.0, 66);
    rig.press (p);
    rig.release (p);
    const auto drawn = rig->getState().selection.primaryNoteId;
    EXPECT_DOUBLE_EQ (note (drawn).lengthBeats, 2.5);
}

TEST_F (RollMouse, APitchPointDragBendsTheCurveAsOneUndoStep)
{
    const int id = rig.addNote (70, 4.0, 2.0);
    rig.sequence.setPitchPoints (id, {{0.0, 0.0}, {0.5, 0.0}, {1.0, 0.0}});
    rig->resyncFromSequence();
    frame();
    rig.dragGesture (rig.at (5.0, 70), rig.at (5.0, 73), 6);
    EXPECT_DOUBLE_EQ (note (id).pitchPoints[1].value, 3.0);
    EXPECT_EQ (rig->getMouse().gestures.lastDragTaker, 110);
    EXPECT_EQ (rig.sequence.getUndoDepth(), 1);
    rig.sequence.undo();
    EXPECT_DOUBLE_EQ (note (id).pitchPoints[1].value, 0.0);
}

TEST_F (RollMouse, HoldToEraseDragOverThreeNotesIsOneUndoStep)
{
    for (int k = 0; k < 3; ++k)
        rig.addNote (70, 4.0 + 2.0 * k, 1.0);
    rig->resyncFromSequence();
    frame();
    bool held = true;
    rig->getMouse().holdEraseKeyDown = [&held] { return held; };
    rig.dragGesture (rig.at (3.5, 70), rig.at (9.5, 70), 4);
    EXPECT_EQ (rig.sequence.getNoteCount(), 0);
    EXPECT_EQ (rig->getMouse().gestures.lastTaker, 4);
    EXPECT_EQ (rig.sequence.getUndoDepth(), 1);
    rig.sequence.undo();
    EXPECT_EQ (rig.sequence.getNoteCount(), 3);
}

TEST_F (RollMouse, PaintProbeWritesTheFileInTheDocumentsFolder)
{
    rig.addNote (70, 4.0, 1.0);
    rig->resyncFromSequence();
    frame();
    juce::String clip;
    rig->getMouse().probeHooks.copyToClipboard = [&clip] (const juce::String& s) { clip = s; };
    rig->getPanels().preferencesOpen = true; // the probe works with a modal open
    const auto mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier
                                          | juce::ModifierKeys::shiftModifier | juce::ModifierKeys::altModifier);
    rig.press (rig.at (4.5, 70), mods);
    rig.release (rig.at (4.5, 70));

    const auto file = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                          .getChildFile ("Quillotone")
                          .getChildFile ("paint_probe.txt");
    ASSERT_TRUE (file.existsAsFile());
    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.contains ("drawNotes"));
    EXPECT_TRUE (text.contains ("drawGrid"));
    EXPECT_TRUE (clip.contains ("drawNotes"));
    ASSERT_FALSE (rig.statusMessages.isEmpty());
    EXPECT_EQ (rig.statusMessages[rig.statusMessages.size() - 1], "Paint probe: copied to clipboard + " + file.getFullPathName());
    EXPECT_EQ (rig.sequence.getNoteCount(), 1);
}

TEST (RollMouseAudition, TheDrawnNoteSoundsOnChannelSixteenAndTheReleaseSilencesIt)
{
    QuillotoneAudioProcessor processor;
    processor.setInterfaceMidiRouting (2);
    processor.prepareToPlay (48000.0, 512);
    RollRig rig (1000, 600, &processor);
    rig.paint();
    const auto p = rig.at (4.0, 70);
    rig.press (p);
    rig.release (p);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    std::vector<std::vector<juce::uint8>> got;
    for (const auto meta : processor.getBlockInterfaceMidi())
        got.emplace_back (meta.data, meta.data + meta.numBytes);
    const std::vector<std::vector<juce::uint8>> expected{{0xEF, 0x00, 0x40}, {0x9F, 70, 80},  {0xEF, 0x00, 0x40},
                                                         {0x8F, 70, 0x00},   {0xBF, 0x78, 0x00}, {0xBF, 0x7B, 0x00}};
    EXPECT_EQ (got, expected);
}
