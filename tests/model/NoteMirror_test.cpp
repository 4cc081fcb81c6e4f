// Mirrors of a note's insides: in time (handles swapped, anchors and chop ranges carried, twice the
// identity over seeded random notes) and in pitch (about a sum, clamped with the rest in the offset).

#include "model/CurveEvaluation.h"
#include "model/NoteMirror.h"

#include <gtest/gtest.h>

#include <random>

using namespace quillotone;

namespace
{
// Arguments run time, value, in handle x and y, then out handle x and y, so a two-argument call
// gives a plain point with zero handles.
PitchPoint pt (double t, double v, double hix = 0.0, double hiy = 0.0, double hox = 0.0, double hoy = 0.0)
{
    PitchPoint p;
    p.time = t;
    p.value = v;
    p.handleInX = hix, p.handleInY = hiy, p.handleOutX = hox, p.handleOutY = hoy;
    return p;
}

// Returns count + 1 points in time order, so a call with 2 yields three. In handles get an x of
// zero or less and out handles one of zero or more, which keeps them pointing backward and forward
// in time. Count must be at least 1, because the step is made by copying the last point.
std::vector<PitchPoint> randomLane (std::mt19937& rng, int count)
{
    std::uniform_real_distribution<double> u (0.0, 1.0), h (-0.1, 0.1);
    std::vector<PitchPoint> lane;
    for (int i = 0; i < count; ++i)
        lane.push_back (pt (u (rng), u (rng), -std::abs (h (rng)), h (rng), std::abs (h (rng)), h (rng)));
    lane.push_back (lane.back()); // a step: two points at one time
    // Sorting comes after the duplicate is added, so the two equal-time points end up next to each
    // other wherever their time falls in the lane.
    std::stable_sort (lane.begin(), lane.end(), [] (const PitchPoint& a, const PitchPoint& b) { return a.time < b.time; });
    return lane;
}
} // namespace

TEST (NoteMirror, ARisingBendFallsWithItsHandlesMirrored)
{
    NoteData n;
    // Expected by hand: the point at time 1 moves to 0 and its in handle (-0.2, -0.5) becomes an
    // out handle (0.2, -0.5). The x sign flips because time runs the other way, while y keeps its
    // sign because values are not mirrored.
    n.pitchPoints = { pt (0.0, 0.0, 0.0, 0.0, 0.3, 0.0), pt (1.0, 2.0, -0.2, -0.5, 0.0, 0.0) };
    reverseNoteInsides (n);
    ASSERT_EQ (n.pitchPoints.size(), 2u);
    EXPECT_EQ (n.pitchPoints[0], pt (0.0, 2.0, 0.0, 0.0, 0.2, -0.5));
    EXPECT_EQ (n.pitchPoints[1], pt (1.0, 0.0, -0.3, 0.0, 0.0, 0.0));
    // The reversed curve at t has to match the original at 1 - t, for example 0.1 against 0.9. The
    // note was changed in place, so the original points are spelled out again here.
    for (const double t : { 0.1, 0.4, 0.8 })
        EXPECT_NEAR (evaluatePitchPoints (n.pitchPoints, t), evaluatePitchPoints (std::vector<PitchPoint> { pt (0.0, 0.0, 0.0, 0.0, 0.3, 0.0), pt (1.0, 2.0, -0.2, -0.5, 0.0, 0.0) }, 1.0 - t), 1e-6);
}

