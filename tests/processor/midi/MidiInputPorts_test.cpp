/*
 * Drives the MIDI input ports against a fake device world and a hand-advanced clock, so neither
 * hardware nor real time decides a result. Messages enter through pushWithPreciseValue, wait in a
 * ring and leave through drainInto, which stands for the audio block's side. Around that path the
 * tests watch which devices are open, which messages are filtered out, the activity times per port
 * and the count of dropped messages. The last test leaves the fixture and runs the ring alone with
 * real threads.
 */
#include "FakeMidiPorts.h"

#include "processor/midi/MidiInputPorts.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

using namespace quillotone;
using midiiotest::FakeInputProvider;
using midiiotest::FakeInputWorld;
using midiiotest::ManualClock;

namespace
{
    // Copies each event's bytes out of the block so that a whole drain can be compared with one
    // expected list. It also checks on the way that drained events sit at sample 0.
    std::vector<std::vector<int>> messagesOf (const juce::MidiBuffer& midi)
    {
        std::vector<std::vector<int>> out;
        for (const auto m : midi)
        {
            EXPECT_EQ (m.samplePosition, 0);
            out.emplace_back (m.data, m.data + m.numBytes);
        }
        return out;
    }

    struct MidiInputTest : ::testing::Test
    {
        MidiInputTest()
        {
            // Indexing a name is what makes the fake port exist, so a name that was never indexed,
            // such as "Missing" below, cannot be opened.
            world.ports["Keys"];
            world.ports["Pads"];
            ports = std::make_unique<MidiInputPorts> (std::make_unique<FakeInputProvider> (world), clock.function());
        }

        // Delivers a message as a port would when it has no finer value than the MIDI bytes. NaN
        // marks that absence; a real number, even 0, would count as a precise value.
        void fromPort (const juce::String& name, const juce::MidiMessage& m)
        {
            ports->pushWithPreciseValue (name, m, std::numeric_limits<float>::quiet_NaN());
        }

        FakeInputWorld world;
        ManualClock clock;
        // Declared last so that it is destroyed first, while the world its provider reports to and
        // the clock still exist.
        std::unique_ptr<MidiInputPorts> ports;
    };

    TEST_F (MidiInputTest, EnablingAndDisablingPorts)
    {
        EXPECT_TRUE (ports->setMidiInputEnabled ("Keys", true));
        // Enabling twice succeeds without a second open, which the count of 1 below proves.
        EXPECT_TRUE (ports->setMidiInputEnabled ("Keys", true)) << "already open";
        EXPECT_EQ (world.ports["Keys"].opens, 1);
        EXPECT_TRUE (world.ports["Keys"].running);
        EXPECT_TRUE (ports->isInputEnabled());

        // Three names that must not join the list: an unknown port fails, an empty name succeeds
        // but does nothing, and a port whose open fails is reported as a failure. The list
        // afterwards still holds Keys alone.
        EXPECT_FALSE (ports->setMidiInputEnabled ("Missing", true));
        EXPECT_TRUE (ports->setMidiInputEnabled ("", true));
        world.ports["Broken"].failOpen = true;
        EXPECT_FALSE (ports->setMidiInputEnabled ("Broken", true));
        EXPECT_EQ (ports->getMidiInputDevices(), juce::StringArray ("Keys"));

        EXPECT_TRUE (ports->setMidiInputEnabled ("Pads", true));
        EXPECT_EQ (ports->getMidiInputDevices(), juce::StringArray ("Keys", "Pads"));

        EXPECT_TRUE (ports->setMidiInputEnabled ("Keys", false));
        EXPECT_FALSE (world.ports["Keys"].running);
        EXPECT_EQ (world.ports["Keys"].callback, nullptr) << "the device is deleted";
        EXPECT_TRUE (ports->isInputEnabled()) << "Pads is still open";

        // A name that is chosen but not open is still removed, and that is not a failure.
        ports->setMidiInputDevices (juce::StringArray ("Pads", "Ghost", "Ghost"));
        // Ghost was listed twice, and one call removes both entries.
        EXPECT_TRUE (ports->setMidiInputEnabled ("Ghost", false));
        EXPECT_EQ (ports->getMidiInputDevices(), juce::StringArray ("Pads"));

        EXPECT_TRUE (ports->setMidiInputEnabled ("Pads", false));
        EXPECT_FALSE (ports->isInputEnabled());
        EXPECT_EQ (ports->getNumOpenDevices(), 0);
    }

