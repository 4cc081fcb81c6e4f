// The pitch-curve simplifier: short curves passed through, Bezier segments sampled before the take
// simplifier (watched through a counting reducer), the pre-reduction of long work lists, LFO and
// chop anchors kept, the time snap's order, geometric mode, the quantizer, a flat fit, and the
// error report measured against the curves themselves over random input.

#include "model/CurveEvaluation.h"
#include "transforms/PitchSimplify.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

using namespace quillotone;

namespace
{
// Leaves the handles at their defaults, so a run of these points makes straight segments. Times
// are fractions of the note, 0 to 1, and values are semitones: the error report multiplies them by
// 100 to get cents.
PitchPoint pt (double t, double v)
{
    PitchPoint p;
    p.time = t;
    p.value = v;
    return p;
}

// Handles are offsets from the point itself, not absolute positions, so an in handle has a
// negative X and an out handle a positive one.
PitchPoint curved (double t, double v, double inX, double inY, double outX, double outY)
{
    auto p = pt (t, v);
    p.handleInX = inX, p.handleInY = inY, p.handleOutX = outX, p.handleOutY = outY;
    return p;
}

// Start and length change nothing in the points, which stay in note fractions. They matter where
// the simplifier works in beats, as in the time snap.
NoteData noteWith (std::vector<PitchPoint> points, double start = 0.0, double length = 1.0)
{
    NoteData n;
    n.noteNumber = 60;
    n.startBeat = start;
    n.lengthBeats = length;
    n.pitchPoints = std::move (points);
    return n;
}

// A reducer that records the work list it is handed and gives it back unchanged.
struct CountingReducer
{
    // Holds the list of the latest call alone, since each call overwrites it.
    std::vector<PitchPoint> seen;
    int calls = 0;
    // The returned function captures this, so the reducer must outlive the simplifyNotes call and
    // must not be copied or moved in between.
    TakeCurveReducer fn()
    {
        return [this] (const std::vector<PitchPoint>& work, const MusicalReduceParams&)
        {
            ++calls;
            seen = work;
            return work;
        };
    }
};

// A wobbling curve of `count` straight points over the note.
std::vector<PitchPoint> wobble (int count, double depth = 0.7)
{
    // Needs a count of at least 2, as the step divides by count - 1. The first time is then
    // exactly 0 and the last exactly 1, and no value exceeds depth + 0.3 in size.
    std::vector<PitchPoint> points;
    for (int i = 0; i < count; ++i)
    {
        const double t = i / (double) (count - 1);
        points.push_back (pt (t, depth * std::sin (t * 25.0) + 0.3 * std::sin (t * 3.0)));
    }
    return points;
}

// Stores each anchor both as an index and as the time of that point, so the two agree for the list
// given. Both indices must lie inside it.
PitchLfo lfoOn (int startIndex, int endIndex, const std::vector<PitchPoint>& points)
{
    PitchLfo lfo;
    lfo.startAnchor = startIndex;
    lfo.endAnchor = endIndex;
    lfo.startTime = points[(size_t) startIndex].time;
    lfo.endTime = points[(size_t) endIndex].time;
    return lfo;
}

// Compares time and value exactly, with no tolerance, because a kept anchor has to be the input's
// own point. Handles are ignored, since a re-inserted anchor loses them.
bool hasPointAt (const std::vector<PitchPoint>& points, const PitchPoint& p)
{
    return std::any_of (points.begin(), points.end(), [&p] (const PitchPoint& q) { return q.time == p.time && q.value == p.value; });
}
} // namespace

TEST (PitchSimplifyNotes, ShortCurvesComeBackUnchangedWithZeroErrors)
{
    // None, one and two points: the sizes below which there is nothing to remove. The handles are
    // there to show that the points come back whole, as the comparison covers more than time and
    // value.
    const std::vector<std::vector<PitchPoint>> cases { {}, { curved (0.0, 1.0, 0.0, 0.0, 0.2, 0.5) },
                                                       { curved (0.0, 1.0, 0.0, 0.0, 0.2, 0.5), curved (1.0, -2.0, -0.3, 1.0, 0.0, 0.0) } };
    for (const int mode : { 0, 1 })
        for (const auto& points : cases)
        {
            SCOPED_TRACE (points.size());
            PitchSimplifySettings s;
            s.mode = mode;
            s.quantizeStep = 1.0;
            PitchSimplifyStats stats;
            stats.maxErrorCents = stats.rmsErrorCents = 0.0;
            CountingReducer reducer;
            EXPECT_EQ (simplifyNotes (noteWith (points), s, &stats, reducer.fn()), points);
            EXPECT_EQ (stats.pointsBefore, (int) points.size());
            EXPECT_EQ (stats.pointsAfter, (int) points.size());
            EXPECT_EQ (stats.maxErrorCents, 0.0);
            EXPECT_EQ (stats.rmsErrorCents, 0.0);
            // The early return comes before the take simplifier, so the reducer is not reached in
            // either mode.
            EXPECT_EQ (reducer.calls, 0);
        }
}

