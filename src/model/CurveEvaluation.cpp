#include "model/CurveEvaluation.h"

#include <cmath>
#include <cstddef>

namespace
{
    constexpr double kMinSegment = 0.0001;
    constexpr double kNewtonTolerance = 0.0001;
    constexpr double kMinSlope = 1e-5;
    constexpr int kNewtonIterations = 8;

    // Clamp that maps NaN to the lower bound so that a broken handle cannot poison the solve.
    double clampTo (double x, double lo, double hi) noexcept
    {
        if (!(x > lo))
            return lo;
        return x < hi ? x : hi;
    }

    bool isZero (double x) noexcept
    {
        return x == 0.0;
    } // false for NaN

    // Solves X(s) = u for the x curve from 0 to 1 with inner control points x1, x2, then evaluates
    // the y curve at s.
    double solveBezier (double u, double x1, double x2, double y0, double y1, double y2, double y3) noexcept
    {
        double s = u;
        for (int i = 0; i < kNewtonIterations; ++i)
        {
            const double inv = 1.0 - s;
            const double x = 3.0 * inv * inv * s * x1 + 3.0 * inv * s * s * x2 + s * s * s;
            const double f = x - u;
            if (std::abs (f) < kNewtonTolerance)
                break;
            const double slope = 3.0 * inv * inv * x1 + 6.0 * inv * s * (x2 - x1) + 3.0 * s * s * (1.0 - x2);
            if (std::abs (slope) < kMinSlope)
                break;
            s = clampTo (s - f / slope, 0.0, 1.0);
        }
        return cubicBezier (s, y0, y1, y2, y3);
    }

    // Index of the first point in [0, n) whose time is greater than t.
    std::size_t firstPointAfter (std::span<const PitchPoint> points, std::size_t n, double t) noexcept
    {
        std::size_t lo = 0, hi = n;
        while (lo < hi)
        {
            const std::size_t mid = lo + (hi - lo) / 2;
            if (t < points[mid].time)
                hi = mid;
            else
                lo = mid + 1;
        }
        return lo;
    }

    // Interior evaluation shared by the pitch and unit evaluators: first.time < t < last.time.
    double evaluateInterior (std::span<const PitchPoint> points, std::size_t n, double t) noexcept
    {
        std::size_t hi = firstPointAfter (points, n, t);
        // With t strictly inside the first and last times this is always 1..n-1; the guard keeps an
        // unsorted list from reading outside it.
        if (hi == 0)
            hi = 1;
        if (hi >= n)
            hi = n - 1;
        return evaluateSegment (points[hi - 1], points[hi], t);
    }
} // namespace

double cubicBezier (double s, double p0, double p1, double p2, double p3) noexcept
{
    const double inv = 1.0 - s;
    return inv * inv * inv * p0 + 3.0 * inv * inv * s * p1 + 3.0 * inv * s * s * p2 + s * s * s * p3;
}

double evaluateSegment (const PitchPoint& a, const PitchPoint& b, double t) noexcept
{
    const double dt = b.time - a.time;
    if (!(dt >= kMinSegment))
        return a.value;

    const double u = (t - a.time) / dt;
    if (isZero (a.handleOutX) && isZero (a.handleOutY) && isZero (b.handleInX) && isZero (b.handleInY))
        return a.value + (b.value - a.value) * u;

    const double x1 = clampTo (a.handleOutX / dt, 0.0, 1.0);
    const double x2 = clampTo (1.0 + b.handleInX / dt, 0.0, 1.0);
    return solveBezier (u, x1, x2, a.value, a.value + a.handleOutY, b.value + b.handleInY, b.value);
}

double evaluatePitchPoints (std::span<const PitchPoint> points, double t) noexcept
{
    std::size_t n = points.size();
    if (n == 0)
        return 0.0;
    while (n > 1 && points[n - 1].autoEndPoint)
        --n;

    const PitchPoint& first = points[0];
    if (!(t > first.time)) // also takes a NaN time
    {
        if (first.time < kMinSegment)
            return first.value;
        // Ramp from (0, 0) up to the first point; times before the note start stay at 0.
        const double u = clampTo (t / first.time, 0.0, 1.0);
        if (isZero (first.handleInX) && isZero (first.handleInY))
            return u * first.value;
        const double x2 = clampTo (1.0 + first.handleInX / first.time, 0.0, 1.0);
        return solveBezier (u, 0.0, x2, 0.0, 0.0, first.value + first.handleInY, first.value);
    }

    const PitchPoint& last = points[n - 1];
    if (t >= last.time)
        return last.value;

    return evaluateInterior (points, n, t);
}

double evaluateUnitCurve (std::span<const PitchPoint> points, double t) noexcept
{
    const std::size_t n = points.size();
    if (n == 0)
        return 0.5;

    double v;
    if (!(t > points[0].time))
        v = points[0].value;
    else if (t >= points[n - 1].time)
        v = points[n - 1].value;
    else
        v = evaluateInterior (points, n, t);
    return clampTo (v, 0.0, 1.0);
}

double evaluateEnvelopeCurve (std::span<const PitchPoint> points, double x) noexcept
{
    const std::size_t n = points.size();
    if (n == 0)
        return 0.0;
    if (!(x > points[0].time))
        return points[0].value;
    if (x >= points[n - 1].time)
        return points[n - 1].value;

    std::size_t segment = 0; // an unsorted list without a matching segment falls back to the first
    for (std::size_t i = 0; i + 1 < n; ++i)
    {
        if (points[i].time <= x && x <= points[i + 1].time)
        {
            segment = i;
            break;
        }
    }
    return evaluateSegment (points[segment], points[segment + 1], x);
}
