/*
 * Checks how one call to BlockTransport::process turns a host position, the loop, the settings and
 * the internal, audition and trigger transports into a BlockPlan for that block. The plan gives
 * position, tempo and the stretches of beats to render, while the transport keeps what must last
 * between blocks, such as the stop tail and the wrap flags. Successive calls on one transport
 * therefore act as successive blocks, and tests that need no history build a fresh one. The
 * internal, audition and trigger objects go in by reference, and several tests check what process
 * has written back to them.
 */
#include "processor/BlockTransport.h"

#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

namespace
{
    using namespace quillotone;

    // Drives the block transport with fake host positions, one block at a time.
    struct BlockTransportTest : ::testing::Test
    {
        // Remembers the previous block. Two runs in one test are thus consecutive blocks, and
        // their order matters.
        BlockTransport transport;
        InternalTransport internal;
        AuditionTransport audition;
        TriggerTransport trigger;
        TransportBlock loop; // pattern loop 0..16, no override
        BlockSettings settings;

        BlockTransportTest()
        {
            // With these values a block of 512 samples spans 512 / 24000, about 0.0213 beat. Most
            // positions in the tests are chosen around that length.
            settings.sampleRate = 48000.0;
            settings.numSamples = 512;
            settings.storedTempo = 120.0; // 1/24000 beat per sample at 48 kHz
        }

        // A host that reports a position in 4/4 and is not looping. Tests that need another meter
        // or a host loop change the returned struct.
        static HostTransport host (double ppq, bool playing, double bpm = 120.0)
        {
            HostTransport h;
            h.hasPosition = true;
            h.ppq = ppq;
            h.bpm = bpm;
            h.isPlaying = playing;
            h.timeSignature = packTimeSignature (4, 4);
            return h;
        }

        // Renders one block from the fixture's current fields, so a test changes loop or settings
        // first and then calls this.
        BlockPlan run (const HostTransport& h)
        {
            return transport.process (h, loop, settings, internal, audition, trigger);
        }

        // Uses the stored tempo while the plan follows the host's. The two agree as long as a test
        // keeps both at 120.
        double beatsPerSample() const { return settings.storedTempo / 60.0 / settings.sampleRate; }
    };

    TEST_F (BlockTransportTest, StartBarShiftsTheHostPosition)
    {
        // Bars count from 1, so start bar 3 takes away two bars, 8 beats in 4/4: host beat 9.5
        // becomes 1.5. Positions before that bar come out negative and still count as playing.
        settings.loopStartBar = 3.0;
        const std::pair<double, double> cases[] = {{8.0, 0.0}, {4.0, -4.0}, {9.5, 1.5}, {0.0, -8.0}};
        for (const auto& [ppq, expected] : cases)
        {
            const auto plan = run (host (ppq, true));
            EXPECT_DOUBLE_EQ (plan.position, expected) << ppq;
            EXPECT_TRUE (plan.plays);
        }

        // In 3/4 a bar is three beats.
        auto h = host (6.0, true);
        h.timeSignature = packTimeSignature (3, 4);
        EXPECT_DOUBLE_EQ (run (h).position, 0.0);
    }

    TEST_F (BlockTransportTest, CountedPatternLoopFoldsOnlyForItsPasses)
    {
        // The loop is 4 beats long and a count of 2 covers beats 0 to 8. 7.75 folds to 3.75, but
        // 8.0 is past the last pass and stays 8.0. Counts of 0 and -1 fold without end, so 13
        // becomes 1, and a count of 1 never folds.
        loop.loopWrapStart = 0.0;
        loop.loopEndEffective = 4.0;

        struct Case
        {
            double loopCount, ppq, expected;
        };
        const Case cases[] = {
            {2.0, 1.0, 1.0}, {2.0, 4.0, 0.0},   {2.0, 5.5, 1.5}, {2.0, 7.75, 3.75}, {2.0, 8.0, 8.0},   {2.0, 9.0, 9.0},
            {0.0, 9.0, 1.0}, {-1.0, 13.0, 1.0}, {1.0, 5.0, 5.0}, {3.0, 11.0, 3.0},  {3.0, 12.5, 12.5},
        };
        for (const auto& c : cases)
        {
            settings.loopCount = c.loopCount;
            // A fresh transport per case, as the positions jump about and must not be read as one
            // continuous playback.
            BlockTransport fresh;
            const auto plan = fresh.process (host (c.ppq, true), loop, settings, internal, audition, trigger);
            EXPECT_NEAR (plan.position, c.expected, 1e-12) << "count " << c.loopCount << " ppq " << c.ppq;
        }
    }

