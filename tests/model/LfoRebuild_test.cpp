// LFO records re-rendered after their points changed: the range's anchoring and snapping, the
// lane units on the way in and out, and what is left alone.

#include "model/LfoGeneration.h"
#include "model/LfoRebuild.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace quillotone;

namespace
{
// Only time and value are set, so the handles keep their zero defaults and the point counts as
// having none.
PitchPoint pt (double t, double v)
{
    PitchPoint p;
    p.time = t;
    p.value = v;
    return p;
}

// One cycle that starts and ends at 0 and reaches +1 and -1 once each, so the swing shows equally
// above and below the base level.
std::vector<PitchPoint> sineShape()
{
    return { pt (0.0, 0.0), pt (0.25, 1.0), pt (0.5, 0.0), pt (0.75, -1.0), pt (1.0, 0.0) };
}
} // namespace

TEST (LfoRebuild, TheRangeFollowsAnchorsOrSnapsWithin005)
{
    const std::vector<PitchPoint> points { pt (0.0, 0.0), pt (0.3, 1.0), pt (1.0, 2.0) };
    // a0 and a1 are point indices with -1 for unset, t0 and t1 the stored times, r0 and r1 the
    // expected range. The middle point sits at 0.3: 0.34 is 0.04 away and snaps, 0.36 is 0.06 away
    // and stays. Anchors 2 and 1 would give 1.0 to 0.3, and 0.28 and 0.33 would both land on 0.3,
    // so neither leaves a range that runs forward.
    const struct { const char* name; int a0, a1; double t0, t1, r0, r1; } rows[] = {
        { "0.04 from a point snaps to it", -1, -1, 0.34, 0.96, 0.3, 1.0 },
        { "0.06 away keeps its own time", -1, -1, 0.36, 0.94, 0.36, 0.94 },
        { "anchors give their points' times", 0, 1, 0.5, 0.7, 0.0, 0.3 },
        { "an anchor out of the list snaps instead", 0, 7, 0.02, 0.9, 0.0, 0.9 },
        { "anchors that would reverse the range keep the stored one", 2, 1, 0.4, 0.6, 0.4, 0.6 },
        { "ends snapping onto one point keep the stored range", -1, -1, 0.28, 0.33, 0.28, 0.33 },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.name);
        const auto [a, b] = resolveLfoRange (points, r.a0, r.a1, r.t0, r.t1);
        EXPECT_DOUBLE_EQ (a, r.r0);
        EXPECT_DOUBLE_EQ (b, r.r1);
    }
}

TEST (LfoRebuild, APitchLfoTakesTheCurvesLevelsAndRendersAgain)
{
    const std::vector<PitchPoint> points { pt (0.0, -1.0), pt (0.5, 0.0), pt (1.0, 3.0) };
    PitchLfo lfo;
    lfo.startTime = 0.46; // snaps to 0.5
    lfo.endTime = 1.0;
    lfo.shapePoints = sineShape();
    lfo.depth = 0.5;
    rebuildPitchLfo (lfo, points);
    EXPECT_DOUBLE_EQ (lfo.startTime, 0.5);
    // The level is read at the snapped time: the curve is 0.0 at 0.5, while a straight line up
    // from -1.0 would still be at -0.08 at 0.46.
    EXPECT_NEAR (lfo.startValue, 0.0, 1e-9);
    EXPECT_NEAR (lfo.endValue, 3.0, 1e-9);
    ASSERT_FALSE (lfo.generatedPoints.empty());
    EXPECT_NEAR (lfo.generatedPoints.front().time, 0.5, 1e-9);
    EXPECT_NEAR (lfo.generatedPoints.back().time, 1.0, 1e-9);
}

TEST (LfoRebuild, LaneValuesEnterAsSemitonesAndComeBackClamped)
{
    // A lane at 1.0 is +6 semitones for the renderer; depth 2 would reach +7 (and +5), and the
    // crests come back clamped to 1.0.
    const std::vector<PitchPoint> lane { pt (0.0, 1.0), pt (1.0, 1.0) };
    ExprLfo lfo;
    lfo.startTime = 0.0;
    lfo.endTime = 1.0;
    lfo.depth = 2.0;
    lfo.shapePoints = sineShape();
    ASSERT_TRUE (rebuildExprLfo (lfo, lane));
    EXPECT_DOUBLE_EQ (lfo.startValue, 1.0);
    EXPECT_DOUBLE_EQ (lfo.endValue, 1.0);
    ASSERT_FALSE (lfo.generatedPoints.empty());
    double top = -1.0, bottom = 2.0;
    for (const auto& p : lfo.generatedPoints)
        top = std::max (top, p.value), bottom = std::min (bottom, p.value);
    EXPECT_DOUBLE_EQ (top, 1.0);
    EXPECT_LT (bottom, 0.95) << "the troughs stay below the lane";
    // Were the depth applied in lane units, a swing of one around 1.0 would put the troughs at
    // 0.0. This bound shows that they lie one semitone down instead.
    EXPECT_GT (bottom, 0.75);

    // An empty lane keeps the old points.
    ExprLfo kept = lfo;
    // A single marker point shows whether the refused rebuild really left the list alone.
    kept.generatedPoints = { pt (0.1, 0.2) };
    EXPECT_FALSE (rebuildExprLfo (kept, {}));
    ASSERT_EQ (kept.generatedPoints.size(), 1u);
    EXPECT_DOUBLE_EQ (kept.generatedPoints[0].value, 0.2);
}

TEST (LfoRebuild, CcLaneSegmentsTooShortOrWithoutPointsStay)
{
    CCAutomationLane lane;
    lane.points = { pt (0.0, 0.2), pt (8.0, 0.8) };
    CCLaneLfo live, tiny, empty;
    for (auto* l : { &live, &tiny, &empty })
        l->shapePoints = sineShape(), l->depth = 1.0;
    live.startTime = 1.0, live.endTime = 5.0;
    tiny.startTime = 6.0, tiny.endTime = 6.0008;
    empty.startTime = 6.5, empty.endTime = 7.5;
    live.generatedPoints = tiny.generatedPoints = { pt (1.0, 0.5) };
    // The lane takes copies, so tiny still holds its old point for the comparison after the
    // rebuild.
    lane.lfos = { live, tiny, empty };
    rebuildCcLaneLfos (lane);
    EXPECT_GT (lane.lfos[0].generatedPoints.size(), 1u) << "rendered again";
    EXPECT_EQ (lane.lfos[1].generatedPoints, tiny.generatedPoints) << "0.001 beat or less stays";
    EXPECT_TRUE (lane.lfos[2].generatedPoints.empty()) << "a segment without points stays without";
}
