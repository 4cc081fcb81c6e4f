#include "StandaloneRig.h"
#include "pianoroll/core/QuickBarState.h"
#include "pianoroll/dialogs/RampDialog.h"

#include <gtest/gtest.h>

#include <csignal>

// The ramp dialog in the built program: a sketch of one note, the note selected by a click,
// Ctrl+R opens the Ramp Generator over the roll (pictures looked at until it shows), a click on
// the falling preset and one on Apply; the note in the state saved at quit holds the ramp over
// its first quarter beat. Where the dialog's controls are comes from an
// editor of the program's size made here with the same sketch.

using namespace standalone;

TEST (StandaloneRamp, CtrlROpensTheDialogAPresetAndApplyRampTheSavedNote)
{
    const auto state = sketchWithNote (72, 2.0, 4.0);
    auto& settings = testInterfaceSettings();
    ASSERT_TRUE (settings.save());
    ASSERT_TRUE (writeStartState (state));
    RunningProgram run ("standalone-ramp");
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    auto& x11 = run.x11;
    const auto& folder = run.folder;

    // The twin: the same sketch, its note selected and the dialog opened where the program opens it.
    Mirror twin (state);
    auto& editor = *twin.editor;
    settle (editor);
    const ScreenMap screen (editor, run.bounds);
    auto& roll = editor.getPianoRoll();
    ASSERT_EQ (roll.getLocalNotes().size(), 1u);
    // The note selected here too; Ctrl+R opens the dialog over the roll.
    roll.getState().selection.noteIds = { roll.getLocalNotes().front().id };
    ASSERT_TRUE (roll.keyPressed (juce::KeyPress ('r', juce::ModifierKeys::ctrlModifier, 0)));
    auto* d = roll.getRampDialog();
    ASSERT_NE (d, nullptr);
    const auto toScreen = [&] (juce::Component& c, juce::Point<int> p) { return screen.contentOrigin + editor.getLocalPoint (&c, p); };
    const juce::Rectangle<int> dialogOnScreen (toScreen (roll, d->getPosition()), toScreen (roll, d->getBounds().getBottomRight()));
    const auto dialogInShot = dialogOnScreen - run.bounds.getPosition();
    const auto presetFall = toScreen (d->getShapeButton (1), d->getShapeButton (1).getLocalBounds().getCentre());
    const auto apply = toScreen (d->getApplyButton(), d->getApplyButton().getLocalBounds().getCentre());

    // A click on the note gives the roll the keyboard (a focus moved by a typed key can take the
    // next key with it) and makes the note current; Ctrl+A then selects it, seen as the selection
    // tools at the roll's right edge lighting up, before Ctrl+R is typed.
    ASSERT_TRUE (run.moveTo (run.bounds.getCentre()));
    const auto unselected = x11.capture (run.window);
    ASSERT_TRUE (run.clickAt (screen.at (3.0, 72)));
    RunningProgram::waitPastDoubleClickTime();
    ASSERT_TRUE (run.moveTo (run.bounds.getCentre()));
    x11.typeKey ("a", true);
    const auto rollRight = toScreen (roll, { roll.getWidth() - 40, 0 }) - run.bounds.getPosition();
    const juce::Rectangle<int> toolStrip (rollRight.x, rollRight.y, 40, roll.getHeight());
    const auto before = run.captureUntil ([&] (const juce::Image& shot) { return changedPixels (shot, unselected, toolStrip) > 200; });
    ASSERT_GT (changedPixels (before, unselected, toolStrip), 200) << "Ctrl+A selected the note";
    x11.typeKey ("r", true);
    ASSERT_TRUE (run.handled());
    const int area = dialogInShot.getWidth() * dialogInShot.getHeight();
    const auto shown = run.captureUntil ([&] (const juce::Image& shot) { return changedPixels (shot, before, dialogInShot) > area / 3; });
    testenv::X11Session::savePng (before, folder.getChildFile ("before.png"));
    testenv::X11Session::savePng (shown, folder.getChildFile ("ramp-dialog.png"));
    ASSERT_GT (changedPixels (shown, before, dialogInShot), area / 3) << "the dialog at " << dialogOnScreen.toString() << " in " << folder.getFullPathName();

    ASSERT_TRUE (run.clickAt (presetFall));
    ASSERT_TRUE (run.clickAt (apply));
    const auto applied = run.captureUntil ([&] (const juce::Image& shot) { return changedPixels (shot, before, dialogInShot) < area / 10; });
    testenv::X11Session::savePng (applied, folder.getChildFile ("applied.png"));
    ASSERT_TRUE (run.handled()) << "the program handled the input before the quit";
    run.program->signal (SIGTERM);
    EXPECT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();

    const auto notes = savedNotes();
    ASSERT_EQ (notes.size(), 1u);
    const auto& points = notes.front().pitchPoints;
    ASSERT_GE (points.size(), 2u) << folder.getFullPathName();
    // The falling preset from half the default depth above onto the note, over 1/4 of 4 beats.
    EXPECT_NEAR (points[0].time, 0.0, 1e-9);
    EXPECT_NEAR (points[0].value, 3.5, 1e-9);
    EXPECT_NEAR (points[1].time, 0.25 / 4.0, 1e-9);
    EXPECT_NEAR (points[1].value, 0.0, 1e-9);
}

