// A short piece right after a held note, read at another key while the sound is still the held
// note's, joins it: at its read it looks like nothing the voice plays there, at the held key it
// has the voice's shape. A short key the voice really plays there, a piece after a short note and
// a stretch too long to be a piece stay as read.

#include "VoiceLineTakes.h"
#include "extraction/HeldShapePieces.h"

#include <gtest/gtest.h>

using namespace quillotone::extract;
using namespace jobtest;

namespace
{
    constexpr double kHeldPieceRate = 48000.0;
    constexpr int kHeldPieceKey = 62;
    // A voice whose harmonics fall off steadily from a strong first, the same at every key.
    const std::vector<double> kHeldPiecePartials {0.6, 0.35, 0.25, 0.12, 0.08};
    const std::vector<int> kHeldPieceLow {57, 59, 60, 62}, kHeldPieceHigh {64, 65, 67, 69};

    synth::Tone heldPieceTone (double midi, double onset, double seconds)
    {
        return synth::toneOf (midi, onset, seconds, 0.3, 0.01, kHeldPiecePartials);
    }

    struct HeldPieceCase
    {
        const char* what;
        double heldSec, pieceSec;
        int pieceRead;
        bool pieceIsItsOwnKey; // a key of the voice sounds over the piece, not the held note
        bool joins;
    };

    void expectHeldPieces (std::initializer_list<HeldPieceCase> cases)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            VoiceLine line;
            for (int key : kHeldPieceLow)
                line.add (heldPieceTone (key, 0.0, 0.3), key);
            const size_t held = line.notes.size();
            const double pieceAt = line.at + c.heldSec, pieceEnd = pieceAt + c.pieceSec;
            if (c.pieceIsItsOwnKey)
            {
                line.sound.push_back (heldPieceTone (kHeldPieceKey, line.at, c.heldSec));
                line.sound.push_back (heldPieceTone (c.pieceRead, pieceAt, c.pieceSec));
            }
            else
                line.sound.push_back (heldPieceTone (kHeldPieceKey, line.at, c.heldSec + c.pieceSec));
            line.notes.push_back (noteAt (kHeldPieceKey, line.at, pieceAt));
            line.notes.push_back (noteAt (c.pieceRead, pieceAt, pieceEnd));
            line.at = pieceEnd + 0.05;
            for (int key : kHeldPieceHigh)
                line.add (heldPieceTone (key, 0.0, 0.3), key);

            const auto samples = line.render (kHeldPieceRate);
            auto notes = line.notes;
            joinPiecesShapedLikeTheHeldNoteBefore (notes, samples.data(), (int64_t)samples.size(), kHeldPieceRate,
                                                   120.0, 0.0);
            auto expected = line.notes;
            if (c.joins)
            {
                expected[held].lengthBeats = expected[held + 1].startBeat + expected[held + 1].lengthBeats
                                             - expected[held].startBeat;
                expected.erase (expected.begin() + (std::ptrdiff_t)held + 1);
            }
            ASSERT_EQ (notes.size(), expected.size()) << describe (notes);
            for (size_t n = 0; n < notes.size(); ++n)
            {
                EXPECT_EQ (notes[n].midiNote, expected[n].midiNote) << describe (notes);
                EXPECT_NEAR (startSec (notes[n]), startSec (expected[n]), 1e-9);
                EXPECT_NEAR (endSec (notes[n]), endSec (expected[n]), 1e-9);
            }
        }
    }
} // namespace

TEST (HeldShapePieces, APieceOfTheHeldNotesSoundReadAtAnotherKeyJoinsIt)
{
    expectHeldPieces ({
        {"read a minor third over", 0.4, 0.1, 65, false, true},
        {"read a tone under", 0.4, 0.1, 60, false, true},
        {"read a fourth over, at one of its harmonics", 0.4, 0.12, 67, false, true},
    });
}

TEST (HeldShapePieces, AKeyOfItsOwnAPieceAfterAShortNoteAndALongStretchStay)
{
    expectHeldPieces ({
        {"the voice's own short key after the held one", 0.4, 0.1, 65, true, false},
        {"the same piece after a short note", 0.1, 0.08, 65, false, false},
        {"a stretch too long to be a piece", 0.4, 0.25, 65, false, false},
        {"a piece an octave off", 0.4, 0.1, 74, false, false},
    });
}
