/*
 * Tests the fixed-size tables that remember sent expression and held notes, the helpers that pack
 * event tags and pick a state step, and the router that merges interface MIDI into the outgoing
 * stream. Within a table test one object goes through a sequence of calls, so later expectations
 * build on earlier ones. The router tests share a fixture with buffers reserved up front;
 * untimed() routes one message inside an allocation check, and describe() turns a buffer into text
 * for comparison.
 */
#include "processor/HostParameters.h"
#include "processor/midi/InterfaceMidi.h"
#include "processor/midi/MidiBookkeeping.h"

#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    using namespace quillotone;

    // Entry i goes to channel 1 + i % 16 with the value 4000 + i and is stored with the number i,
    // so a hit can be traced to its entry: 511 sits on channel 16 with 4511, and 520 would sit on
    // channel 9 with 4520 but came after the table was full.
    TEST (SentExpressionTable, KeepsTheFirst512AndFindsThemAgain)
    {
        SentExpressionTable table;
        EXPECT_NO_ALLOCATION ({
            for (int i = 0; i < 600; ++i)
                table.record (juce::MidiMessage::pitchWheel (1 + i % 16, 4000 + i), (float)i);
        });
        EXPECT_EQ (table.size(), SentExpressionTable::capacity);
        EXPECT_EQ (table.take (SentExpressionTable::pitchBend, 16, 4000 + 511, 0), 511.0);
        EXPECT_EQ (table.take (SentExpressionTable::pitchBend, 1, 4000 + 0, 0), 0.0);
        EXPECT_TRUE (std::isnan (table.take (SentExpressionTable::pitchBend, 9, 4000 + 520, 0))); // dropped
        // Within tolerance the first match in send order wins: 4000+100 on channel 5 for 4101.
        EXPECT_EQ (table.take (SentExpressionTable::pitchBend, 5, 4000 + 101, 2), 100.0);
    }

    TEST (SentExpressionTable, TakesWithinToleranceOnlyOnce)
    {
        struct Case
        {
            juce::MidiMessage sent;
            int type, channel, captured, tolerance;
            bool found;
        };
        // Controller 74 counts as slide and 10 as pan, while 7 belongs to neither. With a
        // tolerance of 2, 9001 finds the sent 9000, but 9003 is 3 away and misses. Channel and
        // type have to match exactly.
        const Case cases[] = {
            {juce::MidiMessage::pitchWheel (3, 9000), SentExpressionTable::pitchBend, 3, 9001, 2, true},
            {juce::MidiMessage::pitchWheel (3, 9000), SentExpressionTable::pitchBend, 3, 9003, 2, false},
            {juce::MidiMessage::pitchWheel (3, 9000), SentExpressionTable::pitchBend, 4, 9000, 2, false},
            {juce::MidiMessage::controllerEvent (5, 74, 40), SentExpressionTable::slide, 5, 41, 1, true},
            {juce::MidiMessage::controllerEvent (5, 10, 40), SentExpressionTable::pan, 5, 39, 1, true},
            {juce::MidiMessage::controllerEvent (5, 10, 40), SentExpressionTable::slide, 5, 40, 1, false},
            {juce::MidiMessage::controllerEvent (5, 7, 40), SentExpressionTable::slide, 5, 40, 1, false},
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.sent.getDescription());
            SentExpressionTable table;
            table.record (c.sent, 0.625f);
            // A miss comes back as NaN, because 0.0 is a value that can be recorded.
            const double first = table.take (c.type, c.channel, c.captured, c.tolerance);
            EXPECT_EQ (std::isnan (first), !c.found);
            if (c.found)
            {
                // 0.625 is exact in binary, so the trip from float to double permits an equality
                // check. The hit also uses up the entry, and the second take misses.
                EXPECT_EQ (first, 0.625);
                EXPECT_TRUE (std::isnan (table.take (c.type, c.channel, c.captured, c.tolerance)));
            }
        }
        SentExpressionTable table;
        table.record (juce::MidiMessage::controllerEvent (1, 7, 100), 1.0f);
        EXPECT_EQ (table.size(), 0);
        table.record (juce::MidiMessage::pitchWheel (1, 100), 1.0f);
        table.clear();
        EXPECT_TRUE (std::isnan (table.take (SentExpressionTable::pitchBend, 1, 100, 2)));
    }

    TEST (HeldNoteTable, CountsEachNoteOnce)
    {
        HeldNoteTable held;
        EXPECT_FALSE (held.anyHeldNote());
        // Holding 60 again replaces its value without raising the count, and notes outside 0 to
        // 127 are ignored, which leaves a count of 1.
        held.holdNote (60, 3);
        held.holdNote (60, 5);
        held.holdNote (128, 1);
        held.holdNote (-1, 1);
        EXPECT_EQ (held.heldCount(), 1);
        EXPECT_EQ (held.valueOf (60), 5);
        EXPECT_FALSE (held.releaseHeldNote (61));
        EXPECT_FALSE (held.releaseHeldNote (200));
        EXPECT_EQ (held.heldCount(), 1);
        EXPECT_TRUE (held.releaseHeldNote (60));
        // Releasing reports whether the note was held, so a second release gives false.
        EXPECT_FALSE (held.releaseHeldNote (60));
        EXPECT_FALSE (held.anyHeldNote());
        held.holdNote (1, 0);
        held.holdNote (127, 0);
        held.clearHeldNotes();
        EXPECT_EQ (held.heldCount(), 0);
        // -1 marks a note that is not held; 0 would not do, as both notes were held with the value
        // 0.
        EXPECT_EQ (held.valueOf (127), -1);
    }

    TEST (ChannelNoteSet, ClearsByChannelOrByNote)
    {
        ChannelNoteSet set;
        set.set (1, 60);
        set.set (16, 60);
        set.set (16, 127);
        // Channel 17 is outside 1 to 16 and must leave no entry, or the final empty() check would
        // fail.
        set.set (17, 1);
        EXPECT_TRUE (set.contains (16, 127));
        EXPECT_FALSE (set.clear (2, 60));
        set.clearNoteOnAllChannels (60);
        EXPECT_FALSE (set.contains (1, 60));
        EXPECT_FALSE (set.contains (16, 60));
        EXPECT_FALSE (set.empty());
        EXPECT_TRUE (set.clear (16, 127));
        EXPECT_TRUE (set.empty());
    }

    TEST (BlockHelpers, EighthsAndEventTags)
    {
        // The value times 8 is rounded to the nearest step and kept within 0 to 8: 0.0624 gives
        // 0.4992 and step 0, 0.0626 gives 0.5008 and step 1. NaN gives 0 as well.
        const std::pair<float, int> eighths[] = {{0.30f, 2}, {0.0f, 0}, {0.0624f, 0}, {0.0626f, 1},
                                                 {1.0f, 8},  {1.7f, 8}, {-0.4f, 0},   {std::nanf (""), 0}};
        for (auto [x, n] : eighths)
            EXPECT_EQ (stateStepForValue (x), n) << x;

        for (int kind = 0; kind < 8; ++kind)
            for (int a : {0, 1, 0xFFFFF, 0x123456})
            {
                // The low 20 bits carry a, the third argument starts at bit 23, and the three bits
                // between hold a kind of 0 to 7. A wider a is cut and must not spill into the
                // kind: 0x123456 is kept as 0x23456.
                const int tag = packEventTag (a, kind, 3);
                EXPECT_EQ (eventTagKind (tag), kind);
                EXPECT_EQ (tag & 0xFFFFF, a & 0xFFFFF);
                EXPECT_EQ ((tag >> 23) & 0xFF, 3);
            }
    }

    //==============================================================================================
    struct RouterTest : ::testing::Test
    {
        InterfaceMidiRouter router;
        juce::MidiBuffer stream, interfaceOnly;

        void SetUp() override
        {
            // Space is reserved before a test body runs, since growing a buffer while routing
            // would fail the allocation checks.
            stream.ensureSize (4096);
            interfaceOnly.ensureSize (4096);
        }

        void untimed (const juce::MidiMessage& m, const InterfaceRouting& r)
        {
            EXPECT_NO_ALLOCATION (router.routeUntimed (m.getRawData(), m.getRawDataSize(), r, stream, interfaceOnly));
        }

        // The text leaves out the sample position, so a comparison covers the messages and their
        // order but not their timing.
        static std::vector<juce::String> describe (const juce::MidiBuffer& b)
        {
            std::vector<juce::String> out;
            for (const auto e : b)
                out.push_back (e.getMessage().getDescription());
            return out;
        }
    };

    TEST_F (RouterTest, ChannelSixteenIsAdaptedToTheOutputMode)
    {
        // The engine last sent pressure 33 and slide 44 on channel 14.
        juce::MidiBuffer engine;
        engine.addEvent (juce::MidiMessage::channelPressureChange (14, 33), 0);
        engine.addEvent (juce::MidiMessage::controllerEvent (14, 74, 44), 0);
        engine.addEvent (juce::MidiMessage::controllerEvent (16, 74, 99), 0); // not a member channel
        router.noteEngineExpression (engine);
        // -1 means nothing was noted: no pan was sent on channel 14, and the slide on channel 16
        // is ignored.
        EXPECT_EQ (router.lastPressure (14), 33);
        EXPECT_EQ (router.lastPan (14), -1);
        EXPECT_EQ (router.lastSlide (16), -1);

        struct Case
        {
            const char* name;
            InterfaceRouting routing;
            juce::MidiMessage in;
            std::vector<juce::MidiMessage> expected;
        };
        // The five values are used here as: interface MIDI leaves, a synth is hosted, MPE output,
        // transport stopped, and the mapper's channel with 0 for none.
        InterfaceRouting mpeStopped{true, true, true, true, 0};
        InterfaceRouting mpePlaying{true, true, true, false, 0};
        InterfaceRouting mapped{true, true, true, false, 9};
        InterfaceRouting single{true, true, false, true, 0};
        InterfaceRouting plain{true, false, true, true, 0};
        const Case cases[] = {
            {"mpe all-notes-off is dropped", mpeStopped, juce::MidiMessage::allNotesOff (16), {}},
            {"mpe stopped note-on gets the last expression first",
             mpeStopped,
             juce::MidiMessage::noteOn (16, 60, (juce::uint8)90),
             {juce::MidiMessage::channelPressureChange (14, 33), juce::MidiMessage::controllerEvent (14, 74, 44),
              juce::MidiMessage::noteOn (14, 60, (juce::uint8)90)}},
            {"mpe playing note-on moves alone",
             mpePlaying,
             juce::MidiMessage::noteOn (16, 61, (juce::uint8)90),
             {juce::MidiMessage::noteOn (14, 61, (juce::uint8)90)}},
            {"the mapper's channel wins",
             mapped,
             juce::MidiMessage::pitchWheel (16, 100),
             {juce::MidiMessage::pitchWheel (9, 100)}},
            {"single-channel bend is dropped", single, juce::MidiMessage::pitchWheel (16, 100), {}},
            {"single-channel note to channel 1",
             single,
             juce::MidiMessage::noteOn (16, 62, (juce::uint8)80),
             {juce::MidiMessage::noteOn (1, 62, (juce::uint8)80)}},
            {"no hosted synth: untouched",
             plain,
             juce::MidiMessage::noteOn (16, 63, (juce::uint8)80),
             {juce::MidiMessage::noteOn (16, 63, (juce::uint8)80)}},
            {"other channels untouched",
             mpeStopped,
             juce::MidiMessage::noteOn (3, 64, (juce::uint8)80),
             {juce::MidiMessage::noteOn (3, 64, (juce::uint8)80)}},
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            // The stream starts afresh for each case but the router keeps its state, so the
            // expression noted above serves the MPE cases and held notes pile up for the checks
            // after the loop.
            stream.clear();
            untimed (c.in, c.routing);
            juce::MidiBuffer expected;
            for (const auto& m : c.expected)
                expected.addEvent (m, 0);
            EXPECT_EQ (describe (stream), describe (expected));
        }
        // Notes that arrived on channel 16 are held whatever channel they left on; 123 clears them.
        EXPECT_TRUE (router.isHeld (60));
        EXPECT_TRUE (router.isHeld (62));
        // Note 64 came in on channel 3, and notes from that channel are not tracked as held.
        EXPECT_FALSE (router.isHeld (64));
        untimed (juce::MidiMessage::allNotesOff (16), single);
        EXPECT_FALSE (router.anyHeld());
    }

    TEST_F (RouterTest, TimedMessagesAlwaysLeaveAndAdaptToChannelFifteen)
    {
        struct Case
        {
            bool mpe;
            juce::MidiMessage in;
            std::vector<juce::MidiMessage> expected;
        };
        const Case cases[] = {
            {true,
             juce::MidiMessage::noteOn (16, 60, (juce::uint8)90),
             {juce::MidiMessage::noteOn (15, 60, (juce::uint8)90)}},
            {false, juce::MidiMessage::channelPressureChange (16, 20), {}},
            {false, juce::MidiMessage::pitchWheel (16, 20), {}},
            {false, juce::MidiMessage::noteOff (16, 60), {juce::MidiMessage::noteOff (1, 60)}},
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.in.getDescription());
            stream.clear();
            // Sending is off in this routing, yet timed messages still reach the stream. With mpe
            // false, notes go to channel 1 while pressure and bend are dropped.
            const InterfaceRouting r{false, true, c.mpe, true, 0};
            EXPECT_NO_ALLOCATION (router.routeTimed (c.in.getRawData(), c.in.getRawDataSize(), r, stream));
            juce::MidiBuffer expected;
            for (const auto& m : c.expected)
                expected.addEvent (m, 0);
            EXPECT_EQ (describe (stream), describe (expected));
        }
        EXPECT_FALSE (router.isHeld (60));
    }

    TEST_F (RouterTest, InterfaceOnlyEventsAreRemovedFromTheOutgoingMidi)
    {
        const InterfaceRouting off{false, false, true, true, 0};
        const InterfaceRouting on{true, false, true, true, 0};
        stream.addEvent (juce::MidiMessage::noteOn (2, 40, (juce::uint8)80), 0); // engine event
        // With sending off the note still enters the stream but is noted in interfaceOnly too;
        // with it on, the note enters the stream alone.
        untimed (juce::MidiMessage::noteOn (16, 60, (juce::uint8)90), off);
        untimed (juce::MidiMessage::noteOn (16, 61, (juce::uint8)90), on);
        untimed (juce::MidiMessage::noteOn (16, 60, (juce::uint8)90), off);       // the same bytes again
        stream.addEvent (juce::MidiMessage::noteOn (16, 60, (juce::uint8)90), 5); // later: not interface-only
        EXPECT_EQ (stream.getNumEvents(), 5);
        EXPECT_EQ (interfaceOnly.getNumEvents(), 2);

        juce::MidiBuffer out;
        out.ensureSize (4096);
        // The two noted copies are taken out, and the equal note at sample 5 stays. What remains
        // keeps its order.
        EXPECT_NO_ALLOCATION (InterfaceMidiRouter::removeInterfaceOnly (stream, interfaceOnly, out));
        std::vector<juce::String> expected = {
            juce::MidiMessage::noteOn (2, 40, (juce::uint8)80).getDescription(),
            juce::MidiMessage::noteOn (16, 61, (juce::uint8)90).getDescription(),
            juce::MidiMessage::noteOn (16, 60, (juce::uint8)90).getDescription(),
        };
        EXPECT_EQ (describe (out), expected);

        // All-notes-off leaves while a forwarded note exists, even with send off, and clears the marks.
        EXPECT_TRUE (router.isForwarded (61));
        interfaceOnly.clear();
        untimed (juce::MidiMessage::allNotesOff (16), off);
        EXPECT_TRUE (interfaceOnly.isEmpty());
        EXPECT_FALSE (router.isForwarded (61));
        // No forwarded note is left now, so this second all-notes-off with sending off is noted as
        // interface-only.
        untimed (juce::MidiMessage::allNotesOff (16), off);
        EXPECT_EQ (interfaceOnly.getNumEvents(), 1);
    }
} // namespace
