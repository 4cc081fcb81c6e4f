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
    screen.scrollRowsDown (x11, 3);
    ASSERT_TRUE (view.noteNumberToY (62) > (float) view.noteAreaTop && view.noteNumberToY (58) < (float) view.height - 60.0f);

    // The note: a click at beat 2 draws one beat.
    x11.movePointer (screen.at (2.1, 60));
    pump (100);
    x11.click();
    pump (800);

    // The Cut tool, then a line down across row 60 at beat 2.5.
    x11.typeText ("c");
    pump (300);
    x11.movePointer (screen.at (2.5, 62));
    pump (100);
    x11.buttonDown();
    for (int k = 1; k <= 6; ++k)
    {
        x11.movePointer (screen.at (2.5, 62 - k * 4 / 6));
        pump (40);
    }
    x11.buttonUp();
    pump (800);
    {
        juce::FileOutputStream out (run.folder.getChildFile ("standalone-cut.png"));
        juce::PNGImageFormat().writeImageToStream (x11.capture (run.window), out);
    }

    run.program->signal (SIGTERM);
    ASSERT_EQ (run.program->waitForExit (15000), 0) << run.log.loadFileAsString();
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
