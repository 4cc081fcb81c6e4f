/*
 * Pins down the numeric behaviour of the pitch, unit and envelope curve evaluators, then of the
 * note and CC lane lookups that choose which curve to read. Straight curves are compared with
 * values worked out by hand, held in tables that feed parameterised tests. Curves with handles are
 * compared with an independent bisection solver, using a wider tolerance because the evaluators'
 * solve is approximate. The lookup tests add what happens around a curve: mapping beats to a
 * fraction of the note, clamping, neutral values, and generated LFO curves taking precedence over
 * drawn points. Two tests also require that evaluation allocates no memory. Each test builds its
 * own data, so none depends on another having run.
 */
#include "model/CCAutomationLane.h"
#include "model/CurveEvaluation.h"
#include "model/NoteData.h"
#include "support/AllocationGuard.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace
{
    // Leaves the handles at their PitchPoint defaults, so two such points form a straight segment.
    // Tests that need a bend set the handle fields afterwards.
    PitchPoint pt (double time, double value, bool autoEnd = false)
    {
        PitchPoint p;
        p.time = time;
        p.value = value;
        p.autoEndPoint = autoEnd;
        return p;
    }

    // Reference for a Bezier segment: solves the x curve by bisection to full precision instead of
    // the evaluators' bounded Newton steps, so the two agree only when the evaluator is right.
    double referenceBezier (double u, double x1, double x2, double y0, double y1, double y2, double y3)
    {
        // The end points are fixed at x = 0 and x = 1, so the first Bernstein term vanishes and
        // the last one has no factor.
        auto x = [&] (double s) { return 3 * (1 - s) * (1 - s) * s * x1 + 3 * (1 - s) * s * s * x2 + s * s * s; };
        // Bisection needs x(s) to rise from 0 to 1 without turning back, which holds while x1 and
        // x2 are within 0..1. Callers must therefore pass handles that are already clamped.
        double lo = 0.0, hi = 1.0;
        // Far more halvings than a double can resolve for the values used here, so the error left
        // in s is negligible beside the 2e-3 the tests allow.
        for (int i = 0; i < 200; ++i)
        {
            const double mid = 0.5 * (lo + hi);
            (x (mid) < u ? lo : hi) = mid;
        }
        const double s = 0.5 * (lo + hi);
        return std::pow (1 - s, 3) * y0 + 3 * std::pow (1 - s, 2) * s * y1 + 3 * (1 - s) * s * s * y2 + s * s * s * y3;
    }

    // One row shared by the three table suites. The same points can have different expected values
    // in each, because the evaluators differ in ramps, clamping and steps.
    struct CurveCase
    {
        std::string name;
        std::vector<PitchPoint> points;
        double t;
        double expected;
    };

    // GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
    // CurveCase. Without it a failing row would be printed as raw bytes rather than by name.
    void PrintTo (const CurveCase& c, std::ostream* os)
    {
        *os << c.name << " @ " << c.t;
    }

    // For results that are exact apart from rounding. Anything that passes through the iterative
    // Bezier solve needs a wider tolerance.
    constexpr double kEps = 1e-9;
} // namespace

// ---- Pitch evaluator ----

class PitchCurveTable : public ::testing::TestWithParam<CurveCase>
{
};

TEST_P (PitchCurveTable, Evaluates)
{
    const auto& c = GetParam();
    EXPECT_NEAR (evaluatePitchPoints (c.points, c.t), c.expected, 1e-6);
}

