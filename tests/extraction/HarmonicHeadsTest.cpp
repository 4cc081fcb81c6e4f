// A string harmonic opens with a pluck of the open string far under it, read as a short piece of
// its own before the harmonic's note: the note starts at the pluck. A true short low key that sounds
// on under a note read two octaves over it, a short key before a far higher key struck after it, a
// leap of an octave and a piece longer than a pluck keep their notes.

#include "JobOnSamples.h"
#include "SyntheticAudio.h"
#include "extraction/HarmonicHeads.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace quillotone::extract;

TEST (HarmonicHeads, AStringHarmonicsPluckReadAsAPieceUnderItIsTheNotesOpening)
{
    constexpr double kRate = 48000.0, kTempo = 120.0, kOnset = 0.3, kEnd = 0.9;
    constexpr int kRoot = 45;
    const double fifthHarmonic = kRoot + 12.0 * std::log2 (5.0);
    enum class Sound
    {
        Harmonic,     // the open string's pluck dying within tens of ms, its fifth harmonic swelling in
        HeldLowKey,   // the root held on with its harmonics (the next note is the frames' slip)
        StruckHigher, // the root plucked, then the high key struck on its own after it
    };
    struct Case
    {
        const char* what;
        Sound sound;
        int nextRead;     // where the note after the piece is read
        double pieceEnd;  // where the piece ends (the note after starts 5 ms later)
        bool joined;
    };
    const Case cases[] = {
        {"a harmonic's pluck", Sound::Harmonic, 73, 0.36, true},
        {"a held low key under a read two octaves up", Sound::HeldLowKey, kRoot + 24, 0.36, false},
        {"a short key, then a far higher key struck", Sound::StruckHigher, 73, 0.36, false},
        {"a harmonic's pluck, the note read an octave over it", Sound::Harmonic, kRoot + 12, 0.36, false},
        {"a piece longer than a pluck", Sound::Harmonic, 73, 0.47, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<synth::Tone> tones;
        auto pluck = synth::toneOf (kRoot, kOnset, kEnd - kOnset, 0.3, 0.002, {0.8, 0.6, 0.5});
        switch (c.sound)
        {
            case Sound::Harmonic:
            {
                pluck.decaySec = 0.012;
                tones.push_back (pluck);
                tones.push_back (synth::toneOf (fifthHarmonic, kOnset, kEnd - kOnset, 0.2, 0.05, {0.3, 0.4}));
                break;
            }
            case Sound::HeldLowKey:
                tones.push_back (pluck);
                break;
            case Sound::StruckHigher:
                pluck.decaySec = 0.012;
                tones.push_back (pluck);
                tones.push_back (synth::toneOf (73, c.pieceEnd + 0.005, kEnd - c.pieceEnd, 0.2, 0.005, {0.3, 0.4}));
                break;
        }
        const auto samples = synth::render (tones, kEnd + 0.3, kRate, 1e-4);
        std::vector<ExtractedNote> notes{jobtest::noteAt (kRoot, kOnset, c.pieceEnd),
                                         jobtest::noteAt (c.nextRead, c.pieceEnd + 0.005, kEnd)};
        const auto before = notes;
        joinOpeningsReadFarUnderTheHarmonicTheyRunInto (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0);
        jobtest::expectJoinedAtKeyOrUnchanged (notes, before, c.joined, c.nextRead, kOnset, kEnd);
    }
}

// A harmonic at the string's fourth partial whose pluck the frames read at the string's third
// partial lies a fourth over its piece: the note starts at the pluck. A piece a fourth under that
// lasts longer than a pluck, a short key a fourth under a key struck after it, and a short key a
// fourth under that sounds on under the next note keep their notes.
TEST (HarmonicHeads, APluckReadAFourthUnderItsHarmonicIsTheNotesOpening)
{
    constexpr double kRate = 48000.0, kTempo = 120.0, kOnset = 0.3, kEnd = 0.9;
    constexpr int kRoot = 50, kPieceKey = kRoot + 19, kNoteKey = kRoot + 24;
    enum class Sound
    {
        Harmonic,     // the string's pluck, its third partial strongest, dying within tens of ms;
                      // its fourth partial swelling in as the harmonic
        StruckHigher, // a short key, then the key a fourth over struck on its own after it
        HeldLowKey,   // a short key sounding on under the key a fourth over it
    };
    struct Case
    {
        const char* what;
        Sound sound;
        double pieceEnd; // where the piece ends (the note after starts 5 ms later)
        bool joined;
    };
    const Case cases[] = {
        {"a harmonic read a fourth over its pluck", Sound::Harmonic, 0.36, true},
        {"a piece a fourth under, longer than a pluck", Sound::Harmonic, 0.42, false},
        {"a short key, then the key a fourth over struck", Sound::StruckHigher, 0.36, false},
        {"a short key sounding on under the key a fourth over", Sound::HeldLowKey, 0.36, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const double noteStart = c.pieceEnd + 0.005;
        std::vector<synth::Tone> tones;
        switch (c.sound)
        {
            case Sound::Harmonic:
            {
                auto pluck = synth::toneOf (kRoot, kOnset, kEnd - kOnset, 0.2, 0.002, {0.5, 1.5, 0.3});
                pluck.decaySec = 0.012;
                tones.push_back (pluck);
                tones.push_back (synth::toneOf (kNoteKey, kOnset, kEnd - kOnset, 0.2, 0.05, {0.3, 0.4}));
                break;
            }
            case Sound::StruckHigher:
                tones.push_back (synth::toneOf (kPieceKey, kOnset, c.pieceEnd - kOnset, 0.3, 0.003, {0.5, 0.3}));
                tones.push_back (synth::toneOf (kNoteKey, noteStart, kEnd - noteStart, 0.2, 0.005, {0.3, 0.4}));
                break;
            case Sound::HeldLowKey:
                tones.push_back (synth::toneOf (kPieceKey, kOnset, kEnd - kOnset, 0.3, 0.003, {0.5, 0.3}));
                tones.push_back (synth::toneOf (kNoteKey, kOnset, kEnd - kOnset, 0.2, 0.005, {0.3, 0.4}));
                break;
        }
        const auto samples = synth::render (tones, kEnd + 0.3, kRate, 1e-4);
        std::vector<ExtractedNote> notes{jobtest::noteAt (kPieceKey, kOnset, c.pieceEnd),
                                         jobtest::noteAt (kNoteKey, noteStart, kEnd)};
        const auto before = notes;
        joinOpeningsReadFarUnderTheHarmonicTheyRunInto (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0);
        jobtest::expectJoinedAtKeyOrUnchanged (notes, before, c.joined, kNoteKey, kOnset, kEnd);
    }
}
