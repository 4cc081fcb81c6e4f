/*
 * Tests the path of MIDI from an audio block through the bridge to an output port: enqueue takes a
 * block's events, and a servicing step sends them or holds them back by rate. Most tests use the
 * BridgeTest fixture, where the test calls serviceOnce itself and moves the clock by hand, so
 * timing is exact to the millisecond. The last two open a bridge with its own sending thread and
 * wait for the fake port to receive. Results are compared as raw bytes taken from the fake world,
 * and takeSent empties that record between steps.
 */
#include "FakeMidiPorts.h"

#include "processor/midi/MidiBridgeOut.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <vector>

using namespace quillotone;
using midiiotest::FakeOutputProvider;
using midiiotest::FakeOutputWorld;
using midiiotest::ManualClock;

namespace
{
    using Bytes = std::vector<std::uint8_t>;

    Bytes bytesOf (const juce::MidiMessage& m)
    {
        return Bytes (m.getRawData(), m.getRawData() + m.getRawDataSize());
    }

    // Gives each message the next sample position, so the buffer keeps the order of the list.
    juce::MidiBuffer bufferOf (const std::vector<juce::MidiMessage>& messages)
    {
        juce::MidiBuffer b;
        int sample = 0;
        for (const auto& m : messages)
            b.addEvent (m, sample++);
        return b;
    }

    // The bridge serviced by the test itself, with a clock the test moves.
    struct BridgeTest : ::testing::Test
    {
        // With manual servicing, messages move on when the test calls serviceOnce. The port is
        // opened here because a closed bridge takes nothing from enqueue.
        BridgeTest()
            : bridge (std::make_unique<FakeOutputProvider> (world), clock.function(), MidiBridgeOut::Servicing::manual)
        {
            EXPECT_TRUE (bridge.openOutput ("Synth Port"));
        }

        // One block's events, handed to the thread and serviced at the current time.
        void play (const std::vector<juce::MidiMessage>& messages)
        {
            bridge.enqueue (bufferOf (messages), {});
            bridge.serviceOnce();
        }

        // The order of these members matters: the bridge is built from world and clock, and as the
        // last member it is destroyed first, while both still exist.
        FakeOutputWorld world;
        ManualClock clock;
        MidiBridgeOut bridge;
    };

    // No rate is set, so this also pins the default. The clock never moves, yet all 50 bends go
    // out; with a rate set, those after the first would be held.
    TEST_F (BridgeTest, RateZeroSendsEverythingInOrder)
    {
        std::vector<juce::MidiMessage> messages;
        for (int i = 0; i < 50; ++i)
            messages.push_back (juce::MidiMessage::pitchWheel (1, 100 * i));
        messages.push_back (juce::MidiMessage::noteOn (2, 60, (juce::uint8)90));
        play (messages);
        std::vector<Bytes> expected;
        for (const auto& m : messages)
            expected.push_back (bytesOf (m));
        EXPECT_EQ (world.takeSent(), expected);
        EXPECT_EQ (bridge.getHeldOrDropped(), 0u);
    }

