// A slow voice's new key that had risen level with the old one before the frames took it up
// starts where its climb was half made; a start placed at an attack, a key still far under the old
// one at its placed start, and a key that makes most of its climb after its placed start stay.

#include "extraction/RisenKeyStarts.h"
#include "JobOnSamples.h"
#include "SyntheticAudio.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace quillotone::extract;

namespace
{
    constexpr double kRate = 48000.0;
    constexpr double kTwoPi = 2.0 * juce::MathConstants<double>::pi;

    // An ensemble's key: three voices 3 cents apart, six harmonics at 1/h, its level climbing in a
    // straight line over swellSec from onset (or, given swellDbPerSec, from 40 dB under its full
    // level at that many dB a second), fading over fadeSec after offset.
    void addKey (std::vector<float>& samples, int key, double onset, double offset, double swellSec, double fadeSec,
                 double level = 1.0, double swellDbPerSec = 0.0)
    {
        for (int v = 0; v < 3; ++v)
        {
            const double hz = synth::hzFromMidi (key + (v - 1) * 0.03);
            const auto end = std::min (samples.size(), (size_t)((offset + 6.0 * fadeSec) * kRate));
            for (auto i = (size_t)(onset * kRate); i < end; ++i)
            {
                const double t = (double)i / kRate;
                const double swell =
                    std::min (1.0, swellDbPerSec > 0.0 ? std::pow (10.0, (swellDbPerSec * (t - onset) - 40.0) / 20.0)
                                                       : (t - onset) / swellSec);
                const double fade = t < offset ? 1.0 : std::exp (-(t - offset) / fadeSec);
                double s = 0.0;
                for (int h = 1; h <= 6; ++h)
                    s += std::sin (kTwoPi * hz * h * (t - onset) + 0.7 * h * v) / h;
                samples[i] += (float)(0.05 * level * swell * fade * s);
            }
        }
    }

    // A room's hiss about 45 dB under the keys, which the new key's climb starts from.
    void addHiss (std::vector<float>& samples)
    {
        std::mt19937 random (7);
        std::normal_distribution<float> noise (0.0f, 0.0008f);
        for (auto& s : samples)
            s += noise (random);
    }

    std::vector<ExtractedNote> afterThePass (const std::vector<float>& samples, std::vector<ExtractedNote> notes)
    {
        startKeyChangesWhereARisenKeyWasTakenUpLate (notes, samples.data(), (int64_t)samples.size(), kRate, 120.0, 0.0,
                                                     0.04);
        return notes;
    }
} // namespace

TEST (RisenKeyStarts, AKeyThatHadRisenBeforeTheFramesTookItUpStartsWhereItsClimbWasHalfMade)
{
    struct Case
    {
        const char* what;
        int first, second;
        double swellSec, fadeSec; // the second key's swell, the first key's release, both from 0.6 s
        double firstEndSec, placedSec;
    };
    const Case cases[] = {
        {"touching notes, a step up", 64, 67, 0.12, 0.15, 0.66, 0.66},
        {"touching notes, a step down", 69, 67, 0.12, 0.15, 0.66, 0.66},
        {"after a gap where the period was lost", 64, 67, 0.12, 0.15, 0.63, 0.66},
        {"a leap", 60, 69, 0.1, 0.12, 0.66, 0.66},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<float> samples ((size_t)(1.8 * kRate), 0.0f);
        addKey (samples, c.first, 0.1, 0.6, 0.05, c.fadeSec);
        addKey (samples, c.second, 0.6, 1.5, c.swellSec, 0.05);
        addHiss (samples);
        const auto notes = afterThePass (
            samples, {jobtest::noteAt (c.first, 0.1, c.firstEndSec), jobtest::noteAt (c.second, c.placedSec, 1.5)});
        jobtest::expectKeyChangeStartMovedBack (notes, c.first, c.second, 0.6, 0.05, c.placedSec);
    }
}

TEST (RisenKeyStarts, AttacksKeysFarUnderTheOldOneAndKeysStillToClimbStay)
{
    struct Case
    {
        const char* what;
        double downSec, swellSec, level, swellDbPerSec; // the second key (67)
        double fadeSec, firstLevel;                     // the first key (64), up at 0.6 s
        double placedSec;
    };
    const Case cases[] = {
        // An instant attack under the old key's release, where the frames placed it.
        {"an attack", 0.66, 0.003, 1.0, 0.0, 0.15, 1.0, 0.66},
        // A soft key coming in under a loud one's long release: the old key stays far over it.
        {"a key far under the old one", 0.6, 0.12, 0.15, 0.0, 0.6, 1.0, 0.66},
        // A swell climbing 150 dB a second, caught 25 dB under its full level: it makes most of
        // its climb after the placed start.
        {"a key still to climb", 0.6, 0.0, 1.0, 150.0, 0.01, 1.0, 0.7},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<float> samples ((size_t)(1.8 * kRate), 0.0f);
        addKey (samples, 64, 0.1, 0.6, 0.05, c.fadeSec, c.firstLevel);
        addKey (samples, 67, c.downSec, 1.5, c.swellSec, 0.05, c.level, c.swellDbPerSec);
        addHiss (samples);
        const std::vector<ExtractedNote> before{jobtest::noteAt (64, 0.1, c.placedSec),
                                                jobtest::noteAt (67, c.placedSec, 1.5)};
        jobtest::expectNotesUnchanged (afterThePass (samples, before), before);
    }
}
