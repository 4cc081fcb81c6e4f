/*
 * Plays mouse gestures into a roll through a RollRig and checks what they leave behind: the notes,
 * the selection, the sequence's version and its undo depth. A typical test puts notes straight
 * into the sequence, resyncs the roll so that its own copies hold them, paints a frame, and then
 * presses, drags and releases at points that rig.at derives from a beat and a pitch. The undo
 * depth is the measure of a gesture: one that changes notes must add exactly one step, however
 * many drag events it took, and a still click on a note must add none. The last test connects a
 * processor as well and reads the MIDI that a drawn note sends.
 */
#include "pianoroll/RollRig.h"
#include "pianoroll/paint/RollPaint.h"
#include "processor/QuillotoneAudioProcessor.h"

#include <gtest/gtest.h>

using rollrig::RollRig;

namespace
{
    const auto left = juce::ModifierKeys::leftButtonModifier;

    struct RollMouse : ::testing::Test
    {
        RollRig rig;

        // Returns a copy, so a value taken before a gesture does not follow later edits. The
        // result of findNote is dereferenced unchecked: pass only an id that is still in the
        // sequence.
        NoteData note (int id) { return *rig.sequence.findNote (id); }
        void frame() { rig.paint(); }
    };

    // A drag or release event with Shift held since after the press, as the window system reports a
    // key pressed mid-gesture: the events carry it.
    void shiftedDrag (RollRig& r, juce::Point<float> p)
    {
        // Shift goes into both the event and JUCE's static currentModifiers, so code that reads
        // either one sees the same keys.
        const juce::ModifierKeys mods (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
        juce::ModifierKeys::currentModifiers = mods;
        r->mouseDrag (r.mouseAt (p, mods));
    }
    void shiftedRelease (RollRig& r, juce::Point<float> p)
    {
        // The button is already up in the current state, which keeps Shift alone, while the event
        // still names the left button: JUCE's mouseUp events carry the buttons that were down just
        // before the release.
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
        r->mouseUp (r.mouseAt (p, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier)));
    }
} // namespace

TEST_F (RollMouse, APencilClickDrawsOneSelectedNoteThatOneUndoRemoves)
{
    frame();
    // Read after the first paint, so the expected version + 1 counts the click alone: press and
    // release together make a single edit.
    const auto version = rig.sequence.getVersion();
    const auto p = rig.at (4.1, 70);
    rig.press (p);
    rig.release (p);

    const auto notes = rig.sequence.getNotes();
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_EQ (notes[0].noteNumber, 70);
    // The press at beat 4.1 is snapped back to the grid, so the note starts at 4.0.
    EXPECT_DOUBLE_EQ (notes[0].startBeat, 4.0);
    EXPECT_EQ (rig.sequence.getVersion(), version + 1);
    EXPECT_EQ (rig->getState().selection.primaryNoteId, notes[0].id);
    EXPECT_TRUE (rig->getState().selection.isSelected (notes[0].id));
    EXPECT_EQ (rig->getMouse().gestures.lastTaker, 53);
    EXPECT_EQ (rig.sequence.getUndoDepth(), 1);

    const auto image = rig.paint();
    rig.savePng (image, "drawn-note.png");
    // Inside the body, above its label: a selected note is filled in the painter's selected colour.
    auto inBody = rig.at (4.5, 70);
    inBody.y = rig.view().noteNumberToY (70) + 3.5f;
    const auto selectedFill = quillotone::currentNotePaintStyle (rig->getState(), 1.0f).selectedFill;
    EXPECT_TRUE (rollrig::nearColour (rollrig::pixel (image, inBody.x, inBody.y), selectedFill, 24))
        << "the drawn note is painted where it was clicked";

    rig.sequence.undo();
    EXPECT_EQ (rig.sequence.getNoteCount(), 0);
}

