/*
 * Drives the press, drag and release chains over a fake roll with hand-built pointer events and
 * checks the notes left in its sequence. The state in roll.gestures() carries a stroke from one
 * event to the next, so events must come in order; some tests write that state directly in place
 * of a press. The geometry of a cut is mostly checked by calling cut::applyCutLine without any
 * pointer events. Tests that add notes call resync() before their first event or cut.
 */
#include "pianoroll/mouse/CutLine.h"
#include "pianoroll/mouse/DragChain.h"
#include "pianoroll/mouse/PressChain.h"
#include "pianoroll/mouse/Release.h"
#include "pianoroll/mouse/Strokes.h"
#include "pianoroll/FakePointerRoll.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace quillotone;
using testenv::FakePointerRoll;

// Strokes that strike notes: the right-drag delete, the ghost stroke and the Cut line.
namespace
{
    // The event carries its straight-line distance from the press, so a move of 2 px across and 2
    // px down counts as about 2.8. A press passes its own position as the origin and gets 0; every
    // drag of a stroke must pass that same origin.
    PointerEvent at (float x, float y, float fromX, float fromY, bool right = false)
    {
        PointerEvent e;
        e.x = x;
        e.y = y;
        e.left = !right;
        e.right = right;
        e.distanceFromPress = std::hypot (x - fromX, y - fromY);
        return e;
    }

    float rowY (double pitch) { return FakePointerRoll::rowCentre (pitch); }
    float beatX (double beat) { return FakePointerRoll::xOf (beat); }

    // A press that the right-press dispatch left waiting on a note, then drags along a row.
    void rightDrag (FakePointerRoll& roll, int noteId, float x0, float y0, std::initializer_list<juce::Point<float>> path)
    {
        PointerEvent press = at (x0, y0, x0, y0, true);
        presses::run (roll, press); // the prelude takes the stroke's first point
        // Both fields are written after the press has run, so they hold whatever the press chain
        // left in them.
        roll.gestures().later.rightPressPending = true;
        roll.gestures().later.rightPressNoteId = noteId;
        for (const auto& p : path)
            drags::run (roll, at (p.x, p.y, x0, y0, true));
    }

    // Start beats in hundredths, sorted, so a comparison depends neither on the order of the notes
    // nor on their ids. Rounding absorbs the small error of turning pixels into beats: 2.4999
    // still reads as 250.
    std::vector<int> starts (FakePointerRoll& roll)
    {
        std::vector<int> out;
        for (const auto& n : roll.seq.getNotes())
            out.push_back ((int) std::lround (n.startBeat * 100));
        std::sort (out.begin(), out.end());
        return out;
    }
} // namespace

TEST (Strokes, ARightPressMovingFivePixelsDeletesItsNoteAndEveryNoteCrossedAsOneUndoStep)
{
    FakePointerRoll roll;
    const int a = roll.seq.addNote (60, 1.0, 1.0);
    roll.seq.addNote (60, 3.0, 1.0);
    roll.seq.addNote (60, 5.0, 1.0);
    // This note shares its beats with the second note of row 60 but lies four rows higher, so it
    // shows that the stroke strikes by row as well as by time.
    const int spared = roll.seq.addNote (64, 3.0, 1.0);
    roll.resync();
    roll.selected = {a};
    roll.current = a;
    const auto before = roll.seq.getNotes();

    // The first step is 5 px, just past the limit. The second jumps to beat 5.5 in a single event,
    // so the note at beat 3 is struck only if the whole segment between two events counts, not
    // just its end points.
    rightDrag (roll, a, beatX (1.5), rowY (60), {{beatX (1.5) + 5.0f, rowY (60)}, {beatX (5.5), rowY (60)}});
    EXPECT_EQ (roll.seq.getNoteCount(), 1);
    EXPECT_TRUE (roll.seq.findNote (spared).has_value());
    // The current note and the selection both named the deleted note, so both have to be emptied
    // with it.
    EXPECT_EQ (roll.current, -1);
    EXPECT_TRUE (roll.selected.empty());
    EXPECT_STREQ (release::run (roll, at (beatX (5.5), rowY (60), beatX (1.5), rowY (60), true)).ended, "rightEraseStroke");
    EXPECT_FALSE (roll.gestures().rightEraseActive);

    roll.seq.undo();
    EXPECT_EQ (roll.seq.getNotes(), before);
    // Nothing is left to undo after one step: the whole stroke was a single step, and the addNote
    // calls of the setup recorded none.
    EXPECT_FALSE (roll.seq.canUndo());
}

