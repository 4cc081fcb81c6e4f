/*
 * Tests a note store that is edited under a mutex and read through published snapshots. An edit
 * raises a version and publishes a new snapshot, unless a batch is open, in which case publishing
 * waits for the outermost end. A reader takes a guard, which records its snapshot in an in-use
 * slot; a replaced snapshot goes to a retired list and stays there while that slot points at it.
 * CC lanes have their own version and snapshots, and can also be edited in place and published
 * later. The tests reach into the counters, lists and slots directly, taking the mutex where they
 * change or reclaim shared lists.
 */
#include "model/NoteSequence.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace
{
    // The id matters to setNotes, which keeps it; insertNote and setNotesRenumbered replace it
    // with one from the store's counter.
    NoteData note (int noteNumber, double start, int id = 0, int stackGroup = 0)
    {
        NoteData n;
        n.noteNumber = noteNumber;
        n.startBeat = start;
        n.id = id;
        n.stackGroup = stackGroup;
        return n;
    }

    CCAutomationLane lane (int id, int cc)
    {
        CCAutomationLane l;
        l.id = id;
        l.ccNumber = cc;
        l.name = "CC " + std::to_string (cc);
        return l;
    }

    std::vector<int> idsOf (const std::vector<NoteData>& notes)
    {
        std::vector<int> ids;
        for (const auto& n : notes)
            ids.push_back (n.id);
        return ids;
    }

    // Hands back shared ownership, so callers store the result in a weak_ptr to let their share
    // end with the statement; keeping it would hold the snapshot alive and spoil the expiry
    // checks. Don't call this with the mutex already held, as std::mutex is not recursive.
    std::shared_ptr<const NoteSequence::PublishedNotes> currentSnapshot (NoteSequence& seq)
    {
        std::lock_guard<std::mutex> lock (seq.mutex);
        return seq.publishedNotes;
    }
} // namespace

TEST (NoteSequenceModel, NewSequencePublishesEmptySnapshots)
{
    NoteSequence seq;
    // The two versions start apart: notes at 0, CC lanes at 1.
    EXPECT_EQ (seq.getVersion(), 0u);
    {
        auto guard = seq.acquireNotesSnapshot();
        ASSERT_TRUE (guard);
        EXPECT_EQ (guard.version(), 0u);
        EXPECT_TRUE (guard.notes().empty());
        EXPECT_EQ (guard.get()->playingStateNotes, nullptr);
    }
    auto cc = seq.acquireCCLanesSnapshot();
    EXPECT_EQ (cc.version(), 1u);
    EXPECT_TRUE (cc.lanes().empty());
    EXPECT_EQ (seq.ccVersion.load(), 1u);
}

TEST (NoteSequenceModel, InsertGivesIdsAndDefaultExpressionLines)
{
    NoteSequence seq;
    // The 77 here and the 99 below are decoys: the returned ids are 1 and 2.
    NoteData withPressure = note (62, 1.0, 77);
    withPressure.pressurePoints = {PitchPoint{0.3, 0.2}};

    EXPECT_EQ (seq.insertNote (note (60, 0.0, 99)), 1);
    EXPECT_EQ (seq.getVersion(), 1u);
    EXPECT_EQ (seq.insertNote (withPressure), 2);
    EXPECT_EQ (seq.getVersion(), 2u);

    auto guard = seq.acquireNotesSnapshot();
    EXPECT_EQ (guard.version(), 2u);
    ASSERT_EQ (guard.notes().size(), 2u);
    EXPECT_EQ (idsOf (guard.notes()), (std::vector{1, 2}));

    // Holds a reference into the snapshot rather than a copy, so the guard has to stay held while
    // the cases are checked.
    struct LaneCase
    {
        const std::vector<PitchPoint>& lane;
        double value;
    };
    const NoteData& first = guard.notes()[0];
    for (const auto& c :
         {LaneCase{first.pressurePoints, 1.0}, LaneCase{first.slidePoints, 0.5}, LaneCase{first.panPoints, 0.5}})
    {
        ASSERT_EQ (c.lane.size(), 2u);
        EXPECT_EQ (c.lane[0].time, 0.0);
        EXPECT_EQ (c.lane[1].time, 1.0);
        EXPECT_EQ (c.lane[0].value, c.value);
        EXPECT_EQ (c.lane[1].value, c.value);
        EXPECT_FALSE (c.lane[0].hasHandles() || c.lane[1].hasHandles());
    }
    EXPECT_TRUE (first.pitchPoints.empty()) << "the pitch lane stays flat";

    const NoteData& second = guard.notes()[1];
    ASSERT_EQ (second.pressurePoints.size(), 1u) << "an edited lane is kept";
    EXPECT_EQ (second.pressurePoints[0].value, 0.2);
    EXPECT_EQ (second.slidePoints.size(), 2u);
    // The snapshot's notes, and the references first and second, must not be used past this point.
    // The reads below go through the sequence itself.
    guard.release();

    EXPECT_EQ (seq.getNoteCount(), 2);
    EXPECT_EQ (idsOf (seq.getNotes()), (std::vector{1, 2}));
}