// Pitch ramps from 0 at time 0 to the first point: with (0.5, 2), t = 0.25 gives 1. That ramp also
// owns the first point's time, so a leading step from 1 to 4 at 0.5 still gives 1 there, whereas
// an inner step gives its right value, 4. A trailing run of auto end points is dropped unless it
// would leave no point at all. Tests are named by index because GoogleTest names cannot hold the
// spaces in the descriptions, so inserting a row renumbers those after it.
INSTANTIATE_TEST_SUITE_P (
    Cases, PitchCurveTable,
    ::testing::Values (
        CurveCase{"empty is flat", {}, 0.3, 0.0},
        CurveCase{"ramp from zero to a late first point", {pt (0.5, 2)}, 0.25, 1.0},
        CurveCase{"ramp starts at zero", {pt (0.5, 2)}, 0.0, 0.0},
        CurveCase{"ramp reaches the first point", {pt (0.5, 2)}, 0.5, 2.0},
        CurveCase{"holds after the last point", {pt (0.5, 2)}, 0.75, 2.0},
        CurveCase{"time before the note start stays at zero", {pt (0.5, 2)}, -0.5, 0.0},
        CurveCase{"no ramp below 0.0001 at t=0", {pt (0.00005, 3)}, 0.0, 3.0},
        CurveCase{"no ramp below 0.0001 at the point", {pt (0.00005, 3)}, 0.00005, 3.0},
        CurveCase{"trailing auto end point ignored", {pt (0, 0), pt (1, 5, true)}, 0.5, 0.0},
        CurveCase{"trailing auto end point ignored at the end", {pt (0, 0), pt (1, 5, true)}, 1.0, 0.0},
        CurveCase{"whole trailing run ignored", {pt (0, 1), pt (0.5, 5, true), pt (1, 7, true)}, 0.75, 1.0},
        CurveCase{"single auto end point still counts", {pt (0.5, 2, true)}, 0.75, 2.0},
        CurveCase{"single auto end point still ramps", {pt (0.5, 2, true)}, 0.25, 1.0},
        CurveCase{"auto point inside the curve counts", {pt (0, 0), pt (0.5, 2, true), pt (1, 4)}, 0.75, 3.0},
        CurveCase{"straight segment is a lerp", {pt (0, 0), pt (1, 10)}, 0.3, 3.0},
        CurveCase{"straight inner segment", {pt (0.2, 1), pt (0.6, 3)}, 0.4, 2.0},
        CurveCase{"ramp before a later first point", {pt (0.2, 1), pt (0.6, 3)}, 0.1, 0.5},
        CurveCase{"leading step approaches the first value", {pt (0.5, 1), pt (0.5, 4), pt (1, 4)}, 0.4999, 0.9998},
        CurveCase{"leading step at its time takes the ramp end", {pt (0.5, 1), pt (0.5, 4), pt (1, 4)}, 0.5, 1.0},
        CurveCase{"leading step just after its time", {pt (0.5, 1), pt (0.5, 4), pt (1, 4)}, 0.5001, 4.0},
        CurveCase{"leading step later on", {pt (0.5, 1), pt (0.5, 4), pt (1, 4)}, 0.75, 4.0},
        CurveCase{
            "inner step takes the right value at its time", {pt (0, 0), pt (0.5, 1), pt (0.5, 4), pt (1, 6)}, 0.5, 4.0},
        CurveCase{"inner step before its time", {pt (0, 0), pt (0.5, 1), pt (0.5, 4), pt (1, 6)}, 0.25, 0.5},
        CurveCase{"inner step after its time", {pt (0, 0), pt (0.5, 1), pt (0.5, 4), pt (1, 6)}, 0.75, 5.0},
        CurveCase{"segment shorter than 0.0001 is a step",
                  {pt (0, 1), pt (0.5, 2), pt (0.50005, 8), pt (1, 8)},
                  0.50002,
                  2.0},
        CurveCase{"last point exactly", {pt (0, 0), pt (0.4, 2), pt (0.8, -3)}, 0.8, -3.0},
        CurveCase{"negative values", {pt (0, 0), pt (0.4, 2), pt (0.8, -3)}, 0.6, -0.5}),
    [] (const auto& info) { return "case" + std::to_string (info.index); });

// Every ordered comparison with NaN is false, so a NaN time can fall through range checks and
// segment searches alike. Only a finite result is required; which value comes back is left open.
TEST (PitchCurve, NaNTimeGivesAFiniteValue)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE (std::isfinite (evaluatePitchPoints (std::vector{pt (0.5, 2), pt (1, 3)}, nan)));
    EXPECT_TRUE (std::isfinite (evaluateUnitCurve (std::vector{pt (0.5, 0.2), pt (1, 0.3)}, nan)));
    EXPECT_TRUE (std::isfinite (evaluateEnvelopeCurve (std::vector{pt (0.5, 2), pt (1, 3)}, nan)));
}

// ---- Bezier segments ----

TEST (BezierSegment, CubicBezierEndsAndMidpoint)
{
    // At s = 0.5 the weights are 1/8, 3/8, 3/8 and 1/8, so {0, 1, 2, 3} gives (0 + 3 + 6 + 3) / 8
    // = 1.5. The constant set {1, 1, 1, 1} shows that the weights sum to one at the checked
    // positions.
    for (const auto& p : std::vector<std::vector<double>>{{0, 1, 2, 3}, {-2, 5, 0.5, 4}, {1, 1, 1, 1}})
    {
        EXPECT_NEAR (cubicBezier (0.0, p[0], p[1], p[2], p[3]), p[0], kEps);
        EXPECT_NEAR (cubicBezier (1.0, p[0], p[1], p[2], p[3]), p[3], kEps);
        EXPECT_NEAR (cubicBezier (0.5, p[0], p[1], p[2], p[3]), (p[0] + 3 * p[1] + 3 * p[2] + p[3]) / 8.0, kEps);
    }
}