    // Pitch bend uses the base interval, channel pressure and controller 74 twice that, and
    // controllers 1 and 11 four times. At rate 100 this makes 10, 20 and 40 ms.
    TEST_F (BridgeTest, StreamIntervalsFollowTheBaseRate)
    {
        bridge.setRate (100); // base interval 10 ms
        const struct
        {
            const char* what;
            juce::MidiMessage first, second;
            std::uint32_t interval;
        } rows[] = {
            {"pitch bend", juce::MidiMessage::pitchWheel (1, 1000), juce::MidiMessage::pitchWheel (1, 2000), 10},
            {"channel pressure", juce::MidiMessage::channelPressureChange (1, 10),
             juce::MidiMessage::channelPressureChange (1, 20), 20},
            {"controller 74", juce::MidiMessage::controllerEvent (1, 74, 1),
             juce::MidiMessage::controllerEvent (1, 74, 2), 20},
            {"controller 1", juce::MidiMessage::controllerEvent (1, 1, 1), juce::MidiMessage::controllerEvent (1, 1, 2),
             40},
            {"controller 11", juce::MidiMessage::controllerEvent (4, 11, 1),
             juce::MidiMessage::controllerEvent (4, 11, 2), 40},
        };
        for (const auto& row : rows)
        {
            // Longer than any interval in the table, so the first value of a row is never held
            // because of an earlier row.
            clock.advance (1000);
            play ({row.first});
            EXPECT_EQ (world.takeSent(), std::vector<Bytes>{bytesOf (row.first)}) << row.what;

            // Too soon: held, and still held one millisecond before the interval ends.
            clock.advance (1);
            play ({row.second});
            EXPECT_TRUE (world.takeSent().empty()) << row.what;
            // The interval runs from the sending of the first value, not from the arrival of the
            // second. For pitch bend the second arrives at 1 ms, this step reaches 1 + 8 = 9 ms,
            // and the next millisecond completes the 10.
            clock.advance (row.interval - 2);
            bridge.serviceOnce();
            EXPECT_TRUE (world.takeSent().empty()) << row.what << " at interval - 1";

            // The interval has passed: the held value goes out without any new event.
            clock.advance (1);
            bridge.serviceOnce();
            EXPECT_EQ (world.takeSent(), std::vector<Bytes>{bytesOf (row.second)}) << row.what;
            bridge.serviceOnce();
            EXPECT_TRUE (world.takeSent().empty()) << row.what << ": sent once";
        }
    }

    // A stream holds one value, and a newer one replaces it. The receiver gets the start of the
    // movement and its final position, and loses just the steps between.
    TEST_F (BridgeTest, BurstSendsFirstAndLast)
    {
        bridge.setRate (100);
        std::vector<juce::MidiMessage> burst;
        for (int i = 0; i < 50; ++i)
            burst.push_back (juce::MidiMessage::pitchWheel (1, 8192 + i * 10));
        // 50 bends arriving over 5 ms, in five blocks.
        for (int block = 0; block < 5; ++block)
        {
            play (std::vector<juce::MidiMessage> (burst.begin() + block * 10, burst.begin() + block * 10 + 10));
            clock.advance (1);
        }
        EXPECT_EQ (world.takeSent(), std::vector<Bytes>{bytesOf (burst.front())});
        // Every bend after the first counts, including the last one, which is still sent later: 50
        // - 1 = 49.
        EXPECT_EQ (bridge.getHeldOrDropped(), 49u);
        // Five blocks have already moved the clock by 5 ms, so this reaches 15 ms after the first
        // bend, past the 10 ms interval.
        clock.advance (10);
        bridge.serviceOnce();
        EXPECT_EQ (world.takeSent(), std::vector<Bytes>{bytesOf (burst.back())});
    }

