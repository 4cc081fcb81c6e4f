// A beating two-layer voice's new key, led at its attack and then sunk in a beat under the old
// key's ringing release, so that the frames took it up late, starts at its attack; a start the
// level shows, a key that never leads the old one and a key the old one rises with stay put.

#include "extraction/KeyChangeLeads.h"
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

    // A calliope-like key: two layers 0.3 semitones apart (they beat a few times a second), six
    // harmonics at 1/h, a 10 ms attack from onset, a release of fadeSec after offset.
    void addKey (std::vector<float>& samples, double key, double onset, double offset, double fadeSec,
                 double level = 1.0)
    {
        for (int v = 0; v < 2; ++v)
        {
            const double hz = synth::hzFromMidi (key + 0.3 * v);
            const auto end = std::min (samples.size(), (size_t)((offset + 6.0 * fadeSec) * kRate));
            for (auto i = (size_t)(onset * kRate); i < end; ++i)
            {
                const double t = (double)i / kRate;
                const double attack = std::min (1.0, (t - onset) / 0.01);
                const double fade = t < offset ? 1.0 : std::exp (-(t - offset) / fadeSec);
                double s = 0.0;
                for (int h = 1; h <= 6; ++h)
                    s += std::sin (kTwoPi * hz * h * (t - onset) + 0.9 * h * v) / h;
                samples[i] += (float)(0.05 * level * attack * fade * s);
            }
        }
    }

    std::vector<ExtractedNote> afterThePass (const std::vector<float>& samples, std::vector<ExtractedNote> notes)
    {
        startKeyChangesWhereTheNewKeyFirstLed (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0);
        return notes;
    }
} // namespace

TEST (KeyChangeLeads, ANewKeyTakenUpLateUnderTheOldKeysReleaseStartsAtItsAttack)
{
    struct Case
    {
        const char* what;
        int first, second;
        double placedSec; // where the frames ended the first note and started the second
    };
    const Case cases[] = {
        {"a fourth up", 60, 65, 1.13},
        {"a step down", 64, 62, 1.10},
        {"a step up", 67, 69, 1.12},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<float> samples ((size_t)(2.0 * kRate), 0.0f);
        // The old key released at 0.95 rings on, at times louder than the new one in its beats.
        addKey (samples, c.first, 0.3, 0.95, 0.3);
        addKey (samples, c.second, 1.0, 1.6, 0.05, 1.2);
        const auto notes = afterThePass (
            samples, {jobtest::noteAt (c.first, 0.3, c.placedSec - 0.03), jobtest::noteAt (c.second, c.placedSec, 1.6)});
        ASSERT_EQ (notes.size(), 2u);
        EXPECT_NEAR (jobtest::startSec (notes[1]), 1.0, 0.03);
        EXPECT_LE (notes[0].startBeat + notes[0].lengthBeats, notes[1].startBeat + 1e-9);
        EXPECT_EQ (notes[1].midiNote, c.second);
    }
}

TEST (KeyChangeLeads, AStartTheLevelShowsStaysWhereItWasPlaced)
{
    // A rest-free change whose new key comes in loud at the placed start: its own attack.
    std::vector<float> samples ((size_t)(2.0 * kRate), 0.0f);
    addKey (samples, 60, 0.3, 1.1, 0.05);
    addKey (samples, 65, 1.15, 1.6, 0.05, 1.5);
    // A faint trace of the new key earlier, as a partial of a neighbour's might show.
    addKey (samples, 65, 1.0, 1.15, 0.01, 0.05);
    const auto notes = afterThePass (samples, {jobtest::noteAt (60, 0.3, 1.12), jobtest::noteAt (65, 1.15, 1.6)});
    ASSERT_EQ (notes.size(), 2u);
    EXPECT_NEAR (jobtest::startSec (notes[1]), 1.15, 1e-6);
    EXPECT_NEAR (jobtest::endSec (notes[0]), 1.12, 1e-6);
}

TEST (KeyChangeLeads, AKeyThatNeverLeadsTheOldOneOrRisesWithItStaysPut)
{
    {
        SCOPED_TRACE ("a faint rise under a loud old key");
        std::vector<float> samples ((size_t)(2.0 * kRate), 0.0f);
        addKey (samples, 60, 0.3, 1.4, 0.4);
        addKey (samples, 65, 1.0, 1.6, 0.05, 0.1);
        const auto notes = afterThePass (samples, {jobtest::noteAt (60, 0.3, 1.1), jobtest::noteAt (65, 1.13, 1.6)});
        ASSERT_EQ (notes.size(), 2u);
        EXPECT_NEAR (jobtest::startSec (notes[1]), 1.13, 1e-6);
    }
    {
        SCOPED_TRACE ("the old key replayed with the new one");
        std::vector<float> samples ((size_t)(2.0 * kRate), 0.0f);
        addKey (samples, 60, 0.3, 0.95, 0.05);
        addKey (samples, 60, 1.0, 1.6, 0.3, 1.2);
        addKey (samples, 65, 1.0, 1.6, 0.05, 0.8);
        const auto notes = afterThePass (samples, {jobtest::noteAt (60, 0.3, 1.1), jobtest::noteAt (65, 1.13, 1.6)});
        ASSERT_EQ (notes.size(), 2u);
        EXPECT_NEAR (jobtest::startSec (notes[1]), 1.13, 1e-6);
    }
}
