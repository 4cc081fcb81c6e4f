#include "EditingTestSupport.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

// An editing thread changes a sequence through its locked operations while another thread reads
// the published snapshots the way the audio thread does, and (in the second test) a third thread
// replaces the whole model the way a state load does. Under ThreadSanitizer and AddressSanitizer
// they show that no edit races a reader or outlives the note or lane it was working on.

using namespace editing_test;

namespace
{
    constexpr int kRounds = 1500;

    bool noteIsSound (const NoteData& n)
    {
        if (n.noteNumber < 0 || n.noteNumber > 127 || n.lengthBeats < NoteData::kMinLengthBeats || n.startBeat < 0.0 ||
            n.velocity < 1 || n.velocity > 127 || n.outputChannel < 0 || n.outputChannel > 15)
            return false;
        for (std::size_t i = 1; i < n.pitchPoints.size(); ++i)
            if (n.pitchPoints[i].time < n.pitchPoints[i - 1].time)
                return false;
        return true;
    }

    bool laneIsSound (const CCAutomationLane& lane)
    {
        for (const auto& p : lane.points)
            if (p.value < 0.0 || p.value > 1.0)
                return false;
        return true;
    }

    // Reads snapshots until told to stop; counts what it found wrong.
    struct Reader
    {
        NoteSequence& seq;
        std::atomic<bool>& stop;
        int faults = 0;
        std::uint64_t snapshots = 0;

        void operator()()
        {
            std::uint64_t lastNotes = 0, lastCC = 0;
            while (!stop.load())
            {
                {
                    auto guard = seq.acquireNotesSnapshot();
                    if (guard.version() < lastNotes)
                        ++faults;
                    lastNotes = guard.version();
                    for (const auto& n : guard.notesToPlay())
                        if (!noteIsSound (n))
                            ++faults;
                }
                {
                    auto guard = seq.acquireCCLanesSnapshot();
                    if (guard.version() < lastCC)
                        ++faults;
                    lastCC = guard.version();
                    for (const auto& lane : guard.lanes())
                        if (!laneIsSound (lane))
                            ++faults;
                }
                ++snapshots;
            }
        }
    };
} // namespace

TEST (EditingConcurrency, EditsWhileTheAudioThreadReadsSnapshots)
{
    NoteSequence seq;
    const int lane = seq.addCCLane (1, "Mod", -1);
    std::atomic<bool> stop{false};
    Reader reader{seq, stop};
    std::thread audio (std::ref (reader));

    std::vector<int> ids;
    for (int round = 0; round < kRounds; ++round)
    {
        const int id = seq.addNote (round % 140, round * 0.25, (round % 5) * 0.3);
        ids.push_back (id);
        seq.insertPitchPoint (id, 0.5, (round % 7) - 3.0);
        seq.moveNote (id, 10 + round % 100, round * 0.5 - 3.0);
        seq.setNoteLength (id, (round % 3) * 0.5);
        seq.movePitchPoint (id, 0, (round % 10) * 0.1, 1.0);
        seq.editNote (id, [round] (NoteData& n) { n.velocity = round % 200; });
        seq.setOutputChannel (id, round % 20);
        seq.insertCCPoint (lane, round * 0.1, (round % 13) * 0.1);
        if (round % 4 == 3)
        {
            const auto drag = seq.findCCPointsInRange (lane, round * 0.1 - 0.5, round * 0.1);
            seq.shiftCCPoints (lane, drag, 0.0, 0.05);
        }
        if (round >= 20) // keeps the list short, so that every publication stays cheap
            seq.removeNote (ids[static_cast<std::size_t> (round - 20)]);
        if (round % 50 == 0)
            seq.stretchTime (0.0, 1.01);
    }

    stop.store (true);
    audio.join();
    EXPECT_EQ (reader.faults, 0);
    EXPECT_GT (reader.snapshots, 0u);

    // The last snapshot is the model as the editor left it.
    auto guard = seq.acquireNotesSnapshot();
    EXPECT_EQ (guard.notes(), seq.getNotes());
}

TEST (EditingConcurrency, EditsRunUnderTheLockWhileTheModelIsReplaced)
{
    NoteSequence seq;
    NoteSequence::NoteList loaded;
    for (int i = 1; i <= 8; ++i)
        loaded.push_back (makeNote (i, 40 + i, i * 1.0, 1.0));
    seq.setNotes (loaded);
    seq.setCCLanes ({});
    const int lane = seq.addCCLane (7, "Volume", -1);

    std::atomic<bool> stop{false};
    Reader reader{seq, stop};
    std::thread audio (std::ref (reader));

    // A loader that keeps swapping the whole note list and the lanes, and steps the history.
    std::thread loader (
        [&]
        {
            for (int round = 0; round < kRounds / 3; ++round)
            {
                seq.pushUndoState();
                auto list = loaded;
                if (round % 2 == 1)
                    list.resize (4); // ids 5..8 vanish under the editor
                seq.setNotes (list);
                CCAutomationLane l;
                l.id = lane;
                l.ccNumber = 7;
                l.points = {pt (0.0, 0.2)};
                seq.setCCLanes ({l});
                if (round % 5 == 4)
                    seq.undo();
            }
        });

    int edited = 0, missed = 0;
    for (int round = 0; round < kRounds; ++round)
    {
        const int id = 1 + round % 8;
        const bool found = seq.editNote (id,
                                         [round] (NoteData& n)
                                         {
                                             n.pitchPoints = points ({{0.0, 0.0}, {1.0, 1.0}});
                                             n.velocity = 1 + round % 127;
                                         });
        found ? ++edited : ++missed;
        if (auto copy = seq.findNote (id))
        {
            EXPECT_EQ (copy->id, id);
        }
        seq.editCCLane (lane,
                        [round] (CCAutomationLane& l)
                        {
                            l.points.push_back (pt (round * 0.01, 0.7));
                            l.name = "Volume " + std::to_string (round);
                        });
        seq.deletePitchPoint (id, 1);
        seq.insertCCPoint (lane, 0.5, 0.5);
    }

    loader.join();
    stop.store (true);
    audio.join();
    EXPECT_EQ (reader.faults, 0);
    EXPECT_EQ (edited + missed, kRounds);
    EXPECT_GT (edited, 0);
}
