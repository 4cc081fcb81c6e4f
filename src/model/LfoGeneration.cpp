/*
 * Turns LFO records into curve points. generatePitchLfoPoints repeats a one-cycle shape over the
 * LFO's time span, spaces the cycles by the speed envelope, scales them by the depth envelope and
 * lays them on a base curve. Lane LFOs go through the same generator in a -6..+6 range and are
 * mapped back to 0..1 afterwards. splitPitchCurveAt cuts a curve without changing its form, and
 * the generator uses it to start or stop inside a cycle.
 */
#include "model/LfoGeneration.h"

#include "model/CurveEvaluation.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace
{
    constexpr double kMinSpeed = 0.01;
    constexpr double kMaxSpeed = 4.0;
    constexpr int kFlatResolution = 256;
    constexpr int kVaryingResolution = 2048;

    // Clamp that sends NaN to the lower bound, so a broken envelope point cannot poison a curve.
    double clampTo (double x, double lo, double hi) noexcept
    {
        if (!(x > lo))
            return lo;
        return x < hi ? x : hi;
    }

    double speedAt (const std::vector<PitchPoint>& speedPoints, double u) noexcept
    {
        if (speedPoints.empty())
            return 1.0;
        // The lower bound keeps the speed above zero, so the cumulative table keeps rising and the
        // cycle length in generatePitchLfoPoints never divides by a zero speed.
        return clampTo (evaluateEnvelopeCurve (speedPoints, u), kMinSpeed, kMaxSpeed);
    }

    double depthAt (const std::vector<PitchPoint>& depthPoints, double u) noexcept
    {
        if (depthPoints.empty())
            return 1.0;
        return clampTo (evaluateEnvelopeCurve (depthPoints, u), 0.0, 1.0);
    }

    double frac (double x) noexcept
    {
        return x - std::floor (x);
    }

    // LFO-relative position at which d cycles have elapsed, by inverting the cumulative table.
    double positionForCycles (const std::vector<double>& table, double d, double step) noexcept
    {
        const std::size_t n = table.size() - 1;
        if (d <= 0.0)
            return 0.0;
        if (d >= table[n])
            return 1.0;

        // The search keeps table[lo] < d <= table[hi] until the two are neighbours, then
        // interpolates. With the table 0, 0.5, 2 and a step of 0.5, d = 1.25 lies halfway through
        // the second interval and gives 0.75.
        std::size_t lo = 0, hi = n;
        while (hi - lo > 1)
        {
            const std::size_t mid = lo + (hi - lo) / 2;
            if (table[mid] < d)
                lo = mid;
            else
                hi = mid;
        }
        const double within = (d - table[lo]) / (table[hi] - table[lo] + 1e-12);
        return (static_cast<double> (lo) + within) * step;
    }

    // Compares clamped speeds rather than raw points, so an envelope running from 5 to 6 counts as
    // constant because both ends clamp to 4.
    bool speedVaries (const std::vector<PitchPoint>& speedPoints) noexcept
    {
        if (speedPoints.size() < 2)
            return false;
        const double first = speedAt (speedPoints, 0.0);
        for (int i = 1; i <= 256; ++i)
            if (std::abs (speedAt (speedPoints, i / 256.0) - first) > 1e-6)
                return true;
        return false;
    }

    // Keeps each handle within half the distance to its neighbour, so that cycles squeezed by a
    // fast stretch of the speed envelope do not loop over each other.
    void tidyHandles (std::vector<PitchPoint>& out) noexcept
    {
        for (std::size_t i = 0; i < out.size(); ++i)
        {
            auto& p = out[i];
            if (i + 1 < out.size())
            {
                const double half = (out[i + 1].time - p.time) / 2.0;
                if (half > 1e-9 && p.handleOutX > half)
                {
                    // Both parts shrink by one factor, so the handle keeps its direction. With the
                    // next point 0.1 away, an outgoing handle of (0.08, 2) is scaled by 0.625 to
                    // (0.05, 1.25).
                    const double scale = half / p.handleOutX;
                    p.handleOutX *= scale;
                    p.handleOutY *= scale;
                }
            }
            if (i > 0)
            {
                const double half = (p.time - out[i - 1].time) / 2.0;
                if (half > 1e-9 && -p.handleInX > half)
                {
                    const double scale = half / (-p.handleInX);
                    p.handleInX *= scale;
                    p.handleInY *= scale;
                }
            }
        }
    }

    // Rotates the curve about (t0, p0) in a plane where one unit of note time equals 4 semitones.
    void tiltPerpendicular (std::vector<PitchPoint>& out, double t0, double p0, double angle) noexcept
    {
        const double c = std::cos (angle), s = std::sin (angle);
        for (auto& p : out)
        {
            // Both differences are taken before the point is overwritten, since each new
            // coordinate needs both old ones.
            const double dx = p.time - t0;
            const double dy = (p.value - p0) * 0.25;
            p.time = t0 + dx * c - dy * s;
            p.value = p0 + 4.0 * (dy * c + dx * s);

            // Handles are offsets from their point, so they are rotated without subtracting the
            // pivot.
            const double inX = p.handleInX, inY = p.handleInY;
            p.handleInX = inX * c - 0.25 * inY * s;
            p.handleInY = 4.0 * (0.25 * inY * c + inX * s);

            const double outX = p.handleOutX, outY = p.handleOutY;
            p.handleOutX = outX * c - 0.25 * outY * s;
            p.handleOutY = 4.0 * (0.25 * outY * c + outX * s);
        }
    }

    struct Vec2
    {
        double x, y;
    };

    Vec2 lerp (Vec2 a, Vec2 b, double s) noexcept
    {
        return {a.x + (b.x - a.x) * s, a.y + (b.y - a.y) * s};
    }
} // namespace

