#include "editor/QuillotoneAudioProcessorEditor.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "support/ChildProgram.h"
#include "support/TestEnvironment.h"
#include "support/X11Window.h"
#include "StandaloneRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

// The note drags in the built program: a drawn note dragged by its body two rows up and a beat to the
// right, then by its end edge one beat longer, each in several motion events; the quit saves it.
// Positions come from an editor of the same size made in this process.

using namespace standalone;

namespace
{
    void savePng (const juce::Image& image, const juce::File& file)
    {
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
} // namespace

TEST (StandaloneDrags, ABodyDragAndAnEndEdgeDragAreSavedWhereTheyEnded)
{
    settingsFile().deleteFile();
    RunningProgram run ("standalone-drags");
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    auto& x11 = run.x11;
    const auto& folder = run.folder;
    const auto& log = run.log;
    const auto window = run.window;
    const auto bounds = run.bounds;

    QuillotoneAudioProcessor processor;
    QuillotoneAudioProcessorEditor editor (processor);
    auto& roll = editor.getPianoRoll();
    const auto& view = roll.getView();
    const ScreenMap screen (editor, bounds);
    const auto screenAtX = [&screen] (float rollX, int note) { return screen.atX (rollX, note); };
    const auto screenAt = [&screen] (double beat, int note) { return screen.at (beat, note); };

    // MIDI 60 into the first view, in the program and here alike (as the main-road run does).
    screen.scrollRowsDown (run, 15);
    ASSERT_TRUE (view.noteNumberToY (62) > (float) view.noteAreaTop && view.noteNumberToY (60) < (float) view.height - 60.0f);

    // The one-note sketch: a click draws the note at beat 2 (one beat long).
    run.moveTo (screenAt (2.1, 60));
    x11.click();
    run.handled();
    RunningProgram::waitPastDoubleClickTime();

    // Its body, two rows up and one beat right, in six motion events.
    run.moveTo (screenAt (2.4, 60));
    x11.buttonDown();
    for (int k = 1; k <= 6; ++k)
    {
        run.moveTo (screenAt (2.4 + k / 6.0, k <= 3 ? 61 : 62));
    }
    x11.buttonUp();
    run.handled();
    RunningProgram::waitPastDoubleClickTime();
    const auto moved = x11.capture (window);
    savePng (moved, folder.getChildFile ("standalone-body-dragged.png"));
    const auto at = screenAt (3.5, 62);
    const auto pixel = moved.getPixelAt (at.x - bounds.getX(), at.y - bounds.getY());
    EXPECT_GT (pixel.getGreen(), pixel.getRed() + 30) << "the note shows where the body drag left it";

    // Its end edge (2 px inside the note's end), one beat further in five motion events.
    const float endX = view.beatToX (4.0) - 2.0f;
    run.moveTo (screenAtX (endX, 62));
    x11.buttonDown();
    for (int k = 1; k <= 5; ++k)
    {
        run.moveTo (screenAtX (endX + view.getPixelsPerBeat() * (float) k / 5.0f, 62));
    }
    x11.buttonUp();
    run.handled();
    RunningProgram::waitPastDoubleClickTime();
    savePng (x11.capture (window), folder.getChildFile ("standalone-end-dragged.png"));

    ASSERT_TRUE (run.handled()) << "the program handled the input before the quit";
    run.program->signal (SIGTERM);
    ASSERT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << log.loadFileAsString();
    const auto notes = savedNotes();
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_EQ (notes[0].noteNumber, 62);
    EXPECT_DOUBLE_EQ (notes[0].startBeat, 3.0);
    EXPECT_DOUBLE_EQ (notes[0].lengthBeats, 2.0) << "the end edge drag lengthened it by a beat";
}

// Shift held through a body drag leaves the note where it was and saves a copy where the drag ended;
// the two notes are one gesture.
TEST (StandaloneDrags, AShiftDragLeavesTheNoteAndSavesItsCopyWhereItEnded)
{
    settingsFile().deleteFile();
    RunningProgram run ("standalone-duplicate");
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    auto& x11 = run.x11;

    QuillotoneAudioProcessor processor;
    QuillotoneAudioProcessorEditor editor (processor);
    const auto& view = editor.getPianoRoll().getView();
    const ScreenMap screen (editor, run.bounds);
    screen.scrollRowsDown (run, 15);
    ASSERT_TRUE (view.noteNumberToY (62) > (float) view.noteAreaTop && view.noteNumberToY (60) < (float) view.height - 60.0f);

    run.moveTo (screen.at (2.1, 60));
    x11.click();
    run.handled();
    RunningProgram::waitPastDoubleClickTime();

    // Shift down, then the body one beat right in six motion events.
    run.moveTo (screen.at (2.4, 60));
    x11.modifierKeys (true, false, true, false);
    run.handled();
    x11.buttonDown();
    for (int k = 1; k <= 6; ++k)
    {
        run.moveTo (screen.at (2.4 + k / 6.0, 60));
    }
    x11.buttonUp();
    run.handled();
    x11.modifierKeys (false, false, true, false);
    run.handled();
    RunningProgram::waitPastDoubleClickTime();
    const auto shot = x11.capture (run.window);
    savePng (shot, run.folder.getChildFile ("standalone-duplicated.png"));
    for (double beat : {2.5, 3.5})
    {
        const auto at = screen.at (beat, 60);
        const auto pixel = shot.getPixelAt (at.x - run.bounds.getX(), at.y - run.bounds.getY());
        EXPECT_GT (pixel.getGreen(), pixel.getRed() + 30) << "a note shows at beat " << beat;
    }

    ASSERT_TRUE (run.handled()) << "the program handled the input before the quit";
    run.program->signal (SIGTERM);
    ASSERT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
    auto notes = savedNotes();
    ASSERT_EQ (notes.size(), 2u);
    std::sort (notes.begin(), notes.end(), [] (const NoteData& a, const NoteData& b) { return a.startBeat < b.startBeat; });
    EXPECT_EQ (notes[0].noteNumber, 60);
    EXPECT_DOUBLE_EQ (notes[0].startBeat, 2.0) << "the source stays";
    EXPECT_EQ (notes[1].noteNumber, 60);
    EXPECT_DOUBLE_EQ (notes[1].startBeat, 3.0) << "the copy is where the drag ended";
}

// A Pencil press on empty grid, then Shift held while the drag goes on to the right: the drawn note's
// length follows the pointer in whole grid steps, and the saved note keeps it.
TEST (StandaloneDrags, AShiftDragOfANewNoteSavesWholeGridSteps)
{
    settingsFile().deleteFile();
    RunningProgram run ("standalone-new-note-length");
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    auto& x11 = run.x11;

    QuillotoneAudioProcessor processor;
    QuillotoneAudioProcessorEditor editor (processor);
    auto& roll = editor.getPianoRoll();
    const auto& view = roll.getView();
    const ScreenMap screen (editor, run.bounds);
    screen.scrollRowsDown (run, 15);
    ASSERT_TRUE (view.noteNumberToY (62) > (float) view.noteAreaTop && view.noteNumberToY (60) < (float) view.height - 60.0f);

    run.moveTo (screen.at (2.1, 60));
    x11.buttonDown();
    run.handled();
    x11.modifierKeys (true, false, true, false);
    run.handled();
    for (int k = 1; k <= 6; ++k)
        run.moveTo (screen.at (2.1 + 1.27 * k / 6.0, 60));
    x11.buttonUp();
    run.handled();
    x11.modifierKeys (false, false, true, false);
    run.handled();
    RunningProgram::waitPastDoubleClickTime();
    const auto shot = x11.capture (run.window);
    juce::FileOutputStream out (run.folder.getChildFile ("standalone-new-note-length.png"));
    juce::PNGImageFormat().writeImageToStream (shot, out);

    ASSERT_TRUE (run.handled()) << "the program handled the input before the quit";
    run.program->signal (SIGTERM);
    ASSERT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
    const auto notes = savedNotes();
    ASSERT_EQ (notes.size(), 1u);
    const double step = 1.0 / std::max (1, roll.getMouse().gridDivisionsPerBeat);
    const double steps = notes[0].lengthBeats / step;
    EXPECT_DOUBLE_EQ (notes[0].startBeat, 2.0) << "the length drag keeps the start";
    EXPECT_GE (steps, 1.0);
    EXPECT_NEAR (steps, std::round (steps), 1e-9) << "a whole number of grid steps: " << notes[0].lengthBeats;
    EXPECT_GT (notes[0].lengthBeats, 1.0) << "the length followed the pointer past the drawn beat";
}