TEST (BezierSegment, OutgoingHandleBendsAboveTheLineAndMeetsBothEnds)
{
    // Segment from (0.2, 0) to (0.6, 1): dt = 0.4, handle out x = 0.25 dt, y = 1.
    PitchPoint a = pt (0.2, 0.0), b = pt (0.6, 1.0);
    // Handles are offsets from their own point in the curve's time unit, not fractions of the
    // segment: 0.1 / 0.4 gives the normalised 0.25 used below.
    a.handleOutX = 0.1;
    a.handleOutY = 1.0;
    const std::vector points{a, b};

    EXPECT_NEAR (evaluatePitchPoints (points, 0.2), 0.0, 1e-9);
    EXPECT_NEAR (evaluatePitchPoints (points, 0.6), 1.0, 1e-9);
    // Calling the segment directly goes without the evaluator's handling of point times, so the
    // end only has to match to 1e-3.
    EXPECT_NEAR (evaluateSegment (a, b, 0.6), 1.0, 1e-3);

    // Samples run from u = 0.05 to 0.95. The ends are left out because the curve meets the line
    // there and could not clear the 1e-3 margin.
    for (double t = 0.22; t < 0.59; t += 0.04)
    {
        const double u = (t - 0.2) / 0.4;
        const double value = evaluatePitchPoints (points, t);
        EXPECT_GT (value, u + 1e-3) << "t=" << t;
        // The Newton solve stops at |X(s) - u| < 1e-4, so a small difference from the exact curve remains.
        EXPECT_NEAR (value, referenceBezier (u, 0.25, 1.0, 0.0, 1.0, 1.0, 1.0), 2e-3) << "t=" << t;
        // The three evaluators must agree on this segment: the values stay within 0..1, so the
        // unit clamp changes nothing, and all samples lie after the first point, so the pitch ramp
        // plays no part.
        EXPECT_NEAR (evaluateUnitCurve (points, t), value, 1e-12) << "t=" << t;
        EXPECT_NEAR (evaluateEnvelopeCurve (points, t), value, 1e-12) << "t=" << t;
    }
}

TEST (BezierSegment, HandlesAreClampedToTheSegment)
{
    struct Case
    {
        double outX, outY, inX, inY;
        double x1, x2; // normalised handles after clamping
    };
    // Only x is clamped. The out handle starts at 0 and the in handle at 1, so an inX of 3 becomes
    // 4 and is clamped to 1, while -4 becomes -3 and is clamped to 0. The y offsets are added to
    // the point values unchanged: in the first row y1 = 1 + 2 = 3.
    const std::vector<Case> cases{
        {5.0, 2.0, -0.5, 0.0, 1.0, 0.5},   // out handle far beyond the segment
        {0.5, 1.0, 3.0, -1.0, 0.5, 1.0},   // in handle pointing the wrong way
        {-1.0, 0.5, -4.0, 0.5, 0.0, 0.0},  // both beyond the other side
        {0.0, 0.0, -0.25, 2.0, 0.0, 0.75}, // only the incoming handle
    };
    for (const auto& c : cases)
    {
        PitchPoint a = pt (0.0, 1.0), b = pt (1.0, 3.0);
        a.handleOutX = c.outX;
        a.handleOutY = c.outY;
        b.handleInX = c.inX;
        b.handleInY = c.inY;
        // A segment of length 1 starting at time 0 makes the time passed in equal to the fraction
        // u that the reference expects.
        for (double u : {0.1, 0.35, 0.6, 0.9})
            EXPECT_NEAR (evaluateSegment (a, b, u),
                         referenceBezier (u, c.x1, c.x2, 1.0, 1.0 + c.outY, 3.0 + c.inY, 3.0), 2e-3)
                << "outX=" << c.outX << " inX=" << c.inX << " u=" << u;
    }
}

TEST (BezierSegment, NaNHandleIsNotStraight)
{
    PitchPoint a = pt (0.0, 0.0), b = pt (1.0, 1.0);
    b.handleInX = std::numeric_limits<double>::quiet_NaN();
    // The NaN x handle is clamped away; the curve is solved as a Bezier with x2 = 0, not lerped.
    EXPECT_NEAR (evaluateSegment (a, b, 0.3), referenceBezier (0.3, 0.0, 0.0, 0.0, 0.0, 1.0, 1.0), 2e-3);
    // Guards against the NaN handle being taken for no handle. With both x handles at 0, x(s) =
    // s^3, so u = 0.3 gives s of about 0.669 and a value near 0.744, far from the lerp's 0.3.
    EXPECT_GT (std::abs (evaluateSegment (a, b, 0.3) - 0.3), 1e-3);
}

