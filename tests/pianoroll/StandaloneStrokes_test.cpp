#include "editor/QuillotoneAudioProcessorEditor.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "support/ChildProgram.h"
#include "support/TestEnvironment.h"
#include "support/X11Window.h"
#include "StandaloneRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

// A Cut line in the built program: a drawn note, the Cut tool by its key, a line dragged down across
// the note in several motion events; the quit saves the two pieces.

using namespace standalone;

TEST (StandaloneStrokes, ACutLineAcrossANoteIsSavedAsTwoPieces)
{
    settingsFile().deleteFile();
    RunningProgram run ("standalone-strokes");
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    auto& x11 = run.x11;

    QuillotoneAudioProcessor processor;
    QuillotoneAudioProcessorEditor editor (processor);
    const auto& view = editor.getPianoRoll().getView();
    const ScreenMap screen (editor, run.bounds);
    screen.scrollRowsDown (run, 15);
    ASSERT_TRUE (view.noteNumberToY (62) > (float) view.noteAreaTop && view.noteNumberToY (58) < (float) view.height - 60.0f);

    // The note: a click at beat 2 draws one beat.
    run.moveTo (screen.at (2.1, 60));
    x11.click();
    run.handled();
    RunningProgram::waitPastDoubleClickTime();

    // The Cut tool, then a line down across row 60 at beat 2.5.
    x11.typeText ("c");
    run.handled();
    run.moveTo (screen.at (2.5, 62));
    x11.buttonDown();
    for (int k = 1; k <= 6; ++k)
    {
        run.moveTo (screen.at (2.5, 62 - k * 4 / 6));
    }
    x11.buttonUp();
    run.handled();
    RunningProgram::waitPastDoubleClickTime();
    {
        juce::FileOutputStream out (run.folder.getChildFile ("standalone-cut.png"));
        juce::PNGImageFormat().writeImageToStream (x11.capture (run.window), out);
    }

    ASSERT_TRUE (run.handled()) << "the program handled the input before the quit";
    run.program->signal (SIGTERM);
    ASSERT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
    auto notes = savedNotes();
    ASSERT_EQ (notes.size(), 2u);
    std::sort (notes.begin(), notes.end(), [] (const NoteData& a, const NoteData& b) { return a.startBeat < b.startBeat; });
    EXPECT_EQ (notes[0].noteNumber, 60);
    EXPECT_EQ (notes[1].noteNumber, 60);
    EXPECT_DOUBLE_EQ (notes[0].startBeat, 2.0);
    EXPECT_DOUBLE_EQ (notes[0].lengthBeats, 0.5);
    EXPECT_DOUBLE_EQ (notes[1].startBeat, 2.5);
    EXPECT_DOUBLE_EQ (notes[1].lengthBeats, 0.5);
}

// A right-drag from one note across the next deletes both; the third, not crossed, is saved alone.
TEST (StandaloneStrokes, ARightDragAcrossTwoOfThreeNotesSavesOnlyTheThird)
{
    settingsFile().deleteFile();
    RunningProgram run ("standalone-right-drag");
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    auto& x11 = run.x11;

    QuillotoneAudioProcessor processor;
    QuillotoneAudioProcessorEditor editor (processor);
    const ScreenMap screen (editor, run.bounds);
    screen.scrollRowsDown (run, 15);

    for (const double beat : {2.1, 4.1, 7.1})
    {
        run.moveTo (screen.at (beat, 60));
        x11.click();
        run.handled();
        RunningProgram::waitPastDoubleClickTime();
    }

    run.moveTo (screen.at (2.5, 60));
    x11.buttonDown (3);
    for (int k = 1; k <= 8; ++k)
    {
        run.moveTo (screen.at (2.5 + 2.2 * k / 8.0, 60));
    }
    x11.buttonUp (3);
    run.handled();
    RunningProgram::waitPastDoubleClickTime();
    {
        juce::FileOutputStream out (run.folder.getChildFile ("standalone-right-drag.png"));
        juce::PNGImageFormat().writeImageToStream (x11.capture (run.window), out);
    }

    ASSERT_TRUE (run.handled()) << "the program handled the input before the quit";
    run.program->signal (SIGTERM);
    ASSERT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
    const auto notes = savedNotes();
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_DOUBLE_EQ (notes[0].startBeat, 7.0);
    EXPECT_EQ (notes[0].noteNumber, 60);
}