// Number of speed samples across the LFO. computeLfoCycles and the table in generatePitchLfoPoints
// both use it with the same midpoints, which makes the table's last entry agree with the computed
// total.
int lfoSpeedCurveResolution (const std::vector<PitchPoint>& speedPoints) noexcept
{
    if (speedPoints.empty())
        return kFlatResolution;
    if (speedPoints.size() == 2 && std::abs (speedPoints[0].value - speedPoints[1].value) < 0.01 &&
        std::abs (speedPoints[0].value - 1.0) <= 0.01)
        return kFlatResolution;
    return kVaryingResolution;
}

// Finds how many cycles really elapse once the speed envelope is applied. Modes outside 0..2 are
// clamped.
LfoCycles computeLfoCycles (double cycles, int speedMode, const std::vector<PitchPoint>& speedPoints)
{
    const int n = lfoSpeedCurveResolution (speedPoints);
    double sum = 0.0;
    for (int k = 0; k < n; ++k)
        sum += speedAt (speedPoints, (k + 0.5) / n);

    LfoCycles r;
    r.meanSpeed = sum / n;
    if (r.meanSpeed < 0.001)
        return r;

    const int mode = std::clamp (speedMode, 0, 2);
    if (mode == 2)
    {
        // Mode 2 cancels the mean speed so the requested count is what elapses: 4 cycles at mean
        // speed 2 are stored as 2, and the total is 4 again.
        r.cycles = cycles / r.meanSpeed;
        r.total = r.cycles * r.meanSpeed;
        return r;
    }

    r.cycles = cycles;
    r.total = cycles * r.meanSpeed;
    if (mode == 1)
    {
        // Mode 1 starts inside a cycle so that the LFO ends on a whole one: 3 cycles at mean speed
        // 1.1 make 3.3, so the phase is 0.7 and the end falls at 4. The 1e-6 keeps a total just
        // above a whole number from gaining almost a full cycle of phase.
        r.phase = std::ceil (r.total - 1e-6) - r.total;
        if (r.phase < 1e-6 || r.phase > 0.999999)
            r.phase = 0.0;
    }
    return r;
}

