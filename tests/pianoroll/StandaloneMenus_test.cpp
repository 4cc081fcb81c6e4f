#include "editor/QuillotoneAudioProcessorEditor.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "support/TestEnvironment.h"
#include "support/X11Window.h"
#include "StandaloneRig.h"
#include "pianoroll/menus/NoteMenu.h"
#include "pianoroll/menus/PitchPointMenu.h"
#include "pianoroll/menus/SetPitchPanel.h"

#include <gtest/gtest.h>

#include <csignal>

// The right-button menus in the built program: a quick right click deleting a note in the
// quick-erase mode, and the note menu of a two-note selection chosen with the keyboard (Delete,
// Copy then Paste). Positions come from an editor of the same size made here; the notes are read
// back from the state the program saves when it quits.

using namespace standalone;

namespace
{
    constexpr juce::uint32 noteColour = 0xFFEF4444u;

    bool isNote (juce::Colour c) { return c.getRed() > 180 && c.getGreen() < 110 && c.getBlue() < 110; }

    juce::MemoryBlock sketchWith (std::initializer_list<std::pair<int, double>> notes)
    {
        QuillotoneAudioProcessor processor;
        NoteSequence::NoteList list;
        for (const auto& [number, start] : notes)
        {
            NoteData n;
            n.noteNumber = number;
            n.startBeat = start;
            n.lengthBeats = 1.0;
            n.customColours = true;
            n.colourA = n.colourB = noteColour;
            list.push_back (n);
        }
        processor.getLiveSequence().setNotesRenumbered (list);
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        return state;
    }

    // The sketch the program opens and the settings it starts with.
    void prepare (const juce::MemoryBlock& state, int rightClickMode)
    {
        ASSERT_TRUE (writeStartState (state));
        const auto json = settingsFile().getParentDirectory().getChildFile ("settings.json");
        ASSERT_TRUE (json.replaceWithText ("{ \"rightClickMode\": " + juce::String (rightClickMode) + " }"));
    }

    bool noteShows (testenv::X11Session& x11, unsigned long window, juce::Rectangle<int> bounds, juce::Point<int> at, juce::Image* shot = nullptr)
    {
        const auto image = x11.capture (window);
        if (shot != nullptr)
            *shot = image;
        const auto p = at - bounds.getPosition();
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (isNote (image.getPixelAt (p.x + dx, p.y + dy)))
                    return true;
        return false;
    }

    void rightClick (RunningProgram& run, juce::Point<int> at)
    {
        run.moveTo (at);
        run.x11.click (3);
    }

    // A right click that opens a menu: true once the menu's window is up and the program has taken
    // it in, so keys typed next reach the menu.
    bool rightClickMenu (RunningProgram& run, juce::Point<int> at)
    {
        const auto known = run.windowsNow();
        rightClick (run, at);
        return run.waitForNewWindow (known) != 0u && run.handled();
    }

    // Keys reach the menu (or roll) that has the focus; the program handles each before the next.
    void key (RunningProgram& run, const char* sym, int times = 1)
    {
        for (int i = 0; i < times; ++i)
        {
            run.x11.typeKey (sym);
            run.handled();
        }
    }

    // One note, 66 at beat 2 for 2 beats, bent up a semitone at its middle point (index 1).
    juce::MemoryBlock sketchWithBentNote()
    {
        QuillotoneAudioProcessor source;
        const int noteId = source.getLiveSequence().addNote (66, 2.0, 2.0);
        PitchPoint a, b, c;
        b.time = 0.5;
        b.value = 1.0;
        c.time = 1.0;
        source.getLiveSequence().setPitchPoints (noteId, {a, b, c});
        juce::MemoryBlock state;
        source.getStateInformation (state);
        return state;
    }

    // How many Down keys from the menu's top reach the item: the keys stop on the enabled items only.
    int keyStopOf (const quillotone::menus::MenuEntries& entries, const juce::String& text)
    {
        int stop = 0;
        for (const auto& e : entries)
        {
            if (e.separator || e.header || !e.enabled)
                continue;
            ++stop;
            if (e.text == text)
                return stop;
        }
        return 0;
    }