TEST_F (RollMouse, AClickSelectsADragMovesAndBothAreOneUndoStep)
{
    const int id = rig.addNote (70, 4.0, 1.0);
    // The note went into the sequence behind the roll's back. Without this resync the roll's
    // copies would still be empty and the press would meet no note.
    rig->resyncFromSequence();
    frame();
    const auto p = rig.at (4.5, 70);
    rig.press (p);
    rig.release (p);
    EXPECT_TRUE (rig->getState().selection.isSelected (id));
    EXPECT_EQ (rig.sequence.getUndoDepth(), 0) << "a click changes nothing";

    frame();
    // The drag runs from beat 4.5 to 5.5 and up one row, so the start goes from 4.0 to 5.0 and the
    // pitch from 70 to 71. The note moves by the distance dragged; its start does not jump to the
    // pointer.
    rig.dragGesture (p, rig.at (5.5, 71), 10);
    EXPECT_DOUBLE_EQ (note (id).startBeat, 5.0);
    EXPECT_EQ (note (id).noteNumber, 71);
    EXPECT_EQ (rig->getMouse().gestures.lastDragTaker, 109);
    // The depth was still 0 after the selecting click, so this one step belongs to the drag, and a
    // single undo restores both start and pitch.
    EXPECT_EQ (rig.sequence.getUndoDepth(), 1);
    rig.sequence.undo();
    EXPECT_DOUBLE_EQ (note (id).startBeat, 4.0);
    EXPECT_EQ (note (id).noteNumber, 70);
}

// A click that does not move, on a note's body or by either edge (where a press arms a resize),
// leaves the notes as they were: no new version for the frames to follow, no undo step.
TEST_F (RollMouse, AStillClickOnANoteOrItsEdgesChangesNoNote)
{
    const int id = rig.addNote (70, 4.0, 1.0);
    rig->resyncFromSequence();
    frame();
    // The note covers beats 4.0 to 5.0, so the edge spots lie 0.03 beat inside it. The first round
    // selects the note; the later two therefore press one that is already selected.
    const struct
    {
        const char* name;
        double beat;
    } spots[] = { { "body", 4.5 }, { "by the start", 4.03 }, { "by the end", 4.97 } };
    for (const auto& spot : spots)
    {
        SCOPED_TRACE (spot.name);
        const auto version = rig.sequence.getVersion();
        const auto p = rig.at (spot.beat, 70);
        rig.press (p);
        rig.release (p);
        frame();
        EXPECT_TRUE (rig->getState().selection.isSelected (id));
        EXPECT_EQ (rig.sequence.getVersion(), version);
        EXPECT_EQ (rig.sequence.getUndoDepth(), 0);
        EXPECT_DOUBLE_EQ (note (id).startBeat, 4.0);
        EXPECT_DOUBLE_EQ (note (id).lengthBeats, 1.0);
    }
}

TEST_F (RollMouse, TheEndEdgeResizesAndTheDrawnLengthFollows)
{
    const int id = rig.addNote (72, 4.0, 1.0);
    rig->resyncFromSequence();
    frame();
    const auto end = rig.at (5.0, 72);
    // The press lies 2 px inside the note to catch its end edge. That offset must not leak into
    // the result: the end lands on 6.5 exactly, and 6.5 - 4.0 gives the length 2.5.
    rig.dragGesture (end + juce::Point<float> (-2.0f, 0.0f), rig.at (6.5, 72), 6);
    EXPECT_DOUBLE_EQ (note (id).lengthBeats, 2.5);
    EXPECT_EQ (rig.sequence.getUndoDepth(), 1);

    // The next drawn note takes that length.
    frame();
    const auto p = rig.at (10.0, 66);
    rig.press (p);
    rig.release (p);
    // A pencil click selects the note it draws, which is how the test learns the new id.
    const auto drawn = rig->getState().selection.primaryNoteId;
    EXPECT_DOUBLE_EQ (note (drawn).lengthBeats, 2.5);
}

