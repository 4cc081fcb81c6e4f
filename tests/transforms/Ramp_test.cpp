// The ramp generator as tables: the curve placed into a note span, the presets, the typed depth,
// the grid rows, the time readout, and a ramp written into a note's pitch lane.

#include "transforms/Ramp.h"

#include "model/EditingTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quillotone;

namespace
{
using editing_test::pt;

// An expected point: time as a fraction of the note, value in semitones.
struct Tv
{
    double t, v;
};

// Compares times and values only, so handles and flags need their own checks.
void expectPoints (const std::vector<PitchPoint>& got, std::vector<Tv> want)
{
    // The loop indexes got by the size of want, so a mismatch must stop here. ASSERT leaves only
    // this helper; the calling test goes on.
    ASSERT_EQ (got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
    {
        EXPECT_NEAR (got[i].time, want[i].t, 1e-9) << "point " << i;
        EXPECT_NEAR (got[i].value, want[i].v, 1e-9) << "point " << i;
    }
}
} // namespace

TEST (RampPoints, SpanTimeAnchorAndDepth)
{
    // The curve is normalised, with time from 0 to 1 and value from -1 to 1. Depth is the full
    // range in semitones, so a value v lands on base + v * depth / 2; time and length are in
    // beats.
    struct Row
    {
        const char* what;
        std::vector<PitchPoint> curve;
        double depth, time;
        bool atEnd;
        double length, base;
        std::vector<Tv> want;
    };
    const auto rise = ramp::defaultCurve();
    auto mirrored = rise;
    ramp::mirrorInTime (mirrored);
    // The written width is time / length, capped at 1: 0.0625 on 4 beats is 0.015625, and anchored
    // at the end the ramp starts at 1 - 0.015625 = 0.984375. Spans or times under 0.001 beat give
    // no points at all.
    const std::vector<Row> rows {
        { "a time of the span fills it", rise, 7.0, 4.0, false, 4.0, 0.0, { { 0.0, -3.5 }, { 1.0, 0.0 } } },
        { "a longer time fills it too, whatever the anchor", rise, 7.0, 9.0, true, 4.0, 0.0, { { 0.0, -3.5 }, { 1.0, 0.0 } } },
        { "1/16 beat on 4 beats at the start", rise, 7.0, 0.0625, false, 4.0, 0.0, { { 0.0, -3.5 }, { 0.015625, 0.0 } } },
        { "1/16 beat on 4 beats at the end", rise, 7.0, 0.0625, true, 4.0, 0.0, { { 0.984375, -3.5 }, { 1.0, 0.0 } } },
        { "a quarter beat of one beat", rise, 7.0, 0.25, false, 1.0, 0.0, { { 0.0, -3.5 }, { 0.25, 0.0 } } },
        { "the mirrored curve at the end", mirrored, 7.0, 0.25, true, 1.0, 0.0, { { 0.75, 0.0 }, { 1.0, -3.5 } } },
        { "v = +1 and -1 land on base +- depth/2", { pt (0.0, 1.0), pt (1.0, -1.0) }, 1.0, 1.0, false, 1.0, 2.0, { { 0.0, 2.5 }, { 1.0, 1.5 } } },
        { "a span under 0.001 beat", rise, 7.0, 0.25, false, 0.0009, 0.0, {} },
        { "a time under 0.001 beat", rise, 7.0, 0.0009, false, 1.0, 0.0, {} },
        { "an empty curve", {}, 7.0, 0.25, false, 1.0, 0.0, {} },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        expectPoints (ramp::buildRampPoints (r.curve, r.depth, r.time, r.atEnd, r.length, r.base), r.want);
    }
}

TEST (RampPoints, HandlesScaleWithTheRampAndTheDepth)
{
    auto p = pt (0.0, -1.0);
    // Handles are offsets and scale with the same factors as their point. The ramp covers a
    // quarter of the note, so 0.3 becomes 0.3 * 0.25 = 0.075.
    p.handleOutX = 0.3;
    p.handleInY = -1.0;
    p.handlesBroken = true;
    p.autoEndPoint = true;
    const auto out = ramp::buildRampPoints ({ p, pt (1.0, 0.0) }, 7.0, 0.25, false, 1.0, 0.0);
    ASSERT_EQ (out.size(), 2u);
    EXPECT_NEAR (out[0].handleOutX, 0.075, 1e-12);
    EXPECT_NEAR (out[0].handleOutY, 0.0, 1e-12);
    EXPECT_NEAR (out[0].handleInY, -3.5, 1e-12) << "a handle y of -1 becomes -depth/2";
    EXPECT_TRUE (out[0].handlesBroken);
    EXPECT_FALSE (out[0].autoEndPoint);
}

TEST (RampPresets, ShapeTwoAnchoredAtTheEnd)
{
    // Mirroring turns each time t into 1 - t, reverses the point order so times still rise, and
    // swaps the in and out handles with their x negated. The last point's handleInX of -0.3 thus
    // becomes the first point's handleOutX of 0.3.
    auto s = ramp::shapeCurve (2);
    ramp::mirrorInTime (s);
    ASSERT_EQ (s.size(), 2u);
    EXPECT_DOUBLE_EQ (s[0].time, 0.0);
    EXPECT_DOUBLE_EQ (s[0].value, 0.0);
    EXPECT_DOUBLE_EQ (s[0].handleOutX, 0.3);
    EXPECT_DOUBLE_EQ (s[0].handleInX, 0.0);
    EXPECT_DOUBLE_EQ (s[1].time, 1.0);
    EXPECT_DOUBLE_EQ (s[1].value, -1.0);
    EXPECT_DOUBLE_EQ (s[1].handleInX, -0.3);
    EXPECT_DOUBLE_EQ (s[1].handleOutX, 0.0);
    auto twice = s;
    ramp::mirrorInTime (twice);
    EXPECT_FALSE ((RampState { twice }).differsFrom (RampState { ramp::shapeCurve (2) })) << "two mirrors restore the curve";
    const auto icon = ramp::shapeIcon (3, true);
    ASSERT_EQ (icon.size(), 10u);
    EXPECT_FLOAT_EQ (icon[0], 1.0f);
    EXPECT_FLOAT_EQ (icon[2], 0.75f);
}

TEST (RampPresets, ChipsSelectByTimeAndFreedom)
{
    EXPECT_TRUE (ramp::isChipSelected (0, 0.3, true));
    EXPECT_FALSE (ramp::isChipSelected (3, 0.25, true)) << "after a slider move only FREE is selected";
    // A chip other than FREE matches within a small tolerance around its own time: 0.0005 beat off
    // still selects the quarter-beat chip, 0.002 does not.
    EXPECT_TRUE (ramp::isChipSelected (3, 0.2505, false));
    EXPECT_FALSE (ramp::isChipSelected (3, 0.252, false));
    EXPECT_FALSE (ramp::isChipSelected (0, 0.25, false));
    EXPECT_TRUE (ramp::isChipSelected (6, 2.0, false));
}

TEST (RampText, TypedDepthGridRowsAndTime)
{
    struct Typed
    {
        const char* text;
        std::optional<double> depth;
    };
    // The typed number is half the depth: the sign is dropped and the rest doubled, so "-3" gives
    // 6. Values out of range are refused, not clamped: 24 gives 48, but 30 gives nothing. The
    // literal with the plus-minus sign is split because a hex escape would otherwise take the
    // following digit as part of itself.
    for (const auto& r : std::vector<Typed> { { "3", 6.0 }, { "-3", 6.0 }, { "3.5", 7.0 }, { "\xC2\xB1" "2.5", 5.0 }, { "30", std::nullopt }, { "0.2", std::nullopt }, { "", std::nullopt }, { "24", 48.0 } })
    {
        SCOPED_TRACE (r.text);
        EXPECT_EQ (ramp::depthFromTyped (r.text), r.depth);
    }
    // There are two rows per semitone of depth, raised to an even count and capped at 24: 7.5
    // gives 15 and so 16, while 12.5 would pass the cap.
    for (const auto& [depth, rows] : std::vector<std::pair<double, int>> { { 7.5, 16 }, { 12.5, 24 }, { 1.0, 2 }, { 7.0, 14 }, { 48.0, 24 } })
        EXPECT_EQ (ramp::gridRowsForDepth (depth), rows) << depth;
    EXPECT_EQ (ramp::halfDepthText (7.0), "\xC2\xB1" "3.5");
    EXPECT_EQ (ramp::halfDepthText (48.0), "\xC2\xB1" "24.0");
    struct Time
    {
        double beats, bpm;
        const char* text;
    };
    // Milliseconds are beats * 60000 / BPM, so 0.0625 at 120 is 31.25 and reads 31ms. From one
    // second on the unit changes, with at least one decimal and a second one only where it is
    // needed.
    for (const auto& r : std::vector<Time> { { 0.0625, 120, "31ms" }, { 0.25, 120, "125ms" }, { 1.5, 120, "750ms" }, { 2.0, 120, "1.0s" },
                                             { 2.5, 120, "1.25s" }, { 4.0, 120, "2.0s" }, { 4.0, 20, "12.0s" } })
        EXPECT_EQ (ramp::timeText (r.beats, r.bpm), r.text) << r.beats << " at " << r.bpm;
}

TEST (RampState, BrokenFlagAloneIsNoDifference)
{
    RampState a;
    a.curve = ramp::defaultCurve();
    auto b = a;
    b.curve[1].handlesBroken = true;
    EXPECT_FALSE (a.differsFrom (b));
    b.curve[1].handleInY = 0.1;
    EXPECT_TRUE (a.differsFrom (b));
    // Copied from a, not b, so the seed is the only difference being tested.
    auto c = a;
    c.seed = 5;
    EXPECT_TRUE (a.differsFrom (c));
}

TEST (RampWrite, FourWaysIntoOneNote)
{
    // One settings object runs through the blocks below and keeps each change, so their order
    // matters. The defaults used here are a quarter beat of time and a depth of 7.
    ramp::WriteSettings s;
    s.curve = ramp::defaultCurve();
    {
        SCOPED_TRACE ("start, no Extend MIDI, empty lane");
        // The lane is empty, so the ramp joins at 0. An extra point at 1.0 holds that value to the
        // end of the note.
        const auto w = ramp::writeRamp ({}, 4.0, 1.0, s, 1.0);
        EXPECT_TRUE (w.changed);
        EXPECT_FALSE (w.resize);
        expectPoints (w.points, { { 0.0, -3.5 }, { 0.25, 0.0 }, { 1.0, 0.0 } });
    }
    {
        SCOPED_TRACE ("end, no Extend MIDI: the kept points end before the ramp");
        s.anchorEnd = true;
        auto mirrored = s;
        ramp::mirrorInTime (mirrored.curve);
        // The ramp covers 0.75 to 1.0, so the points at 0.76 and 0.9 go. Its base is the lane's
        // value at the border, 2.0, not the 3.0 near the old end.
        const auto w = ramp::writeRamp ({ pt (0.0, 1.0), pt (0.5, 1.0), pt (0.74, 2.0), pt (0.76, 2.0), pt (0.9, 3.0) }, 4.0, 1.0, s, 1.0);
        expectPoints (w.points, { { 0.0, 1.0 }, { 0.5, 1.0 }, { 0.74, 2.0 }, { 0.75, 2.0 - 3.5 }, { 1.0, 2.0 } });
        const auto m = ramp::writeRamp ({}, 4.0, 1.0, mirrored, 1.0);
        expectPoints (m.points, { { 0.0, 0.0 }, { 0.75, 0.0 }, { 1.0, -3.5 } });
    }
    {
        SCOPED_TRACE ("start with Extend MIDI: earlier and longer, the old lane squeezed");
        s.anchorEnd = false;
        s.extendMidi = true;
        // The note starts a quarter beat earlier and keeps its end: 4.0 - 0.25 = 3.75. The ramp
        // takes 0.25 / 1.25 = 0.2 of the new length and the old lane is squeezed into the
        // remaining 0.2 to 1.0, so two points meet at 0.2.
        const auto w = ramp::writeRamp ({ pt (0.0, 0.0), pt (1.0, 2.0) }, 4.0, 1.0, s, 1.0);
        EXPECT_TRUE (w.resize);
        EXPECT_DOUBLE_EQ (w.start, 3.75);
        EXPECT_DOUBLE_EQ (w.length, 1.25);
        expectPoints (w.points, { { 0.0, -3.5 }, { 0.2, 0.0 }, { 0.2, 0.0 }, { 1.0, 2.0 } });
    }
    {
        SCOPED_TRACE ("end with Extend MIDI: a join point at the old end");
        s.anchorEnd = true;
        // The start stays and the old end moves to 1.0 / 1.25 = 0.8. Three points share that time:
        // the old last point, the join, and the ramp's start 3.5 below. Their order makes the
        // jump, so it must be kept.
        const auto w = ramp::writeRamp ({ pt (0.0, 0.0), pt (1.0, 2.0) }, 4.0, 1.0, s, 1.0);
        EXPECT_DOUBLE_EQ (w.start, 4.0);
        EXPECT_DOUBLE_EQ (w.length, 1.25);
        expectPoints (w.points, { { 0.0, 0.0 }, { 0.8, 2.0 }, { 0.8, 2.0 }, { 0.8, 2.0 - 3.5 }, { 1.0, 2.0 } });
    }
    {
        SCOPED_TRACE ("a factor pulls the ramp towards its join value; a zero time leaves the note");
        // Resetting clears the end anchor and Extend MIDI left over from the blocks above; the
        // curve then has to be set again.
        s = {};
        s.curve = ramp::defaultCurve();
        // The join value is 0, so a factor of 0.5 halves the drop from -3.5 to -1.75.
        const auto half = ramp::writeRamp ({}, 0.0, 1.0, s, 0.5);
        EXPECT_NEAR (half.points.front().value, -1.75, 1e-12);
        s.timeBeats = 0.0;
        EXPECT_FALSE (ramp::writeRamp ({ pt (0.0, 1.0) }, 0.0, 1.0, s, 1.0).changed);
    }
}

TEST (RampWrite, RepeatingReplacesTheRampRatherThanStacking)
{
    ramp::WriteSettings s;
    s.curve = ramp::shapeCurve (3);
    const auto once = ramp::writeRamp ({ pt (0.0, 0.0), pt (0.6, 1.0), pt (1.0, 1.0) }, 0.0, 2.0, s, 1.0);
    // The second pass receives the first one's output. It gives the same curve only if the old
    // ramp's points are removed and the join value is not taken from inside the old ramp.
    const auto twice = ramp::writeRamp (once.points, 0.0, 2.0, s, 1.0);
    EXPECT_FALSE ((RampState { once.points }).differsFrom (RampState { twice.points }));
}

TEST (RampDepthFactor, SpreadAndSeeded)
{
    // Starting at opposite extremes lets the first factor set both bounds.
    double lo = 1.0, hi = 0.0;
    for (int i = 0; i < 64; ++i)
    {
        // The factor depends only on the target index and the seed, so with a fixed seed the
        // spread checked below is the same on every run.
        const double f = ramp::depthFactorForTarget (i, 12345);
        EXPECT_GE (f, 0.0);
        EXPECT_LE (f, 1.0);
        lo = std::min (lo, f);
        hi = std::max (hi, f);
    }
    EXPECT_LT (lo, 0.2);
    EXPECT_GT (hi, 0.8);
    EXPECT_NE (ramp::depthFactorForTarget (1, 1), ramp::depthFactorForTarget (1, 2));
    EXPECT_EQ (ramp::depthFactorForTarget (3, 7), ramp::depthFactorForTarget (3, 7));
}
