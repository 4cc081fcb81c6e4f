#include "StandaloneRig.h"
#include "pianoroll/menus/NoteMenu.h"

#include <gtest/gtest.h>

#include <csignal>

// The note menu in the built program: a sketch of two notes opened from the command line, both
// selected (a click on one, then Ctrl+A), a right click inside the selection, "Duplicate After"
// chosen with the Down keys and Return, and Ctrl+S: the saved sketch holds the two copies right
// after the originals. Ctrl+Z and Ctrl+S again: the two notes alone. Where the item stands among the
// menu's keyboard stops comes from the same menu built on an editor made here with the sketch.

using namespace standalone;

TEST (StandaloneSelectionMenu, DuplicateAfterChosenByTheKeysReachesTheSavedSketchAndUndoes)
{
    QuillotoneAudioProcessor source;
    source.getLiveSequence().addNote (77, 2.0, 1.0);
    source.getLiveSequence().addNote (81, 4.0, 1.0); // the pair spans beats 2..5
    juce::MemoryBlock state;
    source.getStateInformation (state);

    ASSERT_TRUE (testInterfaceSettings().save());
    settingsFile().deleteFile();
    const juce::File folder (juce::String (testenv::makeTempSubfolder ("standalone-selection-menu-sketch").string()));
    const auto sketch = folder.getChildFile ("pair.qo");
    ASSERT_TRUE (sketch.replaceWithData (state.getData(), state.getSize()));

    RunningProgram run ("standalone-selection-menu", { sketch.getFullPathName() });
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    auto& x11 = run.x11;
    ASSERT_TRUE (run.waitForLog ("opened sketch")) << run.log.loadFileAsString();

    Mirror twin (state);
    auto& editor = *twin.editor;
    settle (editor);
    const ScreenMap screen (editor, run.bounds);
    auto& roll = editor.getPianoRoll();
    ASSERT_EQ (roll.getLocalNotes().size(), 2u);
    for (const auto& n : roll.getLocalNotes())
        roll.getState().selection.noteIds.insert (n.id);
    auto target = quillotone::menus::menuTargetOf (roll);
    const auto entries = quillotone::menus::buildNoteMenu (target, roll.getLocalNotes().front().id);
    const int downs = menuKeyStops (entries, quillotone::menus::duplicateAfter);
    ASSERT_GT (downs, 0) << "the note menu of two selected notes offers Duplicate After";
    ASSERT_EQ (quillotone::menus::findEntry (entries, quillotone::menus::duplicateAfter)->text, "Duplicate After");

    // Both notes selected: a click on the first (the roll takes the keys), then Ctrl+A.
    const auto onFirst = screen.at (2.5, 77), onSecond = screen.at (4.5, 81);
    ASSERT_TRUE (run.waitForNoteAt (onFirst) && run.waitForNoteAt (onSecond)) << run.folder.getFullPathName();
    const auto unselected = x11.capture (run.window);
    ASSERT_TRUE (run.clickAt (onFirst));
    RunningProgram::waitPastDoubleClickTime();
    x11.typeKey ("a", true);
    ASSERT_TRUE (run.handled());
    const auto selected = run.captureUntil ([&] (const juce::Image& shot) {
        return !testenv::samePixels (shot, unselected);
    });
    testenv::X11Session::savePng (selected, run.folder.getChildFile ("selected.png"));

    // The right click inside the selection opens the menu; the item by the keys.
    const auto known = run.windowsNow();
    ASSERT_TRUE (run.clickAt (onSecond, 3));
    const auto menu = run.waitForNewMenu (known);
    ASSERT_NE (menu, 0ul) << "the note menu opened; " << run.folder.getFullPathName();
    // Beside the pointer, not under it: the item a pointer hovers would take the highlight.
    ASSERT_FALSE (x11.screenBounds (menu).contains (onSecond)) << x11.screenBounds (menu).toString();
    const auto chosen = typeMenuDowns (run, menu, downs);
    ASSERT_TRUE (chosen.isValid()) << "every Down moved the highlight; " << run.folder.getFullPathName();
    testenv::X11Session::savePng (chosen, run.folder.getChildFile ("note-menu-duplicate-after.png"));
    x11.typeKey ("Return");
    ASSERT_TRUE (run.handled());
    const auto duplicated = run.captureUntil ([&] (const juce::Image& shot) { return run.showsNoteAt (shot, screen.at (5.5, 77)); });
    testenv::X11Session::savePng (duplicated, run.folder.getChildFile ("duplicated.png"));

    // Ctrl+S with the pointer over the roll; saved once the file holds the expected count.
    const auto saveAndRead = [&] (size_t count)
    {
        EXPECT_TRUE (run.moveTo (screen.at (1.0, 72)));
        x11.typeKey ("s", true);
        EXPECT_TRUE (run.handled());
        EXPECT_TRUE (testenv::waitFor ([&] { return notesOfSketch (sketch).size() == count; }, [&] { pumpWaking (x11, run.window, 50); }))
            << count << " notes; " << run.folder.getFullPathName() << "\n" << run.log.loadFileAsString();
        return notesOfSketch (sketch);
    };
    const auto four = saveAndRead (4);
    ASSERT_EQ (four.size(), 4u);
    const double starts[] = {2.0, 4.0, 5.0, 7.0};
    const int numbers[] = {77, 81, 77, 81};
    for (size_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_NEAR (four[i].startBeat, starts[i], 1e-9);
        EXPECT_EQ (four[i].noteNumber, numbers[i]);
        EXPECT_NEAR (four[i].lengthBeats, 1.0, 1e-9);
    }

    x11.typeKey ("z", true);
    ASSERT_TRUE (run.handled());
    const auto two = saveAndRead (2);
    ASSERT_EQ (two.size(), 2u);
    EXPECT_NEAR (two[0].startBeat, 2.0, 1e-9);
    EXPECT_NEAR (two[1].startBeat, 4.0, 1e-9);

    run.program->signal (SIGTERM);
    EXPECT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
}
