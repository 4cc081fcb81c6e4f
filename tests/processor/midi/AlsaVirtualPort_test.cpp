/*
 * Sends two MIDI events through the ALSA sequencer and checks that they reach a virtual input port
 * made by the test itself. The bridge opens that port by name as an output, and the callback hands
 * the messages to the waiting test under a shared lock. Where the sequencer cannot be used, the
 * test is skipped instead of failing.
 */
#include "processor/midi/MidiBridgeOut.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace
{
    bool alsaSequencerUsable()
    {
        // Opening the device also catches missing permission, which a check that the file exists
        // would not.
        const int fd = ::open ("/dev/snd/seq", O_RDWR);
        if (fd < 0)
            return false;
        ::close (fd);
        return true;
    }

    struct Collector : juce::MidiInputCallback
    {
        void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& m) override
        {
            std::lock_guard<std::mutex> l (lock);
            received.push_back (m);
            changed.notify_all();
        }
        // Guards received, which the callback fills while the test waits on it.
        std::mutex lock;
        std::condition_variable changed;
        std::vector<juce::MidiMessage> received;
    };

    // Through the real sequencer: a virtual input port of our own receives what the bridge sends.
    TEST (AlsaVirtualPort, BridgeSendsThroughTheSequencer)
    {
        if (!alsaSequencerUsable())
            GTEST_SKIP() << "no usable ALSA sequencer (/dev/snd/seq does not open): the end-to-end MIDI test "
                            "through a virtual port is skipped";

        Collector collector;
        // The process id keeps test runs at the same time from finding each other's port.
        const juce::String portName = "QtMidiioTest" + juce::String (::getpid());
        auto input = juce::MidiInput::createNewDevice (portName, &collector);
        if (input == nullptr)
            GTEST_SKIP() << "the ALSA sequencer did not create a virtual port";
        input->start();

        juce::String outputName;
        for (const auto& info : juce::MidiOutput::getAvailableDevices())
            if (info.name.contains (portName))
                outputName = info.name;
        ASSERT_TRUE (outputName.isNotEmpty()) << "the virtual port is not listed as an output";

        quillotone::MidiBridgeOut bridge;
        ASSERT_TRUE (bridge.openOutput (outputName));
        juce::MidiBuffer block;
        block.addEvent (juce::MidiMessage::noteOn (3, 61, (juce::uint8)99), 0);
        block.addEvent (juce::MidiMessage::controllerEvent (3, 74, 42), 1);
        bridge.enqueue (block, {});

        // wait_for gives up the lock while it sleeps, so the callback can add messages.
        std::unique_lock<std::mutex> l (collector.lock);
        ASSERT_TRUE (
            collector.changed.wait_for (l, std::chrono::seconds (10), [&] { return collector.received.size() >= 2; }));
        EXPECT_TRUE (collector.received[0].isNoteOn());
        EXPECT_EQ (collector.received[0].getNoteNumber(), 61);
        EXPECT_EQ (collector.received[1].getControllerValue(), 42);
        // Released before closing, so that a late callback does not block on the lock while the
        // input stops.
        l.unlock();
        bridge.closeOutput();
        input->stop();
    }
} // namespace
