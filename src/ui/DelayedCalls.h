#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <vector>

namespace quillotone
{
    // Calls made once after a delay on the message thread, owned by the object that asks for them:
    // the ones still waiting go with their owner, where the framework's callAfterDelay would leave
    // them to fire later (or never, at exit) on an object that has gone. Message thread only.
    class DelayedCalls
    {
    public:
        DelayedCalls();
        ~DelayedCalls();
        DelayedCalls (const DelayedCalls&) = delete;
        DelayedCalls& operator= (const DelayedCalls&) = delete;

        void after (int milliseconds, std::function<void()> call);
        size_t waiting() const noexcept { return calls.size(); }

    private:
        struct Call;
        void finished (Call* call);
        std::vector<std::unique_ptr<Call>> calls;
    };
} // namespace quillotone
