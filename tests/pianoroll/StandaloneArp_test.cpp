#include "StandaloneRig.h"
#include "pianoroll/dialogs/ArpDialog.h"
#include "pianoroll/menus/NoteMenu.h"
#include "transforms/Arpeggiator.h"

#include <gtest/gtest.h>

#include <csignal>

// The arpeggiator in the built program: a sketch of a three-note chord opened from the command
// line, the chord selected (a click on a note, then Ctrl+A), a right click inside the selection
// opens the note menu, "Arpeggiate 3 notes" is chosen with the keys, the dialog's Apply clicked and
// Ctrl+S typed; the saved sketch holds the arpeggio of the dialog's default settings in place of
// the chord. Where the menu item, the dialog and its Apply are comes from an editor of the
// program's size made here with the same sketch.

using namespace standalone;

TEST (StandaloneArp, TheNoteMenusArpeggiateAndApplyReachTheSavedSketch)
{
    QuillotoneAudioProcessor source;
    for (const int note : { 77, 81, 84 })
        source.getLiveSequence().addNote (note, 2.0, 2.0);
    juce::MemoryBlock state;
    source.getStateInformation (state);
    const auto chord = source.getLiveSequence().getNotes();
    ASSERT_EQ (chord.size(), 3u);

    auto& settings = testInterfaceSettings();
    ASSERT_TRUE (settings.save());
    settingsFile().deleteFile(); // no state of an earlier program under the sketch
    const juce::File folder (juce::String (testenv::makeTempSubfolder ("standalone-arp-sketch").string()));
    const auto sketch = folder.getChildFile ("chord.qo");
    ASSERT_TRUE (writeSketchDatedBack (sketch, state));
    const auto written = sketch.getLastModificationTime();

    RunningProgram run ("standalone-arp", { sketch.getFullPathName() });
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    auto& x11 = run.x11;
    ASSERT_TRUE (run.waitForLog ("opened sketch"))
        << run.log.loadFileAsString();

    // The twin: the same chord selected, the menu built and the dialog opened as the program does.
    Mirror twin (state);
    auto& editor = *twin.editor;
    settle (editor);
    const ScreenMap screen (editor, run.bounds);
    auto& roll = editor.getPianoRoll();
    ASSERT_EQ (roll.getLocalNotes().size(), 3u);
    roll.getState().selection.clear();
    for (const auto& n : roll.getLocalNotes())
        roll.getState().selection.noteIds.insert (n.id);
    const int clicked = roll.getLocalNotes().front().id;
    auto target = quillotone::menus::menuTargetOf (roll);
    const auto entries = quillotone::menus::buildNoteMenu (target, clicked);
    const int downs = menuKeyStops (entries, quillotone::menus::arpeggiate);
    ASSERT_EQ (quillotone::menus::findEntry (entries, quillotone::menus::arpeggiate)->text, "Arpeggiate 3 notes");
    ASSERT_GT (downs, 0) << "the note menu of three selected notes has \"Arpeggiate 3 notes\"";
    roll.openArpDialog();
    auto* d = roll.getArpDialog();
    ASSERT_NE (d, nullptr);
    const auto dialogSettings = d->settings;
    const auto toScreen = [&] (juce::Component& c, juce::Point<int> p) { return screen.contentOrigin + editor.getLocalPoint (&c, p); };
    const juce::Rectangle<int> dialogOnScreen (toScreen (roll, d->getPosition()), toScreen (roll, d->getBounds().getBottomRight()));
    const auto dialogInShot = dialogOnScreen - run.bounds.getPosition();
    const auto applyRect = d->findControl ("Apply");
    ASSERT_FALSE (applyRect.isEmpty()) << "the dialog shows its Apply button";
    const auto apply = toScreen (*d, applyRect.getCentre().roundToInt());
    roll.cancelArpDialog();

    // The chord on screen where the twin puts it, then a click on its lowest note (the roll takes
    // the keys) and Ctrl+A, seen as the selection tools at the roll's right edge lighting up.
    // The chord high on the roll, so the long menu opens below the pointer, not under it.
    const auto onLowest = screen.at (2.5, 77), onMiddle = screen.at (3.0, 81), onTop = screen.at (3.0, 84);
    ASSERT_TRUE (run.moveTo (run.bounds.getCentre()));
    const bool chordShown = run.waitForNoteAt (onLowest) && run.waitForNoteAt (onMiddle);
    testenv::X11Session::savePng (x11.capture (run.window), run.folder.getChildFile ("chord.png"));
    ASSERT_TRUE (chordShown) << "the chord at " << onLowest.toString() << " and " << onMiddle.toString() << " of "
                             << run.bounds.toString() << "; " << run.folder.getFullPathName();
    const auto unselected = x11.capture (run.window);
    ASSERT_TRUE (run.clickAt (onLowest));
    RunningProgram::waitPastDoubleClickTime();
    ASSERT_TRUE (run.moveTo (onMiddle));
    x11.typeKey ("a", true);
    const auto rollRight = toScreen (roll, { roll.getWidth() - 40, 0 }) - run.bounds.getPosition();
    const juce::Rectangle<int> toolStrip (rollRight.x, rollRight.y, 40, roll.getHeight());
    const auto selected = run.captureUntil ([&] (const juce::Image& shot) { return changedPixels (shot, unselected, toolStrip) > 200; });
    testenv::X11Session::savePng (selected, run.folder.getChildFile ("selected.png"));
    ASSERT_GT (changedPixels (selected, unselected, toolStrip), 200) << "Ctrl+A selected the chord";

    // The right click inside the selection: the note menu's window, then the item by the keys.
    const auto known = run.windowsNow();
    ASSERT_TRUE (run.clickAt (onTop, 3));
    const auto menu = run.waitForNewWindow (known);
    ASSERT_NE (menu, 0ul) << "the note menu opened; " << run.folder.getFullPathName();
    // The menu opens beside the pointer, so no hovered item starts the keys further down.
    const auto menuBounds = x11.screenBounds (menu);
    ASSERT_FALSE (menuBounds.contains (onTop)) << "the pointer rests outside the menu at " << menuBounds.toString();
    testenv::X11Session::savePng (run.waitUntilStill (menu), run.folder.getChildFile ("note-menu.png"));
    const auto shot = typeMenuDowns (run, menu, downs);
    ASSERT_TRUE (shot.isValid()) << "every Down moved the highlight; " << run.folder.getFullPathName();
    testenv::X11Session::savePng (shot, run.folder.getChildFile ("note-menu-arpeggiate.png"));
    x11.typeKey ("Return");
    const int area = dialogInShot.getWidth() * dialogInShot.getHeight();
    // The program woken while the Return waits to be read (a loaded display can leave it unread).
    juce::Image shown;
    testenv::waitFor (
        [&] {
            shown = x11.capture (run.window);
            return shown.isValid() && changedPixels (shown, selected, dialogInShot) > area / 3;
        },
        [&] { pumpWaking (x11, run.window, 50); });
    testenv::X11Session::savePng (shown, run.folder.getChildFile ("arp-dialog.png"));
    ASSERT_GT (changedPixels (shown, selected, dialogInShot), area / 3) << "the dialog at " << dialogOnScreen.toString() << " in "
                                                                        << run.folder.getFullPathName();

    ASSERT_TRUE (run.clickAt (apply));
    const auto applied = run.captureUntil ([&] (const juce::Image& shot) { return changedPixels (shot, selected, dialogInShot) < area / 10; });
    testenv::X11Session::savePng (applied, run.folder.getChildFile ("applied.png"));
    ASSERT_LT (changedPixels (applied, selected, dialogInShot), area / 10) << "Apply closed the dialog";

    // Ctrl+S with the pointer over the roll; the save is done once the file is written anew.
    const auto expected = generateArpeggio (chord, dialogSettings);
    ASSERT_GT (expected.size(), 3u);
    ASSERT_TRUE (run.moveTo (screen.at (1.0, 72)));
    x11.typeKey ("s", true);
    ASSERT_TRUE (run.handled());
    EXPECT_TRUE (testenv::waitFor ([&] { return sketch.getLastModificationTime() != written && notesOfSketch (sketch).size() == expected.size(); },
                                   [&] { pumpWaking (x11, run.window, 50); }))
        << run.log.loadFileAsString();
    run.program->signal (SIGTERM);
    EXPECT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();

    const auto saved = notesOfSketch (sketch);
    ASSERT_EQ (saved.size(), expected.size()) << run.folder.getFullPathName();
    for (size_t i = 0; i < saved.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_NEAR (saved[i].startBeat, expected[i].startBeat, 1e-9);
        EXPECT_NEAR (saved[i].lengthBeats, expected[i].lengthBeats, 1e-9);
        EXPECT_EQ (saved[i].noteNumber, expected[i].noteNumber);
        EXPECT_EQ (saved[i].velocity, expected[i].velocity);
    }
}
