/*
 * Measures simulated audio blocks and checks the numbers that come out. A scope object brackets
 * each block: it reads the clock at both ends, and its end scans the samples for clicks and
 * publishes the results. A click is a large second difference, x[i] - 2x[i-1] + x[i-2], which
 * carries on across the block border. A hand-driven clock replaces real time, so budgets, peaks
 * and decay can be compared with exact numbers. Requests to reset or clear take effect with the
 * next measured block, and the tests run one before they look.
 */
#include "processor/diagnostics/BlockStatistics.h"

#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
    using namespace quillotone;

    // A clock the test sets by hand and that counts how often it is read.
    struct FakeClock
    {
        // The clock is passed as a plain function, so its state has to be static. It therefore
        // outlives a test, and the fixture resets it before each one.
        static inline double nowMs = 0.0;
        static inline int reads = 0;
        static inline double stepPerRead = 0.0; // added after each read

        static double read() noexcept
        {
            ++reads;
            // The step is added after the value is taken. With one read at the start and one at
            // the end of a block, the measured time is exactly one step: with a step of 6 the
            // reads give 100 and 106.
            const double t = nowMs;
            nowMs += stepPerRead;
            return t;
        }

        static void reset (double step = 0.0)
        {
            nowMs = 100.0;
            reads = 0;
            stepPerRead = step;
        }
    };

    struct StatisticsFixture : ::testing::Test
    {
        BlockStatistics stats{FakeClock::read};
        std::atomic<bool> internalPlaying{false}, hostPlaying{false};

        void SetUp() override { FakeClock::reset(); }

        // One block whose channel-0 samples are given (channel 1 mirrors them).
        void runBlock (const std::vector<float>& samples, double sampleRate = 48000.0)
        {
            juce::AudioBuffer<float> buffer (2, (int)samples.size());
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < (int)samples.size(); ++i)
                    buffer.setSample (ch, i, samples[(size_t)i]);
            // The block ends when this scope is destroyed at the closing brace. The buffer is
            // declared before it and so is still alive for the scan.
            BlockStatisticsScope scope (stats, buffer, sampleRate, &internalPlaying, &hostPlaying);
        }

        // A start index continues the phase of an earlier block; starting again at 0 would put a
        // jump at the border and count as a click.
        static std::vector<float> sine (int n, double frequency, double amplitude, int startIndex = 0)
        {
            std::vector<float> out ((size_t)n);
            for (int i = 0; i < n; ++i)
                out[(size_t)i] = (float)(amplitude * std::sin (juce::MathConstants<double>::twoPi * frequency *
                                                               (double)(i + startIndex) / 48000.0));
            return out;
        }
    };

    TEST_F (StatisticsFixture, SwitchedOffReadsNoClockAndMeasuresNothing)
    {
        std::vector<float> jump (512, 0.0f);
        jump[100] = 0.9f;
        for (int i = 0; i < 20; ++i)
            runBlock (jump);
        // The jump of 0.9 would be a click if it were scanned, so the zeros below show that the
        // scan is skipped and not that there was nothing to find.
        EXPECT_EQ (FakeClock::reads, 0);
        EXPECT_EQ (stats.getTotalClicks(), 0);
        EXPECT_EQ (stats.getBlocksMeasured(), 0);
        EXPECT_EQ (stats.getCaptureCount(), 0);
        EXPECT_EQ (stats.getOutputPeak(), 0.0f);

        // Switched on, every measured block reads the clock at its start and its end.
        stats.setEnabled (true);
        runBlock (jump);
        // Two reads per block is also what FakeClock relies on to make one step equal the elapsed
        // time.
        EXPECT_EQ (FakeClock::reads, 2);
        EXPECT_EQ (stats.getBlocksMeasured(), 1);
        EXPECT_GE (stats.getTotalClicks(), 1);

        // Off again: the next block costs nothing.
        stats.setEnabled (false);
        runBlock (jump);
        EXPECT_EQ (FakeClock::reads, 2);
        EXPECT_EQ (stats.getBlocksMeasured(), 1);
    }

    TEST_F (StatisticsFixture, SyntheticClickIsFoundAtItsIndex)
    {
        struct Case
        {
            const char* what;
            int index;       // where the fault is put in the second block
            float amplitude; // of the 220 Hz sine the fault sits in
            int expectedFirst;
        };
        // A single-sample spike anywhere in the block, including its two ends.
        const Case cases[] = {
            {"spike", 137, 0.5f, 137}, {"spike", 0, 0.3f, 0}, {"spike", 511, 0.8f, 511}, {"spike", 3, 1.0f, 3}};
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << c.what << " at " << c.index);
            // Clicks and captures add up over the life of the object, so each case needs its own.
            BlockStatistics s (FakeClock::read);
            s.setEnabled (true);
            auto first = sine (512, 220.0, c.amplitude);
            auto second = sine (512, 220.0, c.amplitude, 512);
            juce::AudioBuffer<float> buffer (1, 512);
            buffer.copyFrom (0, 0, first.data(), 512);
            {
                BlockStatisticsScope scope (s, buffer, 48000.0);
            }
            ASSERT_EQ (s.getTotalClicks(), 0) << "a clean sine counts no click";

            // Added to the sine, 0.6 changes the second differences by 0.6, -1.2 and 0.6. The
            // first of them is at the spike itself, which is why the capture names that index.
            second[(size_t)c.index] += 0.6f;
            buffer.copyFrom (0, 0, second.data(), 512);
            {
                BlockStatisticsScope scope (s, buffer, 48000.0);
            }
            // Up to three clicks in this block, but one capture: the record is per block.
            ASSERT_EQ (s.getCaptureCount(), 1);
            const auto capture = s.getCapture (0);
            EXPECT_EQ (capture.clickIndex, c.expectedFirst);
            EXPECT_EQ (capture.blockLength, 512);
            // A spike changes three second differences (i, i + 1, i + 2) within the block.
            EXPECT_EQ (s.getTotalClicks(), std::min (3, 512 - c.index));
            for (int k = 0; k < 8; ++k)
            {
                // The window holds eight samples with the click at position 4. For a click at 0 it
                // covers -4 to 3: the last two samples of the previous block fill -2 and -1, and
                // -4 and -3 stay 0. For a click at 511 it covers 507 to 514, and what lies past
                // the block stays 0.
                const int pos = c.expectedFirst - 4 + k;
                float expected = 0.0f;
                if (pos >= 0 && pos < 512)
                    expected = second[(size_t)pos];
                else if (pos == -1 || pos == -2)
                    expected = first[(size_t)(512 + pos)];
                EXPECT_FLOAT_EQ (capture.samples[(size_t)k], expected) << "sample " << k;
            }
        }
    }

    TEST_F (StatisticsFixture, SilenceAfterABlockEndingHighCountsTheJump)
    {
        stats.setEnabled (true);
        // A gentle ramp up to 0.5: no curvature worth a click.
        std::vector<float> ramp (64);
        for (int i = 0; i < 64; ++i)
            ramp[(size_t)i] = 0.5f * (float)i / 63.0f;
        // A straight ramp has a second difference of about 0, however high it ends; it only leaves
        // 0.492 and 0.5 as the history for the next block.
        runBlock (ramp);
        ASSERT_EQ (stats.getTotalClicks(), 0);
        runBlock (std::vector<float> (64, 0.0f));
        ASSERT_EQ (stats.getCaptureCount(), 1);
        const auto capture = stats.getCapture (0);
        // Both first samples bend strongly: 0 - 2 * 0.5 + 0.492 = -0.508 at index 0 and 0.5 at
        // index 1. The test accepts either as the first click, and the window below is worked out
        // from the index.
        EXPECT_TRUE (capture.clickIndex == 0 || capture.clickIndex == 1) << capture.clickIndex;
        EXPECT_GE (stats.getTotalClicks(), 1);
        // The samples before the block come from the previous one.
        const int firstInBlock = 4 - capture.clickIndex;
        EXPECT_EQ (capture.samples[(size_t)firstInBlock - 1], ramp[63]);
        EXPECT_EQ (capture.samples[(size_t)firstInBlock - 2], ramp[62]);
        for (int k = 0; k < firstInBlock - 2; ++k)
            EXPECT_EQ (capture.samples[(size_t)k], 0.0f);
        // The peak comes from the ramp and has not dropped during the silent block.
        EXPECT_EQ (stats.getOutputPeak(), 0.5f);
    }

    TEST_F (StatisticsFixture, FullScaleLowSinesAreNotClicks)
    {
        // A running sine bends by at most 2 - 2cos(w) times its amplitude per sample. At 2000 Hz
        // and 48000 Hz that is about 0.068, far less than the spikes used in these tests.
        for (const double frequency : {20.0, 110.0, 1000.0, 2000.0})
        {
            BlockStatistics s (FakeClock::read);
            s.setEnabled (true);
            juce::AudioBuffer<float> buffer (1, 256);
            // Forty blocks are 10240 samples, more than four cycles even at 20 Hz, so every
            // frequency reaches its full height and the peak check is fair.
            for (int block = 0; block < 40; ++block)
            {
                const auto samples = sine (256, frequency, 1.0, block * 256);
                buffer.copyFrom (0, 0, samples.data(), 256);
                BlockStatisticsScope scope (s, buffer, 48000.0);
            }
            EXPECT_EQ (s.getTotalClicks(), 0) << frequency;
            EXPECT_NEAR (s.getOutputPeak(), 1.0f, 1e-2f) << frequency;
        }
    }

    TEST_F (StatisticsFixture, OnlySixClicksAreCapturedButAllAreCounted)
    {
        stats.setEnabled (true);
        std::vector<float> spiky (128, 0.0f);
        spiky[40] = 0.7f;
        for (int i = 0; i < 7; ++i)
            runBlock (spiky);
        // Seven blocks each have a click to record, but the store is full after six. Counting goes
        // on: three second differences per spike make 21.
        EXPECT_EQ (stats.getCaptureCount(), maxClickCaptures);
        EXPECT_EQ (stats.getTotalClicks(), 7 * 3);
        for (int i = 0; i < maxClickCaptures; ++i)
            EXPECT_EQ (stats.getCapture (i).clickIndex, 40);
    }

    TEST_F (StatisticsFixture, ShortBlocksAreScannedButNotTimed)
    {
        stats.setEnabled (true);
        std::vector<float> eight (8, 0.0f);
        eight[5] = 0.9f;
        runBlock (eight);
        // Eight samples are too few to be timed, so the length stays 0 as well; the 16-sample case
        // in the next test is timed. The scan does not depend on this, and a click in a very short
        // block is still recorded.
        EXPECT_EQ (stats.getBlocksMeasured(), 0);
        EXPECT_EQ (stats.getLastBlockLength(), 0);
        EXPECT_EQ (stats.getCaptureCount(), 1);
        EXPECT_EQ (stats.getCapture (0).clickIndex, 5);
    }

    TEST_F (StatisticsFixture, CallbackTimeAgainstTheBlockBudget)
    {
        // The budget is samples / rate: 512 at 44100 Hz have 11.61 ms, so 11.7 is over and 11.5 is
        // not; 64 at 96000 Hz have 0.667 ms. The elapsed times lie close to the budget on both
        // sides, so a wrong rate or length would show.
        struct Case
        {
            int samples;
            double rate, elapsedMs;
            bool overrun;
        };
        // 256 samples at 48000 Hz have 5.333 ms.
        const Case cases[] = {{256, 48000.0, 6.0, true},   {256, 48000.0, 5.3, false}, {512, 44100.0, 11.7, true},
                              {512, 44100.0, 11.5, false}, {64, 96000.0, 0.7, true},   {16, 48000.0, 0.1, false}};
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << c.samples << " at " << c.rate << ": " << c.elapsedMs);
            BlockStatistics s (FakeClock::read);
            s.setEnabled (true);
            // The step becomes the measured time of the one block that follows.
            FakeClock::reset (c.elapsedMs);
            juce::AudioBuffer<float> buffer (2, c.samples);
            buffer.clear();
            {
                BlockStatisticsScope scope (s, buffer, c.rate);
            }
            EXPECT_EQ (s.getBlocksMeasured(), 1);
            EXPECT_EQ (s.getLastBlockLength(), c.samples);
            EXPECT_EQ (s.getShortestBlockLength(), c.samples);
            EXPECT_EQ (s.getOverruns(), c.overrun ? 1 : 0);
            EXPECT_EQ (s.getRecentOverruns(), c.overrun ? 1 : 0);
            // An overrun adds 1 to the heat, and a block within its budget adds nothing.
            EXPECT_FLOAT_EQ (s.getOverrunHeat(), c.overrun ? 1.0f : 0.0f);
            EXPECT_NEAR (s.getLongestCallbackMs(), c.elapsedMs, 1e-4);
            EXPECT_NEAR (s.getCallbackPeakMs(), c.elapsedMs, 1e-4);
        }
    }

    TEST_F (StatisticsFixture, PeaksDecayAndTheShortestBlockIsKept)
    {
        stats.setEnabled (true);
        FakeClock::reset (8.0); // 8 ms per 256-sample block: an overrun every time
        juce::AudioBuffer<float> buffer (2, 256);
        buffer.clear();
        for (int i = 0; i < 3; ++i)
        {
            BlockStatisticsScope scope (stats, buffer, 48000.0);
        }
        // Three overruns in a row give exactly 3, so the heat does not decay in a block that
        // overruns.
        EXPECT_FLOAT_EQ (stats.getOverrunHeat(), 3.0f);

        FakeClock::reset (1.0);
        juce::AudioBuffer<float> small (2, 128);
        small.clear();
        {
            BlockStatisticsScope scope (stats, small, 48000.0);
        }
        // The fourth block takes 1 ms of its 2.67 and decays the heat to 2.997 and the recent peak
        // to 7.96. The longest time is a record since the last reset and stays at 8.
        EXPECT_FLOAT_EQ (stats.getOverrunHeat(), 3.0f * 0.999f);
        EXPECT_FLOAT_EQ (stats.getCallbackPeakMs(), 8.0f * 0.995f);
        EXPECT_FLOAT_EQ (stats.getLongestCallbackMs(), 8.0f);
        EXPECT_EQ (stats.getShortestBlockLength(), 128);
        EXPECT_EQ (stats.getLastBlockLength(), 128);
        EXPECT_EQ (stats.getOverruns(), 3);

        // A new measurement starts from zero with the next block.
        stats.requestReset();
        // The request alone changes nothing; the old numbers stay readable until a block carries
        // it out.
        EXPECT_EQ (stats.getOverruns(), 3);
        FakeClock::reset (1.0);
        {
            BlockStatisticsScope scope (stats, buffer, 48000.0);
        }
        EXPECT_EQ (stats.getOverruns(), 0);
        // The block that carries out the reset is itself counted, so the new measurement has one
        // block and its length of 256 replaces the earlier 128.
        EXPECT_EQ (stats.getBlocksMeasured(), 1);
        EXPECT_EQ (stats.getShortestBlockLength(), 256);
        EXPECT_FLOAT_EQ (stats.getLongestCallbackMs(), 1.0f);
    }

    TEST_F (StatisticsFixture, HeatIsCappedAtSixty)
    {
        stats.setEnabled (true);
        FakeClock::reset (10.0);
        juce::AudioBuffer<float> buffer (1, 256);
        buffer.clear();
        // Ten milliseconds exceed the 5.33 ms budget in every round. The heat stops at its
        // ceiling, while the plain count of overruns goes on to 70.
        for (int i = 0; i < 70; ++i)
        {
            BlockStatisticsScope scope (stats, buffer, 48000.0);
        }
        EXPECT_FLOAT_EQ (stats.getOverrunHeat(), 60.0f);
        EXPECT_EQ (stats.getOverruns(), 70);
    }

    TEST (InterfaceEventCapture, KindsDataAndValues)
    {
        struct Case
        {
            juce::MidiMessage message;
            uint8_t type, data, value;
        };
        // The value byte depends on the type: velocity for a note-on, controller value for a
        // controller, and the channel from 1 to 16 for the rest. Pitch wheel keeps the upper seven
        // of its 14 bits, 12000 >> 7 = 93. Kinds without a type of their own become 6 with data 0.
        const Case cases[] = {
            {juce::MidiMessage::noteOn (3, 64, (juce::uint8)100), 1, 64, 100},
            {juce::MidiMessage::noteOff (5, 62, (juce::uint8)40), 2, 62, 5},
            {juce::MidiMessage::noteOn (2, 61, (juce::uint8)0), 2, 61, 2}, // velocity 0 ends a note
            {juce::MidiMessage::pitchWheel (16, 12000), 3, (uint8_t)(12000 >> 7), 16},
            {juce::MidiMessage::channelPressureChange (4, 77), 4, 77, 4},
            {juce::MidiMessage::controllerEvent (1, 74, 33), 5, 74, 33},
            {juce::MidiMessage::programChange (9, 12), 6, 0, 9},
            {juce::MidiMessage::aftertouchChange (7, 60, 20), 6, 0, 7},
        };
        InterfaceEventCapture capture;
        for (const auto& c : cases)
            capture.add (c.message.getRawData(), c.message.getRawDataSize());
        // An assertion, because the loop below indexes the arrays by case and would otherwise
        // compare entries that were never filled.
        ASSERT_EQ (capture.kept(), (int)std::size (cases));
        for (size_t i = 0; i < std::size (cases); ++i)
        {
            EXPECT_EQ (capture.types[i], cases[i].type) << i;
            EXPECT_EQ (capture.data[i], cases[i].data) << i;
            EXPECT_EQ (capture.values[i], cases[i].value) << i;
        }
    }

    TEST_F (StatisticsFixture, ClickCaptureKeepsTheBlocksFirstTwelveInterfaceEventsAndTransport)
    {
        stats.setEnabled (true);
        // Only the host flag is set, so this also shows that one playing source is enough to mark
        // the transport as playing.
        hostPlaying = true;
        std::vector<float> spiky (256, 0.0f);
        spiky[10] = 0.5f;
        juce::AudioBuffer<float> buffer (1, 256);
        buffer.copyFrom (0, 0, spiky.data(), 256);
        {
            BlockStatisticsScope scope (stats, buffer, 48000.0, &internalPlaying, &hostPlaying);
            for (int i = 0; i < 15; ++i)
            {
                const auto m = juce::MidiMessage::noteOn (1, 40 + i, (juce::uint8) (i + 1));
                // Events belong to the open block, so they are added inside the scope and copied
                // into the click record when it ends.
                stats.captureInterfaceEvent (m.getRawData(), m.getRawDataSize());
            }
            // The count includes events beyond the twelve that are stored. A reader of the arrays
            // has to stop at the kept number, as the capture's eventCount does.
            EXPECT_EQ (stats.blockEvents().count, 15);
        }
        ASSERT_EQ (stats.getCaptureCount(), 1);
        const auto capture = stats.getCapture (0);
        EXPECT_EQ (capture.eventCount, maxCapturedEvents);
        EXPECT_EQ (capture.transportPlaying, 1);
        for (int i = 0; i < maxCapturedEvents; ++i)
        {
            // Note and velocity both rise with i, so a shifted or overwritten entry would show:
            // the last one kept is note 51 with velocity 12.
            EXPECT_EQ (capture.eventTypes[(size_t)i], 1);
            EXPECT_EQ (capture.eventData[(size_t)i], 40 + i);
            EXPECT_EQ (capture.eventValues[(size_t)i], i + 1);
        }

        // The next block starts with no events; off, nothing is captured at all.
        stats.setEnabled (false);
        {
            BlockStatisticsScope scope (stats, buffer, 48000.0);
            const auto m = juce::MidiMessage::noteOn (1, 40, (juce::uint8)1);
            stats.captureInterfaceEvent (m.getRawData(), m.getRawDataSize());
            // The block before had counted 15, so 0 shows both that the old events are gone and
            // that the new one was refused.
            EXPECT_EQ (stats.blockEvents().count, 0);
        }
    }

    TEST_F (StatisticsFixture, StageMetersArePublishedAtTheBlockEnd)
    {
        stats.setEnabled (true);
        juce::AudioBuffer<float> buffer (1, 64);
        buffer.clear();
        {
            BlockStatisticsScope scope (stats, buffer, 48000.0);
            // Stages write to the live set during the block. The published set changes at the
            // block's end, so a reader in between sees the previous block and no mixture of old
            // and new stages.
            stats.liveStageMeters().playEngine = 0.25f;
            stats.liveStageMeters().fxChain = 1.5f;
            stats.recordExpansion (0.75);
            stats.recordExpansion (0.5);
            EXPECT_EQ (stats.getStageMeters().playEngine, 0.0f); // not yet published
        }
        const auto meters = stats.getStageMeters();
        EXPECT_EQ (meters.playEngine, 0.25f);
        EXPECT_EQ (meters.fxChain, 1.5f);
        EXPECT_EQ (meters.hostedSynth, 0.0f);
        // The smaller second expansion raises the count but not the longest time.
        EXPECT_FLOAT_EQ (stats.getLongestExpansionMs(), 0.75f);
        EXPECT_EQ (stats.getExpansionCount(), 2);
    }

    TEST_F (StatisticsFixture, MeasuredBlocksDoNotAllocate)
    {
        stats.setEnabled (true);
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        buffer.setSample (0, 200, 0.8f);
        const auto m = juce::MidiMessage::controllerEvent (1, 1, 64);
        // Buffer and message are built outside the guarded loop, so their own memory is not
        // counted. Fifty blocks with a click pass through both states of the capture store,
        // filling up and full.
        EXPECT_NO_ALLOCATION (for (int i = 0; i < 50; ++i) {
            BlockStatisticsScope scope (stats, buffer, 48000.0, &internalPlaying, &hostPlaying);
            stats.captureInterfaceEvent (m.getRawData(), m.getRawDataSize());
        });
        // Shows that clicks were really recorded; without it the loop could pass by never reaching
        // the capture code.
        EXPECT_EQ (stats.getCaptureCount(), maxClickCaptures);
    }
    TEST_F (StatisticsFixture, ASecondsCountsAreTakenOnceAndStartAgain)
    {
        stats.setEnabled (true);
        juce::AudioBuffer<float> buffer (2, 256);
        buffer.clear();
        // Three blocks of 2 ms, one of 7.5 and one of 1 make up the five expected below, with the
        // 7.5 as the one miss and the worst time.
        FakeClock::reset (2.0);
        for (int i = 0; i < 3; ++i)
        {
            BlockStatisticsScope scope (stats, buffer, 48000.0);
        }
        FakeClock::reset (7.5); // over the 5.33 ms budget of 256 samples
        {
            BlockStatisticsScope scope (stats, buffer, 48000.0);
        }
        FakeClock::reset (1.0);
        std::vector<float> spiky (128, 0.0f);
        spiky[40] = 0.7f; // three second differences over the threshold, the largest 1.4
        runBlock (spiky);
        stats.recordRebuild (0.4);
        stats.recordRebuild (1.25);
        stats.recordRebuild (0.5);

        // Taking the counts also sets them back, so one caller has to own this call: a second one
        // would get what is left.
        const auto first = stats.takeSecond();
        EXPECT_EQ (first.blocks, 5);
        EXPECT_EQ (first.misses, 1);
        EXPECT_FLOAT_EQ (first.worstBlockMs, 7.5f);
        EXPECT_EQ (first.smallestBlock, 128);
        EXPECT_EQ (first.clicks, 3);
        // The spike of 0.7 gives second differences of 0.7, -1.4 and 0.7; the peak is the largest
        // by size, without its sign.
        EXPECT_NEAR (first.clicksPeak, 1.4f, 1e-5f);
        EXPECT_EQ (first.rebuilds, 3);
        EXPECT_FLOAT_EQ (first.maxRebuildMs, 1.25f);

        // Nothing counted since: all 0 and no smallest block; the running totals are untouched.
        const auto empty = stats.takeSecond();
        EXPECT_EQ (empty.blocks + empty.misses + empty.clicks + empty.rebuilds, 0);
        EXPECT_EQ (empty.worstBlockMs + empty.maxRebuildMs + empty.clicksPeak, 0.0f);
        // With no block counted the smallest length stays at the largest int, a start value that
        // any real length undercuts. It is not a length, so look at the block count first.
        EXPECT_EQ (empty.smallestBlock, 0x7FFFFFFF);
        EXPECT_EQ (stats.getBlocksMeasured(), 5);
        EXPECT_EQ (stats.getTotalClicks(), 3);

        // Switched off, rebuilds and blocks count nothing.
        stats.setEnabled (false);
        stats.recordRebuild (3.0);
        runBlock (spiky);
        // The rebuild of 3.0 and the click were offered while switched off, so they must not turn
        // up in this later take.
        const auto off = stats.takeSecond();
        EXPECT_EQ (off.rebuilds + off.blocks + off.clicks, 0);
    }

    TEST_F (StatisticsFixture, ClickRecordsClearedAtTheNextBlockKeepLaterClicks)
    {
        stats.setEnabled (true);
        std::vector<float> spiky (128, 0.0f);
        spiky[40] = 0.7f;
        for (int i = 0; i < 7; ++i)
            runBlock (spiky);
        ASSERT_EQ (stats.getCaptureCount(), maxClickCaptures);
        stats.requestClickRecordsCleared();
        EXPECT_EQ (stats.getCaptureCount(), maxClickCaptures) << "the audio thread clears, not the caller";
        spiky[40] = 0.0f;
        // The spike moves from 40 to 90 so that the new record can be told from the six old ones.
        spiky[90] = 0.7f;
        runBlock (spiky);
        // The clearing comes before the scan of the same block. In the opposite order this block's
        // own click would be wiped and the count would be 0.
        ASSERT_EQ (stats.getCaptureCount(), 1);
        EXPECT_EQ (stats.getCapture (0).clickIndex, 90);
        EXPECT_EQ (stats.getTotalClicks(), 8 * 3) << "the total goes on";
    }
} // namespace
