/*
 * Checks how an LFO record becomes curve points. The speed envelope and mode decide how many
 * cycles fit the span and where in the cycle it starts; the generator then lays the shape's points
 * over the cycles, scales them by depth and adds a base line or base curve. Pitch records use
 * their values directly, while expression and CC lane records pass through a scale in which 12
 * units span the 0 to 1 lane. Further tests cover splitting a curve at a time and keeping handles
 * inside a lane. The generation tests use a five-point sine with straight segments, so results can
 * be worked out by hand.
 */
#include "model/CurveEvaluation.h"
#include "model/LfoGeneration.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace
{
    PitchPoint pt (double t, double v)
    {
        PitchPoint p;
        p.time = t;
        p.value = v;
        return p;
    }

    // Starts and ends on 0, so the end of one cycle and the start of the next fall on the same
    // point. The generator merges them, and n whole cycles give 4n + 1 points, which the expected
    // sizes below rest on.
    std::vector<PitchPoint> sineShape()
    {
        return {pt (0.0, 0.0), pt (0.25, 1.0), pt (0.5, 0.0), pt (0.75, -1.0), pt (1.0, 0.0)};
    }

    PitchLfo sineLfo (double start, double end, double cycles, double depth)
    {
        PitchLfo lfo;
        lfo.startTime = start;
        lfo.endTime = end;
        lfo.cycles = cycles;
        lfo.depth = depth;
        lfo.shapePoints = sineShape();
        return lfo;
    }

    // The shape value at a position in cycles, for the straight-segment sine above.
    double sineAt (double cyclePosition)
    {
        // Subtracting the floor keeps the fraction from 0 up to 1, so position 1.25 reads the
        // shape at 0.25.
        const double f = cyclePosition - std::floor (cyclePosition);
        return evaluateEnvelopeCurve (sineShape(), f);
    }
} // namespace

// ---- Speed resolution and cycle division ----

TEST (LfoCycles, SpeedResolutionDependsOnWhetherTheEnvelopeVaries)
{
    struct Case
    {
        std::vector<PitchPoint> speed;
        int expected;
    };
    // The coarse 256 steps are kept for no envelope or for two points both close to 1.0; 0.005
    // away still counts as close, 0.02 does not. Three points or a single one get the fine grid
    // even when flat at 1.0.
    const Case cases[] = {
        {{}, 256},
        {{pt (0, 1.0), pt (1, 1.005)}, 256},
        {{pt (0, 0.995), pt (1, 1.0)}, 256},
        {{pt (0, 1.0), pt (1, 1.02)}, 2048},
        {{pt (0, 1.0), pt (0.5, 1.0), pt (1, 1.0)}, 2048},
        {{pt (0, 2.0), pt (1, 2.0)}, 2048}, // flat but not at 1.0
        {{pt (0, 1.0)}, 2048},
    };
    for (const auto& c : cases)
        EXPECT_EQ (lfoSpeedCurveResolution (c.speed), c.expected) << "points: " << c.speed.size();
}