// How many work points the take simplifier sees for curves with Bezier segments of given spans:
// 2000 subdivisions over the note shared out by span, at least 8 a segment.
TEST (PitchSimplifyNotes, BezierSegmentsAreSampledBySpanBeforeTheTakeSimplifier)
{
    struct Row
    {
        const char* name;
        std::vector<PitchPoint> points;
        size_t work;
    };
    // A power of two, so 1.0 - tiny is exact. Its share of 2000 subdivisions is about 1.95, which
    // the minimum lifts to 8, giving 7 inner samples. The long segment's share is 1998.05, rounded
    // up to 1999 subdivisions and so 1998 inner samples.
    constexpr double tiny = 1.0 / 1024.0;
    // The expected size is the input's own points plus n - 1 samples for a segment cut into n
    // parts, because the segment's ends are already counted. Two points at the same time, as at
    // the end of the second row, add no samples between them.
    const std::vector<Row> rows {
        { "straight segments only: the points themselves", { pt (0.0, 0.0), pt (0.3, 1.0), pt (0.7, -0.5), pt (1.0, 0.0) }, 4 },
        { "one Bezier over the note: 1999 samples", { curved (0.0, 0.0, 0, 0, 0.3, 2.0), curved (1.0, 0.0, -0.3, 1.0, 0, 0), pt (1.0, 0.0) }, 3 + 1999 },
        { "two equal Bezier spans: 1000 subdivisions each",
          { curved (0.0, 0.0, 0, 0, 0.2, 2.0), curved (0.5, 1.0, -0.2, 0.5, 0.2, -0.5), curved (1.0, 0.0, -0.1, 0.3, 0, 0) }, 3 + 999 + 999 },
        { "a very short Bezier still gets 8",
          { curved (0.0, 0.0, 0, 0, 0.3, 2.0), curved (1.0 - tiny, 1.0, 0, 0, tiny / 4, 0.1), curved (1.0, 0.0, -tiny / 4, 0.1, 0, 0) }, 3 + 1998 + 7 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        CountingReducer reducer;
        PitchSimplifySettings s;
        s.curveFit = false;
        // The result is dropped: what matters is the work list the reducer was handed on the way.
        simplifyNotes (noteWith (row.points), s, nullptr, reducer.fn());
        ASSERT_EQ (reducer.calls, 1);
        const auto& work = reducer.seen;
        EXPECT_EQ (work.size(), row.work);
        if (row.work == row.points.size())
        {
            EXPECT_EQ (work, row.points) << "handed over as they are";
            continue;
        }
        // Equal neighbours are allowed because one row has two points at time 1.0.
        for (size_t i = 1; i < work.size(); ++i)
            EXPECT_LE (work[i - 1].time, work[i].time) << i;
        // The work list carries no handles, so the samples alone must hold the Bezier's shape.
        // Each one therefore has to lie on the input curve as the evaluator sees it.
        for (const auto& w : work)
        {
            EXPECT_FALSE (w.hasHandles());
            EXPECT_NEAR (w.value, evaluatePitchPoints (row.points, w.time), 1e-12) << w.time;
        }
    }
}

// The limit is tested from both sides: 4001 points are thinned before the reducer sees them, 4000
// are passed on in full. The first and last points must survive the thinning.
TEST (PitchSimplifyNotes, LongWorkListsArePreReduced)
{
    PitchSimplifySettings s;
    s.curveFit = false;
    {
        CountingReducer reducer;
        const auto points = wobble (4001);
        simplifyNotes (noteWith (points), s, nullptr, reducer.fn());
        EXPECT_LT (reducer.seen.size(), 4001u);
        EXPECT_GE (reducer.seen.size(), 2u);
        EXPECT_EQ (reducer.seen.front(), points.front());
        EXPECT_EQ (reducer.seen.back(), points.back());
        // Every work point stays within 0.002 of the curve: the kept ones are the input's own.
        for (const auto& w : reducer.seen)
            EXPECT_TRUE (hasPointAt (points, w));
    }
    {
        CountingReducer reducer;
        const auto points = wobble (4000);
        simplifyNotes (noteWith (points), s, nullptr, reducer.fn());
        EXPECT_EQ (reducer.seen.size(), 4000u) << "4000 are not more than 4000";
    }
}

TEST (PitchSimplifyNotes, LfoAndChopAnchorsSurviveEveryStrengthWithoutHandles)
{
    // A ripple of only 5 cents on a slow 30 cent swing gives the simplifier plenty to drop, so the
    // anchors would not survive by chance at high strength.
    auto points = wobble (300, 0.05);
    // Curved neighbours round the anchors, so shrunk handles can be seen.
    points[99] = curved (points[99].time, points[99].value, 0, 0, 0.002, 0.01);
    points[101] = curved (points[101].time, points[101].value, -0.002, 0.01, 0, 0);
    auto note = noteWith (points, 2.0, 4.0);
    note.pitchLfos.push_back (lfoOn (100, 180, points));
    note.chopOn = true;
    // One end of the chop range is given by index and the other by time alone, so both ways of
    // finding an anchor are covered: point 40 by its index, point 250 by rangeEnd.
    note.chop.rangeStartAnchor = 40;
    note.chop.rangeEndAnchor = -1; // found by time
    note.chop.rangeStart = points[40].time;
    note.chop.rangeEnd = points[250].time;
    for (const int mode : { 0, 1 })
        for (const double strength : { 0.0, 0.5, 1.0 })
        {
            SCOPED_TRACE (testing::Message() << "mode " << mode << " strength " << strength);
            PitchSimplifySettings s;
            s.mode = mode;
            s.strength = strength;
            const auto out = simplifyNotes (note, s);
            for (const int i : { 100, 180, 40, 250 })
                EXPECT_TRUE (hasPointAt (out, points[(size_t) i])) << i;
            // Holds even at strength 0, so putting the anchors back must not restore the whole
            // curve.
            EXPECT_LT (out.size(), points.size());
            for (size_t i = 1; i < out.size(); ++i)
                EXPECT_LE (out[i - 1].time, out[i].time);
        }
    // A re-inserted anchor comes without handles (and, without the curve fit, so do the kept points).
    const std::vector<PitchPoint> simple { pt (0.0, 0.0), curved (0.2, 0.0, 0, 0, 0.4, 0.5), curved (0.8, 0.0, -0.3, 0.2, 0, 0), pt (1.0, 0.0) };
    // The extra point goes in at index 2, which moves the last point to index 4; the LFO below is
    // set on these shifted indices.
    std::vector<PitchPoint> withAnchor = simple;
    withAnchor.insert (withAnchor.begin() + 2, curved (0.35, 0.0, -0.05, 0.0, 0.05, 0.0));
    auto anchored = noteWith (withAnchor);
    anchored.pitchLfos.push_back (lfoOn (2, 4, withAnchor));
    PitchSimplifySettings musical;
    musical.curveFit = false;
    // The reducer returns the curve without the point at 0.35, so the simplifier has to put it
    // back itself. The other anchor, at 1.0, is still in the reducer's result and must not be
    // added twice: 4 + 1 = 5 points.
    const auto out = simplifyNotes (anchored, musical, nullptr, [&simple] (const std::vector<PitchPoint>&, const MusicalReduceParams&) { return simple; });
    ASSERT_EQ (out.size(), 5u);
    EXPECT_EQ (out[2].time, 0.35);
    EXPECT_FALSE (out[2].hasHandles());
    EXPECT_FALSE (out[1].hasHandles());
}

TEST (PitchSimplifyNotes, TimeSnapNeverLetsAPointPassItsNeighbours)
{
    // One beat per note: grid 0.25, reach 0.1. 0.2502 snaps to 0.25; 0.27 would go to 0.25 as well,
    // within 0.0001 of the point before it once that one snapped, so it stays; 0.62 is out of reach.
    const std::vector<PitchPoint> kept { pt (0.0, 0.0), pt (0.2502, 2.0), pt (0.27, 1.0), pt (0.62, 0.5), pt (0.74, 1.5), pt (1.0, 0.0) };
    // Ignores its input and returns the fixed list, so the time snap works on known points. It
    // holds a reference to kept, which must live as long as the function is used.
    const TakeCurveReducer keep = [&kept] (const std::vector<PitchPoint>&, const MusicalReduceParams&) { return kept; };
    PitchSimplifySettings s;
    s.curveFit = false;
    s.snapGridBeats = 0.25;
    s.snapReachBeats = 0.1;
    const std::vector<PitchPoint> input { pt (0.0, 0.0), pt (0.3, 1.0), pt (0.6, 0.0), pt (1.0, 0.0) };
    const auto out = simplifyNotes (noteWith (input), s, nullptr, keep);
    ASSERT_EQ (out.size(), kept.size());
    EXPECT_DOUBLE_EQ (out[1].time, 0.25);
    EXPECT_DOUBLE_EQ (out[2].time, 0.27) << "refused: the snapped point before sits on the target";
    // The nearest grid lines are 0.5 and 0.75, at distances 0.12 and 0.13, both beyond the reach
    // of 0.1.
    EXPECT_DOUBLE_EQ (out[3].time, 0.62);
    EXPECT_DOUBLE_EQ (out[4].time, 0.75);
    // The grid and reach count in beats: on a two-beat note at beat 1, 0.62 is beat 2.24.
    const auto wide = simplifyNotes (noteWith (input, 1.0, 2.0), s, nullptr, keep);
    ASSERT_EQ (wide.size(), kept.size());
    // Beat 2.24 snaps to 2.25, and going back to note fractions gives (2.25 - 1) / 2 = 0.625. The
    // same point stayed put on the one-beat note.
    EXPECT_DOUBLE_EQ (wide[3].time, 0.625);
    // Time snap off: the times stay.
    s.snapReachBeats = 0.0;
    // A reach of 0 switches the snap off although the grid is still set.
    const auto off = simplifyNotes (noteWith (input), s, nullptr, keep);
    for (size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ (off[i].time, kept[i].time);
}

TEST (PitchSimplifyNotes, FirstAndLastTimesAreTheInputsAndGeometricModeHasNoHandles)
{
    // The curve runs from 0.05 to 0.935, so neither end touches the note's edges. Ends pinned to 0
    // and 1 instead of the input's times would fail here.
    std::vector<PitchPoint> input { curved (0.05, 0.3, 0, 0, 0.1, 0.5) };
    for (int i = 1; i < 60; ++i)
        input.push_back (curved (0.05 + i * 0.015, std::sin (i * 0.4), -0.003, 0.01, 0.003, -0.01));
    const auto note = noteWith (input);
    PitchSimplifySettings geometric;
    geometric.mode = 1;
    geometric.strength = 1.0;
    const auto geo = simplifyNotes (note, geometric);
    ASSERT_GE (geo.size(), 2u);
    EXPECT_EQ (geo.front().time, input.front().time);
    EXPECT_EQ (geo.front().value, input.front().value);
    EXPECT_EQ (geo.back().time, input.back().time);
    EXPECT_EQ (geo.back().value, input.back().value);
    for (const auto& p : geo)
    {
        EXPECT_FALSE (p.hasHandles());
        EXPECT_FALSE (p.handlesBroken);
    }
    // A reducer that moves the ends: the input's first and last times come back.
    PitchSimplifySettings musical;
    musical.curveFit = false;
    // The ends at 0.1 and 0.9 must be moved out to 0.05 and 0.935. Only their times are checked,
    // not their values.
    const auto moved = simplifyNotes (note, musical, nullptr,
                                      [] (const std::vector<PitchPoint>&, const MusicalReduceParams&)
                                      { return std::vector<PitchPoint> { pt (0.1, 0.0), pt (0.5, 1.0), pt (0.9, 0.0) }; });
    ASSERT_EQ (moved.size(), 3u);
    EXPECT_EQ (moved.front().time, input.front().time);
    EXPECT_EQ (moved.back().time, input.back().time);
}

TEST (PitchSimplifyNotes, TheQuantizerRoundsEveryValueButTheReinsertedAnchors)
{
    // A depth of 1.3 spreads the values over several whole semitones, so rounding has more than
    // one level to choose from.
    auto points = wobble (120, 1.3);
    auto note = noteWith (points);
    note.pitchLfos.push_back (lfoOn (30, 90, points));
    for (const int mode : { 0, 1 })
    {
        SCOPED_TRACE (mode);
        PitchSimplifySettings s;
        s.mode = mode;
        s.strength = 1.0;
        s.curveFit = false;
        s.quantizeStep = 1.0;
        const auto out = simplifyNotes (note, s);
        for (const auto& p : out)
        {
            // An anchor is told by its exact original time and value. It is exempt from rounding
            // because it must return as it was in the input.
            const bool anchor = (p.time == points[30].time && p.value == points[30].value) || (p.time == points[90].time && p.value == points[90].value);
            if (!anchor)
            {
                EXPECT_EQ (p.value, std::round (p.value)) << p.time;
            }
        }
        EXPECT_TRUE (hasPointAt (out, points[30]));
        EXPECT_TRUE (hasPointAt (out, points[90]));
        // Levels only without the curve fit: no quantizing at all.
        s.levelsOnly = true;
        const auto free = simplifyNotes (note, s);
        EXPECT_TRUE (std::any_of (free.begin(), free.end(), [] (const PitchPoint& p) { return p.value != std::round (p.value); }));
    }
}

TEST (PitchSimplifyNotes, AFitPolishedAwayIsAFlatLineAtTheNotesPitch)
{
    // Three points all but flat: the polisher clears a flat curve, which comes back as a line at 0
    // over the input's span.
    const std::vector<PitchPoint> input { pt (0.1, 0.004), pt (0.5, 0.0), pt (0.6, -0.003), pt (0.9, 0.002) };
    // The reducer below returns the input as it is, so the flattening can only come from the steps
    // after it. The values stay within 0.4 cent of the note's pitch.
    PitchSimplifySettings s;
    s.curveFit = true;
    const auto out = simplifyNotes (noteWith (input), s, nullptr,
                                    [&] (const std::vector<PitchPoint>&, const MusicalReduceParams&) { return input; });
    ASSERT_EQ (out.size(), 2u);
    // The line runs between the input's first and last times, 0.1 and 0.9, and is not stretched to
    // the note's edges.
    EXPECT_EQ (out[0].time, 0.1);
    EXPECT_EQ (out[1].time, 0.9);
    EXPECT_EQ (out[0].value, 0.0);
    EXPECT_EQ (out[1].value, 0.0);
}

// Over seeded random curves (straight and curved segments, both modes, curve fit on and off, time
// snap, quantize), the results are sorted, span the input's times, and report the errors measured
// here at k / 512.
TEST (PitchSimplifyNotes, RandomCurvesGiveSortedResultsAndTheErrorsTheyMeasure)
{
    // The fixed seed makes a failing trial repeatable with the same standard library. All trials
    // share one generator, so adding or removing a draw changes every curve after it.
    std::mt19937 rng (20261229);
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    for (int trial = 0; trial < 60; ++trial)
    {
        SCOPED_TRACE (trial);
        // Gives 3 to 202 points; at least 3, so no trial takes the early return for short curves.
        const int count = 3 + (int) (unit (rng) * 200);
        std::vector<double> times;
        for (int i = 0; i < count; ++i)
            times.push_back (unit (rng));
        // Curve points must be in time order, so the times are sorted before values are attached.
        std::sort (times.begin(), times.end());
        std::vector<PitchPoint> points;
        double v = 0.0;
        for (const double t : times)
        {
            // A random walk with steps of at most 0.75 semitone, so neighbouring values stay
            // related.
            v += (unit (rng) - 0.5) * 1.5;
            auto p = pt (t, v);
            if (unit (rng) < 0.2)
                p.handleOutX = 0.01 * unit (rng), p.handleOutY = unit (rng) - 0.5, p.handleInX = -0.01 * unit (rng), p.handleInY = unit (rng) - 0.5;
            points.push_back (p);
        }
        PitchSimplifySettings s;
        // The switches repeat with periods 4 (mode and curve fit together), 3 and 5. As 4 * 3 * 5
        // = 60, the 60 trials meet each combination at least once; trial 0 has the fit, the snap
        // and the quantizer all on in mode 0.
        s.mode = trial % 2;
        s.strength = unit (rng);
        s.curveFit = (trial / 2) % 2 == 0;
        s.snapReachBeats = trial % 3 == 0 ? 0.1 : 0.0;
        s.quantizeStep = trial % 5 == 0 ? 0.5 : 0.0;
        const auto note = noteWith (points, unit (rng) * 4.0, 0.5 + unit (rng) * 3.0);
        PitchSimplifyStats stats;
        // No reducer is passed, so the default one runs here.
        const auto out = simplifyNotes (note, s, &stats);
        ASSERT_FALSE (out.empty());
        EXPECT_TRUE (std::is_sorted (out.begin(), out.end(), [] (const PitchPoint& a, const PitchPoint& b) { return a.time < b.time; }));
        EXPECT_EQ (out.front().time, points.front().time);
        EXPECT_EQ (out.back().time, points.back().time);
        EXPECT_EQ (stats.pointsBefore, count);
        EXPECT_EQ (stats.pointsAfter, (int) out.size());
        double largest = 0.0, squares = 0.0;
        // 513 samples, both edges of the note included, hence the division by 513 below. The
        // positions must match those of the simplifier's report or the figures drift apart. A
        // single sample off by 0.02 semitone, with the rest exact, gives a maximum of 2 cents and
        // an RMS of about 0.088.
        for (int k = 0; k <= 512; ++k)
        {
            const double e = std::abs (evaluatePitchPoints (points, k / 512.0) - evaluatePitchPoints (out, k / 512.0));
            largest = std::max (largest, e);
            squares += e * e;
        }
        EXPECT_NEAR (stats.maxErrorCents, 100.0 * largest, 1e-6);
        EXPECT_NEAR (stats.rmsErrorCents, 100.0 * std::sqrt (squares / 513.0), 1e-6);
    }
}

TEST (PitchSimplifyNotes, TheTakeToolsGetTheValuesTheStrengthGives)
{
    PitchSimplifySettings s;
    s.strength = 0.5;
    s.snapGridBeats = 0.125;
    s.snapReachBeats = 0.06;
    // The points are left empty because only the note's start and length are read into the
    // parameters checked here.
    const auto note = noteWith ({}, 3.0, 2.5);
    const auto r = pitchSimplifyReduceParams (s, note);
    EXPECT_DOUBLE_EQ (r.levelSpread, 0.07);
    EXPECT_DOUBLE_EQ (r.minProminence, 0.21);
    // Compared with the shared tolerance function rather than a number, so retuning that curve
    // does not break this test, while the literal values around it would need updating.
    EXPECT_DOUBLE_EQ (r.tolerance, pitchSimplifyTolerance (0.5));
    EXPECT_DOUBLE_EQ (r.gridBeats, 0.125);
    EXPECT_DOUBLE_EQ (r.minGapBeats, 0.04);
    EXPECT_DOUBLE_EQ (r.noteStart, 3.0);
    EXPECT_DOUBLE_EQ (r.noteLength, 2.5);
    auto p = pitchSimplifyPolishParams (s);
    EXPECT_DOUBLE_EQ (p.snapFraction, 0.0) << "no quantize weight without levels only";
    EXPECT_DOUBLE_EQ (p.pitchStep, 1.0);
    EXPECT_DOUBLE_EQ (p.fitRmsFloor, 0.2);
    EXPECT_DOUBLE_EQ (p.peakProminence, 0.8);
    EXPECT_DOUBLE_EQ (p.fitMaxError, 0.28);
    // Follows snapReachBeats, so the polisher's onset snap has the same reach as the time snap.
    EXPECT_DOUBLE_EQ (p.onsetSnapMaxBeats, 0.06);
    // A step of about 0.63 semitone with an offset checks that a scale of uneven fractions reaches
    // the polisher unrounded. Together with levelsOnly it raises the snap weight from 0 to 0.5.
    s.quantizeStep = 12.0 / 19.0;
    s.quantizeOffset = 0.4;
    s.levelsOnly = true;
    p = pitchSimplifyPolishParams (s);
    EXPECT_DOUBLE_EQ (p.snapFraction, 0.5);
    EXPECT_DOUBLE_EQ (p.pitchStep, 12.0 / 19.0);
    EXPECT_DOUBLE_EQ (p.pitchOffset, 0.4);
}
