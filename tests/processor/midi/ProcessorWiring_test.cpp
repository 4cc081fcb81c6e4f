/*
 * Checks how the whole processor connects its parts: the voice bus, the MIDI output bridge, the
 * input ports and the sketch that stores their settings. Settings go into the sketch and reach the
 * parts through prepareToPlay, applySketchSettings or loading a saved state, and changes made on a
 * running processor find their way back into the saved state. The port tests give each processor a
 * fake provider before they enable or load anything, so that its ports come from a fake world.
 */
#include "FakeMidiPorts.h"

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
        // An ASSERT, so the test stops before a processor is built on the real names.
        ASSERT_NE (prefix, voiceBusNamePrefix) << "tests must not touch the real voice bus names";

        QuillotoneAudioProcessor processor;
        // Building the processor opens no bus. It is prepareToPlay that reads the index from the
        // sketch and opens it.
        EXPECT_FALSE (processor.getVoiceBusReader().getBus().isOpen());
        processor.getSketchSettings().voiceBus = 2;
        processor.prepareToPlay (48000.0, 256);
        EXPECT_EQ (processor.getVoiceBusReader().getBus().getBusIndex(), 2);

        // An index beyond the last bus is limited to 7, and the limited value, not 11, is what
        // goes back into the sketch.
        processor.setVoiceBusIndex (11);
        EXPECT_EQ (processor.getVoiceBusReader().getBus().getBusIndex(), 7);
        EXPECT_EQ (processor.getSketchSettings().voiceBus, 7);
        // The switch is complete when the call returns.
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

        // Writing to the sketch settings only stores the values; applySketchSettings carries them
        // to the output bridge and the input ports.
        processor.getSketchSettings().midiOutRate = 250;
        processor.getSketchSettings().midiInIgnoreHost = true;
        processor.applySketchSettings();
        EXPECT_EQ (processor.getMidiBridgeOut().getRate(), 250);
        EXPECT_TRUE (processor.getMidiInputPorts().getIgnoreHostMidi());
    }

    // The ports' chosen list and the sketch's "midiInDev" are one list: what is enabled while the
    // processor runs is saved, and a fresh processor opens it again from the saved sketch.
    TEST (ProcessorWiring, EnabledPortsAreSavedAndReopenedFromTheSketch)
    {
        // Lives outside the block below, so that it outlasts the processor and can still be asked
        // whether the ports were closed.
        midiiotest::FakeInputWorld world;
        world.ports["Keys"];
        world.ports["Pads"];
        juce::MemoryBlock saved;
        {
            QuillotoneAudioProcessor processor;
            processor.getMidiInputPorts().setProvider (std::make_unique<midiiotest::FakeInputProvider> (world));
            // Enabled in the opposite order to the alphabet, so the saved "Pads|Keys" shows that
            // the order of choosing is kept and not a sorted one.
            ASSERT_TRUE (processor.setMidiInputEnabled ("Pads", true));
            ASSERT_TRUE (processor.setMidiInputEnabled ("Keys", true));
            // Gives the saved sketch something besides ports, so the load can be shown to go on
            // when a device is missing.
            processor.getLiveSequence().addNote (60, 0.0, 1.0);
            processor.getStateInformation (saved);
            const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int)saved.getSize());
            ASSERT_NE (xml, nullptr);
            EXPECT_EQ (xml->getStringAttribute ("midiInDev"), "Pads|Keys");
        }
        EXPECT_FALSE (world.ports["Pads"].running) << "the processor closed its ports when it went";

        struct Case
        {
            const char* name;
            bool keysPresent;
        };
        for (const auto& c : {Case{"both devices present", true}, Case{"one device gone", false}})
        {
            SCOPED_TRACE (c.name);
            // A world of its own for each case, standing for the machine on which the sketch is
            // loaded. Its open counts start at zero.
            midiiotest::FakeInputWorld here;
            here.ports["Pads"];
            if (c.keysPresent)
                here.ports["Keys"];
            QuillotoneAudioProcessor fresh;
            // The provider has to be in place before the state is loaded, because loading is what
            // opens the ports.
            fresh.getMidiInputPorts().setProvider (std::make_unique<midiiotest::FakeInputProvider> (here));
            fresh.setStateInformation (saved.getData(), (int)saved.getSize());

            EXPECT_TRUE (here.ports["Pads"].running);
            EXPECT_EQ (here.ports["Pads"].opens, 1);
            // Only devices that could be opened are counted here, while the list of chosen names
            // further down keeps both.
            EXPECT_EQ (fresh.getMidiInputPorts().getNumOpenDevices(), c.keysPresent ? 2 : 1);
            EXPECT_TRUE (fresh.getMidiInputPorts().isInputEnabled());
            EXPECT_EQ (fresh.getUnavailableMidiInputs(), c.keysPresent ? juce::StringArray() : juce::StringArray ("Keys"));
            // The missing device changes nothing else: the notes load, and the name stays chosen
            // so that saving on this machine does not forget the port.
            EXPECT_EQ (fresh.getLiveSequence().getNotes().size(), 1u);
            EXPECT_EQ (fresh.getMidiInputPorts().getMidiInputDevices(), juce::StringArray ("Pads", "Keys"));
            juce::MemoryBlock again;
            // Saving again while Keys is missing must give the same list as the first time.
            fresh.getStateInformation (again);
            EXPECT_EQ (juce::AudioProcessor::getXmlFromBinary (again.getData(), (int)again.getSize())
                           ->getStringAttribute ("midiInDev"),
                       "Pads|Keys");
        }
    }

    // Loading closes nothing: a port the user enabled before the load stays open and chosen.
    TEST (ProcessorWiring, LoadingASketchKeepsPortsThatAreOpen)
    {
        midiiotest::FakeInputWorld world;
        world.ports["Keys"];
        world.ports["Pads"];
        QuillotoneAudioProcessor source;
        source.getMidiInputPorts().setProvider (std::make_unique<midiiotest::FakeInputProvider> (world));
        ASSERT_TRUE (source.setMidiInputEnabled ("Pads", true));
        juce::MemoryBlock saved;
        source.getStateInformation (saved);
        // Source and target share one world. Closing Pads here makes sure that, if it runs at the
        // end, the target opened it.
        source.setMidiInputEnabled ("Pads", false);

        QuillotoneAudioProcessor target;
        target.getMidiInputPorts().setProvider (std::make_unique<midiiotest::FakeInputProvider> (world));
        ASSERT_TRUE (target.setMidiInputEnabled ("Keys", true));
        target.setStateInformation (saved.getData(), (int)saved.getSize());
        // The loaded name is added behind the port that was already chosen; the list is merged,
        // not replaced.
        EXPECT_EQ (target.getMidiInputPorts().getMidiInputDevices(), juce::StringArray ("Keys", "Pads"));
        EXPECT_EQ (world.ports["Keys"].opens, 1) << "not reopened";
        EXPECT_TRUE (world.ports["Keys"].running);
        EXPECT_TRUE (world.ports["Pads"].running);
        EXPECT_TRUE (target.getUnavailableMidiInputs().isEmpty());
    }
} // namespace
