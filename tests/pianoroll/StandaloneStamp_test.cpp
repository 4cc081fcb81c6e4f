#include "editor/QuillotoneAudioProcessorEditor.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "pianoroll/chords/AuditionKey.h"
#include "pianoroll/menus/NoteMenu.h"
#include "pianoroll/stamps/StampFiles.h"
#include "settings/AppSettings.h"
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
using quillotone::stampAuditionKeyFrom;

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

// The stamp panel's audition-key button in the built program: a click makes it wait, Alt+Q is the
// key it takes, and the settings file holds the new key.
TEST (StandaloneStamp, TheAuditionKeyChosenInThePanelIsSavedInTheSettings)
{
    settingsFile().deleteFile();
    auto& settings = testInterfaceSettings();
    settings.stampAuditionKey = {};
    ASSERT_TRUE (settings.save());
    RunningProgram run ("standalone-audition-key");
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    auto& x11 = run.x11;

    Mirror mirror { juce::MemoryBlock() };
    auto& roll = mirror.editor->getPianoRoll();
    roll.setTool (5);
    mirror.editor->createComponentSnapshot (mirror.editor->getLocalBounds(), true, 1.0f);
    const auto button = roll.getState().auditionKeyButtonRect;
    ASSERT_FALSE (button.isEmpty()) << "the stamp panel shows its audition-key button";
    const ScreenMap screen (*mirror.editor, run.bounds);
    const auto buttonOnScreen = screen.contentOrigin + mirror.editor->getLocalPoint (&roll, button.getCentre()).roundToInt();
    // The button in the window's pixels.
    const auto buttonArea = (mirror.editor->getLocalArea (&roll, button).getSmallestIntegerContainer() + screen.contentOrigin
                             - run.bounds.getPosition())
                                .expanded (2);

    ASSERT_TRUE (run.moveTo (screen.at (1.0, 72)));
    x11.typeKey ("s");
    ASSERT_TRUE (run.handled()) << "the Stamp tool's key";
    const auto idle = run.captureUntil ([&] (const juce::Image& shot) { return changedPixels (shot, run.x11.capture (run.window), buttonArea) == 0; });
    ASSERT_TRUE (run.clickAt (buttonOnScreen));
    const auto waiting = run.captureUntil ([&] (const juce::Image& shot) { return changedPixels (shot, idle, buttonArea) > 30; });
    testenv::X11Session::savePng (waiting, run.folder.getChildFile ("waiting-for-a-key.png"));
    ASSERT_GT (changedPixels (waiting, idle, buttonArea), 30) << "the button reads \"Press a key...\"";
    x11.modifierKeys (true, false, false, true);
    x11.typeKey ("q");
    x11.modifierKeys (false, false, false, true);
    ASSERT_TRUE (run.handled());

    const juce::KeyPress altQ ('q', juce::ModifierKeys::altModifier, 0);
    const auto file = settings.getSettingsFile();
    juce::String stored;
    testenv::waitFor (
        [&] {
            stored = juce::JSON::parse (file.loadFileAsString()).getProperty ("stampAuditionKey", {}).toString();
            return stampAuditionKeyFrom (stored) == altQ;
        },
        [&] { run.handled(); });
    EXPECT_EQ (stampAuditionKeyFrom (stored), altQ) << stored;
    // The repaint shows once the program's loop runs again: woken while we wait.
    juce::Image chosen;
    testenv::waitFor (
        [&] {
            chosen = x11.capture (run.window);
            return changedPixels (chosen, waiting, buttonArea) > 30;
        },
        [&] {
            x11.wake (run.window);
            pump (20);
        });
    testenv::X11Session::savePng (chosen, run.folder.getChildFile ("audition-key.png"));
    EXPECT_GT (changedPixels (chosen, waiting, buttonArea), 30) << "the button shows the new key";
    // The status line names the key too, the pointer resting where it was: its strip along the
    // window's bottom changes without a move.
    const juce::Rectangle<int> statusStrip (100, run.bounds.getHeight() - 40, 620, 36);
    const auto named = run.captureUntil ([&] (const juce::Image& shot) { return changedPixels (shot, waiting, statusStrip) > 30; });
    testenv::X11Session::savePng (named, run.folder.getChildFile ("audition-key-status.png"));
    EXPECT_GT (changedPixels (named, waiting, statusStrip), 30) << "the Stamp line shows Alt+Q";
    run.program->signal (SIGTERM);
    ASSERT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
    settings.load();
    EXPECT_EQ (stampAuditionKeyFrom (settings.stampAuditionKey), altQ) << "kept through the quit";
    settings.stampAuditionKey = {};
}

