#include "support/ForkedChild.h"
#include "support/MessagePump.h"
#include "support/PostedCalls.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

// A child that runs the message loop while the parent has calls waiting: each side runs its own
// calls, and the parent's loop goes on afterwards (a shared signalling socket would have let the
// child take the parent's wake-ups, leaving the parent blocked in its loop).
TEST (ForkedChild, AChildRunningTheMessageLoopLeavesTheParentsLoopWhole)
{
    auto parentRan = std::make_shared<std::atomic<int>> (0);
    for (int i = 0; i < 5; ++i)
        juce::MessageManager::callAsync ([parentRan] { ++*parentRan; });

    const int result = testenv::runInForkedChild (
        [] {
            auto childRan = std::make_shared<std::atomic<int>> (0);
            for (int i = 0; i < 20; ++i)
                juce::MessageManager::callAsync ([childRan] { ++*childRan; });
            // The parent's five, copied into the child, and the child's own twenty.
            return testenv::pumpUntil ([&] { return childRan->load() == 20; }, 10000) ? 0 : 1;
        },
        30000);
    EXPECT_EQ (result, 0) << "the child ran its calls";

    EXPECT_TRUE (testenv::pumpUntil ([&] { return parentRan->load() == 5; }, 10000)) << "the parent's calls still run";
    auto later = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([later] { later->store (true); });
    EXPECT_TRUE (testenv::pumpUntil ([&] { return later->load(); }, 10000));
    EXPECT_TRUE (testenv::runPostedCalls()) << "no call is left hanging";
}