    TEST_F (BlockTransportTest, RangeOverrideWinsOverThePatternLoop)
    {
        loop.loopEndEffective = 4.0;
        loop.rangeOverrideOn = true;
        loop.rangeOverrideStart = 8.0;
        loop.rangeOverrideEnd = 10.0;
        // The range is 2 beats long, so 11 lies 3 beats after its start and folds to 8 + 1 = 9.
        EXPECT_DOUBLE_EQ (run (host (11.0, true)).position, 9.0);
        EXPECT_DOUBLE_EQ (run (host (5.0, true)).position, 5.0); // the pattern loop does not fold now

        // An empty range hands control back to the pattern loop 0 to 4, and 5 folds to 1.
        loop.rangeOverrideEnd = 8.0; // not valid: start is not below end
        EXPECT_DOUBLE_EQ (run (host (5.0, true)).position, 1.0);
    }

    TEST_F (BlockTransportTest, BlockCrossingTheLoopEndIsSplit)
    {
        loop.loopEndEffective = 4.0;
        // Starts 412 samples before the loop end, which leaves 512 - 412 = 100 samples for the
        // time after the wrap.
        const double start = 4.0 - 412 * beatsPerSample();
        const auto plan = run (host (start, true));

        // These are asserts because the lines below index two stretches. Together the stretches
        // must cover the block with no gap: samples 0 to 411 up to beat 4, then 100 samples from
        // the loop start.
        ASSERT_TRUE (plan.split);
        ASSERT_EQ (plan.numStretches, 2);
        EXPECT_NEAR (plan.stretches[0].startBeat, start, 1e-12);
        EXPECT_NEAR (plan.stretches[0].endBeat, 4.0, 1e-12);
        EXPECT_EQ (plan.stretches[0].firstSample, 0);
        EXPECT_EQ (plan.stretches[0].numSamples, 412);
        EXPECT_NEAR (plan.stretches[1].startBeat, 0.0, 1e-12);
        EXPECT_NEAR (plan.stretches[1].endBeat, 100 * beatsPerSample(), 1e-12);
        EXPECT_EQ (plan.stretches[1].firstSample, 412);
        EXPECT_EQ (plan.stretches[1].numSamples, 100);
        // The transport keeps the same news as flags, for code that asks it and not the plan.
        EXPECT_TRUE (transport.loopSplit());
        EXPECT_TRUE (transport.gateWrapped());
        EXPECT_TRUE (transport.loopWrapped());
    }

    TEST_F (BlockTransportTest, BlocksThatDoNotCrossTheLoopEndAreNotSplit)
    {
        loop.loopEndEffective = 4.0;
        struct Case
        {
            const char* what;
            double start;
        };
        // The end of a block is exclusive, so landing right on beat 4 leaves nothing to render
        // after the wrap. The last case overshoots by 1e-10 beat, far less than one sample, and
        // must count as rounding; a split there would give a stretch with no samples.
        const Case cases[] = {
            {"ends exactly at the loop end", 4.0 - 512 * beatsPerSample()},
            {"well before the end", 1.0},
            {"ends a hair past the end", 4.0 - 512 * beatsPerSample() + 1e-10},
        };
        for (const auto& c : cases)
        {
            BlockTransport fresh;
            const auto plan = fresh.process (host (c.start, true), loop, settings, internal, audition, trigger);
            EXPECT_FALSE (plan.split) << c.what;
            ASSERT_EQ (plan.numStretches, 1) << c.what;
            EXPECT_EQ (plan.stretches[0].numSamples, 512) << c.what;
        }
    }

