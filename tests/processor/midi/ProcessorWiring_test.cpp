#include "processor/QuillotoneAudioProcessor.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace quillotone;

namespace
{
    // The processor's own endpoints, as the plug-in builds use them (the test main points the voice
    // bus at segments of this test process).
    TEST (ProcessorWiring, VoiceBusFollowsTheSketchAndSwitchesUnderTheLock)
    {
        const std::string prefix = defaultVoiceBusNamePrefix();
        ASSERT_NE (prefix, voiceBusNamePrefix) << "tests must not touch the real voice bus names";

        QuillotoneAudioProcessor processor;
        EXPECT_FALSE (processor.getVoiceBusReader().getBus().isOpen());
        processor.getSketchSettings().voiceBus = 2;
        processor.prepareToPlay (48000.0, 256);
        EXPECT_EQ (processor.getVoiceBusReader().getBus().getBusIndex(), 2);

        processor.setVoiceBusIndex (11);
        EXPECT_EQ (processor.getVoiceBusReader().getBus().getBusIndex(), 7);
        EXPECT_EQ (processor.getSketchSettings().voiceBus, 7);
        EXPECT_FALSE (processor.getVoiceBusReader().isSwitchingBus());

        // Another endpoint on the same segment sees the processor's stamped layout.
        VoiceBus other (prefix);
        ASSERT_TRUE (other.open (7));
        EXPECT_FALSE (other.isMismatched());
    }

    TEST (ProcessorWiring, NewProcessorHasDefaultsAndClosedPorts)
    {
        QuillotoneAudioProcessor processor;
        EXPECT_FLOAT_EQ (processor.getVoiceEngine().sensitivity.load(), 0.45f);
        EXPECT_EQ (processor.getVoiceEngine().tuneScaleMask.load(), 4095);
        EXPECT_FLOAT_EQ (processor.getVoiceProfile().noiseFloorDb, -100.0f);
        EXPECT_FALSE (processor.getMidiBridgeOut().isOutputOpen());
        EXPECT_FALSE (processor.getMidiBridgeOut().isSendingThreadRunning());
        EXPECT_TRUE (processor.setMidiOutputDevice ("")) << "an empty name closes and succeeds";
        EXPECT_FALSE (processor.getMidiInputPorts().isInputEnabled());

        processor.getSketchSettings().midiOutRate = 250;
        processor.getSketchSettings().midiInIgnoreHost = true;
        processor.applySketchSettings();
        EXPECT_EQ (processor.getMidiBridgeOut().getRate(), 250);
        EXPECT_TRUE (processor.getMidiInputPorts().getIgnoreHostMidi());
    }
} // namespace
