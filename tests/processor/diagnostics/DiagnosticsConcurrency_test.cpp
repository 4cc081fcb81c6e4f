/*
 * Runs the block statistics and the metronome's beat ring with one thread writing while the test's
 * thread reads. The values seen midway depend on timing, so the loops check only ranges and order;
 * exact totals are compared after the writers have been joined. Each loop ends on an atomic that
 * the writers change as their last step.
 */
#include "processor/diagnostics/BlockStatistics.h"
#include "processor/diagnostics/Metronome.h"
#include "processor/TransportState.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
    using namespace quillotone;

    // The performance report reads, resets and switches the statistics while blocks are measured.
    TEST (DiagnosticsConcurrency, StatisticsReadAndResetWhileBlocksRun)
    {
        BlockStatistics stats;
        stats.setEnabled (true);
        std::atomic<bool> done{false}, playing{true};

        std::thread audio (
            [&]
            {
                juce::AudioBuffer<float> buffer (2, 256);
                buffer.clear();
                const auto m = juce::MidiMessage::noteOn (1, 60, (juce::uint8)90);
                for (int i = 0; i < 20000; ++i)
                {
                    // Each block starts with a loud sample whose sign alternates and ends with it
                    // back at 0, since the scope is destroyed after the last statement of the loop
                    // body. This keeps the click detection supplied with jumps.
                    buffer.setSample (0, i % 256, (i & 1) ? 0.9f : -0.9f);
                    BlockStatisticsScope scope (stats, buffer, 48000.0, &playing);
                    stats.captureInterfaceEvent (m.getRawData(), m.getRawDataSize());
                    // Cycles through 0 to 6, which is where the reader's upper bound of 6.0f comes
                    // from.
                    stats.liveStageMeters().playEngine = (float)(i % 7);
                    buffer.setSample (0, i % 256, 0.0f);
                }
                done = true;
            });

        int resets = 0;
        while (!done)
        {
            const int count = stats.getCaptureCount();
            ASSERT_LE (count, maxClickCaptures);
            for (int i = 0; i < count; ++i)
            {
                const auto capture = stats.getCapture (i);
                ASSERT_LE (capture.eventCount, maxCapturedEvents);
                // The block has 256 samples, so an index outside it would mean a capture was read
                // half written.
                ASSERT_LT (capture.clickIndex, 256);
            }
            ASSERT_GE (stats.getTotalClicks(), 0);
            ASSERT_LE (stats.getStageMeters().playEngine, 6.0f);
            if (++resets % 64 == 0)
                stats.requestReset();
            // Off for one pass in 512 and on again at the next: pass 512 disables, pass 513
            // enables. Resets are asked for eight times as often.
            stats.setEnabled (resets % 512 != 0);
            std::this_thread::yield();
        }
        audio.join();
    }

    // The trace takes a second's counts while blocks and rebuilds are counted: every block and
    // every rebuild lands in exactly one take.
    TEST (DiagnosticsConcurrency, SecondsTakenWhileBlocksRunLoseAndDoubleNothing)
    {
        BlockStatistics stats;
        stats.setEnabled (true);
        constexpr int blocks = 20000, rebuilds = 5000;
        // One count for each writer. Both must have finished before the taking loop may end.
        std::atomic<int> running{2};

        std::thread audio (
            [&]
            {
                juce::AudioBuffer<float> buffer (1, 64);
                buffer.clear();
                for (int i = 0; i < blocks; ++i)
                {
                    // An empty body is enough: building and destroying the scope counts as one
                    // block.
                    BlockStatisticsScope scope (stats, buffer, 48000.0);
                }
                --running;
            });
        std::thread preparer (
            [&]
            {
                for (int i = 0; i < rebuilds; ++i)
                    stats.recordRebuild (0.01);
                --running;
            });

        long takenBlocks = 0, takenRebuilds = 0;
        while (running.load() > 0)
        {
            const auto s = stats.takeSecond();
            takenBlocks += s.blocks;
            takenRebuilds += s.rebuilds;
            std::this_thread::yield();
        }
        audio.join();
        preparer.join();
        // Collects what was counted after the loop's last take. Without it the sums could fall
        // short although nothing was lost.
        const auto last = stats.takeSecond();
        EXPECT_EQ (takenBlocks + last.blocks, blocks);
        EXPECT_EQ (takenRebuilds + last.rebuilds, rebuilds);
    }

    // The interface reads the beat ring while the audio thread posts beats.
    TEST (DiagnosticsConcurrency, BeatRingReadWhileBeatsArePosted)
    {
        Metronome metronome;
        std::atomic<bool> done{false};
        std::thread audio (
            [&]
            {
                juce::MidiBuffer stream;
                stream.ensureSize (1024);
                MetronomeBlock block;
                block.numSamples = 64;
                // Half a beat is exact in binary, so startBeat gathers no rounding error over
                // 20000 blocks and the final count is exactly 20000 x 0.5 = 10000.
                block.lengthBeats = 0.5;
                block.playing = true;
                block.timeSignature = packTimeSignature (3, 4);
                block.sampleRate = 48000.0;
                for (int i = 0; i < 20000; ++i)
                {
                    stream.clear();
                    metronome.schedule (block, stream);
                    block.startBeat += block.lengthBeats;
                }
                done = true;
            });
        uint32_t seen = 0;
        while (!done)
        {
            const auto count = metronome.getPostedBeatCount();
            // The count may stand still between two looks but must not go back.
            ASSERT_GE (count, seen);
            seen = count;
            if (count > 0)
            {
                // The newest beat has index count - 1. The check for 0 comes first because the
                // unsigned subtraction would wrap.
                const auto beat = metronome.readPostedBeat (count - 1);
                ASSERT_GE (beat.beatInBar, 0);
                ASSERT_LT (beat.beatInBar, 3);
            }
            std::this_thread::yield();
        }
        audio.join();
        EXPECT_EQ (metronome.getPostedBeatCount(), 10000u); // a beat every second block
    }
} // namespace
