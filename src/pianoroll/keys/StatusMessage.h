#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

// One line of outcome text in the roll's status bar: it stays for the caller's duration and then
// gives the bar back to the ordinary text (the hint under the pointer). A new message replaces the
// current one at once; there is no queue. The clock is the wrapping 32-bit millisecond counter.
// Message thread.
namespace quillotone
{
    class RollStatusMessage
    {
    public:
        void show (const juce::String& text, std::uint32_t durationMs, std::uint32_t nowMs)
        {
            message = text;
            until = nowMs + durationMs;
        }

        // The message while it lasts, else the ordinary text; the first fetch at or after the expiry
        // clears it.
        juce::String fetch (std::uint32_t nowMs, const juce::String& ordinary)
        {
            if (message.isNotEmpty() && (std::int32_t) (nowMs - until) < 0)
                return message;
            message.clear();
            return ordinary;
        }

        const juce::String& current() const noexcept { return message; }

    private:
        juce::String message;
        std::uint32_t until = 0;
    };
} // namespace quillotone
