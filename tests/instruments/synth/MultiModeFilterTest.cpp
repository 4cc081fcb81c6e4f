/*
 * Measures the filter's output and compares it with closed-form gains, hand-set bounds or exact
 * sample values. The response tests build a filter with makeFilter, feed it a sine through
 * measuredGain and take the target from expectedGain, which evaluates an analog prototype. The
 * remaining tests drive a filter directly to check bypass, clamping, the dirty flag, stability,
 * the comb delay and the drive stage. In each test prepare comes first, before the setters and the
 * first sample, because the comb length and the coefficients depend on the sample rate.
 */
#include "instruments/synth/MultiModeFilter.h"

#include "SynthTestSignals.h"

#include <gtest/gtest.h>

#include <complex>
#include <numbers>

namespace
{
    constexpr double fs = 48000.0;
    using cd = std::complex<double>;

    // The trapezoidal SVF is the bilinear transform of the analog state-variable filter, so its response
    // at f equals the analog prototype's at the warped frequency W = tan(pi f / fs) / tan(pi fc / fs).
    struct Prototype
    {
        cd lp, bp, hp; // bp is k times the band-pass state (unity peak)
    };
    // All three outputs share one denominator. At f = fc the warped W is 1, so s = i and the
    // denominator shrinks to ik: low-pass and high-pass then have gain 1/k, while the band-pass is
    // exactly 1 because its numerator carries k.
    Prototype prototype (double f, double fc, double k)
    {
        // For f = 10 kHz and fc = 1 kHz this is 0.767 / 0.0655 = 11.7, not 10, so near Nyquist the
        // digital filter attenuates more than an unwarped analog one would.
        const double W = std::tan (std::numbers::pi * f / fs) / std::tan (std::numbers::pi * fc / fs);
        const cd s (0.0, W);
        const cd d = s * s + k * s + 1.0;
        return {1.0 / d, k * s / d, s * s / d};
    }

    double expectedGain (uint32_t type, double f, double fc, double r)
    {
        // Resonance 0 gives k = 2, 0.6 gives about 0.166 and 1 gives about 0.0317.
        const double k = 2.0 / std::pow (10.0, 1.8 * r);
        const auto res = prototype (f, fc, k);
        // The 24 dB low-pass and high-pass put one stage with k = 2 in front of the resonant
        // stage, so only one of the two peaks. The 24 dB band-pass squares the resonant stage
        // instead, which keeps its peak at 1.
        const auto fixed = prototype (f, fc, 2.0);
        switch (type)
        {
            case MultiModeFilter::lowPass12:
                return std::abs (res.lp);
            case MultiModeFilter::lowPass24:
                return std::abs (fixed.lp * res.lp);
            case MultiModeFilter::highPass12:
                return std::abs (res.hp);
            case MultiModeFilter::bandPass12:
                return std::abs (res.bp);
            case MultiModeFilter::notch:
                // This equals (s^2 + 1) / d, which is zero at s = i, exactly at cutoff.
                return std::abs (1.0 - res.bp);
            case MultiModeFilter::highPass24:
                return std::abs (fixed.hp * res.hp);
            case MultiModeFilter::bandPass24:
                return std::abs (res.bp * res.bp);
            case MultiModeFilter::peak:
                // The band-pass is 1 at cutoff, so the peak there is 3.98, about 12 dB, whatever
                // the resonance.
                return std::abs (1.0 + 2.98 * res.bp);
            default:
                return 1.0;
        }
    }

    // Steady-state gain for a sine at f (stereo channels must agree).
    double measuredGain (MultiModeFilter& filter, double f)
    {
        // Callers measure one filter at several frequencies in turn, so the ringing of the
        // previous run must be cleared first.
        filter.reset();
        // Half a second lets the transient die out. The 9600 measured samples hold 20 cycles at
        // 100 Hz and 48 at 240 Hz; a new test frequency should be a multiple of fs / 9600 = 5 Hz,
        // or the RMS starts to depend on phase.
        const int settle = 24000, measure = 9600; // whole cycles of every test frequency
        std::vector<float> out ((size_t)measure);
        for (int i = 0; i < settle + measure; ++i)
        {
            const float x = (float)(0.25 * std::sin (2.0 * std::numbers::pi * f * i / fs));
            const float l = filter.processSample (x, 0);
            const float r = filter.processSample (x, 1);
            EXPECT_EQ (l, r);
            if (i >= settle)
                out[(size_t)(i - settle)] = l;
        }
        return synthtest::rms (out.data(), measure) / (0.25 / std::sqrt (2.0));
    }

