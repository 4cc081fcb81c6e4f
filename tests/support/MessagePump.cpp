#include "support/MessagePump.h"

#include <juce_events/juce_events.h>

namespace testenv
{
    bool pumpUntil (const std::function<bool()>& condition, int limitMs)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + limitMs;
        while (!condition())
        {
            if (juce::Time::getMillisecondCounterHiRes() >= end)
                return condition();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
        }
        return true;
    }

    void pumpFor (int ms)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
    }
} // namespace testenv