// Builds the LFO's points in time order, then corrects them in passes: handle tidying, tilting,
// trimming and merging. The result is empty when the span, cycle count, depth or shape gives
// nothing to draw.
std::vector<PitchPoint> generatePitchLfoPoints (const PitchLfo& lfo, LfoBaseCurve base)
{
    std::vector<PitchPoint> out;
    // The negated comparisons also reject NaN values.
    if (!(lfo.cycles >= 0.05) || !(lfo.endTime > lfo.startTime) || !(lfo.depth >= 0.001) || lfo.shapePoints.empty())
        return out;

    const LfoCycles r = computeLfoCycles (lfo.cycles, lfo.speedMode, lfo.speedPoints);
    if (r.meanSpeed < 0.001)
        return out;

    const int mode = std::clamp (lfo.speedMode, 0, 2);
    const double t0 = lfo.startTime;
    const double span = lfo.endTime - lfo.startTime;
    const double p0 = lfo.startValue;
    const double cyclesToMake = r.cycles;
    const double phase = r.phase;

    // Cumulative cycles over the span, for turning a cycle position back into note time.
    const int n = lfoSpeedCurveResolution (lfo.speedPoints);
    const double step = 1.0 / n;
    std::vector<double> table (static_cast<std::size_t> (n) + 1, 0.0);
    for (int k = 0; k < n; ++k)
        table[static_cast<std::size_t> (k) + 1] =
            table[static_cast<std::size_t> (k)] + speedAt (lfo.speedPoints, (k + 0.5) * step) * step * cyclesToMake;
    const double total = table[static_cast<std::size_t> (n)];

    // A perpendicular LFO keeps its straight base flat, because tiltPerpendicular adds the slope
    // at the end; sloping the base here too would count it twice.
    const double endBase = lfo.perpendicular ? p0 : lfo.endValue;
    auto baseAt = [&] (double t)
    {
        if (base)
            return base (t);
        const double f = span <= 1e-12 ? 0.0 : (t - t0) / span;
        return p0 + (endBase - p0) * f;
    };

    // Exact points where the LFO starts and ends inside a cycle.
    std::vector<PitchPoint> shape = lfo.shapePoints;
    if (mode != 0)
    {
        // The shape is cut at the phase so that a point exists exactly where the LFO begins.
        if (frac (phase) > 1e-6)
            splitPitchCurveAt (shape, frac (phase));
        // The end gets the same treatment: with phase 0 and a total of 4.5, the shape gains a
        // point at 0.5 and the last cycle stops there. An end on a whole cycle needs no cut.
        const double endFrac = frac (phase + total);
        if (endFrac > 1e-6 && endFrac < 0.999999)
            splitPitchCurveAt (shape, endFrac);
    }

    const double end = phase + total;
    // A cycle that would start within 0.01 cycles of the end is left out. With phase 0.7 and end
    // 4, k runs from 0 to 3.
    for (double k = std::floor (phase + 1e-9); k < end - 0.01; k += 1.0)
    {
        for (std::size_t j = 0; j < shape.size(); ++j)
        {
            const PitchPoint& w = shape[j];
            const double x = k + w.time;
            // Drops shape points outside the LFO's range, such as those before the phase in the
            // first cycle. The small margins keep end points that rounding has moved slightly, and
            // positionForCycles holds them at 0 or 1.
            if (!(x >= phase - 1e-9 && x <= end + 0.001))
                continue;

            const double u = positionForCycles (table, x - phase, step);
            const double t = t0 + u * span;
            const double b0 = baseAt (t);
            const double env = depthAt (lfo.depthPoints, u);
            const double spd = speedAt (lfo.speedPoints, u);
            // Length of one cycle in note time at the local speed, used to scale the handles' time
            // parts: a span of 2 with speed 2 and 4 cycles gives 0.25.
            const double cycleLen = span / (spd * cyclesToMake);

            if (j == 0 && !out.empty())
            {
                // The first point of a cycle is the previous cycle's last one: give it this cycle's
                // outgoing handle instead of a second point.
                auto& last = out.back();
                last.handleOutX = cycleLen * w.handleOutX;
                last.handleOutY =
                    lfo.depth * w.handleOutY * env + (baseAt (last.time + last.handleOutX) - baseAt (last.time));
                // The incoming handle still belongs to the previous cycle, so the two sides need
                // not line up.
                last.handlesBroken = true;
                continue;
            }

            PitchPoint p;
            p.time = t;
            p.value = env * lfo.depth * w.value + b0;
            p.handleInX = cycleLen * w.handleInX;
            // The base's change across the handle is added so that the handle leans with the base:
            // where the base rises 2 semitones per unit of time, a handle reaching 0.1 forward
            // gains 0.2.
            p.handleInY = lfo.depth * w.handleInY * env + (baseAt (t + p.handleInX) - b0);
            p.handleOutX = cycleLen * w.handleOutX;
            p.handleOutY = lfo.depth * w.handleOutY * env + (baseAt (t + p.handleOutX) - b0);
            p.handlesBroken = w.handlesBroken;
            p.autoEndPoint = false;
            out.push_back (p);
        }
    }

    // Must come before the tilt, which mixes time and value and so changes the gaps measured here.
    if (speedVaries (lfo.speedPoints))
        tidyHandles (out);

    // The angle uses the tilt's scale of 4 semitones per time unit: a rise of 4 over a span of 1
    // is 45 degrees.
    if (lfo.perpendicular && span > 0.001)
        tiltPerpendicular (out, t0, p0, std::atan2 ((lfo.endValue - p0) * 0.25, span));

    // A free LFO shorter than one cycle that ends back near its start line loses that last point.
    if (mode == 0 && !lfo.extended && out.size() >= 3 && total < 1.0)
    {
        const double lastOffset = std::abs (out.back().value - p0);
        const double previousOffset = std::abs (out[out.size() - 2].value - p0);
        // After an offset of 1.0, a last offset of 0.2 is dropped and one of 0.6 is kept.
        if (lastOffset < 0.5 * previousOffset)
            out.pop_back();
    }

    // Merges points closer than 1e-6 in time to the last kept one, in place; the earlier point
    // wins. Lists of one or two points are left as they are.
    if (out.size() > 2)
    {
        std::size_t kept = 1;
        for (std::size_t i = 1; i < out.size(); ++i)
            if (std::abs (out[i].time - out[kept - 1].time) > 1e-6)
                out[kept++] = out[i];
        out.resize (kept);
    }

    // baseAt holds a reference to base, so this has to stay after its last call.
    base = nullptr;
    return out;
}