TEST (PitchCurve, RampToAFirstPointWithAnIncomingHandle)
{
    PitchPoint first = pt (0.5, 2.0);
    first.handleInX = -0.25;
    first.handleInY = 0.5;
    const std::vector points{first, pt (1.0, 2.0)};
    for (double t : {0.1, 0.25, 0.4})
    {
        // The ramp is a segment from an implied (0, 0) with no outgoing handle. The incoming
        // handle normalises to (0.5 - 0.25) / 0.5 = 0.5, and its height is 2 + 0.5 = 2.5.
        const double expected = referenceBezier (t / 0.5, 0.0, 0.5, 0.0, 0.0, 2.5, 2.0);
        EXPECT_NEAR (evaluatePitchPoints (points, t), expected, 2e-3) << t;
        // Tests the reference rather than the evaluator: if the bend were smaller than the 2e-3
        // tolerance, a plain straight ramp would pass the check above.
        EXPECT_GT (std::abs (expected - t / 0.5 * 2.0), 1e-2) << "the handle must change the ramp at " << t;
    }
    EXPECT_NEAR (evaluatePitchPoints (points, 0.5), 2.0, 1e-9);
}

// ---- Unit and envelope evaluators ----

class UnitCurveTable : public ::testing::TestWithParam<CurveCase>
{
};

TEST_P (UnitCurveTable, Evaluates)
{
    const auto& c = GetParam();
    EXPECT_NEAR (evaluateUnitCurve (c.points, c.t), c.expected, 1e-9);
}

// Unlike pitch, this curve holds the first value before the first point and keeps trailing auto
// end points: the last row gives 0.4, where skipping would give 0.2. Clamping to 0..1 comes after
// interpolation. From -0.2 to 0.4, t = 0.1 gives -0.14 and so 0, while t = 0.75 gives 0.25;
// clamping the points first would give 0.3.
INSTANTIATE_TEST_SUITE_P (
    Cases, UnitCurveTable,
    ::testing::Values (CurveCase{"empty is centre", {}, 0.4, 0.5},
                       CurveCase{"holds the first value", {pt (0.2, 0.3), pt (0.8, 0.9)}, 0.0, 0.3},
                       CurveCase{"no ramp before the first point", {pt (0.5, 0.7)}, 0.1, 0.7},
                       CurveCase{"holds the last value", {pt (0.2, 0.3), pt (0.8, 0.9)}, 1.0, 0.9},
                       CurveCase{"lerp inside", {pt (0.2, 0.3), pt (0.8, 0.9)}, 0.5, 0.6},
                       CurveCase{"clamped above", {pt (0.5, 1.3)}, 0.5, 1.0},
                       CurveCase{"clamped below inside a segment", {pt (0, -0.2), pt (1, 0.4)}, 0.1, 0.0},
                       CurveCase{"unclamped part of that segment", {pt (0, -0.2), pt (1, 0.4)}, 0.75, 0.25},
                       CurveCase{"step takes the right value at its time",
                                 {pt (0, 0.2), pt (0.5, 0.2), pt (0.5, 0.8), pt (1, 0.8)},
                                 0.5,
                                 0.8},
                       CurveCase{"auto end points are not skipped", {pt (0, 0.2), pt (1, 0.6, true)}, 0.5, 0.4}),
    [] (const auto& info) { return "case" + std::to_string (info.index); });

// A separate fixture type is needed because GoogleTest ties each table of parameters to a suite,
// and these rows are only right for the envelope evaluator.
class EnvelopeCurveTable : public ::testing::TestWithParam<CurveCase>
{
};

TEST_P (EnvelopeCurveTable, Evaluates)
{
    const auto& c = GetParam();
    EXPECT_NEAR (evaluateEnvelopeCurve (c.points, c.t), c.expected, 1e-9);
}

// Values are not clamped, so factors above one survive: 1 to 4 over 0..0.5 gives 2.5 at 0.25. At
// the exact time of a step this evaluator returns the left value, 1, where the unit and pitch
// evaluators return the right one. Code that swaps one evaluator for another would shift the jump.
INSTANTIATE_TEST_SUITE_P (
    Cases, EnvelopeCurveTable,
    ::testing::Values (
        CurveCase{"empty is zero", {}, 0.4, 0.0}, CurveCase{"before the first point", {pt (0.2, 0.5)}, 0.0, 0.5},
        CurveCase{"after the last point", {pt (0.2, 0.5), pt (0.6, 1.5)}, 0.9, 1.5},
        CurveCase{"lerp, not clamped", {pt (0, 2), pt (1, 4)}, 0.25, 2.5},
        CurveCase{"rate factor above one", {pt (0, 1), pt (0.5, 4), pt (1, 0.01)}, 0.25, 2.5},
        CurveCase{"step: the first matching segment wins", {pt (0, 1), pt (0.5, 1), pt (0.5, 3), pt (1, 3)}, 0.5, 1.0},
        CurveCase{"step: after its time", {pt (0, 1), pt (0.5, 1), pt (0.5, 3), pt (1, 3)}, 0.6, 3.0},
        CurveCase{"short segment is a step", {pt (0, 1), pt (0.5, 2), pt (0.50005, 8), pt (1, 8)}, 0.50002, 2.0}),
    [] (const auto& info) { return "case" + std::to_string (info.index); });

