/*
 * Checks the arithmetic of note drags without a roll or mouse. One group of functions turns a
 * pointer position or distance into a single beat delta, snapped unless Alt is held; the other
 * writes that delta to a sequence. The writers take the notes as they were at the press, so each
 * event is measured from the snapshot and not from the previous event's result. Limits such as
 * beat 0, note 127 and the shortest length are applied note by note.
 */
#include "pianoroll/mouse/drags/NoteDrags.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quillotone;

namespace
{
    // Nearest quarter beat, halves away from zero: 0.1 gives 0, 0.125 gives 0.25.
    double quarter (double b) { return std::round (b * 4.0) / 4.0; }

    // Ids missing from the sequence are skipped silently, so a wrong id shows up later as a note
    // that didn't move.
    drag::PressSnapshot snapshotOf (NoteSequence& seq, const std::set<int>& ids)
    {
        drag::PressSnapshot s;
        for (const auto& n : seq.getNotes())
            if (ids.count (n.id))
                s[n.id] = {n.noteNumber, n.startBeat, n.lengthBeats, n.microPitch};
        return s;
    }
} // namespace

TEST (NoteDrags, BodyDeltaHasADeadZoneAndLandsTheStartOnTheGrid)
{
    struct
    {
        double pointer, start;
        bool alt;
        double expected;
    } cases[] = {
        {0.1, 1.0, false, 0.0},    // under half a quarter-beat step
        {-0.12, 1.0, false, 0.0},
        {0.3, 1.1, false, 0.4},    // start 1.1 + 0.3 = 1.4 -> 1.5
        {1.0, 1.0, false, 1.0},
        {0.1, 1.0, true, 0.1},     // Alt: free
    };
    for (const auto& c : cases)
        EXPECT_NEAR (drag::bodyDragTimeDelta (c.pointer, c.start, 0.25, quarter, c.alt), c.expected, 1e-12)
            << c.pointer << " from " << c.start;
    // No start beat is passed here, so the distance itself is snapped: 0.3 becomes 0.25, and notes
    // off the grid keep their offset from it.
    EXPECT_NEAR (drag::groupMoveTimeDelta (0.3, quarter, false), 0.25, 1e-12);
    EXPECT_NEAR (drag::groupMoveTimeDelta (0.3, quarter, true), 0.3, 1e-12);
}

TEST (NoteDrags, ManySmallEventsEndWhereOneEventDoes)
{
    NoteSequence a, b;
    for (auto* seq : {&a, &b})
    {
        seq->addNote (60, 1.0, 1.0);
        seq->addNote (64, 1.5, 0.5);
        seq->addNote (126, 3.0, 1.0);
    }
    // Relies on a fresh sequence numbering its notes 1, 2, 3.
    const auto snapA = snapshotOf (a, {1, 2, 3});
    const auto snapB = snapshotOf (b, {1, 2, 3});
    // The integer division raises the pitch one semitone every fifth event. The first note reaches
    // beat 0 at k = 10 and the third reaches 127 at k = 5; later events must not build on those
    // clamped values. At k = 20 the arguments equal those of the single call.
    for (int k = 1; k <= 20; ++k)
        drag::applyMove (a, snapA, -2.0 * k / 20.0, k / 5);
    drag::applyMove (b, snapB, -2.0, 4);
    EXPECT_EQ (a.getNotes(), b.getNotes());

    const auto moved = a.getNotes();
    EXPECT_DOUBLE_EQ (moved[0].startBeat, 0.0) << "collapsed at 0";
    EXPECT_DOUBLE_EQ (moved[1].startBeat, 0.0);
    EXPECT_DOUBLE_EQ (moved[2].startBeat, 1.0);
    EXPECT_EQ (moved[0].noteNumber, 64);
    EXPECT_EQ (moved[2].noteNumber, 127) << "squeezed at the top on its own";
}

