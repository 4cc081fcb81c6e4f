// A pipe that chiffs opens every note a little over two semitones above its key: the tracker
// reads each held note as a short piece at the chiff running into the note at its key, and each
// run note, covered by its chiff to its end, at the chiff alone. Once the melody shows several
// such openings, each piece starts the note it runs into and each run note read at its chiff
// takes the key under it. Grace notes a whole tone or a minor third over their note, a few
// slides, a short note read on its own key and a piece as long as a note of its own stay.

#include "extraction/ChiffOpenings.h"
#include "JobOnSamples.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quillotone::extract;

namespace
{
    // Each held note: its opening read for this long, then the rest of its second at its key.
    constexpr double kHeldSec = 1.0;

    ExtractedNote readAt (double midi, double fromSec, double toSec)
    {
        auto n = jobtest::noteAt ((int)std::lround (midi), fromSec, toSec);
        n.centsOffset = (midi - n.midiNote) * 100.0;
        return n;
    }

    struct Melody
    {
        const char* what;
        int held;               // held notes, each opened by a piece
        double openingAbove;    // how far over its note's key the tracker read each opening
        double openingSec;      // how long each opening piece was read
        double runNoteAbove;    // where the tracker read the run note after the held notes
        double runNoteSec;      // for this long
        bool joined;            // the openings start their notes
        bool runNoteKeyed;      // the run note takes the key under its chiff
    };

    constexpr int kFirstKey = 72;
    constexpr int kRunKey = 67;

    // The held notes' keys climb a step each; the run note follows them after a rest.
    int heldKey (int i) { return kFirstKey + 2 * (i % 4); }

    std::vector<ExtractedNote> readOf (const Melody& m)
    {
        std::vector<ExtractedNote> notes;
        for (int i = 0; i < m.held; ++i)
        {
            const double t0 = i * kHeldSec;
            notes.push_back (readAt (heldKey (i) + m.openingAbove, t0, t0 + m.openingSec));
            notes.push_back (readAt (heldKey (i) + 0.05, t0 + m.openingSec + 0.008, t0 + kHeldSec - 0.05));
        }
        const double run = m.held * kHeldSec;
        notes.push_back (readAt (kRunKey + m.runNoteAbove, run, run + m.runNoteSec));
        return notes;
    }
} // namespace

TEST (ChiffOpenings, AChiffingVoicesOpeningsStartTheirNotesAndRunNotesTakeTheKeyUnderTheirChiff)
{
    const Melody melodies[] = {
        {"a pipe chiffing 2.6 over every key", 6, 2.6, 0.09, 2.6, 0.09, true, true},
        {"a pipe chiffing 2.4 over, long chiffs", 6, 2.4, 0.15, 2.45, 0.1, true, true},
        {"the same pipe, its run note read on a key at its chiff", 6, 2.6, 0.09, 2.95, 0.09, true, true},
        {"the same pipe, a short note read on its own key", 6, 2.6, 0.09, 0.05, 0.16, true, false},
        {"the same pipe, its run note a note of its own", 6, 2.6, 0.09, 2.6, 0.3, true, false},
        {"only a few slides into notes", 4, 2.6, 0.09, 2.6, 0.09, false, false},
        {"grace notes a whole tone over", 6, 2.0, 0.09, 2.6, 0.09, false, false},
        {"grace notes a minor third over", 6, 3.0, 0.09, 2.6, 0.09, false, false},
        {"short notes of their own before each note", 6, 2.6, 0.3, 2.6, 0.09, false, false},
    };
    for (const auto& m : melodies)
    {
        SCOPED_TRACE (m.what);
        auto notes = readOf (m);
        const auto before = notes;
        readChiffedOpeningsAtTheKeyTheySettleOn (notes, 120.0);
        const size_t held = m.joined ? (size_t)m.held : 2u * (size_t)m.held;
        ASSERT_EQ (notes.size(), held + 1) << jobtest::describe (notes);
        if (m.joined)
            for (int i = 0; i < m.held; ++i)
            {
                EXPECT_EQ (soundingKeyOf (notes[(size_t)i]), heldKey (i)) << jobtest::describe (notes);
                EXPECT_NEAR (jobtest::startSec (notes[(size_t)i]), i * kHeldSec, 1e-6) << jobtest::describe (notes);
                EXPECT_NEAR (jobtest::endSec (notes[(size_t)i]), (i + 1) * kHeldSec - 0.05, 1e-6);
            }
        else
            for (size_t k = 0; k < held; ++k)
            {
                EXPECT_EQ (notes[k].midiNote, before[k].midiNote) << k;
                EXPECT_DOUBLE_EQ (notes[k].startBeat, before[k].startBeat) << k;
                EXPECT_DOUBLE_EQ (notes[k].lengthBeats, before[k].lengthBeats) << k;
            }
        const auto& runNote = notes.back();
        if (m.runNoteKeyed)
            EXPECT_EQ (soundingKeyOf (runNote), kRunKey) << jobtest::describe (notes);
        else
            EXPECT_NEAR (pitchOf (runNote), pitchOf (before.back()), 1e-9) << jobtest::describe (notes);
        EXPECT_DOUBLE_EQ (runNote.startBeat, before.back().startBeat);
    }
}

TEST (ChiffOpenings, OnlyAPieceTheChiffsIntervalOverTheNoteAfterItIsJoined)
{
    // A chiffing melody, then a short note touching a longer one some interval under it.
    struct Pair
    {
        const char* what;
        double above; // the short note's read over the longer note's key
        bool joined;
    };
    const Pair pairs[] = {
        {"a chiff 2.5 over", 2.5, true},
        {"a chiff a minor third over", 3.0, true},
        {"a run's note a little under a whole tone over the next one's chiff", 1.7, false},
        {"a run's note well over a minor third over the next one's chiff", 3.45, false},
    };
    const Melody pipe{"a pipe chiffing 2.6 over every key", 6, 2.6, 0.09, 2.6, 0.09, true, true};
    for (const auto& p : pairs)
    {
        SCOPED_TRACE (p.what);
        auto notes = readOf (pipe);
        notes.pop_back();
        const double t0 = pipe.held * kHeldSec;
        notes.push_back (readAt (kRunKey + 0.1 + p.above, t0, t0 + 0.15));
        notes.push_back (readAt (kRunKey + 0.1, t0 + 0.155, t0 + 0.4));
        readChiffedOpeningsAtTheKeyTheySettleOn (notes, 120.0);
        ASSERT_EQ (notes.size(), (size_t)pipe.held + (p.joined ? 1u : 2u)) << jobtest::describe (notes);
        EXPECT_EQ (soundingKeyOf (notes.back()), kRunKey) << jobtest::describe (notes);
        EXPECT_NEAR (jobtest::startSec (notes.back()), p.joined ? t0 : t0 + 0.155, 1e-6) << jobtest::describe (notes);
    }
}
