// The take simplification: the one-shot flag and the modes, geometric tolerances by strength, the
// musical reduction's holds and glides, LFO spans left alone, and the expression lanes' polish
// (rails, short holds, hold limits).
#include "transforms/TakeSimplify.h"

#include "model/CurveEvaluation.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quillotone;

namespace
{
    PitchPoint pt (double t, double v)
    {
        PitchPoint p;
        p.time = t;
        p.value = v;
        return p;
    }
    // Builds a note with the fresh mark set. Without pendingSimplify the simplification would
    // return it unchanged.
    NoteData take (std::vector<PitchPoint> pitch, double lengthBeats = 2.0)
    {
        NoteData n;
        n.lengthBeats = lengthBeats;
        n.pitchPoints = std::move (pitch);
        n.pendingSimplify = true;
        return n;
    }
    // Samples a function evenly from 0 to 1 with both ends included: 50 samples are 1/49 apart and
    // the last lies exactly at 1. It needs at least two samples, because it divides by n - 1.
    std::vector<PitchPoint> sampled (int n, double (*f) (double))
    {
        std::vector<PitchPoint> out;
        for (int i = 0; i < n; ++i)
            out.push_back (pt ((double) i / (n - 1), f ((double) i / (n - 1))));
        return out;
    }
} // namespace

TEST (TakeSimplify, OnlyAFreshTakeIsSimplifiedAndOffOnlyClearsTheFlag)
{
    const auto wiggle = sampled (50, [] (double t) { return 0.3 * std::sin (t * 9.0); });
    auto old = take (wiggle);
    // A note that is already cleaned up. Mode and strength below would reduce it if the mark were
    // set, so the mark alone protects the pitch and the lanes.
    old.pendingSimplify = false;
    old.pressurePoints = wiggle;
    simplifyRecordedTake (old, false, 1, 0.25, 1.0, 1.0, false);
    EXPECT_EQ (old.pitchPoints, wiggle);
    EXPECT_EQ (old.pressurePoints, wiggle) << "lanes included";

    auto off = take (wiggle);
    // Mode 2 is the off mode: it uses up the mark but leaves the curve, so a later call will not
    // simplify this take either.
    simplifyRecordedTake (off, false, 2, 0.25, 1.0, 1.0, false);
    EXPECT_FALSE (off.pendingSimplify);
    EXPECT_EQ (off.pitchPoints, wiggle);
}

TEST (TakeSimplify, GeometricToleranceFollowsTheStrengthAndThreePointsAlwaysGoGeometric)
{
    struct Case
    {
        int mode;
        double strength;
        bool highSample;
        size_t kept;
    };
    // (0, 0), (0.5, 0.01), (1, 0): the middle is 0.01 off the line.
    const Case cases[] = {{1, 0.0, false, 3}, {1, 1.0, false, 2}, {0, 0.0, false, 3}, {0, 1.0, false, 2}, {1, 1.0, true, 3}};
    for (const auto& c : cases)
    {
        auto note = take ({pt (0, 0), pt (0.5, 0.01), pt (1, 0)});
        simplifyRecordedTake (note, c.highSample, c.mode, 0.25, c.strength, 0.5, false);
        EXPECT_EQ (note.pitchPoints.size(), c.kept) << "mode " << c.mode << " strength " << c.strength << " high " << c.highSample;
    }
}

TEST (TakeSimplify, MusicalHoldsBecomeFlatAndSmoothGlidesOneSegment)
{
    MusicalReduceParams p;
    p.noteLength = 2.0;
    p.gridBeats = 0.0;
    // Two points leave nothing to reduce and come back as they are.
    const std::vector<PitchPoint> two {pt (0, 0), pt (1, 1)};
    EXPECT_EQ (reduceCurveMusically (two, p), two);

    auto flat = sampled (100, [] (double) { return 0.4; });
    const auto f = reduceCurveMusically (flat, p);
    ASSERT_EQ (f.size(), 2u);
    EXPECT_NEAR (f[0].value, 0.4, 1e-12);
    EXPECT_FALSE (f[0].hasHandles() || f[1].hasHandles());

    // An S-shaped glide of two semitones over 40 samples (holds tighter than its slow ends).
    const auto s = sampled (40, [] (double t) { return 2.0 * t * t * (3.0 - 2.0 * t); });
    // The S leaves its ends slowly: its first samples are 0, 0.004 and 0.015. A level spread of
    // 0.01 is passed by the third sample, so the ends are not taken for holds.
    p.tolerance = 0.05;
    p.levelSpread = 0.01;
    const auto g = reduceCurveMusically (s, p);
    ASSERT_EQ (g.size(), 2u);
    EXPECT_TRUE (g[0].handlesBroken && g[1].handlesBroken);
    EXPECT_GT (g[0].handleOutX, 0.0);
    // The two points left must still draw the S through their handles. A straight line would fail:
    // at a quarter of the way it gives 0.5, where the S is at 0.31, well over the 0.1 allowed.
    for (const auto& q : s)
        EXPECT_NEAR (evaluatePitchPoints (g, q.time), q.value, 0.1) << q.time;
}