TEST (NoteSequenceModel, ReadsAndClear)
{
    NoteSequence seq;
    NoteData soloed = note (64, 2.0);
    soloed.solo = true;
    seq.insertNote (note (60, 0.0));
    seq.insertNote (soloed);
    // Inserting the same note again adds another one with its own id; equal content is not merged.
    seq.insertNote (soloed);
    EXPECT_EQ (seq.getNoteCount(), 3);
    EXPECT_EQ (seq.countSoloNotes(), 2);

    auto copy = seq.getNotes();
    copy.clear();
    EXPECT_EQ (seq.getNoteCount(), 3) << "getNotes hands out a copy";

    const auto before = seq.getVersion();
    seq.clearNotes();
    EXPECT_EQ (seq.getVersion(), before + 1);
    EXPECT_EQ (seq.getNoteCount(), 0);
    // The temporary guard lives until the end of the full expression, so the notes are still held
    // while empty() runs.
    EXPECT_TRUE (seq.acquireNotesSnapshot().notes().empty());
}

TEST (NoteSequenceModel, BatchesPublishOnce)
{
    NoteSequence seq;
    seq.insertNote (note (60, 0.0));
    // This is 1 after the single insert; the checks below count publications relative to it.
    const auto start = seq.getVersion();

    seq.beginBatch();
    // Batches nest by depth. Two opens need two ends, and the three inserts in between add up to a
    // single version step at the last end.
    seq.beginBatch();
    for (int i = 0; i < 3; ++i)
        seq.insertNote (note (61 + i, i));
    EXPECT_EQ (seq.getVersion(), start);
    EXPECT_EQ (seq.acquireNotesSnapshot().notes().size(), 1u) << "nothing published inside a batch";

    seq.endBatch();
    EXPECT_EQ (seq.getVersion(), start) << "the inner batch does not publish";
    seq.endBatch();
    EXPECT_EQ (seq.getVersion(), start + 1);
    {
        auto guard = seq.acquireNotesSnapshot();
        EXPECT_EQ (guard.version(), start + 1);
        EXPECT_EQ (guard.notes().size(), 4u);
    }

    // A surplus end must leave the depth at 0. If it dropped to -1, the next begin would bring it
    // to 0 and that batch would not hold anything back.
    seq.endBatch(); // no batch open
    EXPECT_EQ (seq.getVersion(), start + 1);
    EXPECT_EQ (seq.batchDepth, 0);

    seq.beginBatch();
    seq.endBatch();
    EXPECT_EQ (seq.getVersion(), start + 1) << "an empty batch publishes nothing";

    seq.insertNote (note (70, 9.0));
    EXPECT_EQ (seq.getVersion(), start + 2) << "publishing goes on after the batch";
}

TEST (NoteSequenceModel, SetNotesKeepsIdsAndRaisesCounters)
{
    struct Case
    {
        int startNextNoteId, startNextGroup;
        int expectedNextNoteId, expectedNextGroup;
    };
    // Each counter becomes the larger of its current value and the highest incoming number plus
    // one. Ids 5 and 9 ask for 10, and groups 0 and 3 ask for 4, so a counter of 1 rises to them
    // while 20 or 8 stays. The last row starts exactly on the limits.
    for (const auto& c : std::vector<Case>{{1, 1, 10, 4}, {20, 1, 20, 4}, {1, 8, 10, 8}, {10, 4, 10, 4}})
    {
        NoteSequence seq;
        seq.nextNoteId = c.startNextNoteId;
        seq.nextStackGroupId = c.startNextGroup;
        seq.setNotes ({note (60, 0.0, 5, 0), note (62, 1.0, 9, 3)});
        EXPECT_EQ (idsOf (seq.getNotes()), (std::vector{5, 9}));
        EXPECT_EQ (seq.nextNoteId, c.expectedNextNoteId);
        EXPECT_EQ (seq.nextStackGroupId, c.expectedNextGroup);
        EXPECT_EQ (seq.getVersion(), 1u);
        // Shows that the raised counter is what the next insert uses, so a new note can't collide
        // with id 5 or 9.
        EXPECT_EQ (seq.insertNote (note (64, 2.0)), c.expectedNextNoteId);
    }
}

