#include "editor/QuillotoneAudioProcessorEditor.h"
#include "pianoroll/paint/OutputChannelOverlay.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "support/ChildProgram.h"
#include "support/TestEnvironment.h"
#include "support/X11Window.h"
#include "StandaloneRig.h"

#include <gtest/gtest.h>

#include <csignal>

// The built program on a sketch of one note routed to output channel 3: its screen shows the note
// outlined in channel 3's colour where an editor of the same size made here puts the note's right
// end.

using namespace standalone;

TEST (StandaloneOutputChannel, ARoutedNoteIsOutlinedInItsChannelsColour)
{
    juce::MemoryBlock state;
    {
        QuillotoneAudioProcessor processor;
        auto& sequence = processor.getLiveSequence();
        const int id = sequence.addNote (66, 2.0, 2.0);
        sequence.setOutputChannel (id, 3);
        processor.getStateInformation (state);
    }
    ASSERT_TRUE (writeStartState (state));
    auto& settings = testInterfaceSettings();
    settings.showWhatsNewOnStartup = false;
    ASSERT_TRUE (settings.save());

    RunningProgram run ("standalone-output-channel");
    ASSERT_TRUE (run.start()) << run.log.loadFileAsString();
    const Mirror mirror (state);
    const ScreenMap screen (*mirror.editor, run.bounds);
    const auto& view = mirror.editor->getPianoRoll().getView();
    // The outline's right edge, 1 px inside the note's end, half way down its row.
    const auto edge = screen.atX (view.beatToX (4.0) - 1.0f, 66) - run.bounds.getPosition();
    const auto colour = quillotone::outputchannel::channelColour (3);
    const auto outlined = [&] (const juce::Image& image)
    {
        for (int dx = -1; dx <= 1; ++dx)
        {
            const auto c = image.getPixelAt (edge.x + dx, edge.y);
            if (std::abs ((int) c.getRed() - (int) colour.getRed()) < 50 && std::abs ((int) c.getGreen() - (int) colour.getGreen()) < 50
                && std::abs ((int) c.getBlue() - (int) colour.getBlue()) < 50)
                return true;
        }
        return false;
    };
    const auto image = run.captureUntil (outlined);
    testenv::X11Session::savePng (image, run.folder.getChildFile ("output-channel.png"));
    EXPECT_TRUE (outlined (image)) << "no channel-3 outline at " << edge.toString() << " in " << run.folder.getFullPathName();

    ASSERT_TRUE (run.handled()) << "the program handled the input before the quit";
    run.program->signal (SIGTERM);
    EXPECT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.log.loadFileAsString();
}
