#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>

namespace quillotone
{

// The three clocks the roll reads. The millisecond counter wraps at 32 bits: take differences with
// elapsedMs. Tests replace them with fakes.
struct RollClocks
{
    std::function<std::uint32_t()> millisecondCounter = [] { return juce::Time::getMillisecondCounter(); };
    std::function<double()> hiResMs = [] { return juce::Time::getMillisecondCounterHiRes(); };
    std::function<std::int64_t()> wallMs = [] { return juce::Time::currentTimeMillis(); };

    static std::uint32_t elapsedMs (std::uint32_t now, std::uint32_t then) noexcept { return now - then; }
    // Signed distance to a deadline on the wrapping counter: >= 0 once it is reached.
    static std::int32_t untilReached (std::uint32_t now, std::uint32_t deadline) noexcept
    {
        return (std::int32_t) (now - deadline);
    }
};

// Side effects of the roll that tests replace: clocks, status text, the host-window key post.
struct RollHooks
{
    RollClocks clocks;
    std::function<void (const juce::String& text, int durationMs)> statusMessage;
    // Posts a Space key-down and key-up to the top-level native window holding the roll (no-op on
    // Linux unless the windowing layer supplies one).
    std::function<void()> postSpaceToHostWindow;
    // Rebuilds the folded keyboard's rows after a mouse release (empty until folding has its rule).
    std::function<void()> rebuildFoldedRows;
};

} // namespace quillotone