TEST (NoteDrags, CopiesAreInsertedAndTheSnapshotFollowsThem)
{
    NoteSequence seq;
    const int a = seq.addNote (60, 1.0, 1.0);
    const int b = seq.addNote (62, 2.0, 1.0);
    seq.addNote (70, 0.0, 1.0);
    const auto snapshot = snapshotOf (seq, {a, b});
    const auto copies = drag::insertCopies (seq, seq.getNotes(), {a, b});
    ASSERT_EQ (copies.size(), 2u);
    // The copies map source id to copy id, so the press positions of a and b now drive their
    // copies.
    const auto rekeyed = drag::rekey (snapshot, copies);
    EXPECT_EQ (rekeyed.count (copies.at (a)), 1u);
    EXPECT_EQ (rekeyed.count (a), 0u);
    drag::applyMove (seq, rekeyed, 1.0, 0);
    EXPECT_DOUBLE_EQ (seq.findNote (a)->startBeat, 1.0) << "the source stays";
    EXPECT_DOUBLE_EQ (seq.findNote (copies.at (a))->startBeat, 2.0);
    EXPECT_EQ (seq.getNoteCount(), 5);
}

TEST (NoteDrags, EdgesChangeEveryNoteByThePressedNotesDelta)
{
    const drag::NoteAtPress pressed{60, 2.0, 1.0, 0.0};
    EXPECT_DOUBLE_EQ (drag::startEdgeDelta (pressed, 5.0), 1.0 - 1.0 / 64.0) << "stops 1/64 before the end";
    EXPECT_DOUBLE_EQ (drag::startEdgeDelta (pressed, -3.0), -2.0) << "stops at 0";
    // The pointer is an absolute beat: 3.6 snaps to 3.5, and the note ended at 3.0, hence 0.5.
    EXPECT_DOUBLE_EQ (drag::endEdgeDelta (pressed, 3.6, quarter, false), 0.5);
    EXPECT_DOUBLE_EQ (drag::endEdgeDelta (pressed, 3.6, quarter, true), 0.6);
    EXPECT_DOUBLE_EQ (drag::endEdgeDelta (pressed, 0.0, quarter, false), 1.0 / 64.0 - 1.0);

    NoteSequence seq;
    const int x = seq.addNote (60, 2.0, 1.0);
    const int y = seq.addNote (62, 0.0, 0.25);
    const int z = seq.addNote (64, 4.0, 3.0);
    const auto snapshot = snapshotOf (seq, {x, y, z});
    drag::applyEndEdge (seq, snapshot, -0.5);
    EXPECT_DOUBLE_EQ (seq.findNote (x)->lengthBeats, 0.5);
    EXPECT_DOUBLE_EQ (seq.findNote (y)->lengthBeats, 1.0 / 64.0);
    EXPECT_DOUBLE_EQ (seq.findNote (z)->lengthBeats, 2.5);
    // Same snapshot as the end-edge call, so x ends at 3.0 as at the press, not at the 2.5 that
    // call left.
    drag::applyStartEdge (seq, snapshot, 0.5);
    EXPECT_DOUBLE_EQ (seq.findNote (x)->startBeat, 2.5);
    EXPECT_DOUBLE_EQ (seq.findNote (x)->endBeat(), 3.0) << "the end stays";
    EXPECT_DOUBLE_EQ (seq.findNote (y)->lengthBeats, 1.0 / 64.0);
}

TEST (NoteDrags, DrawnNoteLengthSnapsItsEnd)
{
    const auto beat = [] (double b) { return std::round (b); };
    struct
    {
        double pointer;
        bool alt;
        drag::BeatSnap grid;
        // The step is also the minimum length without Alt.
        double step, length;
    } cases[] = {
        {2.6, false, quarter, 0.25, 1.5},
        {2.6, true, quarter, 0.25, 1.6},
        {0.5, true, quarter, 0.25, 0.03125},  // before the start with Alt: the shortest note
        {0.5, false, quarter, 0.25, 0.25},    // without Alt: one step
        {1.3, false, beat, 1.0, 1.0},         // a whole-beat grid rounds a quarter to nothing: still one step
        {3.7, false, beat, 1.0, 3.0},
    };
    // First row: 2.6 snaps to 2.5, less the start at 1.0, gives 1.5.
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (drag::drawnNoteLength (1.0, c.pointer, c.grid, c.grid, c.step, c.alt), c.length)
            << c.pointer << (c.alt ? " Alt" : "");
}
