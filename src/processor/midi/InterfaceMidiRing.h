#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace quillotone
{
    // A single-producer, single-consumer ring of short MIDI messages from the interface (message
    // thread) to the audio thread. Fixed storage; a message that finds the ring full is dropped, as a
    // long system-exclusive message is (the interface only sends notes, controllers and bends).
    template <int Capacity> class InterfaceMidiRing
    {
    public:
        struct Event
        {
            uint8_t bytes[3]{};
            uint8_t size = 0;
            int64_t stamp = 0; // high-resolution ticks when pushed
        };

        // Message thread. False when the message was dropped.
        bool push (const juce::MidiMessage& message) noexcept
        {
            const int size = message.getRawDataSize();
            if (size < 1 || size > 3)
                return false;
            const int w = writeIndex.load (std::memory_order_relaxed);
            const int next = (w + 1) % Capacity;
            if (next == readIndex.load (std::memory_order_acquire))
                return false;
            auto& e = slots[(size_t)w];
            std::memcpy (e.bytes, message.getRawData(), (size_t)size);
            e.size = (uint8_t)size;
            e.stamp = juce::Time::getHighResolutionTicks();
            writeIndex.store (next, std::memory_order_release);
            return true;
        }

        // Audio thread: hands every waiting event to the function, oldest first.
        template <typename Fn> int drain (Fn&& fn) noexcept
        {
            int count = 0;
            int r = readIndex.load (std::memory_order_relaxed);
            const int w = writeIndex.load (std::memory_order_acquire);
            while (r != w)
            {
                fn (slots[(size_t)r]);
                r = (r + 1) % Capacity;
                ++count;
            }
            readIndex.store (r, std::memory_order_release);
            return count;
        }

        // Audio thread: drops every waiting event unread.
        void discard() noexcept
        {
            readIndex.store (writeIndex.load (std::memory_order_acquire), std::memory_order_release);
        }

        // Audio thread: shows the waiting events, oldest first, without taking them; stops when the
        // function returns true.
        template <typename Fn> void peek (Fn&& fn) const noexcept
        {
            int r = readIndex.load (std::memory_order_relaxed);
            const int w = writeIndex.load (std::memory_order_acquire);
            for (; r != w; r = (r + 1) % Capacity)
                if (fn (slots[(size_t)r]))
                    return;
        }

        // Events pushed and not yet drained (either side; a snapshot).
        int waiting() const noexcept
        {
            const int w = writeIndex.load (std::memory_order_acquire);
            const int r = readIndex.load (std::memory_order_acquire);
            return (w - r + Capacity) % Capacity;
        }

        bool isEmpty() const noexcept
        {
            return readIndex.load (std::memory_order_acquire) == writeIndex.load (std::memory_order_acquire);
        }

        // One slot stays free to tell a full ring from an empty one.
        static constexpr int maxWaiting = Capacity - 1;

    private:
        std::array<Event, (size_t)Capacity> slots{};
        std::atomic<int> writeIndex{0};
        std::atomic<int> readIndex{0};
    };
} // namespace quillotone
