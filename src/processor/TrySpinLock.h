#pragma once

#include <atomic>
#include <thread>

namespace quillotone
{
    // A lock shared with the audio thread: 0 when free, taken by compare-and-swap, released by
    // exchange. The audio thread only ever tries it once (and skips its step when it is busy); the
    // message thread may spin on it, since the audio thread holds it for one block at most.
    class TrySpinLock
    {
    public:
        bool tryLock() noexcept
        {
            int expected = 0;
            return state.compare_exchange_strong (expected, 1, std::memory_order_acquire);
        }
        void unlock() noexcept { state.exchange (0, std::memory_order_release); }
        bool isLocked() const noexcept { return state.load() != 0; }

        // Never on the audio thread: a few quick attempts, then yields between attempts until free.
        void lockSpinningThenYielding() noexcept
        {
            for (int i = 0; i < 22; ++i)
                if (tryLock())
                    return;
            while (!tryLock())
                std::this_thread::yield();
        }

    private:
        std::atomic<int> state{0};
    };
} // namespace quillotone
