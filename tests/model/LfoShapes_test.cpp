/*
 * Checks the built-in LFO and envelope shapes, both as point lists and as curves read through
 * evaluateEnvelopeCurve. The rules common to the shapes (closed loop, value range, rising times,
 * plain flags) run over the table in allShapes, so a new shape is covered by adding a row there.
 * Sine and square get tests of their own, because their form between the points matters as well.
 */
#include "model/CurveEvaluation.h"
#include "model/LfoShapes.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace
{
    struct NamedShape
    {
        std::string name;
        std::function<std::vector<PitchPoint>()> make;
        double low, high;
    };

    // The table is built once and holds the factories rather than their points, so a test that
    // calls make gets a fresh list.
    const std::vector<NamedShape>& allShapes()
    {
        static const std::vector<NamedShape> shapes {
            {"sine", lfoShapeSine, -1, 1},       {"triangle", lfoShapeTriangle, -1, 1}, {"saw", lfoShapeSaw, -1, 1},
            {"square", lfoShapeSquare, -1, 1},   {"pulse", lfoShapePulse, -1, 1},       {"decay", lfoShapeDecay, -1, 1},
            {"rise", lfoShapeRise, -1, 1},       {"bump", lfoShapeBump, 0, 1},          {"arch", envShapeArch, 0, 1},
            {"envTriangle", envShapeTriangle, 0, 1}, {"flat", envShapeFlat, 0, 1},
        };
        return shapes;
    }
} // namespace

TEST (LfoShapes, SineCrossesZeroAtTheHalvesAndPeaksAtTheQuarters)
{
    const auto sine = lfoShapeSine();
    ASSERT_EQ (sine.size(), 5u);
    for (const auto& [t, v] : std::vector<std::pair<double, double>> {{0.0, 0.0}, {0.25, 1.0}, {0.5, 0.0}, {0.75, -1.0}, {1.0, 0.0}})
        EXPECT_NEAR (evaluateEnvelopeCurve (sine, t), v, 1e-9) << t;
    // Quarter arcs: between the marks the curve follows a sine closely.
    for (double t = 0.05; t < 1.0; t += 0.1)
        EXPECT_NEAR (evaluateEnvelopeCurve (sine, t), std::sin (t * 2.0 * 3.14159265358979), 0.02) << t;
    // The outgoing handle of the first point and the incoming one of the last have opposite Y
    // signs, so the curve rises through zero on both sides of the loop seam.
    EXPECT_DOUBLE_EQ (sine[0].handleOutX, 0.087899);
    EXPECT_DOUBLE_EQ (sine[0].handleOutY, 0.552285);
    EXPECT_DOUBLE_EQ (sine[4].handleInY, -0.552285);
}

TEST (LfoShapes, SquareHoldsEachHalfWithNarrowEdges)
{
    const auto square = lfoShapeSquare();
    for (double t = 0.0; t <= 0.495; t += 0.005)
        EXPECT_DOUBLE_EQ (evaluateEnvelopeCurve (square, t), 1.0) << t;
    // Adding 0.005 over and over gathers rounding error; the 1e-12 keeps the last sample at 0.995
    // inside the loop.
    for (double t = 0.505; t <= 0.995 + 1e-12; t += 0.005)
        EXPECT_NEAR (evaluateEnvelopeCurve (square, t), -1.0, 1e-9) << t;
    EXPECT_DOUBLE_EQ (evaluateEnvelopeCurve (square, 1.0), 1.0);
}

TEST (LfoShapes, EveryShapeLoopsStaysInItsRangeAndIsSortedWithPlainFlags)
{
    for (const auto& shape : allShapes())
    {
        const auto points = shape.make();
        ASSERT_GE (points.size(), 2u) << shape.name;
        EXPECT_EQ (points.front().value, points.back().value) << shape.name;
        EXPECT_EQ (points.front().time, 0.0) << shape.name;
        EXPECT_EQ (points.back().time, 1.0) << shape.name;
        for (size_t i = 0; i < points.size(); ++i)
        {
            EXPECT_FALSE (points[i].handlesBroken) << shape.name;
            EXPECT_FALSE (points[i].autoEndPoint) << shape.name;
            EXPECT_GE (points[i].value, shape.low) << shape.name;
            EXPECT_LE (points[i].value, shape.high) << shape.name;
            if (i > 0)
            {
                // Strictly rising: two points at the same time would fail, so even a steep edge
                // needs some width.
                EXPECT_LT (points[i - 1].time, points[i].time) << shape.name;
            }
        }
    }
}

TEST (LfoShapes, EachCallGivesAnIndependentCopy)
{
    auto a = lfoShapeTriangle();
    // If the factory handed out shared storage, the next call would return 0.3 here.
    a[1].value = 0.3;
    EXPECT_EQ (lfoShapeTriangle()[1].value, 1.0);
}
