/*
 * Pins down the arithmetic and the sharing rules of the transport code. The first cases fold beats
 * into a loop; the next ones drive a sequence counter that is odd while a write scope is open and
 * even otherwise, so that a reader can tell finished values from half-written ones. The rest cover
 * packed time signatures, the choice of a bend range, the play head's position report and the
 * decaying stage meter. Everything runs on one thread: an interrupted writer is imitated by
 * keeping its scope open across reads.
 */
#include "processor/QuillotoneAudioProcessor.h"
#include "processor/TransportState.h"

#include <gtest/gtest.h>

namespace
{
    using namespace quillotone;

    TEST (WrapBeat, Table)
    {
        struct Case
        {
            double beat, advance, loopEnd, loopStart, expected;
        };
        // First row traced: 16.25 is 0.25 past the end, so it folds to 4.25 and the advance gives
        // 4.75. The last row is more than one loop length past the end: 37 - 16 = 21, and 21 mod
        // 12 = 9 gives 13, which a single subtraction of the length would miss.
        const Case cases[] = {
            {16.25, 0.5, 16.0, 4.0, 4.75}, // past the end: folded, then advanced
            {16.0, 0.0, 16.0, 4.0, 4.0},   // exactly at the end maps to the start
            {15.0, 0.5, 16.0, 4.0, 15.5},  // before the end: only advances
            {17.0, 0.0, 16.0, 16.0, 1.0},  // empty loop: length falls back to the end, start 0
            {40.0, 1.0, 0.0, 0.0, 41.0},   // no loop end: never wraps
            {40.0, 1.0, 1e-7, 0.0, 41.0},  // a loop end below 1e-6 counts as none
            {37.0, 0.0, 16.0, 4.0, 4.0 + std::fmod (21.0, 12.0)},
        };
        for (const auto& c : cases)
            EXPECT_NEAR (wrapBeat (c.beat, c.advance, c.loopEnd, c.loopStart), c.expected, 1e-12)
                << c.beat << " " << c.advance << " " << c.loopEnd << " " << c.loopStart;
    }

    TEST (TransportState, UnchangedValuesLeaveTheCounterAlone)
    {
        TransportState state;
        EXPECT_EQ (state.getSequenceCounter(), 0u);
        // The range 0 to 16 is what a new state already holds, so setting it is no change: the
        // setter returns false and the counter stays at 0.
        EXPECT_FALSE (state.setLoopWrapRange (0.0, 16.0));
        EXPECT_EQ (state.getSequenceCounter(), 0u);

        EXPECT_TRUE (state.setLoopWrapRange (4.0, 12.0));
        // A real change adds two: one step to odd when the write begins, one to even when it ends.
        EXPECT_EQ (state.getSequenceCounter(), 2u);
        EXPECT_FALSE (state.setLoopWrapRange (4.0, 12.0));
        EXPECT_EQ (state.getSequenceCounter(), 2u);

        EXPECT_FALSE (state.setRangeOverride (false, 0.0, 0.0));
        EXPECT_TRUE (state.setRangeOverride (true, 1.0, 3.0));
        EXPECT_EQ (state.getSequenceCounter(), 4u);
        EXPECT_FALSE (state.setRangeOverride (true, 1.0, 3.0));

        // Both setters write into the same block, so the loop range set first must survive the
        // later change of the override.
        const auto b = state.readTransportBlock();
        EXPECT_EQ (b, (TransportBlock{4.0, 12.0, true, 1.0, 3.0}));
    }

    TEST (TransportState, PreemptedWriterGivesLastGoodCopyUntilItFinishes)
    {
        TransportState state;
        state.setLoopWrapRange (2.0, 10.0);
        // This complete read, taken before the writer opens, is the copy that the reads during the
        // write have to repeat.
        const auto before = state.readTransportBlock();
        EXPECT_EQ (before.loopWrapStart, 2.0);

        {
            // The scope keeps the counter odd until its destructor runs at the closing brace, so
            // the new values become readable there and not at setLoop.
            TransportState::WriteScope writer (state);
            writer.setLoop (6.0, 30.0);
            EXPECT_EQ (state.getSequenceCounter() & 1u, 1u);
            // As many blocks as the counter stays odd see the old values.
            for (int block = 0; block < 3; ++block)
                EXPECT_EQ (state.readTransportBlock(), before);
        }

        const auto after = state.readTransportBlock();
        EXPECT_EQ (after.loopWrapStart, 6.0);
        EXPECT_EQ (after.loopEndEffective, 30.0);
    }

    TEST (TransportState, FirstReadWhileWritingGivesTheDefaults)
    {
        TransportState state;
        // The writer stays open during the read and no earlier read has left a copy, so 1.0 and
        // 2.0 must not show.
        TransportState::WriteScope writer (state);
        writer.setLoop (1.0, 2.0);
        EXPECT_EQ (state.readTransportBlock(), TransportBlock{});
    }

