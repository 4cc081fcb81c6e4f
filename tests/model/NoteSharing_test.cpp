#include "model/NoteSequence.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <unordered_set>

// Unchanged notes are shared between the edited list, the undo steps, the stored states and the
// published snapshots; an edit copies the one note it changes and leaves every holder of the old
// note with exactly what it had.

namespace
{
    NoteData curvedNote (int number, double start)
    {
        NoteData n;
        n.noteNumber = number;
        n.startBeat = start;
        n.lengthBeats = 1.0;
        for (int k = 0; k < 16; ++k)
        {
            n.pitchPoints.push_back (PitchPoint{k / 15.0, 0.1 * (k % 3)});
            n.pressurePoints.push_back (PitchPoint{k / 15.0, 0.5 + 0.02 * k});
        }
        return n;
    }

    std::set<const NoteData*> addresses (const SharedNoteList& list)
    {
        std::set<const NoteData*> out;
        for (auto i = list.begin(); i != list.end(); ++i)
            out.insert (i.shared().get());
        return out;
    }

    struct NoteSharing : ::testing::Test
    {
        NoteSequence seq;
        std::vector<int> ids;

        void SetUp() override
        {
            for (int i = 0; i < 8; ++i)
                ids.push_back (seq.insertNote (curvedNote (60 + i, i * 1.0)));
            // Notes 2 and 3 form a stack group, for the edits that reach a group.
            const int group = seq.ensureStackGroup (ids[2]);
            seq.editNote (ids[3], [group] (NoteData& n) { n.stackGroup = group; });
        }

        std::shared_ptr<const NoteSequence::PublishedNotes> published()
        {
            std::lock_guard<std::mutex> lock (seq.mutex);
            return seq.publishedNotes;
        }

        SharedNoteList newestUndoStep()
        {
            std::lock_guard<std::mutex> lock (seq.mutex);
            return seq.undoSteps.back().notes;
        }
    };

    struct Edit
    {
        const char* name;
        std::function<void (NoteSequence&, const std::vector<int>&)> apply;
        std::size_t changedAtMost; // notes the edit may copy
    };
} // namespace

// Every kind of edit: the snapshot and the undo step taken before it keep their values, the edited
// list shares all but the changed notes with them, and undo brings the exact notes back.
TEST_F (NoteSharing, EditsCopyOnlyTheNotesTheyChangeAndLeaveEveryHolderIntact)
{
    const std::vector<Edit> edits = {
        {"velocity", [] (NoteSequence& s, const auto& id) { s.setVelocity (id[1], 20); }, 1},
        {"move", [] (NoteSequence& s, const auto& id) { s.moveNote (id[4], 70, 9.0); }, 1},
        {"resize", [] (NoteSequence& s, const auto& id) { s.resizeNote (id[5], 5.5, 2.0); }, 1},
        {"pitch point", [] (NoteSequence& s, const auto& id) { s.insertPitchPoint (id[0], 0.33, 1.5); }, 1},
        {"pressure point", [] (NoteSequence& s, const auto& id) { s.movePressurePoint (id[6], 3, 0.2, 0.9); }, 1},
        {"pitch lfo", [] (NoteSequence& s, const auto& id) { s.addPitchLfo (id[7], PitchLfo{}); }, 1},
        {"solo one", [] (NoteSequence& s, const auto& id) { s.setSoloNotes ({id[3]}); }, 1},
        {"stack sync", [] (NoteSequence& s, const auto& id)
         {
             s.setPitchPoints (id[2], {PitchPoint{0.0, 2.0}, PitchPoint{1.0, -2.0}});
             s.syncStackGroup (id[2]);
         },
         2},
        {"edit in place", [] (NoteSequence& s, const auto& id) { s.editNote (id[1], [] (NoteData& n) { n.chopOn = true; }); }, 1},
        {"remove", [] (NoteSequence& s, const auto& id) { s.removeNote (id[0]); }, 0},
        {"stretch", [] (NoteSequence& s, const auto&) { s.stretchTime (0.0, 2.0); }, 8},
    };

    for (const auto& e : edits)
    {
        SCOPED_TRACE (e.name);
        const auto valuesBefore = seq.getNotes();
        const auto snapshotBefore = published();
        seq.pushUndoState();
        const auto step = newestUndoStep();
        EXPECT_EQ (addresses (step), addresses (snapshotBefore->notes)) << "the step shares the published notes";

        e.apply (seq, ids);

        EXPECT_TRUE (snapshotBefore->notes == valuesBefore) << "the earlier snapshot is untouched";
        EXPECT_TRUE (step == valuesBefore) << "the undo step is untouched";
        const auto live = seq.getSharedNotes();
        std::size_t copied = 0;
        const auto old = addresses (step);
        for (auto i = live.begin(); i != live.end(); ++i)
            copied += old.count (i.shared().get()) == 0 ? 1 : 0;
        EXPECT_LE (copied, e.changedAtMost);
        EXPECT_TRUE (published()->notes == seq.getNotes()) << "the new snapshot carries the edit";

        seq.undo();
        EXPECT_EQ (seq.getNotes(), valuesBefore);
        EXPECT_EQ (addresses (seq.getSharedNotes()), old) << "undo puts the very same notes back";
        seq.redo();
        seq.undo();
        EXPECT_EQ (seq.getNotes(), valuesBefore);
    }
}