TEST (NoteMirror, AnchorsAndChopRangesFollowThePoints)
{
    NoteData n;
    // The spacing is uneven on purpose: the times mirror to 0, 0.3, 0.8 and 1, so an anchor left
    // on the wrong point shows up as a wrong time.
    n.pitchPoints = { pt (0.0, 0.0), pt (0.2, 1.0), pt (0.7, 3.0), pt (1.0, 0.0) };
    PitchLfo l;
    l.startTime = 0.2, l.endTime = 0.7, l.startAnchor = 1, l.endAnchor = 2, l.startValue = 1.0, l.endValue = 3.0;
    l.speedMode = 1;
    n.pitchLfos = { l };
    n.chopOn = true;
    n.chop.rangeStart = 0.2, n.chop.rangeEnd = 0.7, n.chop.rangeStartAnchor = 1, n.chop.rangeEndAnchor = 2;
    n.chop.cutPositions = { 0.0, 0.25, 1.0 };
    n.chop.sliceRanges = { { 0.0, 0.1 }, { 0.5, 0.9 } };
    reverseNoteInsides (n);
    // Start and end trade places as well as being mirrored: the new start is 1 - 0.7 = 0.3 and
    // carries the old end value 3. Point i of four moves to 3 - i, so old end anchor 2 becomes
    // start anchor 1, and old start anchor 1 becomes end anchor 2.
    const auto& r = n.pitchLfos[0];
    EXPECT_NEAR (r.startTime, 0.3, 1e-12);
    EXPECT_NEAR (r.endTime, 0.8, 1e-12);
    EXPECT_EQ (r.startValue, 3.0);
    EXPECT_EQ (r.endValue, 1.0);
    EXPECT_NEAR (n.pitchPoints[(size_t) r.startAnchor].time, r.startTime, 1e-12) << "anchors follow their points";
    EXPECT_NEAR (n.pitchPoints[(size_t) r.endAnchor].time, r.endTime, 1e-12);
    EXPECT_EQ (r.speedMode, 0);
    EXPECT_NEAR (n.pitchPoints[(size_t) n.chop.rangeStartAnchor].time, n.chop.rangeStart, 1e-12) << "the chop's too";
    EXPECT_NEAR (n.pitchPoints[(size_t) n.chop.rangeEndAnchor].time, n.chop.rangeEnd, 1e-12);
    // Compared exactly, since 0.25 and 0.75 have exact binary forms; the other times need a
    // tolerance.
    EXPECT_EQ (n.chop.cutPositions, (std::vector<double> { 0.0, 0.75, 1.0 }));
    // The list order flips along with the ranges. { 0.5, 0.9 } becomes { 0.1, 0.5 } and moves to
    // the front, and { 0.0, 0.1 } becomes { 0.9, 1.0 } at the back.
    EXPECT_NEAR (n.chop.sliceRanges[0].start, 0.1, 1e-12);
    EXPECT_NEAR (n.chop.sliceRanges[1].end, 1.0, 1e-12);
}