TEST (LfoCycles, ModesDivideTheSpan)
{
    const std::vector<PitchPoint> doubleSpeed{pt (0, 2.0), pt (1, 2.0)};
    struct Case
    {
        const char* name;
        double cycles;
        int mode;
        std::vector<PitchPoint> speed;
        double expectCycles, expectTotal, expectPhase, expectMean;
    };
    // Total is the distance travelled, cycles times mean speed. Mode 1 shifts the start so that
    // the end falls on a whole cycle: 0.5 + 2.5 = 3. Mode 2 first divides the cycles by the mean
    // speed, 3 / 2 = 1.5, so that 1.5 * 2 shows the 3 asked for.
    const Case cases[] = {
        {"whole cycles pads the start", 2.5, 1, {}, 2.5, 2.5, 0.5, 1.0},
        {"whole cycles on a whole count", 3.0, 1, {}, 3.0, 3.0, 0.0, 1.0},
        {"keep cycles under double speed", 3.0, 2, doubleSpeed, 1.5, 3.0, 0.0, 2.0},
        {"free under double speed", 3.0, 0, doubleSpeed, 3.0, 6.0, 0.0, 2.0},
        {"mode above 2 keeps cycles", 3.0, 7, doubleSpeed, 1.5, 3.0, 0.0, 2.0},
        {"negative mode is free", 2.5, -3, {}, 2.5, 2.5, 0.0, 1.0},
        {"speed clamps to 4", 1.0, 0, {pt (0, 9.0), pt (1, 9.0)}, 1.0, 4.0, 0.0, 4.0},
    };
    for (const auto& c : cases)
    {
        const auto r = computeLfoCycles (c.cycles, c.mode, c.speed);
        EXPECT_NEAR (r.cycles, c.expectCycles, 1e-9) << c.name;
        EXPECT_NEAR (r.total, c.expectTotal, 1e-9) << c.name;
        EXPECT_NEAR (r.phase, c.expectPhase, 1e-9) << c.name;
        EXPECT_NEAR (r.meanSpeed, c.expectMean, 1e-9) << c.name;
    }
}

// ---- Generation ----

TEST (LfoGeneration, RecordsThatCannotMakeACurveGiveNothing)
{
    struct Case
    {
        const char* name;
        void (*change) (PitchLfo&);
    };
    // Testing NaN with < gives false, so a plain "depth below the limit" check would let it
    // through; the last case holds the generator to refusing it.
    const Case cases[] = {
        {"empty shape", [] (PitchLfo& l) { l.shapePoints.clear(); }},
        {"too few cycles", [] (PitchLfo& l) { l.cycles = 0.04; }},
        {"tiny depth", [] (PitchLfo& l) { l.depth = 0.0005; }},
        {"empty span", [] (PitchLfo& l) { l.endTime = l.startTime; }},
        {"reversed span", [] (PitchLfo& l) { l.endTime = l.startTime - 0.1; }},
        {"NaN depth", [] (PitchLfo& l) { l.depth = std::nan (""); }},
    };
    for (const auto& c : cases)
    {
        auto lfo = sineLfo (0.2, 0.8, 2.0, 2.0);
        ASSERT_FALSE (generatePitchLfoPoints (lfo).empty()) << "the unchanged record must produce points";
        c.change (lfo);
        EXPECT_TRUE (generatePitchLfoPoints (lfo).empty()) << c.name;
    }
}

TEST (LfoGeneration, SineOverASpanFollowsItsBaseLine)
{
    struct Case
    {
        double startValue, endValue;
        bool perpendicularOff;
    };
    const Case cases[] = {{0.0, 0.0, true}, {1.5, 1.5, true}, {-2.0, 3.0, true}};
    for (const auto& c : cases)
    {
        auto lfo = sineLfo (0.2, 0.8, 2.0, 2.0);
        lfo.startValue = c.startValue;
        lfo.endValue = c.endValue;
        const auto points = generatePitchLfoPoints (lfo);

        // One point per shape point, the first point of the second cycle merged into the first's end.
        ASSERT_EQ (points.size(), 9u);
        // Eight gaps over a span of 0.6 are 0.075 each. In the last case point 1 sits at 0.275 on
        // a base of -2 + 5 * 0.125 = -1.375, and the peak of 2 lifts it to 0.625.
        for (std::size_t i = 0; i < points.size(); ++i)
        {
            const double t = 0.2 + 0.075 * static_cast<double> (i);
            const double base = c.startValue + (c.endValue - c.startValue) * (t - 0.2) / 0.6;
            EXPECT_NEAR (points[i].time, t, 1e-9) << i;
            EXPECT_NEAR (points[i].value, base + 2.0 * sineAt (static_cast<double> (i) / 4.0), 1e-9) << i;
            EXPECT_FALSE (points[i].autoEndPoint);
        }
        EXPECT_TRUE (points[4].handlesBroken) << "the merged cycle boundary takes the next cycle's handle";
        EXPECT_FALSE (points[2].handlesBroken);
    }
}

