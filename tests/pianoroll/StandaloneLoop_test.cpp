#include "StandaloneRig.h"

#include "pianoroll/menus/LoopMenu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <memory>
#include <utility>

// The loop's flags in the built program: a sketch whose loop runs 2..8 beats opened from the command
// line, its start flag dragged to beat 4 and its end flag to beat 12 by XTest drags on the flags
// under the ruler, then Ctrl+S; the saved file holds the moved loop, still on. Positions come from
// an editor of the program's kind and size made here with the same sketch.

using namespace standalone;

namespace
{
    // A sketch of one note with its loop set from 2 to 8 beats and on, as the program saves one: the
    // wrap start through the processor's wrap range, which is what its document records.
    juce::MemoryBlock loopedSketch()
    {
        QuillotoneAudioProcessor processor;
        processor.getLiveSequence().addNote (60, 0.0, 1.0);
        auto& s = processor.getSketchSettings();
        s.loopEndBeat = 8.0;
        s.loopEndManual = true;
        s.loopMarkerGhosted = false;
        processor.setLoopWrapRange (2.0, 8.0);
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        return state;
    }

    bool sameColour (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue()) < 40;
    }

    // A sketch of one note at beat 0, without a loop.
    juce::MemoryBlock oneNoteSketch()
    {
        QuillotoneAudioProcessor processor;
        processor.getLiveSequence().addNote (60, 0.0, 1.0);
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        return state;
    }
} // namespace

TEST (StandaloneLoop, DraggedLoopFlagsAreTheSavedSketchsLoop)
{
    SketchRun opened ("standalone-loop", loopedSketch());
    const auto& folder = opened.folder;
    const auto& sketch = opened.sketch;
    const auto& state = opened.state;
    ASSERT_TRUE (opened.start ("standalone-loop-flags")) << opened.log();
    {
        const auto read = sketchSettingsOf (sketch);
        ASSERT_TRUE (read.has_value());
        ASSERT_EQ (read->loopWrapStart, 2.0) << "the sketch starts its loop at beat 2";
        ASSERT_EQ (read->loopEndBeat, 8.0);
    }
    auto& run = *opened.run;
    auto& x11 = run.x11;

    StandaloneWindowing windowing;
    StandaloneWrapperType kind;
    Mirror mirror (state);
    auto& editor = *mirror.editor;
    settle (editor);
    auto& roll = editor.getPianoRoll();
    const auto& view = roll.getView();
    ASSERT_EQ (roll.getState().loopStart, 2.0) << "the twin reads the sketch's loop";
    ASSERT_FALSE (roll.getState().unbounded);
    const ScreenMap screen (editor, run.bounds);
    const float bandY = (float) view.noteAreaTop + 7.0f; // halfway down the flags
    const auto onScreen = [&] (float rollX) { return screen.contentOrigin + editor.getLocalPoint (&roll, juce::Point<float> (rollX, bandY)).roundToInt(); };
    const auto inShot = [&] (juce::Point<int> p) { return p - run.bounds.getPosition(); };

    // Whether the program's picture shows the twin's flags: the twin's pixels just inside each
    // flag (which differ from the pixels a flag's width further out) are the program's too.
    const auto flagsShown = [&] (const juce::Image& shot, double startBeat, double endBeat)
    {
        const auto twin = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
        const auto twinAt = [&] (float rollX) { return editor.getLocalPoint (&roll, juce::Point<float> (rollX, bandY)).roundToInt(); };
        for (const auto& [x, outward] : { std::pair { view.beatToX (startBeat) + 4.0f, -20.0f }, std::pair { view.beatToX (endBeat) - 4.0f, 20.0f } })
        {
            const auto t = twinAt (x), away = twinAt (x + outward);
            const auto s = inShot (onScreen (x));
            if (sameColour (twin.getPixelAt (t.x, t.y), twin.getPixelAt (away.x, away.y)) || !sameColour (twin.getPixelAt (t.x, t.y), shot.getPixelAt (s.x, s.y)))
                return false;
        }
        return true;
    };

    // The program shows both flags where the twin has them before anything is dragged: a press
    // there is then a flag's and not the grid's.
    const auto shown = run.captureUntil ([&] (const juce::Image& shot) { return flagsShown (shot, 2.0, 8.0); });
    testenv::X11Session::savePng (shown, folder.getChildFile ("loop-opened.png"));
    ASSERT_TRUE (flagsShown (shown, 2.0, 8.0)) << "the flags at beats 2 and 8; " << folder.getFullPathName();

    // Each flag pressed just inside its triangle beside the mast, moved in six steps, let go on the
    // new beat's mast (the same side, so the drop lands on the beat whatever the snapping).
    const auto dragFlag = [&] (double fromBeat, double toBeat, float inside)
    {
        ASSERT_TRUE (run.moveTo (onScreen (view.beatToX (fromBeat) + inside)));
        x11.buttonDown();
        for (int k = 1; k <= 6; ++k)
        {
            const double b = fromBeat + (toBeat - fromBeat) * k / 6.0;
            ASSERT_TRUE (run.moveTo (onScreen (view.beatToX (b) + inside * 0.25f)));
        }
        x11.buttonUp();
        ASSERT_TRUE (run.handled());
        RunningProgram::waitPastDoubleClickTime();
    };
    dragFlag (2.0, 4.0, 2.0f);   // the start flag points right
    dragFlag (8.0, 12.0, -2.0f); // the end flag points left
    auto& twinState = roll.getState();
    twinState.loopStart = 4.0;
    twinState.loopEnd = 12.0;
    const auto dragged = run.captureUntil ([&] (const juce::Image& shot) { return flagsShown (shot, 4.0, 12.0); });
    testenv::X11Session::savePng (dragged, folder.getChildFile ("loop-dragged.png"));
    EXPECT_TRUE (flagsShown (dragged, 4.0, 12.0)) << "the flags at beats 4 and 12";

    // Saved: done once the file holds other bytes than the sketch it opened.
    ASSERT_TRUE (opened.save()) << "Ctrl+S saved the sketch; " << folder.getFullPathName() << "\n" << opened.log();
    const auto saved = sketchSettingsOf (sketch);
    ASSERT_TRUE (saved.has_value());
    EXPECT_NEAR (saved->loopWrapStart, 4.0, 0.05) << folder.getFullPathName();
    EXPECT_NEAR (saved->loopEndBeat, 12.0, 0.05);
    EXPECT_TRUE (saved->loopEndManual);
    EXPECT_FALSE (saved->loopMarkerGhosted) << "the loop stays on through the drags";
    const auto notes = notesOfSketch (sketch);
    ASSERT_EQ (notes.size(), 1u) << "no drag drew a note";

    EXPECT_EQ (opened.quit(), 0) << opened.log();
}

