#include "model/CurveEvaluation.h"
#include "model/LfoGeneration.h"
#include "model/NoteSequence.h"
#include "model/NoteSplit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>
#include <type_traits>

// Cutting a note in two: each half keeps what sounded over its part, LFOs that span the cut too.

namespace
{
    // One cycle of a triangle.
    std::vector<PitchPoint> triangle() { return { PitchPoint { 0.0, 0.0 }, PitchPoint { 0.25, 1.0 }, PitchPoint { 0.75, -1.0 }, PitchPoint { 1.0, 0.0 } }; }

    PitchLfo pitchLfo (double start, double end, double cycles)
    {
        PitchLfo lfo;
        lfo.startTime = start;
        lfo.endTime = end;
        lfo.cycles = cycles;
        lfo.depth = 1.5;
        lfo.tied = false;
        lfo.shapePoints = triangle();
        lfo.depthPoints = { PitchPoint { 0.0, 0.2 }, PitchPoint { 1.0, 1.0 } };
        lfo.generatedPoints = generatePitchLfoPoints (lfo);
        return lfo;
    }

    std::vector<PitchPoint> flatPressure() { return { PitchPoint { 0.0, 0.6 }, PitchPoint { 1.0, 0.6 } }; }

    ExprLfo pressureLfo (double start, double end)
    {
        ExprLfo lfo;
        lfo.lane = 0;
        lfo.startTime = start;
        lfo.endTime = end;
        lfo.cycles = 4.0;
        lfo.depth = 2.0;
        lfo.tied = false;
        lfo.shapePoints = triangle();
        lfo.generatedPoints = generateExprLfoPoints (lfo, flatPressure());
        return lfo;
    }
} // namespace

TEST (NoteSplit, BothHalvesSoundAsTheWholeDidAcrossAnLfoThatSpansTheCut)
{
    NoteSequence sequence;
    const int id = sequence.addNote (60, 2.0, 4.0);
    sequence.editNote (id, [] (NoteData& n) {
        n.pitchPoints = { PitchPoint { 0.0, 0.0 }, PitchPoint { 1.0, 2.0 } };
        n.pitchLfos = { pitchLfo (0.05, 0.15, 1.0), pitchLfo (0.25, 0.85, 3.0) };
        n.pressurePoints = flatPressure();
        n.exprLfos = { pressureLfo (0.1, 0.9) };
    });
    const NoteData whole = *sequence.findNote (id);
    ASSERT_FALSE (whole.pitchLfos[1].generatedPoints.empty());
    ASSERT_FALSE (whole.exprLfos[0].generatedPoints.empty());

    // Beat 4.5 is 0.625 of the note: inside the long pitch LFO and the pressure LFO.
    const auto [leftId, rightId] = sequence.splitNoteAt (id, 4.5);
    ASSERT_GE (rightId, 0);
    NoteData left = *sequence.findNote (leftId), right = *sequence.findNote (rightId);
    EXPECT_TRUE (left.pitchLfos.back().generatedPoints.empty() && right.pitchLfos.front().generatedPoints.empty())
        << "the divided LFO's curves are the caller's to generate";
    EXPECT_FALSE (left.pitchLfos.front().generatedPoints.empty()) << "an LFO on one side keeps its curve";
    for (auto* half : { &left, &right })
    {
        for (auto& l : half->pitchLfos)
            l.generatedPoints = generatePitchLfoPoints (l);
        for (auto& l : half->exprLfos)
            l.generatedPoints = generateExprLfoPoints (l, half->pressurePoints);
    }
    EXPECT_EQ (left.pitchLfos.size(), 2u) << "the short LFO and the first part of the long one";
    EXPECT_EQ (right.pitchLfos.size(), 1u);
    EXPECT_EQ (left.exprLfos.size(), 1u);
    EXPECT_EQ (right.exprLfos.size(), 1u);
    EXPECT_NEAR (left.pitchLfos.back().cycles + right.pitchLfos.front().cycles, 3.0, 1e-9) << "the rate stays";

    // The generator applies the depth envelope at the curve's corners and the cut adds one, so the
    // pitch LFO may move by the envelope's bend over one segment (0.8 over the span here, a tenth of
    // it per segment, times the depth, quartered); the pressure LFO has no envelope and stays exact.
    const double envelopeBend = 0.8 * 0.1 * 1.5 / 4.0;
    for (double beat = 2.0; beat <= 6.0; beat += 0.01)
    {
        const NoteData& side = beat < 4.5 ? left : right;
        EXPECT_NEAR (side.pitchOffsetAt (beat), whole.pitchOffsetAt (beat), envelopeBend) << "pitch at beat " << beat;
        EXPECT_NEAR (side.pressureAt (beat), whole.pressureAt (beat), 1e-6) << "pressure at beat " << beat;
    }
}