TEST (LfoGeneration, SpeedModesDecideHowManyCyclesAppear)
{
    const std::vector<PitchPoint> doubleSpeed{pt (0, 2.0), pt (1, 2.0)};
    struct Case
    {
        const char* name;
        double cycles;
        int mode;
        std::vector<PitchPoint> speed;
        std::size_t expectedPoints;
    };
    // In free mode 3 cycles at speed 2 make 6, so 6 * 4 + 1 = 25 points. With 2.5 cycles from
    // phase 0.5 the positions run 0.5, 0.75 and so on up to 3.0, which is 11.
    const Case cases[] = {
        {"free, 2 cycles", 2.0, 0, {}, 9},
        {"free under double speed travels 6 cycles", 3.0, 0, doubleSpeed, 25},
        {"keep cycles under double speed shows 3", 3.0, 2, doubleSpeed, 13},
        {"whole cycles: 2.5 starts half a cycle in", 2.5, 1, {}, 11},
    };
    for (const auto& c : cases)
    {
        auto lfo = sineLfo (0.0, 1.0, c.cycles, 1.0);
        lfo.speedMode = c.mode;
        lfo.speedPoints = c.speed;
        const auto points = generatePitchLfoPoints (lfo);
        EXPECT_EQ (points.size(), c.expectedPoints) << c.name;
        ASSERT_FALSE (points.empty());
        EXPECT_NEAR (points.front().time, 0.0, 1e-9) << c.name;
        EXPECT_NEAR (points.back().time, 1.0, 1e-6) << c.name;
    }
}

TEST (LfoGeneration, WholeCycleModeEndsOnACycleBoundary)
{
    auto lfo = sineLfo (0.1, 0.6, 2.5, 1.0);
    lfo.speedMode = 1;
    const auto points = generatePitchLfoPoints (lfo);
    ASSERT_GE (points.size(), 3u);
    // Starting half a cycle in: the first point is the shape's middle zero, the next one its trough.
    EXPECT_NEAR (points[0].time, 0.1, 1e-9);
    EXPECT_NEAR (points[0].value, 0.0, 1e-9);
    EXPECT_NEAR (points[1].value, -1.0, 1e-9);
    // A quarter cycle out of 2.5 cycles over a span of 0.5 takes 0.05, so the trough is at 0.15.
    EXPECT_NEAR (points[1].time, 0.1 + 0.25 / 2.5 * 0.5, 1e-9);
    // And it ends where a cycle ends.
    EXPECT_NEAR (points.back().time, 0.6, 1e-6);
    EXPECT_NEAR (points.back().value, 0.0, 1e-9);
}

TEST (LfoGeneration, FreeLfoShorterThanACycleDropsItsReturnToTheLine)
{
    struct Case
    {
        bool extended;
        std::size_t expected;
    };
    // Half a cycle covers the shape's points at 0, 0.25 and 0.5. The last is the return to zero;
    // it is dropped unless the record is extended, which leaves 2 or 3.
    for (const auto& c : {Case{false, 2}, Case{true, 3}})
    {
        auto lfo = sineLfo (0.0, 1.0, 0.5, 1.0);
        lfo.extended = c.extended;
        EXPECT_EQ (generatePitchLfoPoints (lfo).size(), c.expected) << "extended " << c.extended;
    }
}

TEST (LfoGeneration, DepthEnvelopeScalesEachPoint)
{
    auto lfo = sineLfo (0.0, 1.0, 2.0, 4.0);
    lfo.depthPoints = {pt (0, 0.0), pt (1, 1.0)};
    const auto points = generatePitchLfoPoints (lfo);
    ASSERT_EQ (points.size(), 9u);
    for (std::size_t i = 0; i < points.size(); ++i)
    {
        // The span is 0 to 1 here, so a point's time is also its position in the envelope. Point 1
        // at 0.125 gets 4 * 0.125 = 0.5 instead of the full 4.
        const double u = points[i].time;
        EXPECT_NEAR (points[i].value, 4.0 * u * sineAt (static_cast<double> (i) / 4.0), 1e-9) << i;
    }
}

