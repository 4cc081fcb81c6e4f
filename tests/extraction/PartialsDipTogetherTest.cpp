// A held voice played again at its key after a 30 ms rest, its new attack rising out of the old
// release with a fresh breath, is cut where it is played again; a held note that dips once as a
// whole with its breath dipping alike, and one where only half its partials dip over a burst of
// breath, stay whole.

#include "JobOnSamples.h"
#include "extraction/PartialsDipTogether.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace quillotone::extract;
using namespace jobtest;

namespace
{
    constexpr double kRate = 48000.0;
    constexpr double kTwoPi = 2.0 * juce::MathConstants<double>::pi;
    constexpr double kKey = 57.0;
    constexpr int kPartials = 6;
    constexpr double kFirst = 0.1, kAgain = 0.8, kEnd = 1.5;

    double hzOf (double midi) { return 440.0 * std::pow (2.0, (midi - 69.0) / 12.0); }

    // The voice from `from`, released at `to` (falling 60 dB over releaseSec) after a 20 ms
    // attack; gain (h, t) scales partial h (of level 1/h) t seconds after `from`.
    template <typename Gain>
    void addVoice (std::vector<float>& samples, double from, double to, double releaseSec, Gain gain, int phaseSeed)
    {
        juce::Random random (phaseSeed);
        double phase[kPartials];
        for (auto& p : phase)
            p = kTwoPi * random.nextDouble();
        const double f = hzOf (kKey);
        for (auto i = (size_t)(from * kRate); i < samples.size(); ++i)
        {
            const double t = (double)i / kRate - from;
            const double after = (double)i / kRate - to;
            if (after > releaseSec)
                break;
            const double envelope = std::min (1.0, t / 0.02) * (after > 0.0 ? std::pow (10.0, -3.0 * after / releaseSec) : 1.0);
            double v = 0.0;
            for (int h = 1; h <= kPartials; ++h)
                v += gain (h, t) / h * std::sin (kTwoPi * f * h * t + phase[h - 1]);
            samples[i] += (float)(0.2 * envelope * v);
        }
    }

    double steady (int, double) { return 1.0; }

    // White noise over [from, from + seconds), scaled by gain (t) at t seconds from `from`: a
    // breath or a bow's scrape.
    template <typename Gain>
    void addNoise (std::vector<float>& samples, double from, double seconds, Gain gain, int seed)
    {
        juce::Random random (seed);
        for (auto i = (size_t)(from * kRate); i < (size_t)((from + seconds) * kRate) && i < samples.size(); ++i)
            samples[i] += (float)(gain ((double)i / kRate - from) * (2.0 * random.nextDouble() - 1.0));
    }

    std::vector<ExtractedNote> afterThePass (const std::vector<float>& samples)
    {
        std::vector<ExtractedNote> notes{noteAt ((int)kKey, kFirst, kEnd)};
        splitNotesWherePartialsDipTogether (notes, samples.data(), (int64_t)samples.size(), kRate, 120.0, 0.0, 0.04);
        return notes;
    }
} // namespace

TEST (PartialsDipTogether, AVoicePlayedAgainUnderItsReleaseIsCutWhereItIsPlayedAgain)
{
    std::vector<float> samples ((size_t)(1.8 * kRate), 0.0f);
    addVoice (samples, kFirst, kAgain - 0.03, 0.15, steady, 1);
    addVoice (samples, kAgain, kEnd, 0.1, steady, 2);
    for (const double start : {kFirst, kAgain})
        addNoise (samples, start, 0.03, [] (double) { return 0.03; }, start > kFirst ? 4 : 3);
    addNoise (samples, kFirst, kEnd - kFirst, [] (double) { return 0.0005; }, 5);
    const auto notes = afterThePass (samples);
    ASSERT_EQ (notes.size(), 2u) << describe (notes);
    EXPECT_EQ (notes[0].midiNote, (int)kKey);
    EXPECT_EQ (notes[1].midiNote, (int)kKey);
    EXPECT_NEAR (startSec (notes[0]), kFirst, 1e-9);
    EXPECT_NEAR (startSec (notes[1]), kAgain, 0.03) << describe (notes);
    EXPECT_NEAR (endSec (notes[0]), startSec (notes[1]), 1e-9);
    EXPECT_NEAR (endSec (notes[1]), kEnd, 1e-9);
}

TEST (PartialsDipTogether, AHeldNoteWhosePartialsDipApartOrWhoseBreathDipsWithThemStaysWhole)
{
    // The whole voice and its breath dipping 12 dB once, over 60 ms, about kAgain.
    auto dip = [] (double t)
    {
        const double x = (t + kFirst - kAgain) / 0.03;
        return std::pow (10.0, -0.6 * std::exp (-x * x));
    };
    for (const int kind : {0, 1})
    {
        SCOPED_TRACE (kind == 0 ? "a dip of the whole voice and its breath" : "half the partials dipping over a breath");
        std::vector<float> samples ((size_t)(1.8 * kRate), 0.0f);
        if (kind == 0)
        {
            addVoice (samples, kFirst, kEnd, 0.1, [&] (int, double t) { return dip (t); }, 1);
            addNoise (samples, kFirst, kEnd - kFirst, [&] (double t) { return 0.0005 * dip (t); }, 5);
        }
        else
        {
            // Half the partials (the odd ones) dip as the whole voice did, the others hold: a
            // formant or a chorus moving through them, which no common envelope moves.
            addVoice (samples, kFirst, kEnd, 0.1, [&] (int h, double t) { return h % 2 == 1 ? dip (t) : 1.0; }, 1);
            addNoise (samples, kFirst, kEnd - kFirst, [] (double) { return 0.0005; }, 5);
            addNoise (samples, kAgain, 0.03, [] (double) { return 0.03; }, 4);
        }
        const auto notes = afterThePass (samples);
        ASSERT_EQ (notes.size(), 1u) << describe (notes);
        EXPECT_NEAR (endSec (notes[0]), kEnd, 1e-9);
    }
}
