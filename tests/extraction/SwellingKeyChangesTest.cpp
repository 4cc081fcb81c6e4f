// A bowed legato key change, the new key swelling in over a quarter second above the bow's hiss
// while the old key fades, taken up partway up the swell, starts near the key-down; an attack
// placed where the frames saw it, a key rising out of silence, a swell of both keys together and
// a repeat of the old key stay where they were.

#include "extraction/SwellingKeyChanges.h"
#include "JobOnSamples.h"
#include "SyntheticAudio.h"

#include <gtest/gtest.h>

using namespace quillotone::extract;

namespace
{
    constexpr double kRate = 48000.0;
    constexpr double kTempo = 120.0; // half a second a beat

    std::vector<ExtractedNote> afterThePass (const std::vector<float>& samples, std::vector<ExtractedNote> notes)
    {
        startKeyChangesPlacedPartwayUpTheirSwell (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0,
                                                  0.04);
        return notes;
    }
} // namespace

TEST (SwellingKeyChanges, ABowedKeyChangeTakenUpPartwayUpItsSwellStartsNearTheKeyDown)
{
    struct Case
    {
        const char* what;
        int first, second;
        double swellSec, fadeSec; // the second key's swell from 0.6 s, the first key's fade after 0.6 s
        double firstEndSec, placedSec;
    };
    const Case cases[] = {
        // Taken up 55-70 ms late, outside the scoring's onset tolerance.
        {"a whole tone up, touching", 64, 66, 0.25, 0.08, 0.66, 0.66},
        {"a whole tone down, after a gap", 66, 64, 0.25, 0.08, 0.62, 0.66},
        {"a semitone up, slower fade", 60, 61, 0.25, 0.15, 0.655, 0.655},
        {"a major third up", 60, 64, 0.25, 0.08, 0.66, 0.66},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<float> samples ((size_t)(1.8 * kRate), 0.0f);
        synth::addSwellingKey (samples, c.first, 0.1, 0.6, 0.1, c.fadeSec);
        synth::addSwellingKey (samples, c.second, 0.6, 1.5, c.swellSec, 0.05, 1.0, 2.0);
        synth::addNoise (samples, 0.003, 0.1, 1.6);
        const auto notes = afterThePass (
            samples, {jobtest::noteAt (c.first, 0.1, c.firstEndSec), jobtest::noteAt (c.second, c.placedSec, 1.5)});
        // Within the scoring's onset tolerance of the key-down, and earlier than placed.
        jobtest::expectKeyChangeStartMovedBack (notes, c.first, c.second, 0.6, 0.04, c.placedSec);
    }
}

TEST (SwellingKeyChanges, AttacksPlacedRightKeysOutOfSilenceSwellsOfBothKeysAndRepeatsStay)
{
    struct Case
    {
        const char* what;
        int second;             // the first key is 64, held to 0.6 s
        double swellSec;        // the second key's, from 0.6 s
        double noiseRms;        // the bow's hiss
        double firstSwellDb;    // the first key swelling by this much from 0.55 s to 0.75 s (0: not)
        double placedSec;
    };
    const Case cases[] = {
        // A quick attack, where the frames put it: the window still fills after the start.
        {"an attack placed right", 67, 0.01, 0.002, 0.0, 0.6},
        // No hiss under it: the new key's sum falls on back into silence, no foot a swell stands on.
        {"a key out of silence", 67, 0.25, 0.0, 0.0, 0.66},
        // Both keys' bins swell together: the bow's pressure, not the new key's climb.
        {"both keys swelling", 67, 0.25, 0.002, 12.0, 0.66},
        // The same key again: no clear harmonics of its own.
        {"a repeat", 64, 0.25, 0.002, 0.0, 0.66},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<float> samples ((size_t)(1.8 * kRate), 0.0f);
        synth::addSwellingKey (samples, 64, 0.1, 0.6, 0.1, 0.3);
        if (c.firstSwellDb > 0.0)
            synth::addSwellingKey (samples, 64, 0.55, 0.6, 0.2, 0.3, std::pow (10.0, c.firstSwellDb / 20.0));
        synth::addSwellingKey (samples, c.second, 0.6, 1.5, c.swellSec, 0.05, 1.0, 2.0);
        if (c.noiseRms > 0.0)
            synth::addNoise (samples, c.noiseRms, 0.1, 1.6);
        const auto before = std::vector<ExtractedNote> {jobtest::noteAt (64, 0.1, c.placedSec),
                                                        jobtest::noteAt (c.second, c.placedSec, 1.5)};
        jobtest::expectNotesUnchanged (afterThePass (samples, before), before);
    }
}
