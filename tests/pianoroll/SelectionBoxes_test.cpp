/*
 * Checks the select functions directly, and one press followed by a drag, on a fake roll where
 * rows and beats have fixed pixel places, so reaches can be tested to half a pixel. Notes go into
 * roll.seq first, and resync runs before a hit test, a band or a gesture looks at them. Results
 * come back as a handle number, as roll.selected and roll.current, or as the note read from the
 * sequence. A value of -1 stands for no handle or no current note.
 */
#include "pianoroll/mouse/DragChain.h"
#include "pianoroll/mouse/PressChain.h"
#include "pianoroll/mouse/Release.h"
#include "pianoroll/mouse/SelectionBoxes.h"
#include "pianoroll/FakePointerRoll.h"

#include <gtest/gtest.h>

using namespace quillotone;
using testenv::FakePointerRoll;

// The selection boxes' handles, the rubber band over notes and the point put in with its ends.
namespace
{
    // Row 127 starts at the top and rows run down, so a row reaches from rowTop (p) to rowTop (p -
    // 1). A band from rowTop (61) to rowTop (59) therefore covers rows 61 and 60.
    float rowTop (double pitch) { return FakePointerRoll::top + (127.0f - (float) pitch) * FakePointerRoll::rowH; }
    // Takes no roll, so it knows nothing of a roll's scrollX: with the view scrolled by 4 beats,
    // beatX (2.5) is the pixel of beat 6.5.
    float beatX (double beat) { return FakePointerRoll::xOf (beat); }
} // namespace

TEST (SelectionBoxes, AOneRowSelectionHasItsTopAndBottomHandles0Point7RowApartAndTheTopLeftWinsInATinyBox)
{
    FakePointerRoll roll;
    const int id = roll.seq.addNote (60, 1.0, 2.0);
    roll.resync();
    EXPECT_EQ (select::hitTestSelectionHandle (roll, beatX (1.0), rowTop (60)), -1) << "nothing selected";
    roll.selected = {id};
    // The handle lines lie 0.15 of a row inside the selection's top and bottom edges, which leaves
    // 0.85 - 0.15 = 0.7 row between them when the selection is one row high.
    const float top = rowTop (60) + 0.15f * FakePointerRoll::rowH, bottom = rowTop (60) + 0.85f * FakePointerRoll::rowH;
    EXPECT_NEAR (bottom - top, 0.7f * FakePointerRoll::rowH, 1e-4);
    struct Case
    {
        float x, y;
        int handle;
    } cases[] = {
        {beatX (2.0), top - 6.0f, 1},     {beatX (3.0) + 6.0f, top, 2},      {beatX (3.0), bottom + 8.0f, -1},
        {beatX (2.0), bottom + 6.5f, -1}, {beatX (1.0) - 6.0f, top + 3.5f, 0} /* top, bottom and middle all in reach */,
        {beatX (2.0), bottom + 6.0f, 5},  {beatX (2.0), (top + bottom) / 2, 1} /* both lines in reach: the top is tested first */,
    };
    for (const auto& c : cases)
        EXPECT_EQ (select::hitTestSelectionHandle (roll, c.x, c.y), c.handle) << c.x << ", " << c.y;

    // A wide, tall selection: each handle where it belongs.
    const int high = roll.seq.addNote (72, 4.0, 4.0);
    roll.resync();
    roll.selected = {id, high};
    const float t = rowTop (72) + 0.15f * FakePointerRoll::rowH, b = rowTop (60) + 0.85f * FakePointerRoll::rowH, m = (t + b) / 2;
    const float l = beatX (1.0), r = beatX (8.0), c = (l + r) / 2;
    // Handles are numbered clockwise from the top left corner, corners even and edge middles odd.
    // The left edge is beat 1 and the right edge beat 4 + 4 = 8. In a box this large the centre is
    // out of reach of them all, hence -1.
    const std::pair<juce::Point<float>, int> handles[] = {
        {{l, t}, 0}, {{c, t}, 1}, {{r, t}, 2}, {{r, m}, 3}, {{r, b}, 4}, {{c, b}, 5}, {{l, b}, 6}, {{l, m}, 7}, {{c, m}, -1}};
    for (const auto& [p, h] : handles)
        EXPECT_EQ (select::hitTestSelectionHandle (roll, p.x, p.y), h) << h;
}