TEST (NoteSplit, LfosWhollyOnOneSideStayThereAndACutAtAnEdgeDoesNothing)
{
    NoteSequence sequence;
    const int id = sequence.addNote (64, 0.0, 2.0);
    sequence.editNote (id, [] (NoteData& n) { n.pitchLfos = { pitchLfo (0.1, 0.4, 2.0), pitchLfo (0.6, 0.9, 2.0) }; });
    EXPECT_EQ (sequence.splitNoteAt (id, 0.0).second, -1);
    EXPECT_EQ (sequence.splitNoteAt (id, 2.0).second, -1);
    const auto [leftId, rightId] = sequence.splitNoteAt (id, 1.0);
    const NoteData left = *sequence.findNote (leftId), right = *sequence.findNote (rightId);
    ASSERT_EQ (left.pitchLfos.size(), 1u);
    ASSERT_EQ (right.pitchLfos.size(), 1u);
    EXPECT_NEAR (left.pitchLfos[0].startTime, 0.2, 1e-9);
    EXPECT_NEAR (left.pitchLfos[0].endTime, 0.8, 1e-9);
    EXPECT_NEAR (right.pitchLfos[0].startTime, 0.2, 1e-9);
    EXPECT_NEAR (right.pitchLfos[0].cycles, 2.0, 1e-9);
}

namespace
{
PitchPoint bezier (double t, double v, double handle)
{
    PitchPoint p { t, v };
    p.handleInX = -handle;
    p.handleOutX = handle;
    p.handleInY = 0.3 * v;
    p.handleOutY = -0.3 * v;
    return p;
}

// The largest change of a generated curve from one sample to the next: a curve rebuilt from its
// own parameters agrees with the old one to within that.
double samplingStep (const std::vector<PitchPoint>& generated)
{
    double step = 0.0;
    for (size_t i = 1; i < generated.size(); ++i)
        step = std::max (step, std::abs (generated[i].value - generated[i - 1].value));
    return step;
}

// A point curve's value at t with the Bezier's time solved to 1e-13 by bisection. The play
// evaluator stops its solve at 1e-4 of a segment, which alone moves a curved value by 1e-3, so it
// cannot tell whether a cut kept the shape to 1e-6. Points are expected to span 0..1.
double exactCurveAt (const std::vector<PitchPoint>& points, double t)
{
    if (t <= points.front().time)
        return points.front().value;
    if (t >= points.back().time)
        return points.back().value;
    size_t i = 0;
    while (points[i + 1].time < t)
        ++i;
    const PitchPoint &a = points[i], &b = points[i + 1];
    const double d = b.time - a.time;
    if (!a.hasHandles() && !b.hasHandles())
        return a.value + (b.value - a.value) * (t - a.time) / d;
    const double x1 = std::clamp (a.handleOutX / d, 0.0, 1.0), x2 = std::clamp (1.0 + b.handleInX / d, 0.0, 1.0);
    const double target = (t - a.time) / d;
    double lo = 0.0, hi = 1.0;
    for (int k = 0; k < 60; ++k)
    {
        const double m = 0.5 * (lo + hi);
        (cubicBezier (m, 0.0, x1, x2, 1.0) < target ? lo : hi) = m;
    }
    return cubicBezier (0.5 * (lo + hi), a.value, a.value + a.handleOutY, b.value + b.handleInY, b.value);
}

double laneAt (const NoteData& n, int lane, double beat)
{
    return lane == 0 ? n.pressureAt (beat) : (lane == 1 ? n.slideAt (beat) : n.panAt (beat));
}

template <typename Lfo>
bool insideAnLfo (const std::vector<Lfo>& lfos, double u, int lane = -1)
{
    return std::any_of (lfos.begin(), lfos.end(), [&] (const Lfo& l) {
        if constexpr (std::is_same_v<Lfo, ExprLfo>)
            if (l.lane != lane)
                return false;
        return u >= l.startTime - 1e-6 && u <= l.endTime + 1e-6;
    });
}
} // namespace

