// A key played an octave over the last one, straight after it while the last still rings, read as
// the last key's repeat, moves up to its octave: only the even harmonics rise at its start. A
// restrike of the same key (plucked, hollow, or louder in a voice whose even harmonics lead), a held
// note's second piece, a hollow held note under an octave layer swelling in, a key a fifth over and
// a note that does not repeat the one before keep their keys.

#include "extraction/OctaveRepeats.h"
#include "JobOnSamples.h"
#include "SyntheticAudio.h"

#include <gtest/gtest.h>

#include <vector>

using namespace quillotone::extract;

namespace
{
    constexpr double kRate = 48000.0, kTempo = 120.0;
    constexpr double kFirst = 0.3, kSecond = 0.8, kEnd = 1.3;

    // A plucked voice, its harmonics falling off; a hollow one, its even harmonics far under its
    // odd ones.
    const std::vector<double> kPlucked{0.6, 0.4, 0.3, 0.2, 0.15, 0.1, 0.08};
    const std::vector<double> kHollow{0.05, 0.5, 0.04, 0.3, 0.03, 0.2, 0.02};
    // A voice whose even harmonics lead its odd ones.
    const std::vector<double> kEvenLed{1.2, 0.1, 0.9, 0.08, 0.6, 0.05, 0.4};

    // A struck key: it decays from its onset and rings on for releaseSec after its key-up.
    synth::Tone struck (double key, double onset, double seconds, double releaseSec,
                        const std::vector<double>& harmonics = kPlucked, double level = 0.3)
    {
        auto t = synth::toneOf (key, onset, seconds + releaseSec, level, 0.004, harmonics);
        t.releaseRamp = releaseSec;
        t.decaySec = 0.6;
        return t;
    }

    // Two notes read over [kFirst, kSecond) and [kSecond, kEnd) at the given keys.
    std::vector<ExtractedNote> readTwo (const std::vector<synth::Tone>& tones, int firstRead, int secondRead)
    {
        const auto samples = synth::render (tones, kEnd + 0.4, kRate, 1e-4);
        std::vector<ExtractedNote> notes{jobtest::noteAt (firstRead, kFirst, kSecond - 0.02),
                                         jobtest::noteAt (secondRead, kSecond, kEnd)};
        raiseRepeatsWhoseEvenHarmonicsAloneRise (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0);
        return notes;
    }
} // namespace

TEST (OctaveRepeats, AKeyAnOctaveOverTheLastReadAsItsRepeatMovesUpToItsOctave)
{
    struct Case
    {
        int key;
        double ringSec; // how long the last key rings on past the new key's onset
    };
    for (const auto& c : {Case{57, 0.3}, Case{52, 0.2}, Case{64, 0.4}})
    {
        const std::vector<synth::Tone> tones{struck (c.key, kFirst, kSecond - kFirst, c.ringSec),
                                             struck (c.key + 12, kSecond, kEnd - kSecond, 0.1)};
        const auto notes = readTwo (tones, c.key, c.key);
        ASSERT_EQ (notes.size(), 2u);
        EXPECT_EQ (notes[0].midiNote, c.key) << jobtest::describe (notes);
        EXPECT_EQ (notes[1].midiNote, c.key + 12) << jobtest::describe (notes);
        EXPECT_NEAR (notes[1].startBeat, kSecond * 2.0, 1e-9);
        EXPECT_NEAR (notes[1].lengthBeats, (kEnd - kSecond) * 2.0, 1e-9);
    }
}

TEST (OctaveRepeats, RestrikesHeldPiecesAndOtherStepsKeepTheirKeys)
{
    struct Case
    {
        const char* what;
        std::vector<synth::Tone> tones;
        int firstRead, secondRead;
    };
    const std::vector<Case> cases{
        {"a restrike of the same key", {struck (57, kFirst, kSecond - kFirst, 0.3), struck (57, kSecond, kEnd - kSecond, 0.1)},
         57, 57},
        {"a hollow voice's restrike",
         {struck (60, kFirst, kSecond - kFirst, 0.3, kHollow), struck (60, kSecond, kEnd - kSecond, 0.1, kHollow)}, 60, 60},
        {"a louder restrike of a voice whose even harmonics lead",
         {struck (57, kFirst, kSecond - kFirst, 0.3, kEvenLed), struck (57, kSecond, kEnd - kSecond, 0.1, kEvenLed, 0.9)},
         57, 57},
        {"a held note read in two pieces", {struck (57, kFirst, kEnd - kFirst, 0.1)}, 57, 57},
        {"a hollow held note whose octave layer swells in under it",
         {struck (57, kFirst, kEnd - kFirst, 0.1, kHollow), synth::toneOf (69, kSecond, kEnd - kSecond, 0.06, 0.05, kPlucked)},
         57, 57},
        {"a key a fifth over, read at the last key",
         {struck (57, kFirst, kSecond - kFirst, 0.3), struck (64, kSecond, kEnd - kSecond, 0.1)}, 57, 57},
        {"an octave step after a note read at another key",
         {struck (55, kFirst, kSecond - kFirst, 0.3), struck (69, kSecond, kEnd - kSecond, 0.1)}, 55, 57},
    };
    for (const auto& c : cases)
    {
        const auto notes = readTwo (c.tones, c.firstRead, c.secondRead);
        ASSERT_EQ (notes.size(), 2u) << c.what;
        EXPECT_EQ (notes[0].midiNote, c.firstRead) << c.what << ": " << jobtest::describe (notes);
        EXPECT_EQ (notes[1].midiNote, c.secondRead) << c.what << ": " << jobtest::describe (notes);
    }
}