TEST (LfoGeneration, DepthEnvelopeIsClampedToOne)
{
    auto lfo = sineLfo (0.0, 1.0, 1.0, 2.0);
    // Taken as 1, the envelope leaves the peak at the depth of 2; unclamped it would reach 6.
    lfo.depthPoints = {pt (0, 3.0), pt (1, 3.0)};
    const auto points = generatePitchLfoPoints (lfo);
    ASSERT_EQ (points.size(), 5u);
    EXPECT_NEAR (points[1].value, 2.0, 1e-9);
}

TEST (LfoGeneration, VaryingSpeedKeepsHandlesWithinHalfTheGap)
{
    auto lfo = sineLfo (0.0, 1.0, 6.0, 1.0);
    for (auto& p : lfo.shapePoints)
    {
        p.handleInX = -0.2; // in cycle units: wide handles that overlap once cycles are squeezed
        p.handleOutX = 0.2;
        p.handleOutY = 0.3;
        p.handleInY = -0.3;
    }
    lfo.speedPoints = {pt (0, 0.5), pt (1, 4.0)};
    const auto points = generatePitchLfoPoints (lfo);
    ASSERT_GT (points.size(), 10u);
    for (std::size_t i = 0; i < points.size(); ++i)
    {
        if (i + 1 < points.size())
        {
            // Half the gap each means that the handles facing one another across a segment cannot
            // overlap. At 0.25 cycle between shape points, two handles of 0.2 would need 0.4.
            EXPECT_LE (points[i].handleOutX, (points[i + 1].time - points[i].time) / 2.0 + 1e-12) << i;
        }
        if (i > 0)
        {
            EXPECT_LE (-points[i].handleInX, (points[i].time - points[i - 1].time) / 2.0 + 1e-12) << i;
        }
    }
    // Times rise, cycles getting shorter as the speed grows.
    for (std::size_t i = 1; i < points.size(); ++i)
        EXPECT_GT (points[i].time, points[i - 1].time);
    EXPECT_GT (points[1].time - points[0].time, points.back().time - points[points.size() - 2].time);
}

TEST (LfoGeneration, PerpendicularTiltsAboutTheFirstPoint)
{
    auto lfo = sineLfo (0.2, 0.8, 2.0, 1.0);
    lfo.startValue = 1.0;
    lfo.endValue = 3.0;
    lfo.perpendicular = true;
    const auto points = generatePitchLfoPoints (lfo);
    ASSERT_EQ (points.size(), 9u);
    EXPECT_NEAR (points[0].time, 0.2, 1e-12);
    EXPECT_NEAR (points[0].value, 1.0, 1e-12);

    // The zero crossings (every other point) lie on the line towards the end value.
    const double slope = (3.0 - 1.0) / 0.6;
    // Starts at 2 because the pivot itself would divide 0 by 0. Crossings have no swing to tilt,
    // so they stay on the line.
    for (std::size_t i = 2; i < points.size(); i += 2)
        EXPECT_NEAR ((points[i].value - 1.0) / (points[i].time - 0.2), slope, 1e-9) << i;
    // The peaks lean back against the slope, so they come earlier than without the tilt.
    EXPECT_LT (points[1].time, 0.2 + 0.075);
}

TEST (LfoGeneration, RidesOnASuppliedBaseCurve)
{
    auto lfo = sineLfo (0.0, 1.0, 1.0, 1.0);
    int calls = 0;
    const auto points = generatePitchLfoPoints (lfo,
                                                [&calls] (double t)
                                                {
                                                    ++calls;
                                                    return 10.0 * t;
                                                });
    ASSERT_EQ (points.size(), 5u);
    EXPECT_GT (calls, 0);
    // Point 1 at time 0.25 takes 2.5 from the supplied curve plus the sine's peak of 1, so 3.5.
    for (std::size_t i = 0; i < points.size(); ++i)
        EXPECT_NEAR (points[i].value, 10.0 * points[i].time + sineAt (static_cast<double> (i) / 4.0), 1e-9);
}

