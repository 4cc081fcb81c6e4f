#include "model/NoteSequence.h"

#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

// These tests run a reader on its own thread, the way the audio thread reads a sequence, while this
// thread publishes. Under ThreadSanitizer and AddressSanitizer they show that the hand-over has no
// data race and that a snapshot is never freed while the reader holds it.

namespace
{
    // A publication whose every note carries its round number, so a reader can tell a torn or
    // freed snapshot from a whole one.
    std::vector<NoteData> notesForRound (int round)
    {
        std::vector<NoteData> notes (static_cast<std::size_t> (1 + round % 7));
        for (auto& n : notes)
        {
            n.startBeat = round;
            n.noteNumber = round % 128;
            n.pitchPoints = {PitchPoint{0.0, 0.0}, PitchPoint{1.0, static_cast<double> (round)}};
        }
        return notes;
    }

    bool snapshotIsWhole (const std::vector<NoteData>& notes)
    {
        if (notes.empty())
            return true; // the first snapshot
        const double round = notes.front().startBeat;
        if (notes.size() != static_cast<std::size_t> (1 + static_cast<int> (round) % 7))
            return false;
        for (const auto& n : notes)
            if (n.startBeat != round || n.noteNumber != static_cast<int> (round) % 128 || n.pitchPoints.size() != 2 ||
                n.pitchOffsetAtFraction (1.0) != round)
                return false;
        return true;
    }

    std::shared_ptr<const NoteSequence::PublishedNotes> currentSnapshot (NoteSequence& seq)
    {
        std::lock_guard<std::mutex> lock (seq.mutex);
        return seq.publishedNotes;
    }
} // namespace

TEST (SnapshotConcurrency, ReaderHoldingASnapshotKeepsItAliveWhileOthersAreFreed)
{
    NoteSequence seq;
    seq.setNotes (notesForRound (1));

    std::atomic<int> phase{0}; // 0 start, 1 reader holds, 2 publisher done, 3 reader released
    std::atomic<const void*> heldPointer{nullptr};
    std::atomic<bool> heldStayedWhole{true};

    std::thread reader (
        [&]
        {
            auto guard = seq.acquireNotesSnapshot();
            heldPointer = guard.get();
            phase = 1;
            // Keep reading the held snapshot while the publisher replaces it many times.
            while (phase.load() < 2)
                if (!snapshotIsWhole (guard.notes()) || guard.version() != 1)
                    heldStayedWhole = false;
            guard.release();
            phase = 3;
        });

    while (phase.load() < 1)
        std::this_thread::yield();
    std::weak_ptr<const NoteSequence::PublishedNotes> held = currentSnapshot (seq);
    EXPECT_EQ (held.lock().get(), heldPointer.load());

    std::vector<std::weak_ptr<const NoteSequence::PublishedNotes>> replaced;
    for (int round = 2; round < 300; ++round)
    {
        seq.setNotes (notesForRound (round));
        replaced.push_back (currentSnapshot (seq));
        // Failures here must not leave the reader thread unjoined, hence no ASSERT.
        std::lock_guard<std::mutex> lock (seq.mutex);
        EXPECT_EQ (seq.retiredNotes.size(), 1u);
        if (!seq.retiredNotes.empty())
        {
            EXPECT_EQ (seq.retiredNotes[0].get(), heldPointer.load());
        }
    }
    replaced.pop_back(); // the current snapshot
    for (const auto& w : replaced)
        EXPECT_TRUE (w.expired());
    EXPECT_FALSE (held.expired());

    phase = 2;
    reader.join();
    ASSERT_EQ (phase.load(), 3);
    EXPECT_TRUE (heldStayedWhole.load());

    {
        // The roll timer's reclaim frees it once the reader has let go.
        std::lock_guard<std::mutex> lock (seq.mutex);
        seq.reclaimRetiredNotes();
        EXPECT_TRUE (seq.retiredNotes.empty());
    }
    EXPECT_TRUE (held.expired());
}