    TEST_F (MidiInputTest, FiltersAndActivityTimes)
    {
        ASSERT_TRUE (ports->setMidiInputEnabled ("Keys", true));
        ports->setMonitoredPorts (juce::StringArray ("Keys", "Pads"));

        // One row per kind of message. The two flags are separate because the tune request is
        // queued like a channel message, yet does not touch the channel voice time.
        const struct
        {
            const char* what;
            juce::MidiMessage message;
            bool queued;
            bool channelVoice;
        } rows[] = {
            {"note on", juce::MidiMessage::noteOn (1, 60, (juce::uint8)100), true, true},
            {"program change", juce::MidiMessage::programChange (2, 5), true, true},
            {"pitch bend", juce::MidiMessage::pitchWheel (3, 9000), true, true},
            {"clock", juce::MidiMessage::midiClock(), false, false},
            {"active sensing", juce::MidiMessage (0xFE), false, false},
            {"start", juce::MidiMessage::midiStart(), false, false},
            {"stop", juce::MidiMessage::midiStop(), false, false},
            {"continue", juce::MidiMessage::midiContinue(), false, false},
            {"song position", juce::MidiMessage::songPositionPointer (12), false, false},
            {"system exclusive", juce::MidiMessage::createSysExMessage ("\x01\x02", 2), false, false},
            {"tune request", juce::MidiMessage (0xF6), true, false},
        };

        for (const auto& row : rows)
        {
            // Each row gets a time of its own. Without the step, a time left by the row before
            // would look the same as a fresh one.
            clock.advance (7);
            const auto before = ports->getActivityTimes ("Keys");
            fromPort ("Keys", row.message);
            const auto after = ports->getActivityTimes ("Keys");
            EXPECT_EQ (after.first, clock.value->load()) << row.what << ": every message counts as activity";
            // The second time moves only for channel voice messages; for the others it must still
            // hold what it held before the push.
            EXPECT_EQ (after.second, row.channelVoice ? clock.value->load() : before.second) << row.what;

            juce::MidiBuffer midi;
            // Draining in every row also empties the ring, so the next row sees nothing but its
            // own message.
            ports->drainInto (midi);
            const auto got = messagesOf (midi);
            if (row.queued)
            {
                ASSERT_EQ (got.size(), 1u) << row.what;
                EXPECT_EQ (got[0], std::vector<int> (row.message.getRawData(),
                                                     row.message.getRawData() + row.message.getRawDataSize()))
                    << row.what;
            }
            else
            {
                EXPECT_TRUE (got.empty()) << row.what;
            }
        }
        // Pads was monitored all along but received nothing, so both its times are still zero.
        EXPECT_EQ (ports->getActivityTimes ("Pads"), std::make_pair (0u, 0u));

        // An unmonitored port still queues; a disabled input queues nothing but keeps activity.
        fromPort ("Elsewhere", juce::MidiMessage::noteOff (1, 60));
        EXPECT_EQ (ports->getRing().getNumWaiting(), 1);
        // Keys was the only open port, so closing it turns the whole input off. The message queued
        // just before stays in the ring, which is why the count below is still 1 and not 0.
        ports->setMidiInputEnabled ("Keys", false);
        clock.advance (3);
        fromPort ("Pads", juce::MidiMessage::noteOn (1, 61, (juce::uint8)1));
        EXPECT_EQ (ports->getActivityTimes ("Pads").second, clock.value->load());
        EXPECT_EQ (ports->getRing().getNumWaiting(), 1);
    }

    TEST_F (MidiInputTest, FullRingDropsAndCounts)
    {
        ASSERT_TRUE (ports->setMidiInputEnabled ("Keys", true));
        // Fills the ring to its exact limit. The controller value counts up and wraps at 128, so
        // message 130 carries 2, and the order can be checked after the drain.
        for (int i = 0; i < MidiInputRing::maxWaiting; ++i)
            fromPort ("Keys", juce::MidiMessage::controllerEvent (1, 1, i & 127));
        EXPECT_EQ (ports->getDroppedCount(), 0u);
        // One message too many is refused and counted. It uses controller 2, so the check for
        // controller 1 in the loop below would notice if it had replaced an older message.
        fromPort ("Keys", juce::MidiMessage::controllerEvent (1, 2, 0));
        EXPECT_EQ (ports->getDroppedCount(), 1u);

        juce::MidiBuffer midi;
        midi.ensureSize (64 * 1024);
        EXPECT_EQ (ports->drainInto (midi), MidiInputRing::maxWaiting);
        int i = 0;
        for (const auto m : midi)
        {
            EXPECT_EQ (m.data[1], 1) << i;
            EXPECT_EQ (m.data[2], i & 127) << "oldest first, at " << i;
            ++i;
        }
        fromPort ("Keys", juce::MidiMessage::controllerEvent (1, 3, 0));
        EXPECT_EQ (ports->getRing().getNumWaiting(), 1) << "room again after draining";
    }

