#include "pianoroll/mouse/DragChain.h"
#include "pianoroll/mouse/PressChain.h"
#include "pianoroll/FakePointerRoll.h"

#include <gtest/gtest.h>

using namespace quillotone;
using testenv::FakePointerRoll;

namespace
{
    struct Press
    {
        float x, y;
        bool left = true, right = false, middle = false, shift = false, ctrl = false, alt = false;
        int clicks = 1;
    };

    PointerEvent toEvent (const Press& p)
    {
        PointerEvent e;
        e.x = p.x;
        e.y = p.y;
        e.left = p.left;
        e.right = p.right;
        e.middle = p.middle;
        e.shift = p.shift;
        e.ctrl = p.ctrl;
        e.alt = p.alt;
        e.clicks = p.clicks;
        return e;
    }

    const float gridX = FakePointerRoll::xOf (2.0), gridY = FakePointerRoll::rowCentre (60);
} // namespace

TEST (PressChain, EachPressEndsAtItsRowAndNoEarlierRowTakesIt)
{
    using P = RollPanel;
    struct Case
    {
        const char* name;
        std::function<void (FakePointerRoll&)> setUp;
        Press press;
        int row;
        bool notesDrawn;
    } cases[] = {
        {"Pencil on empty grid draws", {}, {gridX, gridY}, 53, true},
        {"Preferences shadow the grid", [] (auto& r) { r.openPanels.insert (P::preferences); }, {gridX, gridY}, 17, false},
        {"Preferences shadow the top bar", [] (auto& r) { r.openPanels.insert (P::preferences); }, {400, 5}, 17, false},
        {"Preferences shadow the tool buttons", [] (auto& r) { r.openPanels.insert (P::preferences); }, {10, 5}, 17, false},
        {"paint probe even with a modal open",
         [] (auto& r) { r.openPanels.insert (P::preferences); },
         {gridX, gridY, true, false, false, true, true, true},
         0,
         false},
        {"Alt + right inside a modal goes to the modal",
         [] (auto& r) { r.openPanels.insert (P::mpeDefaults); },
         {gridX, gridY, false, true, false, false, false, true},
         16,
         false},
        {"Alt + right in the grid scrubs", {}, {gridX, gridY, false, true, false, false, false, true}, 0, false},
        {"help overlay open, press outside it goes on",
         [] (auto& r)
         {
             r.openPanels.insert (P::helpOverlay);
             r.panelAreas[P::helpOverlay] = {800, 100, 200, 200};
         },
         {gridX, gridY},
         53,
         true},
        {"a two-click grid press ends with no effect", {}, {gridX, gridY, true, false, false, false, false, false, 2}, 37, false},
        {"a right press in the grid ends at the right-press row", {}, {gridX, gridY, false, true}, 43, false},
        {"the middle button pans", {}, {gridX, gridY, false, false, true}, 32, false},
        {"Hold to Erase key held starts a stroke", [] (auto& r) { r.holdKeyDown = true; }, {gridX, gridY}, 4, false},
        {"the key column reaches no grid row", {}, {20, gridY}, -1, false},
        {"Scan Audio takes every press", [] (auto& r) { r.openPanels.insert (P::scanAudio); }, {gridX, gridY}, 13, false},
        {"before bar 1", [] (auto& r) { r.scrollX = -2.0; }, {FakePointerRoll::xOf (1.0), gridY}, 39, false},
        {"below the lowest row", [] (auto& r) { r.scrollY = 20.0; }, {gridX, 1295.0f}, 39, false},
        {"Sketch Export takes every press", [] (auto& r) { r.openPanels.insert (P::sketchExport); }, {gridX, gridY}, 21, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        FakePointerRoll roll;
        if (c.setUp)
            c.setUp (roll);
        const auto taker = presses::run (roll, toEvent (c.press));
        EXPECT_EQ (taker.number, c.row) << (taker.name != nullptr ? taker.name : "none");
        EXPECT_EQ (roll.gestures().lastTaker, c.row);
        EXPECT_EQ (roll.seq.getNoteCount() > 0, c.notesDrawn);
    }
}

TEST (PressChain, PaintProbeAndGridHintsSayWhatHappened)
{
    FakePointerRoll roll;
    presses::run (roll, toEvent ({gridX, gridY, true, false, false, true, true, true}));
    EXPECT_TRUE (roll.probe.contains ("drawNotes"));

    roll.scrollX = -2.0;
    presses::run (roll, toEvent ({FakePointerRoll::xOf (1.0), gridY}));
    EXPECT_EQ (roll.status, "Before bar 1 - the song starts at the bright line");
    roll.scrollX = 0.0;
    roll.scrollY = 20.0;
    presses::run (roll, toEvent ({gridX, 1295.0f}));
    EXPECT_EQ (roll.status, "Past the end of the keyboard - no notes out here");
    EXPECT_EQ (roll.seq.getNoteCount(), 0);
}

TEST (PressChain, APressAfterALostReleaseStartsClean)
{
    FakePointerRoll roll;
    const int id = roll.seq.addNote (60, 2.0, 1.0);
    roll.resync();
    auto& g = roll.gestures();
    g.resizeActive = true;
    g.resizeIndex = 7;
    g.pointDragActive = true;
    g.pendingClickNoteId = 3;
    presses::run (roll, toEvent ({FakePointerRoll::xOf (2.4), gridY}));
    EXPECT_FALSE (g.resizeActive);
    EXPECT_FALSE (g.pointDragActive);
    EXPECT_EQ (g.resizeIndex, -1);
    EXPECT_TRUE (g.moveActive) << "the new press armed its own gesture";
    EXPECT_EQ (g.moveNoteId, id);
}

TEST (PressChain, HoverErasingThreeAndDraggingOverTwoIsOneUndoStep)
{
    FakePointerRoll roll;
    roll.holdKeyDown = true;
    roll.hoverErase = true;
    for (int k = 0; k < 5; ++k)
        roll.seq.addNote (50 + 2 * k, 1.0, 1.0);
    roll.resync();
    const auto before = roll.seq.getNotes();
    const float x = FakePointerRoll::xOf (1.5);

    for (int k = 0; k < 3; ++k)
    {
        PointerEvent hover = toEvent ({x, FakePointerRoll::rowCentre (50 + 2 * k)});
        hover.left = false;
        EXPECT_TRUE (presses::hoverErase (roll, hover));
        roll.gestures().erase.lastValid = false; // separate passes of the pointer
    }
    EXPECT_EQ (roll.seq.getNoteCount(), 2);

    EXPECT_EQ (presses::run (roll, toEvent ({x, FakePointerRoll::rowCentre (56)})).number, 4);
    drags::run (roll, toEvent ({x, FakePointerRoll::rowCentre (58)}));
    EXPECT_EQ (roll.seq.getNoteCount(), 0);

    roll.seq.undo();
    EXPECT_EQ (roll.seq.getNotes(), before);
    EXPECT_FALSE (roll.seq.canUndo());
}

TEST (PressChain, BothButtonsStartNoEraseStroke)
{
    FakePointerRoll roll;
    roll.holdKeyDown = true;
    roll.seq.addNote (60, 2.0, 1.0);
    roll.resync();
    Press both{gridX, gridY};
    both.right = true;
    EXPECT_NE (presses::run (roll, toEvent (both)).number, 4);
    EXPECT_FALSE (roll.gestures().erase.strokeActive);
    EXPECT_EQ (roll.seq.getNoteCount(), 1);
}
