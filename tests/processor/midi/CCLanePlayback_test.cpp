/*
 * Checks the MIDI events and parameter values that the lane player makes from a snapshot of
 * automation lanes. A test builds lanes, gives them a version number and renders blocks described
 * by start beat, length in beats and sample count. The player remembers the last value sent for
 * each lane, so a block's output depends on the blocks before it; a new version makes the lanes
 * send again. The fixture's player keeps that memory between render() calls, while the tests that
 * loop over rows take a fresh player for each row.
 */
#include "processor/playengine/CCLanePlayback.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <vector>

using namespace quillotone;

namespace
{
    struct Event
    {
        // Bytes are kept as int, so expected values such as 0xB2 can be written without casts and
        // failures print numbers.
        int sample;
        std::vector<int> bytes;
        bool operator== (const Event&) const = default;
    };

    std::vector<Event> eventsOf (const juce::MidiBuffer& midi)
    {
        std::vector<Event> out;
        // The bytes are copied because m.data points into the MIDI buffer.
        for (const auto m : midi)
            out.push_back ({m.samplePosition, std::vector<int> (m.data, m.data + m.numBytes)});
        return out;
    }

    // Without points the lane holds defaultValue at any beat. Negative controller numbers choose
    // other targets: -1 is pitch bend, -2 is channel pressure, and -1000 - n is parameter slot n.
    CCAutomationLane constantLane (int id, int controller, int channel, double value)
    {
        CCAutomationLane lane;
        lane.id = id;
        lane.ccNumber = controller;
        lane.channel = channel;
        lane.defaultValue = value;
        return lane;
    }

    // The version is how the player recognises lanes it has already seen. Reusing a number keeps
    // its memory of sent values, and a different one makes it resend.
    NoteSequence::PublishedCCLanes snapshotOf (std::uint64_t version, std::vector<CCAutomationLane> lanes)
    {
        return NoteSequence::PublishedCCLanes{version, std::move (lanes)};
    }

    struct RecordingTarget : CCLaneParameterTarget
    {
        void applyCCLaneValue (int slot, float value) noexcept override { applied.push_back ({slot, value}); }
        std::vector<std::pair<int, float>> applied;
    };

    struct Fixture : ::testing::Test
    {
        juce::MidiBuffer render (const NoteSequence::PublishedCCLanes& s, double start = 0.0, double length = 1.0,
                                 int samples = 512)
        {
            juce::MidiBuffer midi;
            player.render (&s, start, length, samples, midi, {&mask, &target});
            return midi;
        }

        CCLanePlayback player;
        CcLaneSlotMask mask;
        RecordingTarget target;
    };

    using CCLanePlaybackTest = Fixture;

    TEST_F (CCLanePlaybackTest, MessageKindsAndQuantisation)
    {
        // Seven-bit values are value * 127 + 0.5 cut to an integer: 0.5 gives 64 and 0.25 gives
        // 32. Bend has 14 bits, low seven first, so the centre 8192 = 64 * 128 is sent as 0, 64.
        // The status byte holds the channel minus one, which makes channel 3 0xB2.
        const struct
        {
            const char* what;
            int controller, channel;
            double value;
            std::vector<Event> expected;
        } rows[] = {
            {"controller 74 on channel 3", 74, 3, 0.5, {{0, {0xB2, 74, 64}}}},
            {"bend full", -1, 1, 1.0, {{0, {0xE0, 0x7F, 0x7F}}}},
            {"bend zero", -1, 1, 0.0, {{0, {0xE0, 0, 0}}}},
            {"bend centre (8192)", -1, 1, 0.5, {{0, {0xE0, 0, 64}}}},
            {"bend on channel 0 uses channel 1", -1, 0, 1.0, {{0, {0xE0, 0x7F, 0x7F}}}},
            {"pressure on channel 16", -2, 16, 1.0, {{0, {0xDF, 127}}}},
            {"pressure channel above 16 clamps", -2, 40, 0.25, {{0, {0xDF, 32}}}},
            {"controller clamps above 1", 7, 2, 1.7, {{0, {0xB1, 7, 127}}}},
        };
        for (const auto& row : rows)
        {
            CCLanePlayback fresh;
            juce::MidiBuffer midi;
            const auto s = snapshotOf (1, {constantLane (1, row.controller, row.channel, row.value)});
            fresh.render (&s, 0.0, 1.0, 512, midi, {});
            EXPECT_EQ (eventsOf (midi), row.expected) << row.what;
        }
    }

