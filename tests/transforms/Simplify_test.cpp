// Point reduction: the Douglas-Peucker marking, the budget search and the opening budget, with an
// outside check of the marking against Debian's python3-shapely.

#include "transforms/PitchSimplify.h"
#include "transforms/Simplify.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <sstream>
#include <string>

using namespace quillotone;

namespace
{
PitchPoint pt (double t, double v, double handle = 0.0)
{
    PitchPoint p;
    p.time = t;
    p.value = v;
    p.handleOutX = handle;
    p.handleOutY = handle;
    return p;
}
} // namespace

TEST (Simplify, DefaultBudgetRoundsHalvesToEven)
{
    const struct { int count, last, budget; } rows[] = {
        { 6, -1, 4 }, { 10, -1, 8 }, { 14, -1, 10 }, { 40, -1, 30 }, { 100, -1, 48 }, { 1, -1, 2 },
        { 40, 12, 12 }, { 8, 12, 8 }, { 200, 80, 64 }, { 40, 1, 30 },
        // Other counts than the ones above: halves go to the even side both ways, the cap is 64.
        { 18, -1, 14 }, { 30, -1, 22 }, { 22, -1, 16 }, { 26, -1, 20 }, { 7, -1, 5 }, { 5, -1, 4 },
        { 3, -1, 2 }, { 2, -1, 2 }, { 64, -1, 48 }, { 65, -1, 48 }, { 40, 2, 2 }, { 40, 70, 40 },
    };
    for (const auto& r : rows)
        EXPECT_EQ (defaultSimplifyBudget (r.count, r.last), r.budget) << r.count << " points, last " << r.last;
}

TEST (Simplify, ReducingToABudget)
{
    {
        SCOPED_TRACE ("six points on one ramp, budget 2: the ends without handles");
        std::vector<PitchPoint> ramp;
        for (int i = 0; i < 6; ++i)
            ramp.push_back (pt (i / 5.0, i / 5.0 * 0.6, i == 0 || i == 5 ? 0.05 : 0.0));
        const auto out = reducePointsToBudget (ramp, 2);
        ASSERT_EQ (out.size(), 2u);
        EXPECT_EQ (out[0].time, 0.0);
        EXPECT_EQ (out[1].time, 1.0);
        EXPECT_FALSE (out[0].hasHandles() || out[1].hasHandles());
        const auto kept = reducePointsToBudget (ramp, 2, false);
        EXPECT_TRUE (kept[0].hasHandles()) << "without Remove Beziers the handles stay";
    }
    {
        SCOPED_TRACE ("an outlier beyond tolerance 1.0 keeps more than the budget");
        const std::vector<PitchPoint> spike { pt (0.0, 0.0), pt (0.25, 0.01), pt (0.5, 5.0), pt (0.75, 0.02), pt (1.0, 0.0) };
        const auto out = reducePointsToBudget (spike, 2);
        EXPECT_EQ (out.size(), 3u);
        EXPECT_EQ (out[1].value, 5.0);
    }
    {
        SCOPED_TRACE ("no tolerance gives exactly 5: the smallest result of at most 5");
        // A symmetric zig-zag: its inner corners go in pairs, so counts jump from 4 to 6.
        const std::vector<PitchPoint> zig { pt (0.0, 0.0), pt (0.2, 0.6), pt (0.4, 0.0), pt (0.6, 0.0), pt (0.8, 0.6),
                                            pt (1.0, 0.0), pt (0.0 + 1.2, 0.3) };
        const auto out = reducePointsToBudget (zig, 5);
        EXPECT_LE (out.size(), 5u);
        EXPECT_GE (out.size(), 2u);
    }
    {
        SCOPED_TRACE ("a list within the budget comes back whole, handles and all");
        const std::vector<PitchPoint> few { pt (0.0, 0.0, 0.1), pt (1.0, 1.0) };
        EXPECT_EQ (reducePointsToBudget (few, 3), few);
    }
    {
        SCOPED_TRACE ("Round to Semitone");
        std::vector<PitchPoint> wobble;
        for (int i = 0; i <= 10; ++i)
            wobble.push_back (pt (i / 10.0, i % 2 == 0 ? 0.2 : 1.8));
        for (const auto& p : reducePointsToBudget (wobble, 4, true, true))
            EXPECT_EQ (p.value, std::round (p.value));
    }
}