    TEST_F (BlockTransportTest, LastPassOfACountedLoopRunsOnUnsplit)
    {
        loop.loopEndEffective = 4.0;
        settings.loopCount = 2.0;
        // Both blocks lie 412 samples before a multiple of the loop length, so the pass they fall
        // in makes the difference.
        const double crossing = 412 * beatsPerSample();

        // First pass: split at the loop end.
        auto plan = run (host (4.0 - crossing, true));
        EXPECT_TRUE (plan.split);

        // Second (last) pass: the sketch runs on past the loop end.
        BlockTransport fresh;
        plan = fresh.process (host (8.0 - crossing, true), loop, settings, internal, audition, trigger);
        EXPECT_FALSE (plan.split);
        ASSERT_EQ (plan.numStretches, 1);
        // The start is still folded, from just under 8 to just under 4, since the block begins
        // within the last pass. Its end simply runs on past beat 4.
        EXPECT_NEAR (plan.stretches[0].startBeat, 4.0 - crossing, 1e-12);
    }

    TEST_F (BlockTransportTest, HostLoopIsNotSplitWithoutOffset)
    {
        loop.loopEndEffective = 0.0; // no pattern loop
        // The block crosses the host's own loop end at beat 4. With no pattern loop and no play
        // offset it stays in one piece.
        auto h = host (4.0 - 412 * beatsPerSample(), true);
        h.isLooping = true;
        h.loopStart = 0.0;
        h.loopEnd = 4.0;
        const auto plan = run (h);
        EXPECT_FALSE (plan.split);
    }

    TEST_F (BlockTransportTest, StopTailRunsFourSecondsWithAFloor)
    {
        // Four seconds are 192000 samples at 48 kHz and 176400 at 44.1 kHz. At 4 kHz they would be
        // just 16000, so the floor of 32000 applies.
        const std::pair<double, int> cases[] = {{48000.0, 192000}, {44100.0, 176400}, {4000.0, 32000}};
        for (const auto& [rate, tail] : cases)
        {
            BlockTransport fresh;
            settings.sampleRate = rate;
            fresh.process (host (0.0, true), loop, settings, internal, audition, trigger);
            EXPECT_EQ (fresh.stopTailSamples(), 0);

            // The first stopped block sets the full tail and takes nothing off; the next one
            // subtracts its 512 samples. Until the tail ends, effectivePlaying stays true so that
            // sounding notes can ring out.
            auto plan = fresh.process (host (1.0, false), loop, settings, internal, audition, trigger);
            EXPECT_FALSE (plan.plays);
            EXPECT_TRUE (plan.effectivePlaying);
            EXPECT_EQ (fresh.stopTailSamples(), tail) << rate;

            plan = fresh.process (host (1.0, false), loop, settings, internal, audition, trigger);
            EXPECT_EQ (fresh.stopTailSamples(), tail - 512) << rate;
        }

        // Never played: no tail at all.
        BlockTransport idle;
        const auto plan = idle.process (host (0.0, false), loop, settings, internal, audition, trigger);
        EXPECT_FALSE (plan.effectivePlaying);
        EXPECT_EQ (idle.stopTailSamples(), 0);
    }

    TEST_F (BlockTransportTest, TailRunsOutAndDoesNotGoNegative)
    {
        // Large blocks use up the 32000 samples quickly: 12000 remain after one, and the next
        // takes the count to 0 instead of -8000. That block already reports effectivePlaying as
        // false.
        settings.sampleRate = 4000.0;
        settings.numSamples = 20000;
        run (host (0.0, true));
        run (host (0.0, false)); // tail 32000
        auto plan = run (host (0.0, false));
        EXPECT_EQ (transport.stopTailSamples(), 12000);
        EXPECT_TRUE (plan.effectivePlaying);
        plan = run (host (0.0, false));
        EXPECT_EQ (transport.stopTailSamples(), 0);
        EXPECT_FALSE (plan.effectivePlaying);
    }

