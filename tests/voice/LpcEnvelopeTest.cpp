/*
 * Tests the stages that turn samples into a spectral envelope and a timbre vector by linear
 * prediction: decimation by 4, pre-emphasis with windowing, autocorrelation, the Levinson-Durbin
 * recursion, the envelope on a frequency grid and the timbre bands. The inputs are synthetic, so
 * the expected values follow from arithmetic. The autoregressive test chains two stages, passing
 * autocorrelations to the recursion; the others hand their stage its input directly.
 */
#include "voice/LpcEnvelope.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

TEST (LpcEnvelope, DecimationFilterIsASymmetricUnityGainLowPass)
{
    const auto& h = lpc::decimationFir();
    double sum = 0.0;
    for (int n = 0; n < lpc::firTaps; ++n)
    {
        sum += h[(size_t)n];
        EXPECT_FLOAT_EQ (h[(size_t)n], h[(size_t)(lpc::firTaps - 1 - n)]);
    }
    // Taps that sum to 1 leave a constant signal at its level; the edge test below relies on this
    // too.
    EXPECT_NEAR (sum, 1.0, 1e-6);
    EXPECT_EQ (std::max_element (h.begin(), h.end()) - h.begin(), 7);

    // A tone below the new Nyquist passes, one well above it is strongly attenuated.
    auto gainAt = [&] (double cyclesPerSample)
    {
        std::vector<float> in (1024), out (256);
        for (int i = 0; i < 1024; ++i)
            in[(size_t)i] = (float)std::sin (2.0 * std::numbers::pi * cyclesPerSample * i);
        lpc::decimateBy4 (in.data(), 1024, 0, 256, out.data());
        float peak = 0.0f;
        // Ten outputs at each end are left out, because there the filter reads clamped edge
        // samples instead of the tone.
        for (int k = 10; k < 246; ++k)
            peak = std::max (peak, std::abs (out[(size_t)k]));
        return peak;
    };
    // After decimation by 4 the Nyquist limit is 0.125 cycles per input sample. 0.02 lies below
    // it; 0.4 lies above and would fold back at full size if the filter let it through.
    EXPECT_GT (gainAt (0.02), 0.9f);
    EXPECT_LT (gainAt (0.4), 0.05f);
}

TEST (LpcEnvelope, DecimationClampsIndicesAtTheEdges)
{
    // A constant input keeps its level up to both ends only if indices are clamped; reading zeros
    // outside would make the first and last outputs dip.
    std::vector<float> in (64, 1.0f), out (16);
    lpc::decimateBy4 (in.data(), 64, 0, 16, out.data());
    for (float y : out)
        EXPECT_NEAR (y, 1.0f, 1e-6f);
    // Starting past the end reads the last sample only.
    in.back() = 3.0f;
    lpc::decimateBy4 (in.data(), 64, 80, 2, out.data());
    EXPECT_NEAR (out[0], 3.0f, 1e-5f);
}

// A second-order autoregressive process: Levinson-Durbin must give back its coefficients.
struct ArCase
{
    double a1;
    double a2;
};

class LpcRecursion : public ::testing::TestWithParam<ArCase>
{
};

TEST_P (LpcRecursion, RecoversTheCoefficientsOfAnArProcess)
{
    const auto c = GetParam();
    // A fixed seed makes the noise, and so the estimates, the same on each run.
    juce::Random random (42);
    // The error of the estimates shrinks with the square root of the length: 1 / sqrt (200000) is
    // about 0.002, a tenth of the tolerance.
    std::vector<float> x (200000);
    double y1 = 0.0, y2 = 0.0;
    for (auto& v : x)
    {
        // x[n] + a1 x[n-1] + a2 x[n-2] = e[n]
        const double y = (2.0 * random.nextDouble() - 1.0) - c.a1 * y1 - c.a2 * y2;
        y2 = y1;
        y1 = y;
        v = (float)y;
    }
    // Order p needs lags 0 to p, so the arrays hold p + 1 values.
    double r[3];
    lpc::autocorrelate (x.data(), (int)x.size(), 2, r);
    double a[3];
    ASSERT_TRUE (lpc::levinsonDurbin (r, 2, a));
    EXPECT_EQ (a[0], 1.0);
    EXPECT_NEAR (a[1], c.a1, 0.02);
    EXPECT_NEAR (a[2], c.a2, 0.02);

    // A higher order finds nothing more to predict.
    double r6[7];
    lpc::autocorrelate (x.data(), (int)x.size(), 6, r6);
    double a6[7];
    ASSERT_TRUE (lpc::levinsonDurbin (r6, 6, a6));
    for (int k = 3; k <= 6; ++k)
        EXPECT_NEAR (a6[k], 0.0, 0.02);
}