    // The bent note's sketch and the default mode of right clicks on points: the menu (a quick
    // click deletes in the other).
    void preparePointMenu (const juce::MemoryBlock& state)
    {
        prepare (state, 0);
        ASSERT_TRUE (settingsFile().getParentDirectory().getChildFile ("settings.json")
                         .replaceWithText ("{ \"rightClickMode\": 0, \"rightClickPointsMode\": 0 }"));
    }

    // Where an item stands among the keyboard's stops in the twin's menu for the bent note's middle
    // point, selected as the right press selects it (0 when the menu has no such item to choose).
    int twinPointMenuStop (QuillotoneAudioProcessorEditor& twin, const juce::String& text)
    {
        auto& roll = twin.getPianoRoll();
        if (roll.getLocalNotes().size() != 1u)
            return 0;
        const int id = roll.getLocalNotes().front().id;
        roll.getState().selection.primaryNoteId = id;
        roll.getMouse().selectedPoints = {{id, 1}};
        auto target = quillotone::menus::menuTargetOf (roll);
        return keyStopOf (quillotone::menus::buildPitchPointMenu (target, id, 1).entries, text);
    }

    // The note made current with a left click on its body, then the right click on its middle
    // point; true once the pitch-point menu's window is up.
    bool rightClickMiddlePoint (RunningProgram& run, const ScreenMap& screen)
    {
        run.x11.movePointer (screen.at (2.2, 66));
        if (!run.handled())
            return false;
        run.x11.click();
        if (!run.handled())
            return false;
        const auto known = run.x11.mappedWindowsOf (run.program->processId());
        run.x11.movePointer (screen.atPitch (3.0, 67.0));
        if (!run.handled())
            return false;
        run.x11.click (3);
        return run.waitForNewWindow (known) != 0ul;
    }

    // A left click on the first note (the roll takes the keys), then Ctrl+A selects both.
    void selectAll (RunningProgram& run, juce::Point<int> onFirst)
    {
        run.clickAt (onFirst);
        run.x11.typeKey ("a", true);
        run.handled();
    }
} // namespace

TEST (StandaloneMenus, AQuickRightClickDeletesTheNoteInTheQuickEraseMode)
{
    const auto state = sketchWith ({{66, 2.0}});
    prepare (state, 1);
    RunningProgram run ("standalone-right-erase");
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    Mirror mirror (state);
    const ScreenMap screen (*mirror.editor, run.bounds);
    const auto on = screen.at (2.5, 66);
    juce::Image before;
    run.x11.raise (run.window);
    const bool shown = testenv::waitFor ([&] { return noteShows (run.x11, run.window, run.bounds, on, &before); },
                                         [&] { run.pumpAwake(); });
    testenv::X11Session::savePng (before, run.folder.getChildFile ("before-right-click.png"));
    ASSERT_TRUE (shown) << run.folder.getFullPathName();

    rightClick (run, on);
    // The quick erase acts on release: once the program has handled the click, the picture follows.
    EXPECT_TRUE (run.handled()) << "the program handled the right click";
    juce::Image after;
    const bool gone = testenv::waitFor ([&] { return !noteShows (run.x11, run.window, run.bounds, on, &after); },
                                        [&] { run.pumpAwake(); });
    testenv::X11Session::savePng (after, run.folder.getChildFile ("after-right-click.png"));
    EXPECT_TRUE (gone) << "the note left the screen; " << run.folder.getFullPathName();

    ASSERT_TRUE (run.handled()) << "the program handled the input before the quit";
    run.program->signal (SIGTERM);
    ASSERT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
    EXPECT_TRUE (savedNotes().empty());
}

