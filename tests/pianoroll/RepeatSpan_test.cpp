/*
 * Drives the repeat functions against the fake roll: notes are added and selected, sync derives
 * the period from them, and press, drag or makeCopies then act on it. The steps share the
 * RepeatSpanState inside the roll's gestures, where sync and the handle drags set the edges, a
 * button drag sets the copy count, and makeCopies reads the period. Nothing is painted here, so
 * the tests must place the hit rectangles themselves, after the period is known and again once an
 * edge has moved.
 */
#include "pianoroll/mouse/RepeatSpan.h"
#include "pianoroll/FakePointerRoll.h"

#include <gtest/gtest.h>

#include <algorithm>

// The repeat span's period, its handle and button drags and the copies, on the fake roll (40 px a
// beat, quarter-beat grid). The button and handle rectangles are placed as a paint would.

using namespace quillotone;
using testenv::FakePointerRoll;

namespace
{
    struct RepeatSpan : ::testing::Test
    {
        FakePointerRoll roll;

        void SetUp() override { roll.currentTool = RollTool::highlight; }

        int add (int note, double start, double length)
        {
            const int id = roll.seq.addNote (note, start, length);
            roll.resync();
            return id;
        }
        RepeatSpanState& span() { return roll.gestures().repeat; }
        // The rectangles are computed from start and end at the moment of the call and don't
        // follow later changes. The handles are 13 px wide and centred on the edges (6.5 px to
        // each side), and the button begins 15 px right of the end.
        void placeParts()
        {
            auto& s = span();
            s.startHandleRect = {roll.beatToX (s.start) - 6.5f, 30.0f, 13.0f, 15.0f};
            s.endHandleRect = {roll.beatToX (s.end) - 6.5f, 30.0f, 13.0f, 15.0f};
            s.buttonRect = {roll.beatToX (s.end) + 15.0f, 200.0f, 30.0f, 24.0f};
        }
        PointerEvent at (float x, float y, bool alt = false)
        {
            PointerEvent e;
            e.x = x;
            e.y = y;
            e.left = true;
            e.alt = alt;
            return e;
        }
        // Sorted, so the expectations don't depend on the order in which the sequence stores the
        // copies.
        std::vector<double> startsOf (int note)
        {
            std::vector<double> s;
            for (const auto& n : roll.seq.getNotes())
                if (n.noteNumber == note)
                    s.push_back (n.startBeat);
            std::sort (s.begin(), s.end());
            return s;
        }
    };
} // namespace

TEST_F (RepeatSpan, ThePeriodIsTheSnappedContentAndAClickCopiesOnePeriodOnEachTime)
{
    // Content from 0.1 to 1.4: the period snaps outward to the quarter-beat grid, 0 to 1.5.
    const int a = add (60, 0.1, 1.3), b = add (64, 0.5, 0.5);
    roll.selected = {a, b};
    ASSERT_TRUE (repeat::visible (roll));
    repeat::sync (roll);
    EXPECT_DOUBLE_EQ (span().start, 0.0);
    EXPECT_DOUBLE_EQ (span().end, 1.5);
    roll.timeSnap = false;
    // With the remembered ids emptied, the next sync sees a different set of notes from the one it
    // holds and derives the period afresh under the new snap setting.
    span().noteIds.clear();
    repeat::sync (roll);
    EXPECT_DOUBLE_EQ (span().start, 0.1) << "without snapping the content itself";
    EXPECT_DOUBLE_EQ (span().end, 1.4);
    roll.timeSnap = true;
    span().noteIds.clear();
    repeat::sync (roll);

    const int depth = roll.seq.getUndoDepth();
    const auto version = roll.seq.getVersion();
    repeat::makeCopies (roll, 1);
    // The copies move by the period, 1.5, and keep their offset inside it: 0.1 becomes 1.6 and 0.5
    // becomes 2.0.
    EXPECT_EQ (startsOf (60), (std::vector<double>{0.1, 1.6}));
    EXPECT_EQ (startsOf (64), (std::vector<double>{0.5, 2.0}));
    EXPECT_EQ (roll.seq.getVersion(), version + 1) << "all copies in one publish";
    EXPECT_EQ (roll.selected.size(), 2u) << "the copies become the selection";
    EXPECT_EQ (roll.selected.count (a), 0u);
    EXPECT_DOUBLE_EQ (span().start, 1.5) << "the span sits on the copies";
    repeat::sync (roll);
    // The selection is now the copies at 1.6 and 2.0, so the second call lands on 3.1. Had the
    // originals stayed selected, it would have stacked notes on 1.6 again.
    repeat::makeCopies (roll, 1);
    EXPECT_EQ (startsOf (60), (std::vector<double>{0.1, 1.6, 3.1})) << "the next click continues the pattern";
    EXPECT_EQ (roll.seq.getUndoDepth(), depth + 2);
    roll.seq.undo();
    roll.seq.undo();
    EXPECT_EQ (roll.seq.getNoteCount(), 2);
}

