// A piece at another key straight after a note, over a sound that goes on unchanged (the read
// slipped to an octave, a twelfth or a neighbour's key), is that note sounding on; a key that
// really changes changes the spectrum, a key played again climbs on its attack, and a rest or a
// piece of the same key is left to the passes that weigh them.

#include "JobOnSamples.h"
#include "SyntheticAudio.h"
#include "extraction/UnchangedSoundPieces.h"

#include <gtest/gtest.h>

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