// A busy program may get the release without a motion event at its position: the gesture still
// ends where the button went up, as one undo step. Each row: drags to a point short of the last grid
// step, then the release alone at the end.
TEST_F (RollMouse, AReleaseWithoutItsLastDragEndsTheGestureWhereTheButtonWentUp)
{
    // The beats and toPitch describe the gesture; start, length and pitch are the note expected
    // after it.
    struct Row
    {
        const char* name;
        double fromBeat, shortBeat, toBeat;
        int toPitch;
        double start, length;
        int pitch;
    };
    // The body is grabbed at 4.4 and let go at 5.4, one beat on, so the start goes from 4.0 to
    // 5.0. The drawn note starts at 8.0 for a press at 8.1 and ends at 9.5 for a release at 9.6,
    // hence the length 1.5.
    const Row rows[] = {
        {"body", 4.4, 5.2, 5.4, 72, 5.0, 1.0, 72},         // one beat right, two rows up
        {"end edge", 4.97, 5.7, 6.0, 70, 4.0, 2.0, 70},    // one beat longer
        {"drawn length", 8.1, 8.7, 9.6, 70, 8.0, 1.5, 70},  // a pencil press on the grid, pulled out with Shift
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // A new rig for each row, since the undo depth is compared with 1 and must start from 0.
        RollRig fresh;
        // Rows from beat 8.0 on press empty grid and draw; the others press a note added
        // beforehand at 4.0. A new row's fromBeat has to keep to this split.
        const bool draws = row.fromBeat >= 8.0;
        const int id = draws ? -1 : fresh.addNote (70, 4.0, 1.0);
        fresh->resyncFromSequence();
        fresh.paint();
        fresh.press (fresh.at (row.fromBeat, 70));
        if (draws)
        {
            shiftedDrag (fresh, fresh.at ((row.fromBeat + row.shortBeat) * 0.5, 70));
            shiftedDrag (fresh, fresh.at (row.shortBeat, 70));
            shiftedRelease (fresh, fresh.at (row.toBeat, row.toPitch));
        }
        else
        {
            fresh.dragTo (fresh.at ((row.fromBeat + row.shortBeat) * 0.5, 70));
            // The body row stops on row 71 here and is released on 72, so the release alone has to
            // supply the last row as well as the last part of the beat.
            fresh.dragTo (fresh.at (row.shortBeat, row.fromBeat == 4.4 ? 71 : 70));
            fresh.release (fresh.at (row.toBeat, row.toPitch));
        }
        const int noteId = draws ? fresh->getState().selection.primaryNoteId : id;
        const auto n = fresh.sequence.findNote (noteId);
        ASSERT_TRUE (n.has_value());
        EXPECT_DOUBLE_EQ (n->startBeat, row.start);
        EXPECT_DOUBLE_EQ (n->lengthBeats, row.length);
        EXPECT_EQ (n->noteNumber, row.pitch);
        EXPECT_EQ (fresh.sequence.getUndoDepth(), 1);
    }
}

TEST_F (RollMouse, APitchPointDragBendsTheCurveAsOneUndoStep)
{
    const int id = rig.addNote (70, 4.0, 2.0);
    // Point times are fractions of the note's length: 0.5 of 2 beats from beat 4.0 puts the middle
    // point at beat 5.0, where the drag starts. Going from row 70 to 73 raises its value from 0 to
    // 3.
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
    // The notes start at beats 4, 6 and 8 and the last ends at 9, so the drag from 3.5 to 9.5
    // begins and ends on empty grid and crosses all three.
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
    // Catches the text that the probe hands to its clipboard hook, so the test can read it from
    // clip.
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
    // Stops the test on an empty list, since the next line indexes the last message by size - 1.
    ASSERT_FALSE (rig.statusMessages.isEmpty());
    EXPECT_EQ (rig.statusMessages[rig.statusMessages.size() - 1], "Paint probe: copied to clipboard + " + file.getFullPathName());
    // The press belongs to the probe: it neither draws a second note nor removes the one under the
    // pointer.
    EXPECT_EQ (rig.sequence.getNoteCount(), 1);
}

TEST (RollMouseAudition, TheDrawnNoteSoundsOnChannelSixteenAndTheReleaseSilencesIt)
{
    // Declared before the rig, which is given its address, so that it is destroyed after the rig.
    QuillotoneAudioProcessor processor;
    processor.setInterfaceMidiRouting (2);
    processor.prepareToPlay (48000.0, 512);
    RollRig rig (1000, 600, &processor);
    rig.paint();
    const auto p = rig.at (4.0, 70);
    rig.press (p);
    rig.release (p);

    // Press and release both came before this first block, so the one block has to carry the
    // note's start and its end.
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    std::vector<std::vector<juce::uint8>> got;
    // The bytes are copied out because a MidiBuffer's iterator yields views into the buffer, not
    // messages of their own.
    for (const auto meta : processor.getBlockInterfaceMidi())
        got.emplace_back (meta.data, meta.data + meta.numBytes);
    // The wheel, the new note's expression (pan, slide, pressure), the note; its release.
    const std::vector<std::vector<juce::uint8>> expected{{0xEF, 0x00, 0x40}, {0xBF, 10, 64},     {0xBF, 74, 64},     {0xDF, 127},
                                                         {0x9F, 70, 80},     {0xEF, 0x00, 0x40}, {0x8F, 70, 0x00},   {0xBF, 0x78, 0x00},
                                                         {0xBF, 0x7B, 0x00}};
    // Compares the order as well as the bytes: wheel and expression must precede the note-on for
    // the note to start with them. The low half of each status byte is F, which is channel 16
    // counted from 0.
    EXPECT_EQ (got, expected);
}