// The same ramp reached without a key: the note clicked (which selects it), the pointer on the
// quick-action bar's Ramp button slides its gear out, a click on the gear opens the Ramp
// Generator, a click on the falling preset and one on Apply; the note saved at quit holds the ramp
// over its first quarter beat.
TEST (StandaloneRamp, TheQuickBarsRampGearOpensTheDialogAndApplyRampsTheSavedNote)
{
    const auto state = sketchWithNote (72, 2.0, 4.0);
    auto& settings = testInterfaceSettings();
    ASSERT_TRUE (settings.save());
    ASSERT_TRUE (writeStartState (state));
    RunningProgram run ("standalone-ramp-quickbar");
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    auto& x11 = run.x11;
    const auto& folder = run.folder;

    // The twin: the same sketch, its note selected and the dialog opened where the program opens it.
    Mirror twin (state);
    auto& editor = *twin.editor;
    settle (editor);
    const ScreenMap screen (editor, run.bounds);
    auto& roll = editor.getPianoRoll();
    ASSERT_EQ (roll.getLocalNotes().size(), 1u);
    const auto toScreen = [&] (juce::Component& c, juce::Point<int> p) { return screen.contentOrigin + editor.getLocalPoint (&c, p); };
    const auto rampButton = roll.getPanels().quickBar.actions[(size_t) quillotone::QuickBarState::ramp];
    ASSERT_FALSE (rampButton.isEmpty()) << "the quick-action bar shows";
    const auto rampAt = toScreen (roll, rampButton.getCentre().roundToInt());
    // Where the gear stands once slid out beside the button.
    auto& bar = roll.getPanels().quickBar;
    bar.gearShown = true;
    bar.gearIndex = quillotone::QuickBarState::ramp;
    bar.gearSlide.value = bar.gearSlide.startValue = bar.gearSlide.target = 1.0f;
    settle (editor);
    ASSERT_FALSE (bar.gear.isEmpty());
    const auto gearAt = toScreen (roll, bar.gear.getCentre().roundToInt());
    const auto gearInShot = toScreen (roll, bar.gear.getSmallestIntegerContainer().getTopLeft()) - run.bounds.getPosition();
    const juce::Rectangle<int> gearArea (gearInShot.x, gearInShot.y, (int) bar.gear.getWidth(), (int) bar.gear.getHeight());
    roll.getState().selection.noteIds = { roll.getLocalNotes().front().id };
    roll.openRampDialog();
    auto* d = roll.getRampDialog();
    ASSERT_NE (d, nullptr);
    const juce::Rectangle<int> dialogOnScreen (toScreen (roll, d->getPosition()), toScreen (roll, d->getBounds().getBottomRight()));
    const auto dialogInShot = dialogOnScreen - run.bounds.getPosition();
    const auto presetFall = toScreen (d->getShapeButton (1), d->getShapeButton (1).getLocalBounds().getCentre());
    const auto apply = toScreen (d->getApplyButton(), d->getApplyButton().getLocalBounds().getCentre());
    ASSERT_FALSE (dialogOnScreen.contains (gearAt)) << "the gear stays clear of the dialog";

    // A click on the note selects it (the press makes the pressed note the selection).
    ASSERT_TRUE (run.moveTo (run.bounds.getCentre()));
    ASSERT_TRUE (run.waitForNoteAt (screen.at (3.0, 72)));
    ASSERT_TRUE (run.clickAt (screen.at (3.0, 72)));
    RunningProgram::waitPastDoubleClickTime();
    ASSERT_TRUE (run.handled());
    const auto before = x11.capture (run.window);

    // The gear slides out while the pointer rests on the button.
    ASSERT_TRUE (run.moveTo (rampAt));
    const auto gearOut = run.captureUntil ([&] (const juce::Image& shot) { return changedPixels (shot, before, gearArea) > gearArea.getWidth() * gearArea.getHeight() / 4; });
    testenv::X11Session::savePng (gearOut, folder.getChildFile ("gear.png"));
    ASSERT_GT (changedPixels (gearOut, before, gearArea), gearArea.getWidth() * gearArea.getHeight() / 4) << "the gear at " << gearAt.toString();
    ASSERT_TRUE (run.clickAt (gearAt));
    const int area = dialogInShot.getWidth() * dialogInShot.getHeight();
    const auto shown = run.captureUntil ([&] (const juce::Image& shot) { return changedPixels (shot, before, dialogInShot) > area / 3; });
    testenv::X11Session::savePng (before, folder.getChildFile ("before.png"));
    testenv::X11Session::savePng (shown, folder.getChildFile ("ramp-dialog.png"));
    ASSERT_GT (changedPixels (shown, before, dialogInShot), area / 3) << "the dialog at " << dialogOnScreen.toString() << " in " << folder.getFullPathName();

    ASSERT_TRUE (run.clickAt (presetFall));
    ASSERT_TRUE (run.clickAt (apply));
    const auto applied = run.captureUntil ([&] (const juce::Image& shot) { return changedPixels (shot, before, dialogInShot) < area / 10; });
    testenv::X11Session::savePng (applied, folder.getChildFile ("applied.png"));
    ASSERT_TRUE (run.handled()) << "the program handled the input before the quit";
    run.program->signal (SIGTERM);
    EXPECT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();

    const auto notes = savedNotes();
    ASSERT_EQ (notes.size(), 1u);
    const auto& points = notes.front().pitchPoints;
    ASSERT_GE (points.size(), 2u) << folder.getFullPathName();
    // The falling preset from half the default depth above onto the note, over 1/4 of 4 beats.
    EXPECT_NEAR (points[0].time, 0.0, 1e-9);
    EXPECT_NEAR (points[0].value, 3.5, 1e-9);
    EXPECT_NEAR (points[1].time, 0.25 / 4.0, 1e-9);
    EXPECT_NEAR (points[1].value, 0.0, 1e-9);
}