TEST (SelectionBoxes, PointBoxHandlesAreOfferedByToolAndCountAndATinyBoxIsTwelvePixels)
{
    FakePointerRoll roll;
    const int id = roll.seq.addNote (60, 1.0, 2.0);
    roll.seq.setPitchPoints (id, {{0.0, 0.0}, {0.5, 0.0}, {1.0, 0.0}});
    roll.resync();
    // Points 0 and 2 sit at beats 1 and 3 on the note's own row, so the box is wide but has no
    // height. The last argument decides whether two points are enough while the tool is neither
    // Point nor Cut.
    roll.points = {{id, 0}, {id, 2}};
    const float cx = beatX (2.0), cy = rowTop (60) + FakePointerRoll::rowH / 2;
    EXPECT_EQ (select::hitTestPointBoxHandle (roll, beatX (1.0) - 9.0f, cy, false), -1) << "two points, Pencil, no point selection";
    EXPECT_GE (select::hitTestPointBoxHandle (roll, beatX (1.0) - 9.0f, cy, true), 0);
    roll.currentTool = RollTool::point;
    EXPECT_GE (select::hitTestPointBoxHandle (roll, beatX (1.0) - 9.0f, cy, false), 0) << "the Point tool without a segment";
    roll.segments = {{id, 0}};
    EXPECT_EQ (select::hitTestPointBoxHandle (roll, beatX (1.0) - 9.0f, cy, false), -1);
    // The segment set above is still selected here. With the Cut tool even true as the last
    // argument offers no handle.
    roll.currentTool = RollTool::cut;
    EXPECT_EQ (select::hitTestPointBoxHandle (roll, beatX (1.0) - 9.0f, cy, true), -1);

    // Two points on one spot: a 12 x 12 box, whose exact centre is handle 0 (tested before 8).
    FakePointerRoll spot;
    const int a = spot.seq.addNote (60, 1.0, 2.0), b = spot.seq.addNote (64, 1.0, 2.0);
    // Both points land on beat 1 + 0.5 * 2 = 2 and on pitch 62, as 60 + 2 and 64 - 2, so the
    // bounds have no size and the smallest box applies.
    spot.seq.setPitchPoints (a, {{0.5, 2.0}});
    spot.seq.setPitchPoints (b, {{0.5, -2.0}});
    spot.resync();
    spot.points = {{a, 0}, {b, 0}};
    const auto bounds = select::getSelectedPointBounds (spot);
    EXPECT_DOUBLE_EQ (bounds.lowBeat, 2.0);
    EXPECT_DOUBLE_EQ (bounds.highPitch, 62.0);
    EXPECT_EQ (select::hitTestPointBoxHandle (spot, cx, rowTop (62) + FakePointerRoll::rowH / 2, true, 0.0f), 0);
    // The box corners are 6 px from the centre. An offset of 12.5 px is 6.5 px past the corner and
    // misses.
    EXPECT_EQ (select::hitTestPointBoxHandle (spot, cx + 12.5f, rowTop (62) + FakePointerRoll::rowH / 2 + 12.5f, true, 0.0f), -1);
    // This spot is 5 px below corner 4 and also within 6 px of the bottom middle handle 5 on both
    // axes. The lower number wins.
    EXPECT_EQ (select::hitTestPointBoxHandle (spot, cx + 6.0f, rowTop (62) + FakePointerRoll::rowH / 2 + 11.0f, true, 0.0f), 4);
}

TEST (SelectionBoxes, TheRubberBandSelectsWhatItCoversAndNotAPlainNotesOuterTwoPixels)
{
    FakePointerRoll roll;
    const int plain = roll.seq.addNote (60, 1.0, 1.0);
    const int curved = roll.seq.addNote (50, 1.0, 2.0);
    roll.seq.setPitchPoints (curved, {{0.0, 0.0}, {1.0, 4.0}});
    // Lies exactly on the plain note, so a band that takes the plain note would take this one too
    // if ghosted notes could be selected. The expected sets hold plain alone.
    const int ghost = roll.seq.addNote (60, 1.0, 1.0);
    roll.seq.setGhosted (ghost, true);
    roll.resync();

    // Only the outer 2 px of the plain note's right end: nothing.
    select::boxSelectNotes (roll, beatX (2.0) - 2.0f, rowTop (61), beatX (3.0), rowTop (59), false);
    EXPECT_TRUE (roll.selected.empty());
    EXPECT_EQ (roll.current, -1);
    select::boxSelectNotes (roll, beatX (2.0) - 3.0f, rowTop (61), beatX (3.0), rowTop (59), false);
    EXPECT_EQ (roll.selected, std::set<int> ({plain}));
    EXPECT_EQ (roll.current, plain);

    // The curved note by its curve: four semitones up at its end, not at its start row.
    select::boxSelectNotes (roll, beatX (2.8), rowTop (55), beatX (3.2), rowTop (53), true);
    // The last argument true adds to the selection, so plain stays in although this band is
    // nowhere near it. The next call passes false and drops both.
    EXPECT_EQ (roll.selected, (std::set<int>{plain, curved}));
    EXPECT_EQ (roll.current, std::min (plain, curved));
    select::boxSelectNotes (roll, beatX (2.8), rowTop (51), beatX (3.2), rowTop (49), false);
    EXPECT_TRUE (roll.selected.empty()) << "the curve has left row 50 by the end";
}