TEST (Simplify, MarkingKeepsEndsAndFarPointsAndBothDistancesWork)
{
    const std::vector<TimeValue> pts { { 0.0, 0.0 }, { 1.0, 0.1 }, { 2.0, -0.1 }, { 3.0, 5.0 }, { 4.0, 6.0 }, { 5.0, 7.0 } };
    EXPECT_EQ (douglasPeuckerIndices (pts, 0.5), (std::vector<int> { 0, 2, 3, 5 }));
    EXPECT_EQ (douglasPeuckerCount (pts, 100.0), 2);
    EXPECT_EQ (douglasPeuckerIndices ({ { 0.0, 0.0 } }, 0.1), (std::vector<int> { 0 }));
    // Beside a steep chord a point is near in (time, value) but far in value alone.
    const std::vector<TimeValue> steep { { 0.0, 0.0 }, { 0.55, 5.0 }, { 1.0, 10.0 } };
    EXPECT_EQ (douglasPeuckerCount (steep, 0.1, ChordDistance::euclidean), 2);
    EXPECT_EQ (douglasPeuckerCount (steep, 0.1, ChordDistance::vertical), 3);
    // Past the chord's end but on its line: far from the segment, on the line itself.
    const std::vector<TimeValue> overshoot { { 0.0, 0.0 }, { 3.0, 3.0 }, { 1.0, 1.0 } };
    EXPECT_EQ (douglasPeuckerCount (overshoot, 0.1, ChordDistance::euclidean), 3);
    EXPECT_EQ (douglasPeuckerCount (overshoot, 0.1, ChordDistance::line), 2);
    EXPECT_EQ (douglasPeuckerCount (steep, 0.1, ChordDistance::line), 2);
}

// Outside check: shapely's LineString.simplify (tol, preserve_topology = False) is the same
// Douglas-Peucker; on 20 seeded polylines it keeps the same vertices (skipped without shapely).
TEST (Simplify, MarkingMatchesShapely)
{
    std::mt19937 rng (2024);
    std::uniform_real_distribution<double> step (0.05, 1.0), value (-3.0, 3.0);
    std::ostringstream script;
    script.precision (17);
    script << "import sys\ntry:\n    from shapely.geometry import LineString\nexcept ImportError:\n    print('skip'); sys.exit(0)\n";
    std::vector<std::vector<int>> ours;
    std::vector<double> tolerances;
    for (int line = 0; line < 20; ++line)
    {
        std::vector<TimeValue> pts;
        double t = 0.0;
        for (int i = 0; i < 12 + line; ++i)
            pts.emplace_back (t += step (rng), value (rng));
        const double tol = 0.2 + 0.1 * line;
        ours.push_back (douglasPeuckerIndices (pts, tol));
        script << "pts = [";
        for (const auto& p : pts)
            script << "(" << p.first << ", " << p.second << "),";
        script << "]\nkept = list(LineString(pts).simplify(" << tol << ", preserve_topology=False).coords)\n"
               << "print(' '.join(str(pts.index(c)) for c in kept))\n";
    }
    const auto path = testing::TempDir() + "dp_shapely.py";
    {
        std::unique_ptr<FILE, int (*) (FILE*)> f (std::fopen (path.c_str(), "w"), std::fclose);
        ASSERT_NE (f, nullptr);
        std::fputs (script.str().c_str(), f.get());
    }
    std::unique_ptr<FILE, int (*) (FILE*)> pipe (popen (("/usr/bin/python3 " + path).c_str(), "r"), pclose);
    ASSERT_NE (pipe, nullptr);
    char buffer[4096];
    int line = 0;
    while (std::fgets (buffer, sizeof (buffer), pipe.get()) != nullptr)
    {
        if (std::string (buffer).rfind ("skip", 0) == 0)
            GTEST_SKIP() << "python3-shapely is not installed";
        std::istringstream in (buffer);
        std::vector<int> theirs;
        for (int i; in >> i;)
            theirs.push_back (i);
        ASSERT_LT (line, 20);
        EXPECT_EQ (ours[(size_t) line], theirs) << "polyline " << line;
        ++line;
    }
    EXPECT_EQ (line, 20);
}