    TEST_F (CCLanePlaybackTest, ConstantLaneSendsOnceUntilTheLanesChange)
    {
        auto s1 = snapshotOf (1, {constantLane (5, 74, 3, 0.5)});
        EXPECT_EQ (eventsOf (render (s1)), (std::vector<Event>{{0, {0xB2, 74, 64}}}));
        // Same version and same quantised value, so the remembered 64 keeps the lane silent.
        EXPECT_TRUE (render (s1).isEmpty());
        EXPECT_TRUE (render (s1, 40.0).isEmpty()) << "a jump in time with the same value sends nothing";

        auto s2 = snapshotOf (2, {constantLane (5, 74, 3, 0.5)});
        EXPECT_EQ (eventsOf (render (s2)), (std::vector<Event>{{0, {0xB2, 74, 64}}})) << "a new snapshot resends";
        // Looked up by lane id, not by controller number, and returned in quantised form.
        EXPECT_EQ (player.lastValueFor (5), 64);
    }

    TEST_F (CCLanePlaybackTest, ChannelZeroControllerGoesToAllSixteenChannels)
    {
        const auto s = snapshotOf (1, {constantLane (1, 11, 0, 1.0)});
        std::vector<Event> expected;
        // The copies come in channel order and share sample 0.
        for (int ch = 0; ch < 16; ++ch)
            expected.push_back ({0, {0xB0 + ch, 11, 127}});
        EXPECT_EQ (eventsOf (render (s)), expected);
    }

    TEST_F (CCLanePlaybackTest, StepsAreEvenlySpacedAndOnlyChangesAreSent)
    {
        // A ramp from 0 to 1 over one beat, rendered as one block of one beat.
        auto lane = constantLane (1, 1, 1, 0.0);
        lane.points = {{0.0, 0.0}, {1.0, 1.0}};
        const auto s = snapshotOf (1, {lane});

        const struct
        {
            // In these rows a block has between 1 and 8 steps, spaced samples / steps apart. 512
            // samples give 8 steps of 64; 2048 stay at 8, now 256 apart; 100 get two steps of 50.
            // A single step has no spacing, hence 0.
            int samples, steps, spacing;
        } rows[] = {{512, 8, 64}, {128, 2, 64}, {2048, 8, 256}, {32, 1, 0}, {100, 2, 50}};
        for (const auto& row : rows)
        {
            CCLanePlayback fresh;
            juce::MidiBuffer midi;
            fresh.render (&s, 0.0, 1.0, row.samples, midi, {});
            const auto events = eventsOf (midi);
            ASSERT_EQ ((int)events.size(), row.steps) << row.samples;
            for (int k = 0; k < row.steps; ++k)
            {
                EXPECT_EQ (events[(size_t)k].sample, k * row.spacing) << row.samples;
                // Each step takes the lane's value at its start, so the ramp does not reach 127
                // within the block: step 7 of 8 gives 7 / 8 * 127 + 0.5 = 111.6, cut to 111.
                const int expected = (int)((double)k / row.steps * 127.0 + 0.5);
                EXPECT_EQ (events[(size_t)k].bytes[2], expected) << row.samples << " step " << k;
            }
        }
    }