    // Does not call updateCoefficients itself; the test that reads a coefficient from such a
    // filter processes samples first.
    MultiModeFilter makeFilter (uint32_t type, double cutoff, double resonance)
    {
        MultiModeFilter f;
        f.prepare (fs);
        f.enabled = true;
        f.type = type;
        f.setCutoff (cutoff);
        f.setResonance (resonance);
        return f;
    }
} // namespace

TEST (MultiModeFilter, DisabledPassesInputBitForBitEvenWithDrive)
{
    MultiModeFilter f;
    f.prepare (fs);
    f.setDrive (1.0);
    f.setCutoff (100.0);
    // Adding a tiny offset would swallow 1e-30 and a tanh stage would squash -1234.5, so exact
    // equality rules out both.
    for (float x : {0.0f, 1e-30f, 0.3f, -0.7f, 3.5f, -1234.5f})
        EXPECT_EQ (f.processSample (x, 0), x);
}

TEST (MultiModeFilter, EverySvfResponseMatchesItsAnalogPrototype)
{
    const uint32_t types[] = {MultiModeFilter::lowPass12,  MultiModeFilter::lowPass24, MultiModeFilter::highPass12,
                              MultiModeFilter::bandPass12, MultiModeFilter::notch,     MultiModeFilter::highPass24,
                              MultiModeFilter::bandPass24, MultiModeFilter::peak};
    const double fc = 1000.0;
    for (uint32_t type : types)
        for (double r : {0.0, 0.6})
        {
            auto filter = makeFilter (type, fc, r);
            for (double f : {100.0, 500.0, 1000.0, 2000.0, 10000.0})
            {
                const double want = expectedGain (type, f, fc, r);
                const double got = measuredGain (filter, f);
                // The absolute part is needed where the expected gain is zero, as at the centre of
                // the notch: there the relative part vanishes and rounding alone would fail the
                // test.
                EXPECT_NEAR (got, want, 0.01 * want + 2e-4)
                    << MultiModeFilter::typeName (type) << " r=" << r << " f=" << f;
            }
        }
}

// At 10 kHz the warped ratio is 11.7, so the 12 dB low-pass gives 1 / (1 + 11.7^2) = 0.0072 and
// the 24 dB one its square, 5.2e-5. The limits 0.012 and 1.5e-4 leave some room above these.
TEST (MultiModeFilter, PassAndStopBandsSitWhereTheModesPromise)
{
    // The plain-language reading of the responses at cutoff 1 kHz, resonance 0.
    const struct
    {
        uint32_t type;
        double f;
        double minGain, maxGain;
    } cases[] = {
        {MultiModeFilter::lowPass12, 100.0, 0.98, 1.01},    {MultiModeFilter::lowPass12, 10000.0, 0.0, 0.012},
        {MultiModeFilter::lowPass24, 10000.0, 0.0, 1.5e-4}, {MultiModeFilter::highPass12, 100.0, 0.0, 0.012},
        {MultiModeFilter::highPass12, 10000.0, 0.98, 1.01}, {MultiModeFilter::highPass24, 100.0, 0.0, 1.5e-4},
        {MultiModeFilter::bandPass12, 1000.0, 0.99, 1.01},  {MultiModeFilter::bandPass12, 100.0, 0.0, 0.21},
        {MultiModeFilter::notch, 1000.0, 0.0, 0.01},        {MultiModeFilter::notch, 100.0, 0.97, 1.01},
        {MultiModeFilter::bandPass24, 1000.0, 0.99, 1.01},  {MultiModeFilter::peak, 1000.0, 3.9, 4.05},
        {MultiModeFilter::peak, 10000.0, 0.99, 1.7},
    };
    for (auto c : cases)
    {
        auto filter = makeFilter (c.type, 1000.0, 0.0);
        const double g = measuredGain (filter, c.f);
        EXPECT_GE (g, c.minGain) << MultiModeFilter::typeName (c.type) << " at " << c.f;
        EXPECT_LE (g, c.maxGain) << MultiModeFilter::typeName (c.type) << " at " << c.f;
    }
}

