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
    const juce::File folder (juce::String (testenv::makeTempSubfolder ("standalone-grid").string()));
    juce::MemoryBlock state;
    {
        QuillotoneAudioProcessor processor;
        processor.getStateInformation (state);
    }
    {
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        settingsFile().getParentDirectory().createDirectory();
        juce::PropertiesFile props (settingsFile(), options);
        props.setValue ("filterState", state.toBase64Encoding());
        ASSERT_TRUE (props.save());
    }
    const auto log = folder.getChildFile ("program.log");
    testenv::ChildProgram program (QUILLOTONE_STANDALONE_PATH, {}, log);
    ASSERT_TRUE (program.started());
    testenv::X11Session x11;
    ASSERT_TRUE (x11.isOpen());
    ASSERT_NE (x11.waitForWindow ("Quillotone", program.processId(), 20000, [] { pump (50); }), 0u) << log.loadFileAsString();
    pump (2500);
    const auto window = x11.waitForLargestWindowOf (program.processId(), 5000);
    ASSERT_NE (window, 0u);
    const auto bounds = x11.screenBounds (window);

    QuillotoneAudioProcessor processor;
    processor.setStateInformation (state.getData(), (int) state.getSize());
    pump (200);
    QuillotoneAudioProcessorEditor editor (processor);
    {
        juce::Image settle (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
        juce::Graphics g (settle);
        editor.paintEntireComponent (g, true);
    }
    auto& roll = editor.getPianoRoll();
    const auto& view = roll.getView();
    ASSERT_EQ (view.numerator, 4);
    ASSERT_EQ (view.denominator, 4);
    const int border = (bounds.getWidth() - editor.getWidth()) / 2;
    const juce::Point<int> contentOrigin (bounds.getX() + border, bounds.getBottom() - border - editor.getHeight());
    const auto inImage = [&] (double beat, double pitch) {
        const juce::Point<float> inRoll (view.beatToX (beat), view.pitchToY (pitch) + view.getRowHeight() * 0.5f);
        return contentOrigin + editor.getLocalPoint (&roll, inRoll).roundToInt() - bounds.getPosition();
    };
    ASSERT_GT (view.getVisibleBeats(), 20.0f) << "beat 16 and a beat of the second group in view";

    juce::Image image;
    for (int i = 0; i < 10; ++i)
    {
        x11.raise (window);
        pump (200);
        image = x11.capture (window);
        if (image.isValid())
            break;
    }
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

    program.signal (SIGTERM);
    EXPECT_EQ (program.waitForExit (15000), 0) << log.loadFileAsString();
}