TEST (SelectionBoxes, TheBandKeepsItsStartBeatAndRowWhileTheViewScrolls)
{
    FakePointerRoll roll;
    roll.currentTool = RollTool::highlight;
    const int early = roll.seq.addNote (60, 1.0, 1.0);
    const int late = roll.seq.addNote (60, 6.0, 1.0);
    roll.resync();
    PointerEvent e;
    e.x = beatX (0.5);
    e.y = rowTop (61);
    e.left = true;
    // The press must run first: it stores the band's start, which the drag further down reads.
    presses::run (roll, e);
    ASSERT_TRUE (roll.gestures().boxActive);
    roll.scrollX = 4.0; // the view moved on under the drag: the start stays at beat 0.5
    e.x = beatX (2.5); // beat 6.5 now
    e.y = rowTop (59);
    drags::run (roll, e);
    // Kept as a pixel, the start would now mean beat 4.5 and the band would miss the early note at
    // beats 1 to 2. Kept as beat 0.5, it reaches to 6.5 and takes both.
    EXPECT_EQ (roll.selected, (std::set<int>{early, late}));
}

TEST (SelectionBoxes, TheFirstPointOfANoteBringsTheEndsItNeeds)
{
    struct Case
    {
        double t;
        std::vector<std::pair<double, double>> points;
        // Index of the one point expected to carry the autoEndPoint flag. With -1 no index
        // matches, so no point may carry it: at 0.995 the new point itself serves as the end.
        int autoEnd;
    } cases[] = {
        {0.5, {{0.0, 0.0}, {0.5, 3.0}, {1.0, 3.0}}, 2},
        {0.005, {{0.005, 3.0}, {1.0, 3.0}}, 1},
        {0.995, {{0.0, 0.0}, {0.995, 3.0}}, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.t);
        FakePointerRoll roll;
        const int id = roll.seq.addNote (60, 1.0, 2.0);
        roll.resync();
        const auto depth = roll.seq.getUndoDepth();
        select::addPitchPointWithEnds (roll, id, c.t, 3.0);
        const auto n = *roll.seq.findNote (id);
        // Stops before the loop when the counts differ, since the loop indexes both lists with the
        // same i.
        ASSERT_EQ (n.pitchPoints.size(), c.points.size());
        for (size_t i = 0; i < c.points.size(); ++i)
        {
            EXPECT_DOUBLE_EQ (n.pitchPoints[i].time, c.points[i].first);
            EXPECT_DOUBLE_EQ (n.pitchPoints[i].value, c.points[i].second);
            EXPECT_EQ (n.pitchPoints[i].autoEndPoint, (int) i == c.autoEnd);
        }
        EXPECT_EQ (roll.seq.getUndoDepth(), depth) << "the caller records the step";
    }

    // A point before an LFO's anchors moves them along.
    FakePointerRoll roll;
    const int id = roll.seq.addNote (60, 1.0, 2.0);
    roll.seq.setPitchPoints (id, {{0.0, 0.0}, {0.5, 1.0}, {1.0, 1.0}});
    PitchLfo lfo;
    lfo.startTime = 0.5;
    lfo.endTime = 1.0;
    lfo.startAnchor = 1;
    lfo.endAnchor = 2;
    roll.seq.addPitchLfo (id, lfo);
    // The new point goes in at index 1, between 0.0 and 0.5. Anchors are indexes into the point
    // list, so 1 and 2 must become 2 and 3 to stay on the points at 0.5 and 1.0.
    select::addPitchPointWithEnds (roll, id, 0.25, 0.5);
    const auto n = *roll.seq.findNote (id);
    ASSERT_EQ (n.pitchLfos.size(), 1u);
    EXPECT_EQ (n.pitchLfos[0].startAnchor, 2);
    EXPECT_EQ (n.pitchLfos[0].endAnchor, 3);
}
