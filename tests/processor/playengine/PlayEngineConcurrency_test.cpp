// The message thread flips solo, drag hold and resync requests while the audio thread renders.

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace enginetest;

TEST (PlayEngineConcurrency, SharedFlagsAreSafeToSetWhileRendering)
{
    Driver d;
    for (int i = 0; i < 64; ++i)
    {
        auto n = makeNote (i + 1, 40 + i, i * 0.25, 1.0 + (i % 3));
        n.solo = i % 2 == 0;
        d.notes.push_back (n);
    }

    std::atomic<bool> done{false};
    std::thread messageThread (
        [&]
        {
            int k = 0;
            while (!done.load())
            {
                d.engine.setSoloCount (k % 3 == 0 ? 32 : 0);
                d.engine.setDragHold (k % 2 == 0);
                if (k % 7 == 0)
                    d.engine.requestResync();
                (void)d.engine.getActiveCount();
                ++k;
                std::this_thread::yield();
            }
        });

    for (int block = 0; block < 4000; ++block)
    {
        const double start = (block % 400) * 0.04;
        const auto events = d.call (start, start + 0.04, 128, block % 500 != 499);
        // Every note-on lands on a member channel and the pool never claims more than it has.
        for (const auto& e : only (events, {0x90}))
        {
            ASSERT_GE (e.bytes[0] & 0x0F, 1);
            ASSERT_LE (e.bytes[0] & 0x0F, 14);
        }
        ASSERT_LE (d.engine.getActiveCount(), 14);
    }
    done.store (true);
    messageThread.join();
}
