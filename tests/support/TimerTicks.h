#pragma once

#include "support/WaitFor.h"

#include <juce_events/juce_events.h>

namespace testenv
{
    // Waits until a timer of this interval, started now, has ticked `ticks` times. The framework
    // calls timers in the order they fall due, so a timer of the same or a shorter interval that was
    // already running has ticked at least ticks - 1 times by then: the positive signal a "nothing
    // happened" check waits for when what it guards is polled by a timer. Message thread only;
    // false at the ceiling.
    inline bool waitTimerTicks (int intervalMs, int ticks, int ceilingMs = waitCeilingMs)
    {
        struct Ticks : juce::Timer
        {
            int count = 0;
            void timerCallback() override { ++count; }
        } timer;
        timer.startTimer (intervalMs);
        const bool ticked = waitFor ([&timer, ticks] { return timer.count >= ticks; }, ceilingMs);
        timer.stopTimer();
        return ticked;
    }
} // namespace testenv