    // Holding suits values where the latest replaces the earlier ones. Notes, pedals and transport
    // messages do not work that way, and data entry (6 and 38) acts on the parameter number
    // selected before it, so its place in the order matters.
    TEST_F (BridgeTest, NeverHeldMessagesAndSeparateStreams)
    {
        bridge.setRate (100);
        // Sent at once whatever the rate, even when repeated at once.
        const juce::MidiMessage never[] = {
            juce::MidiMessage::controllerEvent (1, 64, 127),
            juce::MidiMessage::controllerEvent (1, 120, 0),
            juce::MidiMessage::controllerEvent (1, 6, 3),
            juce::MidiMessage::controllerEvent (1, 38, 3),
            juce::MidiMessage::controllerEvent (1, 99, 3),
            juce::MidiMessage::noteOn (1, 60, (juce::uint8)90),
            juce::MidiMessage::noteOff (1, 60),
            juce::MidiMessage::programChange (1, 3),
            juce::MidiMessage::aftertouchChange (1, 60, 5),
            juce::MidiMessage::midiStart(),
            juce::MidiMessage::midiStop(),
        };
        for (const auto& m : never)
        {
            // The same message twice at one clock time is the hardest case: a held stream would
            // let the first through and keep the second.
            play ({m, m});
            EXPECT_EQ (world.takeSent(), (std::vector<Bytes>{bytesOf (m), bytesOf (m)})) << m.getDescription();
        }

        // Bends on channels 2 and 3 keep their own held values.
        play ({juce::MidiMessage::pitchWheel (2, 1), juce::MidiMessage::pitchWheel (3, 1)});
        // Discards the first bend of each channel, which went out at once and started that
        // channel's interval.
        world.takeSent();
        // 2 ms is well inside the 10 ms interval, so both new bends must be held, each in its own
        // stream.
        clock.advance (2);
        play ({juce::MidiMessage::pitchWheel (2, 222), juce::MidiMessage::pitchWheel (3, 333)});
        EXPECT_TRUE (world.takeSent().empty());
        clock.advance (10);
        bridge.serviceOnce();
        EXPECT_EQ (world.takeSent(), (std::vector<Bytes>{bytesOf (juce::MidiMessage::pitchWheel (2, 222)),
                                                         bytesOf (juce::MidiMessage::pitchWheel (3, 333))}));
    }

    // A key is the zero-based channel times 131 plus an offset: the controller number for 0 to
    // 127, 128 for pitch bend and 129 for channel pressure. Controller 74 on channel 3 gives 2 *
    // 131 + 74 = 336, and pitch bend on channel 16 gives 15 * 131 + 128 = 2093, written in the
    // table as 16 * 131 - 3. Messages outside these streams get -1 and are sent at once.
    TEST (MidiBridgeOutKeys, StreamKeysAndHoldRules)
    {
        const struct
        {
            std::vector<std::uint8_t> bytes;
            int key;
            bool atOnce;
        } rows[] = {
            {{0xE0, 0, 64}, 128, false},
            {{0xEF, 0, 64}, 16 * 131 - 3, false},
            {{0xD0, 5}, 129, false},
            {{0xB0, 0, 1}, 0, false},
            {{0xB0, 127, 0}, 127, true},
            {{0xBF, 1, 1}, 15 * 131 + 1, false},
            {{0xB2, 74, 1}, 2 * 131 + 74, false},
            {{0xB0, 69, 1}, 69, true},
            {{0xB0, 70, 1}, 70, false},
            {{0xB0, 101, 1}, 101, true},
            {{0xB0, 102, 1}, 102, false},
            {{0x90, 60, 1}, -1, true},
            {{0xF0, 1, 0xF7}, -1, true},
            {{0xF8}, -1, true},
        };
        // A controller can have a key and still be sent at once, so the two functions are checked
        // separately. The pairs 69 and 70, and 101 and 102, sit on either side of a change in that
        // rule.
        for (const auto& row : rows)
        {
            EXPECT_EQ (MidiBridgeOut::streamKey (row.bytes.data(), (int)row.bytes.size()), row.key)
                << (int)row.bytes[0];
            EXPECT_EQ (MidiBridgeOut::isSentAtOnce (row.bytes.data(), (int)row.bytes.size()), row.atOnce)
                << (int)row.bytes[0] << " " << (int)row.bytes[1];
            // Keys must stay below numStreams, the count of streams, for every message in the
            // table.
            EXPECT_LT (row.key, MidiBridgeOut::numStreams);
        }
    }