TEST (MultiModeFilter, BandPassHasUnityGainAtCutoffForAnyResonance)
{
    for (double r : {0.0, 0.3, 0.7, 1.0})
    {
        auto filter = makeFilter (MultiModeFilter::bandPass12, 2000.0, r);
        EXPECT_NEAR (measuredGain (filter, 2000.0), 1.0, 0.01) << r;
    }
}

TEST (MultiModeFilter, TwentyFourDbLowPassResonatesOnlyInItsSecondStage)
{
    // At resonance 1 the 12 dB low-pass peaks by 1/k ~ 31.5 at cutoff; the 24 dB one by 1/(2k)
    // because its first stage stays at Q 0.5 (gain 1/2 at cutoff).
    const double k = 2.0 / std::pow (10.0, 1.8);
    auto lp12 = makeFilter (MultiModeFilter::lowPass12, 1000.0, 1.0);
    auto lp24 = makeFilter (MultiModeFilter::lowPass24, 1000.0, 1.0);
    EXPECT_NEAR (measuredGain (lp12, 1000.0), 1.0 / k, 0.02 / k);
    // Read after the measurement, when the pending resonance has been turned into coefficients.
    EXPECT_NEAR (lp12.getK(), 0.0317, 1e-4);
    EXPECT_NEAR (measuredGain (lp24, 1000.0), 0.5 / k, 0.01 / k);
}

TEST (MultiModeFilter, ResonanceAndCutoffAreClampedAndOnlyChangesRecompute)
{
    MultiModeFilter f;
    f.prepare (fs);
    f.enabled = true;
    f.setResonance (0.0);
    f.updateCoefficients();
    EXPECT_DOUBLE_EQ (f.getK(), 2.0);
    f.setCutoff (10.0);
    EXPECT_DOUBLE_EQ (f.getCutoff(), 20.0);
    f.setCutoff (50000.0);
    EXPECT_DOUBLE_EQ (f.getCutoff(), 20000.0);
    f.setResonance (2.0);
    EXPECT_DOUBLE_EQ (f.getResonance(), 1.0);
    f.updateCoefficients();
    EXPECT_FALSE (f.isDirty());
    // The filter now holds the clamped values 20000 and 1.0, not the 50000 and 2.0 passed above,
    // so the setters have to compare with what is stored.
    f.setCutoff (20000.0);
    f.setResonance (1.0);
    EXPECT_FALSE (f.isDirty()) << "setting the same values again must not force a recompute";
    f.setCutoff (19999.0);
    EXPECT_TRUE (f.isDirty());
}

TEST (MultiModeFilter, CutoffAboveNyquistLimitStaysStable)
{
    // 20 kHz at 32 kHz is computed as 0.49 fs; white noise through it must stay bounded.
    MultiModeFilter f;
    // 20 kHz lies above the 16 kHz Nyquist limit, where tan(pi fc / fs) turns negative and the
    // poles would become unstable. The limit brings it down to 15680 Hz.
    f.prepare (32000.0);
    f.enabled = true;
    f.setCutoff (20000.0);
    f.setResonance (1.0);
    uint32_t seed = 12345;
    double peak = 0.0;
    for (int i = 0; i < 64000; ++i)
    {
        // The generator relies on unsigned wrap-around. Its top 24 bits are scaled to [0, 1) and
        // then to [-1, 1), and the fixed seed makes each run identical.
        seed = seed * 1664525u + 1013904223u;
        const float x = (float)((seed >> 8) * (1.0 / 16777216.0) * 2.0 - 1.0);
        const float y = f.processSample (x, 0);
        // Checked per sample because std::max keeps the old peak when its second argument is NaN,
        // so the final bound would not notice one.
        ASSERT_TRUE (std::isfinite (y));
        peak = std::max (peak, (double)std::abs (y));
    }
    EXPECT_LT (peak, 200.0);
}

