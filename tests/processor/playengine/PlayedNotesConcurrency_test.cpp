#include "processor/playengine/PlayedNotes.h"

#include "model/ChopNotes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

// Edits, undos and state switches on one thread, the played list prepared after each, and an audio
// thread that pins the newest snapshot and swaps in the played list every "block": whatever it plays
// is exactly the expansion of some published version, never an older one than the block before. Until
// the audio thread takes its first list it plays the empty start list: a prepare takes back an offer
// that is still waiting, to fill it again, and an audio block in between keeps what it holds.

namespace
{
    std::uint64_t fingerprint (std::span<const NoteData> notes) noexcept
    {
        std::uint64_t h = 1469598103934665603ull;
        auto mix = [&h] (std::uint64_t v) { h = (h ^ v) * 1099511628211ull; };
        for (const auto& n : notes)
        {
            mix ((std::uint64_t)(std::int64_t)n.id);
            mix ((std::uint64_t)n.noteNumber);
            mix ((std::uint64_t)n.velocity);
            mix ((std::uint64_t)(n.startBeat * 1024.0));
            mix ((std::uint64_t)(n.lengthBeats * 1024.0));
            mix (n.pitchPoints.size());
            for (const auto& p : n.pitchPoints)
                mix ((std::uint64_t)(p.value * 4096.0));
        }
        return h ^ notes.size();
    }

    NoteData curved (int number, double start)
    {
        NoteData n;
        n.noteNumber = number;
        n.startBeat = start;
        n.lengthBeats = 0.5;
        for (int k = 0; k < 16; ++k)
            n.pitchPoints.push_back (PitchPoint{k / 15.0, 0.05 * k});
        return n;
    }

    struct Played
    {
        std::uint64_t version;
        std::uint64_t print;
        bool startList; // built from nothing yet
    };
} // namespace

TEST (PlayedNotesConcurrency, PlayedNotesAlwaysEqualSomePublishedVersion)
{
    NoteSequence seq;
    std::vector<int> ids;
    for (int i = 0; i < 300; ++i)
        ids.push_back (seq.insertNote (curved (40 + i % 40, i * 0.25)));
    const int stateA = seq.addState ("");

    quillotone::PlayedNotesExchange exchange;
    std::map<std::uint64_t, std::uint64_t> expected; // version -> fingerprint (message thread)
    auto prepareAndRecord = [&]
    {
        std::shared_ptr<const NoteSequence::PublishedNotes> p;
        {
            std::lock_guard<std::mutex> lock (seq.mutex);
            p = seq.publishedNotes;
        }
        expected[p->version] = fingerprint (expandNotes (p->notesToPlay().values()));
        exchange.prepare (seq, p.get());
    };
    prepareAndRecord();

    constexpr std::size_t kMaxBlocks = 1 << 16;
    std::vector<Played> played (kMaxBlocks);
    std::atomic<std::size_t> blocks{0};
    std::atomic<bool> done{false};

    std::thread audio (
        [&]
        {
            std::size_t b = 0;
            while (!done.load() && b < kMaxBlocks)
            {
                auto snapshot = seq.acquireNotesSnapshot();
                const auto& list = exchange.acquire();
                played[b++] = {list.version, fingerprint (list.played()), list.sequence == nullptr};
                snapshot.release();
                std::this_thread::yield();
            }
            blocks.store (b);
        });

    int stateB = 0;
    for (int round = 0; round < 600; ++round)
    {
        const int id = ids[(std::size_t)(round * 37) % ids.size()];
        switch (round % 6)
        {
            case 0: seq.pushUndoState(); seq.setVelocity (id, 1 + round % 127); break;
            case 1: seq.pushUndoState(); seq.moveNote (id, 50 + round % 30, (round % 64) * 0.5); break;
            case 2: seq.undo(); break;
            case 3: seq.editNote (id, [round] (NoteData& n) { n.chopOn = round % 12 == 3; n.chop.cutPositions = {0.0, 0.5, 1.0}; }); break;
            case 4:
                if (stateB == 0)
                    stateB = seq.addState ("");
                seq.switchToState (round % 12 == 4 ? stateA : stateB);
                break;
            default: seq.redo(); break;
        }
        prepareAndRecord();
    }
    done = true;
    audio.join();

    ASSERT_GT (blocks.load(), 0u);
    int mismatches = 0, startAfterFirst = 0, backwards = 0;
    bool tookOne = false;
    for (std::size_t b = 0; b < blocks.load(); ++b)
    {
        if (played[b].startList)
        {
            startAfterFirst += tookOne ? 1 : 0;
            mismatches += played[b].print == fingerprint ({}) ? 0 : 1;
            continue;
        }
        tookOne = true;
        backwards += b > 0 && played[b].version < played[b - 1].version ? 1 : 0;
        const auto found = expected.find (played[b].version);
        if (found == expected.end() || found->second != played[b].print)
            ++mismatches;
    }
    EXPECT_TRUE (tookOne);
    EXPECT_EQ (mismatches, 0) << "of " << blocks.load() << " blocks";
    EXPECT_EQ (startAfterFirst, 0) << "the start list came back";
    EXPECT_EQ (backwards, 0) << "an older list came back";
}