TEST (NoteMirror, ReversingTwiceIsTheIdentity)
{
    std::mt19937 rng (77);
    for (int round = 0; round < 40; ++round)
    {
        SCOPED_TRACE (round);
        NoteData n;
        // Gives three to nine points over the rounds, so both odd and even counts are reversed.
        n.pitchPoints = randomLane (rng, 2 + round % 7);
        n.pressurePoints = randomLane (rng, 3);
        n.slidePoints = randomLane (rng, 4);
        n.panPoints = randomLane (rng, 2);
        PitchLfo l;
        l.startTime = 0.1, l.endTime = 0.6;
        // Every third round uses -1 for both anchors, which must come back as -1 and not be
        // mirrored like a point index. The other rounds anchor to points 0 and 1.
        l.startAnchor = round % 3 == 0 ? -1 : 0;
        l.endAnchor = round % 3 == 0 ? -1 : 1;
        l.speedMode = round % 3;
        l.shapePoints = randomLane (rng, 3);
        l.generatedPoints = randomLane (rng, 9);
        n.pitchLfos = { l };
        ExprLfo e;
        e.lane = round % 3;
        e.startTime = 0.3, e.endTime = 0.9, e.startAnchor = 0, e.endAnchor = 1;
        e.depthPoints = randomLane (rng, 2);
        n.exprLfos = { e };
        n.chopOn = true;
        n.chop.rangeStart = 0.05, n.chop.rangeEnd = 0.95, n.chop.rangeStartAnchor = 0, n.chop.rangeEndAnchor = 1;
        n.chop.cutPositions = { 0.0, 0.3, 0.31, 1.0 };
        n.chop.sliceRanges = { { 0.1, 0.2 }, { 0.4, 0.6 } };
        n.chop.speedPoints = randomLane (rng, 3);
        // Copied before the first call because the reversal overwrites the note.
        const NoteData original = n;
        reverseNoteInsides (n);
        // Without this check, a reversal that did nothing would pass all the comparisons below.
        EXPECT_NE (n, original);
        reverseNoteInsides (n);
        // Times come back through 1 - (1 - t): equal within rounding.
        ASSERT_EQ (n.pitchPoints.size(), original.pitchPoints.size());
        // Values and handles are compared exactly, since swapping handles and flipping a sign
        // twice loses no precision. Times go through two subtractions and get a tolerance.
        for (size_t i = 0; i < n.pitchPoints.size(); ++i)
        {
            EXPECT_NEAR (n.pitchPoints[i].time, original.pitchPoints[i].time, 1e-12);
            EXPECT_EQ (n.pitchPoints[i].value, original.pitchPoints[i].value);
            EXPECT_EQ (n.pitchPoints[i].handleInX, original.pitchPoints[i].handleInX);
            EXPECT_EQ (n.pitchPoints[i].handleOutY, original.pitchPoints[i].handleOutY);
        }
        EXPECT_NEAR (n.pitchLfos[0].startTime, original.pitchLfos[0].startTime, 1e-12);
        EXPECT_EQ (n.pitchLfos[0].startAnchor, original.pitchLfos[0].startAnchor);
        EXPECT_EQ (n.pitchLfos[0].endAnchor, original.pitchLfos[0].endAnchor);
        EXPECT_EQ (n.pitchLfos[0].speedMode, original.pitchLfos[0].speedMode);
        EXPECT_EQ (n.exprLfos[0].startAnchor, original.exprLfos[0].startAnchor);
        EXPECT_NEAR (n.chop.rangeEnd, original.chop.rangeEnd, 1e-12);
        EXPECT_EQ (n.chop.rangeStartAnchor, original.chop.rangeStartAnchor);
        EXPECT_EQ (n.chop.rangeEndAnchor, original.chop.rangeEndAnchor);
        ASSERT_EQ (n.chop.sliceRanges.size(), 2u);
        EXPECT_NEAR (n.chop.sliceRanges[1].start, 0.4, 1e-12);
        // The cuts at 0.3 and 0.31 sit close together, so a list that came back in the wrong order
        // would put 0.3 at index 2.
        EXPECT_NEAR (n.chop.cutPositions[2], 0.31, 1e-12);
        EXPECT_EQ (n.slidePoints.size(), original.slidePoints.size());
        EXPECT_NEAR (n.pitchLfos[0].generatedPoints.back().time, original.pitchLfos[0].generatedPoints.back().time, 1e-12);
    }
}

TEST (NoteMirror, InvertAboutTheSum)
{
    // The whole note obeys new pitch = sum - old pitch, split between the number and the point
    // values. For the clamped row, -3 - 5 = -8, so the number stops at 0 and the point takes -8.
    // For the fractional row, 120.4 - 60 = 60.4, so the number is 60 and the point gets 0.4 - 0.5
    // = -0.1.
    const struct { const char* name; int note; std::vector<PitchPoint> points; double sum; int noteAfter; std::vector<double> valuesAfter; } rows[] = {
        { "60 and 67: 60 becomes 67", 60, {}, 127.0, 67, {} },
        { "67 becomes 60", 67, {}, 127.0, 60, {} },
        { "60 with a point at +1 becomes 61 with -1", 60, { pt (0.0, 0.0), pt (1.0, 1.0) }, 121.0, 61, { 0.0, -1.0 } },
        { "near 0 the number clamps and the rest goes into the offset", 5, { pt (0.0, 0.0) }, -3.0, 0, { -8.0 } },
        { "a fraction of the sum goes into the offset", 60, { pt (0.0, 0.5) }, 120.4, 60, { -0.1 } },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.name);
        NoteData n;
        n.noteNumber = r.note;
        // A nonzero value, so that a sign flip or a reset by the inversion would be noticed.
        n.microPitch = 0.25;
        n.pitchPoints = r.points;
        n.pressurePoints = { pt (0.0, 0.3) };
        invertNotePitch (n, r.sum);
        EXPECT_EQ (n.noteNumber, r.noteAfter);
        ASSERT_EQ (n.pitchPoints.size(), r.valuesAfter.size());
        for (size_t i = 0; i < r.valuesAfter.size(); ++i)
            EXPECT_NEAR (n.pitchPoints[i].value, r.valuesAfter[i], 1e-9);
        EXPECT_EQ (n.microPitch, 0.25) << "micro-pitch stays";
        EXPECT_EQ (n.pressurePoints[0].value, 0.3) << "expression lanes stay";
    }
}
