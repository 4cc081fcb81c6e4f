/*
 * Checks that edits to a note's pitch curve keep its LFOs, chop range and expression lanes
 * consistent within a NoteSequence. LFOs and the chop refer to curve points by index, called
 * anchors, with -1 for no anchor, so adding, moving or removing pitch points also has to remap
 * those indices. A typical test builds a NoteData, hands it to setNotes, calls an operation with
 * note id 1 and reads the result back through `stored`. Point times are fractions of the note,
 * from 0 to 1. getVersion rises by one per published change, so an unchanged number shows that a
 * call was ignored or deliberately not published.
 */
#include "EditingTestSupport.h"

#include <functional>
#include <gtest/gtest.h>

using namespace editing_test;

namespace
{
    // The defaulted comparison lets one EXPECT_EQ check both ends together.
    struct Anchors
    {
        int start, end;
        bool operator== (const Anchors&) const = default;
    };

    Anchors anchorsOf (const PitchLfo& lfo)
    {
        return {lfo.startAnchor, lfo.endAnchor};
    }

    Anchors chopAnchorsOf (const NoteData& n)
    {
        return {n.chop.rangeStartAnchor, n.chop.rangeEndAnchor};
    }

    // A note with the given pitch curve, one LFO on points a..b, and (optionally) a chop on points.
    NoteData curveNote (std::vector<PitchPoint> curve, Anchors lfoAnchors, bool chopOn = false, Anchors chop = {-1, -1})
    {
        // The curve must be set before the LFO is built, because the LFO's times are read from the
        // anchored points.
        NoteData n = makeNote (1);
        n.pitchPoints = std::move (curve);
        // No LFO is made only when both anchors are -1; a single -1 still gives an LFO with one
        // free end.
        if (lfoAnchors.start >= 0 || lfoAnchors.end >= 0)
        {
            // A free end is placed at the note end, 1.0. Other anchors must be valid indices into
            // the curve, since the access is unchecked.
            const auto timeAt = [&n] (int i)
            { return i >= 0 ? n.pitchPoints[static_cast<std::size_t> (i)].time : 1.0; };
            n.pitchLfos = {
                pitchLfo (timeAt (lfoAnchors.start), timeAt (lfoAnchors.end), lfoAnchors.start, lfoAnchors.end)};
        }
        // The chop anchors are stored even when the chop is off, which the insert test relies on.
        n.chopOn = chopOn;
        n.chop.rangeStartAnchor = chop.start;
        n.chop.rangeEndAnchor = chop.end;
        return n;
    }
} // namespace

TEST (PitchPointEditing, InsertShiftsLaterAnchors)
{
    // The curve has points at 0.2, 0.5 and 0.8, with the LFO on 1..2 and the chop on 0..2. Anchors
    // at or after the new index go up by one: inserting at 0.6 gives index 2, so the LFO's 1 stays
    // and its 2 becomes 3, while the chop becomes 0..3. At 0.9 the point goes last and no anchor
    // moves.
    struct Case
    {
        double time;
        int expectedIndex;
        Anchors lfo, chop;
    } cases[] = {
        {0.5, 1, {2, 3}, {0, 3}}, // goes before the point of equal time
        {0.1, 0, {2, 3}, {1, 3}},
        {0.6, 2, {1, 3}, {0, 3}},
        {0.9, 3, {1, 2}, {0, 2}},
    };
    for (const bool chopOn : {true, false})
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << "time " << c.time << (chopOn ? " with chop" : " no chop"));
            NoteSequence seq;
            seq.setNotes ({curveNote (points ({{0.2, 0.0}, {0.5, 1.0}, {0.8, 0.0}}), {1, 2}, chopOn, {0, 2})});
            const auto v = seq.getVersion();

            EXPECT_EQ (seq.insertPitchPoint (1, c.time, 3.0), c.expectedIndex);
            // The new point and the shifted anchors are published as one change.
            EXPECT_EQ (seq.getVersion(), v + 1);
            const NoteData n = stored (seq, 1);
            ASSERT_EQ (n.pitchPoints.size(), 4u);
            EXPECT_EQ (n.pitchPoints[static_cast<std::size_t> (c.expectedIndex)], pt (c.time, 3.0));
            EXPECT_EQ (anchorsOf (n.pitchLfos[0]), c.lfo);
            EXPECT_EQ (chopAnchorsOf (n), chopOn ? c.chop : (Anchors{0, 2})) << "an off chop keeps its anchors";
        }
    }
    // With no note 3 in the sequence, the insert reports -1.
    NoteSequence seq;
    EXPECT_EQ (seq.insertPitchPoint (3, 0.5, 0.0), -1);
}