TEST (LfoGeneration, UnitLaneBaseMapsTheLaneToPlusMinusSix)
{
    // A lane value v becomes 12v - 6, so the lane's middle is the generator's zero and 0.25 would
    // give -3.
    const auto base = unitLaneBaseCurve ({pt (0, 0.0), pt (1, 1.0)});
    EXPECT_NEAR (base (0.0), -6.0, 1e-12);
    EXPECT_NEAR (base (0.5), 0.0, 1e-12);
    EXPECT_NEAR (base (1.0), 6.0, 1e-12);
}

TEST (LfoGeneration, ExpressionLfoIsMappedBackIntoTheLane)
{
    struct Case
    {
        double depth;
        double expectedPeak, expectedTrough;
    };
    // Depth is in the generator's units: 12 of them span the whole lane.
    for (const auto& c : {Case{3.0, 0.75, 0.25}, Case{12.0, 1.0, 0.0}})
    {
        ExprLfo lfo;
        lfo.lane = 0;
        lfo.startTime = 0.0;
        lfo.endTime = 1.0;
        lfo.cycles = 1.0;
        // 3 units are 3 / 12 = 0.25 of the lane around 0.5. At 12 the swing would be a full 1
        // either way, to 1.5 and -0.5, and it is cut to the lane's ends.
        lfo.depth = c.depth;
        lfo.shapePoints = sineShape();
        const auto points = generateExprLfoPoints (lfo, {pt (0, 0.5), pt (1, 0.5)});
        ASSERT_EQ (points.size(), 5u);
        EXPECT_NEAR (points[1].value, c.expectedPeak, 1e-9) << c.depth;
        EXPECT_NEAR (points[3].value, c.expectedTrough, 1e-9) << c.depth;
        EXPECT_NEAR (points[2].value, 0.5, 1e-9);
    }
}

// ---- Splitting and handle clamps ----

TEST (SplitPitchCurve, FindsOrRefuses)
{
    struct Case
    {
        const char* name;
        double t;
        int expected;
    };
    // A time within a tiny distance of a point returns that point's index and adds none, so
    // splitting twice at one time cannot stack two points there. Outside the curve the answer is
    // -1.
    const Case cases[] = {
        {"near an existing point", 0.5 + 5e-7, 1},
        {"on the first point", 0.0, 0},
        {"before the first point", -0.1, -1},
        {"after the last point", 1.2, -1},
    };
    for (const auto& c : cases)
    {
        std::vector<PitchPoint> points{pt (0.0, 0.0), pt (0.5, 2.0), pt (1.0, 0.0)};
        const auto before = points;
        EXPECT_EQ (splitPitchCurveAt (points, c.t), c.expected) << c.name;
        EXPECT_EQ (points, before) << c.name;
    }

    std::vector<PitchPoint> single{pt (0.3, 1.0)};
    EXPECT_EQ (splitPitchCurveAt (single, 0.5), -1);
}

TEST (SplitPitchCurve, StraightSegmentGetsAPointOnItsLine)
{
    std::vector<PitchPoint> points{pt (0.2, 0.0), pt (0.6, 4.0)};
    // 0.3 is a quarter of the way from 0.2 to 0.6, so the new point takes a quarter of 4. The
    // result is the index of the inserted point.
    ASSERT_EQ (splitPitchCurveAt (points, 0.3), 1);
    ASSERT_EQ (points.size(), 3u);
    EXPECT_NEAR (points[1].time, 0.3, 1e-12);
    EXPECT_NEAR (points[1].value, 1.0, 1e-12);
    EXPECT_FALSE (points[1].hasHandles());
}