// The returned function owns its copy of the points and does not depend on the caller's list. Lane
// values 0, 0.5 and 1 become -6, 0 and 6; an empty lane reads as 0.
LfoBaseCurve unitLaneBaseCurve (std::vector<PitchPoint> lanePoints)
{
    return [points = std::move (lanePoints)] (double x) { return evaluateUnitCurve (points, x) * 12.0 - 6.0; };
}

namespace
{
    // Lane LFOs run the pitch generator in -6..+6 units and map the result back into 0..1.
    std::vector<PitchPoint> generateUnitLaneLfo (PitchLfo shaped, LfoBaseCurve base)
    {
        // Both end values are read before base is moved into the generator.
        shaped.startValue = base (shaped.startTime);
        shaped.endValue = base (shaped.endTime);
        auto points = generatePitchLfoPoints (shaped, std::move (base));
        for (auto& p : points)
        {
            // Values undo the shift and the scale, while handles, being offsets, undo only the
            // scale: a handle of 3 becomes 0.25. Only the value is clamped.
            p.value = clampTo ((p.value + 6.0) / 12.0, 0.0, 1.0);
            p.handleInY /= 12.0;
            p.handleOutY /= 12.0;
        }
        return points;
    }
} // namespace

std::vector<PitchPoint> generateCCLaneLfoPoints (const CCLaneLfo& lfo, const CCAutomationLane& lane)
{
    PitchLfo shaped;
    shaped.startTime = lfo.startTime;
    shaped.endTime = lfo.endTime;
    shaped.cycles = lfo.cycles;
    shaped.depth = lfo.depth;
    shaped.perpendicular = lfo.perpendicular;
    shaped.speedMode = 0;
    shaped.shapePoints = lfo.shapePoints;
    shaped.depthPoints = lfo.depthPoints;
    shaped.speedPoints = lfo.speedPoints;

    // unitLaneBaseCurve would put an empty lane at the centre, so the lane's default value serves
    // as the flat base instead: 0.25 becomes -3.
    if (lane.points.empty())
    {
        const double flat = clampTo (lane.defaultValue, 0.0, 1.0) * 12.0 - 6.0;
        return generateUnitLaneLfo (std::move (shaped), [flat] (double) { return flat; });
    }
    return generateUnitLaneLfo (std::move (shaped), unitLaneBaseCurve (lane.points));
}

std::vector<PitchPoint> generateExprLfoPoints (const ExprLfo& lfo, const std::vector<PitchPoint>& lanePoints)
{
    PitchLfo shaped;
    shaped.startTime = lfo.startTime;
    shaped.endTime = lfo.endTime;
    shaped.cycles = lfo.cycles;
    shaped.depth = lfo.depth;
    shaped.perpendicular = lfo.perpendicular;
    // When set, this turns off the trimming of the last point for LFOs shorter than one cycle.
    shaped.extended = lfo.extended;
    shaped.speedMode = 0;
    shaped.shapePoints = lfo.shapePoints;
    shaped.depthPoints = lfo.depthPoints;
    shaped.speedPoints = lfo.speedPoints;
    return generateUnitLaneLfo (std::move (shaped), unitLaneBaseCurve (lanePoints));
}

