// The test take as input, the analysis thread's frames and the FIFO between them.

#include "voice/InputRecorder.h"

#include "voice/RecorderTestSupport.h"
#include "VoiceSignals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
    constexpr double rate = 48000.0;

    juce::File tempFile (const juce::String& name)
    {
        return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
    }

    void feedSilence (InputRecorder& r, int n)
    {
        std::vector<float> zeros ((size_t)n, 0.0f);
        const float* in[] = {zeros.data()};
        r.feedBlock (in, 1, n);
    }

    std::vector<float> rampTake (InputRecorder& r, int length)
    {
        std::vector<float> ramp ((size_t)length);
        for (int i = 0; i < length; ++i)
            ramp[(size_t)i] = 0.25f + (float)i / (4.0f * (float)length);
        const auto file = tempFile ("ramp.wav");
        EXPECT_TRUE (testsignals::writeWav (file, ramp, rate));
        EXPECT_TRUE (testsignals::loadNow (r, file, rate));
        return ramp;
    }

    TEST (InputRecorderTestTake, PlaysToItsEndAndLoopsFromStartAtEnd)
    {
        InputRecorder r;
        r.highPassHz.store (0.0f);
        ASSERT_TRUE (r.startFromHost (rate, false));
        const auto ramp = rampTake (r, 1000);
        r.fileInputOn.store (true);

        // To the end: the take stops, the rest of the block is silent.
        r.filePlaying.store (true);
        feedSilence (r, 512);
        EXPECT_EQ (r.filePosition.load(), 512);
        EXPECT_FALSE (r.previewEnded.load());
        feedSilence (r, 512);
        EXPECT_FALSE (r.filePlaying.load());
        EXPECT_TRUE (r.previewEnded.load()) << "a take that played out says so";
        std::vector<float> recent (512);
        r.readRecentVoiceSamples (recent.data(), 512);
        EXPECT_FLOAT_EQ (recent[0], ramp[512]);
        EXPECT_FLOAT_EQ (recent[487], ramp[999]);
        EXPECT_FLOAT_EQ (recent[488], 0.0f);

        // A loop from 100 to 300: a position reaching 300 goes back to 100.
        r.fileLoopOn.store (true);
        r.fileLoopStart.store (100);
        r.fileLoopEnd.store (300);
        r.filePosition.store (0);
        r.filePlaying.store (true);
        feedSilence (r, 256);
        EXPECT_EQ (r.filePosition.load(), 256);
        r.previewEnded.store (false);
        feedSilence (r, 256);
        EXPECT_EQ (r.filePosition.load(), 100);
        EXPECT_TRUE (r.filePlaying.load());
        EXPECT_FALSE (r.previewEnded.load()) << "a looping take never plays out";
    }

    TEST (InputRecorderTestTake, PausedTakeOnlyFeedsTheHistoryWithSilence)
    {
        InputRecorder r;
        r.highPassHz.store (0.0f);
        ASSERT_TRUE (r.startFromHost (rate, true));
        auto tone = testsignals::sine (220.0, 0.5f, 48000, rate);
        const float* in[] = {tone.data()};
        for (int i = 0; i < 48000; i += 480)
        {
            const float* block[] = {tone.data() + i};
            r.feedBlock (block, 1, 480);
        }
        // Every frame of the second of tone (187 hops, the first three too early), so nothing
        // is left in the FIFO when the take pauses.
        ASSERT_TRUE (testsignals::waitUntil ([&] { return r.frameCounter.load() == 184; }, 10000));
        const auto frames = r.frameCounter.load();
        const auto count = r.callbackSampleCount.load();
        std::vector<float> recentBefore (4096), recentAfter (4096);
        r.readRecentVoiceSamples (recentBefore.data(), 4096);

        rampTake (r, 1000);
        r.fileInputOn.store (true); // loaded but not playing: paused
        for (int i = 0; i < 24000; i += 480)
            r.feedBlock (in, 1, 480);

        EXPECT_EQ (r.callbackSampleCount.load(), count);
        r.readRecentVoiceSamples (recentAfter.data(), 4096);
        EXPECT_EQ (recentAfter, recentBefore);
        std::vector<float> history ((size_t)InputRecorder::historyCopySize);
        r.copyInputHistory (history.data());
        for (float v : history)
            ASSERT_FLOAT_EQ (v, 0.0f);

        // One live block after the pause: the analysis reads the FIFO in order, so once that
        // block's first frame is counted, anything the paused take had queued would have been
        // counted before it. The block alone makes at most this many frames.
        r.fileInputOn.store (false);
        r.feedBlock (in, 1, 480);
        const auto hop = (std::uint32_t)r.getTracker().getHopSize();
        ASSERT_TRUE (testsignals::waitUntil ([&] { return r.frameCounter.load() > frames; }, 10000));
        EXPECT_LE (r.frameCounter.load() - frames, (480 + hop - 1) / hop) << "nothing reached the analysis while paused";
    }

    TEST (InputRecorderAnalysis, FifoOverflowIsCountedAndShiftsTheNextKeptFrame)
    {
        InputRecorder r;
        r.highPassHz.store (0.0f);
        ASSERT_TRUE (r.startFromHost (rate, true));
        std::atomic<bool> hold{true};
        std::atomic<int> calls{0};
        r.setFrameCallback ([&] (const PitchTracker::Frame&) {
            ++calls;
            while (hold.load())
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        });
        r.beginTakeCapture (0.0);

        auto tone = testsignals::sine (220.0, 0.5f, 100000, rate);
        for (int i = 0; i + 500 <= 2000; i += 500)
        {
            const float* block[] = {tone.data() + i};
            r.feedBlock (block, 1, 500);
        }
        ASSERT_TRUE (testsignals::waitUntil ([&] { return calls.load() == 1; }, 5000));
        // The analysis is stuck in its first callback: the FIFO fills and then overflows.
        for (int i = 2000; i + 500 <= 100000; i += 500)
        {
            const float* block[] = {tone.data() + i};
            r.feedBlock (block, 1, 500);
        }
        const auto dropped = r.droppedSamples.load();
        EXPECT_GT (dropped, 0u);
        EXPECT_EQ (r.droppedTotal.load(), dropped);
        hold.store (false);
        ASSERT_TRUE (testsignals::waitUntil ([&] { return r.getTakeFrameCount() > 10; }, 5000));
        r.setFrameCallback ({});
        r.endTakeCapture();

        const auto& frames = r.getTakeFrames();
        const int hop = r.hopSize.load();
        EXPECT_EQ (frames[1].samplePosition - frames[0].samplePosition, hop + (std::int64_t)dropped)
            << "frames after the loss stay aligned with the input";
        EXPECT_EQ (frames[2].samplePosition - frames[1].samplePosition, hop);
    }

    TEST (InputRecorderAnalysis, ToneGivesFramesWithItsPitchAndAnInputIndex)
    {
        InputRecorder r;
        ASSERT_TRUE (r.startFromHost (rate, true));
        EXPECT_TRUE (r.isAnalysisThreadRunning());
        EXPECT_TRUE (r.startFromHost (rate, true)) << "a second start changes nothing";
        auto tone = testsignals::sine (220.0, 0.3f, 48000, rate);
        for (int i = 0; i < 48000; i += 480)
        {
            const float* block[] = {tone.data() + i};
            r.feedBlock (block, 1, 480);
        }
        // One frame per hop once the window is full: 187 hops, the first three too early.
        ASSERT_TRUE (testsignals::waitUntil ([&] { return r.frameCounter.load() == 184; }, 5000));
        EXPECT_NEAR (r.latestMidiNote.load(), 57.0f, 0.2f);
        EXPECT_GT (r.latestConfidence.load(), 0.5f);
        // The last frame's last sample in input samples: the end of the 187th hop.
        EXPECT_EQ (r.latestFrameInputSample.load(), 187 * 256);
        EXPECT_EQ (r.latestFrameEnd.load(), 187 * 256);

        r.stopAnalysis();
        EXPECT_FALSE (r.isAnalysisThreadRunning());
        EXPECT_FALSE (r.analysisOn.load());
    }

    // The short window follows the recorder's switch while the analysis runs: frames carry short
    // bands only while it is on.
    TEST (InputRecorderAnalysis, ShortWindowFollowsTheSwitchWhileRunning)
    {
        InputRecorder r;
        std::atomic<int> withShort{0}, withoutShort{0}, seen{0};
        r.setFrameCallback ([&] (const PitchTracker::Frame& f) {
            if (f.bandsValid)
                (f.shortBandsValid ? withShort : withoutShort).fetch_add (1);
            seen.fetch_add (1);
        });
        ASSERT_TRUE (r.startFromHost (rate, true));
        const auto voice = voicetest::vowel (150.0, {{700, 80}, {1200, 90}, {2500, 150}}, rate, 48000);
        int expected = 0, fed = 0;
        for (bool on : {false, true, false})
        {
            // Every frame of the previous round has been handled, so the switch takes effect with
            // the first chunk of this one.
            withShort.store (0);
            withoutShort.store (0);
            r.shortWindowOn.store (on);
            for (size_t i = 0; i + 480 <= voice.size(); i += 480)
            {
                const float* block[] = {voice.data() + i};
                r.feedBlock (block, 1, 480);
            }
            // One frame per hop of 256 once the first window of 1024 is full.
            fed += (int)voice.size() / 480 * 480;
            expected = (fed - 1024) / 256 + 1;
            ASSERT_TRUE (testsignals::waitUntil ([&] { return seen.load() == expected; }, 10000))
                << seen.load() << " frames of " << expected << ", counter " << r.frameCounter.load();
            EXPECT_GT ((on ? withShort : withoutShort).load(), 150) << on;
            EXPECT_EQ ((on ? withoutShort : withShort).load(), 0) << on;
        }
        r.stopAnalysis();
    }

    TEST (InputRecorderAnalysis, StartFromHostRefusesARateOfZero)
    {
        InputRecorder r;
        EXPECT_FALSE (r.startFromHost (0.0, true));
        EXPECT_FALSE (r.isActive());
        EXPECT_FALSE (r.isAnalysisThreadRunning());
        EXPECT_TRUE (r.restartAnalysis (44100.0));
        EXPECT_DOUBLE_EQ (r.getSampleRate(), 44100.0);
        EXPECT_TRUE (r.isActive());
    }
} // namespace