// A history of single-note edits holds the live notes once plus one copy per edit, whatever its length.
TEST_F (NoteSharing, AnUndoHistoryHoldsOnlyTheNotesThatDiffer)
{
    for (int k = 0; k < NoteSequence::kMaxUndoSteps + 20; ++k)
    {
        seq.pushUndoState();
        seq.setVelocity (ids[(std::size_t)k % ids.size()], 1 + k % 120);
    }
    std::unordered_set<const NoteData*> distinct;
    {
        std::lock_guard<std::mutex> lock (seq.mutex);
        ASSERT_EQ (seq.undoSteps.size(), (std::size_t)NoteSequence::kMaxUndoSteps);
        for (const auto& s : seq.undoSteps)
            for (const auto p : addresses (s.notes))
                distinct.insert (p);
        for (const auto p : addresses (seq.notes.view()))
            distinct.insert (p);
    }
    // The oldest step holds the notes as they were then; every later step and the live list add the
    // one note its edit changed.
    EXPECT_LE (distinct.size(), ids.size() + (std::size_t)NoteSequence::kMaxUndoSteps);

    // The model's byte count agrees: far below a hundred whole copies.
    NoteSequence alone;
    alone.setNotes (seq.getNotes());
    std::size_t liveBytes;
    {
        std::lock_guard<std::mutex> lock (alone.mutex);
        std::unordered_set<const void*> counted;
        liveBytes = alone.notes.view().countBytes (counted);
    }
    EXPECT_LT (seq.noteMemoryBytes(), liveBytes * 20);
    EXPECT_GT (seq.noteMemoryBytes(), liveBytes);
}

// States share their notes with the edited list until one side changes a note.
TEST_F (NoteSharing, StatesShareNotesWithTheEditedList)
{
    const int a = seq.addState ("");
    ASSERT_GT (a, 0);
    const auto stored = seq.getStates()->front().notes;
    EXPECT_EQ (addresses (*stored), addresses (seq.getSharedNotes()));

    seq.setVelocity (ids[0], 5);
    EXPECT_EQ ((*stored)[0].velocity, 100) << "the state keeps the note as it was";
    EXPECT_EQ (seq.getNotes()[0].velocity, 5);

    const int b = seq.addState ("");
    ASSERT_TRUE (seq.switchToState (a));
    EXPECT_EQ (seq.getNotes()[0].velocity, 100);
    ASSERT_TRUE (seq.switchToState (b));
    EXPECT_EQ (seq.getNotes()[0].velocity, 5);
    // Switching back and forth copies nothing: the notes are the stored ones.
    const auto statesNow = seq.getStates();
    for (const auto& s : *statesNow)
        if (s.id == b)
        {
            EXPECT_EQ (addresses (*s.notes), addresses (seq.getSharedNotes()));
        }
}

// Notes handed to a reader before an edit never change under it, also while the edit runs in a batch
// that changes the same note several times.
TEST_F (NoteSharing, AHeldSnapshotNeverChangesUnderItsReader)
{
    auto guard = seq.acquireNotesSnapshot();
    const NoteData& held = guard.notes()[1];
    const NoteData copy = held;
    seq.beginBatch();
    seq.setVelocity (ids[1], 3);
    seq.setVelocity (ids[1], 4);
    seq.insertPitchPoint (ids[1], 0.5, 7.0);
    seq.endBatch();
    EXPECT_EQ (held, copy);
    guard.release();
    EXPECT_EQ (seq.acquireNotesSnapshot().notes()[1].velocity, 4);
}
