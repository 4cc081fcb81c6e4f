// A piece at another key straight after a note, over a sound that goes on unchanged (the read
// slipped to an octave, a twelfth or a neighbour's key), is that note sounding on; a key that
// really changes changes the spectrum, a key played again climbs on its attack or strikes a burst
// (and keeps its key where the read of its attack strayed), and a rest or a piece of the same key
// is left to the passes that weigh them.

#include "JobOnSamples.h"
#include "SyntheticAudio.h"
#include "extraction/UnchangedSoundPieces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace quillotone::extract;
using namespace jobtest;

namespace
{
    constexpr double kRate = 48000.0;
    // A voice of several partials falling off gently, its attack and release 5 ms.
    synth::Tone held (double midi, double from, double to, double amplitude = 0.3)
    {
        return synth::toneOf (midi, from, to - from, amplitude, 0.005, {0.6, 0.45, 0.35, 0.25, 0.18, 0.12, 0.08});
    }
} // namespace

TEST (UnchangedSoundPieces, APieceAtAnotherKeyOverTheSameSoundIsTheNoteBefore)
{
    struct Case
    {
        const char* what;
        std::vector<synth::Tone> sound;
        double firstEnd;  // the found note of key 57 from 0.1 s ends here
        double pieceFrom; // the piece runs from here to 1.5 s
        int pieceKey;
        bool oneNote;
    };
    const Case cases[] = {
        {"read an octave up", {held (57, 0.1, 1.5)}, 0.9, 0.9, 69, true},
        {"read a twelfth up", {held (57, 0.1, 1.5)}, 0.9, 0.9, 76, true},
        {"read a semitone down", {held (57, 0.1, 1.5)}, 0.9, 0.9, 56, true},
        {"read an octave up after a voicing gap", {held (57, 0.1, 1.5)}, 0.85, 0.92, 69, true},
        {"a legato step up a tone", {held (57, 0.1, 0.905), held (59, 0.895, 1.5)}, 0.9, 0.9, 59, false},
        {"a legato leap up an octave", {held (57, 0.1, 0.905), held (69, 0.895, 1.5)}, 0.9, 0.9, 69, false},
        {"the sound struck again louder", {held (57, 0.1, 0.905), held (57, 0.895, 1.5, 0.9)}, 0.9, 0.9, 69, false},
        {"a rest longer than a voicing gap", {held (57, 0.1, 1.5)}, 0.75, 0.9, 69, false},
        {"the same key", {held (57, 0.1, 1.5)}, 0.9, 0.9, 57, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto samples = synth::render (c.sound, 2.0, kRate);
        // What the pass reads, for a failing row.
        SCOPED_TRACE ("likeness " + std::to_string (spectrumLikenessAcross (samples.data(), (int64_t)samples.size(), kRate, c.pieceFrom, 1.5))
                      + ", rise " + std::to_string (levelRiseAt (samples.data(), (int64_t)samples.size(), kRate, c.pieceFrom, 1.5)) + " dB");
        std::vector<ExtractedNote> notes{noteAt (57, 0.1, c.firstEnd), noteAt (c.pieceKey, c.pieceFrom, 1.5)};
        joinPiecesWhoseSoundDoesNotChange (notes, samples.data(), (int64_t)samples.size(), kRate, 120.0, 0.0);
        if (c.oneNote)
        {
            ASSERT_EQ (notes.size(), 1u) << describe (notes);
            EXPECT_EQ (notes[0].midiNote, 57);
            EXPECT_NEAR (startSec (notes[0]), 0.1, 1e-6);
            EXPECT_NEAR (endSec (notes[0]), 1.5, 1e-6);
        }
        else
        {
            ASSERT_EQ (notes.size(), 2u) << describe (notes);
            EXPECT_NEAR (endSec (notes[0]), c.firstEnd, 1e-6);
            EXPECT_EQ (notes[1].midiNote, c.pieceKey);
            EXPECT_NEAR (startSec (notes[1]), c.pieceFrom, 1e-6);
        }
    }
}

TEST (UnchangedSoundPieces, AKeyStruckAgainWhoseAttackReadsAStepAwayStaysAtItsKey)
{
    // The key is played again at 0.9 s as loud as before, its stroke a 10 ms burst of noise
    // between 4 and 12 kHz; the read of the new attack strayed a semitone. The sound is the same
    // on both sides and the level barely climbs, as over a slip; the stroke tells a new note of
    // the same key. Without the burst it is one note.
    for (const bool struck : {true, false})
    {
        SCOPED_TRACE (struck ? "struck again" : "no stroke");
        auto samples = synth::render ({held (57, 0.1, 0.905), held (57, 0.895, 1.5)}, 2.0, kRate, 1e-4);
        if (struck)
        {
            uint32_t seed = 7;
            double lowA = 0.0, lowB = 0.0;
            const double aA = std::exp (-2.0 * M_PI * 12000.0 / kRate), aB = std::exp (-2.0 * M_PI * 4000.0 / kRate);
            for (auto i = (size_t)(0.9 * kRate); i < (size_t)(0.91 * kRate); ++i)
            {
                seed = seed * 1664525u + 1013904223u;
                const double white = (double)(seed >> 8) / (double)(1u << 24) * 2.0 - 1.0;
                lowA = (1.0 - aA) * white + aA * lowA;
                lowB = (1.0 - aB) * white + aB * lowB;
                samples[i] += (float)(0.1 * (lowA - lowB));
            }
        }
        SCOPED_TRACE ("rise " + std::to_string (levelRiseAt (samples.data(), (int64_t)samples.size(), kRate, 0.9, 1.5)) + " dB");
        std::vector<ExtractedNote> notes{noteAt (57, 0.1, 0.9), noteAt (58, 0.9, 1.5)};
        joinPiecesWhoseSoundDoesNotChange (notes, samples.data(), (int64_t)samples.size(), kRate, 120.0, 0.0);
        ASSERT_EQ (notes.size(), struck ? 2u : 1u) << describe (notes);
        EXPECT_EQ (notes[0].midiNote, 57);
        EXPECT_NEAR (startSec (notes[0]), 0.1, 1e-6);
        EXPECT_NEAR (endSec (notes.back()), 1.5, 1e-6);
        if (struck)
        {
            EXPECT_EQ (notes[1].midiNote, 57);
            EXPECT_NEAR (startSec (notes[1]), 0.9, 1e-6);
        }
    }
}

TEST (UnchangedSoundPieces, AJoinedLowNoteTakesTheKeyItsBodySounds)
{
    // The sound is one key throughout; the read named the opening (0.1 to 0.35 s) a step away and
    // the rest at another. The joined note takes the key whose harmonics sound in both: a low
    // piano's or a slapped string's sharp opening, not the note's key. Above middle C it keeps the
    // opening's key, as before.
    struct Case
    {
        const char* what;
        double sounding;
        int openingKey, pieceKey, joinedKey;
    };
    const Case cases[] = {
        {"a low opening read a semitone sharp", 45, 46, 45, 45},
        {"a low opening read a tone flat", 43, 41, 43, 43},
        {"a low body read a semitone sharp", 45, 45, 46, 45},
        {"an opening above middle C", 69, 70, 69, 70},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto samples = synth::render ({held (c.sounding, 0.1, 1.2)}, 1.6, kRate);
        std::vector<ExtractedNote> notes{noteAt (c.openingKey, 0.1, 0.35), noteAt (c.pieceKey, 0.35, 1.2)};
        joinPiecesWhoseSoundDoesNotChange (notes, samples.data(), (int64_t)samples.size(), kRate, 120.0, 0.0);
        ASSERT_EQ (notes.size(), 1u) << describe (notes);
        EXPECT_EQ (notes[0].midiNote, c.joinedKey);
        EXPECT_NEAR (startSec (notes[0]), 0.1, 1e-6);
        EXPECT_NEAR (endSec (notes[0]), 1.2, 1e-6);
    }
}