// The ruler's loop menu in the built program: a sketch without a loop opened from the command line,
// a right click in the ruler over bar 2, the menu's first item ("Set loop markers on bar 2", the
// selection's item being hidden without a selection) chosen with the keys, then Ctrl+S; the saved
// file loops bar 2, on.
TEST (StandaloneLoop, TheRulersMenuSetsTheLoopOnTheBarClicked)
{
    SketchRun opened ("standalone-loop-menu", oneNoteSketch());
    const auto& folder = opened.folder;
    const auto& sketch = opened.sketch;
    const auto& state = opened.state;
    ASSERT_TRUE (opened.start ("standalone-loop-menu-program")) << opened.log();
    auto& run = *opened.run;
    auto& x11 = run.x11;

    StandaloneWindowing windowing;
    StandaloneWrapperType kind;
    Mirror mirror (state);
    auto& editor = *mirror.editor;
    settle (editor);
    auto& roll = editor.getPianoRoll();
    const auto& view = roll.getView();
    ASSERT_TRUE (roll.getState().unbounded) << "no loop yet";
    const ScreenMap screen (editor, run.bounds);
    // In the ruler, half a bar into bar 2 (beats 4..8 in 4/4), above the flags' band.
    const auto inRuler = screen.contentOrigin + editor.getLocalPoint (&roll, juce::Point<float> (view.beatToX (6.0), (float) view.noteAreaTop - 8.0f)).roundToInt();

    const auto shown = run.windowsNow();
    ASSERT_TRUE (run.clickAt (inRuler, 3));
    const auto menu = run.waitForNewMenu (shown);
    ASSERT_NE (menu, 0u) << "the loop menu; " << folder.getFullPathName();
    testenv::X11Session::savePng (x11.capture (menu), folder.getChildFile ("loop-menu.png"));
    for (const char* key : { "Down", "Return" })
    {
        x11.typeKey (key);
        ASSERT_TRUE (run.handled());
    }
    // The loop drawn (the program's flags, as the twin draws them), then saved.
    roll.setLoopRange (4.0, 8.0);
    const auto twin = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    const auto flagAt = editor.getLocalPoint (&roll, juce::Point<float> (view.beatToX (4.0) + 4.0f, (float) view.noteAreaTop + 7.0f)).roundToInt();
    const auto flagOnScreen = screen.contentOrigin + flagAt - run.bounds.getPosition();
    const auto looped = run.captureUntil ([&] (const juce::Image& shot)
                                          { return shot.getPixelAt (flagOnScreen.x, flagOnScreen.y) == twin.getPixelAt (flagAt.x, flagAt.y); });
    testenv::X11Session::savePng (looped, folder.getChildFile ("loop-set.png"));
    ASSERT_TRUE (opened.save()) << "Ctrl+S saved the sketch; " << folder.getFullPathName() << "\n" << opened.log();
    const auto saved = sketchSettingsOf (sketch);
    ASSERT_TRUE (saved.has_value());
    EXPECT_EQ (saved->loopWrapStart, 4.0) << folder.getFullPathName();
    EXPECT_EQ (saved->loopEndBeat, 8.0);
    EXPECT_TRUE (saved->loopEndManual);
    EXPECT_FALSE (saved->loopMarkerGhosted);

    EXPECT_EQ (opened.quit(), 0) << opened.log();
}

