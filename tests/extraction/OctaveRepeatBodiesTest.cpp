// A slow voice's key played an octave over the last one, read as the last key's repeat, moves up to
// its octave where its body sounds next to none of the last key's odd harmonics. A restrike of the
// same key (swelling or struck), a held note's second piece, a key a fifth over read at the last
// key, a step after a long rest and a note that does not repeat the one before keep their keys.

#include "extraction/OctaveRepeats.h"
#include "JobOnSamples.h"
#include "SyntheticAudio.h"

#include <gtest/gtest.h>

#include <vector>

using namespace quillotone::extract;

namespace
{
    constexpr double kRate = 48000.0, kTempo = 120.0;
    constexpr double kFirst = 0.3, kSecond = 0.9, kEnd = 1.4;

    // A pad's partials, odd and even alike; a struck bar's, falling off.
    const std::vector<double> kPad{0.5, 0.35, 0.25, 0.18, 0.12, 0.08};
    const std::vector<double> kStruck{0.6, 0.4, 0.3, 0.2, 0.15, 0.1, 0.08};

    // A pad's key: it swells in over a fifth of a second and rings on for ringSec past its key-up.
    synth::Tone swelling (double key, double onset, double seconds, double ringSec)
    {
        auto t = synth::toneOf (key, onset, seconds + ringSec, 0.3, 0.2, kPad);
        t.attackPower = 2.0;
        t.releaseRamp = ringSec;
        return t;
    }

    synth::Tone struck (double key, double onset, double seconds, double ringSec)
    {
        auto t = synth::toneOf (key, onset, seconds + ringSec, 0.3, 0.004, kStruck);
        t.releaseRamp = ringSec;
        t.decaySec = 0.6;
        return t;
    }

    // Two notes read over [kFirst, firstEnd) and [kSecond, kEnd) at the given keys.
    std::vector<ExtractedNote> readTwo (const std::vector<synth::Tone>& tones, double firstEnd, int firstRead,
                                        int secondRead)
    {
        const auto samples = synth::render (tones, kEnd + 0.4, kRate, 1e-4);
        std::vector<ExtractedNote> notes{jobtest::noteAt (firstRead, kFirst, firstEnd),
                                         jobtest::noteAt (secondRead, kSecond, kEnd)};
        raiseRepeatsWhoseBodyLosesTheOddHarmonics (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0);
        return notes;
    }
} // namespace

TEST (OctaveRepeatBodies, ASwellingKeyAnOctaveOverTheLastReadAsItsRepeatMovesUpToItsOctave)
{
    struct Case
    {
        int key;
        double gapSec;  // rest between the last key's key-up and the new key
        double ringSec; // how long the last key rings on past its key-up
    };
    for (const auto& c : {Case{57, 0.0, 0.2}, Case{52, 0.1, 0.3}, Case{64, 0.05, 0.15}})
    {
        const double firstEnd = kSecond - c.gapSec;
        const std::vector<synth::Tone> tones{swelling (c.key, kFirst, firstEnd - kFirst, c.ringSec),
                                             swelling (c.key + 12, kSecond, kEnd - kSecond, 0.1)};
        // The swell hides the start the start-only test reads: it leaves the repeat as read.
        const auto samples = synth::render (tones, kEnd + 0.4, kRate, 1e-4);
        std::vector<ExtractedNote> atStart{jobtest::noteAt (c.key, kFirst, firstEnd),
                                           jobtest::noteAt (c.key, kSecond, kEnd)};
        raiseRepeatsWhoseEvenHarmonicsAloneRise (atStart, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0);
        EXPECT_EQ (atStart[1].midiNote, c.key) << "key " << c.key << ": " << jobtest::describe (atStart);
        const auto notes = readTwo (tones, firstEnd, c.key, c.key);
        ASSERT_EQ (notes.size(), 2u);
        EXPECT_EQ (notes[0].midiNote, c.key) << jobtest::describe (notes);
        EXPECT_EQ (notes[1].midiNote, c.key + 12) << "key " << c.key << ": " << jobtest::describe (notes);
        EXPECT_NEAR (notes[1].startBeat, kSecond * 2.0, 1e-9);
        EXPECT_NEAR (notes[1].lengthBeats, (kEnd - kSecond) * 2.0, 1e-9);
    }
}

TEST (OctaveRepeatBodies, RestrikesHeldPiecesAndOtherStepsKeepTheirKeys)
{
    struct Case
    {
        const char* what;
        std::vector<synth::Tone> tones;
        double firstEnd;
        int firstRead, secondRead;
    };
    const double touching = kSecond - 0.02;
    const std::vector<Case> cases{
        {"a swelling restrike of the same key",
         {swelling (57, kFirst, touching - kFirst, 0.2), swelling (57, kSecond, kEnd - kSecond, 0.1)}, touching, 57, 57},
        {"a struck restrike of the same key",
         {struck (60, kFirst, touching - kFirst, 0.3), struck (60, kSecond, kEnd - kSecond, 0.1)}, touching, 60, 60},
        {"a held note read in two pieces", {swelling (57, kFirst, kEnd - kFirst, 0.1)}, touching, 57, 57},
        {"a key a fifth over, read at the last key",
         {swelling (57, kFirst, touching - kFirst, 0.2), swelling (64, kSecond, kEnd - kSecond, 0.1)}, touching, 57, 57},
        {"an octave step after a long rest",
         {swelling (57, kFirst, kSecond - 0.4 - kFirst, 0.1), swelling (69, kSecond, kEnd - kSecond, 0.1)},
         kSecond - 0.4, 57, 57},
        {"an octave step after a note read at another key",
         {swelling (55, kFirst, touching - kFirst, 0.2), swelling (69, kSecond, kEnd - kSecond, 0.1)}, touching, 55, 57},
    };
    for (const auto& c : cases)
    {
        const auto notes = readTwo (c.tones, c.firstEnd, c.firstRead, c.secondRead);
        ASSERT_EQ (notes.size(), 2u) << c.what;
        EXPECT_EQ (notes[0].midiNote, c.firstRead) << c.what << ": " << jobtest::describe (notes);
        EXPECT_EQ (notes[1].midiNote, c.secondRead) << c.what << ": " << jobtest::describe (notes);
    }
}