// Makes sure a point exists at t and returns its index, reusing one within 1e-6. Returns -1 and
// leaves the list unchanged when t is outside the points or no segment holds it.
int splitPitchCurveAt (std::vector<PitchPoint>& points, double t)
{
    for (std::size_t i = 0; i < points.size(); ++i)
        if (std::abs (points[i].time - t) <= 1e-6)
            return static_cast<int> (i);

    if (points.size() < 2 || !(t > points.front().time && t < points.back().time))
        return -1;

    std::size_t i = 0;
    while (i + 1 < points.size() && !(points[i].time <= t && t <= points[i + 1].time))
        ++i;
    if (i + 1 >= points.size())
        return -1; // unsorted list without a segment holding t

    PitchPoint& p = points[i];
    PitchPoint& q = points[i + 1];
    const double w = q.time - p.time;

    PitchPoint inserted;
    inserted.time = t;

    // evaluateSegment treats so short a segment as a step holding the first value, and the new
    // point follows it.
    if (w < 0.0001)
    {
        inserted.value = p.value;
    }
    else if (p.handleOutX == 0.0 && p.handleOutY == 0.0 && q.handleInX == 0.0 && q.handleInY == 0.0)
    {
        inserted.value = p.value + (q.value - p.value) * (t - p.time) / w;
    }
    else
    {
        // The same clamping as in evaluateSegment, so the cut follows the curve as it is
        // evaluated.
        const double a = clampTo (p.handleOutX / w, 0.0, 1.0);
        const double b = clampTo (q.handleInX / w + 1.0, 0.0, 1.0);
        const Vec2 c0{p.time, p.value};
        const Vec2 c1{p.time + a * w, p.value + p.handleOutY};
        const Vec2 c2{p.time + b * w, q.value + q.handleInY};
        const Vec2 c3{q.time, q.value};

        // Newton's method finds the curve parameter at t. Its tolerance is tighter than the
        // evaluator's because the result is stored in the points.
        const double target = (t - p.time) / w;
        double s = target;
        for (int iteration = 0; iteration < 12; ++iteration)
        {
            const double inv = 1.0 - s;
            const double x = 3.0 * inv * inv * s * a + 3.0 * inv * s * s * b + s * s * s;
            const double f = x - target;
            if (std::abs (f) < 1e-7)
                break;
            const double slope = 6.0 * inv * s * (b - a) + 3.0 * inv * inv * a + 3.0 * s * s * (1.0 - b);
            if (std::abs (slope) < 1e-9)
                break;
            s = clampTo (s - f / slope, 0.0, 1.0);
        }

        // De Casteljau's construction: F is the point on the curve, A and D shape the left half, E
        // and C the right. For (0, 0) to (1, 0) with handles (0.5, 1) and (-0.5, 1), cutting at
        // 0.5 gives a value of 0.75 and shortens the first handle to (0.25, 0.5).
        const Vec2 A = lerp (c0, c1, s), B = lerp (c1, c2, s), C = lerp (c2, c3, s);
        const Vec2 D = lerp (A, B, s), E = lerp (B, C, s);
        const Vec2 F = lerp (D, E, s);

        p.handleOutX = A.x - c0.x;
        p.handleOutY = A.y - c0.y;
        q.handleInX = C.x - c3.x;
        q.handleInY = C.y - c3.y;
        inserted.value = F.y;
        inserted.handleInX = D.x - F.x;
        inserted.handleInY = D.y - F.y;
        inserted.handleOutX = E.x - F.x;
        inserted.handleOutY = E.y - F.y;
    }

    // The insertion may move the storage and invalidate p and q, so their handles are updated
    // before it.
    points.insert (points.begin() + static_cast<std::ptrdiff_t> (i) + 1, inserted);
    return static_cast<int> (i) + 1;
}

// Limits the handles so that their tips stay within 0..1: at value 0.75 the vertical part may run
// from -0.75 to 0.25. A value that is not finite gives no usable bounds, so the point is left
// alone.
void clampUnitHandles (PitchPoint& point) noexcept
{
    const double v = point.value;
    if (!std::isfinite (v))
        return;
    point.handleInY = std::clamp (point.handleInY, -v, 1.0 - v);
    point.handleOutY = std::clamp (point.handleOutY, -v, 1.0 - v);
}
