/*
 * Tests erasing by dragging or hovering: which notes a stroke reaches, how densely it is sampled
 * and how many undo steps it leaves. The fixture pairs a real sequence with a local copy of its
 * notes, and the geometry's finder searches that copy. Each erased note is reported through a
 * callback that refreshes the copy, so the rest of the stroke sees the current notes. Tests
 * therefore have to resync after adding notes and before the first stroke.
 */
#include "pianoroll/mouse/HoldErase.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
    // A roll of 20 px per beat and 10 px rows, note 127 at the top.
    struct EraseRig : ::testing::Test
    {
        NoteSequence seq;
        NoteSequence::NoteList local;
        erase::State state;
        erase::Geometry geometry;
        std::vector<int> erased;

        void SetUp() override
        {
            geometry.pixelsPerBeat = 20.0f;
            geometry.rowHeight = 10.0f;
            geometry.beatToX = [] (double b) { return static_cast<float> (b * 20.0); };
            geometry.pitchToY = [] (double p) { return static_cast<float> ((127.0 - p) * 10.0); };
            // The exact hit test, with the far edges left out: a note at beat 1 with length 1
            // covers x from 20 up to but not including 40. Ghosted notes are skipped.
            geometry.findUnghostedNoteAt = [this] (float x, float y)
            {
                for (const auto& n : local)
                {
                    const float left = geometry.beatToX (n.startBeat), top = geometry.pitchToY (n.exactPitch());
                    const float width = geometry.pixelsPerBeat * (float) n.lengthBeats;
                    if (!n.ghosted && x >= left && x < left + width && y >= top && y < top + geometry.rowHeight)
                        return n.id;
                }
                return -1;
            };
        }

        // The middle of the row: for note 60 that is (127 - 60) * 10 + 5 = 675.
        float rowY (int note) const { return geometry.pitchToY (note) + 5.0f; }
        void resync() { local = seq.getNotes(); }
        erase::OnErased onErased()
        {
            // The refresh matters as much as the record: without it, the finder would go on
            // reporting a note that the sequence no longer has.
            return [this] (int id)
            {
                erased.push_back (id);
                resync();
            };
        }
        // undo is passed by reference and kept by the caller between calls; it tells a later part
        // of the stroke that its undo step has already been taken.
        bool strokeTo (float x, float y, bool& undo)
        {
            return erase::eraseStrokeTo (state, seq, local, geometry, x, y, undo, onErased());
        }
    };
} // namespace

TEST_F (EraseRig, OneDragOverThreeNotesIsOneUndoStep)
{
    // The notes cover x 20 to 40, 60 to 80 and 100 to 120, and the ghost 140 to 160, so the drag
    // from 0 to 200 crosses all four.
    for (int k = 0; k < 3; ++k)
        seq.addNote (60, 1.0 + 2.0 * k, 1.0);
    const int ghost = seq.addNote (60, 7.0, 1.0);
    seq.setGhosted (ghost, true);
    resync();

    bool undo = erase::strokeStartsWithUndo (state, false);
    strokeTo (0.0f, rowY (60), undo);                     // the press, on empty grid
    EXPECT_TRUE (strokeTo (200.0f, rowY (60), undo));     // one drag event across all of them
    EXPECT_EQ (erased.size(), 3u);
    EXPECT_EQ (seq.getNoteCount(), 1) << "the ghosted note stays";
    EXPECT_TRUE (undo);

    seq.undo();
    EXPECT_EQ (seq.getNoteCount(), 4);
    // Nothing is left to undo, so adding the notes made no steps of its own and the one just
    // undone was the stroke's.
    EXPECT_FALSE (seq.canUndo());
}

TEST_F (EraseRig, ShortNotesAreReachedNearTheirEnds)
{
    const int shortNote = seq.addNote (64, 5.0, 0.1); // 2 px wide at x 100..102
    resync();
    bool undo = false;
    struct
    {
        float x;
        bool hits;
    } samples[] = {{95.5f, false}, {96.5f, true}, {105.5f, true}, {106.5f, false}};
    // The note covers 100 to 102. A point 3.5 px outside either end still finds it, and one 4.5 px
    // outside does not.
    for (const auto& s : samples)
    {
        SCOPED_TRACE (s.x);
        EXPECT_EQ (erase::findErasableNote (local, geometry, s.x, rowY (64)), s.hits ? shortNote : -1);
    }
    EXPECT_EQ (erase::findErasableNote (local, geometry, 101.0f, rowY (66)), -1) << "another row";
    // Starts afresh, without a previous position to draw a segment from. The point is 3 px past
    // the note's end, where the exact finder misses, so the stroke needs the wider reach.
    state.lastValid = false;
    EXPECT_TRUE (strokeTo (105.0f, rowY (64), undo));
    EXPECT_EQ (seq.getNoteCount(), 0);
}

TEST_F (EraseRig, HoverModeKeepsOneUndoStepForTheWholeHold)
{
    for (int k = 0; k < 5; ++k)
        seq.addNote (50 + k, 1.0, 1.0);
    resync();
    seq.pushUndoState(); // an earlier edit that must stay undoable on its own
    const auto before = seq.getNotes();

    // Three by hovering: the hold's undo flag carries the step.
    state.holdActive = true;
    for (int k = 0; k < 3; ++k)
    {
        // Makes each hover a separate sample instead of a drag from the previous row.
        state.lastValid = false;
        strokeTo (30.0f, rowY (50 + k), state.holdUndo);
    }
    EXPECT_TRUE (state.holdUndo);

    // Then a press and drag over two more.
    state.strokeActive = true;
    // The new stroke takes over the hold's undo flag, already true here, so erasing two more notes
    // adds no second step.
    state.strokeUndo = erase::strokeStartsWithUndo (state, true);
    state.lastValid = false;
    strokeTo (30.0f, rowY (53), state.strokeUndo);
    strokeTo (30.0f, rowY (54), state.strokeUndo);
    erase::endStroke (state, true);
    EXPECT_EQ (seq.getNoteCount(), 0);

    seq.undo();
    EXPECT_EQ (seq.getNotes(), before) << "one undo brings all five back";
}

TEST (HoldErase, SamplesEveryThreePixelsUpToFourHundred)
{
    // One sample for each 3 px, rounded up and at least one: 9 px gives 3 and 10 px gives 4. 1500
    // px would need 500, so the cap of 400 spreads the samples 3.75 px apart.
    EXPECT_EQ (erase::sampleCount (0, 0, 0, 0), 1);
    EXPECT_EQ (erase::sampleCount (0, 0, 9, 0), 3);
    EXPECT_EQ (erase::sampleCount (0, 0, 10, 0), 4);
    EXPECT_EQ (erase::sampleCount (0, 0, 1500, 0), 400);
}