    TEST_F (BlockTransportTest, NegativePlayOffsetCatchesUpOnTheFirstBlock)
    {
        // 100 ms at 2 beats per second is 0.2 beat. A negative setting moves the sketch ahead, so
        // offsetBeats comes out positive.
        settings.playOffsetMs = -100; // plays the sketch 0.2 beats earlier at 120 bpm
        const double blockBeats = 512 * beatsPerSample();

        // A stopped block takes the offset in first. The start that follows then does not look
        // like a change during playback and asks for no resync.
        run (host (0.0, false)); // the offset was set while stopped

        auto plan = run (host (0.0, true));
        EXPECT_NEAR (plan.offsetBeats, 0.2, 1e-12);
        ASSERT_EQ (plan.numStretches, 1);
        EXPECT_NEAR (plan.stretches[0].startBeat, 0.0, 1e-12);
        // The first stretch is 0.2 beat longer than a block. Starting at 0.2 instead would skip
        // the notes between 0 and 0.2.
        EXPECT_NEAR (plan.stretches[0].endBeat, 0.2 + blockBeats, 1e-12);
        EXPECT_FALSE (plan.resyncRequested);

        // The next block continues exactly where the last one ended.
        plan = run (host (blockBeats + 1e-5, true));
        // The host is 1e-5 beat off, and the start still equals the previous end to within 1e-12.
        // Following the host's small errors would drop or repeat notes at block borders.
        EXPECT_NEAR (plan.stretches[0].startBeat, 0.2 + blockBeats, 1e-12);
    }

    TEST_F (BlockTransportTest, ChangingTheOffsetWhilePlayingAsksForResync)
    {
        run (host (0.0, true));
        // A positive setting delays the sketch: 50 ms is 0.1 beat, so host beat 1.0 renders from
        // 0.9. The request lasts for one block and is gone in the next, where the offset is
        // unchanged.
        settings.playOffsetMs = 50;
        auto plan = run (host (1.0, true));
        EXPECT_TRUE (plan.resyncRequested);
        EXPECT_NEAR (plan.offsetBeats, -0.1, 1e-12);
        EXPECT_NEAR (plan.stretches[0].startBeat, 0.9, 1e-12);
        plan = run (host (2.0, true));
        EXPECT_FALSE (plan.resyncRequested);
    }

    TEST_F (BlockTransportTest, OffsetStartFoldsIntoTheLoop)
    {
        loop.loopEndEffective = 4.0;
        settings.playOffsetMs = -100; // +0.2 beats
        // The stopped block makes the next one a fresh start with the offset already known.
        run (host (3.0, false));
        const auto plan = run (host (3.9, true));
        // 3.9 + 0.2 passes the loop end while the position is before it: folded to 0.1.
        EXPECT_NEAR (plan.stretches[0].startBeat, 0.1, 1e-9);
    }

    TEST_F (BlockTransportTest, HostStartStopsTheInternalTransport)
    {
        // Both the internal transport and an audition are running when the host starts, and the
        // host wins: it clears the two flags and raises the stop request. The return position
        // becomes the host's 10.0, while the internal position stays at 3.0.
        internal.playing = true;
        internal.position = 3.0;
        audition.active = true;

        const auto plan = run (host (10.0, true));
        EXPECT_TRUE (plan.internalStopped);
        EXPECT_FALSE (internal.playing.load());
        EXPECT_FALSE (audition.active.load());
        EXPECT_TRUE (internal.stopRequest.load());
        EXPECT_DOUBLE_EQ (internal.returnPosition, 10.0);
        EXPECT_DOUBLE_EQ (plan.position, 10.0);
        EXPECT_TRUE (plan.plays);
        EXPECT_DOUBLE_EQ (internal.position.load(), 3.0); // no longer advanced
    }

