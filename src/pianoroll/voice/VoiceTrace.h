#pragma once

#include <cstddef>
#include <vector>

// The live voice trace the roll draws while a take runs: the two meter levels, and per point the
// beat, levels, the chosen record lane's value and the pressure, slide and pan outputs. Message
// thread; the roll owns it and repaints what the operations report.

namespace quillotone
{
struct VoiceTrace
{
    static constexpr int maxPoints = 8192;
    struct Point
    {
        float beat = 0.0f, level1 = 0.0f, level2 = 0.0f, laneValue = -1.0f, pressure = 0.0f, slide = 0.0f, pan = 0.0f;
    };

    std::vector<Point> points;
    float level1 = -1.0f, level2 = -1.0f;
    int laneMode = -1;

    // True when the pair changed (the meter strip wants a repaint).
    bool setLevels (float a, float b) noexcept;
    void reset (int mode);
    // True when the point was stored (beyond maxPoints nothing is). A new lane mode breaks the lane
    // line: every stored point's lane value becomes -1.
    bool append (double beat, float a, float b, float laneValue, int mode, float pressure, float slide, float pan);
};
} // namespace quillotone
