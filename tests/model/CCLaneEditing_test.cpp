/*
 * Checks how a NoteSequence edits its CC lanes and what those edits do to LFOs tied to lane
 * points. An LFO's anchors are indices into the lane's point list, with -1 for none, so edits that
 * add or remove points must shift the anchors or drop the LFO. Most tests build a lane with
 * laneWith, edit it by id and read a copy back through laneOf. Several compare getCCVersion before
 * and after to tell a published edit from a call that changed nothing.
 */
#include "EditingTestSupport.h"
#include "support/AllocationGuard.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace editing_test;

namespace
{
    using Ref = NoteSequence::CCPointRef;

    CCLaneLfo laneLfo (double start, double end, int startAnchor, int endAnchor)
    {
        CCLaneLfo lfo;
        lfo.startTime = start;
        lfo.endTime = end;
        lfo.startAnchor = startAnchor;
        lfo.endAnchor = endAnchor;
        return lfo;
    }

    // A lane with points at the given beats (value 0.5) and one LFO anchored on points a..b.
    int laneWith (NoteSequence& seq, std::vector<double> beats, int a = -1, int b = -1)
    {
        // Points are appended in the order given, so beats must already ascend. With a set, b must
        // be a valid index into beats as well, since both LFO times are read from there: beats {1,
        // 2, 3, 4} with a = 1 and b = 2 give an LFO from 2.0 to 3.0.
        const int id = seq.addCCLane (74, "Cutoff", -1);
        seq.editCCLane (id,
                        [&] (CCAutomationLane& lane)
                        {
                            for (const double t : beats)
                                lane.points.push_back (pt (t, 0.5));
                            if (a >= 0)
                                lane.lfos = {laneLfo (beats[static_cast<std::size_t> (a)],
                                                      beats[static_cast<std::size_t> (b)], a, b)};
                        });
        return id;
    }

    // Returns a copy, so a test must call it again after each edit. An unknown id yields a default
    // lane rather than a read through an empty optional.
    CCAutomationLane laneOf (NoteSequence& seq, int id)
    {
        auto lane = seq.findCCLane (id);
        return lane ? *lane : CCAutomationLane{};
    }

    void expectTimesNear (const std::vector<AutomationPoint>& list, const std::vector<double>& expected)
    {
        ASSERT_EQ (list.size(), expected.size());
        for (std::size_t i = 0; i < list.size(); ++i)
            EXPECT_NEAR (list[i].time, expected[i], 1e-12) << "point " << i;
    }

    std::pair<int, int> anchorsOf (const CCLaneLfo& lfo)
    {
        return {lfo.startAnchor, lfo.endAnchor};
    }
} // namespace

TEST (CCLaneEditing, PaletteWrapsAroundEightColours)
{
    const std::uint32_t palette[] = {0xFF22C55E, 0xFFF59E0B, 0xFF8B5CF6, 0xFFEC4899,
                                     0xFF06B6D4, 0xFFEF4444, 0xFF3B82F6, 0xFFA3E635};
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ (ccLaneColour (i), palette[i % 8]) << i;
    EXPECT_EQ (ccLaneColour (15), 0xFFA3E635u);
}

