// Replacing the analysis thread's frame callback while a call of it runs, and reading a take while
// the analysis thread appends to it.

#include "voice/InputRecorder.h"

#include "voice/RecorderTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace
{
    // What a callback captures; its destructor tells whether it went while still in use.
    struct Capture
    {
        std::atomic<bool>* inCall;
        std::atomic<bool>* destroyedInCall;
        ~Capture()
        {
            if (inCall->load())
                destroyedInCall->store (true);
        }
    };

    TEST (FrameCallbackHandOver, ReplacingNeverOverlapsARunningCall)
    {
        InputRecorder recorder;
        ASSERT_TRUE (recorder.startFromHost (48000.0, true));
        std::atomic<bool> inCall{false}, destroyedInCall{false};
        std::atomic<int> slowCalls{0}, fastCalls{0};
        std::atomic<bool> slowRunning{false};

        auto capture = std::make_shared<Capture> (Capture{&inCall, &destroyedInCall});
        recorder.setFrameCallback ([capture, &inCall, &slowCalls, &slowRunning] (const PitchTracker::Frame&) {
            inCall.store (true);
            slowRunning.store (true);
            ++slowCalls;
            std::this_thread::sleep_for (std::chrono::milliseconds (300));
            inCall.store (false);
            slowRunning.store (false);
        });
        capture.reset(); // only the callback holds it now

        std::thread feeder ([&] {
            auto tone = testsignals::sine (220.0, 0.3f, 48000, 48000.0);
            for (int i = 0; i + 480 <= 48000; i += 480)
            {
                const float* block[] = {tone.data() + i};
                recorder.feedBlock (block, 1, 480);
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
        });
        ASSERT_TRUE (testsignals::waitUntil ([&] { return slowRunning.load(); }));

        // The call runs for 300 ms: the setter waits it out, however long it takes.
        const auto started = juce::Time::getMillisecondCounterHiRes();
        recorder.setFrameCallback ([&] (const PitchTracker::Frame&) { ++fastCalls; });
        const auto waited = juce::Time::getMillisecondCounterHiRes() - started;
        EXPECT_FALSE (slowRunning.load()) << "the setter returned while the old call ran";
        EXPECT_FALSE (destroyedInCall.load()) << "the old function went while it was called";
        EXPECT_GT (waited, 50.0);
        const int slowAtSwap = slowCalls.load();

        feeder.join();
        ASSERT_TRUE (testsignals::waitUntil ([&] { return fastCalls.load() > 5; }));
        EXPECT_EQ (slowCalls.load(), slowAtSwap) << "the old function is never called again";
        recorder.setFrameCallback ({});
        const int fastAtRemoval = fastCalls.load();
        // More frames analysed after the removal: the frame after the next one is counted only
        // once the next one's call would have been made.
        const auto framesAtRemoval = recorder.frameCounter.load();
        const auto more = testsignals::sine (220.0, 0.3f, 9600, 48000.0);
        for (int i = 0; i + 480 <= 9600; i += 480)
        {
            const float* block[] = {more.data() + i};
            recorder.feedBlock (block, 1, 480);
        }
        ASSERT_TRUE (testsignals::waitUntil ([&] { return recorder.frameCounter.load() >= framesAtRemoval + 5; }));
        EXPECT_EQ (fastCalls.load(), fastAtRemoval);
    }

    // A take read while the analysis thread appends to it: every frame a reader sees is whole and
    // in order, and once endTakeCapture returns the take no longer changes, though frames go on.
    TEST (TakeFramesHandOver, ReadersSeeWholeFramesAndNoneAfterTheCaptureEnds)
    {
        InputRecorder recorder;
        ASSERT_TRUE (recorder.startFromHost (48000.0, true));
        const auto hop = (std::int64_t)recorder.hopSize.load();
        recorder.beginTakeCapture (0.0);
        // The audio thread's side, stopped and joined however the test ends.
        struct Feeder
        {
            InputRecorder& recorder;
            std::atomic<bool> feeding{true};
            std::thread thread{[this] {
                const auto tone = testsignals::sine (220.0, 0.3f, 48000, 48000.0);
                for (int pass = 0; pass < 200 && feeding.load(); ++pass)
                    for (int i = 0; i + 480 <= 48000 && feeding.load(); i += 480)
                    {
                        const float* block[] = {tone.data() + i};
                        recorder.feedBlock (block, 1, 480);
                        std::this_thread::sleep_for (std::chrono::milliseconds (1));
                    }
            }};
            ~Feeder()
            {
                feeding.store (false);
                thread.join();
            }
        } feeder{recorder};

        std::size_t seen = 0;
        int reads = 0;
        while (seen < 80)
        {
            const auto taken = recorder.getTakeFrames();
            const std::vector<PitchTracker::Frame> copy (taken.begin(), taken.end());
            ASSERT_GE (copy.size(), seen) << "a read never loses frames an earlier read saw";
            for (std::size_t i = 1; i < copy.size(); ++i)
                ASSERT_GE (copy[i].samplePosition - copy[i - 1].samplePosition, hop) << "frame " << i;
            for (std::size_t i = 0; i < copy.size(); ++i)
                ASSERT_GT (copy[i].rms, 0.01f) << "frame " << i << " of a steady tone";
            seen = copy.size();
            ++reads;
            if (copy.size() < 80)
            {
                ASSERT_TRUE (testsignals::waitUntil ([&] { return recorder.getTakeFrameCount() > copy.size(); }));
            }
        }
        EXPECT_GT (reads, 1);

        recorder.endTakeCapture();
        const auto ended = recorder.getTakeFrameCount();
        const auto framesAtEnd = recorder.frameCounter.load();
        ASSERT_TRUE (testsignals::waitUntil ([&] { return recorder.frameCounter.load() >= framesAtEnd + 5; }))
            << "the analysis goes on after the take";
        EXPECT_EQ (recorder.getTakeFrameCount(), ended);
        EXPECT_EQ (recorder.getTakeFrames().size(), ended);
    }
} // namespace