TEST (PitchPointEditing, MovePitchPointReSortsAndCarriesAnchors)
{
    NoteSequence seq;
    NoteData n = curveNote (points ({{0.1, 1.0}, {0.4, 2.0}, {0.8, 3.0}}), {-1, -1}, true, {1, 2});
    // The LFO starts at point 0 and has no end anchor, so it runs to the note end at 1.0.
    n.pitchLfos = {pitchLfo (0.1, 1.0, 0, -1)};
    n.pitchLfos[0].generatedPoints = points ({{0.1, 0.0}, {1.0, 0.0}});
    seq.setNotes ({n});

    // Point 0 goes from 0.1 to 0.9 and lands behind 0.4 and 0.8, so its new index is 2. The LFO's
    // start anchor follows from 0 to 2, and the chop's points 1 and 2 slide down to 0 and 1.
    EXPECT_EQ (seq.movePitchPoint (1, 0, 0.9, 5.0), 2);
    const NoteData r = stored (seq, 1);
    EXPECT_EQ (r.pitchPoints, points ({{0.4, 2.0}, {0.8, 3.0}, {0.9, 5.0}}));
    EXPECT_EQ (r.pitchLfos[0].startAnchor, 2);
    EXPECT_DOUBLE_EQ (r.pitchLfos[0].startTime, 0.9) << "the span follows its anchor point";
    // The generated curve is carried along with the span, which shrinks from 0.1..1.0 to 0.9..1.0.
    EXPECT_DOUBLE_EQ (r.pitchLfos[0].generatedPoints[0].time, 0.9);
    EXPECT_EQ (chopAnchorsOf (r), (Anchors{0, 1}));
    // The chop's range times are taken from its anchor points.
    EXPECT_DOUBLE_EQ (r.chop.rangeStart, 0.4);
    EXPECT_DOUBLE_EQ (r.chop.rangeEnd, 0.8);

    EXPECT_EQ (seq.movePitchPoint (1, 3, 0.5, 0.0), -1) << "an index outside the curve";
}

TEST (PitchPointEditing, MovePitchPointKeepsEqualTimesInOrderAndClampsTime)
{
    // The values 1 to 4 name the points, so the expected lists show the order after the sort.
    // Points of equal time keep the order they had: point 0 moved to 0.3 stays ahead of the two
    // points already there. Times outside the note are clamped first, so 1.7 becomes 1.0 and sorts
    // last, and -0.5 becomes 0.0 and sorts first.
    struct Case
    {
        const char* name;
        int index;
        double time;
        int expectedIndex;
        std::vector<double> expectedValues;
    } cases[] = {
        {"past two equal points", 3, 0.2, 1, {1, 4, 2, 3}},
        {"onto the equal points from the left", 0, 0.3, 0, {1, 2, 3, 4}},
        {"beyond the note end", 0, 1.7, 3, {2, 3, 4, 1}},
        {"before the note start", 3, -0.5, 0, {4, 1, 2, 3}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        NoteSequence seq;
        seq.setNotes ({curveNote (points ({{0.1, 1}, {0.3, 2}, {0.3, 3}, {0.6, 4}}), {-1, -1})});
        const NoteData before = stored (seq, 1);
        // Passing the point's own value back changes only its time, so it can still be recognised
        // by value.
        const double value = before.pitchPoints[static_cast<std::size_t> (c.index)].value;
        EXPECT_EQ (seq.movePitchPoint (1, c.index, c.time, value), c.expectedIndex);
        const NoteData r = stored (seq, 1);
        EXPECT_EQ (valuesOf (r.pitchPoints), c.expectedValues);
        const double t = r.pitchPoints[static_cast<std::size_t> (c.expectedIndex)].time;
        EXPECT_TRUE (t >= 0.0 && t <= 1.0);
    }
}

TEST (PitchPointEditing, MoveInPlaceStaysBetweenNeighbours)
{
    // The points lie at 0.2, 0.5 and 0.8. A moved point stops 0.001 short of its neighbours: point
    // 0 sent to 0.9 is held at 0.5 - 0.001 = 0.499, and point 1 sent to 0.1 at 0.2 + 0.001 =
    // 0.201. The outer points are also held within 0 and 1.
    struct Case
    {
        int index;
        double time, expected;
    } cases[] = {
        {0, -0.3, 0.0}, {0, 0.9, 0.499}, {1, 0.1, 0.201}, {1, 0.6, 0.6}, {2, 1.5, 1.0}, {2, 0.2, 0.501},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.index << " to " << c.time);
        NoteSequence seq;
        seq.setNotes ({curveNote (points ({{0.2, 0.0}, {0.5, 1.0}, {0.8, 2.0}}), {-1, -1})});
        // Because the point cannot pass a neighbour, its index stays valid, unlike with
        // movePitchPoint.
        seq.movePitchPointInPlace (1, c.index, c.time, -7.0);
        const NoteData r = stored (seq, 1);
        EXPECT_NEAR (r.pitchPoints[static_cast<std::size_t> (c.index)].time, c.expected, 1e-12);
        EXPECT_EQ (r.pitchPoints[static_cast<std::size_t> (c.index)].value, -7.0) << "the value is not clamped";
    }
}

