// The input recorder's clean chain as the processor feeds it block by block.

#include "voice/InputRecorder.h"

#include "support/AllocationGuard.h"
#include "voice/RecorderTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
    constexpr double rate = 48000.0;

    // A host-fed recorder with the filters off, so the clean signal is the input unless a test
    // switches a stage on.
    struct RecorderTest : ::testing::Test
    {
        void SetUp() override
        {
            // The high-pass would alter the samples, and several tests compare the history with
            // the input exactly. A fatal failure in SetUp makes GoogleTest skip the test body.
            recorder.highPassHz.store (0.0f);
            ASSERT_TRUE (recorder.startFromHost (rate, analysis));
        }

        // Feeds count samples of the given mono signal in blocks, each one under the allocation guard.
        void feed (const std::vector<float>& signal, int block = 512, int channels = 1)
        {
            // Each channel points at the same samples, so averaging the channels gives the signal
            // back. The vector is built before the guard exists and so is not counted.
            std::vector<const float*> ptrs ((size_t)channels, nullptr);
            for (size_t start = 0; start < signal.size(); start += (size_t)block)
            {
                // The last block may be shorter: 24000 samples in blocks of 512 give 46 full
                // blocks and one of 448.
                const int n = (int)std::min<size_t> ((size_t)block, signal.size() - start);
                for (auto& p : ptrs)
                    p = signal.data() + start;
                // The guard lives for one pass of the loop, so it covers feedBlock and none of the
                // test's own allocations.
                testenv::ScopedAllocationGuard guard;
                recorder.feedBlock (ptrs.data(), channels, n);
                allocations += guard.allocations();
            }
        }

        // The newest sample is at the back. A test that feeds exactly historyCopySize samples can
        // compare the result with its signal index by index.
        std::vector<float> history()
        {
            std::vector<float> h ((size_t)InputRecorder::historyCopySize);
            recorder.copyInputHistory (h.data());
            return h;
        }

        // Checked after each test in this fixture, over the sum of all blocks passed through feed.
        void TearDown() override { EXPECT_EQ (allocations, 0) << "the audio callback allocated"; }

        // Read in SetUp, so changing it in a test body is too late to affect how the recorder was
        // started.
        bool analysis = false;
        InputRecorder recorder;
        long allocations = 0;
    };

    // A non-zero from leaves out the settling time of a filter or envelope. The result is 0 when
    // from is at or past the end.
    float peakOf (const std::vector<float>& x, size_t from = 0)
    {
        float p = 0.0f;
        for (size_t i = from; i < x.size(); ++i)
            p = std::max (p, std::abs (x[i]));
        return p;
    }

    TEST (InputRecorderIdle, ClearsTheOutputsAndTouchesNothingElse)
    {
        InputRecorder recorder;
        auto tone = testsignals::sine (440.0, 0.5f, 512, rate);
        // The buffers start at 1, so the zeros expected below can only come from the callback
        // writing them.
        std::vector<float> left (512, 1.0f), right (512, 1.0f);
        const float* in[] = {tone.data()};
        float* out[] = {left.data(), right.data()};
        recorder.audioDeviceIOCallbackWithContext (in, 1, out, 2, 512, {});
        EXPECT_FLOAT_EQ (peakOf (left), 0.0f);
        EXPECT_FLOAT_EQ (peakOf (right), 0.0f);
        EXPECT_EQ (recorder.callbackSampleCount.load(), 0u);
        EXPECT_FLOAT_EQ (recorder.inputPeak.load(), 0.0f);
        std::vector<float> h ((size_t)InputRecorder::historyCopySize, 1.0f);
        recorder.copyInputHistory (h.data());
        EXPECT_FLOAT_EQ (peakOf (h), 0.0f);
        // Not started for host feeding: a fed block is ignored as well.
        recorder.feedBlock (in, 1, 512);
        EXPECT_EQ (recorder.hostSampleCount.load(), 0u);
    }

    TEST_F (RecorderTest, ChannelsAreAveragedAndOneChannelPassesUnchanged)
    {
        struct Case
        {
            int channels;
            float second; // the second channel's value per sample (the first is the ramp)
        };
        // A silent second channel still counts in the average and halves the ramp. With 0.5 in the
        // second channel, sample 50 becomes (0.25 + 0.5) / 2 = 0.375.
        for (const auto& c : {Case{1, 0.0f}, Case{2, 0.0f}, Case{2, 0.5f}})
        {
            // Each case has its own recorder, so its history holds nothing from the case before.
            InputRecorder r;
            r.highPassHz.store (0.0f);
            ASSERT_TRUE (r.startFromHost (rate, false));
            std::vector<float> a (InputRecorder::historyCopySize), b (a.size(), c.second);
            for (size_t i = 0; i < a.size(); ++i)
                a[i] = (float)(i % 100) / 200.0f;
            // The block size is fixed, so historyCopySize has to be a multiple of 480; otherwise
            // the last block would run past the end of the vectors.
            for (size_t start = 0; start < a.size(); start += 480)
            {
                const float* in[] = {a.data() + start, b.data() + start};
                r.feedBlock (in, c.channels, 480);
            }
            std::vector<float> h (a.size());
            r.copyInputHistory (h.data());
            for (size_t i = 0; i < a.size(); ++i)
            {
                const float expected = c.channels == 1 ? a[i] : (a[i] + b[i]) * 0.5f;
                ASSERT_FLOAT_EQ (h[i], expected) << c.channels << " channels, sample " << i;
            }
        }
    }

    TEST_F (RecorderTest, DynamicsCurveIdentityIsBitExactAndAllOnesCapsTheGainAtEight)
    {
        auto tone = testsignals::sine (300.0, 0.01f, InputRecorder::historyCopySize, rate);
        feed (tone);
        EXPECT_EQ (history(), tone) << "the identity curve leaves every bit";

        const std::vector<float> ones (5, 1.0f);
        recorder.setDynamicsCurve (ones.data(), (int)ones.size());
        // This feed replaces the whole history, so the peak is taken from the new curve alone,
        // starting 4800 samples (100 ms) in.
        feed (tone);
        // The envelope settles on the tone's amplitude; a curve asking for 0 dB out would need a
        // gain of 100, which is capped at 8.
        EXPECT_NEAR (peakOf (history(), 4800), 0.08f, 0.002f);

        // A curve of one point is no curve.
        const auto before = recorder.getActiveCurve();
        const float one = 0.5f;
        recorder.setDynamicsCurve (&one, 1);
        EXPECT_EQ (recorder.getActiveCurve(), before);
        EXPECT_FLOAT_EQ (recorder.getActiveDynamicsCurve()[0], 1.0f);
    }

    TEST_F (RecorderTest, LowPassAboveTheLimitFiltersAtFortyFivePercentOfTheRate)
    {
        // 30000 Hz is above the 24000 Hz Nyquist limit, where the filter design would break down.
        // The limit used instead is 0.45 * 48000 = 21600 Hz, the first test frequency below.
        recorder.lowPassHz.store (30000.0f);
        struct Case
        {
            double hz;
            float gain, tolerance;
        };
        // The cookbook low-pass with Q 0.7071 is 3 dB down at its cut-off and flat well below it.
        for (const auto& c : {Case{21600.0, 0.7071f, 0.03f}, Case{2000.0, 1.0f, 0.02f}})
        {
            auto tone = testsignals::sine (c.hz, 0.5f, InputRecorder::historyCopySize, rate);
            feed (tone);
            // The filter keeps its state between cases, so the first 4000 samples are skipped. At
            // 21600 Hz the samples fall 18 degrees of phase apart, so the largest is within 9
            // degrees of the crest, at least 0.988 of the true peak and well inside the tolerance.
            EXPECT_NEAR (peakOf (history(), 4000) / 0.5f, c.gain, c.tolerance) << c.hz << " Hz";
        }
    }

    TEST_F (RecorderTest, AutoGainRisesFastWhileFarOffThenSlowlyAndNeverPastItsTarget)
    {
        recorder.autoGainOn.store (true);
        // Half a second holds 500 whole cycles, so feeding the same buffer again continues the
        // tone without a jump.
        auto tone = testsignals::sine (1000.0, 0.01f, (int)rate / 2, rate);
        std::vector<float> dbPerHalfSecond;
        for (int i = 0; i < 12; ++i)
        {
            feed (tone);
            dbPerHalfSecond.push_back (recorder.autoGainDb.load());
        }
        // 14 dB/s at first: 7 dB per half second.
        EXPECT_NEAR (dbPerHalfSecond[0], 7.0f, 0.3f);
        EXPECT_NEAR (dbPerHalfSecond[3] - dbPerHalfSecond[2], 7.0f, 0.3f);
        // Within a factor 2 of 0.89 / 0.01 (33 dB) it slows to 4 dB/s.
        const int slow = 5; // 3.0 s: past 33 dB
        EXPECT_GT (dbPerHalfSecond[(size_t)slow - 1], 33.0f);
        EXPECT_NEAR (dbPerHalfSecond[(size_t)slow + 1] - dbPerHalfSecond[(size_t)slow], 2.0f, 0.3f);
        // And stops at the target, 20 log10 (89).
        const float target = 20.0f * std::log10 (89.0f);
        for (float db : dbPerHalfSecond)
            EXPECT_LE (db, target + 0.01f);
        // The last 6 dB at 4 dB/s take about 1.5 s, so the target is reached near 3.9 s, well
        // before the 6 s fed here.
        EXPECT_NEAR (dbPerHalfSecond.back(), target, 0.05f);
        EXPECT_LE (std::pow (10.0f, dbPerHalfSecond.back() / 20.0f), 200.0f);
    }

    TEST_F (RecorderTest, LongBlocksArePassedThroughInWhole)
    {
        std::vector<float> ramp (10000);
        // All values differ, so a lost, repeated or misplaced part of the block would show at one
        // of the ends compared below.
        for (size_t i = 0; i < ramp.size(); ++i)
            ramp[i] = (float)i / 20000.0f;
        // The block size equals the signal length, so this is a single feedBlock call.
        feed (ramp, 10000);
        EXPECT_EQ (recorder.callbackSampleCount.load(), 10000u);
        EXPECT_EQ (recorder.hostSampleCount.load(), 10000u);
        const auto h = history();
        EXPECT_FLOAT_EQ (h.back(), ramp.back()) << "the samples past 8192 reach the history";
        EXPECT_FLOAT_EQ (h[h.size() - 10000], ramp.front());
    }

    TEST_F (RecorderTest, SkippedSamplesCountAsElapsedTime)
    {
        auto tone = testsignals::sine (440.0, 0.1f, 512, rate);
        feed (tone);
        // No audio is supplied, yet both counters move on: 512 + 300 = 812.
        recorder.skipVoiceInput (300);
        EXPECT_EQ (recorder.hostSampleCount.load(), 812u);
        EXPECT_EQ (recorder.callbackSampleCount.load(), 812u);
        // The beat is paired with the current host sample count, so it lands on 812, after the
        // skipped samples, and fills the first map entry.
        recorder.noteHostBeat (2.5);
        EXPECT_EQ (recorder.lastHostSample.load(), 812);
        EXPECT_DOUBLE_EQ (recorder.hostBeatMapBeat[0].load(), 2.5);
        EXPECT_EQ (recorder.hostBeatMapCount.load(), 1u);
    }

    TEST (InputRecorderLetters, BusIndexGivesItsLetterClampedToAToH)
    {
        struct Case
        {
            int index;
            const char* letter;
        };
        // Indices outside 0 to 7 go to the nearest end: 9 gives H like 7, and -3 gives A like 0.
        for (const auto& c : {Case{0, "A"}, Case{3, "D"}, Case{7, "H"}, Case{9, "H"}, Case{-3, "A"}})
            EXPECT_EQ (InputRecorder::voiceBusLetter (c.index), juce::String (c.letter)) << c.index;
    }

    TEST (InputRecorderRecent, AskingForMoreThanTheRingGivesZeros)
    {
        InputRecorder recorder;
        recorder.highPassHz.store (0.0f);
        ASSERT_TRUE (recorder.startFromHost (rate, false));
        auto tone = testsignals::sine (440.0, 0.5f, 4096, rate);
        const float* in[] = {tone.data()};
        recorder.feedBlock (in, 1, 4096);
        std::vector<float> got (70000, 1.0f);
        // A request that is too long is answered with zeros throughout, not with the 4096 samples
        // that do exist. The ones filled in beforehand show that the whole buffer is written.
        recorder.readRecentVoiceSamples (got.data(), 70000);
        EXPECT_FLOAT_EQ (peakOf (got), 0.0f);
        std::vector<float> last (100);
        recorder.readRecentVoiceSamples (last.data(), 100);
        EXPECT_FLOAT_EQ (last.back(), tone.back());
        // The 100 newest samples come oldest first, so the first is input index 3996 and the last
        // 4095.
        EXPECT_FLOAT_EQ (last.front(), tone[4096 - 100]);
    }
} // namespace