// The poles must lie inside the unit circle or the generated signal would grow without limit. The
// pairs have magnitudes of about 0.95 and 0.45, and the last case has real poles at 0.8 and -0.5.
INSTANTIATE_TEST_SUITE_P (Processes, LpcRecursion,
                          ::testing::Values (ArCase{-1.6, 0.9}, ArCase{0.5, 0.2}, ArCase{-0.3, -0.4}));

TEST (LpcEnvelope, RecursionFailsOnDegenerateInput)
{
    double a[4];
    const double zero[4] = {0.0, 0.0, 0.0, 0.0};
    EXPECT_FALSE (lpc::levinsonDurbin (zero, 3, a));
    // A perfectly predictable (constant) signal needs a reflection of magnitude 1.
    const double constant[4] = {1.0, 1.0, 1.0, 1.0};
    // The first reflection is -r[1] / r[0] = -1, which leaves a prediction error of 1 - 1 = 0 and
    // nothing to divide by in the next step.
    EXPECT_FALSE (lpc::levinsonDurbin (constant, 3, a));
    // NaN makes ordered comparisons false, so a test for r[0] <= 0 alone would not catch it.
    const double notANumber[4] = {std::nan (""), 0.0, 0.0, 0.0};
    EXPECT_FALSE (lpc::levinsonDurbin (notANumber, 3, a));
}

TEST (LpcEnvelope, EnvelopePeaksAtThePoleFrequency)
{
    constexpr double analysisRate = 11025.0;
    lpc::EnvelopeGrid grid;
    grid.build (analysisRate);
    EXPECT_NEAR (grid.frequencyHz.front(), 150.0, 1e-9);
    EXPECT_NEAR (grid.frequencyHz.back(), 3000.0, 1e-6);

    for (double poleHz : {300.0, 800.0, 2000.0})
    {
        const double r = 0.97;
        const double theta = 2.0 * std::numbers::pi * poleHz / analysisRate;
        // A pole pair at radius r and angle theta gives the polynomial 1 - 2 r cos (theta) z^-1 +
        // r^2 z^-2. For 800 Hz, theta is 0.456 and the coefficients are about 1, -1.742 and 0.941.
        double a[lpc::maxOrder + 1] = {1.0, -2.0 * r * std::cos (theta), r * r};
        double power[lpc::envelopePoints];
        lpc::powerEnvelope (grid, a, 2, power);
        int best = 0;
        for (int i = 1; i < lpc::envelopePoints; ++i)
            if (power[i] > power[best])
                best = i;
        // The tolerance is relative, 9 Hz at 300 Hz and 60 Hz at 2000 Hz, since the peak can only
        // be found on a grid point.
        EXPECT_NEAR (grid.frequencyHz[(size_t)best], poleHz, 0.03 * poleHz);
    }
}

TEST (LpcEnvelope, TimbreVectorIgnoresTiltAndIsUnitLength)
{
    double flat[lpc::envelopePoints];
    double tilted[lpc::envelopePoints];
    double bumped[lpc::envelopePoints];
    for (int i = 0; i < lpc::envelopePoints; ++i)
    {
        flat[i] = 2.0;
        tilted[i] = std::pow (10.0, (30.0 - 0.2 * i) / 10.0); // a straight line in dB
        // A factor of 10 in power is a 10 dB bump on eight points, the only shape left once the
        // straight line is removed.
        bumped[i] = tilted[i] * (i >= 40 && i < 48 ? 10.0 : 1.0);
    }
    float bands[lpc::timbreBands];
    EXPECT_FALSE (lpc::timbreVector (flat, bands));
    for (float b : bands)
        EXPECT_EQ (b, 0.0f);
    EXPECT_FALSE (lpc::timbreVector (tilted, bands));

    ASSERT_TRUE (lpc::timbreVector (bumped, bands));
    double norm = 0.0;
    int loudest = 0;
    for (int j = 0; j < lpc::timbreBands; ++j)
    {
        norm += (double)bands[j] * bands[j];
        if (bands[j] > bands[loudest])
            loudest = j;
    }
    EXPECT_NEAR (norm, 1.0, 1e-5);
    EXPECT_EQ (loudest, 5); // points 40..47
}

TEST (LpcEnvelope, PreEmphasisUsesTheUnfilteredPreviousSample)
{
    std::vector<float> x = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    lpc::preEmphasiseAndWindow (x.data(), (int)x.size());
    // Window ends are 0.08; the middle sample is (1 - 0.94) x 1.
    EXPECT_NEAR (x[0], 0.08f, 1e-6f);
    // An in-place forward pass that read its own output would give 1 - 0.94 * 0.06 = 0.9436 here
    // instead of 0.06.
    EXPECT_NEAR (x[2], 0.06f, 1e-6f);
    EXPECT_NEAR (x[4], 0.06f * 0.08f, 1e-6f);
}
