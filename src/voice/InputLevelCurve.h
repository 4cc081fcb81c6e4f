#pragma once

#include <array>
#include <atomic>

namespace quillotone
{
    // The voice input's level curve: 65 entries over the normalised level 0..1, double-buffered so
    // the audio side never reads a half-written table. One writer (the message thread); any number
    // of readers, which never wait.
    class InputLevelCurve
    {
    public:
        static constexpr int entries = 65;

        InputLevelCurve() noexcept
        {
            for (auto& table : tables)
                for (int i = 0; i < entries; ++i)
                    table[(size_t)i].store ((float)i / (entries - 1), std::memory_order_relaxed);
        }

        // Fills the table the readers do not use from `count` values (linearly resampled, clamped to
        // 0..1), then hands it over. Fewer than 2 values change nothing.
        void set (const float* values, int count) noexcept
        {
            if (values == nullptr || count < 2)
                return;
            const int spare = 1 - active.load (std::memory_order_acquire);
            auto& table = tables[(size_t)spare];
            for (int i = 0; i < entries; ++i)
            {
                const double pos = (double)i / (entries - 1) * (count - 1);
                const int lo = pos >= count - 1 ? count - 2 : (int)pos;
                const double frac = pos - lo;
                const double v = values[lo] + (values[lo + 1] - values[lo]) * frac;
                table[(size_t)i].store ((float)(v < 0.0 ? 0.0 : v > 1.0 ? 1.0 : v), std::memory_order_relaxed);
            }
            active.store (spare, std::memory_order_release);
        }

        // Audio side: the curve at a normalised level, interpolated between entries.
        float apply (float level) const noexcept
        {
            const auto& table = tables[(size_t)active.load (std::memory_order_acquire)];
            const float x = (level < 0.0f ? 0.0f : level > 1.0f ? 1.0f : level) * (entries - 1);
            const int lo = x >= entries - 1 ? entries - 2 : (int)x;
            const float a = table[(size_t)lo].load (std::memory_order_relaxed);
            const float b = table[(size_t)lo + 1].load (std::memory_order_relaxed);
            return a + (b - a) * (x - (float)lo);
        }

        float entry (int i) const noexcept
        {
            return tables[(size_t)active.load (std::memory_order_acquire)][(size_t)i].load (std::memory_order_relaxed);
        }

    private:
        std::array<std::array<std::atomic<float>, entries>, 2> tables;
        std::atomic<int> active{0};
    };
} // namespace quillotone