TEST (CCLaneEditing, AddLaneTakesTheNextIdAndAPaletteColour)
{
    NoteSequence seq;
    const auto v = seq.getCCVersion();
    EXPECT_EQ (seq.addCCLane (1, "Mod", -1), 1);
    EXPECT_EQ (seq.getCCVersion(), v + 1);
    {
        auto cc = seq.acquireCCLanesSnapshot();
        ASSERT_EQ (cc.lanes().size(), 1u);
        EXPECT_EQ (cc.version(), v + 1);
        const auto& lane = cc.lanes()[0];
        EXPECT_EQ (lane.ccNumber, 1);
        EXPECT_EQ (lane.name, "Mod");
        EXPECT_EQ (lane.channel, 1);
        EXPECT_EQ (lane.defaultValue, 0.5);
        EXPECT_EQ (lane.auxIndex, -1);
        EXPECT_TRUE (lane.auxText.empty());
        EXPECT_EQ (lane.colour, ccLaneColour (0));
    }
    // Eight more lanes make nine, so the next id is 10. Passing -1 takes the colour from the
    // number of lanes, while an explicit index is used as it stands: the 5 below gives entry 5,
    // where ten lanes would have led to entry 2.
    for (int i = 1; i < 9; ++i)
        seq.addCCLane (i, "CC", -1);
    const int tenth = seq.addCCLane (11, "Expression", -1);
    EXPECT_EQ (tenth, 10);
    EXPECT_EQ (laneOf (seq, tenth).colour, 0xFFF59E0Bu) << "nine lanes before it: entry 9 % 8";
    EXPECT_EQ (laneOf (seq, seq.addCCLane (2, "Breath", 5)).colour, ccLaneColour (5));

    seq.renameCCLane (tenth, "Expr");
    EXPECT_EQ (laneOf (seq, tenth).name, "Expr");
    seq.removeCCLane (tenth);
    EXPECT_FALSE (seq.findCCLane (tenth).has_value());
    const auto before = seq.getCCVersion();
    seq.removeCCLane (tenth);
    seq.renameCCLane (tenth, "gone");
    EXPECT_EQ (seq.getCCVersion(), before) << "unknown lanes change nothing";
}

TEST (CCLaneEditing, InsertClampsAndShiftsAnchors)
{
    struct Case
    {
        double time, value;
        int expectedIndex;
        double expectedValue;
        std::pair<int, int> anchors;
    } cases[] = {
        {2.0, 1.7, 1, 1.0, {2, 3}}, // before the point of equal time: the anchored point moves on
        {0.5, -0.2, 0, 0.0, {2, 3}},
        {2.5, 0.3, 2, 0.3, {1, 3}},
        {9.0, 0.3, 4, 0.3, {1, 2}},
    };
    // An anchor moves up by one when the new point lands at or before its index. Inserting at 2.5
    // takes index 2, so the start anchor stays at 1 and the end anchor goes from 2 to 3. At 9.0
    // the point lands behind both.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.time);
        NoteSequence seq;
        const int id = laneWith (seq, {1.0, 2.0, 3.0, 4.0}, 1, 2);
        seq.insertCCPoint (id, c.time, c.value);
        const auto lane = laneOf (seq, id);
        ASSERT_EQ (lane.points.size(), 5u);
        EXPECT_EQ (lane.points[static_cast<std::size_t> (c.expectedIndex)], pt (c.time, c.expectedValue));
        EXPECT_EQ (anchorsOf (lane.lfos[0]), c.anchors);
    }
}

TEST (CCLaneEditing, DeleteErasesAnchoredLfosAndShiftsLaterAnchors)
{
    struct Case
    {
        int index;
        std::size_t lfosLeft;
        std::pair<int, int> anchors;
    } cases[] = {{0, 1, {0, 1}}, {1, 0, {}}, {2, 0, {}}, {3, 1, {1, 2}}, {9, 1, {1, 2}}};
    // With anchors 1 and 2, deleting point 0 pulls both down by one, deleting an anchored point
    // takes the LFO with it, and deleting point 3 leaves them alone. Index 9 is past the end and
    // removes nothing.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.index);
        NoteSequence seq;
        const int id = laneWith (seq, {1.0, 2.0, 3.0, 4.0}, 1, 2);
        seq.deleteCCPoint (id, c.index);
        const auto lane = laneOf (seq, id);
        EXPECT_EQ (lane.points.size(), c.index < 4 ? 3u : 4u);
        ASSERT_EQ (lane.lfos.size(), c.lfosLeft);
        if (c.lfosLeft == 1)
        {
            EXPECT_EQ (anchorsOf (lane.lfos[0]), c.anchors);
        }
    }
}