// Random notes with Bezier pitch curves, three expression lanes, pitch and expression LFOs and a
// chop, cut at random beats: each half, its LFO curves rebuilt, sounds as the whole note did.
TEST (NoteSplit, RandomNotesSoundTheSameOnEitherSideOfTheCut)
{
    std::mt19937 rng (42);
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    const auto between = [&] (double a, double b) { return a + (b - a) * unit (rng); };
    int splits = 0;
    for (int round = 0; round < 60; ++round)
    {
        SCOPED_TRACE (round);
        NoteSequence sequence;
        const double start = between (0.0, 8.0), length = between (0.5, 4.0);
        const int id = sequence.addNote (48 + (int) (unit (rng) * 24), start, length);
        sequence.editNote (id, [&] (NoteData& n) {
            const int points = 2 + (int) (unit (rng) * 5);
            for (int i = 0; i < points; ++i)
                n.pitchPoints.push_back (bezier ((double) i / (points - 1), between (-2.0, 2.0), between (0.0, 0.1)));
            for (auto* lane : { &n.pressurePoints, &n.slidePoints, &n.panPoints })
            {
                lane->clear(); // the note came with its default lines
                for (int i = 0; i < 3; ++i)
                    lane->push_back (bezier (i / 2.0, between (0.1, 0.9), between (0.0, 0.1)));
            }
            n.pressureEdited = n.slideEdited = n.panEdited = true;
            if (unit (rng) < 0.7)
            {
                const double a = between (0.0, 0.5);
                auto lfo = pitchLfo (a, between (a + 0.1, 1.0), between (1.0, 6.0));
                // Any speed mode, and half the time a speed envelope, so the cut must find the
                // phase the LFO has travelled rather than its share of the span.
                lfo.speedMode = (int) (unit (rng) * 3);
                if (unit (rng) < 0.5)
                    lfo.speedPoints = { PitchPoint { 0.0, between (0.5, 1.5) }, PitchPoint { 1.0, between (0.5, 2.0) } };
                lfo.generatedPoints = generatePitchLfoPoints (lfo);
                n.pitchLfos = { lfo };
            }
            if (unit (rng) < 0.7)
            {
                const double a = between (0.0, 0.5);
                auto lfo = pressureLfo (a, between (a + 0.1, 1.0));
                lfo.lane = (int) (unit (rng) * 3);
                auto& lanePoints = lfo.lane == 0 ? n.pressurePoints : (lfo.lane == 1 ? n.slidePoints : n.panPoints);
                lfo.generatedPoints = generateExprLfoPoints (lfo, lanePoints);
                n.exprLfos = { lfo };
            }
            if (unit (rng) < 0.5)
            {
                n.chopOn = true;
                n.chop.rangeStart = between (0.0, 0.4);
                n.chop.rangeEnd = between (0.6, 1.0);
            }
        });
        const NoteData whole = *sequence.findNote (id);
        // A point within 0.001 of the cut is merged into the cut's own point, which is no longer
        // the same curve: cut clear of the points.
        const auto nearAPoint = [&whole] (double f) {
            for (int lane = -1; lane < 3; ++lane)
                for (const auto& p : lane < 0 ? whole.pitchPoints : whole.expressionLane (lane))
                    if (std::abs (p.time - f) < 0.002)
                        return true;
            return false;
        };
        double f = between (0.05, 0.95);
        while (nearAPoint (f))
            f = between (0.05, 0.95);
        const double cut = start + length * f;
        const auto version = sequence.getVersion();
        const auto [leftId, rightId] = sequence.splitNoteAt (id, cut);
        ASSERT_GE (leftId, 0);
        ASSERT_GE (rightId, 0);
        EXPECT_EQ (sequence.getVersion(), version + 1) << "one publish";
        ++splits;
        NoteData left = *sequence.findNote (leftId), right = *sequence.findNote (rightId);
        EXPECT_FALSE (sequence.findNote (id).has_value());
        EXPECT_NEAR (left.startBeat + left.lengthBeats, cut, 1e-9);
        EXPECT_NEAR (right.startBeat, cut, 1e-9);

        // The curves rebuilt from the halves' own LFO parameters.
        double pitchTolerance = 1e-6, laneTolerance = 1e-6;
        for (const auto& l : whole.pitchLfos)
            pitchTolerance += 2.0 * samplingStep (l.generatedPoints);
        for (const auto& l : whole.exprLfos)
            laneTolerance += 2.0 * samplingStep (l.generatedPoints);
        for (auto* half : { &left, &right })
        {
            for (auto& l : half->pitchLfos)
                l.generatedPoints = generatePitchLfoPoints (l);
            for (auto& l : half->exprLfos)
                l.generatedPoints = generateExprLfoPoints (l, l.lane == 0 ? half->pressurePoints
                                                                          : (l.lane == 1 ? half->slidePoints : half->panPoints));
        }
        for (int k = 0; k <= 200; ++k)
        {
            const double beat = start + length * k / 200.0;
            if (std::abs (beat - cut) < 1e-6)
                continue;
            const NoteData& side = beat < cut ? left : right;
            const double u = (beat - start) / length, v = (beat - side.startBeat) / side.lengthBeats;
            // Where an LFO drives a value, the halves' regenerated curves against the whole's; the
            // points themselves everywhere else, to 1e-6.
            if (insideAnLfo (whole.pitchLfos, u))
                EXPECT_NEAR (side.pitchOffsetAt (beat), whole.pitchOffsetAt (beat), pitchTolerance) << "pitch LFO at " << beat;
            else
                EXPECT_NEAR (exactCurveAt (side.pitchPoints, v), exactCurveAt (whole.pitchPoints, u), 1e-6) << "pitch at " << beat;
            for (int lane = 0; lane < 3; ++lane)
            {
                if (insideAnLfo (whole.exprLfos, u, lane))
                    EXPECT_NEAR (laneAt (side, lane, beat), laneAt (whole, lane, beat), laneTolerance) << "lane " << lane << " LFO at " << beat;
                else
                    EXPECT_NEAR (exactCurveAt (side.expressionLane (lane), v), exactCurveAt (whole.expressionLane (lane), u), 1e-6)
                        << "lane " << lane << " at " << beat;
            }
        }
        // The chop starts on the same beat, on the half it starts in.
        if (whole.chopOn)
        {
            const double a = whole.startBeat + whole.lengthBeats * whole.chop.rangeStart;
            const NoteData& holder = a < cut ? left : right;
            ASSERT_TRUE (holder.chopOn);
            EXPECT_NEAR (holder.startBeat + holder.lengthBeats * holder.chop.rangeStart, a, 1e-9);
        }
    }
    EXPECT_EQ (splits, 60);
}

