#pragma once

#include <functional>

namespace testenv
{
    // Runs the message loop (timers, posted calls) until the condition holds or the limit passes;
    // returns the condition's last value. (waitFor in WaitFor.h, with the message loop named.)
    bool pumpUntil (const std::function<bool()>& condition, int limitMs);

    // Runs the message loop for the given time.
    void pumpFor (int ms);

    // Runs the message loop until every call posted before this one, and those they post in turn,
    // has run (a few rounds, each waiting for a marker posted behind them). False at the ceiling.
    bool drainPostedCalls();
} // namespace testenv
