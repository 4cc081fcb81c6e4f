// A short piece that runs straight into a longer note at its own key is that note's head: the two
// become one note from the piece's start to the note's end, and so does a slightly longer piece
// before a note held on far longer. A piece at a neighbouring read, one with a rest before the
// note, one as long as a fast run's note and one longer than the note after it stay apart.

#include "extraction/SameKeyHeads.h"

#include "NotePieces.h"

#include <gtest/gtest.h>

#include <vector>

using namespace quillotone::extract;

namespace
{
    constexpr double kTempo = 120.0; // half a second a beat

    ExtractedNote piece (double fromSec, double toSec, int midi, double cents = 0.0)
    {
        auto n = testpieces::piece (fromSec, toSec, midi, kTempo);
        n.centsOffset = cents;
        return n;
    }

    double secondsOf (double beat) { return beat * 60.0 / kTempo; }

    std::vector<ExtractedNote> joined (std::vector<ExtractedNote> notes)
    {
        joinShortHeadsToTheSameKeyAfterThem (notes, kTempo, 0.0);
        return notes;
    }
} // namespace

TEST (SameKeyHeads, AHeadCutOffAHeldNoteRejoinsIt)
{
    // A 60 ms head 10 ms before the rest of a held note, read a few cents apart, between two
    // other notes that stay as they are.
    const auto notes = joined ({piece (0.2, 0.5, 60), piece (0.6, 0.66, 64, 8.0), piece (0.67, 1.8, 64, -4.0),
                                piece (1.9, 2.4, 67)});
    ASSERT_EQ (notes.size(), 3u);
    EXPECT_NEAR (secondsOf (notes[1].startBeat), 0.6, 1e-6);
    EXPECT_NEAR (secondsOf (notes[1].startBeat + notes[1].lengthBeats), 1.8, 1e-6);
    EXPECT_EQ (notes[1].midiNote, 64);
    // The longer note's read is the note's.
    EXPECT_NEAR (notes[1].centsOffset, -4.0, 1e-9);
    EXPECT_NEAR (secondsOf (notes[0].startBeat), 0.2, 1e-6);
    EXPECT_NEAR (secondsOf (notes[2].startBeat), 1.9, 1e-6);
}

TEST (SameKeyHeads, AHeadAtTheTakesStartRejoinsItsNote)
{
    const auto notes = joined ({piece (0.0, 0.09, 57), piece (0.1, 0.9, 57)});
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_NEAR (secondsOf (notes[0].startBeat), 0.0, 1e-6);
    EXPECT_NEAR (secondsOf (notes[0].startBeat + notes[0].lengthBeats), 0.9, 1e-6);
}

TEST (SameKeyHeads, RepeatsAndNeighboursStayApart)
{
    // A read a semitone step apart of the same key number (cents past half a semitone), and one
    // of the next key down read toward it.
    EXPECT_EQ (joined ({piece (0.5, 0.56, 64, -60.0), piece (0.57, 1.5, 64)}).size(), 2u);
    EXPECT_EQ (joined ({piece (0.5, 0.56, 63, 60.0), piece (0.57, 1.5, 64)}).size(), 2u);
    // A rest of 60 ms before the note: the key played again.
    EXPECT_EQ (joined ({piece (0.5, 0.56, 64), piece (0.62, 1.5, 64)}).size(), 2u);
    // A piece as long as a fast run's note before a note not held far longer, and one longer
    // than the note after it.
    EXPECT_EQ (joined ({piece (0.5, 0.65, 64), piece (0.66, 0.96, 64)}).size(), 2u);
    EXPECT_EQ (joined ({piece (0.5, 0.68, 64), piece (0.69, 1.9, 64)}).size(), 2u);
    EXPECT_EQ (joined ({piece (0.5, 0.6, 64), piece (0.61, 0.68, 64)}).size(), 2u);
}

TEST (SameKeyHeads, ALongerHeadRejoinsOnlyANoteHeldFarLonger)
{
    // 140 ms, then a note held a second: one note.
    const auto held = joined ({piece (0.3, 0.44, 62), piece (0.45, 1.45, 62)});
    ASSERT_EQ (held.size(), 1u);
    EXPECT_NEAR (secondsOf (held[0].startBeat), 0.3, 1e-6);
    EXPECT_NEAR (secondsOf (held[0].startBeat + held[0].lengthBeats), 1.45, 1e-6);
    // 140 ms, then a note of 300 ms: two repeats of a slow run.
    EXPECT_EQ (joined ({piece (0.3, 0.44, 62), piece (0.45, 0.75, 62)}).size(), 2u);
}
