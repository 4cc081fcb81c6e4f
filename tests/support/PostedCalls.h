#pragma once

#include "support/WaitFor.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

namespace testenv
{
    // Waits until every call posted to the message loop before this one has run: the loop runs
    // posted calls in the order they came, so a marker posted now runs after all of them. Each
    // further round also covers the calls those posted in turn (a key that posts a close). The
    // positive signal a "nothing happened" check waits for once what it guards has been posted (a
    // worker joined, a callback queued). Message thread only; false at the ceiling.
    inline bool runPostedCalls (int rounds = 1, int ceilingMs = waitCeilingMs)
    {
        for (int round = 0; round < rounds; ++round)
        {
            auto ran = std::make_shared<std::atomic<bool>> (false);
            if (!juce::MessageManager::callAsync ([ran] { ran->store (true); }))
                return false;
            if (!waitFor ([ran] { return ran->load(); }, ceilingMs))
                return false;
        }
        return true;
    }
} // namespace testenv
