/*
 * Feeds pointer events to the drag chain on a fake roll and checks which entry took each event and
 * what it changed. Entries are tried in order of their numbers: an armed one either ends the
 * event, and its number is returned, or does its part and lets later entries run, with -1 when
 * none takes it. Most tests arm the gesture state directly, while two get it from a real note
 * press. Notes are added to the sequence and then resynced into the roll before a drag. The
 * sequence's version number shows whether a drag edited the model.
 */
#include "pianoroll/mouse/DragChain.h"
#include "pianoroll/mouse/NotePress.h"
#include "pianoroll/FakePointerRoll.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

using namespace quillotone;
using testenv::FakePointerRoll;

namespace
{
    // Builds a pointer event with the left button held, as during a drag; everything else keeps
    // its default.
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
    // Each case arms two rival gestures, apart from the last, which arms none, and names the entry
    // expected to take the event.
    struct Case
    {
        const char* name;
        std::function<void (FakePointerRoll&)> arm;
        int entry;
    } cases[] = {
        {"scrub before a note drag",
         [] (auto& r)
         {
             // Scrubbing sits at entry 3, far ahead of the note drags, so the armed move must not
             // get the event.
             r.gestureState.scrubActive = true;
             r.gestureState.moveActive = true;
             r.gestureState.moveNoteId = 1;
         },
         3},
        {"a blocking modal before a note drag",
         [] (auto& r)
         {
             r.modalOpen = true;
             r.gestureState.moveActive = true;
             r.gestureState.moveNoteId = 1;
         },
         32},
        {"the preferences' own controls before a note drag",
         [] (auto& r)
         {
             r.openPanels.insert (RollPanel::preferences);
             r.gestureState.moveActive = true;
             r.gestureState.moveNoteId = 1;
         },
         36},
        {"an edge drag before a body drag",
         [] (auto& r)
         {
             // Both note gestures are armed on the same note; the edge drag at 108 has to come
             // first or the note would move instead of resizing.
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
         34},
        {"nothing armed", [] (auto&) {}, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh roll for each case keeps one case's armed flags from deciding the next.
        FakePointerRoll roll;
        roll.seq.addNote (60, 1.0, 1.0);
        roll.resync();
        c.arm (roll);
        EXPECT_EQ (drags::run (roll, at (300, 300)).number, c.entry);
        // The taker is also recorded in the gesture state, including -1 when nothing took the
        // event.
        EXPECT_EQ (roll.gestures().lastDragTaker, c.entry);
    }
}

TEST (DragChain, ADragUnderFourPixelsKeepsPendingPressesAndTheModel)
{
    FakePointerRoll roll;
    const int id = roll.seq.addNote (60, 2.0, 1.0);
    roll.resync();
    // The note spans beats 2 to 3, so 2.4 is in its body, away from both edges, and the press
    // leaves a pending click and not a resize.
    const float x = FakePointerRoll::xOf (2.4), y = FakePointerRoll::rowCentre (60);
    roll.gestures().pressX = x;
    roll.gestures().pressY = y;
    press::noteTools (roll, at (x, y));
    // Read after the press, so that the comparison covers the drags alone.
    const auto version = roll.seq.getVersion();
    // The last offset, -4 and 4, is about 5.7 px long yet still counts as no drag: the limit
    // applies to each axis separately, and exactly 4 px is within it.
    for (const auto& [dx, dy] : std::vector<std::pair<float, float>>{{2, 0}, {4, 0}, {0, -4}, {-4, 4}})
        drags::run (roll, at (x + dx, y + dy));
    EXPECT_EQ (roll.gestures().pendingClickNoteId, id);
    EXPECT_EQ (roll.seq.getUndoDepth(), 0);
    EXPECT_EQ (roll.seq.getVersion(), version);
    // The first offset past the limit on one axis, 5 px, drops the pending click.
    drags::run (roll, at (x + 5, y));
    EXPECT_EQ (roll.gestures().pendingClickNoteId, -1) << "beyond 4 px the click is given up";
}

TEST (DragChain, StackGroupMembersFollowAnEdgeDragEventByEvent)
{
    FakePointerRoll roll;
    const int a = roll.seq.addNote (60, 2.0, 1.0);
    const int b = roll.seq.addNote (67, 2.0, 1.0);
    const int group = roll.seq.ensureStackGroup (a);
    // Puts the second note into the first one's stack group; both start at beat 2 with length 1,
    // so they can be compared directly after the drag.
    roll.seq.editNote (b, [group] (NoteData& n) { n.stackGroup = group; });
    roll.resync();
    // Two pixels inside the note's end at beat 3, close enough for the press to take the edge.
    const float x = FakePointerRoll::xOf (3.0) - 2, y = FakePointerRoll::rowCentre (60);
    roll.gestures().pressX = x;
    roll.gestures().pressY = y;
    press::noteTools (roll, at (x, y));
    ASSERT_TRUE (roll.gestures().resizeActive);
    drags::run (roll, at (FakePointerRoll::xOf (4.0), y));
    // Repeating the same position must change nothing. Were the step added to the follower on each
    // event, its length would reach 3.0 and not 2.0.
    drags::run (roll, at (FakePointerRoll::xOf (4.0), y));
    EXPECT_DOUBLE_EQ (roll.seq.findNote (a)->lengthBeats, 2.0);
    EXPECT_DOUBLE_EQ (roll.seq.findNote (b)->lengthBeats, 2.0);
}

TEST (DragChain, AutoscrollGrowsWithTheDepthIntoTheEdgeZone)
{
    // The area spans x 100 to 900 and y 50 to 650, with an edge zone 60 px deep on each side.
    const juce::Rectangle<float> area{100, 50, 800, 600};
    struct
    {
        float x, y;
        // Expected step per event: negative beats at the left edge and positive at the right,
        // positive rows at the top and negative at the bottom.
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
    // The step is the depth's share of 60 px, squared, times 0.35 beats or 0.3 rows. At x = 130
    // the pointer is 30 px from the edge, so the depth is 30, the share 0.5, its square 0.25 and
    // the step -0.0875 beats. Beyond the edge the share stays at 1.
    for (const auto& c : cases)
    {
        const auto [beats, rows] = drags::autoScrollStep (area, c.x, c.y, false);
        EXPECT_NEAR (beats, c.beats, 1e-9) << c.x << "," << c.y;
        EXPECT_NEAR (rows, c.rows, 1e-9) << c.x << "," << c.y;
    }
    // At the top edge the same point gives 0.3 rows without the flag, as the table shows.
    EXPECT_EQ (drags::autoScrollStep (area, 500, 50, true).second, 0.0) << "horizontal only";
}

TEST (DragChain, TheEntriesRunInTheirOrderFromOneToOneHundredAndTen)
{
    std::set<int> numbers;
    int previous = 0;
    for (const auto& entry : drags::entries())
    {
        // Equal neighbours are allowed, since several entries may share one number; the set below
        // counts each number once.
        EXPECT_GE (entry.number, previous) << entry.name;
        previous = entry.number;
        numbers.insert (entry.number);
    }
    // 110 distinct whole numbers with lowest 1 and highest 110 leave no gap in the numbering.
    EXPECT_EQ (numbers.size(), 110u);
    EXPECT_EQ (*numbers.begin(), 1);
    EXPECT_EQ (*numbers.rbegin(), 110);
}

TEST (DragChain, EachArmedStateEndsTheEventAtItsEntryWithoutTouchingTheModel)
{
    using D = DragStates;
    // Each case arms one state, and the loop adds a later gesture that would react if the entry
    // let the event through. Where a press position matters it is at or next to the pointer's 300,
    // 300; entry 29, for one, ends the event only while the pointer is within 8 px of the press.
    struct Case
    {
        int entry;
        std::function<void (FakePointerRoll&, D&)> arm;
    } cases[] = {
        {1, [] (auto&, D& d) { d.exportDragStarted = true; }},
        {2, [] (auto&, D& d) { d.exportDragPending = true; }},
        {4, [] (auto&, D& d) { d.helpOverlayMoving = true; }},
        {5, [] (auto&, D& d) { d.timingPanelMoving = true; }},
        {17, [] (auto& r, D&) { r.gestureState.shortcutsScrollDrag = true; }},
        {7, [] (auto& r, D&) { r.hold.kind = 1, r.hold.targetId = 1, r.hold.pointIndex = 0, r.hold.position = {299.0f, 301.0f}; }},
        {8, [] (auto& r, D&) { r.openPanels.insert (RollPanel::scanAudio); }},
        {9, [] (auto& r, D&) { r.takingDelegates.insert (DragDelegate::repeatSpan); }},
        {12, [] (auto& r, D&) { r.takingDelegates.insert (DragDelegate::unison); }},
        {18, [] (auto&, D& d) { d.recordModalSlider = 0; }},
        {21, [] (auto&, D& d) { d.newLfoNoteId = 1; }},
        {23, [] (auto&, D& d) { d.lfoDepthPointIndex = 0, d.lfoDepthHandleSide = 1; }},
        {25, [] (auto&, D& d) { d.lfoDepthPointIndex = 0; }},
        {27, [] (auto& r, D&) { r.takingDelegates.insert (DragDelegate::navigator); }},
        {29, [] (auto& r, D&) { r.gestureState.pendingPointDragActive = true, r.gestureState.pendingPointNoteId = 99, r.gestureState.pressX = r.gestureState.pressY = 300; }},
        {32, [] (auto& r, D&) { r.modalOpen = true; }},
        {34, [] (auto& r, D&) { r.openPanels.insert (RollPanel::tuningSnap); }},
        {36, [] (auto& r, D&) { r.openPanels.insert (RollPanel::preferences); }},
        {40, [] (auto&, D& d) { d.pianoKeyAuditionNote = 60; }},
        {47, [] (auto&, D& d) { d.notePointStates[2] = true; }},
        {60, [] (auto&, D& d) { d.panelControlStates[9] = true; }},
        {75, [] (auto&, D& d) { d.laneStates[6] = true; }},
        {89, [] (auto&, D& d) { d.ghostStrokeActive = true; }},
        {93, [] (auto&, D& d) { d.loopMarkerDragging = true; }},
        {100, [] (auto&, D& d) { d.noteBoxDragActive = true; }},
        {102, [] (auto& r, D& d) { r.currentTool = RollTool::camera, d.cameraPathDragIndex = 1, r.camera.resize (3); }},
        {105, [] (auto& r, D&) { r.gestureState.pendingSegmentNoteId = 1, r.gestureState.pressX = r.gestureState.pressY = 299; }},
        {107, [] (auto& r, D&) { r.gestureState.handleDragActive = true, r.gestureState.handleNoteId = 99, r.gestureState.handlePointIndex = 0; }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.entry);
        FakePointerRoll roll;
        roll.seq.addNote (60, 1.0, 1.0);
        roll.resync();
        // The second argument is the roll's own later state, passed by reference, so what a case
        // sets there is what the chain reads.
        c.arm (roll, roll.gestureState.later);
        // A later gesture is armed too: a box selection (98), or for the entries after it a note edge (108).
        // (A pending segment press gives way to any other running drag, so it gets none.)
        if (c.entry < 98)
            roll.gestureState.boxActive = true;
        else if (c.entry != 105)
            roll.gestureState.resizeActive = true, roll.gestureState.resizeNoteId = roll.local.front().id;
        // Read after the note is added and the states are armed, so that a difference can only
        // come from the drag.
        const auto version = roll.seq.getVersion();
        EXPECT_EQ (drags::run (roll, at (300, 300)).number, c.entry);
        EXPECT_EQ (roll.seq.getVersion(), version);
        // Tells something for the cases below 98, where the box is armed: had entry 98 run, boxX
        // would be 300. For the others the returned number and the version carry the check.
        EXPECT_FLOAT_EQ (roll.gestureState.boxX, 0.0f) << "the box did not follow";
    }
}

TEST (DragChain, EntriesThatContinueLetTheLaterGestureRun)
{
    using D = DragStates;
    // These states act or wait without claiming the event, so the box selection armed next to each
    // must still get it.
    const std::function<void (FakePointerRoll&, D&)> arms[] = {
        [] (auto&, D& d) { d.rightPressPending = true; },
        [] (auto&, D& d) { d.lfoBaseSegmentArmed = true; },
        [] (auto& r, D&) { r.currentTool = RollTool::stamp; },
        [] (auto&, D& d) { d.rightHoldArmed = true; },
        [] (auto&, D& d) { d.rightPressFirstTarget = true; },
        [] (auto&, D& d) { d.rightPressSecondTarget = true; },
        [] (auto&, D& d) { d.pendingEdgeNoteId = 1; },
    };
    for (const auto& arm : arms)
    {
        FakePointerRoll roll;
        arm (roll, roll.gestureState.later);
        roll.gestureState.boxActive = true;
        // The number returned belongs to the entry that ended the event, not to the one it passed
        // through on the way.
        EXPECT_EQ (drags::run (roll, at (300, 300)).number, 98);
        EXPECT_FLOAT_EQ (roll.gestureState.boxX, 300.0f);
    }

    // The Stamp tool's ghost follows the pointer on its way to the later gesture; an earlier entry
    // that takes the event leaves it where it was.
    {
        // Shows both sides of the order: the ghost is updated before the box selection at 98, but
        // after the modal's entry at 32, which stops the second event before the ghost can move.
        FakePointerRoll stamp;
        stamp.currentTool = RollTool::stamp;
        stamp.gestureState.boxActive = true;
        EXPECT_EQ (drags::run (stamp, at (310, 320)).number, 98);
        EXPECT_EQ (stamp.stampGhost, juce::Point<float> (310.0f, 320.0f));
        stamp.modalOpen = true;
        EXPECT_EQ (drags::run (stamp, at (340, 350)).number, 32);
        // Still the position from the first event, although the pointer has gone on to 340, 350.
        EXPECT_EQ (stamp.stampGhost, juce::Point<float> (310.0f, 320.0f));
    }

    // A pending handle press ends the event under 8 px and lets it go on from 8 px.
    FakePointerRoll roll;
    roll.gestureState.pendingPointDragActive = true;
    roll.gestureState.pendingPointNoteId = 99; // gone: nothing to pull handles from
    roll.gestureState.boxActive = true;
    roll.gestureState.pressX = 300;
    roll.gestureState.pressY = 300;
    // The press was at x = 300, so 307 is 7 px away and held back, while 308 is exactly 8 px and
    // passes on to the box selection.
    EXPECT_EQ (drags::run (roll, at (307, 300)).number, 29);
    EXPECT_EQ (drags::run (roll, at (308, 300)).number, 98);
}

TEST (DragChain, ScanAudioOpenReachesNoLaterEntry)
{
    FakePointerRoll roll;
    const int id = roll.seq.addNote (60, 1.0, 1.0);
    roll.resync();
    roll.openPanels.insert (RollPanel::scanAudio);
    // The move names a real note, so reaching its entry could alter the model and show up in the
    // version.
    roll.gestureState.moveActive = true;
    roll.gestureState.moveNoteId = id;
    roll.gestureState.boxActive = true;
    const auto version = roll.seq.getVersion();
    // Five events, from x = 300 to 380, check that the panel keeps taking the drag as the pointer
    // travels and not just at its first event.
    for (float x = 300; x < 400; x += 20)
        EXPECT_EQ (drags::run (roll, at (x, 300)).number, 8);
    EXPECT_EQ (roll.seq.getVersion(), version);
}