TEST (MultiModeFilter, CombDelayFollowsTheCutoffAndRespectsItsLimits)
{
    const struct
    {
        double rate, cutoff;
        // The rate divided by 20 Hz, plus 8: 48000 / 20 + 8 = 2408. It follows the rate alone, so
        // changing the cutoff leaves it as it is.
        int expectedLength;
        int firstEcho; // sample index of the first feedback echo of an impulse
    } cases[] = {
        {48000.0, 20.0, 2408, 2400},
        {48000.0, 480.0, 2408, 100},
        {32000.0, 20000.0, 1608, 2}, // 1.6 samples is raised to the minimum of 2
    };
    for (auto c : cases)
    {
        MultiModeFilter f;
        f.prepare (c.rate);
        f.enabled = true;
        f.type = MultiModeFilter::combPlus;
        f.setCutoff (c.cutoff);
        EXPECT_EQ (f.getCombLength(), c.expectedLength);
        std::vector<float> y ((size_t)c.firstEcho + 10);
        for (size_t i = 0; i < y.size(); ++i)
            y[i] = f.processSample (i == 0 ? 1.0f : 0.0f, 0);
        // The input is scaled by 1 - fb before it enters the loop, and each round trip multiplies
        // by fb. This normalisation makes the harmonics pass at unity.
        EXPECT_NEAR (y[0], 1.0 - f.getCombFeedback(), 1e-6);
        for (int i = 1; i < c.firstEcho; ++i)
            ASSERT_EQ (y[(size_t)i], 0.0f) << "early output at " << i;
        EXPECT_NEAR (y[(size_t)c.firstEcho], (1.0 - f.getCombFeedback()) * f.getCombFeedback(), 1e-6);
    }
}

TEST (MultiModeFilter, CombsReinforceOrCancelHarmonicsOfTheirDelay)
{
    // Delay 100 samples (480 Hz): harmonics of 480 Hz pass at unity through "Comb +", the odd
    // half-multiples at (1 - fb) / (1 + fb); "Comb -" swaps the two. Output stays bounded at fb 0.96.
    for (double r : {0.0, 1.0})
    {
        const double fb = 0.25 + 0.71 * r;
        // Feedback 0.25 gives 0.75 / 1.25 = 0.6 and 0.96 gives 0.04 / 1.96 = 0.02. At 0.96 the
        // settling time of 24000 samples covers 240 round trips, enough for the loop to reach its
        // steady state.
        const double low = (1.0 - fb) / (1.0 + fb);
        const struct
        {
            uint32_t type;
            double f, gain;
        } cases[] = {{MultiModeFilter::combPlus, 480.0, 1.0},
                     {MultiModeFilter::combPlus, 240.0, low},
                     {MultiModeFilter::combMinus, 240.0, 1.0},
                     {MultiModeFilter::combMinus, 480.0, low}};
        for (auto c : cases)
        {
            auto filter = makeFilter (c.type, 480.0, r);
            EXPECT_NEAR (measuredGain (filter, c.f), c.gain, 0.01) << MultiModeFilter::typeName (c.type) << " r=" << r;
        }
    }
}

TEST (MultiModeFilter, DriveBlendsATanhStageIntoTheInput)
{
    // An unknown type passes the driven input, which shows the drive stage on its own.
    for (double d : {0.25, 0.5, 1.0})
    {
        MultiModeFilter f;
        f.prepare (fs);
        f.enabled = true;
        f.type = 42;
        f.setDrive (d);
        const double gain = 4.0 * d + 1.0;
        for (double x : {-0.9, -0.1, 0.05, 0.5, 1.5})
        {
            // Dividing by tanh(gain) keeps an input of 1 at 1 for each drive. With d = 0.25 and x
            // = 0.5 the gain is 2, the shaped part is 0.762 / 0.964 = 0.79, and the blend is 0.25
            // * 0.79 + 0.75 * 0.5 = 0.573.
            const double want = std::tanh (x * gain) / std::tanh (gain) * d + (1.0 - d) * x;
            EXPECT_NEAR (f.processSample ((float)x, 0), want, 1e-6) << "drive " << d << " x " << x;
        }
    }
}
