/*
 * Each delayed call is a timer held in its owner's list; on firing it leaves the list through
 * finished(), then runs its function.
 */
#include "ui/DelayedCalls.h"

#include <algorithm>

namespace quillotone
{
    struct DelayedCalls::Call : juce::Timer
    {
        Call (DelayedCalls& o, std::function<void()> f) : owner (o), function (std::move (f)) {}

        void timerCallback() override
        {
            // A juce::Timer repeats until stopped.
            stopTimer();
            // The call may ask for another, or delete the owner: nothing of this is touched after.
            auto f = std::move (function);
            // This destroys the Call itself, so only the local f is used below.
            owner.finished (this);
            if (f)
                f();
        }

        DelayedCalls& owner;
        std::function<void()> function;
    };

    DelayedCalls::DelayedCalls() = default;
    DelayedCalls::~DelayedCalls() = default;

    void DelayedCalls::after (int milliseconds, std::function<void()> call)
    {
        calls.push_back (std::make_unique<Call> (*this, std::move (call)));
        // A zero or negative delay becomes 1 ms, so the function does not run inside after().
        calls.back()->startTimer (std::max (1, milliseconds));
    }

    void DelayedCalls::finished (Call* call)
    {
        calls.erase (std::remove_if (calls.begin(), calls.end(), [call] (const auto& c) { return c.get() == call; }),
                     calls.end());
    }
} // namespace quillotone
