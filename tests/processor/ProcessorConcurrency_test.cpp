#include "processor/HostParameters.h"
#include "processor/midi/InterfaceMidiRing.h"
#include "processor/TransportState.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
    using namespace quillotone;

    // A host thread reading a slot's name while the message thread remaps it must always see one
    // whole name, old or new.
    TEST (MappableParameterConcurrency, NamesAreReadWholeWhileRemapped)
    {
        MappableParameter slot (5);
        const juce::String names[] = {"Cutoff", "Resonance Amount", "Param 6"};
        std::atomic<bool> done{false};
        std::atomic<int> bad{0};

        std::thread reader (
            [&]
            {
                while (!done.load())
                {
                    const auto n = slot.getName (64);
                    if (n != names[0] && n != names[1] && n != names[2])
                        ++bad;
                }
            });

        for (int i = 0; i < 20000; ++i)
        {
            if (i % 3 == 2)
                slot.clearMapping();
            else
                slot.setMapping (i, names[i % 3], 0);
        }
        done = true;
        reader.join();
        EXPECT_EQ (bad.load(), 0);
    }

    // The audio thread never sees a loop whose start and end come from different writes.
    TEST (TransportStateConcurrency, ReaderNeverSeesAMixedRange)
    {
        TransportState state;
        std::atomic<bool> done{false};
        std::atomic<int> mixed{0};

        std::thread audio (
            [&]
            {
                while (!done.load())
                {
                    const auto b = state.readTransportBlock();
                    // Every write keeps end = start + 8.
                    if (b.loopEndEffective != 16.0 && b.loopEndEffective != b.loopWrapStart + 8.0)
                        ++mixed;
                }
            });

        for (int i = 1; i < 50000; ++i)
            state.setLoopWrapRange ((double)i, (double)i + 8.0);
        done = true;
        audio.join();
        EXPECT_EQ (mixed.load(), 0);
    }

    // Interface and audio thread on the ring at once: every message arrives once, in order.
    TEST (InterfaceMidiRingConcurrency, DeliversInOrderAcrossThreads)
    {
        InterfaceMidiRing<256> ring;
        constexpr int total = 20000;
        std::atomic<bool> producerDone{false};
        std::vector<int> received;
        received.reserve (total);

        std::thread audio (
            [&]
            {
                while (!producerDone.load() || !ring.isEmpty())
                    ring.drain ([&] (const auto& e) { received.push_back (e.bytes[1] | (e.bytes[2] << 7)); });
            });

        for (int i = 0; i < total; ++i)
        {
            const auto m = juce::MidiMessage::noteOn (1, i & 127, (juce::uint8) ((i >> 7) & 127));
            while (!ring.push (m))
                std::this_thread::yield();
        }
        producerDone = true;
        audio.join();

        ASSERT_EQ ((int)received.size(), total);
        for (int i = 0; i < total; ++i)
            ASSERT_EQ (received[(size_t)i], i & 16383) << i;
    }
} // namespace
