#include "editor/QuillotoneAudioProcessorEditor.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "support/ChildProgram.h"
#include "support/TestEnvironment.h"
#include "support/X11Window.h"
#include "StandaloneRig.h"

#include <gtest/gtest.h>

#include <csignal>

// The Stamp tool in the built program: its key chooses it, two clicks on the grid put two major
// triads down, Ctrl+Z takes the second away, and the quit saves the first. Positions come from an
// editor of the same size made in this process.

using namespace standalone;

TEST (StandaloneStamp, TwoClicksStampTwoChordsAndOneUndoLeavesOne)
{
    settingsFile().deleteFile();
    RunningProgram run ("standalone-stamp");
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    auto& x11 = run.x11;
    const auto& log = run.log;

    Mirror mirror { juce::MemoryBlock() };
    const auto& view = mirror.editor->getPianoRoll().getView();
    const ScreenMap screen (*mirror.editor, run.bounds);
    // The first view shows MIDI 72 to 79 (the wheel would step the chord with this tool).
    ASSERT_GT (view.noteNumberToY (79), (float) view.noteAreaTop);
    ASSERT_LT (view.noteNumberToY (72), (float) view.height - 60.0f);

    ASSERT_TRUE (run.moveTo (screen.at (1.0, 72)));
    x11.typeKey ("s");
    ASSERT_TRUE (run.handled()) << "the Stamp tool's key";

    ASSERT_TRUE (run.clickAt (screen.at (2.0, 72)));
    RunningProgram::waitPastDoubleClickTime();
    ASSERT_TRUE (run.clickAt (screen.at (8.0, 74)));
    ASSERT_TRUE (run.waitForNoteAt (screen.at (9.0, 74))) << "the second chord shows";
    testenv::X11Session::savePng (x11.capture (run.window), run.folder.getChildFile ("two-chords.png"));

    x11.typeKey ("z", true);
    ASSERT_TRUE (run.handled()) << "the program handled the input before the quit";
    run.program->signal (SIGTERM);
    ASSERT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << log.loadFileAsString();

    const auto notes = savedNotes();
    ASSERT_EQ (notes.size(), 3u) << "one chord of three notes: the undo took the second placement whole";
    const int pitches[] = { 72, 76, 79 };
    auto sorted = notes;
    std::sort (sorted.begin(), sorted.end(), [] (const NoteData& a, const NoteData& b) { return a.noteNumber < b.noteNumber; });
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (sorted[i].noteNumber, pitches[i]);
        EXPECT_DOUBLE_EQ (sorted[i].startBeat, 2.0);
        EXPECT_DOUBLE_EQ (sorted[i].lengthBeats, 4.0);
        EXPECT_EQ (sorted[i].velocity, 100);
    }
}