TEST (Strokes, ARightPressThatStaysWithinFourPixelsDeletesNothing)
{
    FakePointerRoll roll;
    const int a = roll.seq.addNote (60, 1.0, 1.0);
    roll.resync();
    // The first move is exactly 4 px and the second about 2.8 px, so the limit itself still counts
    // as staying put.
    rightDrag (roll, a, beatX (1.5), rowY (60), {{beatX (1.5) + 4.0f, rowY (60)}, {beatX (1.5) + 2.0f, rowY (60) + 2.0f}});
    EXPECT_EQ (roll.seq.getNoteCount(), 1);
    EXPECT_TRUE (roll.gestures().later.rightPressPending) << "still waiting for the menu";
    EXPECT_EQ (roll.seq.getUndoDepth(), 0);
}

TEST (Strokes, RightPressRecordsAreDroppedPastFourPixelsWithoutTheRightButton)
{
    FakePointerRoll roll;
    auto& l = roll.gestures().later;
    l.rightHoldArmed = l.rightPressFirstTarget = l.rightPressSecondTarget = true;
    l.rightHoldNoteId = l.rightFirstNoteId = l.rightSecondNoteId = 4;
    // These events hold the left button, and the distance is taken from the origin each event
    // carries: 3 px here, then 6 px in the next one.
    drags::run (roll, at (300, 300, 297, 300));
    EXPECT_TRUE (l.rightHoldArmed && l.rightPressFirstTarget) << "3 px: still armed";
    drags::run (roll, at (306, 300, 300, 300));
    EXPECT_FALSE (l.rightHoldArmed || l.rightPressFirstTarget || l.rightPressSecondTarget);
    // Clearing a flag also resets its note id to -1, so a later stroke can't pick up the old note.
    EXPECT_EQ (l.rightFirstNoteId, -1);

    // With the right button held the first kind deletes its note.
    FakePointerRoll held;
    const int id = held.seq.addNote (60, 1.0, 1.0);
    held.resync();
    held.gestures().later.rightPressFirstTarget = held.gestures().later.rightPressSecondTarget = true;
    held.gestures().later.rightFirstNoteId = id;
    // Id 99 names no note in this roll, so the note can only go by way of the first kind's id.
    held.gestures().later.rightSecondNoteId = 99;
    drags::run (held, at (beatX (1.5) + 6.0f, rowY (60), beatX (1.5), rowY (60), true));
    EXPECT_EQ (held.seq.getNoteCount(), 0);
    EXPECT_TRUE (held.gestures().rightEraseActive);
}

TEST (Strokes, AGhostStrokeGhostsWhatItCrossesAndStackedCopiesOnceEach)
{
    FakePointerRoll roll;
    const int first = roll.seq.addNote (60, 1.0, 1.0);
    for (int k = 0; k < 3; ++k)
        roll.seq.addNote (60, 3.0, 1.0); // three copies on top of each other
    const int ghost = roll.seq.addNote (60, 5.0, 1.0);
    roll.seq.setGhosted (ghost, true);
    roll.resync();

    // The note under the start decides the direction for the whole stroke. The one at beat 1 is
    // plain, so everything crossed becomes a ghost, and the note at beat 5, a ghost already, stays
    // one instead of being flipped.
    strokes::startGhostStroke (roll, beatX (1.5), rowY (60));
    roll.gestures().later.ghostStrokeActive = true;
    // There and back again over the stack.
    for (const float beat : {3.5f, 5.5f, 3.5f})
        drags::run (roll, at (beatX (beat), rowY (60), beatX (1.5), rowY (60)));
    for (const auto& n : roll.seq.getNotes())
        EXPECT_TRUE (n.ghosted) << n.id << " at " << n.startBeat;
    // The record holds the starting note, the three copies and the note that was a ghost before: 1
    // + 3 + 1 = 5. Crossing the stack again on the way back adds nothing.
    EXPECT_EQ (roll.gestures().ghostedThisGesture.size(), 5u) << "each once";
    EXPECT_STREQ (release::run (roll, at (beatX (3.5), rowY (60), beatX (1.5), rowY (60))).ended, "ghostStroke");

    roll.seq.undo();
    EXPECT_FALSE (roll.seq.findNote (first)->ghosted);
    // This note was a ghost before the stroke began, so undoing the stroke must not make it plain.
    EXPECT_TRUE (roll.seq.findNote (ghost)->ghosted);

    // Starting on a ghost: the stroke unghosts.
    strokes::startGhostStroke (roll, beatX (5.5), rowY (60));
    drags::run (roll, at (beatX (1.5), rowY (60), beatX (5.5), rowY (60)));
    for (const auto& n : roll.seq.getNotes())
        EXPECT_FALSE (n.ghosted) << n.id;

    // Copies are exact to 1e-6: one shifted by 0.001 beat is another note.
    FakePointerRoll exact;
    const int c1 = exact.seq.addNote (60, 3.0, 1.0);
    // The second start is 1e-7 beat off and counts as the same place; the third, 1e-3 beat off,
    // does not.
    const int c2 = exact.seq.addNote (60, 3.0 + 1e-7, 1.0);
    const int shifted = exact.seq.addNote (60, 3.001, 1.0);
    exact.resync();
    strokes::toggleGhostStack (exact, c1);
    EXPECT_TRUE (exact.seq.findNote (c1)->ghosted && exact.seq.findNote (c2)->ghosted);
    EXPECT_FALSE (exact.seq.findNote (shifted)->ghosted);
}

