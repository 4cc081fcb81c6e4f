// A note read at its strong second partial, over a fundamental that is weak but its own (it sounds
// its third harmonic about as strongly), moves down to the octave it sounds. A stop sounding a pure
// tone under the key, a tone read at its key, a note too short to sieve and a half too low to move
// to keep their read.

#include "JobOnSamples.h"
#include "SyntheticAudio.h"
#include "extraction/OctaveSieve.h"

#include <gtest/gtest.h>

#include <vector>

using namespace quillotone::extract;

namespace
{
    constexpr double kRate = 48000.0, kTempo = 120.0, kOnset = 0.3;

    // A reed's high register: the fundamental some 18 dB under its second partial, the third 3 dB
    // under the fundamental, the fourth and fifth weaker still.
    synth::Tone reedOf (int key, double onset, double seconds)
    {
        return synth::toneOf (key, onset, seconds, 0.03, 0.01, {8.0, 0.7, 0.5, 0.3});
    }
} // namespace

TEST (OctaveSieve, ANoteReadOverItsWeakFundamentalMovesDownAndOtherReadsStay)
{
    struct Case
    {
        const char* what;
        std::vector<synth::Tone> tones;
        int read;
        double seconds;
        int expected;
    };
    const Case cases[] = {
        {"a reed read at its second partial", {reedOf (64, kOnset, 0.5)}, 76, 0.5, 64},
        {"... in a lower register", {reedOf (55, kOnset, 0.4)}, 67, 0.4, 55},
        // A pure tone an octave under a rich one (an organ's stop under its key): the key is the tone.
        {"a stop under the key",
         {synth::toneOf (69, kOnset, 0.5, 0.3, 0.01, {0.6, 0.3, 0.2}), synth::toneOf (57, kOnset, 0.5, 0.25, 0.01, {})},
         69, 0.5, 69},
        {"a tone read at its key", {synth::toneOf (64, kOnset, 0.5, 0.3, 0.01, {0.5, 0.3, 0.2})}, 64, 0.5, 64},
        {"too short to sieve", {reedOf (64, kOnset, 0.12)}, 76, 0.12, 76},
        {"its half too low to move to", {reedOf (33, kOnset, 0.5)}, 45, 0.5, 45},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto samples = synth::render (c.tones, kOnset + c.seconds + 0.3, kRate, 1e-4);
        std::vector<ExtractedNote> notes{jobtest::noteAt (c.read, kOnset, kOnset + c.seconds)};
        lowerNotesReadAnOctaveOverTheirTone (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0);
        ASSERT_EQ (notes.size(), 1u);
        EXPECT_EQ (notes[0].midiNote, c.expected);
        EXPECT_NEAR (notes[0].startBeat, kOnset * 2.0, 1e-9);
        EXPECT_NEAR (notes[0].lengthBeats, c.seconds * 2.0, 1e-9);
    }
}

TEST (OctaveSieve, TheSieveNamesTheHighestOctaveThatExplainsTheTone)
{
    const auto reed = synth::render ({reedOf (64, kOnset, 0.5)}, 1.2, kRate, 1e-4);
    const std::vector<double> reedCandidates{synth::hzFromMidi (76), synth::hzFromMidi (64), synth::hzFromMidi (52)};
    const auto sieved = octaveBySieve (reed.data(), (int64_t)reed.size(), kRate, kOnset, kOnset + 0.5, reedCandidates, true);
    // Its own octave, not the one under it (whose partial does not sound) nor the one over it.
    EXPECT_EQ (sieved.chosen, 1);
    EXPECT_EQ (sieved.atTheEnd, 1);
    // Silence names nothing; a stretch shorter than a window is not sieved.
    const std::vector<float> silence (reed.size(), 0.0f);
    EXPECT_EQ (octaveBySieve (silence.data(), (int64_t)silence.size(), kRate, kOnset, kOnset + 0.5, reedCandidates).chosen, -1);
    EXPECT_EQ (octaveBySieve (reed.data(), (int64_t)reed.size(), kRate, kOnset, kOnset + 0.05, reedCandidates).chosen, -1);
}
