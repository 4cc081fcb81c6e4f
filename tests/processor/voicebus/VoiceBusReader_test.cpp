/*
 * Drives the bus reader one block at a time, with a real shared-memory writer on one side and a
 * counting sink on the other. A call of block() stands for one audio callback: the reader picks
 * the sidechain or the bus as its source and feeds or skips samples in the sink. The writer sends
 * a running ramp, so a sample's value tells its place in the stream. The first block of a new
 * stretch of bus audio only flushes, so a test that wants to see samples must write and call
 * block() again.
 */
#include "VoiceBusTestSupport.h"

#include "processor/voicebus/VoiceBusReader.h"
#include "support/AllocationGuard.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <numeric>
#include <sys/syscall.h>
#include <unistd.h>
#include <thread>
#include <vector>

using namespace quillotone;

namespace
{
    // Whether the thread with this id is asleep (blocked in the kernel), read from /proc.
    bool isAsleep (pid_t tid)
    {
        // Zero means that the thread has not stored its id yet.
        if (tid == 0)
            return false;
        const auto stat = juce::File ("/proc/self/task/" + juce::String (tid) + "/stat").loadFileAsString();
        // The stat line holds the thread name in parentheses, and the name may itself contain
        // spaces or a ')'. The state letter is therefore looked for after the last ')', one space
        // further on.
        const int close = stat.lastIndexOfChar (')');
        return close > 0 && stat.substring (close + 2, close + 3) == "S";
    }

    struct RecordingSink : VoiceInputSink
    {
        // Keeps plain numbers and no pointer or copy of the samples, so the sink itself never
        // allocates and cannot spoil the allocation test.
        void feedVoiceInput (const float* const* channels, int numChannels, int numSamples) noexcept override
        {
            ++feeds;
            lastChannels = numChannels;
            lastSamples = numSamples;
            lastFirst = numSamples > 0 ? channels[0][0] : 0.0f;
        }
        void skipVoiceInput (int numSamples) noexcept override { skipped += numSamples; }

        int feeds = 0, lastChannels = 0, lastSamples = 0, skipped = 0;
        float lastFirst = 0.0f;
    };

    // A reader, a writer on the same bus, and a one-channel sidechain the test fills.
    struct ReaderTest : ::testing::Test
    {
        static constexpr int n = 512;
        static constexpr double rate = 48000.0;

        ReaderTest() : reader (names.prefix), writer (names.prefix)
        {
            EXPECT_TRUE (reader.setBusIndex (0, lock));
            EXPECT_TRUE (writer.open (0));
            voiceBuffer.resize (4 * n);
            sidechain.assign ((size_t)n, 0.0f);
            channelPointers[0] = sidechain.data();
            bus = {channelPointers, 1, true};
        }

        // The ramp runs on across calls: after 3000 samples, which hold 1 to 3000, the next block
        // starts at 3001.
        void writerDelivers (int count)
        {
            std::vector<float> block ((size_t)count);
            std::iota (block.begin(), block.end(), nextValue);
            nextValue += (float)count;
            writer.write (block.data(), count, rate);
        }

        int block (bool withSidechain = true)
        {
            return reader.feedBlock (withSidechain ? &bus : nullptr, withSidechain ? 1 : 0, n, rate, voiceBuffer.data(),
                                     (int)voiceBuffer.size(), sink);
        }

        // Must stay ahead of the reader and the writer. Members are built in this order and
        // destroyed in reverse, so leftover segments are removed before the two open theirs, and
        // the names are unlinked after both are gone.
        midiiotest::ScopedBusNames names{"reader"};
        juce::CriticalSection lock;
        VoiceBusReader reader;
        VoiceBus writer;
        RecordingSink sink;
        std::vector<float> voiceBuffer, sidechain;
        const float* channelPointers[1]{};
        VoiceSidechainBus bus;
        float nextValue = 1.0f;
    };

    TEST_F (ReaderTest, LiveBusFeedsFromItsNewestAudio)
    {
        writerDelivers (3000); // stale audio from before we listened
        EXPECT_EQ (block(), VoiceBusReader::sourceVoiceBus);
        EXPECT_TRUE (reader.isBusLive());
        EXPECT_TRUE (reader.isSidechainPresent());
        EXPECT_EQ (sink.feeds, 0) << "the first block of a bus stretch flushes the stale audio";

        writerDelivers (n);
        const int feedsBefore = sink.feeds;
        EXPECT_EQ (block(), VoiceBusReader::sourceVoiceBus);
        EXPECT_EQ (sink.feeds, feedsBefore + 1);
        EXPECT_EQ (sink.lastSamples, n);
        EXPECT_EQ (sink.lastFirst, 3001.0f) << "the first stretch starts after the flushed stale audio";
        // The block holds 3001 to 3512, whose mean is 3001 + 511 / 2 = 3256.5. Taking the average
        // also empties the accumulator, so the second take gives 0.
        EXPECT_NEAR (reader.takeVoiceAccumulatorAverage(), 3001.0 + (n - 1) / 2.0, 1e-6);
        EXPECT_EQ (reader.takeVoiceAccumulatorAverage(), 0.0);
    }

