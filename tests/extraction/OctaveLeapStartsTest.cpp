// A note an octave over the note before, taken up late in its swell (legato under the old note's
// release, or after a short gap), starts where the old key's even harmonics left their floor, and
// the old note ends there; a start placed at the foot of its swell, one on an attack, a leap that
// is not an octave, and an octave read over an old key whose even harmonics never rose all stay.

#include "JobOnSamples.h"
#include "SyntheticAudio.h"
#include "extraction/OctaveLeapStarts.h"

#include <gtest/gtest.h>

using namespace quillotone::extract;
using namespace jobtest;

namespace
{
    constexpr double kRate = 48000.0;
    const auto voice = synth::voiceOf;

    // A reedy old key, its odd harmonics strong and its even ones weak, as a clarinet or a
    // square-wave pad sounds: its attack and release take ramp seconds.
    synth::Tone reedyOldKey (double onset, double seconds, double ramp)
    {
        return synth::toneOf (57, onset, seconds, 0.3, ramp, {0.1, 0.4, 0.05, 0.25});
    }

    // The old note (A3) found over [0.05, oldEnd) and the new one over [placed, 1.3), after the pass.
    std::vector<ExtractedNote> afterThePass (const std::vector<synth::Tone>& tones, int newKey, double oldEnd,
                                             double placed)
    {
        const auto samples = synth::render (tones, 1.4, kRate);
        std::vector<ExtractedNote> notes {noteAt (57, 0.05, oldEnd), noteAt (newKey, placed, 1.3)};
        startOctaveLeapsWhereTheOldKeysEvenHarmonicsRose (notes, samples.data(), (int64_t)samples.size(), kRate,
                                                          120.0, 0.0);
        return notes;
    }
} // namespace

TEST (OctaveLeapStarts, ALeapUpAnOctaveTakenUpLateStartsWhereTheEvenHarmonicsRose)
{
    // The old note (A3) releases over 0.2 s; the new one (A4), whose partials are all the old
    // key's even harmonics, swells over 0.25 s from 0.5 s.
    const auto old = reedyOldKey (0.05, 0.7, 0.2);
    const auto swell = voice (69, 0.5, 0.8, 0.3, 0.25);
    struct Case
    {
        const char* what;
        std::vector<synth::Tone> tones;
        double oldEnd, placed;
    };
    const Case cases[] = {
        {"legato, taken up where it reached its level", {old, swell}, 0.74, 0.74},
        {"legato, taken up in its upper half", {old, swell}, 0.68, 0.68},
        // The old key stopped 0.1 s before the new one began; its release still rings.
        {"after a short gap, taken up late", {reedyOldKey (0.05, 0.35, 0.1), swell}, 0.4, 0.72},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto notes = afterThePass (c.tones, 69, c.oldEnd, c.placed);
        ASSERT_EQ (notes.size(), 2u) << describe (notes);
        EXPECT_NEAR (startSec (notes[1]), 0.5, 0.035) << describe (notes);
        EXPECT_NEAR (endSec (notes[1]), 1.3, 1e-6) << "the end stays";
        EXPECT_NEAR (startSec (notes[0]), 0.05, 1e-6);
        EXPECT_LE (endSec (notes[0]), startSec (notes[1]) + 1e-6) << "the old note ends by the new one's start";
    }
}

TEST (OctaveLeapStarts, StartsTheEvenHarmonicsDoNotPlaceEarlierStay)
{
    const auto old = reedyOldKey (0.05, 0.7, 0.2);
    struct Case
    {
        const char* what;
        std::vector<synth::Tone> tones;
        int newKey;
        double placed;
    };
    const Case cases[] = {
        // Its even harmonics still far under the level they reach: the start is at its foot.
        {"a swell placed at its foot", {old, voice (69, 0.5, 0.8, 0.3, 0.25)}, 69, 0.52},
        // The even harmonics leap at the placed start: that is the new key's attack.
        {"an attack placed where it is", {old, voice (69, 0.74, 0.56, 0.3, 0.003)}, 69, 0.74},
        // A fifth up has partials of its own, the other start passes' to read.
        {"a leap of a fifth taken up late", {old, voice (64, 0.5, 0.8, 0.3, 0.25)}, 64, 0.74},
        // Nothing new sounds: the old key held on at its level, read an octave up from 0.74 s.
        {"an octave read over a held old key", {reedyOldKey (0.05, 1.25, 0.2)}, 69, 0.74},
        // The old key's own swell lifts its odd harmonics as much as its even ones.
        {"an octave read late in the old key's own swell", {reedyOldKey (0.05, 1.25, 0.6)}, 69, 0.55},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto notes = afterThePass (c.tones, c.newKey, c.placed, c.placed);
        ASSERT_EQ (notes.size(), 2u) << describe (notes);
        EXPECT_NEAR (startSec (notes[1]), c.placed, 1e-9) << describe (notes);
        EXPECT_NEAR (endSec (notes[0]), c.placed, 1e-9) << describe (notes);
        EXPECT_NEAR (endSec (notes[1]), 1.3, 1e-9) << describe (notes);
    }
}