TEST (PitchPointEditing, SyncRaisesTheLfoCurveWithItsEndAnchor)
{
    NoteSequence seq;
    NoteData n = curveNote (points ({{0.0, 0.0}, {0.2, 1.0}, {0.6, 1.0}, {1.0, 0.0}}), {1, 2});
    // The stored end values match the anchor points, both 1.0, so the rise caused by the next edit
    // is exactly 2.
    n.pitchLfos[0].startValue = 1.0;
    n.pitchLfos[0].endValue = 1.0;
    n.pitchLfos[0].generatedPoints = points ({{0.2, 1.0}, {0.3, 2.0}, {0.4, 1.0}, {0.5, 0.0}, {0.6, 1.0}});
    seq.setNotes ({n});

    seq.movePitchPointInPlace (1, 2, 0.6, 3.0); // the end anchor two semitones up
    const PitchLfo lfo = stored (seq, 1).pitchLfos[0];
    // The rise is spread linearly over the span 0.2..0.6, from nothing at the unmoved start to 2
    // at the end. At 0.3, a quarter of the way, it is 0.5. The LFO's wave is therefore tilted and
    // not flattened.
    const std::vector<double> raisedBy{0.0, 0.5, 1.0, 1.5, 2.0};
    for (std::size_t i = 0; i < raisedBy.size(); ++i)
        EXPECT_NEAR (lfo.generatedPoints[i].value, n.pitchLfos[0].generatedPoints[i].value + raisedBy[i], 1e-12);
    EXPECT_DOUBLE_EQ (lfo.startValue, 1.0);
    EXPECT_DOUBLE_EQ (lfo.endValue, 3.0);

    // Moving the start anchor in time stretches the curve onto the new span.
    seq.movePitchPointInPlace (1, 1, 0.4, 1.0);
    const PitchLfo moved = stored (seq, 1).pitchLfos[0];
    EXPECT_DOUBLE_EQ (moved.startTime, 0.4);
    EXPECT_NEAR (moved.generatedPoints[0].time, 0.4, 1e-12);
    // A point keeps its relative place in the span: 0.4 was halfway through 0.2..0.6, so it lands
    // halfway through 0.4..0.6, at 0.5.
    EXPECT_NEAR (moved.generatedPoints[2].time, 0.5, 1e-12);
    EXPECT_NEAR (moved.generatedPoints[4].time, 0.6, 1e-12);
}

TEST (PitchPointEditing, MovePitchPointsDragsASelectionBetweenFixedPoints)
{
    NoteSequence seq;
    NoteData n = curveNote (points ({{0.2, 0.0}, {0.4, 1.0}, {0.5, 2.0}, {0.8, 3.0}}), {1, 2});
    seq.setNotes ({n});

    // Each entry is value, time and index. Points 1 and 2 are dragged between the fixed points at
    // 0.2 and 0.8, and may pass each other: point 2 goes to 0.6, while point 1 is stopped at 0.799
    // and now sorts after it. This swaps the LFO's anchors from 1..2 to 2..1. Index 7 is outside
    // the curve and is skipped.
    seq.movePitchPoints (1, {{5.0, 0.6, 2}, {4.0, 0.95, 1}, {9.0, 0.5, 7}});
    const NoteData r = stored (seq, 1);
    ASSERT_EQ (r.pitchPoints.size(), 4u);
    EXPECT_EQ (valuesOf (r.pitchPoints), (std::vector<double>{0.0, 5.0, 4.0, 3.0}));
    EXPECT_NEAR (r.pitchPoints[1].time, 0.6, 1e-12);
    EXPECT_NEAR (r.pitchPoints[2].time, 0.799, 1e-12) << "held 0.001 before the next fixed point";
    EXPECT_EQ (anchorsOf (r.pitchLfos[0]), (Anchors{2, 1})) << "anchors follow their points through the sort";
}

