#pragma once

#include <cstdint>
#include <functional>

// Whether the audio reaching the program is its own output: the largest normalised correlation of
// the newest 1024 output entries with the input entries up to 900 entries later. No score (0) while
// too few entries exist or either side is nearly silent.
struct FeedbackReadout
{
    std::uint32_t count = 0;                      // entries written so far
    std::function<float (std::uint32_t)> output;  // entry index (free-running) -> mean value
    std::function<float (std::uint32_t)> input;
};

double feedbackScore (const FeedbackReadout& rings);

// The loop's check: one look every 30 ticks, a warning at most every 20 looks.
class FeedbackWatch
{
public:
    static constexpr double threshold = 0.72;
    // One tick; true when the warning should show now.
    bool tick (const FeedbackReadout& rings);
    int getCooldown() const noexcept { return cooldown; }

private:
    int tickCounter = 0, cooldown = 0;
};