TEST (SnapshotConcurrency, ReaderAlwaysSeesWholeSnapshotsInOrder)
{
    NoteSequence seq;
    constexpr int kRounds = 3000;
    std::atomic<bool> done{false};
    std::atomic<int> tornSnapshots{0};
    std::atomic<int> versionsWentBack{0};
    std::atomic<long> acquisitions{0};

    std::thread reader (
        [&]
        {
            std::uint64_t lastNotes = 0, lastCC = 0;
            while (!done.load())
            {
                {
                    auto guard = seq.acquireNotesSnapshot();
                    if (guard.version() < lastNotes)
                        ++versionsWentBack;
                    lastNotes = guard.version();
                    if (!snapshotIsWhole (guard.notesToPlay()))
                        ++tornSnapshots;
                }
                {
                    auto cc = seq.acquireCCLanesSnapshot();
                    if (cc.version() < lastCC)
                        ++versionsWentBack;
                    lastCC = cc.version();
                    seq.updateCCSendCache (*cc.get());
                    for (const auto& lane : cc.lanes())
                        if (lane.points.size() != static_cast<std::size_t> (lane.id % 5) || lane.valueAt (0.0) < 0.0)
                            ++tornSnapshots;
                }
                // The running groove and the version are read without the lock.
                (void)seq.grooveSwing.load();
                (void)seq.getVersion();
                ++acquisitions;
            }
        });

    for (int round = 1; round <= kRounds; ++round)
    {
        seq.setNotes (notesForRound (round));
        if (round % 3 == 0)
        {
            std::vector<CCAutomationLane> lanes (static_cast<std::size_t> (round % 4));
            for (std::size_t i = 0; i < lanes.size(); ++i)
            {
                lanes[i].id = round + static_cast<int> (i);
                lanes[i].points.assign (static_cast<std::size_t> (lanes[i].id % 5), PitchPoint{0.0, 0.25});
            }
            seq.setCCLanes (std::move (lanes));
        }
        if (round % 5 == 0)
        {
            std::lock_guard<std::mutex> lock (seq.mutex);
            seq.grooveSwing = static_cast<float> (round % 10) / 10.0f;
        }
        if (round % 50 == 0)
        {
            // Undo also publishes both kinds.
            seq.pushUndoState();
            seq.undo();
        }
    }
    // Give the reader a chance to see the last publications before it stops.
    while (acquisitions.load() < 100)
        std::this_thread::yield();
    done = true;
    reader.join();

    EXPECT_EQ (tornSnapshots.load(), 0);
    EXPECT_EQ (versionsWentBack.load(), 0);

    std::lock_guard<std::mutex> lock (seq.mutex);
    seq.reclaimRetiredNotes();
    seq.reclaimRetiredCCLanes();
    EXPECT_TRUE (seq.retiredNotes.empty()) << "nothing left over once the reader is gone";
    EXPECT_TRUE (seq.retiredCCLanes.empty());
}

TEST (SnapshotConcurrency, PlayingStateNotesStayAliveWhileTheReaderHoldsThem)
{
    NoteSequence seq;
    seq.setNotes (notesForRound (3));
    seq.addState ("");
    seq.setNotes (notesForRound (4));
    const int second = seq.addState ("");
    const int first = seq.getStates()->front().id;
    ASSERT_NE (first, second);

    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::thread reader (
        [&]
        {
            while (!done.load())
            {
                auto guard = seq.acquireNotesSnapshot();
                if (!snapshotIsWhole (guard.notesToPlay()))
                    ++torn;
            }
        });

    for (int i = 0; i < 500; ++i)
    {
        seq.playState (i % 2 == 0 ? first : second);
        if (i % 7 == 0)
            seq.setStates (NoteSequence::StateList (*seq.getStates()), second, 0);
        if (i % 11 == 0)
            seq.clearPlayingState();
    }
    done = true;
    reader.join();
    EXPECT_EQ (torn.load(), 0);
}