TEST (NoteSplit, TheHalvesTakeFreshIdsAtTheEndOfTheListAndACutTooNearAnEdgeChangesNothing)
{
    NoteSequence sequence;
    const int before = sequence.addNote (60, 0.0, 1.0);
    const int id = sequence.addNote (62, 2.0, 2.0);
    const int after = sequence.addNote (64, 5.0, 1.0);
    sequence.editNote (id, [] (NoteData& n) { n.pitchPoints = { PitchPoint { 0.0, 0.0 }, PitchPoint { 1.0, 2.0 } }; });
    const auto untouched = sequence.getNotes();
    const auto version = sequence.getVersion();

    for (const auto& [noteId, beat] : { std::pair { id, 2.009 }, std::pair { id, 3.995 }, std::pair { id, 1.0 }, std::pair { 999, 3.0 } })
    {
        EXPECT_EQ (sequence.splitNoteAt (noteId, beat), (std::pair { -1, -1 })) << noteId << " at " << beat;
        EXPECT_EQ (sequence.getNotes(), untouched);
        EXPECT_EQ (sequence.getVersion(), version);
    }

    const auto [leftId, rightId] = sequence.splitNoteAt (id, 3.0);
    EXPECT_EQ (sequence.getVersion(), version + 1);
    EXPECT_GT (leftId, after);
    EXPECT_EQ (rightId, leftId + 1);
    const auto notes = sequence.getNotes();
    ASSERT_EQ (notes.size(), 4u);
    EXPECT_EQ (notes[0].id, before);
    EXPECT_EQ (notes[1].id, after);
    EXPECT_EQ (notes[2].id, leftId);
    EXPECT_EQ (notes[3].id, rightId);

    // The ramp 0 -> 2 cut at its middle: 0 -> 1 over the left half, 1 -> 2 over the right.
    const auto values = [] (const NoteData& n) {
        std::vector<std::pair<double, double>> out;
        for (const auto& p : n.pitchPoints)
            out.emplace_back (p.time, p.value);
        return out;
    };
    using Points = std::vector<std::pair<double, double>>;
    EXPECT_EQ (values (notes[2]), (Points { { 0.0, 0.0 }, { 1.0, 1.0 } }));
    EXPECT_EQ (values (notes[3]), (Points { { 0.0, 1.0 }, { 1.0, 2.0 } }));
    EXPECT_DOUBLE_EQ (notes[2].lengthBeats, 1.0);
    EXPECT_DOUBLE_EQ (notes[3].startBeat, 3.0);
}

