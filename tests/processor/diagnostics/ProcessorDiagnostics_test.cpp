// The diagnostics as the processor's audio block feeds them: the host-MIDI trace of the debug log
// and the interface events kept for the click captures.

#include "processor/diagnostics/DebugLog.h"
#include "processor/QuillotoneAudioProcessor.h"

#include "support/AllocationGuard.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
    using namespace quillotone;

    // The same processBlock path runs twice: first with the log closed under the allocation guard,
    // then with it open, when tracing may build text.
    TEST (ProcessorDiagnostics, OpenDebugLogTracesTheMidiPlayedIntoTheBlock)
    {
        QuillotoneAudioProcessor processor;
        processor.prepareToPlay (48000.0, 256);
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        // Room is reserved up front, so events added to this buffer need no growth while they fit
        // in 4096 bytes.
        midi.ensureSize (4096);

        // Closed: the block builds no text at all.
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8)90), 3);
        EXPECT_NO_ALLOCATION (processor.processBlock (buffer, midi));

        const juce::File logFile (juce::String (testenv::makeTempSubfolder ("trace").string()) + "/mpe_record.log");
        auto& log = DebugLog::instance();
        ASSERT_TRUE (log.openLog (logFile));
        // Whatever the first block left in the buffer goes, so note 60 cannot turn up in the
        // trace.
        midi.clear();
        midi.addEvent (juce::MidiMessage::noteOn (1, 62, (juce::uint8)91), 3);
        midi.addEvent (juce::MidiMessage::pitchWheel (1, 8192), 4);
        processor.processBlock (buffer, midi);
        // The log is a shared instance, so it is closed before the file is read back and is not
        // left open for later tests.
        log.closeLog();

        juce::StringArray lines;
        lines.addLines (logFile.loadFileAsString());
        lines.removeEmptyStrings();
        // The two traced events sit at indexes 1 and 2, so one line comes before them and one
        // after: 1 + 2 + 1 = 4.
        ASSERT_EQ (lines.size(), 4) << lines.joinIntoString ("\n");
        // Comparing just the end leaves the text in front of "ms" free to differ between runs.
        EXPECT_TRUE (lines[1].endsWith ("ms  RAW ON  ch=1 note=62 vel=91")) << lines[1];
        EXPECT_TRUE (lines[2].endsWith ("ms  RAW BEND ch=1 val=8192")) << lines[2];
    }

    TEST (ProcessorDiagnostics, InterfaceEventsOfTheBlockAreKeptWhileStatisticsAreOn)
    {
        QuillotoneAudioProcessor processor;
        processor.prepareToPlay (48000.0, 256);
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;

        // Off comes first, so the zero count is seen before this processor has ever kept an event.
        for (bool on : {false, true})
        {
            SCOPED_TRACE (on);
            processor.getBlockStatistics().setEnabled (on);
            ASSERT_TRUE (processor.pushUiMidi (juce::MidiMessage::noteOn (16, 64, (juce::uint8)70)));
            ASSERT_TRUE (processor.pushUiMidi (juce::MidiMessage::controllerEvent (16, 74, 12)));
            buffer.clear();
            EXPECT_NO_ALLOCATION (processor.processBlock (buffer, midi));
            const auto& events = processor.getBlockStatistics().blockEvents();
            ASSERT_EQ (events.count, on ? 2 : 0);
            if (on)
            {
                // Events keep the order in which they were pushed. The note is stored as code 1
                // with number 64 and velocity 70, the controller as code 5 with number 74 and
                // value 12.
                EXPECT_EQ (events.types[0], 1);
                EXPECT_EQ (events.data[0], 64);
                EXPECT_EQ (events.values[0], 70);
                EXPECT_EQ (events.types[1], 5);
                EXPECT_EQ (events.data[1], 74);
                EXPECT_EQ (events.values[1], 12);
            }
        }
    }
} // namespace
