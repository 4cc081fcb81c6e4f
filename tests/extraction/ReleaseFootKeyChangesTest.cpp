// A near-pure voice's legato key change, the new key silent for its first few tens of milliseconds
// while the old key's release falls on alone, found at the release's foot, starts nearer its
// key-down; an attack placed where the frames saw it, a crossfade, a voice rich in harmonics, a
// repeat of the old key and a key after a rest stay where they were.

#include "extraction/ReleaseFootKeyChanges.h"
#include "JobOnSamples.h"
#include "SyntheticAudio.h"

#include <gtest/gtest.h>

using namespace quillotone::extract;

namespace
{
    constexpr double kRate = 48000.0;
    constexpr double kTempo = 120.0; // half a second a beat
    // The scoring's onset tolerance.
    constexpr double kOnsetTolerance = 0.05;

    std::vector<ExtractedNote> afterThePass (const std::vector<float>& samples, std::vector<ExtractedNote> notes)
    {
        startPureKeyChangesFoundAtAReleaseFootEarlier (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo,
                                                       0.0, 0.04);
        return notes;
    }

    // Where the level over 10 ms windows, every 5 ms from fromSec to toSec, is lowest: the foot the
    // passes before start such a note at.
    double lowestLevelSec (const std::vector<float>& samples, double fromSec, double toSec)
    {
        double best = fromSec, lowest = 1e300;
        for (double t = fromSec; t <= toSec + 1e-9; t += 0.005)
        {
            const auto a = (size_t)std::llround (t * kRate) - 240;
            double sum = 0.0;
            for (size_t i = a; i < a + 480; ++i)
                sum += (double)samples[i] * samples[i];
            if (sum < lowest)
            {
                lowest = sum;
                best = t;
            }
        }
        return best;
    }
} // namespace

TEST (ReleaseFootKeyChanges, APureKeyChangeWhoseNewKeyStaysSilentUnderTheReleaseStartsNearerItsKeyDown)
{
    struct Case
    {
        const char* what;
        int first, second;
        double firstUpSec;        // the second key goes down at 0.6 s
        double silentSec;         // how long the second key stays silent after its key-down
        double swellSec, fadeSec; // the second key's swell, the first key's fade after its key-up
    };
    const Case cases[] = {
        {"a semitone down, silent 50 ms", 65, 64, 0.6, 0.05, 0.08, 0.03},
        {"a whole tone up, silent 40 ms, a slower fade", 62, 64, 0.6, 0.04, 0.1, 0.04},
        {"a fourth down after a short gap, silent 55 ms", 72, 67, 0.585, 0.055, 0.08, 0.03},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<float> samples ((size_t)(1.8 * kRate), 0.0f);
        synth::addVibratoKey (samples, c.first, 0.1, c.firstUpSec, 0.05, c.fadeSec, 0.3, 6.0);
        synth::addVibratoKey (samples, c.second, 0.6 + c.silentSec, 1.5, c.swellSec, 0.05, 0.3, 6.0);
        const double foot = lowestLevelSec (samples, 0.6, 0.6 + 2.0 * c.silentSec);
        // Found at the foot, later than the scoring takes for the key-down.
        ASSERT_GT (foot - 0.6, kOnsetTolerance);
        const auto notes = afterThePass (
            samples, {jobtest::noteAt (c.first, 0.1, c.firstUpSec + 0.01), jobtest::noteAt (c.second, foot, 1.5)});
        ASSERT_EQ (notes.size(), 2u);
        EXPECT_NEAR (jobtest::startSec (notes[1]), 0.6, kOnsetTolerance) << jobtest::describe (notes);
        // Never back past where the release began.
        EXPECT_GT (jobtest::startSec (notes[1]), c.firstUpSec);
        EXPECT_LE (notes[0].startBeat + notes[0].lengthBeats, notes[1].startBeat + 1e-9);
        EXPECT_NEAR (jobtest::startSec (notes[0]), 0.1, 1e-9);
        EXPECT_NEAR (jobtest::endSec (notes[1]), 1.5, 1e-9);
        EXPECT_EQ (notes[1].midiNote, c.second);
    }
}