TEST (CurveEvaluation, EvaluatorsDoNotAllocate)
{
    // The points are chosen so one sweep meets a Bezier segment, a step at 0.5 and a trailing auto
    // end point, along with times before and after the curve.
    PitchPoint a = pt (0.1, 0.2);
    a.handleOutX = 0.1;
    a.handleOutY = 0.3;
    const std::vector points{a, pt (0.5, 0.9), pt (0.5, 0.1), pt (1.0, 0.6, true)};
    // Adding up the results gives the calls a visible use, so the optimiser cannot simply drop
    // them. The vector is built beforehand to keep its own allocation out of the guarded block.
    double sink = 0.0;
    EXPECT_NO_ALLOCATION ({
        for (double t = -0.1; t <= 1.1; t += 0.01)
            sink += evaluatePitchPoints (points, t) + evaluateUnitCurve (points, t) + evaluateEnvelopeCurve (points, t);
    });
    EXPECT_TRUE (std::isfinite (sink));
}

// ---- Per-note lookups ----

namespace
{
    // referenceStartBeat keeps its default, with which curves are measured from startBeat.
    NoteData noteAt (double start, double length)
    {
        NoteData n;
        n.startBeat = start;
        n.lengthBeats = length;
        return n;
    }

    // The start, end and generated point times are all fractions of the whole note. Point times
    // are not relative to the LFO's start, so a curve for 0.25..0.75 begins with a point at 0.25.
    PitchLfo pitchLfo (double start, double end, std::vector<PitchPoint> generated)
    {
        PitchLfo l;
        l.startTime = start;
        l.endTime = end;
        l.generatedPoints = std::move (generated);
        return l;
    }

    // Lane 0 is read by the pressure lookup, 1 by slide and 2 by pan. Times follow the same note
    // fractions as in pitchLfo.
    ExprLfo exprLfo (int lane, double start, double end, std::vector<PitchPoint> generated)
    {
        ExprLfo l;
        l.lane = lane;
        l.startTime = start;
        l.endTime = end;
        l.generatedPoints = std::move (generated);
        return l;
    }
} // namespace

TEST (NoteCurves, EmptyExpressionLanesGiveTheirNeutralValues)
{
    NoteData n = noteAt (1.0, 2.0);
    for (double beat : {0.0, 1.0, 2.0, 3.0, 10.0})
    {
        EXPECT_EQ (n.pressureAt (beat), 1.0);
        EXPECT_EQ (n.slideAt (beat), 0.5);
        EXPECT_EQ (n.panAt (beat), 0.5);
    }

    // Any expression LFO, even on another lane, makes an empty lane evaluate as an empty curve.
    n.exprLfos.push_back (exprLfo (1, 0.0, 1.0, {pt (0, 0.9), pt (1, 0.9)}));
    // Pressure drops from its neutral 1.0 to 0.5, the unit curve's value for no points, although
    // the LFO belongs to slide. Slide itself reads the generated 0.9 at u = (2 - 1) / 2 = 0.5.
    EXPECT_EQ (n.pressureAt (2.0), 0.5);
    EXPECT_NEAR (n.slideAt (2.0), 0.9, kEps);
    EXPECT_EQ (n.panAt (2.0), 0.5);
}

TEST (NoteCurves, BeatsMapToTheNoteAndClamp)
{
    NoteData n = noteAt (2.0, 2.0);
    n.pitchPoints = {pt (0, 0), pt (1, 4)};
    n.pressurePoints = {pt (0, 0.2), pt (1, 0.6)};
    n.slidePoints = {pt (0, 1.0), pt (1, 0.0)};
    n.panPoints = {pt (0, 0.0), pt (1, 1.0)};

    struct Case
    {
        double beat, pitch, pressure, slide, pan;
    };
    // The fraction is (beat - 2) / 2, clamped to 0..1. Beat 3.5 gives 0.75, hence pitch 4 * 0.75 =
    // 3 and pressure 0.2 + 0.75 * 0.4 = 0.5. Beats outside the note read the nearer end.
    for (const auto& c : std::vector<Case>{{1.0, 0.0, 0.2, 1.0, 0.0},
                                           {2.0, 0.0, 0.2, 1.0, 0.0},
                                           {3.0, 2.0, 0.4, 0.5, 0.5},
                                           {3.5, 3.0, 0.5, 0.25, 0.75},
                                           {4.0, 4.0, 0.6, 0.0, 1.0},
                                           {9.0, 4.0, 0.6, 0.0, 1.0}})
    {
        EXPECT_NEAR (n.pitchOffsetAt (c.beat), c.pitch, kEps) << c.beat;
        EXPECT_NEAR (n.pressureAt (c.beat), c.pressure, kEps) << c.beat;
        EXPECT_NEAR (n.slideAt (c.beat), c.slide, kEps) << c.beat;
        EXPECT_NEAR (n.panAt (c.beat), c.pan, kEps) << c.beat;
    }
}

