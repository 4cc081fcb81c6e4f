// A string harmonic opens with a pluck of the string two octaves under it, which the frames can read
// as a short piece a few keys under the harmonic's note: the note starts at the pluck. A true short
// key a fourth under the next, a low key that sounds on under the note, a piece read at the pluck
// itself (another pass's), a pluck before a harmonic that does not sound yet, a pluck outsounded by a
// partial over the note and a piece longer than a pluck keep their notes.

#include "extraction/FarPluckOpenings.h"
#include "JobOnSamples.h"
#include "SyntheticAudio.h"

#include <gtest/gtest.h>

#include <vector>

using namespace quillotone::extract;

TEST (FarPluckOpenings, AHarmonicsPluckReadAFewKeysUnderItIsTheNotesOpening)
{
    constexpr double kRate = 48000.0, kTempo = 120.0, kOnset = 0.3, kEnd = 0.9;
    constexpr int kString = 57, kHarmonic = kString + 24, kFourthUnder = kHarmonic - 5;
    enum class Sound
    {
        Harmonic,     // the string's pluck dying within tens of ms, the harmonic swelling in under it
        ShortKey,     // a key a fourth under, the next key swelling in under it
        HeldLowKey,   // the string sounding on, the harmonic over it
        LateHarmonic, // the pluck dying, the harmonic struck only after the piece
        BrightBurst,  // a harmonic's pluck under a louder burst a fifth over the note
    };
    struct Case
    {
        const char* what;
        Sound sound;
        int pieceRead;   // where the piece is read
        double pieceEnd; // where the piece ends (the note after starts 5 ms later)
        bool joined;
    };
    const Case cases[] = {
        {"a harmonic's pluck read a fourth under", Sound::Harmonic, kFourthUnder, 0.36, true},
        {"a short key a fourth under the next", Sound::ShortKey, kFourthUnder, 0.36, false},
        {"a low key sounding on under the note", Sound::HeldLowKey, kFourthUnder, 0.36, false},
        {"a harmonic's pluck read at the string", Sound::Harmonic, kString, 0.36, false},
        {"a pluck before a harmonic struck after it", Sound::LateHarmonic, kFourthUnder, 0.36, false},
        {"a piece longer than a pluck", Sound::Harmonic, kFourthUnder, 0.47, false},
        {"a pluck outsounded from over the note", Sound::BrightBurst, kFourthUnder, 0.36, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<synth::Tone> tones;
        auto pluck = synth::toneOf (kString, kOnset, kEnd - kOnset, 0.3, 0.002, {0.5, 0.3});
        const auto harmonicFrom = [&] (double onset, double ramp) {
            return synth::toneOf (kHarmonic, onset, kEnd - onset, 0.2, ramp, {0.3, 0.4});
        };
        switch (c.sound)
        {
            case Sound::Harmonic:
                pluck.decaySec = 0.03;
                tones.push_back (pluck);
                tones.push_back (harmonicFrom (kOnset, 0.08));
                break;
            case Sound::ShortKey:
                tones.push_back (synth::toneOf (kFourthUnder, kOnset, c.pieceEnd - kOnset, 0.3, 0.002, {0.5, 0.3}));
                tones.push_back (harmonicFrom (kOnset, 0.08));
                break;
            case Sound::HeldLowKey:
                tones.push_back (pluck);
                tones.push_back (harmonicFrom (kOnset, 0.08));
                break;
            case Sound::BrightBurst:
            {
                pluck.decaySec = 0.03;
                tones.push_back (pluck);
                tones.push_back (harmonicFrom (kOnset, 0.08));
                auto burst = synth::toneOf (kHarmonic + 7, kOnset, 0.1, 0.5, 0.002, {});
                burst.decaySec = 0.02;
                tones.push_back (burst);
                break;
            }
            case Sound::LateHarmonic:
                pluck.decaySec = 0.03;
                tones.push_back (pluck);
                tones.push_back (harmonicFrom (c.pieceEnd + 0.005, 0.005));
                break;
        }
        const auto samples = synth::render (tones, kEnd + 0.3, kRate, 1e-4);
        std::vector<ExtractedNote> notes{jobtest::noteAt (c.pieceRead, kOnset, c.pieceEnd),
                                         jobtest::noteAt (kHarmonic, c.pieceEnd + 0.005, kEnd)};
        const auto before = notes;
        joinOpeningsThatSoundAPluckFarUnderTheNote (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0);
        jobtest::expectJoinedAtKeyOrUnchanged (notes, before, c.joined, kHarmonic, kOnset, kEnd);
    }
}