TEST (NoteSequenceModel, SetNotesRenumberedHandsOutFreshIds)
{
    NoteSequence seq;
    seq.insertNote (note (60, 0.0));
    seq.insertNote (note (61, 0.0));
    // Both notes arrive with id 7, which would be ambiguous if kept. Two inserts have used ids 1
    // and 2, so these get 3 and 4 in list order. Stack groups still raise their counter: group 5
    // makes the next one 6.
    seq.setNotesRenumbered ({note (70, 0.0, 7, 0), note (71, 1.0, 7, 5)});
    const auto notes = seq.getNotes();
    ASSERT_EQ (notes.size(), 2u);
    EXPECT_EQ (notes[0].noteNumber, 70);
    EXPECT_EQ (idsOf (notes), (std::vector{3, 4}));
    EXPECT_EQ (seq.nextNoteId, 5);
    EXPECT_EQ (seq.nextStackGroupId, 6);
}

TEST (NoteSequenceModel, SetCCLanesPublishesWithANewVersion)
{
    NoteSequence seq;
    seq.setCCLanes ({lane (3, 1), lane (7, 74)});
    // One above the highest lane id, 7.
    EXPECT_EQ (seq.nextCCLaneId, 8);
    EXPECT_EQ (seq.ccVersion.load(), 2u);
    {
        auto cc = seq.acquireCCLanesSnapshot();
        EXPECT_EQ (cc.version(), 2u);
        ASSERT_EQ (cc.lanes().size(), 2u);
        EXPECT_EQ (cc.lanes()[1].ccNumber, 74);
    }
    EXPECT_EQ (seq.getCCLanes().size(), 2u);
    EXPECT_EQ (seq.getVersion(), 0u) << "CC lanes do not touch the notes version";

    // Lane id 2 alone would ask for a counter of 3. Staying at 8 keeps the ids of replaced lanes
    // from being handed out again.
    seq.setCCLanes ({lane (2, 11)});
    EXPECT_EQ (seq.nextCCLaneId, 8) << "never lowered";
    EXPECT_EQ (seq.acquireCCLanesSnapshot().version(), 3u);
}

TEST (NoteSequenceModel, InPlaceCCEditsWaitForTheDeferredPublication)
{
    NoteSequence seq;
    seq.setCCLanes ({lane (1, 1)});
    const auto published = seq.acquireCCLanesSnapshot().version();

    {
        // What an in-place edit does: change the lane after marking it dirty and raising the version.
        std::lock_guard<std::mutex> lock (seq.mutex);
        seq.ccDirty = true;
        seq.ccVersion.fetch_add (1);
        // Changes the store's working lanes, which are separate from the published copy. That is
        // why the snapshot taken next still has an empty lane and the old version.
        seq.ccLanes[0].points.push_back (PitchPoint{0.0, 0.7});
    }
    {
        auto cc = seq.acquireCCLanesSnapshot();
        EXPECT_EQ (cc.version(), published);
        EXPECT_TRUE (cc.lanes()[0].points.empty());
    }
    {
        // The roll timer's step.
        std::lock_guard<std::mutex> lock (seq.mutex);
        // Publishes under the version the edit already raised, with no second increase, so readers
        // see published + 1. The mutex must be held across the check, the publication and the
        // reclaiming.
        if (seq.ccDirty)
            seq.publishCCLanes (seq.ccVersion.load());
        seq.reclaimRetiredNotes();
        seq.reclaimRetiredCCLanes();
        EXPECT_FALSE (seq.ccDirty);
        // The earlier guard has gone out of scope, so nothing pins the replaced lanes and the list
        // can empty completely.
        EXPECT_TRUE (seq.retiredCCLanes.empty());
    }
    auto cc = seq.acquireCCLanesSnapshot();
    EXPECT_EQ (cc.version(), published + 1);
    ASSERT_EQ (cc.lanes()[0].points.size(), 1u);
    EXPECT_EQ (cc.lanes()[0].points[0].value, 0.7);
}

