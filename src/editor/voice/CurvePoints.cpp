/*
 * Holds the curve arithmetic that drawing and sampling share, and the lookup between pads and
 * routes. Evaluation finds the segment around x and shapes the way through it by the bend of its
 * first point.
 */
#include "editor/voice/CurvePoints.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{
CurvePoints defaultCurvePoints()
{
    return {{0.0f, 0.0f, 0.0f}, {0.25f, 0.25f, 0.0f}, {0.5f, 0.5f, 0.0f}, {0.75f, 0.75f, 0.0f}, {1.0f, 1.0f, 0.0f}};
}

// Expects t in 0..1. At t = 0.5 a bend of 1 gives 0.0625 and a bend of -1 gives 0.9375.
float shapeCurve (float t, float bend) noexcept
{
    if (std::abs (bend) < 0.001f)
        return t;
    const float e = 1.0f + 3.0f * std::abs (bend);
    return bend > 0.0f ? std::pow (t, e) : 1.0f - std::pow (1.0f - t, e);
}

float evaluateCurvePoints (const CurvePoints& points, float x) noexcept
{
    if (points.size() < 2)
        return x;
    x = std::clamp (x, 0.0f, 1.0f);
    size_t i = 0;
    // Stops at the last segment, so i + 1 stays valid. An x exactly on an interior point uses the
    // segment ending there.
    while (i + 2 < points.size() && points[i + 1].x < x)
        ++i;
    const auto& a = points[i];
    const auto& b = points[i + 1];
    // The floor avoids a division by zero when two points share an x.
    const float t = std::clamp ((x - a.x) / std::max (b.x - a.x, 0.0001f), 0.0f, 1.0f);
    return a.y + shapeCurve (t, a.bend) * (b.y - a.y);
}

std::array<float, 33> sampleCurvePoints (const CurvePoints& points) noexcept
{
    std::array<float, 33> samples{};
    for (int k = 0; k <= 32; ++k)
        samples[(size_t)k] = evaluateCurvePoints (points, (float)k / 32.0f);
    return samples;
}

namespace
{
    // Pads 1..11 in the preset's order, as route numbers (0 loud, 1 mouth, 2 jaw, 3 tongue, 4 noise, ...).
    constexpr int padRoutes[curvePadCount] = {-1, 0, 1, 4, 3, 2, 5, 6, 7, 8, 9, 10};
} // namespace

int curvePadRoute (int pad) noexcept
{
    return pad >= 0 && pad < curvePadCount ? padRoutes[pad] : -1;
}

int routeCurvePad (int route) noexcept
{
    // Starts at 1 so that route -1 finds no pad instead of the dynamics pad.
    for (int p = 1; p < curvePadCount; ++p)
        if (padRoutes[p] == route)
            return p;
    return -1;
}
} // namespace quillotone
