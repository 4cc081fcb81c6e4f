#include "editor/QuillotoneAudioProcessorEditor.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "support/ChildProgram.h"
#include "support/TestEnvironment.h"
#include "support/X11Window.h"
#include "StandaloneRig.h"

#include <gtest/gtest.h>

#include <csignal>

// The built program opens an empty 4/4 sketch at 100 %: its screen shows the four-bar line where
// an editor of the same size made here puts beat 16, standing out from the rows on both sides, and
// the rows shaded differently in the first and the second group of four bars.

using namespace standalone;

TEST (StandaloneGrid, TheFourBarLineAndTheBarGroupShading)
{
    juce::MemoryBlock state;
    {
        QuillotoneAudioProcessor processor;
        processor.getStateInformation (state);
    }
    ASSERT_TRUE (writeStartState (state));
    RunningProgram run ("standalone-grid");
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    const Mirror mirror (state);
    const auto& view = mirror.editor->getPianoRoll().getView();
    ASSERT_EQ (view.numerator, 4);
    ASSERT_EQ (view.denominator, 4);
    const ScreenMap screen (*mirror.editor, run.bounds);
    const auto inImage = [&] (double beat, double pitch) { return screen.atPitch (beat, pitch) - run.bounds.getPosition(); };
    ASSERT_GT (view.getVisibleBeats(), 20.0f) << "beat 16 and a beat of the second group in view";

    const auto image = run.captureUntil ([] (const juce::Image&) { return true; }, 10);
    const auto& folder = run.folder;
    testenv::X11Session::savePng (image, folder.getChildFile ("standalone-grid.png"));
    ASSERT_TRUE (image.isValid());

    // A row of C major's middle: the line at beat 16 within a pixel, brighter than the rows 4 px
    // to each side.
    const auto at = inImage (16.0, 66.0);
    bool lineFound = false;
    for (int dx = -1; dx <= 1 && !lineFound; ++dx)
    {
        const auto c = image.getPixelAt (at.x + dx, at.y);
        const auto left = image.getPixelAt (at.x + dx - 4, at.y), right = image.getPixelAt (at.x + dx + 4, at.y);
        lineFound = c.getBrightness() > left.getBrightness() + 0.02f && c.getBrightness() > right.getBrightness() + 0.02f;
    }
    EXPECT_TRUE (lineFound) << "no four-bar line at " << at.toString() << " in " << folder.getFullPathName();

    // The same row in the first and the second four-bar group, away from any line.
    const auto first = inImage (2.25, 66.0), second = inImage (18.25, 66.0);
    EXPECT_NE (image.getPixelAt (first.x, first.y), image.getPixelAt (second.x, second.y))
        << "row shading does not alternate by bar group";

    run.program->signal (SIGTERM);
    EXPECT_EQ (run.program->waitForExit (15000), 0) << run.log.loadFileAsString();
}
