/*
 * Drives the built program's window with synthetic X11 input and judges the outcome mostly by what
 * is on disk after it quits. Each test deletes the settings file, starts a RunningProgram, sends
 * pointer or key events, then stops it with SIGTERM. Where a test needs places on the roll, an
 * editor in this process feeds a ScreenMap that turns beat and note into screen points. The two
 * processes share files, not memory, so settings and sketches must be written before the start and
 * savedNotes() read after the exit.
 */
#include "editor/QuillotoneAudioProcessorEditor.h"
#include "export/MidiFileExport.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"
#include "support/ChildProgram.h"
#include "support/TestEnvironment.h"
#include "support/X11Window.h"
#include "StandaloneRig.h"
#include "support/MidoDump.h"

#include <gtest/gtest.h>

#include <csignal>

// The main road in the built program: a click draws a note, a click selects it, a drag moves it, and
// the quit saves it. Positions come from an editor of the same size made in this process.

using namespace standalone;

TEST (StandaloneRoll, AClickedNoteDraggedOneBeatIsSavedThere)
{
    // Settings stay on disk between tests: the hold-to-erase test below saves holdEraseHover as
    // true, and a program started with that file would inherit it.
    settingsFile().deleteFile();
    RunningProgram run ("standalone-roll");
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    auto& x11 = run.x11;
    const auto& folder = run.folder;
    const auto& log = run.log;
    const auto window = run.window;
    const auto bounds = run.bounds;

    // An editor of the program's default size, here: where the roll and its rows are.
    QuillotoneAudioProcessor processor;
    QuillotoneAudioProcessorEditor editor (processor);
    auto& roll = editor.getPianoRoll();
    const auto& view = roll.getView();
    const ScreenMap screen (editor, bounds);
    const auto screenAt = [&screen] (double beat, int note) { return screen.at (beat, note); };
    // MIDI 60 sits at the bottom of the first view: a plain wheel down brings it up.
    screen.scrollRowsDown (run, 15);
    // The upper bound keeps the row 60 px clear of the view's bottom. A click aimed outside the
    // view could not draw the note, so the test stops here.
    ASSERT_TRUE (view.noteNumberToY (60) > (float) view.noteAreaTop && view.noteNumberToY (60) < (float) view.height - 60.0f)
        << "MIDI 60 lies outside the roll's first view: window " << bounds.toString() << ", editor "
        << editor.getBounds().toString() << ", roll " << roll.getBounds().toString() << ", rows from "
        << view.scrollY << " at " << view.getRowHeight() << " px";

    // The click lands a little inside the beat, not on its line. The drag below adds exactly one
    // beat and 3.0 is expected at the end, so the note must start at 2.0, snapped back from 2.1.
    x11.movePointer (screenAt (2.1, 60));
    pumpWaking (x11, window, 100);
    x11.click();
    pumpWaking (x11, window, 400);
    const auto drawn = x11.capture (window);
    {
        // The stream lives in its own block so that the picture is flushed and closed at the
        // brace, and is there to look at even if a later check fails.
        juce::FileOutputStream out (folder.getChildFile ("standalone-drawn.png"));
        juce::PNGImageFormat().writeImageToStream (drawn, out);
    }
    // screenAt gives screen coordinates but the capture begins at the window's corner, hence the
    // subtraction. Beat 2.4 is inside the new note and off the pointer, which still rests at 2.1.
    const auto notePixel = drawn.getPixelAt (screenAt (2.4, 60).x - bounds.getX(), screenAt (2.4, 60).y - bounds.getY());
    // The note's green (its selected look, fading in) against the grey grid.
    EXPECT_GT (notePixel.getGreen(), notePixel.getRed() + 30) << "the drawn note shows in the next screenshot";

    pumpWaking (x11, window, 700); // apart from the first click by more than the double-click time
    x11.movePointer (screenAt (2.4, 60));
    pumpWaking (x11, window, 100);
    x11.click();
    // The same gap again, so that the press that begins the drag does not pair with the selecting
    // click as a double-click.
    pumpWaking (x11, window, 700);
    x11.buttonDown();
    // Six steps of a sixth of a beat take the pointer from 2.4 through about 2.57 to 3.4, a drag
    // of exactly one beat in which the row never changes. Dividing by 6.0 matters: k / 6 in
    // integers would stay 0 until the last step.
    for (int k = 1; k <= 6; ++k)
    {
        x11.movePointer (screenAt (2.4 + k / 6.0, 60));
        pumpWaking (x11, window, 40);
    }
    x11.buttonUp();
    pumpWaking (x11, window, 400);
    {
        juce::FileOutputStream out (folder.getChildFile ("standalone-moved.png"));
        juce::PNGImageFormat().writeImageToStream (x11.capture (window), out);
    }

    // The signal does not travel through the X11 event queue, so it could overtake the button
    // release still waiting there.
    ASSERT_TRUE (run.handled()) << "the program handled the input before the quit";
    run.program->signal (SIGTERM);
    ASSERT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << log.loadFileAsString();
    const auto notes = savedNotes();
    // An assertion, not an expectation, because notes[0] is read next.
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_EQ (notes[0].noteNumber, 60);
    EXPECT_DOUBLE_EQ (notes[0].startBeat, 3.0);

    // Outside check: the saved notes exported and read by mido give one note-on 60 at beat 3.
    MidiExportOptions options;
    options.layout = (int) MidiExportLayout::notesOnly;
    const auto file = folder.getChildFile ("saved.mid");
    const auto bytes = midiFileToBytes (buildExportMidiFile (notes, options));
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    const auto dump = testenv::readWithMido (file);
    ASSERT_TRUE (dump.isObject());
    // A MIDI note_on with velocity 0 means note off, so it is left out. The count also catches a
    // file with no notes, for which the checks inside the loop would never run.
    int ons = 0;
    for (const auto& track : *dump["tracks"].getArray())
        for (const auto& e : *track.getArray())
            if (e["type"].toString() == "note_on" && (int) e["velocity"] > 0)
            {
                ++ons;
                EXPECT_EQ ((int) e["note"], 60);
                EXPECT_EQ ((int) e["tick"], 3 * MidiExportOptions::ticksPerQuarterNote);
            }
    EXPECT_EQ (ons, 1);
}