TEST (NoteCurves, ReferenceStartBeatMovesTheCurveOrigin)
{
    NoteData n = noteAt (3.0, 4.0);
    n.referenceStartBeat = 2.0;
    n.pitchPoints = {pt (0, 0), pt (1, 8)};
    n.pressurePoints = {pt (0, 0), pt (1, 1)};
    EXPECT_NEAR (n.pitchOffsetAt (3.0), 2.0, kEps); // u = 1/4, not 0
    EXPECT_NEAR (n.pressureAt (3.0), 0.25, kEps);

    // The origin moves to beat 0, so u = 3 / 4 and the pitch is 6.
    n.referenceStartBeat = 0.0; // zero counts as set
    EXPECT_NEAR (n.pitchOffsetAt (3.0), 6.0, kEps);

    // A negative value means unset, so the origin falls back to startBeat and u = 0. Taken
    // literally, -1 would give u = 4 / 4 and a pitch of 8.
    n.referenceStartBeat = -1.0;
    EXPECT_NEAR (n.pitchOffsetAt (3.0), 0.0, kEps);
}

TEST (NoteCurves, TooShortNotesDoNotDivideByTheirLength)
{
    // Covers a tiny, a zero and a negative length, since a check for zero alone would let the
    // other two reach the division.
    for (double length : {0.00005, 0.0, -1.0})
    {
        NoteData n = noteAt (1.0, length);
        n.pitchPoints = {pt (0, 3), pt (1, 5)};
        n.pressurePoints = {pt (0, 0.2), pt (1, 0.8)};
        n.slidePoints = {pt (0, 0.3), pt (1, 0.9)};
        n.panPoints = {pt (0, 0.1), pt (1, 0.7)};
        for (double beat : {0.5, 1.0, 1.00001, 2.0})
        {
            // Pitch falls back to no offset at all, not to its first point's 3, whereas the
            // expression lanes do read their first point.
            EXPECT_EQ (n.pitchOffsetAt (beat), 0.0) << length;
            // Read at the note's start.
            EXPECT_NEAR (n.pressureAt (beat), 0.2, kEps) << length;
            EXPECT_NEAR (n.slideAt (beat), 0.3, kEps) << length;
            EXPECT_NEAR (n.panAt (beat), 0.1, kEps) << length;
        }
    }
}

TEST (NoteCurves, PitchLfoOverridesOnlyWhereItHasAGeneratedCurve)
{
    NoteData n = noteAt (0.0, 1.0);
    n.pitchPoints = {pt (0, 1), pt (1, 1)};
    n.pitchLfos.push_back (pitchLfo (0.1, 0.2, {})); // empty: never overrides
    n.pitchLfos.push_back (pitchLfo (0.25, 0.75, {pt (0.25, 1), pt (0.5, 3), pt (0.75, 1)}));
    n.pitchLfos.push_back (pitchLfo (0.5, 0.9, {pt (0.5, -7), pt (0.9, -7)})); // overlapped: the first wins

    struct Case
    {
        double u, expected;
    };
    // Both ends of an LFO's range are included: at 0.75 two LFOs apply and the earlier in the list
    // gives 1, not -7. At 0.375 the curve is halfway from 1 to 3, giving 2. At 0.15 the only LFO
    // in range has no curve, so the note's own points are used. The fractions -3 and 3 clamp to
    // the note's ends, outside every LFO.
    for (const auto& c : std::vector<Case>{{0.15, 1.0},
                                           {0.25, 1.0},
                                           {0.375, 2.0},
                                           {0.5, 3.0},
                                           {0.75, 1.0},
                                           {0.8, -7.0},
                                           {0.95, 1.0},
                                           {-3.0, 1.0},
                                           {3.0, 1.0}})
    {
        EXPECT_NEAR (n.pitchOffsetAtFraction (c.u), c.expected, kEps) << c.u;
        // The note starts at 0 and is one beat long, so beat and fraction are the same number and
        // both lookups must agree.
        EXPECT_NEAR (n.pitchOffsetAt (c.u), c.expected, kEps) << c.u;
    }
}