TEST (StandaloneMenus, TheNoteMenuOfTwoSelectedNotesDeletesOrCopiesAndPastes)
{
    const auto state = sketchWith ({{66, 2.0}, {69, 4.0}});
    {
        prepare (state, 0);
        RunningProgram run ("standalone-note-menu-delete");
        ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
        Mirror mirror (state);
        const ScreenMap screen (*mirror.editor, run.bounds);
        selectAll (run, screen.at (2.5, 66));
        ASSERT_TRUE (rightClickMenu (run, screen.at (2.5, 66)));
        // The open menu, over the roll (the capture reads the screen under the window).
        testenv::X11Session::savePng (run.x11.capture (run.window), run.folder.getChildFile ("note-menu-open.png"));
        key (run, "Down");
        key (run, "Return");
        testenv::X11Session::savePng (run.x11.capture (run.window), run.folder.getChildFile ("after-delete.png"));
        ASSERT_TRUE (run.handled()) << "the program handled the input before the quit";
        run.program->signal (SIGTERM);
        ASSERT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
        EXPECT_TRUE (savedNotes().empty()) << run.folder.getFullPathName();
    }
    {
        prepare (state, 0);
        RunningProgram run ("standalone-note-menu-paste");
        ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
        Mirror mirror (state);
        const ScreenMap screen (*mirror.editor, run.bounds);
        // Where Copy, and after it Paste, stand among the menu's keyboard stops, from the same menu here.
        auto& twin = mirror.editor->getPianoRoll();
        for (const auto& n : twin.getLocalNotes())
            twin.getState().selection.noteIds.insert (n.id);
        auto target = quillotone::menus::menuTargetOf (twin);
        const int clicked = twin.getLocalNotes().front().id;
        const int copyDowns = menuKeyStops (quillotone::menus::buildNoteMenu (target, clicked), quillotone::menus::copy);
        auto keys = target.keyTarget();
        quillotone::copyNotes (keys);
        const int pasteDowns = menuKeyStops (quillotone::menus::buildNoteMenu (target, clicked), quillotone::menus::paste);
        ASSERT_GT (copyDowns, 0);
        ASSERT_GT (pasteDowns, 0);
        selectAll (run, screen.at (2.5, 66));
        ASSERT_TRUE (rightClickMenu (run, screen.at (2.5, 66)));
        key (run, "Down", copyDowns);
        key (run, "Return");
        RunningProgram::waitPastDoubleClickTime();
        ASSERT_TRUE (rightClickMenu (run, screen.at (4.5, 69)));
        testenv::X11Session::savePng (run.x11.capture (run.window), run.folder.getChildFile ("note-menu-paste.png"));
        key (run, "Down", pasteDowns);
        key (run, "Return");
        testenv::X11Session::savePng (run.x11.capture (run.window), run.folder.getChildFile ("after-paste.png"));
        ASSERT_TRUE (run.handled()) << "the program handled the input before the quit";
        run.program->signal (SIGTERM);
        ASSERT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
        EXPECT_EQ (savedNotes().size(), 4u) << run.folder.getFullPathName();
    }
}

// A right click on the middle pitch point of the current note opens the pitch-point menu (its
// window found among the program's new windows); "Delete Point", reached with the keys at the place
// the same menu built here puts it, deletes the point, and the saved note has one point fewer.
TEST (StandaloneMenus, TheRightClickedPitchPointsMenuDeletesThePoint)
{
    const auto state = sketchWithBentNote();
    ASSERT_NO_FATAL_FAILURE (preparePointMenu (state));
    RunningProgram run ("standalone-pitch-point-menu");
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    Mirror mirror (state);
    const ScreenMap screen (*mirror.editor, run.bounds);
    const int downs = twinPointMenuStop (*mirror.editor, "Delete Point");
    ASSERT_GT (downs, 0) << "the menu has a Delete Point item";

    const bool opened = rightClickMiddlePoint (run, screen);
    testenv::X11Session::savePng (run.x11.capture (run.window), run.folder.getChildFile ("right-clicked-point.png"));
    ASSERT_TRUE (opened) << "the pitch-point menu opened; " << run.folder.getFullPathName();
    key (run, "Down", downs);
    key (run, "Return");
    ASSERT_TRUE (run.handled()) << "the program handled the input before the quit";
    testenv::X11Session::savePng (run.x11.capture (run.window), run.folder.getChildFile ("after-delete-point.png"));

    run.program->signal (SIGTERM);
    ASSERT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
    const auto saved = savedNotes();
    ASSERT_EQ (saved.size(), 1u);
    EXPECT_EQ (saved.front().pitchPoints.size(), 2u) << run.folder.getFullPathName();
}

