#include "ui/DelayedCalls.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using quillotone::DelayedCalls;

// Each call runs once; one may ask for another from inside its own run.
TEST (DelayedCalls, EachRunsOnceAfterItsDelay)
{
    DelayedCalls calls;
    std::vector<int> ran;
    calls.after (40, [&] { ran.push_back (2); });
    calls.after (1, [&]
                 {
                     ran.push_back (1);
                     calls.after (1, [&] { ran.push_back (3); });
                 });
    EXPECT_EQ (calls.waiting(), 2u);
    ASSERT_TRUE (testenv::pumpUntil ([&] { return ran.size() >= 3 && calls.waiting() == 0; }, 5000));
    EXPECT_EQ (ran.front(), 1); // the shortest delay first; the other two may come in either order
    std::sort (ran.begin(), ran.end());
    EXPECT_EQ (ran, (std::vector<int> { 1, 2, 3 }));
}

// Calls still waiting go with their owner and never run; nothing of them is left behind.
TEST (DelayedCalls, WaitingCallsGoWithTheirOwner)
{
    auto owner = std::make_unique<DelayedCalls>();
    auto gone = std::make_shared<int> (0);
    std::weak_ptr<int> watch = gone;
    bool ranLate = false, ranKept = false;
    owner->after (30, [&ranLate, gone] { ranLate = true; });
    gone.reset();
    // The same delay in an owner that stays shows the loop got that far.
    DelayedCalls kept;
    kept.after (30, [&ranKept] { ranKept = true; });
    owner.reset();
    EXPECT_TRUE (watch.expired()) << "the waiting call's captures are freed with its owner";
    ASSERT_TRUE (testenv::pumpUntil ([&] { return ranKept; }, 5000));
    // Past the late call's delay, on the loop that would have run it.
    DelayedCalls probe;
    bool later = false;
    probe.after (120, [&later] { later = true; });
    ASSERT_TRUE (testenv::pumpUntil ([&] { return later; }, 5000));
    EXPECT_FALSE (ranLate);
}
