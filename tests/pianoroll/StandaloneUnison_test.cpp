/*
 * Prepares a sketch holding one note, launches the program on it, and sends real pointer and key
 * input at points worked out on a twin editor in this process. The first test judges the result by
 * the notes saved at quit, the second by the chord file the program writes while still running. In
 * the second, the twin is opened and measured completely before the program gets its first click,
 * so its steps are rehearsals for coordinates and not a mirror of each click.
 */
#include "StandaloneRig.h"
#include "dialogs/ConfirmDialog.h"
#include "pianoroll/chords/CustomChords.h"
#include "pianoroll/mouse/RollPointerAdapter.h"
#include "pianoroll/mouse/ToolHandles.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "support/ChildProgram.h"
#include "support/TestEnvironment.h"
#include "support/X11Window.h"

#include <gtest/gtest.h>

#include <csignal>

// Detuned Unison and custom chords in the built program, driven through XTest: a note's top-middle
// handle pulled up two rows with the Select tool, released and applied with Enter, leaves the stored
// three voices in the saved state; in the Stamp tool "+ Create" opens the editor, whose chord is
// written to "custom_chords.json" in the test HOME.

using namespace standalone;

namespace
{
    // Presses at from, moves in eight equal steps and releases at to. Multiplying before dividing
    // keeps the rounding from adding up: over -45 pixels the first step is -5 and the eighth
    // exactly -45. The assertions return from this helper alone, so a caller has to look at
    // HasFatalFailure() before going on.
    void dragAlong (RunningProgram& run, juce::Point<int> from, juce::Point<int> to)
    {
        auto& x11 = run.x11;
        ASSERT_TRUE (run.moveTo (from));
        x11.buttonDown();
        ASSERT_TRUE (run.handled());
        for (int k = 1; k <= 8; ++k)
            ASSERT_TRUE (run.moveTo (from + (to - from) * k / 8));
        x11.buttonUp();
        ASSERT_TRUE (run.handled());
    }
} // namespace

TEST (StandaloneUnison, AHandlePulledTwoRowsAndEnterLeaveThreeVoices)
{
    const auto state = sketchWithNote (72, 1.0, 2.0);
    auto& settings = testInterfaceSettings();
    // Saved before the launch so that the program reads it at start; it is the number of voices
    // the test expects to find at the end.
    settings.quickDetuneVoices = 3;
    ASSERT_TRUE (settings.save());
    ASSERT_TRUE (writeStartState (state));
    RunningProgram run ("standalone-unison");
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    auto& x11 = run.x11;

    Mirror twin (state);
    auto& editor = *twin.editor;
    settle (editor);
    const ScreenMap screen (editor, run.bounds);

    // Beat 2 is the middle of the note, which runs from beat 1 to beat 3.
    ASSERT_TRUE (run.moveTo (screen.at (2.0, 72)));
    x11.typeKey ("e"); // the Select tool
    ASSERT_TRUE (run.handled());
    RunningProgram::waitPastDoubleClickTime();
    ASSERT_TRUE (run.clickAt (screen.at (2.0, 72))); // selects the note
    // A second wait, so that the press on the handle is not taken as the second half of a double
    // click with the selecting click.
    RunningProgram::waitPastDoubleClickTime();
    // The box's top-middle handle: 0.15 row below the top of the note's row.
    const auto handle = screen.atPitch (2.0, 72.35);
    dragAlong (run, handle, screen.at (2.0, 74));
    if (HasFatalFailure())
        return;
    testenv::X11Session::savePng (x11.capture (run.window), run.folder.getChildFile ("unison-armed.png"));
    x11.typeKey ("Return");
    ASSERT_TRUE (run.handled());

    run.program->signal (SIGTERM);
    ASSERT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
    auto saved = savedNotes();
    ASSERT_EQ (saved.size(), 3u);
    // The voices share note number, start and length, so the order can only come from their pitch
    // offset, taken here at the middle of the note.
    std::sort (saved.begin(), saved.end(), [] (const NoteData& a, const NoteData& b)
               { return a.pitchOffsetAtFraction (0.5) < b.pitchOffsetAtFraction (0.5); });
    // The pull of two rows spreads the voices two semitones to either side. Three voices across
    // that span of four leave a step of 4 / 2 = 2, with the middle one on the original pitch.
    const double offsets[] = { -2.0, 0.0, 2.0 };
    for (size_t i = 0; i < saved.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (saved[i].noteNumber, 72);
        EXPECT_DOUBLE_EQ (saved[i].startBeat, 1.0);
        EXPECT_DOUBLE_EQ (saved[i].lengthBeats, 2.0);
        EXPECT_NEAR (saved[i].pitchOffsetAtFraction (0.5), offsets[i], 1e-6);
    }
}

