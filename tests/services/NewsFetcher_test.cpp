// The news fetcher's workers: a fetch feeds the what's-new store through a posted call, a job
// left after stop is skipped, and an answer arriving after the fetcher has gone is dropped.
#include "services/NewsFetcher.h"

#include "support/PostedCalls.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

using namespace quillotone;

namespace
{
    struct FakeSource : NewsSource
    {
        int fetchUnseenCount() override
        {
            ++calls;
            return answer;
        }
        std::atomic<int> calls{0};
        int answer = 3;
    };
} // namespace

TEST (NewsFetcher, AFetchFeedsTheStoreAndStoppingSkipsWhatIsLeft)
{
    WhatsNewStore store;
    auto source = std::make_shared<FakeSource>();
    {
        NewsFetcher fetcher (store, source);
        fetcher.fetch();
        ASSERT_TRUE (testenv::waitFor ([&] { return store.unseenCount() == 3; }));
        EXPECT_EQ (source->calls.load(), 1);
        EXPECT_EQ (fetcher.threadCount(), 1u) << "the thread is kept until the fetcher stops";

        // A source that cannot tell leaves the count alone.
        source->answer = -1;
        fetcher.fetch();
        ASSERT_TRUE (testenv::waitFor ([&] { return source->calls.load() == 2; }));
        ASSERT_TRUE (testenv::runPostedCalls (2));
        EXPECT_EQ (store.unseenCount(), 3);

        // A job whose thread starts only after the stop is skipped.
        std::mutex m;
        std::condition_variable cv;
        bool release = false;
        std::atomic<bool> blockerRan{false}, laterRan{false};
        fetcher.startJob ([&] {
            blockerRan = true;
            std::unique_lock<std::mutex> lock (m);
            cv.wait (lock, [&] { return release; });
        });
        ASSERT_TRUE (testenv::waitFor ([&] { return blockerRan.load(); }));
        std::thread stopper ([&] { fetcher.stop(); });
        ASSERT_TRUE (testenv::waitFor ([&] { return fetcher.isStopping(); }));
        fetcher.startJob ([&] { laterRan = true; });
        {
            const std::lock_guard<std::mutex> lock (m);
            release = true;
        }
        cv.notify_all();
        stopper.join();
        EXPECT_FALSE (laterRan.load());
        EXPECT_EQ (fetcher.threadCount(), 0u);
    }

    // An answer posted after its fetcher has gone does nothing.
    source->answer = 9;
    {
        NewsFetcher fetcher (store, source);
        fetcher.fetch();
        ASSERT_TRUE (testenv::waitFor ([&] { return source->calls.load() == 3; }, [] {}));
    } // joined here, before the posted answer has run
    ASSERT_TRUE (testenv::runPostedCalls (2));
    EXPECT_EQ (store.unseenCount(), 3);
}
