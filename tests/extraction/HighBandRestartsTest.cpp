// A held voice played again at its key, or at another, while it releases, whose new note starts
// with a burst of noise and holds a brighter high band than the release did, is cut at the burst
// and the part after takes the key the whole-note pitch rules read in it; so is a pluck struck
// again over its dying ring, whose burst falls straight back. A held note with a click in its
// breath, one that brightens through its own attack, or one whose breath noise wavers stays whole,
// as does a ring with a tick in it.

#include "JobOnSamples.h"
#include "extraction/HighBandRestarts.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace quillotone::extract;
using namespace jobtest;

namespace
{
    constexpr double kRate = 48000.0;
    constexpr double kTwoPi = 2.0 * juce::MathConstants<double>::pi;

    double hzOf (double midi) { return 440.0 * std::pow (2.0, (midi - 69.0) / 12.0); }

    // A voice of five harmonics (all under 2 kHz) over [from, to), ramped in over attackSec.
    void addVoice (std::vector<float>& samples, double key, double from, double to, double attackSec, double amplitude)
    {
        const double f = hzOf (key);
        for (auto i = (size_t)(from * kRate); i < (size_t)(to * kRate) && i < samples.size(); ++i)
        {
            const double t = (double)i / kRate - from;
            const double envelope = amplitude * std::min ({1.0, t / attackSec, (to - from - t) / 0.02});
            double v = 0.0;
            for (int h = 1; h <= 5; ++h)
                v += std::sin (kTwoPi * f * h * t) / h;
            samples[i] += (float)(envelope * v);
        }
    }

    // Noise over [from, from + seconds) at amplitude, shaped by shape (0..1 over its span).
    template <typename Shape>
    void addNoise (std::vector<float>& samples, double from, double seconds, double amplitude, Shape shape, int seed)
    {
        juce::Random random (seed);
        for (auto i = (size_t)(from * kRate); i < (size_t)((from + seconds) * kRate) && i < samples.size(); ++i)
            samples[i] += (float)(amplitude * shape (((double)i / kRate - from) / seconds) * (2.0 * random.nextDouble() - 1.0));
    }

    std::vector<ExtractedNote> afterThePass (const std::vector<float>& samples, ExtractedNote note)
    {
        std::vector<ExtractedNote> notes{std::move (note)};
        splitNotesAtHighBandRestarts (notes, samples.data(), (int64_t)samples.size(), kRate, 120.0, 0.0, 0.04);
        return notes;
    }
} // namespace

TEST (HighBandRestarts, AHeldVoicePlayedAgainWithABurstAtItsStartIsCutThere)
{
    struct Case
    {
        const char* what;
        double second;     // the key played again
        double releaseSec; // how long the first note sounds on under the second
    };
    const Case cases[] = {{"the same key", 57.0, 0.25}, {"a fourth up", 62.0, 0.06}};
    constexpr double kFirst = 0.1, kAgain = 0.7, kEnd = 1.4;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<float> samples ((size_t)(1.6 * kRate), 0.0f);
        // The first note releases under the second's slow attack; the second starts with a 30 ms
        // burst and keeps a faint breath after it.
        addVoice (samples, 57.0, kFirst, kAgain + c.releaseSec, 0.15, 0.3);
        addVoice (samples, c.second, kAgain, kEnd, 0.2, 0.3);
        addNoise (samples, kAgain, 0.03, 0.05, [] (double) { return 1.0; }, 1);
        addNoise (samples, kAgain + 0.03, kEnd - kAgain - 0.03, 0.004, [] (double) { return 1.0; }, 2);
        const auto notes = afterThePass (samples, noteAt (57, kFirst, kEnd));
        if (notes.size() != 2u)
        {
            ADD_FAILURE() << "not cut in two: " << describe (notes);
            continue;
        }
        EXPECT_EQ (notes[0].midiNote, 57);
        EXPECT_NEAR (startSec (notes[0]), kFirst, 1e-9);
        EXPECT_NEAR (startSec (notes[1]), kAgain, 0.015) << describe (notes);
        EXPECT_NEAR (endSec (notes[0]), startSec (notes[1]), 1e-9);
        EXPECT_EQ (notes[1].midiNote, (int)c.second) << describe (notes);
        EXPECT_NEAR (endSec (notes[1]), kEnd, 1e-9);
    }
}

