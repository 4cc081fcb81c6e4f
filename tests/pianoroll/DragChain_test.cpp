#include "pianoroll/mouse/DragChain.h"
#include "pianoroll/mouse/NotePress.h"
#include "pianoroll/FakePointerRoll.h"

#include <gtest/gtest.h>

using namespace quillotone;
using testenv::FakePointerRoll;

namespace
{
    PointerEvent at (float x, float y)
    {
        PointerEvent e;
        e.x = x;
        e.y = y;
        e.left = true;
        return e;
    }
} // namespace

TEST (DragChain, TheEarlierArmedEntryWins)
{
    struct Case
    {
        const char* name;
        std::function<void (FakePointerRoll&)> arm;
        int entry;
    } cases[] = {
        {"scrub before a note drag",
         [] (auto& r)
         {
             r.gestureState.scrubActive = true;
             r.gestureState.moveActive = true;
             r.gestureState.moveNoteId = 1;
         },
         3},
        {"a blocking modal before a note drag",
         [] (auto& r)
         {
             r.openPanels.insert (RollPanel::preferences);
             r.gestureState.moveActive = true;
             r.gestureState.moveNoteId = 1;
         },
         32},
        {"an edge drag before a body drag",
         [] (auto& r)
         {
             r.gestureState.resizeActive = true;
             r.gestureState.resizeNoteId = 1;
             r.gestureState.moveActive = true;
             r.gestureState.moveNoteId = 1;
         },
         108},
        {"the export modal before a pitch point",
         [] (auto& r)
         {
             r.openPanels.insert (RollPanel::sketchExport);
             r.current = 1;
             r.gestureState.pointDragActive = true;
             r.gestureState.pointIndex = 0;
         },
         32},
        {"nothing armed", [] (auto&) {}, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        FakePointerRoll roll;
        roll.seq.addNote (60, 1.0, 1.0);
        roll.resync();
        c.arm (roll);
        EXPECT_EQ (drags::run (roll, at (300, 300)).number, c.entry);
        EXPECT_EQ (roll.gestures().lastDragTaker, c.entry);
    }
}

TEST (DragChain, ADragUnderFourPixelsKeepsPendingPressesAndTheModel)
{
    FakePointerRoll roll;
    const int id = roll.seq.addNote (60, 2.0, 1.0);
    roll.resync();
    const float x = FakePointerRoll::xOf (2.4), y = FakePointerRoll::rowCentre (60);
    roll.gestures().pressX = x;
    roll.gestures().pressY = y;
    press::noteTools (roll, at (x, y));
    const auto version = roll.seq.getVersion();
    for (const auto& [dx, dy] : std::vector<std::pair<float, float>>{{2, 0}, {4, 0}, {0, -4}, {-4, 4}})
        drags::run (roll, at (x + dx, y + dy));
    EXPECT_EQ (roll.gestures().pendingClickNoteId, id);
    EXPECT_EQ (roll.seq.getUndoDepth(), 0);
    EXPECT_EQ (roll.seq.getVersion(), version);
    drags::run (roll, at (x + 5, y));
    EXPECT_EQ (roll.gestures().pendingClickNoteId, -1) << "beyond 4 px the click is given up";
}

TEST (DragChain, StackGroupMembersFollowAnEdgeDragEventByEvent)
{
    FakePointerRoll roll;
    const int a = roll.seq.addNote (60, 2.0, 1.0);
    const int b = roll.seq.addNote (67, 2.0, 1.0);
    const int group = roll.seq.ensureStackGroup (a);
    roll.seq.editNote (b, [group] (NoteData& n) { n.stackGroup = group; });
    roll.resync();
    const float x = FakePointerRoll::xOf (3.0) - 2, y = FakePointerRoll::rowCentre (60);
    roll.gestures().pressX = x;
    roll.gestures().pressY = y;
    press::noteTools (roll, at (x, y));
    ASSERT_TRUE (roll.gestures().resizeActive);
    drags::run (roll, at (FakePointerRoll::xOf (4.0), y));
    drags::run (roll, at (FakePointerRoll::xOf (4.0), y));
    EXPECT_DOUBLE_EQ (roll.seq.findNote (a)->lengthBeats, 2.0);
    EXPECT_DOUBLE_EQ (roll.seq.findNote (b)->lengthBeats, 2.0);
}

TEST (DragChain, AutoscrollGrowsWithTheDepthIntoTheEdgeZone)
{
    const juce::Rectangle<float> area{100, 50, 800, 600};
    struct
    {
        float x, y;
        double beats, rows;
    } cases[] = {
        {500, 350, 0, 0},                                     // middle
        {160, 350, 0, 0},                                     // 60 px in: depth 0
        {130, 350, -0.25 * 0.35, 0},                          // depth 30
        {100, 350, -0.35, 0},                                 // at the edge: depth 60
        {40, 350, -0.35, 0},                                  // beyond: clamped
        {870, 350, 0.25 * 0.35, 0}, {900, 350, 0.35, 0},      // right
        {500, 80, 0, 0.25 * 0.3},   {500, 50, 0, 0.3},        // top
        {500, 620, 0, -0.25 * 0.3}, {500, 650, 0, -0.3},      // bottom
    };
    for (const auto& c : cases)
    {
        const auto [beats, rows] = drags::autoScrollStep (area, c.x, c.y, false);
        EXPECT_NEAR (beats, c.beats, 1e-9) << c.x << "," << c.y;
        EXPECT_NEAR (rows, c.rows, 1e-9) << c.x << "," << c.y;
    }
    EXPECT_EQ (drags::autoScrollStep (area, 500, 50, true).second, 0.0) << "horizontal only";
}
