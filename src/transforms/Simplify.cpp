/*
 * Thins curves by splitting a span again and again at the point farthest from its chord. Two
 * routes share chordDistance. With a given tolerance, mark flags the points to keep and
 * douglasPeuckerIndices lists them. With a point budget, splitSignificance rates the points once
 * and reducePointsToBudget finds a tolerance by counting ratings. Both routes take the first of
 * equally far points and drop a point whose distance equals the tolerance; changing this in one
 * alone would make them disagree.
 */
#include "transforms/Simplify.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillotone
{

namespace
{
// Time and value are mixed unscaled, so a tolerance applies to both units at once, except in the
// vertical kind. For a = (0, 0), b = (2, 4) and p = (1, 5) the vertical distance is 3, the line
// distance about 1.34 and the euclidean one about 1.41, because p projects beyond b.
double chordDistance (const TimeValue& p, const TimeValue& a, const TimeValue& b, ChordDistance kind)
{
    const double dx = b.first - a.first, dy = b.second - a.second;
    // A chord with no width in time has no slope; a's value is used instead of dividing by almost
    // zero.
    if (kind == ChordDistance::vertical)
        return std::abs (p.second - (dx <= 1e-12 ? a.second : a.second + (p.first - a.first) / dx * dy));
    if (kind == ChordDistance::line)
    {
        const double len = std::sqrt (dx * dx + dy * dy);
        return len < 1e-12 ? std::hypot (p.first - a.first, p.second - a.second)
                           : std::abs ((p.first - a.first) * dy - (p.second - a.second) * dx) / len;
    }
    const double len2 = dx * dx + dy * dy;
    if (len2 < 1e-12)
        return std::hypot (p.first - a.first, p.second - a.second);
    // The clamp keeps the foot of the perpendicular on the segment, so points beyond an end are
    // measured to that end.
    const double u = std::clamp (((p.first - a.first) * dx + (p.second - a.second) * dy) / len2, 0.0, 1.0);
    return std::hypot (p.first - (a.first + u * dx), p.second - (a.second + u * dy));
}

// Iterative with its own stack of spans: a stroke of tens of thousands of samples would otherwise
// recurse once per kept point. Each span is decided alone, so the order does not change the result.
void mark (const std::vector<TimeValue>& pts, int first, int last, double e, ChordDistance kind, std::vector<char>& keep)
{
    std::vector<std::pair<int, int>> spans {{first, last}};
    while (!spans.empty())
    {
        const auto [i, j] = spans.back();
        spans.pop_back();
        if (j - i < 2)
            continue;
        int k = -1;
        double far = -1.0;
        for (int m = i + 1; m < j; ++m)
            if (const double d = chordDistance (pts[(size_t) m], pts[(size_t) i], pts[(size_t) j], kind); d > far)
                far = d, k = m;
        // Nothing in the span stands out enough, so all its inner points stay unmarked and it is
        // not split further.
        if (far <= e)
            continue;
        keep[(size_t) k] = 1;
        spans.emplace_back (k, j);
        spans.emplace_back (i, k);
    }
}

// Each inner point's significance: the least of the farthest distances on its path of splits (the
// split of an interval is the same whatever the tolerance). A tolerance e keeps exactly the points
// whose significance is above e, so one pass answers every tolerance the budget search tries.
std::vector<double> splitSignificance (const std::vector<TimeValue>& pts)
{
    const int n = (int) pts.size();
    // The two ends are never rated and stay 0, so callers must keep them by index, not by
    // significance.
    std::vector<double> significance ((size_t) n, 0.0);
    struct Span
    {
        int i, j;
        double limit;
    };
    std::vector<Span> todo { { 0, n - 1, std::numeric_limits<double>::infinity() } };
    while (!todo.empty())
    {
        const auto [i, j, limit] = todo.back();
        todo.pop_back();
        if (j - i < 2)
            continue;
        int k = -1;
        double far = -1.0;
        for (int m = i + 1; m < j; ++m)
            if (const double d = chordDistance (pts[(size_t) m], pts[(size_t) i], pts[(size_t) j], ChordDistance::euclidean); d > far)
                far = d, k = m;
        // A point can only be kept if the splits above it happen. Under a parent rated 0.3, a
        // point at distance 0.8 is rated 0.3 too: a tolerance of 0.5 stops at the parent and never
        // reaches it.
        const double sk = std::min (far, limit);
        significance[(size_t) k] = sk;
        todo.push_back ({ i, k, sk });
        todo.push_back ({ k, j, sk });
    }
    return significance;
}

// Halves to the even neighbour.
int roundHalfEven (float v) { return (int) std::nearbyint (v); }
} // namespace

std::vector<int> douglasPeuckerIndices (const std::vector<TimeValue>& points, double epsilon, ChordDistance kind)
{
    const int n = (int) points.size();
    // Ends are always kept, so there is nothing to decide; this also keeps front and back below
    // off an empty vector.
    if (n <= 2)
    {
        std::vector<int> all ((size_t) n);
        for (int i = 0; i < n; ++i)
            all[(size_t) i] = i;
        return all;
    }
    std::vector<char> keep ((size_t) n, 0);
    keep.front() = keep.back() = 1;
    mark (points, 0, n - 1, epsilon, kind, keep);
    std::vector<int> out;
    for (int i = 0; i < n; ++i)
        if (keep[(size_t) i])
            out.push_back (i);
    return out;
}

int douglasPeuckerCount (const std::vector<TimeValue>& points, double epsilon, ChordDistance kind)
{
    return (int) douglasPeuckerIndices (points, epsilon, kind).size();
}

std::vector<PitchPoint> reducePointsToBudget (const std::vector<PitchPoint>& points, int budget, bool removeBeziers,
                                              bool roundToSemitone)
{
    const int n = (int) points.size();
    // Points that already fit come back untouched: handles and values stay as they are whatever
    // the two flags say.
    if (n <= budget)
        return points;
    const int target = std::max (budget, 2);
    std::vector<TimeValue> pairs;
    pairs.reserve ((size_t) n);
    for (const auto& p : points)
        pairs.emplace_back (p.time, p.value);
    const auto significance = splitSignificance (pairs);
    std::vector<double> sorted;
    // A single point with a budget of 0 gets this far, and trimming both ends from it would give
    // an invalid range.
    if (n > 2)
        sorted.assign (significance.begin() + 1, significance.end() - 1);
    std::sort (sorted.begin(), sorted.end());
    // The points a tolerance keeps: both ends and every inner point more significant than it.
    const auto countAt = [&sorted] (double e)
    {
        // upper_bound leaves out equal ratings, matching the strict test that collects the kept
        // points. For ratings 0.1, 0.3, 0.3, 0.7 and e = 0.3 the count is 2 + 1 = 3.
        return 2 + (int) (sorted.end() - std::upper_bound (sorted.begin(), sorted.end(), e));
    };
    double lo = 0.0, hi = 1.0, best = 0.0;
    for (int i = 0; i < 50; ++i)
    {
        const double mid = (lo + hi) / 2.0;
        const int c = countAt (mid);
        // A larger tolerance never keeps more points, which is what makes bisection work. Tied
        // ratings can make the exact target unreachable; best then holds the lowest tolerance
        // tried that fits.
        if (c <= target)
        {
            best = mid;
            if (c == target)
                break;
            hi = mid;
        }
        else
            lo = mid;
    }
    // Runs only when no midpoint met the budget, with best still 0. It climbs from 0.0001 in steps
    // of 10 % and ends just above 1.0, where more points than the target may still remain.
    while (countAt (best) > target && best < 1.0)
        best = std::max (0.0001, best * 1.1);
    std::vector<int> kept;
    for (int i = 0; i < n; ++i)
        if (i == 0 || i == n - 1 || significance[(size_t) i] > best)
            kept.push_back (i);
    std::vector<PitchPoint> out;
    out.reserve (kept.size());
    for (const int i : kept)
    {
        const auto& from = points[(size_t) i];
        PitchPoint p;
        p.time = from.time;
        p.value = roundToSemitone ? std::round (from.value) : from.value;
        if (!removeBeziers)
        {
            p.handleInX = from.handleInX, p.handleInY = from.handleInY;
            p.handleOutX = from.handleOutX, p.handleOutY = from.handleOutY;
            p.handlesBroken = from.handlesBroken;
        }
        out.push_back (p);
    }
    return out;
}

int defaultSimplifyBudget (int pointCount, int lastBudget)
{
    const int v = std::clamp (pointCount, 2, 64);
    // Below 2 means nothing usable is remembered. Without a memory 10 points give 7.5, rounded to
    // 8, 6 points give 4.5, rounded to 4, and 100 points are first cut to 64 and give 48.
    if (lastBudget >= 2)
        return std::min (v, lastBudget);
    return std::max (2, std::min (v, roundHalfEven (0.75f * (float) v)));
}

} // namespace quillotone