TEST (CCLaneEditing, SetPointClampsTheValueOnly)
{
    NoteSequence seq;
    const int id = laneWith (seq, {1.0, 2.0, 3.0});
    // Time 7.5 lies beyond the next point at 3.0, yet the point keeps index 1, so this call can
    // leave the list out of time order. Callers can rely on the index staying valid.
    seq.setCCPoint (id, 1, 7.5, 2.0);
    const auto lane = laneOf (seq, id);
    EXPECT_EQ (lane.points[1], pt (7.5, 1.0)) << "no re-sort and no time clamp";
    const auto v = seq.getCCVersion();
    seq.setCCPoint (id, 3, 1.0, 1.0);
    EXPECT_EQ (seq.getCCVersion(), v);
}

TEST (CCLaneEditing, NewPointListsKeepLfosWhoseAnchorTimesSurvive)
{
    struct Case
    {
        const char* name;
        std::vector<double> beats;
        bool kept;
        std::pair<int, int> anchors;
    } cases[] = {
        {"anchored times kept, one point more", {0.5, 1.0, 2.0, 2.5, 3.0}, true, {2, 4}},
        {"an anchored time gone", {1.0, 2.5, 3.0}, false, {}},
        {"within a microbeat", {2.0000005, 3.0}, true, {0, 1}},
    };
    // The LFO sits on the points at 2.0 and 3.0. Replacing the list looks these times up again, so
    // with 0.5 and 2.5 added the anchors become 2 and 4. A time of 2.0000005 still counts as 2.0;
    // a list without it loses the LFO.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        NoteSequence seq;
        const int id = laneWith (seq, {1.0, 2.0, 3.0}, 1, 2);
        std::vector<AutomationPoint> replaced;
        for (const double t : c.beats)
            replaced.push_back (pt (t, 0.25));
        seq.setCCLanePoints (id, replaced);
        const auto lane = laneOf (seq, id);
        EXPECT_EQ (lane.points, replaced);
        ASSERT_EQ (lane.lfos.size(), c.kept ? 1u : 0u);
        if (c.kept)
        {
            EXPECT_EQ (anchorsOf (lane.lfos[0]), c.anchors);
        }
    }
}

TEST (CCLaneEditing, RecordedPointsMergeAndAnchorsFollowTheirPoints)
{
    struct Case
    {
        const char* name;
        std::vector<double> recorded;
        std::pair<int, int> anchors;
    } cases[] = {
        {"earlier than both", {0.5}, {2, 3}},
        {"at the start anchor's time: only the later anchor moves", {2.0}, {1, 3}},
        {"between the anchors", {2.5, 2.7}, {1, 4}},
        {"after both", {9.0}, {1, 2}},
    };
    // A recorded point goes behind an existing one at its time, the reverse of insertCCPoint.
    // Recording at 2.0 gives 1, 2, 2, 3, so the start anchor stays at 1 and the end anchor becomes
    // 3. Points at 2.5 and 2.7 push it to 4.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        NoteSequence seq;
        const int id = laneWith (seq, {1.0, 2.0, 3.0}, 1, 2);
        std::vector<AutomationPoint> recorded;
        for (const double t : c.recorded)
            recorded.push_back (pt (t, 0.9));
        seq.addCCPoints (id, recorded);
        const auto lane = laneOf (seq, id);
        EXPECT_EQ (lane.points.size(), 3 + c.recorded.size());
        EXPECT_TRUE (std::is_sorted (lane.points.begin(), lane.points.end(),
                                     [] (const auto& a, const auto& b) { return a.time < b.time; }));
        EXPECT_EQ (anchorsOf (lane.lfos[0]), c.anchors);
        EXPECT_EQ (lane.points[static_cast<std::size_t> (lane.lfos[0].startAnchor)].time, 2.0)
            << "the anchor still names its point";
    }

    NoteSequence seq;
    const int id = laneWith (seq, {1.0, 2.0});
    seq.addCCPoints (id, {pt (2.0, 0.9)});
    EXPECT_EQ (laneOf (seq, id).points[1].value, 0.5) << "an existing point stays ahead of a new one at its time";
    const auto v = seq.getCCVersion();
    seq.addCCPoints (id, {});
    EXPECT_EQ (seq.getCCVersion(), v);
}