TEST (NoteSequenceModel, HeldSnapshotOutlivesPublicationsOthersAreFreed)
{
    NoteSequence seq;
    seq.insertNote (note (60, 0.0));
    auto guard = seq.acquireNotesSnapshot();
    // A raw pointer serves for identity checks, and the weak_ptr below watches the lifetime
    // without extending it.
    const auto* held = guard.get();
    std::weak_ptr<const NoteSequence::PublishedNotes> heldWeak = currentSnapshot (seq);

    std::vector<std::weak_ptr<const NoteSequence::PublishedNotes>> others;
    for (int i = 0; i < 10; ++i)
    {
        seq.insertNote (note (61 + i, i));
        // Has to come before the lock below, because currentSnapshot takes the same mutex.
        others.push_back (currentSnapshot (seq));
        std::lock_guard<std::mutex> lock (seq.mutex);
        // The first insert retires the held snapshot. Later inserts retire the one before them
        // too, but no guard uses it, so it is freed in the same publication and the list stays at
        // one entry.
        ASSERT_EQ (seq.retiredNotes.size(), 1u);
        EXPECT_EQ (seq.retiredNotes[0].get(), held);
    }
    others.pop_back(); // the current one is still live
    for (const auto& w : others)
        EXPECT_TRUE (w.expired());
    EXPECT_FALSE (heldWeak.expired());
    // The reader still sees the state after the first insert, one note at version 1, although ten
    // more notes have been published since.
    EXPECT_EQ (guard.version(), 1u);
    EXPECT_EQ (guard.notes().size(), 1u);

    guard.release();
    EXPECT_FALSE (guard);
    EXPECT_EQ (seq.notesInUse.load(), nullptr);
    EXPECT_FALSE (heldWeak.expired()) << "freed on the next publication or reclaim, not on release";
    {
        std::lock_guard<std::mutex> lock (seq.mutex);
        seq.reclaimRetiredNotes();
    }
    EXPECT_TRUE (heldWeak.expired());
}

TEST (NoteSequenceModel, ReleasedSnapshotIsFreedByTheNextPublication)
{
    NoteSequence seq;
    // This is the empty snapshot the constructor published, at version 0.
    std::weak_ptr<const NoteSequence::PublishedNotes> first = currentSnapshot (seq);
    {
        auto guard = seq.acquireNotesSnapshot();
        // Replaces the snapshot while the guard holds it, so it is retired but not freed. The
        // guard's end clears the slot, and the insert after the block then frees it.
        seq.insertNote (note (60, 0.0));
        EXPECT_FALSE (first.expired());
    } // the guard releases on destruction
    seq.insertNote (note (61, 0.0));
    EXPECT_TRUE (first.expired());
}

TEST (NoteSequenceModel, GuardMovesReleaseExactlyOnce)
{
    NoteSequence seq;
    auto a = seq.acquireNotesSnapshot();
    const auto* p = a.get();
    // Moving passes on the duty to release. The slot must keep pointing at the snapshot
    // throughout, and the emptied guard must not clear it, or the snapshot could be reclaimed
    // while b still reads it.
    NoteSequence::SnapshotGuard b (std::move (a));
    EXPECT_FALSE (a);
    EXPECT_EQ (b.get(), p);
    EXPECT_EQ (seq.notesInUse.load(), p);
    a.release(); // an empty guard leaves the slot alone
    EXPECT_EQ (seq.notesInUse.load(), p);

    // A guard that holds nothing can still be read: it gives an empty note list and version 0
    // instead of failing on a null snapshot.
    NoteSequence::SnapshotGuard c;
    EXPECT_TRUE (c.notes().empty());
    EXPECT_EQ (c.version(), 0u);
    c = std::move (b);
    EXPECT_EQ (seq.notesInUse.load(), p);
    // Assigning an empty guard over one that holds a snapshot releases it first, which clears the
    // slot.
    c = NoteSequence::SnapshotGuard();
    EXPECT_EQ (seq.notesInUse.load(), nullptr);
}