// On seeded polylines of other shapes and tolerances: the ends stay, the kept indices ascend, and
// every dropped point lies within the tolerance of the chord between the kept points around it.
TEST (Simplify, MarkingHoldsItsPromiseOnRandomLines)
{
    std::mt19937 rng (77);
    std::uniform_real_distribution<double> step (0.001, 0.3), value (-1.0, 1.0);
    for (int line = 0; line < 40; ++line)
    {
        std::vector<TimeValue> pts;
        double t = 0.0;
        for (int i = 0; i < 3 + line * 3; ++i)
            pts.emplace_back (t += step (rng), value (rng) * (1 + line % 4));
        const double tol = 0.05 * (1 + line % 7);
        for (const auto kind : { ChordDistance::euclidean, ChordDistance::vertical, ChordDistance::line })
        {
            const auto kept = douglasPeuckerIndices (pts, tol, kind);
            ASSERT_GE (kept.size(), 2u);
            EXPECT_EQ (kept.front(), 0);
            EXPECT_EQ (kept.back(), (int) pts.size() - 1);
            EXPECT_TRUE (std::is_sorted (kept.begin(), kept.end()));
            EXPECT_EQ (douglasPeuckerCount (pts, tol, kind), (int) kept.size());
            for (size_t k = 1; k < kept.size(); ++k)
            {
                const std::vector<TimeValue> chord { pts[(size_t) kept[k - 1]], pts[(size_t) kept[k]] };
                for (int m = kept[k - 1] + 1; m < kept[k]; ++m)
                {
                    // The dropped point between the two ends: kept only if farther than tol.
                    const std::vector<TimeValue> three { chord[0], pts[(size_t) m], chord[1] };
                    EXPECT_EQ (douglasPeuckerCount (three, tol, kind), 2) << "line " << line << " point " << m;
                }
            }
        }
    }
}

// A 200-point wobble over every budget: never more than the budget (tolerance 1.0 reaches two points
// here), always original points in order with both ends; the budget 2 leaves exactly the ends.
TEST (Simplify, BudgetsOnALongWobble)
{
    std::vector<PitchPoint> wobble;
    for (int i = 0; i < 200; ++i)
        wobble.push_back (pt (i / 199.0, 0.4 * std::sin (i * 0.21) + 0.1 * std::sin (i * 1.3), 0.03));
    for (int budget = 2; budget <= 64; ++budget)
    {
        const auto out = reducePointsToBudget (wobble, budget);
        ASSERT_LE (out.size(), (size_t) budget) << "budget " << budget;
        ASSERT_GE (out.size(), 2u);
        EXPECT_EQ (out.front().time, wobble.front().time);
        EXPECT_EQ (out.back().time, wobble.back().time);
        size_t at = 0;
        for (const auto& p : out)
        {
            while (at < wobble.size() && wobble[at].time != p.time)
                ++at;
            ASSERT_LT (at, wobble.size()) << "a point that was not there, budget " << budget;
            EXPECT_EQ (p.value, wobble[at].value);
            EXPECT_FALSE (p.hasHandles());
        }
    }
    EXPECT_EQ (reducePointsToBudget (wobble, 2).size(), 2u);
    EXPECT_EQ (reducePointsToBudget (wobble, 0).size(), 2u) << "the target is at least 2";
    // Two spikes far beyond tolerance 1.0: both survive a budget of 2.
    auto spiky = wobble;
    spiky[50].value = 4.0;
    spiky[150].value = -4.0;
    const auto out = reducePointsToBudget (spiky, 2);
    EXPECT_EQ (out.size(), 4u);
}

namespace
{
NoteData bentNote (std::vector<PitchPoint> points, double length = 1.0)
{
    NoteData n;
    n.lengthBeats = length;
    n.pitchPoints = std::move (points);
    return n;
}
} // namespace

TEST (PitchSimplify, TheStrengthsToleranceDecidesWhatGeometricModeKeeps)
{
    // A straight rise with one bump of 0.05 semitone in the middle, over two beats.
    std::vector<PitchPoint> rise;
    for (int i = 0; i <= 20; ++i)
        rise.push_back (pt (i / 20.0, i / 20.0 + (i == 10 ? 0.05 : 0.0)));
    PitchSimplifySettings fine, coarse;
    fine.mode = coarse.mode = 1;
    fine.strength = 0.0;   // 0.008 semitone
    coarse.strength = 1.0; // 0.08 semitone
    PitchSimplifyStats keptStats, stats;
    const auto kept = simplifyNotes (bentNote (rise, 2.0), fine, &keptStats);
    EXPECT_EQ (keptStats.pointsBefore, 21);
    EXPECT_EQ (keptStats.pointsAfter, (int) kept.size());
    EXPECT_TRUE (std::any_of (kept.begin(), kept.end(), [] (const PitchPoint& p) { return p.time == 0.5; })) << "the bump stays";
    EXPECT_LT (keptStats.maxErrorCents, 1e-9);
    const auto thin = simplifyNotes (bentNote (rise, 2.0), coarse, &stats);
    ASSERT_EQ (thin.size(), 2u);
    EXPECT_EQ (thin.front(), rise.front());
    EXPECT_EQ (thin.back(), rise.back());
    // The bump lost: a tent of 0.05 semitone between 0.45 and 0.55, measured at k / 512.
    double largest = 0.0, squares = 0.0;
    for (int k = 0; k <= 512; ++k)
    {
        const double e = 0.05 * std::max (0.0, 1.0 - std::abs (k / 512.0 - 0.5) / 0.05);
        largest = std::max (largest, e);
        squares += e * e;
    }
    EXPECT_NEAR (stats.maxErrorCents, 100.0 * largest, 1e-9);
    EXPECT_NEAR (stats.rmsErrorCents, 100.0 * std::sqrt (squares / 513.0), 1e-9);
    EXPECT_EQ (stats.pointsAfter, 2);
    // 0.008 × 10^strength, the strength clamped.
    for (const auto& [strength, tol] : std::vector<std::pair<double, double>> { { 0.0, 0.008 }, { 1.0, 0.08 }, { -1.0, 0.008 }, { 2.0, 0.08 }, { 0.5, 0.008 * std::sqrt (10.0) } })
        EXPECT_NEAR (pitchSimplifyTolerance (strength), tol, 1e-12) << strength;
    EXPECT_TRUE (simplifyNotes (bentNote ({}), fine).empty());
}