TEST (NoteSplit, TheChopRangeAndLfoSpansGoToTheHalvesTheyLieIn)
{
    struct Case
    {
        const char* name;
        double chopStart, chopEnd, s;
        bool onLeft, onRight;
        double start, end; // on the half that keeps it
    };
    const Case cases[] = {
        { "before the cut", 0.2, 0.4, 0.5, true, false, 0.4, 0.8 },
        { "across the cut", 0.2, 0.4, 0.3, true, false, 2.0 / 3.0, 1.0 },
        { "after the cut", 0.6, 0.9, 0.5, false, true, 0.2, 0.8 },
    };
    for (const auto& c : cases)
    {
        NoteSequence sequence;
        const int id = sequence.addNote (60, 0.0, 4.0);
        sequence.editNote (id, [&c] (NoteData& n) {
            n.chopOn = true;
            n.chop.rangeStart = c.chopStart;
            n.chop.rangeEnd = c.chopEnd;
        });
        const auto [leftId, rightId] = sequence.splitNoteAt (id, 4.0 * c.s);
        const NoteData left = *sequence.findNote (leftId), right = *sequence.findNote (rightId);
        EXPECT_EQ (left.chopOn, c.onLeft) << c.name;
        EXPECT_EQ (right.chopOn, c.onRight) << c.name;
        const NoteData& holder = c.onLeft ? left : right;
        EXPECT_NEAR (holder.chop.rangeStart, c.start, 1e-9) << c.name;
        EXPECT_NEAR (holder.chop.rangeEnd, c.end, 1e-9) << c.name;
    }

    // Four cycles over 0.25..0.75 cut at the middle: two on each side, each over half its note.
    // A sliver of an LFO at the cut goes with the left half, clipped to its end.
    NoteSequence sequence;
    const int id = sequence.addNote (60, 0.0, 2.0);
    sequence.editNote (id, [] (NoteData& n) {
        n.pitchLfos = { pitchLfo (0.25, 0.75, 4.0), pitchLfo (0.5 - 4e-7, 0.5 + 4e-7, 1.0) };
        n.pitchLfos[0].speedMode = 1;
    });
    const auto [leftId, rightId] = sequence.splitNoteAt (id, 1.0);
    const NoteData left = *sequence.findNote (leftId), right = *sequence.findNote (rightId);
    // The sliver ends within 0.001 of the cut, so it counts as ending there and stays on the left.
    ASSERT_EQ (left.pitchLfos.size(), 2u);
    ASSERT_EQ (right.pitchLfos.size(), 1u);
    EXPECT_NEAR (left.pitchLfos[1].startTime, 1.0 - 8e-7, 1e-9);
    EXPECT_DOUBLE_EQ (left.pitchLfos[1].endTime, 1.0);
    for (const auto& [lfo, start, end] : { std::tuple { left.pitchLfos[0], 0.5, 1.0 }, std::tuple { right.pitchLfos[0], 0.0, 0.5 } })
    {
        EXPECT_NEAR (lfo.startTime, start, 1e-9);
        EXPECT_NEAR (lfo.endTime, end, 1e-9);
        EXPECT_NEAR (lfo.cycles, 2.0, 1e-9);
        EXPECT_EQ (lfo.speedMode, 0);
        EXPECT_TRUE (lfo.extended);
    }
}