// The palette's collapse button in the built program: a click folds the palette into its one-line
// bar, the settings file holds the choice at once, and a quit keeps it.
TEST (StandaloneStamp, TheCollapseButtonFoldsThePaletteAndTheChoiceIsSaved)
{
    settingsFile().deleteFile();
    auto& settings = testInterfaceSettings();
    settings.stampPanelCollapsed = false;
    ASSERT_TRUE (settings.save());
    RunningProgram run ("standalone-stamp-collapse");
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    auto& x11 = run.x11;

    Mirror mirror { juce::MemoryBlock() };
    auto& roll = mirror.editor->getPianoRoll();
    roll.setTool (5);
    mirror.editor->createComponentSnapshot (mirror.editor->getLocalBounds(), true, 1.0f);
    const auto panel = roll.getPlumbing().stampTool.panel;
    ASSERT_FALSE (panel.collapseButton.isEmpty()) << "the open palette shows its collapse button";
    const ScreenMap screen (*mirror.editor, run.bounds);
    const auto onScreen = [&] (juce::Point<float> p) { return screen.contentOrigin + mirror.editor->getLocalPoint (&roll, p).roundToInt(); };
    const auto inWindow = [&] (juce::Rectangle<float> r)
    {
        return mirror.editor->getLocalArea (&roll, r).getSmallestIntegerContainer() + screen.contentOrigin - run.bounds.getPosition();
    };
    // Below the bar the collapsed form keeps: the palette's body, which goes.
    const auto body = inWindow (panel.panel.withTrimmedTop (60.0f));

    ASSERT_TRUE (run.moveTo (screen.at (1.0, 72)));
    x11.typeKey ("s");
    ASSERT_TRUE (run.handled()) << "the Stamp tool's key";
    const auto open = run.captureUntil ([&] (const juce::Image& shot) { return changedPixels (shot, run.x11.capture (run.window), body) == 0; });
    testenv::X11Session::savePng (open, run.folder.getChildFile ("palette-open.png"));
    ASSERT_TRUE (run.clickAt (onScreen (panel.collapseButton.getCentre())));

    const auto file = settings.getSettingsFile();
    testenv::waitFor ([&] { return (bool) juce::JSON::parse (file.loadFileAsString()).getProperty ("stampPanelCollapsed", false); },
                      [&] { run.handled(); });
    EXPECT_TRUE ((bool) juce::JSON::parse (file.loadFileAsString()).getProperty ("stampPanelCollapsed", false)) << "saved as it changes";
    const auto folded = run.captureUntil ([&] (const juce::Image& shot) { return changedPixels (shot, open, body) > body.getWidth() * 20; });
    testenv::X11Session::savePng (folded, run.folder.getChildFile ("palette-collapsed.png"));
    EXPECT_GT (changedPixels (folded, open, body), body.getWidth() * 20) << "the palette's body is gone";

    run.program->signal (SIGTERM);
    ASSERT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
    settings.load();
    EXPECT_TRUE (settings.stampPanelCollapsed) << "kept through the quit";
    settings.stampPanelCollapsed = false;
}