TEST (CCLaneEditing, ShiftMovesADraggedGroupInSteps)
{
    NoteSequence seq;
    const int id = laneWith (seq, {0.3, 1.0, 2.0, 6.0}, 1, 2);
    seq.editCCLane (id, [] (CCAutomationLane& l) { l.lfos[0].generatedPoints = points ({{1.0, 0.5}, {2.0, 0.5}}); });

    const auto drag = seq.findCCPointsInRange (id, 0.3, 2.0);
    EXPECT_EQ (drag, (std::vector<Ref>{{0, 0.3}, {1, 1.0}, {2, 2.0}})) << "both ends of the range count";

    // The refs keep the index and time from the start of the drag. The third argument is the
    // offset already applied, the fourth the one wanted now, so the second call adds only 0.5 and
    // the point from 0.3 ends at 1.3, not 1.8.
    seq.shiftCCPoints (id, drag, 0.0, 0.5);
    seq.shiftCCPoints (id, drag, 0.5, 1.0);
    auto lane = laneOf (seq, id);
    expectTimesNear (lane.points, {1.3, 2.0, 3.0, 6.0});
    EXPECT_DOUBLE_EQ (lane.lfos[0].startTime, 2.0);
    EXPECT_DOUBLE_EQ (lane.lfos[0].endTime, 3.0);
    EXPECT_EQ (timesOf (lane.lfos[0].generatedPoints), (std::vector{2.0, 3.0}));

    // Dragging back past the sequence start stops every point at 0.
    seq.shiftCCPoints (id, drag, 1.0, -5.0);
    lane = laneOf (seq, id);
    EXPECT_EQ (timesOf (lane.points), (std::vector{0.0, 0.0, 0.0, 6.0}));
    EXPECT_EQ (lane.lfos[0].startTime, 0.0);
    for (const auto& g : lane.lfos[0].generatedPoints)
        EXPECT_GE (g.time, 0.0);
}

TEST (CCLaneEditing, DuplicateAppendsNudgedCopies)
{
    NoteSequence seq;
    const int id = laneWith (seq, {2.0, 4.0, 5.0});
    // The first copy is nudged by 0.0000001 beats and the second by twice that, which keeps them
    // apart from their originals. The returned refs name the copies, ready to be passed to
    // shiftCCPoints.
    const auto copies = seq.duplicateCCPointsInRange (id, 3.5, 5.0);
    ASSERT_EQ (copies.size(), 2u);
    EXPECT_EQ (copies[0].index, 3);
    EXPECT_EQ (copies[1].index, 4);
    EXPECT_DOUBLE_EQ (copies[0].time, 4.0000001);
    EXPECT_DOUBLE_EQ (copies[1].time, 5.0000002);
    const auto lane = laneOf (seq, id);
    EXPECT_EQ (lane.points.size(), 5u);
    EXPECT_EQ (lane.points[3].time, copies[0].time) << "appended, not sorted in";

    // The drag that follows moves the copies and sorts them into place.
    seq.shiftCCPoints (id, copies, 0.0, 1.0);
    EXPECT_EQ (laneOf (seq, id).points.size(), 5u);
    EXPECT_DOUBLE_EQ (laneOf (seq, id).points[3].time, 5.0000001);

    const auto v = seq.getCCVersion();
    EXPECT_TRUE (seq.duplicateCCPointsInRange (id, 10.0, 11.0).empty());
    EXPECT_EQ (seq.getCCVersion(), v);
}