TEST (SplitPitchCurve, BezierSegmentKeepsItsShape)
{
    struct Case
    {
        double outX, outY, inX, inY, splitAt;
    };
    const Case cases[] = {
        {0.2, 3.0, -0.1, -2.0, 0.35},
        {0.05, -1.0, -0.3, 1.0, 0.7},
        {0.4, 2.0, -0.4, 2.0, 0.5},
    };
    for (const auto& c : cases)
    {
        std::vector<PitchPoint> points{pt (0.1, 0.0), pt (0.9, 2.0)};
        points[0].handleOutX = c.outX;
        points[0].handleOutY = c.outY;
        points[1].handleInX = c.inX;
        points[1].handleInY = c.inY;
        const auto original = points;

        const int index = splitPitchCurveAt (points, c.splitAt);
        ASSERT_EQ (index, 1);
        ASSERT_EQ (points.size(), 3u);
        EXPECT_NEAR (points[1].time, c.splitAt, 1e-12);
        EXPECT_NEAR (points[1].value, evaluatePitchPoints (original, c.splitAt), 1e-3);

        // Walks the whole curve, not just the split point: a cubic cut in two needs shorter
        // handles on the old end points as well, and leaving them alone would bend the curve on
        // either side.
        for (double t = 0.1; t <= 0.9; t += 0.01)
            EXPECT_NEAR (evaluatePitchPoints (points, t), evaluatePitchPoints (original, t), 2e-3)
                << "split at " << c.splitAt << ", t " << t;
    }
}

TEST (ClampUnitHandles, KeepsValuePlusHandleInsideTheLane)
{
    struct Case
    {
        double value, inY, outY, expectIn, expectOut;
    };
    // Each handle is limited by the room between the value and the lane's edge: at 0.9 an upward
    // 0.5 shrinks to 0.1 and a downward -1.0 to -0.9. Handles that already fit stay as they are.
    const Case cases[] = {
        {0.9, 0.0, 0.5, 0.0, 0.1},  {0.9, -1.0, 0.05, -0.9, 0.05}, {0.2, -0.5, -0.1, -0.2, -0.1},
        {0.0, 0.3, -0.3, 0.3, 0.0}, {1.0, 0.2, -0.4, 0.0, -0.4},
    };
    for (const auto& c : cases)
    {
        PitchPoint p = pt (0.5, c.value);
        p.handleInY = c.inY;
        p.handleOutY = c.outY;
        clampUnitHandles (p);
        EXPECT_NEAR (p.handleInY, c.expectIn, 1e-12) << c.value;
        EXPECT_NEAR (p.handleOutY, c.expectOut, 1e-12) << c.value;
        EXPECT_DOUBLE_EQ (p.value, c.value);
    }
}

TEST (LfoGeneration, CCLaneLfoRunsInBeatsOnTheLane)
{
    struct Case
    {
        const char* name;
        std::vector<PitchPoint> points;
        double defaultValue;
        double centre; // the lane value the LFO swings around
    };
    // The default value counts only when the lane has no points: the first row has a default of
    // 0.5 and still swings around 0.25.
    const Case cases[] = {
        {"flat points", {pt (0.0, 0.25), pt (16.0, 0.25)}, 0.5, 0.25},
        {"no points uses the default value", {}, 0.75, 0.75},
    };
    for (const auto& c : cases)
    {
        CCAutomationLane lane;
        lane.points = c.points;
        lane.defaultValue = c.defaultValue;
        CCLaneLfo lfo;
        lfo.startTime = 2.0;
        lfo.endTime = 6.0;
        lfo.cycles = 2.0;
        lfo.depth = 1.2; // a tenth of the lane
        lfo.shapePoints = sineShape();

        const auto points = generateCCLaneLfoPoints (lfo, lane);
        ASSERT_EQ (points.size(), 9u) << c.name;
        for (std::size_t i = 0; i < points.size(); ++i)
        {
            // Times stay in beats: 2 cycles over beats 2 to 6 give eight gaps of 0.5. In the flat
            // case the first peak is at beat 2.5 with 0.25 + 1.2 / 12 = 0.35.
            EXPECT_NEAR (points[i].time, 2.0 + 0.5 * static_cast<double> (i), 1e-9) << c.name;
            EXPECT_NEAR (points[i].value, c.centre + 0.1 * sineAt (static_cast<double> (i) / 4.0), 1e-9) << c.name;
        }
    }
}
