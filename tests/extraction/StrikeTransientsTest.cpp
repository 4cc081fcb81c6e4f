// The click track of a struck voice: a mallet's click under a loud ring stands out however little
// it adds to the ring's energy, while the ring's own fast decay and its beating partials do not.

#include "extraction/StrikeTransients.h"

#include "StruckStrokes.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

using namespace quillotone::extract;

namespace
{
    constexpr double kRate = struck::kRate;

    // A bright ring from 0.2 s, fast-decaying and beating, over a quiet room; a click of
    // clickLevel (peak) at each of clicks.
    std::vector<float> ringWithClicks (const std::vector<double>& clicks, float clickLevel, double decaySec)
    {
        std::vector<float> samples ((size_t)(1.5 * kRate), 0.0f);
        juce::Random random (3);
        for (auto& s : samples)
            s += 0.002f * (random.nextFloat() * 2.0f - 1.0f);
        struck::addStroke (samples, 69.0, 0.2, {{1.0, 0.3}, {2.0, 0.1}, {5.4, 0.08}, {9.8, 0.06}, {15.1, 0.05}}, decaySec, 11.0, 0.7);
        for (const double at : clicks)
            for (auto i = (size_t)(at * kRate); i < (size_t)((at + 0.003) * kRate); ++i)
                samples[i] += clickLevel * (random.nextFloat() * 2.0f - 1.0f);
        return samples;
    }
} // namespace

TEST (StrikeTransients, ASmallClickUnderARingStandsOutAndTheRingsDecayAndBeatsDoNot)
{
    for (const double decaySec : {0.15, 1.0})
    {
        SCOPED_TRACE (decaySec);
        const std::vector<double> clicks = {0.55, 0.9};
        const auto samples = ringWithClicks (clicks, 0.02f, decaySec);
        const StrikeTransients track (samples.data(), (int64_t)samples.size(), kRate);
        for (const double at : clicks)
            EXPECT_GE (track.mostRiseIn (at - 0.01, at + 0.01), 6.0) << at;
        // Between the first stroke's own attack and the clicks, and after them: the ring alone.
        EXPECT_LT (track.mostRiseIn (0.28, 0.52), 3.0);
        EXPECT_LT (track.mostRiseIn (0.62, 0.87), 3.0);
        EXPECT_LT (track.mostRiseIn (0.97, 1.4), 3.0);
        const auto found = track.strokes (0.25, 1.45, 4.0, 0.05);
        ASSERT_EQ (found.size(), clicks.size());
        for (size_t i = 0; i < clicks.size(); ++i)
            EXPECT_NEAR (found[i], clicks[i], 0.01);
    }
    // Without the clicks, nothing over the ring.
    const auto plain = ringWithClicks ({}, 0.0f, 1.0);
    const StrikeTransients track (plain.data(), (int64_t)plain.size(), kRate);
    EXPECT_TRUE (track.strokes (0.25, 1.45, 4.0, 0.05).empty());
}