// A trigger made from a time selection in the built program: a right-button drag in the ruler from
// beat 2 to beat 6 selects that time, a right click in the ruler opens the loop menu, its "Make MIDI
// trigger" item is chosen with the keys, then Ctrl+S; the saved sketch holds one cue on note 48 over
// the selection and plays in TRIGGER mode.
TEST (StandaloneLoop, AMidiTriggerMadeFromTheRulersSelectionIsSaved)
{
    SketchRun opened ("standalone-loop-trigger", oneNoteSketch());
    const auto& folder = opened.folder;
    const auto& sketch = opened.sketch;
    const auto& state = opened.state;
    ASSERT_TRUE (opened.start ("standalone-loop-trigger-program")) << opened.log();
    auto& run = *opened.run;
    auto& x11 = run.x11;

    StandaloneWindowing windowing;
    StandaloneWrapperType kind;
    Mirror mirror (state);
    auto& editor = *mirror.editor;
    settle (editor);
    auto& roll = editor.getPianoRoll();
    const auto& view = roll.getView();
    const ScreenMap screen (editor, run.bounds);
    const auto inRuler = [&] (double beat)
    { return screen.contentOrigin + editor.getLocalPoint (&roll, juce::Point<float> (view.beatToX (beat), (float) view.noteAreaTop - 8.0f)).roundToInt(); };

    // The selection: a right-button drag with the Pencil, in steps, so the program sees it move.
    ASSERT_TRUE (run.moveTo (inRuler (2.0)));
    x11.buttonDown (3);
    for (int k = 1; k <= 6; ++k)
        ASSERT_TRUE (run.moveTo (inRuler (2.0 + 4.0 * k / 6.0)));
    x11.buttonUp (3);
    ASSERT_TRUE (run.handled());
    RunningProgram::waitPastDoubleClickTime();

    // Where "Make MIDI trigger" stands among the menu's enabled items for this state (a selection,
    // no loop, no cues), which is how many Down keys reach it.
    quillotone::loopmenu::Input in;
    in.selectionCounts = in.hasProcessor = true;
    in.selectionStart = 2.0;
    in.selectionEnd = 6.0;
    in.freeNote = 48;
    int downs = 0;
    bool found = false;
    for (const auto& entry : quillotone::loopmenu::build (in))
    {
        if (entry.separator || !entry.enabled)
            continue;
        ++downs;
        if ((found = entry.id == quillotone::loopmenu::makeTrigger))
            break;
    }
    ASSERT_TRUE (found);

    const auto shown = run.windowsNow();
    ASSERT_TRUE (run.clickAt (inRuler (4.0), 3));
    const auto menu = run.waitForNewMenu (shown);
    ASSERT_NE (menu, 0u) << "the loop menu; " << folder.getFullPathName();
    testenv::X11Session::savePng (x11.capture (menu), folder.getChildFile ("trigger-menu.png"));
    for (int k = 0; k < downs; ++k)
    {
        x11.typeKey ("Down");
        ASSERT_TRUE (run.handled());
    }
    x11.typeKey ("Return");
    ASSERT_TRUE (run.handled());
    // The menu gone, the program's picture with the trigger's toast.
    EXPECT_TRUE (testenv::waitFor ([&] {
        const auto open = run.windowsNow();
        return std::find (open.begin(), open.end(), menu) == open.end();
    }, [&] { run.pumpAwake(); }));
    testenv::X11Session::savePng (run.waitUntilStill (run.window), folder.getChildFile ("trigger-made.png"));

    ASSERT_TRUE (opened.save()) << "Ctrl+S saved the sketch; " << folder.getFullPathName() << "\n" << opened.log();

    QuillotoneAudioProcessor saved;
    ASSERT_TRUE (saved.loadSketchState (opened.written.getData(), (int) opened.written.getSize()));
    testenv::drainPostedCalls();
    EXPECT_EQ (saved.getSketchSettings().playbackMode, 1) << "playback switched to TRIGGER; " << folder.getFullPathName();
    const auto& cues = saved.getTriggerCues();
    ASSERT_EQ (cues.size(), 1u) << folder.getFullPathName();
    EXPECT_EQ (cues[0].note, 48);
    EXPECT_NEAR (cues[0].beat, 2.0, 1e-6);
    EXPECT_NEAR (cues[0].endBeat, 6.0, 1e-6);
    EXPECT_EQ (cues[0].enabled, 1);
    EXPECT_EQ (cues[0].name, juce::String ("Trigger 1"));
    EXPECT_EQ (notesOfSketch (sketch).size(), 1u) << "no drag drew a note";

    EXPECT_EQ (opened.quit(), 0) << opened.log();
}