TEST (NoteCurves, ExpressionLfoOverridesItsOwnLane)
{
    NoteData n = noteAt (0.0, 2.0);
    n.pressurePoints = {pt (0, 0.8), pt (1, 0.8)};
    n.slidePoints = {pt (0, 0.3), pt (1, 0.3)};
    n.panPoints = {pt (0, 0.5), pt (1, 0.5)};
    n.exprLfos.push_back (exprLfo (1, 0.0, 0.5, {pt (0, 0.1), pt (0.5, 0.6)}));
    n.exprLfos.push_back (exprLfo (2, 0.5, 1.0, {}));
    n.exprLfos.push_back (exprLfo (0, 0.5, 1.0, {pt (0.5, 0.2), pt (1.0, 1.4)}));

    // Halfway through the LFO's 0..0.5 range: 0.1 + 0.5 * 0.5 = 0.35.
    EXPECT_NEAR (n.slideAt (0.5), 0.35, kEps); // u = 0.25 inside the slide LFO
    EXPECT_NEAR (n.slideAt (1.5), 0.3, kEps);  // outside it
    EXPECT_NEAR (n.pressureAt (0.5), 0.8, kEps);
    EXPECT_NEAR (n.pressureAt (1.25), 0.5, kEps); // u = 0.625: 0.2 + 0.25 * 1.2
    // At u = 0.95 the line reaches 0.2 + 0.9 * 1.2 = 1.28, so the unit clamp applies to generated
    // curves as well as drawn ones.
    EXPECT_NEAR (n.pressureAt (1.9), 1.0, kEps);  // generated curve clamped
    EXPECT_NEAR (n.panAt (1.5), 0.5, kEps);       // empty generated curve does not override
}

TEST (NoteCurves, PitchSpanLinearity)
{
    // t0 and t1 are note fractions, and tolerance is the largest distance, in pitch units, that an
    // inner point may lie from the straight line between the span's ends.
    struct Case
    {
        std::string name;
        std::vector<PitchPoint> points;
        std::vector<PitchLfo> lfos;
        double t0, t1, tolerance;
        bool expected;
    };

    // A handle matters only if it shapes the curve inside the span. These points put one on an
    // inner point, then on the inward and outward side of each end. Setting just one coordinate is
    // enough to count as a bend.
    PitchPoint bentInner = pt (0.5, 2.0);
    bentInner.handleInX = -0.1;
    PitchPoint outAtStart = pt (0.0, 0.0);
    outAtStart.handleOutY = 0.5;
    PitchPoint inAtStart = pt (0.0, 0.0);
    inAtStart.handleInY = 0.5;
    PitchPoint inAtEnd = pt (1.0, 4.0);
    inAtEnd.handleInY = 0.5;
    PitchPoint outAtEnd = pt (1.0, 4.0);
    outAtEnd.handleOutY = 0.5;
    const double nan = std::numeric_limits<double>::quiet_NaN();

    // The line from 0 to 4 passes through 2 at the middle, so an inner value of 3 is 1 off: too
    // far for 0.005, fine for 1.5. A NaN distance must fail, although "distance > tolerance" is
    // false for NaN. An LFO with a curve spoils the span only when the two truly overlap, so
    // meeting at 0.5 is allowed.
    const std::vector<Case> cases{
        {"no points", {}, {}, 0.0, 1.0, 0.005, true},
        {"straight line", {pt (0, 0), pt (1, 4)}, {}, 0.2, 0.8, 0.005, true},
        {"inner point off the line", {pt (0, 0), pt (0.5, 3), pt (1, 4)}, {}, 0.0, 1.0, 0.005, false},
        {"inner point within a wide tolerance", {pt (0, 0), pt (0.5, 3), pt (1, 4)}, {}, 0.0, 1.0, 1.5, true},
        {"inner point within tolerance", {pt (0, 0), pt (0.5, 2.003), pt (1, 4)}, {}, 0.0, 1.0, 0.005, true},
        {"inner point with a handle", {pt (0, 0), bentInner, pt (1, 4)}, {}, 0.0, 1.0, 0.005, false},
        {"bend leaving the start", {outAtStart, pt (1, 4)}, {}, 0.0, 1.0, 0.005, false},
        {"incoming handle at the start is outside", {inAtStart, pt (1, 4)}, {}, 0.0, 1.0, 0.005, true},
        {"bend entering the end", {pt (0, 0), inAtEnd}, {}, 0.0, 1.0, 0.005, false},
        {"outgoing handle at the end is outside", {pt (0, 0), outAtEnd}, {}, 0.0, 1.0, 0.005, true},
        {"step between the ends", {pt (0, 0), pt (0.5, 0), pt (0.5, 4), pt (1, 4)}, {}, 0.0, 1.0, 0.005, false},
        {"NaN value inside fails", {pt (0, 0), pt (0.5, nan), pt (1, 4)}, {}, 0.0, 1.0, 0.005, false},
        {"overlapping LFO curve",
         {pt (0, 0), pt (1, 4)},
         {pitchLfo (0.4, 0.6, {pt (0.4, 0), pt (0.6, 1)})},
         0.0,
         0.5,
         0.005,
         false},
        {"LFO curve outside the span",
         {pt (0, 0), pt (1, 4)},
         {pitchLfo (0.8, 1.0, {pt (0.8, 0)})},
         0.0,
         0.5,
         0.005,
         true},
        {"LFO touching the span end",
         {pt (0, 0), pt (1, 4)},
         {pitchLfo (0.5, 1.0, {pt (0.5, 0)})},
         0.0,
         0.5,
         0.005,
         true},
        {"LFO without a curve", {pt (0, 0), pt (1, 4)}, {pitchLfo (0.0, 1.0, {})}, 0.0, 1.0, 0.005, true},
        {"empty span", {pt (0, 0), pt (0.5, 2), pt (1, 4)}, {}, 0.5, 0.5, 0.005, true},
    };

    for (const auto& c : cases)
    {
        // Start and length stay at their defaults because the span is already given in note
        // fractions.
        NoteData n;
        n.pitchPoints = c.points;
        n.pitchLfos = c.lfos;
        EXPECT_EQ (n.isPitchSpanLinear (c.t0, c.t1, c.tolerance), c.expected) << c.name;
    }
}