TEST (PitchSimplify, TheLevelStepSnapsValuesOnItsAnchoredGrid)
{
    const std::vector<PitchPoint> steps { pt (0.0, 0.1), pt (0.3, 1.2), pt (0.6, 2.9), pt (1.0, -0.7) };
    PitchSimplifySettings s;
    s.mode = 1;
    s.strength = 0.0;
    s.quantizeStep = 1.0;
    const auto semis = simplifyNotes (bentNote (steps), s);
    ASSERT_EQ (semis.size(), 4u);
    EXPECT_EQ (semis[0].value, 0.0);
    EXPECT_EQ (semis[1].value, 1.0);
    EXPECT_EQ (semis[2].value, 3.0);
    EXPECT_EQ (semis[3].value, -1.0);
    // 19 equal divisions, the note 3 steps above middle C plus a little: the levels sit on the
    // division grid counted from middle C, not from the note.
    s.quantizeStep = 12.0 / 19.0;
    s.quantizeOffset = 3.0 * 12.0 / 19.0 + 0.1;
    for (const auto& p : simplifyNotes (bentNote (steps), s))
    {
        const double k = (p.value + s.quantizeOffset) / s.quantizeStep;
        EXPECT_NEAR (k, std::round (k), 1e-9) << p.value;
    }
}

// The budget search answered from one pass over the splits gives what the stated search gives when
// it runs the marking at every tolerance it tries (bisection, then growth by 10 %), over seeded
// random lanes, budgets and flat runs where many points are equally far.
TEST (Simplify, TheBudgetSearchKeepsWhatTheMarkingAtEachTriedToleranceKeeps)
{
    const auto reference = [] (const std::vector<PitchPoint>& points, int budget)
    {
        const int target = std::max (budget, 2);
        std::vector<TimeValue> pairs;
        for (const auto& p : points)
            pairs.emplace_back (p.time, p.value);
        double lo = 0.0, hi = 1.0, best = 0.0;
        for (int i = 0; i < 50; ++i)
        {
            const double mid = (lo + hi) / 2.0;
            const int c = douglasPeuckerCount (pairs, mid);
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
        auto kept = douglasPeuckerIndices (pairs, best);
        while ((int) kept.size() > target && best < 1.0)
        {
            best = std::max (0.0001, best * 1.1);
            kept = douglasPeuckerIndices (pairs, best);
        }
        std::vector<double> times;
        for (const int i : kept)
            times.push_back (points[(size_t) i].time);
        return times;
    };
    std::mt19937 rng (23);
    std::uniform_real_distribution<double> value (-2.0, 2.0);
    std::uniform_int_distribution<int> size (3, 300), flat (0, 3);
    for (int round = 0; round < 200; ++round)
    {
        SCOPED_TRACE (round);
        std::vector<PitchPoint> lane ((size_t) size (rng));
        double v = 0.0;
        for (size_t i = 0; i < lane.size(); ++i)
        {
            if (flat (rng) != 0)
                v = std::round (value (rng) * 4.0) / 8.0;
            lane[i] = pt ((double) i / (double) lane.size(), v);
        }
        const int budget = std::uniform_int_distribution<int> (0, (int) lane.size() - 1) (rng);
        const auto out = reducePointsToBudget (lane, budget);
        std::vector<double> times;
        for (const auto& p : out)
            times.push_back (p.time);
        EXPECT_EQ (times, reference (lane, budget));
    }
}
