#include "StandaloneRig.h"

#include <gtest/gtest.h>

#include <csignal>

// The loop's flags in the built program: a sketch whose loop runs 2..8 beats, its start flag dragged
// to beat 4 and its end flag to beat 12 by XTest drags in the band under the ruler; the state saved
// at quit holds the moved loop, still on. Positions come from an editor of the same size made here.

using namespace standalone;

TEST (StandaloneLoop, DraggedLoopFlagsAreTheSavedSketchsLoop)
{
    juce::MemoryBlock start;
    {
        QuillotoneAudioProcessor processor;
        processor.getLiveSequence().addNote (60, 0.0, 1.0);
        auto& s = processor.getSketchSettings();
        s.loopWrapStart = 2.0;
        s.loopEndBeat = 8.0;
        s.loopEndManual = true;
        s.loopMarkerGhosted = false;
        processor.getStateInformation (start);
    }
    testInterfaceSettings().save();
    ASSERT_TRUE (writeStartState (start));

    RunningProgram run ("standalone-loop-flags");
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    auto& x11 = run.x11;

    Mirror mirror (start);
    auto& editor = *mirror.editor;
    settle (editor);
    auto& roll = editor.getPianoRoll();
    const auto& view = roll.getView();
    ASSERT_FALSE (roll.getState().unbounded) << "the twin read the loop as on";
    const ScreenMap screen (editor, run.bounds);
    const float bandY = (float) view.noteAreaTop + 7.0f; // halfway down the flags
    const auto onScreen = [&] (float rollX) { return screen.contentOrigin + editor.getLocalPoint (&roll, juce::Point<float> (rollX, bandY)).roundToInt(); };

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
    testenv::X11Session::savePng (x11.capture (run.window), run.folder.getChildFile ("loop-dragged.png"));

    run.program->signal (SIGTERM);
    ASSERT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
    quillotone::SketchSettings saved;
    ASSERT_TRUE (readSavedState ([&] (QuillotoneAudioProcessor& p) { saved = p.getSketchSettings(); }));
    EXPECT_NEAR (saved.loopWrapStart, 4.0, 0.05) << run.folder.getFullPathName();
    EXPECT_NEAR (saved.loopEndBeat, 12.0, 0.05);
    EXPECT_TRUE (saved.loopEndManual);
    EXPECT_FALSE (saved.loopMarkerGhosted) << "the loop stays on through the drags";
}