TEST (StandaloneRoll, CtrlShiftAltClickWritesThePaintProbeToTheDocumentsFolder)
{
    settingsFile().deleteFile();
    const auto probeFile = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                               .getChildFile ("Quillotone")
                               .getChildFile ("paint_probe.txt");
    // With any older file gone, finding one later proves that this run wrote it.
    probeFile.deleteFile();
    RunningProgram run ("standalone-probe");
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();

    auto& x11 = run.x11;
    run.moveTo (run.bounds.getCentre());
    // The keys go down before the click and come up only after it was handled, so the program sees
    // the click with all three held.
    x11.modifierKeys (true, true, true, true);
    run.handled();
    x11.click();
    run.handled();
    x11.modifierKeys (false, true, true, true);
    testenv::waitFor ([&] { return probeFile.existsAsFile(); }, [] { pump (20); });

    ASSERT_TRUE (probeFile.existsAsFile()) << run.log.loadFileAsString();
    const auto text = probeFile.loadFileAsString();
    EXPECT_TRUE (text.contains ("drawNotes")) << text;
    EXPECT_TRUE (text.contains ("drawGrid")) << text;
    EXPECT_TRUE (text.contains ("\r\n")) << "lines end in CR LF";

    ASSERT_TRUE (run.handled()) << "the program handled the input before the quit";
    run.program->signal (SIGTERM);
    EXPECT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
}