    TEST_F (BlockTransportTest, InternalTransportAdvancesAndWrapsAtThePatternLoop)
    {
        loop.loopWrapStart = 2.0;
        loop.loopEndEffective = 4.0;
        // With the host, a count of 1 would prevent any folding. The wrap below therefore shows
        // that the internal transport ignores the count.
        settings.loopCount = 1.0; // counting applies to the host only
        internal.playing = true;
        internal.position = 3.99;

        HostTransport none; // no play head
        auto plan = run (none);
        EXPECT_TRUE (plan.plays);
        // The plan gives the position at the start of the block. The internal position has already
        // moved on for the next one: 3.99 + 0.0213 passes 4 and folds to about 2.0113.
        EXPECT_DOUBLE_EQ (plan.position, 3.99);
        const double blockBeats = 512 * beatsPerSample();
        EXPECT_NEAR (internal.position.load(), 2.0 + std::fmod (3.99 + blockBeats - 2.0, 2.0), 1e-12);
        EXPECT_TRUE (transport.loopWrapped());
        EXPECT_TRUE (plan.split); // the internal transport loops, so the engine range splits too
        EXPECT_TRUE (transport.gateWrapped());
        EXPECT_DOUBLE_EQ (internal.returnPosition, 3.99);
    }

    TEST_F (BlockTransportTest, NoPlayHeadMeansStoppedAtZero)
    {
        // A tempo unlike the usual 120 shows that the stored value is used when the host gives
        // none. At 1.5 beats per second the block still has a length, 0.016 beat, though there is
        // nothing to render.
        settings.storedTempo = 90.0;
        const auto plan = run (HostTransport{});
        EXPECT_FALSE (plan.plays);
        EXPECT_FALSE (plan.hostPlaying);
        EXPECT_DOUBLE_EQ (plan.position, 0.0);
        EXPECT_DOUBLE_EQ (plan.tempo, 90.0);
        EXPECT_EQ (plan.numStretches, 0);
        EXPECT_NEAR (plan.blockBeats, 512.0 / 48000.0 * 1.5, 1e-12);
    }

    TEST_F (BlockTransportTest, AuditionWithoutLoopStopsAtItsEnd)
    {
        internal.playing = true;
        // The block ends near 1.0113, just past the end of the audition, so this one call decides
        // between stopping and looping.
        internal.position = 0.99;
        audition.active = true;
        audition.start = 0.0;
        audition.end = 1.0;
        audition.loop = false;

        auto plan = run (HostTransport{});
        EXPECT_FALSE (audition.active.load());
        EXPECT_FALSE (internal.playing.load());
        EXPECT_TRUE (internal.stopRequest.load());
        EXPECT_EQ (plan.numStretches, 1); // an audition block renders without offset or split

        // The first block has cleared both flags, so they are set again before the looping case.
        // This time playback goes on from about 0.0113.
        internal.playing = true;
        internal.position = 0.99;
        audition.active = true;
        audition.loop = true;
        plan = run (HostTransport{});
        EXPECT_TRUE (audition.active.load());
        EXPECT_NEAR (internal.position.load(), std::fmod (0.99 + 512 * beatsPerSample(), 1.0), 1e-12);
    }

    TEST_F (BlockTransportTest, TriggerLoopWhileHeldFoldsIntoTheCue)
    {
        // A held trigger plays a cue from 8 to 12 and loops back to 10, not to the cue start. From
        // 11.99 the block passes 12 and lands at about 10.0113.
        trigger.active = true;
        trigger.started = true;
        trigger.loopWhileHeld = true;
        trigger.hasCue = true;
        trigger.cueStart = 8.0;
        trigger.cueEnd = 12.0;
        trigger.cueLoopBack = 10.0;
        internal.playing = true;
        internal.position = 11.99;

        const double blockBeats = 512 * beatsPerSample();
        const auto plan = run (host (0.0, true)); // the host's transport does not move trigger playback
        EXPECT_TRUE (plan.plays);
        EXPECT_DOUBLE_EQ (plan.position, 11.99);
        const double expected = 10.0 + std::fmod (11.99 + blockBeats - 10.0, 2.0);
        EXPECT_NEAR (internal.position.load(), expected, 1e-12);
        // The shift is how far the position jumped back, here 2 beats: where the block would have
        // ended minus where it continues.
        EXPECT_NEAR (plan.pendingWrapShift, 11.99 + blockBeats - expected, 1e-12);
        EXPECT_TRUE (plan.effectivePlaying);
    }