TEST (PitchPointEditing, DeletingAnEndPointTrimsTheNote)
{
    // Removing an outer point cuts the note back to the next point and rescales the times. Last
    // point: the curve then ends at 0.5, so the length is 2 * 0.5 = 1 beat and 0.25 becomes 0.5.
    // First point: the curve then starts at 0.25, so the start moves to 4 + 2 * 0.25 = 4.5, the
    // length is 2 * 0.75 = 1.5, and 0.5 becomes 0.25 / 0.75 = 1/3. An inner point changes neither
    // start nor length.
    struct Case
    {
        const char* name;
        int index;
        double start, length;
        std::vector<double> times;
    } cases[] = {
        // A 2-beat note at beat 4 with points at 0, 0.25, 0.5 and (for the first cases) a last point.
        {"last point", 3, 4.0, 1.0, {0.0, 0.5, 1.0}},
        {"first point", 0, 4.5, 1.5, {0.0, 1.0 / 3.0, 1.0}},
        {"inner point", 1, 4.0, 2.0, {0.0, 0.5, 0.75}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        NoteSequence seq;
        NoteData n = makeNote (1, 60, 4.0, 2.0);
        n.pitchPoints = points ({{0.0, 0.0}, {0.25, 1.0}, {0.5, 2.0}, {0.75, 0.0}});
        // This curve reaches 1.0, so only the front of the note is cut.
        if (c.index == 0)
            n.pitchPoints = points ({{0.1, 1.0}, {0.25, 1.0}, {0.5, 2.0}, {1.0, 0.0}});
        seq.setNotes ({n});
        seq.deletePitchPoint (1, c.index);
        const NoteData r = stored (seq, 1);
        EXPECT_DOUBLE_EQ (r.startBeat, c.start);
        EXPECT_DOUBLE_EQ (r.lengthBeats, c.length);
        ASSERT_EQ (r.pitchPoints.size(), c.times.size());
        for (std::size_t i = 0; i < c.times.size(); ++i)
            EXPECT_NEAR (r.pitchPoints[i].time, c.times[i], 1e-12);
    }
}

TEST (PitchPointEditing, DeletingPointsRemapsAnchors)
{
    // The LFO sits on points 2..3 and the chop on 1..3. Anchors after the deleted point go down by
    // one. An LFO that loses an anchor point is removed, but a chop that loses its end falls back
    // to the point before it: deleting 3 turns 1..3 into 1..2. If that puts both ends on one
    // point, the chop is switched off and its anchors become -1.
    struct Case
    {
        const char* name;
        int index;
        std::size_t lfosLeft;
        Anchors lfo;
        bool chopOn;
        Anchors chop;
    } cases[] = {
        {"before both anchors", 0, 1, {1, 2}, true, {0, 2}},
        {"the start anchor", 2, 0, {}, true, {1, 2}},
        {"the end anchor", 3, 0, {}, true, {1, 2}},
        {"after both anchors", 4, 1, {2, 3}, true, {1, 3}},
        {"the chop end collapses onto its start", 1, 1, {1, 2}, false, {-1, -1}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        NoteSequence seq;
        seq.setNotes (
            {curveNote (points ({{0.0, 0.0}, {0.2, 1.0}, {0.4, 2.0}, {0.6, 3.0}, {1.0, 0.0}}), {2, 3}, true, {1, 3})});
        if (c.index == 1) // the chop on points 0..1: deleting 1 leaves nothing to cut
            seq.editNote (1,
                          [] (NoteData& n)
                          {
                              n.chop.rangeStartAnchor = 0;
                              n.chop.rangeEndAnchor = 1;
                          });
        seq.deletePitchPoint (1, c.index);
        const NoteData r = stored (seq, 1);
        ASSERT_EQ (r.pitchLfos.size(), c.lfosLeft);
        // The anchors can be read only if the LFO survived.
        if (c.lfosLeft == 1)
        {
            EXPECT_EQ (anchorsOf (r.pitchLfos[0]), c.lfo);
        }
        EXPECT_EQ (r.chopOn, c.chopOn);
        EXPECT_EQ (chopAnchorsOf (r), c.chop);
    }
}

TEST (PitchPointEditing, NormaliseEndpoints)
{
    PitchPoint autoEnd = pt (1.0, 0.0);
    autoEnd.autoEndPoint = true;
    // An automatic end point that is no longer at the note end, as if the curve had changed after
    // it was added.
    PitchPoint staleAuto = pt (0.5, 9.0);
    staleAuto.autoEndPoint = true;

    // A curve that starts late gets a point of value 0 at time 0, but 0.005 counts as close enough
    // to the start. The end gets an automatic point at 1.0 that repeats the last ordinary value.
    // The stale one at 0.5 is dropped with its 9.0, and the new one takes 2.0 from the point at
    // 0.4. An automatic point already at 1.0 keeps its own value.
    struct Case
    {
        const char* name;
        std::vector<PitchPoint> curve;
        bool publishes;
        std::vector<double> times, values;
    } cases[] = {
        {"empty", {}, true, {0.0, 1.0}, {0.0, 0.0}},
        {"starts late", points ({{0.3, 2.0}, {0.6, 1.0}}), true, {0.0, 0.3, 0.6, 1.0}, {0.0, 2.0, 1.0, 1.0}},
        {"starts almost at 0", points ({{0.005, 2.0}, {0.6, 1.0}}), true, {0.005, 0.6, 1.0}, {2.0, 1.0, 1.0}},
        {"stale auto end point", {pt (0.0, 1.0), pt (0.4, 2.0), staleAuto}, true, {0.0, 0.4, 1.0}, {1.0, 2.0, 2.0}},
        {"already normal", {pt (0.0, 0.0), pt (0.5, 2.0), autoEnd}, false, {0.0, 0.5, 1.0}, {0.0, 2.0, 0.0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        NoteSequence seq;
        seq.setNotes ({curveNote (c.curve, {-1, -1})});
        const auto v = seq.getVersion();
        seq.normalisePitchEndpoints (1);
        // A curve that is already normal must not raise the version.
        EXPECT_EQ (seq.getVersion(), c.publishes ? v + 1 : v);
        const NoteData r = stored (seq, 1);
        EXPECT_EQ (timesOf (r.pitchPoints), c.times);
        EXPECT_EQ (valuesOf (r.pitchPoints), c.values);
        EXPECT_TRUE (r.pitchPoints.back().autoEndPoint);
    }

    // A point added at the front moves the anchors with it.
    NoteSequence seq;
    // The curve starts at 0.3, so a point is added in front and both ranges go from 0..1 to 1..2.
    seq.setNotes ({curveNote (points ({{0.3, 2.0}, {0.6, 1.0}}), {0, 1}, true, {0, 1})});
    seq.normalisePitchEndpoints (1);
    const NoteData r = stored (seq, 1);
    EXPECT_EQ (anchorsOf (r.pitchLfos[0]), (Anchors{1, 2}));
    EXPECT_EQ (chopAnchorsOf (r), (Anchors{1, 2}));
}

TEST (PitchPointEditing, AddedLfosReplaceTheOnesTheyOverlap)
{
    NoteSequence seq;
    NoteData n = makeNote (1);
    // Deliberately out of time order, to show that the list order of the survivors is kept.
    n.pitchLfos = {pitchLfo (0.2, 0.6), pitchLfo (0.8, 1.0), pitchLfo (0.0, 0.1)};
    n.exprLfos = {exprLfo (0, 0.2, 0.6), exprLfo (1, 0.2, 0.6), exprLfo (0, 0.8, 1.0)};
    seq.setNotes ({n});

    // 0.5..0.8 overlaps 0.2..0.6, which is removed. The new LFO is appended, so the list is not
    // sorted by time.
    seq.addPitchLfo (1, pitchLfo (0.5, 0.8));
    NoteData r = stored (seq, 1);
    ASSERT_EQ (r.pitchLfos.size(), 3u);
    EXPECT_EQ (r.pitchLfos[0].startTime, 0.8) << "a range that only touches stays";
    EXPECT_EQ (r.pitchLfos[1].startTime, 0.0);
    EXPECT_EQ (r.pitchLfos[2].startTime, 0.5);

    // Lane LFOs replace only those of their own lane: the one on lane 1 at 0.2..0.6 overlaps in
    // time and still stays.
    seq.addExprLfo (1, exprLfo (0, 0.5, 0.8));
    r = stored (seq, 1);
    ASSERT_EQ (r.exprLfos.size(), 3u);
    EXPECT_EQ (r.exprLfos[0].lane, 1) << "other lanes are not affected";
    EXPECT_EQ (r.exprLfos[1].startTime, 0.8);
    EXPECT_EQ (r.exprLfos[2].startTime, 0.5);
}

TEST (PitchPointEditing, BakeTurnsAnLfoIntoPoints)
{
    NoteSequence seq;
    NoteData n = makeNote (1);
    // Points just inside the LFO's margin go with the baked span; those beyond it stay.
    n.pitchPoints = points (
        {{0.0, 0.0}, {0.2498, 1.0}, {0.24995, 1.0}, {0.3, 2.0}, {0.5, 2.0}, {0.75005, 1.0}, {0.7502, 1.0}, {1.0, 0.0}});
    PitchLfo baked = pitchLfo (0.25, 0.75, 2, 4);
    baked.generatedPoints = points ({{0.25, 1.0}, {0.5, 3.0}, {0.75, 1.0}});
    PitchLfo later = pitchLfo (0.7502, 1.0, 6, 7);
    n.pitchLfos = {baked, later};
    seq.setNotes ({n});

    // Four points go and the three generated ones take their place, so the points behind them move
    // down by one. The other LFO's anchors therefore change from 6..7 to 5..6.
    seq.bakePitchLfo (1, 0);
    const NoteData r = stored (seq, 1);
    EXPECT_EQ (timesOf (r.pitchPoints), (std::vector{0.0, 0.2498, 0.25, 0.5, 0.75, 0.7502, 1.0}));
    EXPECT_EQ (r.pitchPoints[3].value, 3.0);
    ASSERT_EQ (r.pitchLfos.size(), 1u);
    EXPECT_EQ (anchorsOf (r.pitchLfos[0]), (Anchors{5, 6})) << "the remaining LFO finds its points again";

    // Without a generated curve there is nothing to bake: the record just goes.
    seq.addPitchLfo (1, pitchLfo (0.1, 0.2));
    const auto pointsBefore = stored (seq, 1).pitchPoints;
    // The added LFO was appended behind the remaining one, hence index 1.
    seq.bakePitchLfo (1, 1);
    EXPECT_EQ (stored (seq, 1).pitchLfos.size(), 1u);
    EXPECT_EQ (stored (seq, 1).pitchPoints, pointsBefore);
}

TEST (PitchPointEditing, LfoIndexOperationsIgnoreAnInvalidIndex)
{
    using Op = std::function<void (NoteSequence&, int)>;
    // `changed` tells whether the operation took effect. The same check is used for the ignored
    // calls and for the valid one.
    struct Case
    {
        const char* name;
        Op op;
        std::function<bool (const NoteData&)> changed;
    } cases[] = {
        {"cycles", [] (NoteSequence& s, int i) { s.setPitchLfoCycles (1, i, 7.0); },
         [] (const NoteData& n) { return n.pitchLfos[0].cycles == 7.0; }},
        {"depth", [] (NoteSequence& s, int i) { s.setPitchLfoDepth (1, i, 0.5); },
         [] (const NoteData& n) { return n.pitchLfos[0].depth == 0.5; }},
        {"curve",
         [] (NoteSequence& s, int i) {
             s.setPitchLfoCurve (1, i, points ({{0.3, 1.0}}));
         },
         [] (const NoteData& n) { return n.pitchLfos[0].generatedPoints.size() == 1; }},
        {"shape",
         [] (NoteSequence& s, int i) {
             s.setPitchLfoShapePoints (1, i, points ({{0.3, 1.0}}));
         },
         [] (const NoteData& n) { return n.pitchLfos[0].shapePoints.size() == 1; }},
        {"depth points",
         [] (NoteSequence& s, int i) {
             s.setPitchLfoDepthPoints (1, i, points ({{0.3, 1.0}}));
         },
         [] (const NoteData& n) { return n.pitchLfos[0].depthPoints.size() == 1; }},
        {"speed points",
         [] (NoteSequence& s, int i) {
             s.setPitchLfoSpeedPoints (1, i, points ({{0.3, 1.0}}));
         },
         [] (const NoteData& n) { return n.pitchLfos[0].speedPoints.size() == 1; }},
        {"remove", [] (NoteSequence& s, int i) { s.removePitchLfo (1, i); },
         [] (const NoteData& n) { return n.pitchLfos.empty(); }},
        {"remove lane LFO", [] (NoteSequence& s, int i) { s.removeExprLfo (1, i); },
         [] (const NoteData& n) { return n.exprLfos.empty(); }},
        {"bake", [] (NoteSequence& s, int i) { s.bakePitchLfo (1, i); },
         [] (const NoteData& n) { return n.pitchLfos.empty(); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        NoteSequence seq;
        NoteData n = makeNote (1);
        n.pitchLfos = {pitchLfo (0.2, 0.4)};
        n.exprLfos = {exprLfo (2, 0.2, 0.4)};
        seq.setNotes ({n});
        auto v = seq.getVersion();
        // The note has one pitch LFO and one lane LFO, so -1 and 1 are the nearest indices on
        // either side of the only valid one.
        for (const int bad : {-1, 1})
            c.op (seq, bad);
        EXPECT_EQ (seq.getVersion(), v);
        EXPECT_FALSE (c.changed (stored (seq, 1)));
        // Without this valid call, a row whose operation never did anything would pass as well.
        c.op (seq, 0);
        EXPECT_EQ (seq.getVersion(), v + 1);
        EXPECT_TRUE (c.changed (stored (seq, 1)));
    }
}

TEST (PitchPointEditing, PointFieldSetters)
{
    NoteSequence seq;
    PitchPoint autoEnd = pt (1.0, 2.0);
    autoEnd.autoEndPoint = true;
    NoteData n = makeNote (1);
    n.pitchPoints = {pt (0.0, 0.0), pt (0.5, 2.0), autoEnd};
    seq.setNotes ({n});

    // If the flag stayed set, normalisePitchEndpoints could discard the hand-set value once the
    // point no longer lay at the note end.
    seq.setPitchPointValue (1, 2, 4.0);
    NoteData r = stored (seq, 1);
    EXPECT_EQ (r.pitchPoints[2].value, 4.0);
    EXPECT_FALSE (r.pitchPoints[2].autoEndPoint) << "a value set by hand makes it an ordinary point";

    seq.setPitchPointHandles (1, 1, -0.1, 0.2, 0.3, -0.4);
    // `false` selects the outgoing handle: it replaces the 0.3 and -0.4 set just before and leaves
    // the incoming one alone.
    seq.setPitchPointHandle (1, 1, false, 0.05, 0.5);
    r = stored (seq, 1);
    EXPECT_EQ (r.pitchPoints[1].handleInX, -0.1);
    EXPECT_EQ (r.pitchPoints[1].handleInY, 0.2);
    EXPECT_EQ (r.pitchPoints[1].handleOutX, 0.05);
    EXPECT_EQ (r.pitchPoints[1].handleOutY, 0.5);

    // The flag is stored without raising the version, so code that watches the version will not
    // notice this change.
    const auto v = seq.getVersion();
    seq.setPitchPointBroken (1, 1, true);
    EXPECT_EQ (seq.getVersion(), v) << "the broken flag is an editor detail";
    EXPECT_TRUE (stored (seq, 1).pitchPoints[1].handlesBroken);

    seq.resetPitchPointHandles (1, 1);
    r = stored (seq, 1);
    EXPECT_FALSE (r.pitchPoints[1].hasHandles());
    EXPECT_FALSE (r.pitchPoints[1].handlesBroken);

    // Shifts every value by -1.5; the last point comes from the 4.0 set earlier, giving 2.5.
    seq.offsetPitchPoints (1, -1.5);
    EXPECT_EQ (valuesOf (stored (seq, 1).pitchPoints), (std::vector{-1.5, 0.5, 2.5}));
}

TEST (PitchPointEditing, SetPitchPointsFindsAnchorsAgainWhenTheCountChanges)
{
    NoteSequence seq;
    seq.setNotes ({curveNote (points ({{0.0, 0.0}, {0.3, 1.0}, {0.7, 1.0}, {1.0, 0.0}}), {1, 2})});

    // A simplified curve: the anchor points moved a little and one point went.
    seq.setPitchPoints (1, points ({{1.0, 0.0}, {0.31, 1.0}, {0.69, 1.0}}));
    const NoteData r = stored (seq, 1);
    EXPECT_EQ (timesOf (r.pitchPoints), (std::vector{0.31, 0.69, 1.0}));
    EXPECT_EQ (anchorsOf (r.pitchLfos[0]), (Anchors{0, 1}));
    EXPECT_DOUBLE_EQ (r.pitchLfos[0].startTime, 0.31);
    EXPECT_DOUBLE_EQ (r.pitchLfos[0].endTime, 0.69);
}

// The three expression lanes share their operations; each table row is one lane.
TEST (PitchPointEditing, LanePointOperations)
{
    // Pointers to members let one test body drive all three lanes. In `n.*l.points` the part
    // `l.points` is read first; `(seq.*l.move) (...)` needs its parentheses because a call binds
    // tighter than `.*`.
    struct Lane
    {
        const char* name;
        int lane;
        std::vector<PitchPoint> NoteData::*points;
        bool NoteData::*edited;
        void (NoteSequence::*add) (int, double, double);
        void (NoteSequence::*move) (int, int, double, double);
        void (NoteSequence::*remove) (int, int);
        void (NoteSequence::*set) (int, std::vector<PitchPoint>);
    } lanes[] = {
        {"pressure", 0, &NoteData::pressurePoints, &NoteData::pressureEdited, &NoteSequence::addPressurePoint,
         &NoteSequence::movePressurePoint, &NoteSequence::deletePressurePoint, &NoteSequence::setPressurePoints},
        {"slide", 1, &NoteData::slidePoints, &NoteData::slideEdited, &NoteSequence::addSlidePoint,
         &NoteSequence::moveSlidePoint, &NoteSequence::deleteSlidePoint, &NoteSequence::setSlidePoints},
        {"pan", 2, &NoteData::panPoints, &NoteData::panEdited, &NoteSequence::addPanPoint, &NoteSequence::movePanPoint,
         &NoteSequence::deletePanPoint, &NoteSequence::setPanPoints},
    };

    for (const auto& l : lanes)
    {
        SCOPED_TRACE (l.name);
        // Gives this lane three points and puts an LFO on points 1..2 of this lane and of the next
        // one, wrapping from lane 2 to lane 0. The second LFO is there to show that other lanes
        // are untouched.
        const auto fresh = [&l] (NoteSequence& seq)
        {
            NoteData n = makeNote (1);
            n.*l.points = points ({{0.0, 0.5}, {0.4, 0.5}, {0.8, 0.5}});
            n.exprLfos = {exprLfo (l.lane, 0.4, 0.8, 1, 2), exprLfo ((l.lane + 1) % 3, 0.4, 0.8, 1, 2)};
            seq.setNotes ({n});
        };

        {
            NoteSequence seq;
            fresh (seq);
            (seq.*l.move) (1, 0, -0.3, 1.5);
            NoteData r = stored (seq, 1);
            // Lane values are limited to 0..1, unlike pitch values.
            EXPECT_EQ ((r.*l.points)[0], pt (0.0, 1.0)) << "time held at 0, value clamped";
            EXPECT_TRUE (r.*l.edited);
            (seq.*l.move) (1, 0, 0.7, -2.0);
            r = stored (seq, 1);
            EXPECT_NEAR ((r.*l.points)[0].time, 0.399, 1e-12) << "held before the right neighbour";
            EXPECT_EQ ((r.*l.points)[0].value, 0.0);
        }
        {
            NoteSequence seq;
            fresh (seq);
            (seq.*l.add) (1, 0.6, 4.0);
            NoteData r = stored (seq, 1);
            EXPECT_EQ (timesOf (r.*l.points), (std::vector{0.0, 0.4, 0.6, 0.8}));
            // The value 4.0 is clamped to 1.0 on adding too.
            EXPECT_EQ ((r.*l.points)[2].value, 1.0);
            EXPECT_TRUE (r.*l.edited);
            EXPECT_EQ (r.exprLfos[0].endAnchor, 2) << "adding does not shift anchors by itself";

            const auto v = seq.getVersion();
            // Only anchors at or after the given index move, and only in the given lane. After
            // adding a point, the caller passes that point's index, here 2: the end anchor goes to
            // 3 and follows its point at 0.8, while the start anchor at 1 stays.
            seq.shiftExprLfoAnchors (1, l.lane, 3);
            EXPECT_EQ (seq.getVersion(), v) << "no anchor at or after 3";
            seq.shiftExprLfoAnchors (1, l.lane, 2);
            r = stored (seq, 1);
            EXPECT_EQ (r.exprLfos[0].startAnchor, 1);
            EXPECT_EQ (r.exprLfos[0].endAnchor, 3);
            EXPECT_EQ (r.exprLfos[1].endAnchor, 2) << "another lane's LFO is left alone";
        }
        {
            NoteSequence seq;
            fresh (seq);
            (seq.*l.remove) (1, 0);
            // Deleting remaps this lane's anchors by itself, where adding leaves that to the
            // caller. The remaining times stay as they were: the note is not trimmed as it is for
            // pitch points.
            NoteData r = stored (seq, 1);
            EXPECT_EQ (timesOf (r.*l.points), (std::vector{0.4, 0.8}));
            ASSERT_EQ (r.exprLfos.size(), 2u);
            EXPECT_EQ (r.exprLfos[0].startAnchor, 0);
            EXPECT_EQ (r.exprLfos[0].endAnchor, 1);
            EXPECT_EQ (r.exprLfos[1].startAnchor, 1) << "another lane's anchors stay";

            (seq.*l.remove) (1, 1); // the LFO's end point
            r = stored (seq, 1);
            // As with pitch, an LFO that loses an anchor point is removed; the one left belongs to
            // the other lane.
            ASSERT_EQ (r.exprLfos.size(), 1u);
            EXPECT_NE (r.exprLfos[0].lane, l.lane);
        }
        {
            NoteSequence seq;
            fresh (seq);
            (seq.*l.set) (1, points ({{0.9, 0.1}, {0.2, 0.3}}));
            // Setting a lane sorts the points and marks it as edited. The start anchor stays 1
            // although the count went from three to two, a change that makes setPitchPoints match
            // its anchors anew.
            const NoteData r = stored (seq, 1);
            EXPECT_EQ (timesOf (r.*l.points), (std::vector{0.2, 0.9}));
            EXPECT_TRUE (r.*l.edited);
            EXPECT_EQ (r.exprLfos[0].startAnchor, 1) << "the lane's LFOs keep their anchors";
        }
    }
}

TEST (PitchPointEditing, ClearChopRestoresTheDefaults)
{
    NoteSequence seq;
    NoteData n = makeNote (1);
    // Several fields are moved off their defaults, so comparing the whole struct shows that the
    // cut positions and the range anchor are reset along with the switch.
    n.chopOn = true;
    n.chop.sliceCount = 9;
    n.chop.cutPositions = {0.0, 0.5, 1.0};
    n.chop.rangeStartAnchor = 0;
    seq.setNotes ({n});
    seq.clearChop (1);
    const NoteData r = stored (seq, 1);
    EXPECT_FALSE (r.chopOn);
    EXPECT_EQ (r.chop, ChopSettings{});
}