// Quick Ramp on a clicked note writes the default scoop in one step: the note saved at quit rises
// from 3.5 semitones below onto its pitch over the first quarter beat, and stays there.
TEST (StandaloneRamp, QuickRampOnAClickedNoteSavesTheScoop)
{
    const auto state = sketchWithNote (72, 2.0, 4.0);
    auto& settings = testInterfaceSettings();
    ASSERT_TRUE (settings.save());
    ASSERT_TRUE (writeStartState (state));
    RunningProgram run ("standalone-quick-ramp");
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();

    Mirror twin (state);
    auto& editor = *twin.editor;
    settle (editor);
    const ScreenMap screen (editor, run.bounds);
    const auto note = screen.at (3.0, 72);
    ASSERT_TRUE (run.moveTo (run.bounds.getCentre()));
    ASSERT_TRUE (run.waitForNoteAt (note));
    const auto plain = run.x11.capture (run.window);
    ASSERT_TRUE (run.clickAt (note));
    RunningProgram::waitPastDoubleClickTime();
    // The scoop bends the note's start off its row: the picture there changes.
    const auto start = screen.at (2.05, 72) - run.bounds.getPosition();
    const juce::Rectangle<int> startArea (start.x - 6, start.y - 40, 40, 80);
    const auto clicked = run.x11.capture (run.window);
    run.x11.typeKey ("r");
    const auto ramped = run.captureUntil ([&] (const juce::Image& shot) { return changedPixels (shot, clicked, startArea) > 20; });
    testenv::X11Session::savePng (plain, run.folder.getChildFile ("plain.png"));
    testenv::X11Session::savePng (ramped, run.folder.getChildFile ("ramped.png"));
    ASSERT_TRUE (run.handled()) << "the program handled the input before the quit";
    run.program->signal (SIGTERM);
    EXPECT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();

    const auto notes = savedNotes();
    ASSERT_EQ (notes.size(), 1u);
    const auto& points = notes.front().pitchPoints;
    ASSERT_EQ (points.size(), 3u) << run.folder.getFullPathName();
    EXPECT_NEAR (points[0].time, 0.0, 1e-9);
    EXPECT_NEAR (points[0].value, -3.5, 1e-9);
    EXPECT_NEAR (points[1].time, 0.25 / 4.0, 1e-9);
    EXPECT_NEAR (points[1].value, 0.0, 1e-9);
    EXPECT_NEAR (points[2].time, 1.0, 1e-9);
    EXPECT_NEAR (points[2].value, 0.0, 1e-9);
    EXPECT_DOUBLE_EQ (notes.front().startBeat, 2.0);
    EXPECT_DOUBLE_EQ (notes.front().lengthBeats, 4.0);
}
