#include "support/MessagePump.h"
#include "support/WaitFor.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <thread>

namespace testenv
{
    namespace
    {
        void lookAgainSoon()
        {
            auto* mm = juce::MessageManager::getInstanceWithoutCreating();
            if (mm != nullptr && mm->isThisTheMessageThread())
                mm->runDispatchLoopUntil (2);
            else
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    } // namespace

    bool waitFor (const std::function<bool()>& condition, const std::function<void()>& between, int ceilingMs)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (ceilingMs);
        while (!condition())
        {
            if (std::chrono::steady_clock::now() >= end)
                return condition();
            between();
        }
        return true;
    }

    bool waitFor (const std::function<bool()>& condition, int ceilingMs)
    {
        return waitFor (condition, lookAgainSoon, ceilingMs);
    }

    bool pumpUntil (const std::function<bool()>& condition, int limitMs)
    {
        return waitFor (condition, [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (2); }, limitMs);
    }

    void pumpFor (int ms)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
    }
} // namespace testenv