TEST (StandaloneRoll, AClickOnTheOnlyNoteWithATwoPixelWobbleSavesItUnchanged)
{
    settingsFile().deleteFile();
    RunningProgram run ("standalone-click");
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    auto& x11 = run.x11;

    QuillotoneAudioProcessor processor;
    QuillotoneAudioProcessorEditor editor (processor);
    const ScreenMap screen (editor, run.bounds);
    const auto screenAt = [&screen] (double beat, int note) { return screen.at (beat, note); };

    x11.movePointer (screenAt (2.1, 72));
    x11.click();
    ASSERT_TRUE (run.waitForNoteAt (screenAt (2.4, 72))) << "the click drew the note";
    // Without this pause the press below could join the drawing click as a double-click.
    run.waitPastDoubleClickTime();

    const auto onNote = screenAt (2.3, 72);
    x11.movePointer (onNote);
    x11.buttonDown();
    // Both offsets count from the press point, not from each other: the pointer goes 2 px right
    // and 1 down, then ends 1 px right and 1 up of where it was pressed.
    x11.movePointer (onNote + juce::Point<int> (2, 1));
    x11.movePointer (onNote + juce::Point<int> (1, -1));
    x11.buttonUp();
    ASSERT_TRUE (run.handled());
    {
        juce::FileOutputStream out (run.folder.getChildFile ("standalone-clicked.png"));
        juce::PNGImageFormat().writeImageToStream (x11.capture (run.window), out);
    }
    // Still responsive: one more click elsewhere on the grid draws a second note.
    run.waitPastDoubleClickTime();
    // Four beats and two rows away, so this click cannot touch the first note.
    x11.movePointer (screenAt (6.1, 74));
    x11.click();
    ASSERT_TRUE (run.waitForNoteAt (screenAt (6.4, 74))) << "the second click drew a note";

    ASSERT_TRUE (run.handled()) << "the program handled the input before the quit";
    run.program->signal (SIGTERM);
    ASSERT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
    const auto notes = savedNotes();
    ASSERT_EQ (notes.size(), 2u);
    // The order of the saved notes is not relied on: the earlier start picks the note at beat 2
    // over the one near 6.
    const auto& first = notes[0].startBeat < notes[1].startBeat ? notes[0] : notes[1];
    EXPECT_EQ (first.noteNumber, 72);
    EXPECT_DOUBLE_EQ (first.startBeat, 2.0) << "the wobble moved nothing";
    EXPECT_EQ (first.pitchPoints.size(), 0u);
}

TEST (StandaloneRoll, HoldToEraseEndsWhenTheKeyIsLetGo)
{
    settingsFile().deleteFile();
    AppSettings::instance().holdEraseHover = true; // erase by hovering while the key is held
    ASSERT_TRUE (AppSettings::instance().save());
    AppSettings::instance().holdEraseHover = false; // the file keeps it for the program; this process does not
    const juce::File sketchFolder (juce::String (testenv::makeTempSubfolder ("hold-erase-sketch").string()));
    const auto sketch = sketchFolder.getChildFile ("two.qo");
    {
        QuillotoneAudioProcessor processor;
        // Both notes lie on one row, over beats 2 to 3 and 5 to 6, so one sweep along it crosses
        // them in turn.
        processor.getLiveSequence().addNote (72, 2.0, 1.0);
        processor.getLiveSequence().addNote (72, 5.0, 1.0);
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        ASSERT_TRUE (sketch.replaceWithData (state.getData(), state.getSize()));
    }
    RunningProgram run ("standalone-hold-erase", { sketch.getFullPathName() });
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    auto& x11 = run.x11;

    QuillotoneAudioProcessor processor;
    QuillotoneAudioProcessorEditor editor (processor);
    const ScreenMap screen (editor, run.bounds);
    const auto screenAt = [&screen] (double beat, int note) { return screen.at (beat, note); };

    // The key goes down over empty grid, the pointer passes the first note, the key comes up, the
    // pointer passes the second.
    run.moveTo (screenAt (0.5, 72));
    x11.keyDown ("x");
    run.handled();
    // 1.0 and 1.8 are still before the first note; 2.5 is inside it.
    for (double beat : { 1.0, 1.8, 2.5 })
    {
        run.moveTo (screenAt (beat, 72));
    }
    run.handled();
    testenv::X11Session::savePng (x11.capture (run.window), run.folder.getChildFile ("hold-erase-first.png"));
    x11.keyUp ("x");
    // The release has to be handled before the pointer moves on, or the second note could be
    // passed with the key still counted as held.
    run.handled();
    // 3.5 and 4.5 cross the gap and 5.5 is inside the second note, which must survive.
    for (double beat : { 3.5, 4.5, 5.5 })
    {
        run.moveTo (screenAt (beat, 72));
    }
    run.handled();
    testenv::X11Session::savePng (x11.capture (run.window), run.folder.getChildFile ("hold-erase-released.png"));

    ASSERT_TRUE (run.handled()) << "the program handled the input before the quit";
    run.program->signal (SIGTERM);
    ASSERT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
    const auto notes = savedNotes();
    ASSERT_EQ (notes.size(), 1u) << "only the note passed while the key was held is gone\n" << run.log.loadFileAsString();
    EXPECT_DOUBLE_EQ (notes[0].startBeat, 5.0);
}