// Save as Pattern in the built program: two notes selected with Ctrl+A, the note menu's "Save as
// Pattern..." chosen with the keys, a name typed into the form and Return; the stamp file lies in
// the test home's Stamps folder and reads back with both notes.
TEST (StandaloneStamp, SaveAsPatternWritesTheSelectedNotesToTheStampsFolder)
{
    juce::MemoryBlock state;
    {
        QuillotoneAudioProcessor processor;
        processor.getLiveSequence().addNote (72, 2.0, 1.0);
        processor.getLiveSequence().addNote (76, 4.0, 1.0);
        processor.getStateInformation (state);
    }
    testInterfaceSettings().save();
    ASSERT_TRUE (writeStartState (state));
    const auto stampFile = juce::File (juce::String (testenv::homeFolder().string()))
                               .getChildFile (".config/Quillotone/Stamps/Two_Notes.qokstamp");
    stampFile.deleteFile();

    RunningProgram run ("standalone-save-pattern");
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    auto& x11 = run.x11;

    StandaloneWindowing windowing;
    StandaloneWrapperType kind;
    Mirror mirror (state);
    auto& roll = mirror.editor->getPianoRoll();
    const ScreenMap screen (*mirror.editor, run.bounds);
    // The menu the program will show, from the twin with the same selection.
    {
        auto& ids = roll.getState().selection.noteIds;
        for (const auto& n : roll.getSequence().getNotes())
            ids.insert (n.id);
    }
    roll.resyncFromSequence();
    auto target = quillotone::menus::menuTargetOf (roll);
    const auto firstId = *roll.getState().selection.noteIds.begin();
    // Which run of items between separators holds it, where in the run, and how long the run is.
    int group = 0, groupOfItem = -1, indexInGroup = 0, groupLength = 0;
    for (const auto& e : quillotone::menus::buildNoteMenu (target, firstId))
    {
        if (e.separator)
        {
            if (groupOfItem >= 0)
                break;
            ++group;
            groupLength = 0;
            continue;
        }
        if (e.id == quillotone::menus::saveAsPattern && !e.isSubmenu)
        {
            groupOfItem = group;
            indexInGroup = groupLength;
        }
        ++groupLength;
    }
    const bool found = groupOfItem >= 0;
    ASSERT_TRUE (found) << "the note menu offers Save as Pattern";

    ASSERT_TRUE (run.moveTo (screen.at (1.0, 74)));
    x11.typeKey ("a", true);
    ASSERT_TRUE (run.handled()) << "Ctrl+A selects both notes";
    const auto shown = run.windowsNow();
    ASSERT_TRUE (run.clickAt (screen.at (2.5, 72), 3));
    const auto menu = run.waitForNewMenu (shown);
    ASSERT_NE (menu, 0u) << "the note menu";
    testenv::X11Session::savePng (x11.capture (menu), run.folder.getChildFile ("note-menu.png"));
    // The item clicked where the menu shows it: the bands of text between its separator lines are
    // the twin's runs of items, each run's items of one height.
    const auto shot = x11.capture (menu);
    std::vector<std::pair<int, int>> bands;
    int bandStart = -1;
    for (int y = 3; y <= shot.getHeight() - 3; ++y)
    {
        bool dark = false;
        for (int x = 6; y < shot.getHeight() - 3 && x < shot.getWidth() - 6 && !dark; ++x)
            dark = shot.getPixelAt (x, y).getBrightness() < 0.3f;
        if (dark && bandStart < 0)
            bandStart = y;
        if (!dark && bandStart >= 0)
        {
            bands.emplace_back (bandStart, y);
            bandStart = -1;
        }
    }
    ASSERT_GT ((int) bands.size(), groupOfItem) << "one band of text per run of items";
    const auto band = bands[(size_t) groupOfItem];
    const float itemHeight = (float) (band.second - band.first) / (float) groupLength;
    const int itemY = band.first + juce::roundToInt (itemHeight * ((float) indexInGroup + 0.5f));
    const auto menuOrigin = x11.screenBounds (menu).getPosition();
    const auto before = x11.capture (run.window);
    ASSERT_TRUE (run.clickAt (menuOrigin + juce::Point<int> (shot.getWidth() / 3, itemY)));

    // The form's name field takes the keys once it shows (its first paint gives it the focus).
    const auto form = run.captureUntil ([&] (const juce::Image& now) { return changedPixels (now, before, now.getBounds()) > 20000; });
    testenv::X11Session::savePng (form, run.folder.getChildFile ("save-as-pattern-form.png"));
    x11.typeText ("Two Notes");
    ASSERT_TRUE (run.handled());
    testenv::X11Session::savePng (run.captureUntil ([] (const juce::Image&) { return true; }),
                                  run.folder.getChildFile ("save-as-pattern-typed.png"));
    x11.typeKey ("Return");
    ASSERT_TRUE (run.handled());
    ASSERT_TRUE (testenv::waitFor ([&] { return stampFile.existsAsFile(); }, [&] { run.pumpAwake(); }))
        << "the stamp file; " << run.folder.getFullPathName() << "\n" << run.log.loadFileAsString();
    const auto stamp = quillotone::readStampJson (stampFile, false);
    EXPECT_EQ (stamp.name, "Two Notes");
    ASSERT_EQ (stamp.notes.size(), 2u);
    EXPECT_EQ (stamp.notes[1].pitch - stamp.notes[0].pitch, 4);
    EXPECT_DOUBLE_EQ (stamp.notes[1].time - stamp.notes[0].time, 2.0);

    run.program->signal (SIGTERM);
    EXPECT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
}