    TEST_F (CCLanePlaybackTest, LaneLfoOverridesPointsInsideItsRange)
    {
        auto lane = constantLane (1, 20, 1, 0.0);
        // The points stay at 0 throughout, so a 127 can come only from the LFO, which covers beats
        // 2 to 4.
        lane.points = {{0.0, 0.0}, {8.0, 0.0}};
        CCLaneLfo lfo;
        lfo.startTime = 2.0;
        lfo.endTime = 4.0;
        lfo.generatedPoints = {{2.0, 1.0}, {4.0, 1.0}};
        lane.lfos.push_back (lfo);
        const auto s = snapshotOf (1, {lane});

        // 32 samples make a single step, so each block shows the value at its start beat: 0, 3 and
        // 5. The last 0 is sent again because 127 went out in between.
        EXPECT_EQ (eventsOf (render (s, 0.0, 1.0, 32)), (std::vector<Event>{{0, {0xB0, 20, 0}}}));
        EXPECT_EQ (eventsOf (render (s, 3.0, 1.0, 32)), (std::vector<Event>{{0, {0xB0, 20, 127}}}));
        EXPECT_EQ (eventsOf (render (s, 5.0, 1.0, 32)), (std::vector<Event>{{0, {0xB0, 20, 0}}}));
    }

    TEST_F (CCLanePlaybackTest, HostParameterLanesApplyValuesAndMarkSlots)
    {
        // -1003 is -1000 - 3 and so addresses slot 3.
        auto s = snapshotOf (1, {constantLane (1, -1003, 1, 0.25)});
        EXPECT_TRUE (render (s).isEmpty()) << "no MIDI for a parameter lane";
        ASSERT_EQ (target.applied.size(), 1u);
        EXPECT_EQ (target.applied[0].first, 3);
        EXPECT_FLOAT_EQ (target.applied[0].second, 0.25f);
        EXPECT_TRUE (mask.isMarked (3));
        EXPECT_FALSE (mask.isMarked (4));

        // 0.2504 quantises to the same 250: nothing applied.
        mask.clear();
        // The version stays 1 on purpose: a new one would apply the value again even though it is
        // still 250 thousandths.
        s = snapshotOf (1, {constantLane (1, -1003, 1, 0.2504)});
        render (s);
        EXPECT_EQ (target.applied.size(), 1u);
        EXPECT_FALSE (mask.isMarked (3));

        // A slot outside the mappable range is handed on without a mask bit.
        auto outside = snapshotOf (2, {constantLane (1, -1000 - 200, 1, 0.5)});
        render (outside);
        ASSERT_EQ (target.applied.size(), 2u);
        EXPECT_EQ (target.applied[1].first, 200);
        for (int slot = 0; slot < numMappableParameters; ++slot)
            EXPECT_FALSE (mask.isMarked (slot)) << slot;
    }

    TEST_F (CCLanePlaybackTest, ChangesBeyondOneHundredTwentyEightWaitForTheNextBlock)
    {
        std::vector<CCAutomationLane> lanes;
        for (int i = 0; i < 200; ++i)
            lanes.push_back (constantLane (i + 1, i % 128, 1 + i / 128, 0.5));
        const auto s = snapshotOf (1, lanes);
        EXPECT_EQ (eventsOf (render (s)).size(), 128u);
        // The 72 lanes left over were not recorded as sent, so rendering the same snapshot again
        // delivers them: 128 + 72 = 200. A third block has nothing left.
        const auto second = eventsOf (render (s));
        ASSERT_EQ (second.size(), 72u);
        EXPECT_EQ (second.front().bytes, (std::vector<int>{0xB1, 0, 64})) << "lane 129 goes first";
        EXPECT_TRUE (render (s).isEmpty());
    }