    TEST_F (BlockTransportTest, BarBoundaryIsFlaggedOnlyWithAPendingState)
    {
        settings.stateIndexPending = true;
        const double blockBeats = 512 * beatsPerSample();
        // A block that ends exactly on the bar line is flagged; one from 1.0 to about 1.02 is not.
        run (host (4.0 - blockBeats, true)); // ends on the bar line at 4
        EXPECT_TRUE (transport.barBoundary());
        run (host (1.0, true));
        EXPECT_FALSE (transport.barBoundary());
        // This block ends half a block before beat 4, so the flag comes one block early and a
        // pending state can be ready when the bar begins.
        run (host (4.0 - 1.5 * blockBeats, true)); // the next block crosses the bar line
        EXPECT_TRUE (transport.barBoundary());
        // Same position as the first run, so the missing flag is due to the pending setting alone.
        settings.stateIndexPending = false;
        run (host (4.0 - blockBeats, true));
        EXPECT_FALSE (transport.barBoundary());
    }

    TEST_F (BlockTransportTest, ProcessDoesNotAllocate)
    {
        loop.loopEndEffective = 4.0;
        settings.playOffsetMs = -30;
        // Created after the loop and settings are in place, so the count covers the calls to
        // process and the building of the host positions.
        testenv::ScopedAllocationGuard guard;
        // Alternates 50 playing and 50 stopped blocks, which takes starts, stops and the stop tail
        // into the count as well as steady playback.
        for (int i = 0; i < 200; ++i)
            run (host (i * 512 * beatsPerSample(), (i / 50) % 2 == 0));
        EXPECT_EQ (guard.allocations(), 0);
    }
} // namespace

namespace
{
    using namespace quillotone;

    TEST (BlockTransportTrigger, MonoPlaybackStopsHalfABeatAfterTheLastNote)
    {
        BlockTransport transport;
        InternalTransport internal;
        AuditionTransport audition;
        TriggerTransport trigger;
        trigger.active = true;
        trigger.started = true;
        trigger.monoMode = true;
        trigger.loopWhileHeld = false;
        // Playback should stop once a block ends later than 2.0 + 0.5 = 2.5 beats.
        trigger.lastPlayedNoteEnd = 2.0;
        BlockSettings settings;
        settings.sampleRate = 48000.0;
        settings.numSamples = 4800; // 0.2 beats at 120 bpm
        internal.playing = true;

        // What counts is the end of the block, 0.2 beat after its start: 2.25 reaches 2.45 and
        // goes on, while 2.31 reaches 2.51 and closes the gate.
        const std::pair<double, bool> cases[] = {{2.0, false}, {2.25, false}, {2.31, true}};
        for (const auto& [start, stops] : cases)
        {
            // Playing and the stop request are written by process, so each case sets them again
            // and starts alike.
            internal.playing = true;
            internal.stopRequest = false;
            internal.position = start;
            const auto plan = transport.process ({}, {}, settings, internal, audition, trigger);
            EXPECT_EQ (plan.triggerGateClosed, stops) << start;
            EXPECT_EQ (internal.playing.load(), !stops) << start;
            EXPECT_EQ (internal.stopRequest.load(), stops) << start;
        }

        // Before the first trigger start nothing stops.
        trigger.started = false;
        // Beat 5.0 is well past the limit of 2.5, so it is the cleared started flag that keeps the
        // gate open.
        internal.playing = true;
        internal.position = 5.0;
        EXPECT_FALSE (transport.process ({}, {}, settings, internal, audition, trigger).triggerGateClosed);
    }
} // namespace
