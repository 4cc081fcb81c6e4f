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
    auto state = freshProgramState();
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

    ASSERT_TRUE (run.handled()) << "the program handled the input before the quit";
    run.program->signal (SIGTERM);
    EXPECT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
}

namespace
{
// Grid lines on a row of the picture strictly between two x positions: runs of pixels brighter
// than the row 3 px to each side.
int linesBetween (const juce::Image& image, int y, int fromX, int toX)
{
    int lines = 0;
    bool inLine = false;
    for (int x = fromX; x < toX; ++x)
    {
        const float b = image.getPixelAt (x, y).getBrightness();
        const bool line = b > image.getPixelAt (x - 3, y).getBrightness() + 0.004f
                          && b > image.getPixelAt (x + 3, y).getBrightness() + 0.004f;
        if (line && !inLine)
            ++lines;
        inLine = line;
    }
    return lines;
}
} // namespace

// Ctrl and the wheel over the grid of the built program zoom time about the pointer: between the
// lines of bar 3 the picture then holds more grid lines (the sub-beats appear) than before.
TEST (StandaloneGrid, ZoomingInShowsMoreLinesBetweenTwoBarLines)
{
    auto state = freshProgramState();
    ASSERT_TRUE (writeStartState (state));
    RunningProgram run ("standalone-grid-zoom");
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    const Mirror mirror (state);
    auto& roll = mirror.editor->getPianoRoll();
    const ScreenMap screen (*mirror.editor, run.bounds);
    const auto inImage = [&] (double beat) { return screen.atPitch (beat, 66.0) - run.bounds.getPosition(); };
    // Bar 3 (beats 8 to 12) stays in view before and after a zoom about its middle.
    const auto countBar3 = [&] (const juce::Image& image) {
        const int keys = screen.atX ((float) roll.getView().keyColumnWidth + 4.0f, 66).x - run.bounds.getX();
        return linesBetween (image, inImage (8.0).y, std::max (keys, inImage (8.0).x + 3), inImage (12.0).x - 2);
    };

    const auto before = run.captureUntil ([] (const juce::Image&) { return true; }, 10);
    ASSERT_TRUE (before.isValid());
    testenv::X11Session::savePng (before, run.folder.getChildFile ("before-zoom.png"));
    const int linesBefore = countBar3 (before);
    EXPECT_EQ (linesBefore, 3) << "the beat lines of bar 3, nothing finer at this zoom";

    // Twenty notches up with Ctrl over beat 10, here and in the program alike.
    constexpr int notches = 20;
    run.moveTo (screen.at (10.0, 66));
    run.x11.wheel (notches, true, false);
    const juce::Point<float> p (roll.getView().beatToX (10.0), roll.getView().noteNumberToY (66));
    for (int i = 0; i < notches; ++i)
    {
        juce::MouseWheelDetails w {};
        w.deltaY = 50.0f / 256.0f;
        const auto now = juce::Time::getCurrentTime();
        roll.mouseWheelMove (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, juce::ModifierKeys::ctrlModifier,
                                               1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &roll, &roll, now, p, now, 1, false),
                             w);
    }
    ASSERT_GT (roll.getView().getPixelsPerBeat(), 80.0f) << "the zoom reached the half-beat lines";
    ASSERT_GT (inImage (8.0).x, screen.atX ((float) roll.getView().keyColumnWidth, 66).x - run.bounds.getX()) << "bar 3 in view";
    const auto after = run.captureUntil ([&] (const juce::Image& image) { return countBar3 (image) >= 7; }, 20);
    testenv::X11Session::savePng (after, run.folder.getChildFile ("after-zoom.png"));
    EXPECT_GE (countBar3 (after), 7) << "beats and half beats after the zoom; see " << run.folder.getFullPathName();

    ASSERT_TRUE (run.handled()) << "the program handled the input before the quit";
    run.program->signal (SIGTERM);
    EXPECT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
}