TEST (TakeSimplify, PointsUnderACapturedLfoStayAndGeometricLeavesThePitchAlone)
{
    const auto dense = sampled (200, [] (double t) { return 0.5 * t + 0.02 * std::sin (t * 300.0); });
    auto note = take (dense);
    PitchLfo lfo;
    lfo.startTime = 0.4;
    lfo.endTime = 0.8;
    note.pitchLfos.push_back (lfo);
    simplifyRecordedTake (note, false, 0, 0.25, 1.0, 0.5, true);
    // Counted before and after. Finding each kept point in the original shows that none was moved,
    // and the equal counts show that none was dropped.
    size_t inside = 0, insideBefore = 0;
    for (const auto& q : dense)
        insideBefore += q.time >= 0.4 && q.time <= 0.8;
    for (const auto& q : note.pitchPoints)
        if (q.time >= 0.4 && q.time <= 0.8)
        {
            ++inside;
            // Times are compared exactly, because a point under the LFO must keep its very own
            // time and not just a close one.
            const auto it = std::find_if (dense.begin(), dense.end(), [&] (const PitchPoint& r) { return r.time == q.time; });
            ASSERT_NE (it, dense.end());
            EXPECT_EQ (*it, q);
        }
    EXPECT_EQ (inside, insideBefore) << "every covered point stays";
    EXPECT_LT (note.pitchPoints.size(), dense.size()) << "the rest is reduced";

    auto geometric = take (dense);
    geometric.pitchLfos.push_back (lfo);
    geometric.pressurePoints = sampled (200, [] (double t) { return 0.5 + 0.001 * std::sin (t * 50.0); });
    // The same LFO in mode 1: here the whole pitch curve stays, also outside the LFO's span, and
    // only the pressure lane is reduced.
    simplifyRecordedTake (geometric, false, 1, 0.25, 1.0, 0.5, true);
    EXPECT_EQ (geometric.pitchPoints, dense);
    EXPECT_LT (geometric.pressurePoints.size(), 200u) << "the lanes are still reduced";
}

TEST (TakeSimplify, LanePolishSnapsHoldsToTheRailsAndKeepsShortHoldsAndHoldLimits)
{
    LanePolishParams p;
    p.timeScale = 1.0; // point times are beats
    struct Case
    {
        const char* what;
        std::vector<PitchPoint> lane;
        std::vector<double> values; // expected values, or empty: unchanged
    };
    // A held value with a small ripple, from time 0 to the given number of beats. With an odd n
    // there is one more low point than high ones: five points around 0.9 are three at 0.895 and
    // two at 0.905, so their mean is 0.899 and both ends are 0.895.
    auto hold = [] (double value, double beats, int n)
    {
        std::vector<PitchPoint> out;
        for (int i = 0; i < n; ++i)
            out.push_back (pt (beats * i / (n - 1), value + (i % 2 ? 0.005 : -0.005)));
        return out;
    };
    // Five points alternating 0.005 either side of the value (three below, two above).
    const Case cases[] = {
        {"near the top rail: exactly 1", hold (0.97, 0.2, 5), {1.0, 1.0}},
        {"away from the rail: its mean", hold (0.9, 0.2, 5), {0.899, 0.899}},
        // Too short to flatten: the span is redrawn as a line between its own ends, not the mean.
        {"a hold shorter than 0.12 beat keeps its ends", hold (0.5, 0.1, 5), {0.495, 0.495}},
    };
    for (const auto& c : cases)
    {
        // The polish works in place, so each row gets a copy.
        auto lane = c.lane;
        polishExpressionLane (lane, p);
        if (c.values.empty())
        {
            EXPECT_EQ (lane, c.lane) << c.what;
            continue;
        }
        ASSERT_EQ (lane.size(), c.values.size()) << c.what;
        for (size_t i = 0; i < lane.size(); ++i)
            EXPECT_NEAR (lane[i].value, c.values[i], 1e-9) << c.what;
    }
    // Long enough and near enough to the top to snap to 1, so only the number of points keeps it
    // as it is.
    std::vector<PitchPoint> twoHeld {pt (0.0, 0.97), pt (0.5, 0.97)};
    auto untouched = twoHeld;
    polishExpressionLane (untouched, p);
    EXPECT_EQ (untouched, twoHeld) << "a hold of two points is left";

    // Set only now, so that the rows above ran with the default limit.
    p.maxHoldBeats = 0.75;
    auto steady = hold (0.5, 2.0, 41);
    polishExpressionLane (steady, p);
    // Two beats cut into pieces of at most 0.75 need three pieces, and so at least four points,
    // although the value never leaves its level.
    ASSERT_GE (steady.size(), 4u);
    for (size_t i = 1; i < steady.size(); ++i)
        EXPECT_LE (steady[i].time - steady[i - 1].time, 0.75 + 1e-9) << "no hold or span longer than the limit";
}