TEST (Strokes, ACutLineAcrossTwoNotesMakesFourPiecesAndShiftOrCtrlTrimThem)
{
    struct Case
    {
        const char* name;
        int mode;
        std::vector<int> starts;   // in hundredths of a beat
        std::vector<int> lengths;
    } cases[] = {
        {"cut only", cut::cutOnly, {100, 100, 250, 250}, {150, 150, 250, 250}},
        {"Shift deletes the left pieces", cut::deleteLeft, {250, 250}, {250, 250}},
        {"Ctrl deletes the right pieces", cut::deleteRight, {100, 100}, {150, 150}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        FakePointerRoll roll;
        roll.seq.addNote (60, 1.0, 4.0);
        roll.seq.addNote (62, 1.0, 4.0);
        roll.resync();
        // The vertical line at beat 2.5 runs from row 63 to row 59 and so crosses rows 62 and 60.
        // Each note spans beats 1 to 5 and splits into 1.5 beats from 1.0 and 2.5 beats from 2.5.
        const auto pieces = cut::applyCutLine (roll, beatX (2.5), rowY (63), beatX (2.5), rowY (59), c.mode);
        // There is one entry per cut note in every mode, even when the mode deletes one of its two
        // pieces.
        EXPECT_EQ (pieces.size(), 2u);
        EXPECT_EQ (starts (roll), c.starts);
        std::vector<int> lengths;
        for (const auto& n : roll.seq.getNotes())
            lengths.push_back ((int) std::lround (n.lengthBeats * 100));
        std::sort (lengths.begin(), lengths.end());
        std::vector<int> expected = c.lengths;
        std::sort (expected.begin(), expected.end());
        EXPECT_EQ (lengths, expected);
        // The remembered length is that of the left piece, also in the mode that deletes the left
        // pieces and leaves only notes of 2.5 beats.
        EXPECT_DOUBLE_EQ (roll.gestures().lastUsedLength, 1.5);
    }
}

TEST (Strokes, TheCutReleaseRecordsOneUndoStepAndShortLinesDoNothing)
{
    // The length is the distance from press to release in pixels: 5 does nothing and 6 cuts.
    for (const auto& [length, cuts] : {std::pair{5.0f, false}, std::pair{6.0f, true}})
    {
        FakePointerRoll roll;
        roll.currentTool = RollTool::cut;
        roll.timeSnap = false; // the line starts where pressed
        roll.seq.addNote (60, 1.0, 4.0);
        roll.resync();
        // Half the length lies on either side of the row's centre, so the line crosses the note in
        // both cases and only its length decides the outcome.
        const PointerEvent press = at (beatX (2.6), rowY (60) - length / 2, beatX (2.6), rowY (60) - length / 2);
        presses::run (roll, press);
        const auto end = at (beatX (2.6), rowY (60) + length / 2, press.x, press.y);
        drags::run (roll, end);
        release::run (roll, end);
        EXPECT_EQ (roll.seq.getNoteCount(), cuts ? 2 : 1) << length;
        // A line that is too short must not leave an empty undo step behind.
        EXPECT_EQ (roll.seq.getUndoDepth(), cuts ? 1 : 0) << length;
        if (cuts)
        {
            roll.seq.undo();
            EXPECT_EQ (roll.seq.getNoteCount(), 1);
        }
    }
}

TEST (Strokes, AVerticalLineCutsEachStackedNoteButNoSliverAtAnEdge)
{
    FakePointerRoll roll;
    for (int p : {60, 61, 62})
        roll.seq.addNote (p, 1.0, 4.0);
    // This note starts 0.005 beat before the line, so cutting it would leave a left piece of just
    // that length. It stays whole, which gives 3 x 2 + 1 = 7 notes.
    const int edge = roll.seq.addNote (64, 2.995, 1.0);
    roll.resync();
    cut::applyCutLine (roll, beatX (3.0), rowY (66), beatX (3.0), rowY (58), cut::cutOnly);
    EXPECT_EQ (roll.seq.getNoteCount(), 7) << "the three stacked notes in two, the note starting at the line untouched";
    EXPECT_DOUBLE_EQ (roll.seq.findNote (edge)->lengthBeats, 1.0);
}

TEST (Strokes, ACurveRisenTwoSemitonesGivesARightPieceTwoHigherStartingAtZero)
{
    FakePointerRoll roll;
    const int id = roll.seq.addNote (60, 1.0, 4.0);
    // The points run over the note from time 0 to 1 with values in semitones: the curve climbs to
    // +2 by the middle, which is beat 3, and holds it to the end.
    roll.seq.setPitchPoints (id, {{0.0, 0.0}, {0.5, 2.0}, {1.0, 2.0}});
    // The note is struck where its curve runs, not where its own row lies: at beat 4 the curve is
    // on row 60 + 2 = 62, between the ends of the line on rows 64 and 60.
    roll.resync();
    // Across the curve at beat 4 (t = 0.75), where it holds +2.
    const auto pieces = cut::applyCutLine (roll, beatX (4.0), rowY (64), beatX (4.0), rowY (60), cut::cutOnly);
    ASSERT_EQ (pieces.size(), 1u);
    const auto left = *roll.seq.findNote (pieces[0].left), right = *roll.seq.findNote (pieces[0].right);
    EXPECT_DOUBLE_EQ (left.lengthBeats, 3.0);
    // The right piece takes the curve's rise into its note number, 60 + 2 = 62, and its curve is
    // lowered by the same 2. The pitch at the cut is therefore unchanged: 62 + 0 equals 60 + 2.
    EXPECT_EQ (right.noteNumber, 62);
    EXPECT_DOUBLE_EQ (right.startBeat, 4.0);
    ASSERT_FALSE (right.pitchPoints.empty());
    EXPECT_NEAR (right.pitchPoints.front().value, 0.0, 1e-9);
    EXPECT_NEAR (right.pitchPoints.front().time, 0.0, 1e-9);
    // The left piece keeps note number 60, so its curve still has to end at +2.
    EXPECT_NEAR (left.pitchPoints.back().value, 2.0, 1e-9);

    // A line half a row or more away from the curve inside the note's span does not cut it.
    FakePointerRoll far;
    const int f = far.seq.addNote (60, 1.0, 4.0);
    far.seq.setPitchPoints (f, {{0.0, 0.0}, {0.5, 2.0}, {1.0, 2.0}});
    far.resync();
    // The line lies on row 58 while the curve holds row 62 at beat 4, four rows away.
    EXPECT_TRUE (cut::applyCutLine (far, beatX (4.0) - 20, rowY (58), beatX (4.0) + 20, rowY (58), cut::cutOnly).empty());
}

TEST (Strokes, CuttingANoteOfATwoNoteStackGroupUngroupsTheOtherAndTheSelectionFollowsThePieces)
{
    FakePointerRoll roll;
    const int a = roll.seq.addNote (60, 1.0, 2.0);
    const int b = roll.seq.addNote (67, 5.0, 2.0);
    const int group = roll.seq.ensureStackGroup (a);
    // The second note joins by being given the group's number; a stackGroup of 0 means no group.
    roll.seq.editNote (b, [group] (NoteData& n) { n.stackGroup = group; });
    roll.resync();
    roll.selected = {a};
    // Ctrl: the right piece of a goes; the left piece is a new note in no group, and b, left alone
    // in the group, is set free.
    const auto pieces = cut::applyCutLine (roll, beatX (2.0), rowY (61), beatX (2.0), rowY (59), cut::deleteRight);
    ASSERT_EQ (pieces.size(), 1u);
    EXPECT_FALSE (roll.seq.findNote (a).has_value()) << "the pieces take new ids";
    // The entry still names the deleted right piece, so a caller has to look an id up before using
    // it.
    EXPECT_FALSE (roll.seq.findNote (pieces[0].right).has_value());
    ASSERT_TRUE (roll.seq.findNote (pieces[0].left).has_value());
    EXPECT_EQ (roll.seq.findNote (pieces[0].left)->stackGroup, 0);
    EXPECT_EQ (roll.seq.findNote (b)->stackGroup, 0);
    // The cut note's id no longer exists, so the selection has to be rewritten or it would hold a
    // dead id.
    EXPECT_EQ (roll.selected, (std::set<int> {pieces[0].left})) << "the left piece stays selected in a's place";

    // A group of three keeps the two members the cut did not touch.
    FakePointerRoll other;
    const int c = other.seq.addNote (60, 1.0, 2.0);
    const int d = other.seq.addNote (67, 5.0, 2.0);
    const int e = other.seq.addNote (69, 5.0, 2.0);
    const int g2 = other.seq.ensureStackGroup (c);
    other.seq.editNote (d, [g2] (NoteData& n) { n.stackGroup = g2; });
    other.seq.editNote (e, [g2] (NoteData& n) { n.stackGroup = g2; });
    other.resync();
    // Two members remain after this cut and still form a group, whereas a single one left over
    // would be freed.
    cut::applyCutLine (other, beatX (2.0), rowY (61), beatX (2.0), rowY (59), cut::deleteLeft);
    EXPECT_FALSE (other.seq.findNote (c).has_value());
    EXPECT_EQ (other.seq.findNote (d)->stackGroup, g2);
    EXPECT_EQ (other.seq.findNote (e)->stackGroup, g2);
}

TEST (Strokes, APendingEndEdgePressBecomesAnEdgeDragOnlyPastFourPixels)
{
    FakePointerRoll roll;
    const int id = roll.seq.addNote (60, 1.0, 2.0);
    roll.resync();
    // The press is one pixel inside the note's end, which lies at beat 1.0 + 2.0 = 3.0.
    const float ex = beatX (3.0) - 1.0f, ey = rowY (60);
    // No press chain runs in this test, so the press point and the waiting note are filled in by
    // hand.
    roll.gestures().pressX = ex;
    roll.gestures().pressY = ey;
    roll.gestures().later.pendingEdgeNoteId = id;
    drags::run (roll, at (ex + 4.0f, ey, ex, ey));
    EXPECT_EQ (roll.gestures().later.pendingEdgeNoteId, id) << "4 px: still a press";
    EXPECT_FALSE (roll.gestures().resizeActive);
    EXPECT_DOUBLE_EQ (roll.seq.findNote (id)->lengthBeats, 2.0);

    // The event that passes the limit only turns the waiting press into a resize from the end.
    drags::run (roll, at (ex + 5.0f, ey, ex, ey));
    EXPECT_EQ (roll.gestures().later.pendingEdgeNoteId, -1);
    EXPECT_TRUE (roll.gestures().resizeActive);
    EXPECT_FALSE (roll.gestures().resizeFromStart);
    drags::run (roll, at (beatX (4.0), ey, ex, ey)); // the edge drag runs from the next event
    // The end follows the pointer to beat 4.0, which makes the length 4.0 - 1.0 = 3.0, although
    // the press was a pixel short of the edge.
    EXPECT_DOUBLE_EQ (roll.seq.findNote (id)->lengthBeats, 3.0);
    release::run (roll, at (beatX (4.0), ey, ex, ey));
    // One undo takes back the whole edge drag once the release has closed it.
    roll.seq.undo();
    EXPECT_DOUBLE_EQ (roll.seq.findNote (id)->lengthBeats, 2.0);
}

TEST (Strokes, TheRollsOwnRightPressOnANoteStartsTheDeleteStrokeAndOpensNoMenu)
{
    FakePointerRoll roll;
    const int a = roll.seq.addNote (60, 1.0, 1.0);
    const int b = roll.seq.addNote (60, 3.0, 1.0);
    const int c = roll.seq.addNote (60, 6.0, 1.0);
    roll.resync();
    const float x0 = beatX (1.5), y0 = rowY (60);
    EXPECT_EQ (presses::run (roll, at (x0, y0, x0, y0, true)).number, 43);
    // Here the press chain itself sets the waiting state that the rightDrag helper writes by hand.
    ASSERT_TRUE (roll.gestures().later.rightPressPending) << "the right press waits on the note";
    // The stroke ends at beat 4.5, past the second note but short of the third, which starts at
    // 6.0.
    for (const float beat : {1.6f, 2.5f, 3.5f, 4.5f})
        drags::run (roll, at (beatX (beat), y0, x0, y0, true));
    release::run (roll, at (beatX (4.5), y0, x0, y0, true));
    EXPECT_FALSE (roll.seq.findNote (a).has_value());
    EXPECT_FALSE (roll.seq.findNote (b).has_value());
    EXPECT_TRUE (roll.seq.findNote (c).has_value());
    EXPECT_FALSE (roll.gestures().later.rightPressPending || roll.gestures().rightEraseActive);
    // No click on the note may remain after the stroke, since that would be what opens the menu.
    EXPECT_FALSE (roll.gestures().right.noteClick.active);
    roll.seq.undo();
    // Both deleted notes come back with a single undo.
    EXPECT_EQ (roll.seq.getNoteCount(), 3);
}