TEST (StandaloneUnison, ACustomChordMadeInTheStampPaletteIsWrittenToItsStore)
{
    const auto store = quillotone::customChordsFile();
    // A file left from an earlier run could already contain "Major Two", which would end the wait
    // below too early, and would upset the count of one chord.
    store.deleteFile();
    const auto state = sketchWithNote (72, 1.0, 2.0);
    ASSERT_TRUE (testInterfaceSettings().save());
    ASSERT_TRUE (writeStartState (state));
    RunningProgram run ("standalone-custom-chord");
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    auto& x11 = run.x11;

    // Where the program draws the palette and the editor: the same opened on a twin here.
    Mirror twin (state);
    auto& editor = *twin.editor;
    settle (editor);
    const ScreenMap screen (editor, run.bounds);
    auto& roll = editor.getPianoRoll();
    roll.getState().currentTool = 5;
    // The picture itself is discarded; the call makes the twin paint with the Stamp tool chosen,
    // before the palette's createChip is read.
    editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    const auto onScreen = [&] (juce::Point<float> inRoll) { return screen.contentOrigin + editor.getLocalPoint (&roll, inRoll).roundToInt(); };
    const auto create = onScreen (roll.getPlumbing().stampTool.panel.createChip.getCentre());
    roll.openCustomChordEditor (-1);
    const auto panel = roll.customChordEditorBounds();
    juce::Point<int> keys[2];
    // Interval 4 goes to keys[0] and interval 7 to keys[1], whatever order the keys are listed in.
    // The point is 20 pixels below the key's centre.
    for (const auto& k : quillotone::customchords::intervalKeys (panel))
        if (k.interval == 4 || k.interval == 7)
            keys[k.interval == 4 ? 0 : 1] = onScreen (k.bounds.getCentre() + juce::Point<float> (0.0f, 20.0f));
    const auto name = onScreen (quillotone::customchords::nameBox (panel).getCentre());
    const auto save = onScreen (quillotone::customchords::saveButton (panel).getCentre());
    // The name prompt's field, as the twin's own prompt lays it out.
    const auto nameInRoll = quillotone::customchords::nameBox (panel).getCentre();
    ASSERT_TRUE (roll.handleCustomChordEditorClick (nameInRoll.x, nameInRoll.y));
    ASSERT_NE (roll.getConfirmDialog(), nullptr);
    auto* nameEditor = roll.getConfirmDialog()->getNameEditor();
    ASSERT_NE (nameEditor, nullptr);
    // The field's position is taken while the prompt is open, because nameEditor belongs to the
    // dialog that the next line closes.
    const auto fieldOnScreen = screen.contentOrigin + editor.getLocalArea (nameEditor, nameEditor->getLocalBounds()).getCentre();
    roll.closeConfirmDialog();

    ASSERT_TRUE (run.moveTo (screen.at (6.0, 72)));
    x11.typeKey ("s"); // the Stamp tool
    ASSERT_TRUE (run.handled());
    // Waiting before every click keeps two quick ones, such as those on neighbouring keys, from
    // being read as a double click.
    const auto click = [&] (juce::Point<int> p)
    {
        RunningProgram::waitPastDoubleClickTime();
        return run.clickAt (p);
    };
    ASSERT_TRUE (click (create));
    ASSERT_TRUE (click (keys[0]));
    ASSERT_TRUE (click (keys[1]));
    // Taken after the keys and before the name box is clicked, so that a change at the field's
    // pixel can be put down to the prompt.
    const auto beforePrompt = x11.capture (run.window);
    ASSERT_TRUE (click (name));
    // Typed into the prompt's field once the prompt shows there.
    const auto field = fieldOnScreen - run.bounds.getPosition();
    const auto shown = run.captureUntil ([&] (const juce::Image& shot)
                                         { return shot.getPixelAt (field.x, field.y) != beforePrompt.getPixelAt (field.x, field.y); });
    ASSERT_NE (shown.getPixelAt (field.x, field.y), beforePrompt.getPixelAt (field.x, field.y)) << "the name prompt shows";
    ASSERT_TRUE (click (fieldOnScreen));
    x11.typeText ("Major Two");
    ASSERT_TRUE (run.handled());
    x11.typeKey ("Return");
    ASSERT_TRUE (run.handled());
    testenv::X11Session::savePng (x11.capture (run.window), run.folder.getChildFile ("custom-chord-named.png"));
    ASSERT_TRUE (click (save));

    // Polled while the program is still running: the file must come from the click on save, and
    // not from anything done at quit.
    ASSERT_TRUE (testenv::waitFor ([&] { return store.loadFileAsString().contains ("Major Two"); }, [] { pump (20); }))
        << run.log.loadFileAsString();
    testenv::X11Session::savePng (x11.capture (run.window), run.folder.getChildFile ("custom-chord-saved.png"));
    run.program->signal (SIGTERM);
    ASSERT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
    const auto chords = quillotone::loadCustomChords (store);
    ASSERT_TRUE (chords.has_value());
    ASSERT_EQ (chords->size(), 1u);
    EXPECT_EQ (chords->front().name, "Major Two");
    // Only 4 and 7 were clicked; the root, 0, is part of the chord without a click.
    EXPECT_EQ (chords->front().intervals, (std::vector<int> { 0, 4, 7 }));
    // Removes the chord again so that later tests sharing this HOME do not find it.
    store.deleteFile();
}