    TEST_F (BridgeTest, ThruOffLeavesOutIncomingDuplicates)
    {
        const auto noteOn = juce::MidiMessage::noteOn (1, 64, (juce::uint8)100);
        const auto other = juce::MidiMessage::noteOn (1, 65, (juce::uint8)100);
        // The same note is in both the block and the input, at sample 0 each time. With thru off
        // the bridge leaves it out and sends just the note that was added.
        const auto incoming = bufferOf ({noteOn});

        bridge.enqueue (bufferOf ({noteOn, other}), incoming);
        bridge.serviceOnce();
        EXPECT_EQ (world.takeSent(), std::vector<Bytes>{bytesOf (other)});
        EXPECT_EQ (bridge.getDuplicatesSkipped(), 1u);

        bridge.setMidiThru (true);
        bridge.enqueue (bufferOf ({noteOn, other}), incoming);
        bridge.serviceOnce();
        EXPECT_EQ (world.takeSent(), (std::vector<Bytes>{bytesOf (noteOn), bytesOf (other)}));
        // Still 1 from the first half: with thru on, the matching note is sent and not counted as
        // skipped.
        EXPECT_EQ (bridge.getDuplicatesSkipped(), 1u);
    }

    // The ring takes one message fewer than ringCapacity. Of the capacity + 100 notes, 101 are
    // therefore lost, but the counter rises by one for the block and not by one per message.
    TEST_F (BridgeTest, FullRingDropsTheRestOfTheBlockAndCountsOnce)
    {
        juce::MidiBuffer block;
        for (int i = 0; i < MidiBridgeOut::ringCapacity + 100; ++i)
            block.addEvent (juce::MidiMessage::noteOn (1, i & 127, (juce::uint8)1), i);
        bridge.enqueue (block, {});
        EXPECT_EQ (bridge.getHeldOrDropped(), 1u);
        bridge.serviceOnce();
        EXPECT_EQ (world.takeSent().size(), (size_t)MidiBridgeOut::ringCapacity - 1);
    }

