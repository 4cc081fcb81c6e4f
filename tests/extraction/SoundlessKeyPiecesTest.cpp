// A held key read for a short piece at the key a step off it, with nothing but the held tone
// sounding, is one note. The neighbouring key really struck for that piece, a grace note struck
// over the held key or under it, a fast run turning back to its key and a held key that stops soon after stay
// as they are.

#include "extraction/SoundlessKeyPieces.h"
#include "JobOnSamples.h"
#include "SyntheticAudio.h"

#include <gtest/gtest.h>

using namespace quillotone::extract;

namespace
{
    constexpr double kRate = 48000.0;
    const std::vector<double> kHarmonics{0.7, 0.5, 0.4, 0.3, 0.25, 0.2, 0.15};

    enum class Sound
    {
        heldThrough,    // one tone at the held key all along
        neighbourStruck, // the held key stops for the piece, its neighbour struck instead
        graceOverHeld,  // the held key sounds on and the neighbour is struck over it
        graceUnderHeld, // ... struck more softly than the held key sounds
    };

    struct Case
    {
        const char* what;
        Sound sound;
        int step;          // the piece's key from the held one
        double pieceSec;   // the piece's length
        double carriesOn;  // the held key's last piece's length
        bool joined;
    };

    // The case: the held key's first piece from kFrom to kPiece, the piece, then the held key again.
    constexpr double kFrom = 0.3, kPiece = 0.5;

    synth::Tone toneAt (int key, double from, double to, double amplitude)
    {
        auto t = synth::toneOf (key, from, to - from, amplitude, 0.005, kHarmonics);
        t.releaseRamp = 0.01;
        return t;
    }

    std::vector<float> soundOf (const Case& c, int key)
    {
        const double pieceEnd = kPiece + c.pieceSec, to = pieceEnd + c.carriesOn;
        std::vector<synth::Tone> tones;
        switch (c.sound)
        {
            case Sound::heldThrough:
                tones.push_back (toneAt (key, kFrom, to, 0.2));
                break;
            case Sound::neighbourStruck:
                tones.push_back (toneAt (key, kFrom, kPiece, 0.2));
                tones.push_back (toneAt (key + c.step, kPiece, pieceEnd, 0.2));
                tones.push_back (toneAt (key, pieceEnd, to, 0.2));
                break;
            case Sound::graceOverHeld:
                tones.push_back (toneAt (key, kFrom, to, 0.1));
                tones.push_back (toneAt (key + c.step, kPiece, pieceEnd, 0.3));
                break;
            case Sound::graceUnderHeld:
                tones.push_back (toneAt (key, kFrom, to, 0.2));
                tones.push_back (toneAt (key + c.step, kPiece, pieceEnd, 0.06));
                break;
        }
        return synth::render (tones, to + 0.3, kRate, 1e-5);
    }
} // namespace

TEST (SoundlessKeyPieces, APieceOfTheHeldToneJoinsAndKeysReallyPlayedStay)
{
    const Case cases[] = {
        {"a held tone read a tone up for a moment", Sound::heldThrough, 2, 0.1, 0.6, true},
        {"a held tone read a tone down for a moment", Sound::heldThrough, -2, 0.08, 0.6, true},
        {"the neighbouring key struck for the piece", Sound::neighbourStruck, 2, 0.1, 0.6, false},
        {"a grace note struck over the held key", Sound::graceOverHeld, 2, 0.06, 0.6, false},
        {"a soft grace note struck under the held key", Sound::graceUnderHeld, 2, 0.06, 0.6, false},
        {"a fast run turning back to its key", Sound::neighbourStruck, 2, 0.1, 0.1, false},
        {"a held tone read off, stopping soon after", Sound::heldThrough, 2, 0.1, 0.15, false},
        {"a longer piece at the neighbouring key", Sound::heldThrough, 2, 0.25, 0.6, false},
    };
    for (int key : {57, 69})
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (c.what) + " at key " + std::to_string (key));
            const auto samples = soundOf (c, key);
            const double pieceEnd = kPiece + c.pieceSec, to = pieceEnd + c.carriesOn;
            std::vector<ExtractedNote> notes{jobtest::noteAt (key, kFrom, kPiece),
                                             jobtest::noteAt (key + c.step, kPiece, pieceEnd),
                                             jobtest::noteAt (key, pieceEnd, to)};
            const auto before = notes;
            joinOtherKeyPiecesThatBringNoPartialsOfTheirOwn (notes, samples.data(), (int64_t)samples.size(), kRate,
                                                             120.0, 0.0);
            if (c.joined)
            {
                ASSERT_EQ (notes.size(), 1u) << jobtest::describe (notes);
                EXPECT_EQ (soundingKeyOf (notes[0]), key) << jobtest::describe (notes);
                EXPECT_NEAR (jobtest::startSec (notes[0]), kFrom, 1e-6) << jobtest::describe (notes);
                EXPECT_NEAR (jobtest::endSec (notes[0]), to, 1e-6) << jobtest::describe (notes);
            }
            else
                jobtest::expectNotesUnchanged (notes, before);
        }
}
