#include "processor/playengine/PlayedNotes.h"

#include "model/ChopNotes.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <random>

// The played list is prepared off the audio thread from the changes since the list it fills was
// built, and must always equal a whole expansion of the snapshot it names.

namespace
{
    using quillotone::PlayedNotesExchange;

    NoteData plain (int number, double start)
    {
        NoteData n;
        n.noteNumber = number;
        n.startBeat = start;
        n.lengthBeats = 1.0;
        n.pitchPoints = {PitchPoint{0.0, 0.0}, PitchPoint{0.5, 1.0}, PitchPoint{1.0, 0.0}};
        return n;
    }

    void chop (NoteData& n, int slices)
    {
        n.chopOn = true;
        n.chop.cutPositions.clear();
        for (int k = 0; k <= slices; ++k)
            n.chop.cutPositions.push_back ((double)k / slices);
    }

    std::vector<NoteData> wholeExpansion (NoteSequence& seq)
    {
        std::shared_ptr<const NoteSequence::PublishedNotes> p;
        {
            std::lock_guard<std::mutex> lock (seq.mutex);
            p = seq.publishedNotes;
        }
        return expandNotes (p->notesToPlay().values());
    }

    bool sameNotes (std::span<const NoteData> a, const std::vector<NoteData>& b)
    {
        return a.size() == b.size() && std::equal (a.begin(), a.end(), b.begin());
    }
} // namespace

// Random edits of every kind, each followed by a prepare: the list the audio side takes is always
// the whole expansion of the newest snapshot, and plain edits are worked in place.
TEST (PlayedNotes, PreparedListsAlwaysEqualTheWholeExpansion)
{
    NoteSequence seq;
    std::vector<int> ids;
    for (int i = 0; i < 40; ++i)
    {
        auto n = plain (50 + i % 30, i * 0.5);
        if (i % 7 == 0)
            chop (n, 3);
        ids.push_back (seq.insertNote (n));
    }
    PlayedNotesExchange exchange;
    std::mt19937 random (7);
    int inPlace = 0;
    for (int round = 0; round < 300; ++round)
    {
        const int id = ids[random() % ids.size()];
        const int kind = (int)(random() % 8);
        switch (kind)
        {
            case 0: seq.setVelocity (id, 1 + (int)(random() % 127)); break;
            case 1: seq.moveNote (id, 40 + (int)(random() % 40), (random() % 64) * 0.25); break;
            case 2: seq.editNote (id, [&] (NoteData& n) { chop (n, 2 + (int)(random() % 4)); }); break;
            case 3: seq.clearChop (id); break;
            case 4: ids.push_back (seq.insertNote (plain (60, (random() % 64) * 0.25))); break;
            case 5:
                if (ids.size() > 5)
                {
                    seq.removeNote (id);
                    ids.erase (std::find (ids.begin(), ids.end(), id));
                }
                break;
            case 6: seq.pushUndoState(); seq.setVelocity (id, 9); seq.undo(); break;
            default: seq.insertPitchPoint (id, 0.25, 2.0); break;
        }
        if (round % 5 != 4) // now and then two edits reach one prepare
        {
            exchange.prepare (seq);
            if (exchange.lastBuild() == PlayedNotesExchange::Build::inPlace)
                ++inPlace;
            const auto& list = exchange.acquire();
            ASSERT_EQ (list.version, seq.getVersion());
            ASSERT_TRUE (sameNotes (list.played(), wholeExpansion (seq))) << "round " << round << " kind " << kind;
        }
    }
    EXPECT_GT (inPlace, 30) << "edits that keep the piece count are worked in place";
}

// The playing state's notes play, and notes whose pieces take running ids are expanded whole.
TEST (PlayedNotes, PlayingStatesAndRunningIdsAreExpandedLikeTheWholeList)
{
    NoteSequence seq;
    seq.insertNote (plain (60, 0.0));
    const int a = seq.addState ("");
    seq.insertNote (plain (64, 1.0));
    auto huge = plain (67, 2.0);
    huge.id = 0;
    chop (huge, 600); // beyond the stable block: running ids
    seq.insertNote (huge);
    seq.addState (""); // the edited notes are now the current state; A is another one

    PlayedNotesExchange exchange;
    exchange.prepare (seq);
    EXPECT_EQ (exchange.lastBuild(), PlayedNotesExchange::Build::whole);
    EXPECT_TRUE (sameNotes (exchange.acquire().played(), wholeExpansion (seq)));

    ASSERT_TRUE (seq.playState (a));
    exchange.prepare (seq);
    const auto& list = exchange.acquire();
    EXPECT_TRUE (sameNotes (list.played(), wholeExpansion (seq)));
    ASSERT_EQ (list.played().size(), 1u);
    EXPECT_EQ (list.played()[0].noteNumber, 60);
}

// The audio side only swaps: it never allocates or frees, and a list it holds is never refilled.
TEST (PlayedNotes, TheAudioSideOnlySwapsAndKeepsWhatItHolds)
{
    NoteSequence seq;
    for (int i = 0; i < 200; ++i)
        seq.insertNote (plain (60 + i % 20, i * 0.25));
    PlayedNotesExchange exchange;
    exchange.prepare (seq);

    const quillotone::PlayedList* held = nullptr;
    EXPECT_NO_ALLOCATION (held = &exchange.acquire());
    const auto heldValues = std::vector<NoteData> (held->notes.begin(), held->notes.end());

    // Two prepares while the audio side holds its list: the second refills the unconsumed offer.
    seq.setVelocity (1, 11);
    exchange.prepare (seq);
    seq.setVelocity (2, 12);
    exchange.prepare (seq);
    EXPECT_TRUE (sameNotes (held->played(), heldValues)) << "the held list is untouched";
    EXPECT_FALSE (exchange.prepare (seq)) << "nothing new to prepare";

    const quillotone::PlayedList* next = nullptr;
    EXPECT_NO_ALLOCATION (next = &exchange.acquire());
    EXPECT_NE (next, held);
    EXPECT_TRUE (sameNotes (next->played(), wholeExpansion (seq)));
    EXPECT_NO_ALLOCATION (next = &exchange.acquire());
    EXPECT_EQ (next->version, seq.getVersion()) << "no offer: the same list again";
}