    TEST_F (ReaderTest, LatencyCapSkipsOldSamples)
    {
        writerDelivers (n);
        block(); // bus-started: flushed
        // More than the limit of 4096 but far less than the ring of 32768, so the skipping comes
        // from the latency limit and not from a lapped ring.
        writerDelivers (6000);
        block();
        // Limit max(8n, 4096) = 4096: skipping stops once no more than that waits, then one block is read.
        EXPECT_GT (sink.skipped, 0);
        EXPECT_LE (6000 - sink.skipped - n, 4096);
        // The bound on the other side: at least 4096 - 512 = 3584 samples must still have been
        // waiting, so the reader did not throw away much more than it had to.
        EXPECT_GE (6000 - sink.skipped, 4096 - n);
        EXPECT_EQ (sink.lastSamples, n);
    }

    TEST_F (ReaderTest, SidechainSignalWinsAndHoldsTheBusOff)
    {
        writerDelivers (n);
        sidechain[10] = 0.5f;
        EXPECT_EQ (block(), VoiceBusReader::sourceSidechain);
        EXPECT_EQ (reader.getBus().available(), 0u) << "stale bus audio is dropped";

        // The sidechain goes quiet: the bus stays ignored for about a second (48000 / 512 = 93 blocks).
        sidechain[10] = 0.0f;
        // 48000 / 512 is 93.75, cut to 93 blocks; the minimum of 4 matters only for very large
        // blocks.
        const int holdBlocks = std::max (4, (int)(rate / n));
        for (int i = 0; i < holdBlocks; ++i)
        {
            writerDelivers (n);
            EXPECT_EQ (block(), VoiceBusReader::sourceSidechain) << i;
        }
        writerDelivers (n);
        writerDelivers (n);
        const int feeds = sink.feeds;
        EXPECT_EQ (block(), VoiceBusReader::sourceVoiceBus);
        EXPECT_EQ (sink.feeds, feeds) << "what waited during the hold is flushed";
        writerDelivers (n);
        EXPECT_EQ (block(), VoiceBusReader::sourceVoiceBus);
        EXPECT_EQ (sink.feeds, feeds + 1);
        // nextValue has already moved past the block just written, so taking n off gives that
        // block's first value.
        EXPECT_EQ (sink.lastFirst, nextValue - (float)n) << "reading starts at the newest audio";
    }

    TEST_F (ReaderTest, TinySidechainCountsAsSilence)
    {
        writerDelivers (n);
        // Not zero, yet far below anything audible, so the presence test has to be a threshold and
        // not a comparison with zero.
        sidechain[0] = 1.0e-7f;
        EXPECT_EQ (block(), VoiceBusReader::sourceVoiceBus);
    }

    TEST_F (ReaderTest, QuietWriterMakesTheBusNotLive)
    {
        writerDelivers (n);
        EXPECT_EQ (block (false), VoiceBusReader::sourceVoiceBus);
        // 48000 * 0.25 / 512 is 23.4, cut to 23. The block above counts as the first and the loop
        // adds 22, so the bus is still live on block 23 and is given up on block 24.
        const int holdOff = std::max (2, (int)(rate * 0.25 / n));
        for (int i = 1; i < holdOff; ++i)
            EXPECT_EQ (block (false), VoiceBusReader::sourceVoiceBus) << i;
        EXPECT_EQ (block (false), VoiceBusReader::sourceNone);
        EXPECT_FALSE (reader.isBusLive());
    }

    TEST_F (ReaderTest, SwitchingBusesReopensUnderTheLock)
    {
        EXPECT_EQ (reader.getBusIndex(), 0);
        EXPECT_TRUE (reader.setBusIndex (12, lock));
        EXPECT_EQ (reader.getBusIndex(), 7);
        // The bus object remembers an index as it was given, so reading 7 here shows that the
        // reader limited the 12 before opening.
        EXPECT_EQ (reader.getBus().getBusIndex(), 7);

        // While another thread holds the processor lock the switch waits for it.
        std::atomic<bool> switched{false};
        std::atomic<pid_t> switcher{0};
        // juce::CriticalSection is re-entrant, so one thread could not block itself on it. The
        // test thread takes the lock and a second thread attempts the switch.
        lock.enter();
        std::thread t (
            [&]
            {
                switcher.store ((pid_t)syscall (SYS_gettid));
                reader.setBusIndex (3, lock);
                switched.store (true);
            });
        // The switching thread either finishes (wrong) or goes to sleep on the held lock.
        ASSERT_TRUE (testenv::waitFor ([&] { return switched.load() || isAsleep (switcher.load()); }));
        EXPECT_FALSE (switched.load());
        EXPECT_EQ (reader.getBus().getBusIndex(), 7);
        lock.exit();
        t.join();
        EXPECT_TRUE (switched.load());
        EXPECT_EQ (reader.getBus().getBusIndex(), 3);
    }

    TEST_F (ReaderTest, FeedingDoesNotAllocate)
    {
        writerDelivers (6000);
        // The three checks take different paths: the first flushes a new stretch, the second skips
        // down to the limit and reads a block, and the third takes the sidechain.
        EXPECT_NO_ALLOCATION (block());
        writerDelivers (6000);
        EXPECT_NO_ALLOCATION (block());
        sidechain[3] = 0.25f;
        EXPECT_NO_ALLOCATION (block());
    }
} // namespace