TEST (NoteSplit, RotatedShapesAndCroppedCurvesKeepTheirValues)
{
    const std::vector<PitchPoint> curved = { bezier (0.0, 0.2, 0.1), bezier (0.4, 1.0, 0.15), bezier (1.0, 0.2, 0.1) };
    for (const double phase : { 0.1, 0.25, 0.6, 0.93 })
    {
        const auto rotated = rotatePeriodicShape (curved, phase);
        ASSERT_GE (rotated.size(), 3u) << phase;
        EXPECT_DOUBLE_EQ (rotated.front().time, 0.0);
        EXPECT_DOUBLE_EQ (rotated.back().time, 1.0);
        for (double x = 0.0; x <= 1.0; x += 0.01)
            EXPECT_NEAR (exactCurveAt (rotated, x), exactCurveAt (curved, std::fmod (x + phase, 1.0)), 1e-6) << phase << " at " << x;
    }
    EXPECT_EQ (rotatePeriodicShape (curved, 0.00005), curved) << "a phase at the period's start";
    EXPECT_EQ (rotatePeriodicShape ({ PitchPoint { 0.2, 1.0 }, PitchPoint { 1.0, 0.0 } }, 0.5).size(), 2u) << "not a whole period";

    for (const auto& [a, b] : { std::pair { 0.0, 0.3 }, std::pair { 0.25, 0.8 }, std::pair { 0.5, 1.0 } })
    {
        const auto cropped = cropCurveToRange (curved, a, b);
        EXPECT_DOUBLE_EQ (cropped.front().time, 0.0);
        EXPECT_DOUBLE_EQ (cropped.back().time, 1.0);
        for (double x = 0.0; x <= 1.0; x += 0.01)
            EXPECT_NEAR (exactCurveAt (cropped, x), exactCurveAt (curved, a + x * (b - a)), 1e-6) << a << ".." << b << " at " << x;
    }
}

TEST (NoteSplit, ExpressionLfoAnchorsAreFoundAgainInTheirLane)
{
    NoteData n;
    n.slidePoints = { PitchPoint { 0.0, 0.5 }, PitchPoint { 0.3, 0.6 }, PitchPoint { 0.7, 0.4 }, PitchPoint { 1.0, 0.5 } };
    ExprLfo onSlide;
    onSlide.lane = 1;
    onSlide.startTime = 0.3005;
    onSlide.endTime = 0.7;
    ExprLfo offPoints = onSlide;
    offPoints.startTime = 0.35;
    ExprLfo onPressure = onSlide;
    onPressure.lane = 0;
    n.exprLfos = { onSlide, offPoints, onPressure };
    relinkExprLfoAnchors (n);
    EXPECT_EQ (std::pair (n.exprLfos[0].startAnchor, n.exprLfos[0].endAnchor), std::pair (1, 2));
    EXPECT_EQ (std::pair (n.exprLfos[1].startAnchor, n.exprLfos[1].endAnchor), std::pair (-1, -1));
    EXPECT_EQ (std::pair (n.exprLfos[2].startAnchor, n.exprLfos[2].endAnchor), std::pair (-1, -1)) << "the pressure lane is empty";
}