TEST (NoteSequenceModel, PlayingStateNotesTravelWithTheSnapshot)
{
    NoteSequence seq;
    seq.insertNote (note (60, 0.0));
    auto stateNotes = std::make_shared<const std::vector<NoteData>> (std::vector{note (72, 4.0, 50)});
    {
        std::lock_guard<std::mutex> lock (seq.mutex);
        // Set directly on the sequence and then published under the same lock, so the snapshot
        // picks up the pointer. The set stays apart from the sequence's own note: notes() gives
        // the inserted one, while notesToPlay() gives the one with number 72.
        seq.playingStateNotes = stateNotes;
        seq.publishNotes();
    }
    auto guard = seq.acquireNotesSnapshot();
    EXPECT_EQ (guard.get()->playingStateNotes, stateNotes);
    EXPECT_EQ (guard.notes().size(), 1u);
    ASSERT_EQ (guard.notesToPlay().size(), 1u);
    EXPECT_EQ (guard.notesToPlay()[0].noteNumber, 72);
}

TEST (NoteSequenceModel, AudioThreadCallsDoNotAllocate)
{
    NoteSequence seq;
    for (int i = 0; i < 50; ++i)
        seq.insertNote (note (60, i));
    // Notes and lanes are built before the measured block, since filling them allocates.
    seq.setCCLanes ({lane (1, 1), lane (2, 7)});
    double sink = 0.0;
    // Covers a full round of reading: take and release the notes, read the lanes, refresh and
    // reset the send cache. The lane guard is left to its destructor at the end of the block, so
    // its release is measured as well.
    EXPECT_NO_ALLOCATION ({
        auto guard = seq.acquireNotesSnapshot();
        for (const auto& n : guard.notesToPlay())
            sink += n.pressureAt (n.startBeat + 0.5);
        guard.release();
        auto cc = seq.acquireCCLanesSnapshot();
        seq.updateCCSendCache (*cc.get());
        for (const auto& l : cc.lanes())
            sink += l.valueAt (1.0);
        seq.resetCCSendCache();
        sink += seq.grooveSwing.load() + seq.grooveDivision.load();
    });
    // Using the sum afterwards keeps the reads from being dropped as dead code, and shows they
    // returned something.
    EXPECT_GT (sink, 0.0);
}

TEST (NoteSequenceModel, CCSendCacheCoversAtMost1024Lanes)
{
    struct Case
    {
        int lanes;
        std::uint64_t expectedCount;
    };
    // Covers no lanes, a few, exactly the cache size and six too many. With 1030 lanes the last
    // six get no cache entry.
    for (const auto& c : std::vector<Case>{{0, 0}, {3, 3}, {1024, 1024}, {1030, 1024}})
    {
        NoteSequence seq;
        std::vector<CCAutomationLane> lanes;
        // Ids run from 100 without gaps, so cache entry i must hold lane 100 + i. The remainder
        // keeps CC numbers within 0 to 127.
        for (int i = 0; i < c.lanes; ++i)
            lanes.push_back (lane (100 + i, i % 128));
        seq.setCCLanes (lanes);

        auto cc = seq.acquireCCLanesSnapshot();
        seq.updateCCSendCache (*cc.get());
        EXPECT_EQ (seq.ccSendVersion, cc.version());
        ASSERT_EQ (seq.ccSendCount, c.expectedCount) << c.lanes;
        for (std::uint64_t i = 0; i < seq.ccSendCount; ++i)
        {
            EXPECT_EQ (seq.ccSendCache[i].laneId, 100 + static_cast<int> (i));
            // -1 lies outside the MIDI value range of 0 to 127, so it can't be mistaken for a
            // value that was sent.
            EXPECT_EQ (seq.ccSendCache[i].lastValueSent, -1);
        }
        // With no lanes there is no filled entry 0 for the checks below to use.
        if (c.lanes == 0)
            continue;

        seq.ccSendCache[0].lastValueSent = 64;
        seq.updateCCSendCache (*cc.get());
        EXPECT_EQ (seq.ccSendCache[0].lastValueSent, 64) << "the same version keeps what was sent";
        // A reset forgets the sent values but keeps the lane ids, so the cache still matches the
        // lanes without another update.
        seq.resetCCSendCache();
        EXPECT_EQ (seq.ccSendCache[0].lastValueSent, -1);
        EXPECT_EQ (seq.ccSendCache[0].laneId, 100);
    }
}
