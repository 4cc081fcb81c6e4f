// A slow ensemble voice's new key swelling in under the old one's release, taken up late after a
// short gap, starts where its harmonics' climb began; a key whose attack the frames placed, a
// change between touching notes, a key sounding under the old one all along, and a key after a
// rest, even a short one, stay where they were.

#include "extraction/KeyChangeClimbs.h"
#include "JobOnSamples.h"
#include "SyntheticAudio.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace quillotone::extract;

namespace
{
    constexpr double kRate = 48000.0;
    constexpr double kTwoPi = 2.0 * juce::MathConstants<double>::pi;
    constexpr double kTempo = 120.0; // half a second a beat

    // An ensemble's key: three voices detuned by 3 cents, `harmonics` harmonics at 1/h (six unless
    // told; one is a whistle's near-pure tone), its level climbing in a straight line over swellSec
    // from onset, fading over fadeSec after offset.
    void addKey (std::vector<float>& samples, int key, double onset, double offset, double swellSec, double fadeSec,
                 double level = 1.0, int harmonics = 6)
    {
        for (int v = 0; v < 3; ++v)
        {
            const double hz = synth::hzFromMidi (key + (v - 1) * 0.03);
            const auto end = std::min (samples.size(), (size_t)((offset + 5.0 * fadeSec) * kRate));
            for (auto i = (size_t)(onset * kRate); i < end; ++i)
            {
                const double t = (double)i / kRate;
                const double swell = std::min (1.0, (t - onset) / swellSec);
                const double fade = t < offset ? 1.0 : std::exp (-(t - offset) / fadeSec);
                double s = 0.0;
                for (int h = 1; h <= harmonics; ++h)
                    s += std::sin (kTwoPi * hz * h * (t - onset) + 0.7 * h * v) / h;
                samples[i] += (float)(0.05 * level * swell * fade * s);
            }
        }
    }

    std::vector<ExtractedNote> afterThePass (const std::vector<float>& samples, std::vector<ExtractedNote> notes)
    {
        startKeyChangesWhereTheNewKeysClimbBegan (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0,
                                                  0.04);
        return notes;
    }
} // namespace

TEST (KeyChangeClimbs, ANewKeyTakenUpLateAfterAGapStartsWhereItsClimbBegan)
{
    struct Case
    {
        const char* what;
        int first, second;
        double secondDownSec, secondSwellSec;
        double firstEndSec, placedSec; // where the frames ended the first note and started the second
        int harmonics = 6;
    };
    const Case cases[] = {
        {"a step up", 64, 67, 0.6, 0.25, 0.66, 0.70},
        {"a step down", 69, 67, 0.6, 0.25, 0.66, 0.70},
        {"a leap", 62, 71, 0.6, 0.3, 0.64, 0.71},
        // The period lost for longer in the crossfade: 130 ms between the pieces.
        {"a step up after a longer gap", 64, 67, 0.6, 0.25, 0.56, 0.69},
        // A whistle's near-pure low tone a whole tone away: the old key's fundamental lies about two
        // bins from the new one's, where it would fill a span widened to whole bins and flatten
        // the new key's climb.
        {"a low pure tone a step down", 56, 54, 0.6, 0.3, 0.67, 0.70, 1},
        {"a low pure tone a step up", 53, 55, 0.6, 0.2, 0.67, 0.70, 1},
        {"a lower pure tone a step down", 50, 48, 0.6, 0.12, 0.67, 0.70, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<float> samples ((size_t)(1.8 * kRate), 0.0f);
        addKey (samples, c.first, 0.1, c.secondDownSec, 0.05, 0.12, 1.0, c.harmonics);
        addKey (samples, c.second, c.secondDownSec, 1.5, c.secondSwellSec, 0.05, 1.0, c.harmonics);
        const auto notes = afterThePass (
            samples, {jobtest::noteAt (c.first, 0.1, c.firstEndSec), jobtest::noteAt (c.second, c.placedSec, 1.5)});
        // Within the scoring's onset tolerance of the key-down, and earlier than placed.
        jobtest::expectKeyChangeStartMovedBack (notes, c.first, c.second, c.secondDownSec, 0.05, c.placedSec);
    }
}

TEST (KeyChangeClimbs, StartsPlacedAtAnAttackTouchingNotesAndKeysSoundingAlreadyStay)
{
    struct Case
    {
        const char* what;
        double secondSwellSec; // the second key (67) goes down at 0.6 s
        double heldLevel;      // it sounds under the first key from 0.1 s at this level (0: not)
        double firstUpSec;     // the first key (64) goes up here, fading over 120 ms
        double firstEndSec, placedSec;
    };
    const Case cases[] = {
        // An instant attack after a short gap, where the frames put it.
        {"an attack placed right", 0.003, 0.0, 0.6, 0.56, 0.6},
        // The same late swell, but the notes touch: the passes before placed that cut.
        {"touching notes", 0.25, 0.0, 0.6, 0.70, 0.70},
        // The second key sounding under the first all along barely climbs at its key-down.
        {"a key sounding already", 0.25, 0.8, 0.6, 0.66, 0.70},
        // A rest longer than a crossfade: the start stays.
        {"after a rest", 0.003, 0.0, 0.4, 0.42, 0.6},
        // A slow swell taken up late after a short rest: silence, not a release, fills the gap.
        {"a swell after a short rest", 0.25, 0.0, 0.45, 0.52, 0.65},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<float> samples ((size_t)(1.8 * kRate), 0.0f);
        addKey (samples, 64, 0.1, c.firstUpSec, 0.05, c.firstUpSec < 0.6 ? 0.005 : 0.12);
        addKey (samples, 67, 0.6, 1.5, c.secondSwellSec, 0.05);
        if (c.heldLevel > 0.0)
            addKey (samples, 67, 0.1, 0.6, 0.05, 0.05, c.heldLevel);
        const auto notes =
            afterThePass (samples, {jobtest::noteAt (64, 0.1, c.firstEndSec), jobtest::noteAt (67, c.placedSec, 1.5)});
        ASSERT_EQ (notes.size(), 2u);
        EXPECT_NEAR (jobtest::startSec (notes[1]), c.placedSec, 1e-9);
        EXPECT_NEAR (jobtest::endSec (notes[0]), c.firstEndSec, 1e-9);
    }
}