TEST (ReleaseFootKeyChanges, AttacksCrossfadesRichVoicesRepeatsAndKeysAfterARestStay)
{
    struct Case
    {
        const char* what;
        int second;       // the first key is 67, up at firstUpSec
        double silentSec; // the second key, down at 0.6 s, silent this long
        double swellSec;
        bool rich; // both keys of six harmonics at 1/h rather than near pure
        double firstUpSec, firstEndSec, placedSec;
    };
    const Case cases[] = {
        // The new key, silent under the release as well, then struck at once, where the frames put it.
        {"an attack placed right", 64, 0.05, 0.003, false, 0.6, 0.61, 0.65},
        // The new key swelling in from its key-down under the old key's release: a shallow dip.
        {"a crossfade", 64, 0.0, 0.05, false, 0.6, 0.62, 0.64},
        // The same silent key change in a voice rich in harmonics, whose keys sound from their key-down.
        {"a voice rich in harmonics", 64, 0.05, 0.08, true, 0.6, 0.61, 0.65},
        // The same key again: the pass looks at key changes only.
        {"a repeat", 67, 0.05, 0.08, false, 0.6, 0.61, 0.65},
        // A rest longer than a crossfade: the level placed the start.
        {"after a rest", 64, 0.05, 0.08, false, 0.35, 0.36, 0.65},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<float> samples ((size_t)(1.8 * kRate), 0.0f);
        if (c.rich)
        {
            synth::addSwellingKey (samples, 67, 0.1, c.firstUpSec, 0.05, 0.03, 2.0);
            synth::addSwellingKey (samples, c.second, 0.6 + c.silentSec, 1.5, c.swellSec, 0.05, 2.0);
        }
        else
        {
            synth::addVibratoKey (samples, 67, 0.1, c.firstUpSec, 0.05, 0.03, 0.3, 6.0);
            synth::addVibratoKey (samples, c.second, 0.6 + c.silentSec, 1.5, c.swellSec, 0.05, 0.3, 6.0);
        }
        const auto before = std::vector<ExtractedNote>{jobtest::noteAt (67, 0.1, c.firstEndSec),
                                                       jobtest::noteAt (c.second, c.placedSec, 1.5)};
        jobtest::expectNotesUnchanged (afterThePass (samples, before), before);
    }
}

TEST (ReleaseFootKeyChanges, ASilentKeyChangeInAVoiceWhoseOtherKeyChangesCrossfadeStays)
{
    // Five key changes every 0.3 s from 0.4 s; only the one at 1.0 s is silent under the release,
    // the others swell in from their key-down, where the frames placed them. One in five found at
    // a foot is chance, not the voice.
    const int keys[] = {67, 65, 64, 62, 60, 62};
    std::vector<float> samples ((size_t)(2.4 * kRate), 0.0f);
    for (int k = 0; k < 6; ++k)
    {
        const double down = 0.1 + 0.3 * k, silent = k == 3 ? 0.05 : 0.0;
        synth::addVibratoKey (samples, keys[k], down + silent, down + 0.3, k == 3 ? 0.08 : 0.05, 0.03, 0.3, 6.0);
    }
    std::vector<ExtractedNote> before;
    for (int k = 0; k < 6; ++k)
    {
        const double down = 0.1 + 0.3 * k;
        const double placed = k == 3 ? lowestLevelSec (samples, down, down + 0.1) : (k == 0 ? down : down + 0.01);
        before.push_back (jobtest::noteAt (keys[k], placed, down + 0.3));
    }
    // The silent key change found late, as in a voice whose every key change is silent.
    ASSERT_GT (jobtest::startSec (before[3]) - 1.0, kOnsetTolerance);
    jobtest::expectNotesUnchanged (afterThePass (samples, before), before);
}
