#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>

namespace quillotone
{
    // The ring that carries MIDI from the input ports to the audio block: several producers (each
    // port's callback thread, and pushes from other threads) and one consumer (the audio thread).
    // Producers claim a slot with one compare-and-swap on the write position and publish it through
    // the slot's own sequence number, so they never lock or wait for each other, and the consumer
    // only ever takes slots that are completely written. At most `maxWaiting` messages wait, as in
    // a ring that keeps one slot empty.
    class MidiInputRing
    {
    public:
        static constexpr int capacity = 4096;
        static constexpr int maxWaiting = capacity - 1;
        static constexpr int maxMessageBytes = 3;

        struct Slot
        {
            std::uint8_t bytes[maxMessageBytes]{};
            std::uint8_t size = 0;
            float preciseValue = std::numeric_limits<float>::quiet_NaN();
        };

        MidiInputRing() noexcept
        {
            for (std::size_t i = 0; i < cells.size(); ++i)
                cells[i].sequence.store (i, std::memory_order_relaxed);
        }

        // Any thread. False (and the dropped count raised) when the ring is full or the message is
        // longer than a channel message (system exclusive never reaches the ring).
        bool push (const std::uint8_t* bytes, int size, float preciseValue) noexcept
        {
            if (size < 1 || size > maxMessageBytes)
            {
                dropped.fetch_add (1);
                return false;
            }
            std::size_t pos = writePosition.load (std::memory_order_relaxed);
            for (;;)
            {
                if (pos - readPosition.load (std::memory_order_acquire) >= (std::size_t)maxWaiting)
                {
                    dropped.fetch_add (1);
                    return false;
                }
                auto& cell = cells[pos % capacity];
                const std::size_t seq = cell.sequence.load (std::memory_order_acquire);
                const auto diff = (std::intptr_t)seq - (std::intptr_t)pos;
                if (diff == 0)
                {
                    if (writePosition.compare_exchange_weak (pos, pos + 1, std::memory_order_relaxed))
                    {
                        for (int i = 0; i < size; ++i)
                            cell.slot.bytes[i] = bytes[i];
                        cell.slot.size = (std::uint8_t)size;
                        cell.slot.preciseValue = preciseValue;
                        cell.sequence.store (pos + 1, std::memory_order_release);
                        return true;
                    }
                }
                else if (diff < 0)
                {
                    dropped.fetch_add (1);
                    return false; // the consumer has not released this cell yet: full
                }
                else
                {
                    pos = writePosition.load (std::memory_order_relaxed);
                }
            }
        }

        bool push (const juce::MidiMessage& message, float preciseValue) noexcept
        {
            return push (message.getRawData(), message.getRawDataSize(), preciseValue);
        }

        // Audio thread: hands every completely written slot to fn, oldest first, and releases them.
        template <typename Fn> int drain (Fn&& fn) noexcept
        {
            int count = 0;
            std::size_t pos = readPosition.load (std::memory_order_relaxed);
            for (;;)
            {
                auto& cell = cells[pos % capacity];
                if (cell.sequence.load (std::memory_order_acquire) != pos + 1)
                    break;
                fn (static_cast<const Slot&> (cell.slot));
                cell.sequence.store (pos + capacity, std::memory_order_release);
                ++pos;
                ++count;
                readPosition.store (pos, std::memory_order_release);
            }
            return count;
        }

        int getNumWaiting() const noexcept
        {
            const auto r = readPosition.load (std::memory_order_acquire);
            const auto w = writePosition.load (std::memory_order_acquire);
            return (int)(w - r);
        }
        std::uint32_t getDroppedCount() const noexcept { return dropped.load(); }

    private:
        struct Cell
        {
            std::atomic<std::size_t> sequence{0};
            Slot slot;
        };

        std::array<Cell, capacity> cells;
        alignas (64) std::atomic<std::size_t> writePosition{0};
        alignas (64) std::atomic<std::size_t> readPosition{0};
        std::atomic<std::uint32_t> dropped{0};
    };
} // namespace quillotone