TEST_F (RepeatSpan, HandlesSetThePeriodWithAFloorAndTheButtonCountsCopiesBothWays)
{
    const int a = add (60, 3.0, 1.0);
    roll.selected = {a};
    repeat::sync (roll);
    placeParts();
    ASSERT_EQ (repeat::hitTest (span(), roll.beatToX (4.0), 35.0f), 2);

    // The end handle dragged left past the start stops one grid step after it, 1/16 beat with Alt.
    for (const auto& [alt, floor] : {std::pair{false, 0.25}, std::pair{true, 0.0625}})
    {
        // The previous pass left the end at its floor. It goes back to 4.0, where placeParts put
        // the handle, so the press hits it again.
        span().end = 4.0;
        ASSERT_TRUE (repeat::press (roll, at (roll.beatToX (4.0), 35.0f)));
        repeat::drag (roll, at (roll.beatToX (1.0), 35.0f, alt));
        EXPECT_DOUBLE_EQ (span().end, 3.0 + floor);
        // A handle drag turns the period into a set one, which sync then carries along instead of
        // deriving it from the notes.
        EXPECT_FALSE (span().followsContent);
        // Ends the drag by hand, as no release is sent.
        span().dragPart = 0;
    }
    span().end = 5.0;
    EXPECT_FALSE (repeat::drag (roll, at (0, 0))) << "no drag without a press";
    EXPECT_DOUBLE_EQ (span().end, 5.0);
    // The handle rectangle still sits at beat 4 and has to be moved to the new end before the
    // press.
    placeParts();
    ASSERT_TRUE (repeat::press (roll, at (roll.beatToX (5.0), 35.0f)));
    repeat::drag (roll, at (roll.beatToX (5.0), 35.0f));
    EXPECT_EQ (roll.hint, "Repeat span: 2 beats");
    span().dragPart = 0;

    // Period 2 from beat 3: one copy fits before the content, none at beat 0.
    placeParts();
    const auto button = span().buttonRect.getCentre();
    ASSERT_TRUE (repeat::press (roll, at (button.x, button.y)));
    // 2000 px is 25 periods to the left, but the note at beat 3 has room for one: 3 - 2 = 1 fits,
    // 3 - 4 = -1 doesn't.
    repeat::drag (roll, at (button.x - 2000.0f, button.y));
    EXPECT_EQ (span().copyCount, -1);
    EXPECT_EQ (roll.hint, "Release: 1 copy before");
    repeat::drag (roll, at (button.x + 100000.0f, button.y));
    EXPECT_EQ (span().copyCount, repeat::kMaxCopies) << "never more than 64";
    repeat::drag (roll, at (button.x + 2.5f * 80.0f, button.y));
    EXPECT_EQ (span().copyCount, 3) << "one copy per period (80 px)";
    span().dragPart = 0;
    // makeCopies applies the limit itself and doesn't rely on a drag having done so.
    repeat::makeCopies (roll, -5);
    EXPECT_EQ (startsOf (60), (std::vector<double>{1.0, 3.0})) << "only what fits before";

    roll.seq.clearNotes();
    const int z = add (60, 0.0, 1.0);
    roll.selected = {z};
    // A default state, so that the period set by hand and its placed rectangles don't carry over
    // to the new note.
    span() = {};
    repeat::sync (roll);
    placeParts();
    const auto zb = span().buttonRect.getCentre();
    repeat::press (roll, at (zb.x, zb.y));
    repeat::drag (roll, at (zb.x - 300.0f, zb.y));
    EXPECT_EQ (span().copyCount, 0);
    EXPECT_EQ (roll.hint, "No room before the song start  |  Drag right for copies after");
    const int depth = roll.seq.getUndoDepth();
    repeat::makeCopies (roll, span().copyCount);
    EXPECT_EQ (roll.seq.getNoteCount(), 1);
    EXPECT_EQ (roll.seq.getUndoDepth(), depth) << "nothing made: no undo step";
}

TEST_F (RepeatSpan, ASetPeriodMovesWithItsNotesAndOtherNotesResetIt)
{
    const int a = add (60, 1.0, 1.0), b = add (62, 6.0, 1.0);
    roll.selected = {a};
    repeat::sync (roll);
    // Stands in for a handle drag: the note fills 1 to 2 and the period runs on to 3, which leaves
    // a gap of one beat.
    span().end = 3.0;
    span().followsContent = false;
    roll.seq.moveNote (a, 60, 2.0);
    roll.resync();
    repeat::sync (roll);
    // The note moved by one beat, so both edges do: 1 to 3 becomes 2 to 4. A period that followed
    // the content would end at 3.
    EXPECT_DOUBLE_EQ (span().start, 2.0);
    EXPECT_DOUBLE_EQ (span().end, 4.0) << "the gap moves with the note";
    roll.selected = {b};
    repeat::sync (roll);
    EXPECT_DOUBLE_EQ (span().start, 6.0);
    EXPECT_DOUBLE_EQ (span().end, 7.0);
    EXPECT_TRUE (span().followsContent);
    EXPECT_EQ (repeat::formatBeats (1.5), "1.5");
    EXPECT_EQ (repeat::formatBeats (2.0), "2");
    EXPECT_EQ (repeat::formatBeats (0.25), "0.25");
}

TEST_F (RepeatSpan, ARefreshAfterASelectionChangeRepaintsTheOldAndTheNewSpan)
{
    const int a = roll.seq.addNote (60, 1.0, 1.0), b = roll.seq.addNote (64, 8.0, 2.0);
    roll.resync();
    roll.selected = {a};
    repeat::refreshRepeatSpan (roll);
    ASSERT_EQ (roll.repaintedAreas.size(), 1u);
    const auto first = roll.repaintedAreas[0];
    EXPECT_LE (first.getX(), roll.beatToX (1.0));
    EXPECT_GE (first.getRight(), roll.beatToX (2.0));

    // Nothing changed: nothing painted again.
    repeat::refreshRepeatSpan (roll);
    EXPECT_EQ (roll.repaintedAreas.size(), 1u);

    roll.selected = {b};
    repeat::refreshRepeatSpan (roll);
    // One area covers both spans, from beat 1 to 8 + 2 = 10. Repainting the new span alone would
    // leave the old one's handles on screen.
    ASSERT_EQ (roll.repaintedAreas.size(), 2u);
    const auto both = roll.repaintedAreas[1];
    EXPECT_LE (both.getX(), roll.beatToX (1.0)) << "the old span";
    EXPECT_GE (both.getRight(), roll.beatToX (10.0)) << "and the new one";
}