TEST (NoteCurves, LookupsDoNotAllocate)
{
    // The sweep runs past both ends of the note and through LFOs on pitch and slide, so clamped,
    // drawn, generated and empty curves are all read under the guard.
    NoteData n = noteAt (0.0, 2.0);
    n.pitchPoints = {pt (0, 0), pt (1, 2)};
    n.pitchLfos.push_back (pitchLfo (0.2, 0.4, {pt (0.2, 0), pt (0.4, 1)}));
    n.exprLfos.push_back (exprLfo (1, 0.2, 0.4, {pt (0.2, 0), pt (0.4, 1)}));
    double sink = 0.0;
    EXPECT_NO_ALLOCATION ({
        for (double beat = -0.5; beat < 2.5; beat += 0.05)
            sink += n.pitchOffsetAt (beat) + n.pressureAt (beat) + n.slideAt (beat) + n.panAt (beat);
        sink += n.isPitchSpanLinear (0.0, 1.0, 0.005) ? 1.0 : 0.0;
    });
    EXPECT_TRUE (std::isfinite (sink));
}

// ---- CC lane values ----

TEST (CCLaneValue, DefaultPointsAndLfoOverride)
{
    CCAutomationLane lane;
    EXPECT_EQ (lane.valueAt (3.0), 0.5); // a new lane
    lane.defaultValue = 0.3;
    EXPECT_EQ (lane.valueAt (3.0), 0.3);

    // This LFO covers the whole range and stays first in the list, so the later checks also prove
    // that an LFO without a curve is passed over instead of ending the search.
    CCLaneLfo empty;
    empty.startTime = 0.0;
    empty.endTime = 10.0;
    lane.lfos.push_back (empty);
    EXPECT_EQ (lane.valueAt (3.0), 0.3) << "an LFO without a curve uses the default";

    // Lane times are used as given, not scaled to 0..1 as in a note, so the LFO and its points run
    // from 1 to 3.
    CCLaneLfo lfo;
    lfo.startTime = 1.0;
    lfo.endTime = 3.0;
    lfo.generatedPoints = {pt (1.0, 0.0), pt (3.0, 1.0)};
    lane.lfos.push_back (lfo);
    EXPECT_NEAR (lane.valueAt (2.0), 0.5, kEps);
    // The end time still belongs to the LFO; only after it does the lane return to its default.
    EXPECT_NEAR (lane.valueAt (3.0), 1.0, kEps);
    EXPECT_EQ (lane.valueAt (3.5), 0.3);

    lane.points = {pt (0.0, 0.2), pt (4.0, 0.6)};
    // The lane's own line would give 0.2 + 1.5 * 0.1 = 0.35 here, so 0.25 shows that the LFO still
    // takes precedence once points exist.
    EXPECT_NEAR (lane.valueAt (1.5), 0.25, kEps); // inside the LFO: 0.25 of its line
    EXPECT_NEAR (lane.valueAt (3.5), 0.55, kEps); // the lane's own points
    // After the last point its value is held; the default applies only to a lane without points.
    EXPECT_NEAR (lane.valueAt (8.0), 0.6, kEps);
}