TEST (CCLaneEditing, LaneLfosReplaceOverlappedOnes)
{
    NoteSequence seq;
    const int id = laneWith (seq, {0.0, 4.0});
    seq.addCCLaneLfo (id, laneLfo (0.0, 2.0, -1, -1));
    seq.addCCLaneLfo (id, laneLfo (2.0, 3.0, -1, -1));
    // This LFO overlaps the one from 0.0 to 2.0 and replaces it, but only touches the one that
    // starts at 2.0, which stays. The list keeps the order of adding, not of time, which matters
    // because removeCCLaneLfo takes an index.
    seq.addCCLaneLfo (id, laneLfo (1.0, 2.0, -1, -1));
    auto lane = laneOf (seq, id);
    ASSERT_EQ (lane.lfos.size(), 2u);
    EXPECT_EQ (lane.lfos[0].startTime, 2.0);
    EXPECT_EQ (lane.lfos[1].startTime, 1.0);
    seq.removeCCLaneLfo (id, 0);
    EXPECT_EQ (laneOf (seq, id).lfos.size(), 1u);
}

TEST (CCLaneEditing, EditLaneRunsUnderTheLockAndPublishes)
{
    NoteSequence seq;
    const int id = seq.addCCLane (7, "Volume", -1);
    const auto v = seq.getCCVersion();
    // Two fields change in one callback, yet the version rises once. The id written here is
    // discarded, so the lane stays reachable under the id the caller holds.
    EXPECT_TRUE (seq.editCCLane (id,
                                 [] (CCAutomationLane& lane)
                                 {
                                     lane.channel = 3;
                                     lane.id = 99;
                                 }));
    EXPECT_EQ (seq.getCCVersion(), v + 1);
    auto cc = seq.acquireCCLanesSnapshot();
    EXPECT_EQ (cc.lanes()[0].channel, 3);
    EXPECT_EQ (cc.lanes()[0].id, id) << "the id is kept";
    cc.release();
    EXPECT_FALSE (seq.editCCLane (12345, [] (CCAutomationLane&) {}));
    EXPECT_EQ (seq.getCCVersion(), v + 1);

    auto copy = seq.findCCLane (id);
    ASSERT_TRUE (copy.has_value());
    copy->name = "changed";
    EXPECT_EQ (laneOf (seq, id).name, "Volume");
}

// What the play engine does every block: take the lanes' snapshot and read each lane's value.
TEST (CCLaneEditing, PublishedLanesEvaluateWithoutAllocating)
{
    NoteSequence seq;
    const int id = laneWith (seq, {0.0, 4.0});
    // laneWith gives each point 0.5; these two edits make a ramp from 0 to 1 over four beats.
    seq.setCCPoint (id, 0, 0.0, 0.0);
    seq.setCCPoint (id, 1, 4.0, 1.0);
    CCLaneLfo lfo = laneLfo (2.0, 3.0, -1, -1);
    lfo.generatedPoints = points ({{2.0, 0.9}, {3.0, 0.9}});
    seq.addCCLaneLfo (id, lfo);
    seq.addCCLane (1, "Empty", -1);

    struct Case
    {
        double beat;
        double first, second;
    } cases[] = {{1.0, 0.25, 0.5}, {2.5, 0.9, 0.5}, {3.5, 0.875, 0.5}, {9.0, 1.0, 0.5}, {-1.0, 0.0, 0.5}};

    // Beat 1.0 on the ramp gives 0.25. At 2.5 the ramp would give 0.625, but the LFO covers 2.0 to
    // 3.0 and its 0.9 wins. Outside the points the nearest end value holds, so 9.0 gives 1.0.
    for (const auto& c : cases)
    {
        // No expected value is -1.0, so a read that did not happen fails the checks. These stand
        // outside the guarded block, which also covers the snapshot's release at its closing
        // brace.
        double first = -1.0, second = -1.0;
        EXPECT_NO_ALLOCATION ({
            auto guard = seq.acquireCCLanesSnapshot();
            seq.updateCCSendCache (*guard.get());
            first = guard.lanes()[0].valueAt (c.beat);
            second = guard.lanes()[1].valueAt (c.beat);
        });
        EXPECT_DOUBLE_EQ (first, c.first) << c.beat;
        EXPECT_DOUBLE_EQ (second, c.second) << "a lane without points gives its default";
    }
}