    TEST_F (BridgeTest, LongMessagesUseTheArenaWithoutAllocating)
    {
        std::vector<std::uint8_t> sysex (200);
        // Data bytes inside a SysEx message must stay below 0x80, so the counter wraps at 128.
        for (size_t i = 0; i < sysex.size(); ++i)
            sysex[i] = (std::uint8_t) (i & 0x7F);
        // Adds the F0 and F7 framing bytes, so the 200 data bytes become a message of 202, the
        // size used for the count below.
        const auto message = juce::MidiMessage::createSysExMessage (sysex.data(), (int)sysex.size());
        juce::MidiBuffer block;
        block.ensureSize (1 << 20);
        // More long messages than the arena holds: the surplus is dropped and counted.
        const int count = MidiBridgeOut::longMessageArenaBytes / message.getRawDataSize() + 10;
        for (int i = 0; i < count; ++i)
            block.addEvent (message, i);
        // A short message behind the surplus must still get through: a full arena stops long
        // messages and does not end the block.
        block.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8)1), count);

        // The block is built beforehand, so the guard covers enqueue alone, the call meant for the
        // audio thread.
        EXPECT_NO_ALLOCATION (bridge.enqueue (block, {}));
        const auto dropped = bridge.getHeldOrDropped();
        EXPECT_GT (dropped, 0u);
        bridge.serviceOnce();
        const auto sent = world.takeSent();
        // Here each long message that finds no room is counted, unlike the full ring, which counts
        // once for a block. What remains is the long messages that fitted plus the one note.
        ASSERT_EQ (sent.size(), (size_t)count - dropped + 1);
        EXPECT_EQ (sent.front(), bytesOf (message));
        EXPECT_EQ (sent.back(), bytesOf (juce::MidiMessage::noteOn (1, 60, (juce::uint8)1)));

        // Once sent, the arena has room again.
        juce::MidiBuffer again;
        // Servicing must give the arena its bytes back. Otherwise this message would be dropped
        // and the counter would rise above its earlier value.
        again.addEvent (message, 0);
        bridge.enqueue (again, {});
        bridge.serviceOnce();
        EXPECT_EQ (world.takeSent(), std::vector<Bytes>{bytesOf (message)});
        EXPECT_EQ (bridge.getHeldOrDropped(), dropped);
    }

    // The fixture's port is open, so enqueue does its full work and does not stop at the closed
    // check. A filled incoming buffer brings the duplicate comparison under the guard too.
    TEST_F (BridgeTest, EnqueueDoesNotAllocate)
    {
        juce::MidiBuffer block, incoming;
        for (int i = 0; i < 300; ++i)
            block.addEvent (juce::MidiMessage::pitchWheel (1 + i % 16, i), i);
        incoming.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8)1), 0);
        EXPECT_NO_ALLOCATION (bridge.enqueue (block, incoming));
    }

    // Built without a servicing argument, so the bridge runs its own thread. That thread exists
    // only while a port is open: a failed open, whether the name is unknown or the device refuses,
    // must not leave it running.
    TEST (MidiBridgeOutPorts, OpenAndCloseRules)
    {
        FakeOutputWorld world;
        world.failingName = "Other Port";
        MidiBridgeOut bridge (std::make_unique<FakeOutputProvider> (world));

        EXPECT_FALSE (bridge.openOutput ("No Such Port"));
        EXPECT_FALSE (bridge.isSendingThreadRunning());
        EXPECT_FALSE (bridge.isOutputOpen());
        EXPECT_FALSE (bridge.openOutput ("Other Port")) << "found but does not open";
        EXPECT_FALSE (bridge.isSendingThreadRunning());

        ASSERT_TRUE (bridge.openOutput ("Synth Port"));
        EXPECT_TRUE (bridge.isSendingThreadRunning());
        EXPECT_EQ (bridge.getOutputName(), "Synth Port");

        EXPECT_TRUE (bridge.openOutput ("")) << "an empty name closes the port";
        EXPECT_FALSE (bridge.isOutputOpen());
        EXPECT_FALSE (bridge.isSendingThreadRunning());
        EXPECT_TRUE (bridge.getOutputName().isEmpty());
        // Exactly one, so the two failed opens before did not touch any device queue.
        EXPECT_EQ (world.clears, 1) << "the device's own queue is emptied on close";

        // Nothing is taken while closed.
        bridge.enqueue (bufferOf ({juce::MidiMessage::noteOn (1, 1, (juce::uint8)1)}), {});
        ASSERT_TRUE (bridge.openOutput ("Synth Port"));
        bridge.enqueue (bufferOf ({juce::MidiMessage::noteOn (1, 2, (juce::uint8)1)}), {});
        ASSERT_TRUE (world.waitForSent (1));
        // Note 1 was enqueued while the port was closed. Had it been kept, it would come out ahead
        // of note 2 after reopening.
        EXPECT_EQ (world.takeSent(), std::vector<Bytes>{bytesOf (juce::MidiMessage::noteOn (1, 2, (juce::uint8)1))});
    }

    // The real thread, fed by an audio-like producer: everything arrives once, in order.
    TEST (MidiBridgeOutThread, DeliversFromItsOwnThread)
    {
        FakeOutputWorld world;
        MidiBridgeOut bridge (std::make_unique<FakeOutputProvider> (world));
        ASSERT_TRUE (bridge.openOutput ("Synth Port"));
        std::vector<Bytes> expected;
        for (int block = 0; block < 200; ++block)
        {
            juce::MidiBuffer b;
            for (int i = 0; i < 8; ++i)
            {
                // Eight channels per block and a changing note number make a lost or swapped
                // message show up in the comparison. Notes repeat after 128 blocks, so the check
                // is on the whole sequence and not on single messages.
                const auto m = juce::MidiMessage::noteOn (1 + i, block % 128, (juce::uint8) (1 + i));
                b.addEvent (m, i);
                expected.push_back (bytesOf (m));
            }
            bridge.enqueue (b, {});
        }
        // Waits for all 200 * 8 = 1600 messages before closing, so the result does not depend on
        // what closing does with messages still queued.
        ASSERT_TRUE (world.waitForSent (expected.size()));
        // Ends the sending thread before the record is read, so nothing can be added during the
        // comparison.
        bridge.closeOutput();
        EXPECT_EQ (world.takeSent(), expected);
    }
} // namespace