// The Select tool by its key: a marquee over two of three notes, one of them dragged a beat right and
// two rows up (both go), then the selection box's bottom-right handle pulled two beats right (both
// scale in time); the quit saves them there and the third in place.
TEST (StandaloneStrokes, AMarqueeMovesTwoOfThreeNotesAndTheBoxHandleScalesThem)
{
    settingsFile().deleteFile();
    RunningProgram run ("standalone-marquee");
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    auto& x11 = run.x11;

    QuillotoneAudioProcessor processor;
    QuillotoneAudioProcessorEditor editor (processor);
    const ScreenMap screen (editor, run.bounds);
    screen.scrollRowsDown (run, 15);

    for (const double beat : {2.1, 4.1, 7.1})
    {
        x11.movePointer (screen.at (beat, 60));
        pumpWaking (x11, run.window, 100);
        x11.click();
        pumpWaking (x11, run.window, 500);
    }
    const auto dragAlong = [&] (juce::Point<int> from, juce::Point<int> to)
    {
        x11.movePointer (from);
        pumpWaking (x11, run.window, 100);
        x11.buttonDown();
        for (int k = 1; k <= 8; ++k)
        {
            x11.movePointer (from + (to - from) * k / 8);
            pumpWaking (x11, run.window, 40);
        }
        pumpWaking (x11, run.window, 100);
        x11.buttonUp();
        pumpWaking (x11, run.window, 600);
    };

    x11.typeText ("e");
    pumpWaking (x11, run.window, 300);
    dragAlong (screen.atPitch (1.6, 61.6), screen.atPitch (5.5, 58.6)); // the marquee over the first two
    dragAlong (screen.at (4.5, 60), screen.at (5.5, 62));                 // one of them a beat on, two rows up
    {
        juce::FileOutputStream out (run.folder.getChildFile ("standalone-marquee-moved.png"));
        juce::PNGImageFormat().writeImageToStream (x11.capture (run.window), out);
    }
    // The box now runs from beat 3 to 6 on row 62; its bottom-right handle 0.85 row into the row.
    dragAlong (screen.atPitch (6.0, 62 - 0.35), screen.atPitch (8.0, 62 - 0.35));
    {
        juce::FileOutputStream out (run.folder.getChildFile ("standalone-box-scaled.png"));
        juce::PNGImageFormat().writeImageToStream (x11.capture (run.window), out);
    }

    ASSERT_TRUE (run.handled()) << "the program handled the input before the quit";
    run.program->signal (SIGTERM);
    ASSERT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
    auto notes = savedNotes();
    ASSERT_EQ (notes.size(), 3u);
    std::sort (notes.begin(), notes.end(), [] (const NoteData& a, const NoteData& b) { return a.startBeat < b.startBeat; });
    EXPECT_EQ (notes[0].noteNumber, 62);
    EXPECT_NEAR (notes[0].startBeat, 3.0, 1e-6);
    EXPECT_NEAR (notes[0].lengthBeats, 5.0 / 3.0, 0.01);
    EXPECT_EQ (notes[1].noteNumber, 62);
    EXPECT_NEAR (notes[1].startBeat, 3.0 + 10.0 / 3.0, 0.02);
    EXPECT_NEAR (notes[1].lengthBeats, 5.0 / 3.0, 0.01);
    EXPECT_EQ (notes[2].noteNumber, 60) << "the third stays";
    EXPECT_DOUBLE_EQ (notes[2].startBeat, 7.0);
    EXPECT_DOUBLE_EQ (notes[2].lengthBeats, 1.0);
}