    TEST_F (MidiInputTest, PreciseValueReachesTheBlockAndTheExpressionTable)
    {
        ASSERT_TRUE (ports->setMidiInputEnabled ("Keys", true));
        // Two pressure messages on one channel, the first with a precise value and the second
        // without, so the drain has to tell them apart.
        ports->pushWithPreciseValue ("Keys", juce::MidiMessage::channelPressureChange (2, 47), 0.37f);
        fromPort ("Keys", juce::MidiMessage::channelPressureChange (2, 50));

        std::vector<std::pair<std::vector<int>, float>> precise;
        juce::MidiBuffer midi;
        // The callback is called only for a message that carries a precise value, while both
        // messages go into the block.
        ports->drainInto (midi,
                          [&] (const std::uint8_t* bytes, int size, float value) {
                              precise.push_back ({std::vector<int> (bytes, bytes + size), value});
                          });
        // Channel 2 is stored as 1 in the low half of the status byte, so channel pressure reads
        // 0xD0 + 1 = 0xD1.
        EXPECT_EQ (messagesOf (midi), (std::vector<std::vector<int>>{{0xD1, 47}, {0xD1, 50}}));
        ASSERT_EQ (precise.size(), 1u);
        EXPECT_EQ (precise[0].first, (std::vector<int>{0xD1, 47}));
        EXPECT_FLOAT_EQ (precise[0].second, 0.37f);
    }

    TEST_F (MidiInputTest, BacklogNeedsAStampAWaitingMessageAndAQuarterSecond)
    {
        ASSERT_TRUE (ports->setMidiInputEnabled ("Keys", true));
        fromPort ("Keys", juce::MidiMessage::noteOn (1, 60, (juce::uint8)1));
        // A message is waiting, but no drain has left a time to measure from, so the wait cannot
        // be judged yet.
        EXPECT_FALSE (ports->hasInputBacklog()) << "no block has run yet";

        juce::MidiBuffer midi;
        ports->drainInto (midi);
        fromPort ("Keys", juce::MidiMessage::noteOn (1, 62, (juce::uint8)1));
        // The limit itself is not yet a backlog: 250 ms after the last drain is still fine, and
        // 251 ms is too long.
        clock.advance (250);
        EXPECT_FALSE (ports->hasInputBacklog());
        clock.advance (1);
        EXPECT_TRUE (ports->hasInputBacklog());
        // Draining clears the backlog at once, since it empties the ring and renews the time.
        ports->drainInto (midi);
        EXPECT_FALSE (ports->hasInputBacklog());
    }

    TEST_F (MidiInputTest, DrainDoesNotAllocate)
    {
        ASSERT_TRUE (ports->setMidiInputEnabled ("Keys", true));
        for (int i = 0; i < 100; ++i)
            fromPort ("Keys", juce::MidiMessage::noteOn (1 + i % 16, i, (juce::uint8)90));
        juce::MidiBuffer midi;
        // The buffer is sized outside the measured call. A hundred short messages need about 900
        // bytes with their headers, so the drain has no reason to grow it.
        midi.ensureSize (8192);
        EXPECT_NO_ALLOCATION (ports->drainInto (midi));
        EXPECT_EQ (midi.getNumEvents(), 100);
    }

    // Several ports deliver at once: every message arrives exactly once and in each producer's order.
    TEST (MidiInputRingConcurrency, SeveralProducersOneConsumer)
    {
        MidiInputRing ring;
        // The index travels in two 7-bit data bytes, so perProducer must not exceed 16384.
        constexpr int producers = 4, perProducer = 16000;
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        for (int p = 0; p < producers; ++p)
            threads.emplace_back (
                [&, p]
                {
                    // Holds the threads back until all of them exist, so that their pushes really
                    // overlap.
                    while (!go.load())
                        std::this_thread::yield();
                    for (int i = 0; i < perProducer;)
                    {
                        // The low half of the status byte names the producer and the data bytes
                        // carry the index: 300 becomes 2 and 44, and 2 * 128 + 44 gives 300 again.
                        const std::uint8_t bytes[3] = {(std::uint8_t) (0xB0 | p), (std::uint8_t) ((i >> 7) & 127),
                                                       (std::uint8_t) (i & 127)};
                        // A full ring refuses the message. The index moves on only after a
                        // success, so the same message is tried again and none is skipped.
                        if (ring.push (bytes, 3, (float)i))
                            ++i;
                        else
                            std::this_thread::yield();
                    }
                });

        // The index expected next from each producer. Only the draining thread touches it, so it
        // needs no lock.
        std::vector<int> next (producers, 0);
        int received = 0;
        go.store (true);
        while (received < producers * perProducer)
        {
            received += ring.drain (
                [&] (const MidiInputRing::Slot& s)
                {
                    const int p = s.bytes[0] & 0x0F;
                    const int i = (s.bytes[1] << 7) | s.bytes[2];
                    EXPECT_EQ (i, next[(size_t)p]) << "producer " << p;
                    // The index is sent as the float too, and must match the bytes in the same
                    // slot; a slot mixed from two pushes would differ here. Floats hold whole
                    // numbers of this size exactly.
                    EXPECT_EQ ((int)s.preciseValue, i);
                    next[(size_t)p] = i + 1;
                });
        }
        for (auto& t : threads)
            t.join();
        for (int p = 0; p < producers; ++p)
            EXPECT_EQ (next[(size_t)p], perProducer);
    }
} // namespace