    TEST (TimeSignature, PacksAndUnpacks)
    {
        // The numerator sits above bit 16 and the denominator below it: 7/8 packs as 7 * 65536 + 8
        // = 458760.
        const auto packed = packTimeSignature (7, 8);
        EXPECT_EQ (packed >> 16, 7u);
        EXPECT_EQ (packed & 0xffffu, 8u);

        QuillotoneAudioProcessor processor;
        EXPECT_EQ (processor.getTimeSignature(), std::make_pair (4, 4));
        processor.setTimeSignature (7, 8);
        EXPECT_EQ (processor.getTimeSignature(), std::make_pair (7, 8));
    }

    TEST (TimeSignature, HostValuesOutsideTheUsableSetPackAsZero)
    {
        struct Case
        {
            int num, den;
            bool valid;
        };
        const Case cases[] = {{4, 4, true},   {1, 1, true},  {32, 32, true}, {0, 4, false},
                              {33, 4, false}, {4, 3, false}, {4, 64, false}, {5, 0, false}};
        for (const auto& c : cases)
            EXPECT_EQ (packHostTimeSignature (c.num, c.den) != 0, c.valid) << c.num << "/" << c.den;
        // Beats are quarter notes: 6/8 gives 6 * 4 / 8 = 3. A packed 0, the result for a rejected
        // signature, counts as four beats.
        EXPECT_DOUBLE_EQ (beatsPerBar (packTimeSignature (6, 8)), 3.0);
        EXPECT_DOUBLE_EQ (beatsPerBar (0), 4.0);
    }

    TEST (PitchBendRange, Preference)
    {
        struct Case
        {
            int overrideRange, mode, mono, mpe, expected;
        };
        // A positive override wins in either mode; 0 and -3 count as none. Then mode 0 takes the
        // mpe value and mode 1 the mono value. A chosen value of 0 falls back to 48 and not to the
        // other column, as {0, 1, 0, 24} shows.
        const Case cases[] = {
            {0, 0, 12, 48, 48}, {0, 0, 12, 0, 48}, {0, 1, 12, 0, 12}, {0, 1, 0, 24, 48},
            {0, 0, 12, 24, 24}, {7, 0, 12, 24, 7}, {7, 1, 12, 24, 7}, {-3, 1, 2, 24, 2},
        };
        for (const auto& c : cases)
            EXPECT_EQ (effectivePitchBendRange (c.overrideRange, c.mode, c.mono, c.mpe), c.expected)
                << c.overrideRange << " " << c.mode << " " << c.mono << " " << c.mpe;
    }

    TEST (QuillotonePlayHead, ReportsOnlyTempoPositionAndPlaying)
    {
        QuillotonePlayHead head;
        auto pos = head.getPosition();
        ASSERT_TRUE (pos.hasValue());
        EXPECT_EQ (*pos->getBpm(), 120.0);
        EXPECT_EQ (*pos->getPpqPosition(), 0.0);
        EXPECT_EQ (*pos->getTimeInSamples(), 0);
        EXPECT_EQ (*pos->getTimeInSeconds(), 0.0);
        EXPECT_FALSE (pos->getIsPlaying());
        EXPECT_FALSE (pos->getTimeSignature().hasValue());
        EXPECT_FALSE (pos->getLoopPoints().hasValue());
        EXPECT_FALSE (pos->getPpqPositionOfLastBarStart().hasValue());
        EXPECT_FALSE (pos->getEditOriginTime().hasValue());
        EXPECT_FALSE (pos->getBarCount().hasValue());
        EXPECT_FALSE (pos->getHostTimeNs().hasValue());
        EXPECT_FALSE (pos->getFrameRate().hasValue());

        head.tempo = 93.5;
        head.position = 12.25;
        head.playing = 1;
        // The position has to be fetched again, since the one from before holds the values the
        // head had then.
        pos = head.getPosition();
        EXPECT_EQ (*pos->getBpm(), 93.5);
        EXPECT_EQ (*pos->getPpqPosition(), 12.25);
        EXPECT_TRUE (pos->getIsPlaying());
    }

    TEST (StageTimer, KeepsDecayingPeakOnlyWhenEnabled)
    {
        float meter = 10.0f;
        {
            // The inner braces end the timer's life, and its destructor is what updates the meter.
            // The enabled one below leaves 10 * 0.995 = 9.95, as an empty stage takes far less
            // than that.
            StageTimer t (&meter, false);
        }
        EXPECT_EQ (meter, 10.0f);
        {
            StageTimer t (&meter, true);
        }
        // A short stage lets the peak decay by the factor instead of replacing it.
        EXPECT_NEAR (meter, 9.95f, 1e-3f);

        float peak = 1.0f;
        raiseMaximum (peak, 0.5f);
        EXPECT_EQ (peak, 1.0f);
        raiseMaximum (peak, 2.0f);
        EXPECT_EQ (peak, 2.0f);
    }
} // namespace
