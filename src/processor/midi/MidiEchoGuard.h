#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace quillotone
{
    // Remembers what the MIDI output just sent so that the same message arriving back on an input
    // of the same port name (a loop through the port) is dropped and counted. The output's sending
    // thread notes, the input thread asks; neither locks nor allocates.
    class MidiEchoGuard
    {
    public:
        static constexpr int slots = 64;
        static constexpr std::uint32_t windowMs = 200;

        void setOutputName (const juce::String& name) noexcept
        {
            outputHash.store (name.isEmpty() ? 0 : (std::uint64_t)name.hashCode64() | 1u);
        }

        void noteSent (const std::uint8_t* bytes, int size, std::uint32_t nowMs) noexcept
        {
            if (size < 1 || size > 3 || outputHash.load (std::memory_order_relaxed) == 0)
                return;
            auto& e = entries[(size_t)(write.fetch_add (1, std::memory_order_relaxed) % (std::uint32_t)slots)];
            e.time.store (nowMs, std::memory_order_relaxed);
            e.key.store (keyOf (bytes, size), std::memory_order_release);
        }

        // True (and counted) when the message is one the output sent within the window on a port
        // of this name; each sent message answers for one echo.
        bool isEcho (const juce::String& sourceName, const std::uint8_t* bytes, int size, std::uint32_t nowMs) noexcept
        {
            const auto h = outputHash.load (std::memory_order_relaxed);
            if (h == 0 || size < 1 || size > 3 || ((std::uint64_t)sourceName.hashCode64() | 1u) != h)
                return false;
            const auto k = keyOf (bytes, size);
            for (auto& e : entries)
            {
                auto expected = k;
                if (e.key.load (std::memory_order_acquire) == k && nowMs - e.time.load (std::memory_order_relaxed) <= windowMs
                    && e.key.compare_exchange_strong (expected, 0u))
                {
                    blocked.fetch_add (1, std::memory_order_relaxed);
                    return true;
                }
            }
            return false;
        }

        std::uint32_t getBlockedCount() const noexcept { return blocked.load (std::memory_order_relaxed); }

    private:
        static std::uint32_t keyOf (const std::uint8_t* bytes, int size) noexcept
        {
            std::uint32_t k = 0x80000000u | (std::uint32_t)size << 24;
            for (int i = 0; i < size; ++i)
                k |= (std::uint32_t)bytes[i] << (8 * i);
            return k;
        }

        struct Entry
        {
            std::atomic<std::uint32_t> key{0}, time{0};
        };
        std::array<Entry, slots> entries{};
        std::atomic<std::uint32_t> write{0}, blocked{0};
        std::atomic<std::uint64_t> outputHash{0};
    };
} // namespace quillotone