    TEST_F (CCLanePlaybackTest, LanesBeyondTheTableAreIgnored)
    {
        std::vector<CCAutomationLane> lanes;
        // The lanes share one controller and channel but have different ids. Sent values are kept
        // per lane, so the total counts lanes.
        for (int i = 0; i < CCLanePlayback::maxLanes + 5; ++i)
            lanes.push_back (constantLane (i + 1, 3, 1, 0.5));
        const auto s = snapshotOf (1, lanes);
        int total = 0;
        // Twenty blocks have room for 20 * 128 = 2560 changes, so the limit per block does not
        // hide a lane that would still send.
        for (int block = 0; block < 20; ++block)
            total += (int)eventsOf (render (s)).size();
        EXPECT_EQ (total, CCLanePlayback::maxLanes);
        EXPECT_EQ (player.getLaneCount(), CCLanePlayback::maxLanes);
        // The first id beyond the table has no entry, which is reported as -1.
        EXPECT_EQ (player.lastValueFor (CCLanePlayback::maxLanes + 1), -1);
    }

    TEST_F (CCLanePlaybackTest, SampleOffsetShiftsTheSecondHalfOfASplitBlock)
    {
        const auto s = snapshotOf (1, {constantLane (1, 10, 1, 1.0)});
        juce::MidiBuffer midi;
        // The last argument is added to the event positions: this half has 256 samples of its own,
        // and its first event lands at 256 in the whole block.
        player.render (&s, 0.0, 0.5, 256, midi, {}, 256);
        EXPECT_EQ (eventsOf (midi), (std::vector<Event>{{256, {0xB0, 10, 127}}}));
    }

    // The live block and an offline render each keep their own "already sent" table.
    TEST_F (CCLanePlaybackTest, LiveSequenceAndOfflineRenderDoNotShareState)
    {
        NoteSequence sequence;
        sequence.setCCLanes ({constantLane (1, 74, 3, 0.5)});

        CCLanePlayback live, offline;
        juce::MidiBuffer midi;
        live.renderLive (sequence, 0.0, 1.0, 512, midi, {});
        EXPECT_EQ (eventsOf (midi).size(), 1u);

        // The offline render works from its own copy of the lanes, not the audio thread's slot.
        const NoteSequence::PublishedCCLanes copy{sequence.getCCVersion(), sequence.getCCLanes()};
        juce::MidiBuffer offlineMidi;
        offline.render (&copy, 0.0, 1.0, 512, offlineMidi, {});
        EXPECT_EQ (eventsOf (offlineMidi).size(), 1u) << "the offline render sends its own first value";

        // render adds to the buffer it is given, so the first event has to go before the check for
        // silence.
        midi.clear();
        live.renderLive (sequence, 0.0, 1.0, 512, midi, {});
        EXPECT_TRUE (midi.isEmpty()) << "the offline render did not make the live player resend";

        sequence.setCCLanes ({constantLane (1, 74, 3, 1.0)});
        live.renderLive (sequence, 0.0, 1.0, 512, midi, {});
        EXPECT_EQ (eventsOf (midi), (std::vector<Event>{{0, {0xB2, 74, 127}}}));
    }

    TEST_F (CCLanePlaybackTest, RenderingDoesNotAllocate)
    {
        // 64 ramps with up to 8 steps each could make 512 changes, more than the 128 that fit in a
        // block, so the limit is also reached while allocations are counted. The lane added after
        // the loop covers the parameter path.
        std::vector<CCAutomationLane> lanes;
        for (int i = 0; i < 64; ++i)
        {
            auto lane = constantLane (i + 1, i, 1 + i % 16, 0.0);
            lane.points = {{0.0, 0.0}, {1.0, 1.0}};
            lanes.push_back (lane);
        }
        lanes.push_back (constantLane (100, -1005, 1, 0.7));
        NoteSequence sequence;
        sequence.setCCLanes (lanes);
        juce::MidiBuffer midi;
        // Room is made before the counted call, here and in target.applied, so that growth of the
        // test's own containers is not mistaken for an allocation by the player.
        midi.ensureSize (64 * 1024);
        CCLanePlayback::Targets targets{&mask, &target};
        target.applied.reserve (16);
        EXPECT_NO_ALLOCATION (player.renderLive (sequence, 0.0, 1.0, 512, midi, targets));
        EXPECT_FALSE (midi.isEmpty());
    }
} // namespace
