#include "support/MessagePump.h"
#include "support/WaitFor.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <memory>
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

        // A sanitizer build runs several times slower, and so do the programs a test starts; the
        // ceiling is where a wait becomes a failure, so it grows with the build, never the pass.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        constexpr int ceilingScale = 4;
#else
        constexpr int ceilingScale = 1;
#endif
    } // namespace

    bool waitFor (const std::function<bool()>& condition, const std::function<void()>& between, int ceilingMs)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds ((long long) ceilingMs * ceilingScale);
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

    bool drainPostedCalls()
    {
        // Calls run in the order posted, so a marker that has run says all before it have; calls
        // those post land behind the marker, hence the further rounds.
        for (int round = 0; round < 4; ++round)
        {
            auto ran = std::make_shared<std::atomic<bool>> (false);
            juce::MessageManager::callAsync ([ran] { ran->store (true); });
            if (!waitFor ([&] { return ran->load(); }, [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (1); }))
                return false;
        }
        return true;
    }
} // namespace testenv