TEST (HighBandRestarts, AHeldNoteWhoseHighBandOnlySwingsStaysWhole)
{
    struct Case
    {
        const char* what;
        int kind;
    };
    // 0: a click in the breath that falls straight back; 1: a breath that swells in through the
    // note's own attack; 2: a breath wavering by 12 dB at 4 Hz all along; 3: no breath, the level
    // swelling 8 dB in 40 ms five times a second (the swells' edges splatter far under hearing).
    const Case cases[] = {{"a click in its breath", 0}, {"brightening through its attack", 1}, {"a wavering breath", 2},
                          {"a tremolo with no breath", 3}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<float> samples ((size_t)(1.6 * kRate), 0.0f);
        addVoice (samples, 57.0, 0.1, 1.4, 0.05, 0.3);
        if (c.kind == 0)
        {
            addNoise (samples, 0.1, 1.3, 0.002, [] (double) { return 1.0; }, 3);
            addNoise (samples, 0.7, 0.004, 0.1, [] (double) { return 1.0; }, 4);
        }
        else if (c.kind == 1)
            addNoise (samples, 0.1, 1.3, 0.01, [] (double x) { return std::min (1.0, std::pow (x * 1.3 / 0.15, 3.0)); }, 5);
        else if (c.kind == 2)
            addNoise (samples, 0.1, 1.3, 0.01,
                      [] (double x) { return std::pow (10.0, -0.3 * (1.0 - std::cos (kTwoPi * 4.0 * x * 1.3))); }, 6);
        else
            for (size_t i = 0; i < samples.size(); ++i)
            {
                const double phase = std::fmod ((double)i / kRate, 0.2);
                const double db = phase < 0.04 ? -8.0 + 8.0 * phase / 0.04 : -8.0 * (phase - 0.04) / 0.16;
                samples[i] *= (float)std::pow (10.0, db / 20.0);
            }
        const auto notes = afterThePass (samples, noteAt (57, 0.1, 1.4));
        ASSERT_EQ (notes.size(), 1u) << describe (notes);
        EXPECT_EQ (notes[0].midiNote, 57);
        EXPECT_NEAR (endSec (notes[0]), 1.4, 1e-9);
    }
}

TEST (HighBandRestarts, APluckStruckAgainOverItsDyingRingIsCutThere)
{
    // A pluck of 30 partials (falling as 1/h^2) rings away; at 0.7 s the key is plucked again, darker (its five lowest
    // partials only, the level climbing some 6 dB), with a 15 ms burst of noise that falls
    // straight back: the high band holds no more after it than the ring did. A ring with the same
    // burst but no new stroke, and a held voice whose level climbs with the burst, stay whole.
    struct Case
    {
        const char* what;
        bool ringing;   // the first note rings away (else it is held at one level)
        double restrike; // the new stroke's five partials against the ring's at 0.7 s
        int expected;
    };
    const Case cases[] = {{"plucked again", true, 2.0, 2}, {"a tick in the ring", true, 0.0, 1},
                          {"a held voice swelling with a tick", false, 2.0, 1}};
    constexpr double kFirst = 0.1, kAgain = 0.7, kEnd = 1.4;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<float> samples ((size_t)(1.6 * kRate), 0.0f);
        const double f = hzOf (57.0);
        const double atAgain = c.ringing ? std::exp (-(kAgain - kFirst) / 0.3) : 1.0;
        for (auto i = (size_t)(kFirst * kRate); i < (size_t)(kEnd * kRate); ++i)
        {
            const double t = (double)i / kRate - kFirst;
            const double ring = 0.3 * std::min (1.0, t / 0.003) * (c.ringing ? std::exp (-t / 0.3) : 1.0);
            double v = 0.0;
            for (int h = 1; h <= 30; ++h)
                v += ring * std::sin (kTwoPi * f * h * t + 0.4 * h) / (h * h);
            if (t >= kAgain - kFirst)
            {
                const double tau = t - (kAgain - kFirst);
                const double stroke = c.restrike * 0.3 * atAgain * std::min (1.0, tau / 0.003)
                                      * (c.ringing ? std::exp (-tau / 0.3) : 1.0);
                for (int h = 1; h <= 5; ++h)
                    v += stroke * std::sin (kTwoPi * f * h * tau + 1.1 * h) / (h * h);
            }
            samples[i] += (float)v;
        }
        addNoise (samples, kAgain, 0.015, 0.3 * atAgain, [] (double) { return 1.0; }, 7);
        const auto notes = afterThePass (samples, noteAt (57, kFirst, kEnd));
        ASSERT_EQ ((int)notes.size(), c.expected) << describe (notes);
        EXPECT_EQ (notes[0].midiNote, 57);
        EXPECT_NEAR (startSec (notes[0]), kFirst, 1e-9);
        EXPECT_NEAR (endSec (notes.back()), kEnd, 1e-9);
        if (c.expected == 2)
        {
            EXPECT_NEAR (startSec (notes[1]), kAgain, 0.015) << describe (notes);
            EXPECT_NEAR (endSec (notes[0]), startSec (notes[1]), 1e-9);
            EXPECT_EQ (notes[1].midiNote, 57);
        }
    }
}