// "Set Pitch..." from the pitch-point menu opens the panel over the roll with the focus in its note
// field (its cyan focus outline seen on screen); a typed name with Return sets the point, and the
// saved note carries the new pitch there.
TEST (StandaloneMenus, SetPitchFromThePitchPointsMenuSetsThePointToTheTypedName)
{
    const auto state = sketchWithBentNote();
    ASSERT_NO_FATAL_FAILURE (preparePointMenu (state));
    RunningProgram run ("standalone-set-pitch");
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    Mirror mirror (state);
    const ScreenMap screen (*mirror.editor, run.bounds);
    const int downs = twinPointMenuStop (*mirror.editor, "Set Pitch...");
    ASSERT_GT (downs, 0) << "the menu has a Set Pitch item that can be chosen";

    // Where the panel's note field lies on the screen.
    auto& twinRoll = mirror.editor->getPianoRoll();
    twinRoll.openSetPitchPanel (twinRoll.getMouse().selectedPoints, {});
    settle (*mirror.editor);
    auto* twinField = twinRoll.getSetPitchPanel().noteField.get();
    ASSERT_NE (twinField, nullptr);
    const auto fieldOnScreen = screen.contentOrigin + mirror.editor->getLocalArea (&twinRoll, twinField->getBounds()).getPosition();
    const auto fieldSize = twinField->getBounds().getHeight();
    twinRoll.closeSetPitchPanel();

    ASSERT_TRUE (rightClickMiddlePoint (run, screen)) << "the pitch-point menu opened; " << run.folder.getFullPathName();
    key (run, "Down", downs);
    key (run, "Return");

    // The focus outline of the note field: its left border, half-way down, turns cyan.
    const auto local = fieldOnScreen - run.bounds.getPosition();
    const auto focused = [&] (const juce::Image& shot)
    {
        for (int dx = 0; dx < 3; ++dx)
        {
            const auto c = shot.getPixelAt (local.x + dx, local.y + fieldSize / 2);
            if (c.getRed() < 90 && c.getGreen() > 170 && c.getBlue() > 200)
                return true;
        }
        return false;
    };
    const auto shot = run.captureUntil (focused);
    testenv::X11Session::savePng (shot, run.folder.getChildFile ("set-pitch-panel.png"));
    ASSERT_TRUE (focused (shot)) << "the panel opened with its note field focused; " << run.folder.getFullPathName();
    key (run, "e");
    key (run, "5");
    testenv::X11Session::savePng (run.x11.capture (run.window), run.folder.getChildFile ("set-pitch-typed.png"));
    key (run, "Return");
    const auto closed = run.captureUntil ([&] (const juce::Image& s) { return !focused (s); });
    testenv::X11Session::savePng (closed, run.folder.getChildFile ("after-set-pitch.png"));

    run.program->signal (SIGTERM);
    ASSERT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
    const auto saved = savedNotes();
    ASSERT_EQ (saved.size(), 1u);
    ASSERT_EQ (saved.front().pitchPoints.size(), 3u);
    EXPECT_DOUBLE_EQ (saved.front().pitchPoints[1].time, 0.5);
    EXPECT_NEAR (saved.front().pitchPoints[1].value, 64.0 - 66.0, 1e-9) << "E5 is 64; " << run.folder.getFullPathName();
}
