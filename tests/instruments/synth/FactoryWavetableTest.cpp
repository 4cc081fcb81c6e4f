/*
 * Checks the built-in wavetables against formulas written out again here. The cases list gives,
 * for chosen frames, either harmonic amplitudes or a waveform; waveforms are sampled and sent
 * through the same plain DFT as the table's level 0, so both kinds end up as complex harmonic
 * coefficients. One common scale, taken from a strong harmonic, removes the table's overall gain
 * before comparing. The remaining tests cover peak level, unfiltered full-band frames, index
 * clamping, the scatter hash and the basic waves.
 */
#include "instruments/synth/Wavetable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <numbers>
#include <string>

namespace
{
    constexpr double pi = std::numbers::pi;
    constexpr int N = Wavetable::frameSize;
    using cd = std::complex<double>;

    // Complex coefficient of harmonic k of a 2048-sample frame (plain DFT, independent of the code).
    cd harmonicOf (const float* x, int k)
    {
        // The sum is not normalised: a sine of amplitude a comes out with magnitude a * N / 2. x
        // must hold N samples, and each call walks through all of them, so the tests pick a few
        // harmonics instead of checking every one.
        cd s = 0.0;
        for (int i = 0; i < N; ++i)
            s += (double)x[i] * std::polar (1.0, -2.0 * pi * k * i / N);
        return s;
    }

    // The coefficient a sine of amplitude a and phase phi leaves in bin k.
    cd sineCoefficient (double a, double phi = 0.0)
    {
        // With phi = 0 a sine of amplitude 1 gives -1024i, and phi = pi / 2 turns it into a cosine
        // with +1024.
        return cd (0.0, -a * N / 2.0) * std::polar (1.0, phi);
    }

    double saw (int k)
    {
        // Amplitudes 1, -1/2, 1/3, -1/4 and so on. The alternating sign gives a ramp that rises
        // through zero at the frame start and jumps in the middle.
        return (k % 2 == 1 ? 1.0 : -1.0) / k;
    }
    double shapeAmp (int c, int k)
    {
        // Shapes 0 to 3 are sine, triangle, saw and square. The factors 8 / pi^2, 2 / pi and 4 /
        // pi bring each full series to a peak of 1, so that blending two shapes uses the right
        // proportions. The triangle's sign flips at k = 3, 7, 11, where bit 1 of k is set.
        switch (c)
        {
            case 0:
                return k == 1 ? 1.0 : 0.0;
            case 1:
                return k % 2 == 0 ? 0.0 : ((k & 2) != 0 ? -1.0 : 1.0) * 8.0 / (pi * pi) / (k * k);
            case 2:
                return saw (k) * 2.0 / pi;
            default:
                return k % 2 == 1 ? 4.0 / pi / k : 0.0;
        }
    }

    // Expected harmonic coefficients of a frame: either from a spectral formula or, for the sample
    // tables, the DFT of the formula's waveform with its eight sub-samples.
    struct Case
    {
        int table;
        int frame;
        std::function<cd (int k, double t)> spectral;      // null for sample tables
        std::function<double (double x, double t)> sample; // null for spectral tables
    };

    // The frame a sample formula gives: each sample the mean of eight sub-samples.
    std::vector<float> sampledFrame (const Case& c)
    {
        std::vector<float> x ((size_t)N);
        // 64 frames span t from 0 to 1, so frame 63 is exactly 1.
        const double t = c.frame / 63.0;
        for (int i = 0; i < N; ++i)
        {
            double v = 0.0;
            // The sub-samples lie at i, i + 1/8 up to i + 7/8, so their mean sits 7/16 of a sample
            // after i. The offset is part of the expected frame: centring it would turn harmonic
            // 256 by about 0.34 rad, which the complex comparison would notice.
            for (int j = 0; j < 8; ++j)
                v += c.sample ((i + j / 8.0) / N, t);
            x[(size_t)i] = (float)(v / 8.0);
        }
        return x;
    }

    cd expectedCoefficient (const Case& c, const std::vector<float>& sampled, int k)
    {
        // For a spectral case the sampled vector is empty and must not be read, so this test has
        // to come first.
        if (c.spectral)
            return c.spectral (k, c.frame / 63.0);
        return harmonicOf (sampled.data(), k);
    }

    std::vector<Case> cases()
    {
        // Turns a real amplitude into a coefficient with phase 0; a negative amplitude then means
        // inverted sign. The function is captured by value because the returned lambda outlives
        // this call.
        auto sine = [] (std::function<double (int, double)> a)
        { return [a] (int k, double t) { return sineCoefficient (a (k, t)); }; };
        std::vector<Case> v;
        v.push_back ({0, 0, sine ([] (int k, double) { return shapeAmp (0, k); }), {}});
        v.push_back ({0,
                      32,
                      sine (
                          [] (int k, double t)
                          {
                              const double p = 3 * t;
                              // The limit of 2 matters at t = 1: p is 3 there, and c = 2 with u =
                              // 1 yields shape 3 without asking for a shape 4. Frame 32 has p =
                              // 1.52, a blend of about 48% triangle and 52% saw.
                              const int c = std::min ((int)p, 2);
                              const double u = p - c;
                              return (1 - u) * shapeAmp (c, k) + u * shapeAmp (c + 1, k);
                          }),
                      {}});
        v.push_back ({1,
                      40,
                      [] (int k, double t)
                      {
                          // The pulse is high from the frame start for a fraction w, falling from
                          // 0.5 to 0.03 over the table; frame 40 has about 0.20. The phase pi / 2
                          // - k * pi * w centres each harmonic on the middle of the pulse, w / 2.
                          const double w = 0.5 - 0.47 * t;
                          return sineCoefficient (std::sin (k * pi * w) / k, pi / 2 - k * pi * w);
                      },
                      {}});
        v.push_back ({2, 0, sine ([] (int k, double) { return k == 1 ? 1.0 : 0.0; }), {}});
        v.push_back ({2, 63, sine ([] (int k, double) { return saw (k); }), {}});
        v.push_back ({2,
                      30,
                      sine (
                          [] (int k, double t)
                          {
                              // n grows from 1 to 256, and the harmonic just above it fades in by
                              // the fraction of n instead of popping up. Frame 30 has n of about
                              // 14.02, so harmonics up to 14 are complete and the 15th has weight
                              // 0.02.
                              const double n = std::pow (256.0, t);
                              return saw (k) * (k <= n ? 1.0 : std::max (n + 1 - k, 0.0));
                          }),
                      {}});
        v.push_back (
            {6,
             20,
             sine (
                 [] (int k, double t)
                 {
                     // Each row holds three resonance centres in Hz, and the table moves through
                     // the five rows as t goes from 0 to 1.
                     const double V[5][3] = {
                         {800, 1150, 2900}, {400, 1600, 2700}, {300, 2300, 3000}, {450, 800, 2830}, {325, 700, 2530}};
                     const double p = 4 * t;
                     const int r = std::min ((int)p, 3);
                     const double u = p - r;
                     double s = 0;
                     for (int j = 0; j < 3; ++j)
                     {
                         // Harmonic k counts as 110 * k Hz and is weighted by its distance from
                         // the centre, halving at 90, 130 and 170 Hz for j = 0, 1, 2. Frame 20 has
                         // p = 1.27, so the first centre is 0.73 * 400 + 0.27 * 300 = 373 Hz.
                         const double F = (1 - u) * V[r][j] + u * V[r + 1][j];
                         const double q = (110.0 * k - F) / (90 + 40 * j);
                         s += (j == 0 ? 1.0 : j == 1 ? 0.6 : 0.3) / (1 + q * q);
                     }
                     return saw (k) * s;
                 }),
             {}});
        // Odd harmonics fade out while even ones fade in, with the fundamental fixed at 1. Frame
        // 21 has t = 1/3: harmonic 3 gets 2/3 / 3 and harmonic 2 gets 1/3 / 2.
        v.push_back ({8, 21, sine ([] (int k, double t) { return k == 1 ? 1.0 : (k % 2 ? 1 - t : t) / k; }), {}});
        // Expects a pure triangle: unlike table 0, this table holds its shapes without blending
        // them.
        v.push_back ({9, 20, sine ([] (int k, double) { return shapeAmp (1, k); }), {}});
        v.push_back ({9, 63, sine ([] (int k, double) { return shapeAmp (3, k); }), {}});
        v.push_back ({11,
                      40,
                      sine (
                          [] (int k, double t)
                          {
                              // The columns of D belong to these harmonic numbers, so 5, 7 and
                              // everything above 8 stay at zero. Frame 40 has p = 2.54; harmonic 2
                              // becomes 0.5 * (0.46 * 0.8 + 0.54 * 0.5), about 0.32.
                              const int part[6] = {1, 2, 3, 4, 6, 8};
                              const double D[5][6] = {{1, 0, 0, 0, 0, 0},
                                                      {1, 0.8, 0, 0.5, 0, 0},
                                                      {1, 0.8, 0.6, 0.6, 0.3, 0.2},
                                                      {1, 0.5, 0.8, 0.3, 0.6, 0.6},
                                                      {1, 1, 1, 1, 1, 1}};
                              const double p = 4 * t;
                              const int r = std::min ((int)p, 3);
                              const double u = p - r;
                              for (int j = 0; j < 6; ++j)
                                  if (part[j] == k)
                                      return 0.5 * ((1 - u) * D[r][j] + u * D[r + 1][j]);
                              return 0.0;
                          }),
                      {}});
        v.push_back ({12,
                      50,
                      sine (
                          [] (int k, double t)
                          {
                              // The peak sweeps from 200 to 4000 Hz and widens with its centre. In
                              // frame 50 it lies near 2156 Hz, between harmonics 19 and 20. The
                              // added 0.15 keeps harmonics far from the peak at 15% of their saw
                              // level.
                              const double c = 200 * std::pow (20.0, t);
                              const double q = (110.0 * k - c) / (0.12 * c + 60);
                              return saw (k) * (1 / (1 + q * q) + 0.15);
                          }),
                      {}});
        v.push_back ({15, 0, sine ([] (int k, double) { return 1.0 / (k * k); }), {}});
        v.push_back ({15, 63, sine ([] (int k, double) { return 1.0 / std::sqrt ((double)k); }), {}});
        v.push_back ({16,
                      10,
                      sine (
                          [] (int k, double t)
                          {
                              if (k == 1)
                                  return 1.0;
                              const double p = 3 * t;
                              const int c = std::min ((int)p, 2);
                              const double u = p - c;
                              // scatterRandom is the function used by the program itself, so this
                              // case checks how its values are blended and scaled, not the values.
                              // Frame 10 has p = 0.48 and mixes columns 0 and 1.
                              return ((1 - u) * scatterRandom (k, c) + u * scatterRandom (k, c + 1)) /
                                     std::sqrt ((double)k);
                          }),
                      {}});
        v.push_back ({3,
                      30,
                      {},
                      [] (double x, double t)
                      {
                          // The ramp restarts 1 + 7t times per frame. Frame 30 has 4.33 cycles, so
                          // the last one is cut off at the frame end, a jump that belongs to the
                          // expected waveform.
                          const double r = (1 + 7 * t) * x;
                          return 2 * (r - std::floor (r)) - 1;
                      }});
        v.push_back (
            {4, 45, {}, [] (double x, double t) { return std::sin (2 * pi * x + 7 * t * std::sin (6 * pi * x)); }});
        // At t = 1 the inner sine is scaled by 4 * pi, so the outer sine folds over through two
        // full cycles in each quarter of the frame.
        v.push_back (
            {5, 63, {}, [] (double x, double t) { return std::sin ((1 + 7 * t) * pi / 2 * std::sin (2 * pi * x)); }});
        v.push_back ({7, 63, {}, [] (double x, double) { return std::round (3 * std::sin (2 * pi * x)) / 3; }});
        v.push_back ({10,
                      25,
                      {},
                      [] (double x, double t)
                      {
                          // The first half of the sine is squeezed into the part before b and the
                          // second half stretched over the rest; both reach phase 0.5 at x = b.
                          // Frame 25 has b of about 0.31. As b stays between 0.03 and 0.5, neither
                          // division can hit zero.
                          const double b = 0.5 - 0.47 * t;
                          return std::sin (2 * pi * (x < b ? 0.5 * x / b : 0.5 + 0.5 * (x - b) / (1 - b)));
                      }});
        v.push_back ({13,
                      50,
                      {},
                      [] (double x, double t)
                      {
                          const double d = 1 + 11 * t * t;
                          // Dividing by tanh (d) keeps the peak at 1 for every drive d, so more
                          // drive changes the shape and not the level.
                          return std::tanh (d * std::sin (2 * pi * x)) / std::tanh (d);
                      }});
        v.push_back (
            {14, 0, {}, [] (double x, double) { return std::sin (2 * pi * x) * std::sin (2 * pi * x + 0.5); }});
        v.push_back ({14,
                      20,
                      {},
                      [] (double x, double t)
                      {
                          // Blends two neighbouring whole-number multiples, so the frame stays
                          // periodic although r is fractional. Frame 20 has r = 3.22: 78% of the
                          // third multiple and 22% of the fourth.
                          const double r = 1 + 7 * t;
                          const double n = std::floor (r), u = r - n;
                          return std::sin (2 * pi * x) * ((1 - u) * std::sin (2 * pi * n * x + 0.5) +
                                                          u * std::sin (2 * pi * (n + 1) * x + 0.5));
                      }});
        v.push_back ({17,
                      10,
                      {},
                      [] (double x, double t)
                      {
                          // 1 / pi is the mean of a half-wave rectified sine, so h has no constant
                          // offset. This half of the table goes from the plain sine at t = 0 to 2h
                          // at t = 0.5.
                          const double s = std::sin (2 * pi * x), h = std::max (s, 0.0) - 1 / pi;
                          return (1 - 2 * t) * s + 4 * t * h;
                      }});
        v.push_back ({17,
                      50,
                      {},
                      [] (double x, double t)
                      {
                          const double s = std::sin (2 * pi * x), h = std::max (s, 0.0) - 1 / pi;
                          // The other half starts from the same 2h at t = 0.5 and ends at the
                          // full-wave rectified sine, whose mean is 2 / pi. Frames 10 and 50 thus
                          // cover both branches.
                          return 2 * h * (2 - 2 * t) + 2 * (std::abs (s) - 2 / pi) * (2 * t - 1);
                      }});
        return v;
    }
} // namespace

// Each listed frame's level 0 carries, up to one common scale, the harmonics of its formula. The
// harmonics are compared as complex values, so signs and phases count as well as amplitudes.
TEST (FactoryWavetables, FramesFollowTheirFormulas)
{
    for (const auto& c : cases())
    {
        SCOPED_TRACE (std::string (factoryWavetableName (c.table)) + " frame " + std::to_string (c.frame));
        const Wavetable t = makeFactoryWavetable (c.table);
        ASSERT_EQ (t.getNumFrames(), 64);
        EXPECT_EQ (t.getName(), factoryWavetableName (c.table));
        const float* level0 = t.levelData (c.frame, 0);
        const std::vector<float> sampled = c.sample ? sampledFrame (c) : std::vector<float>();
        // The lambda hides the helper of the same name, so the leading :: is needed to reach the
        // helper instead of the lambda.
        auto expectedCoefficient = [&] (const Case& cc, int k) { return ::expectedCoefficient (cc, sampled, k); };

        // Reference: the strongest expected harmonic among the first 16.
        int ref = 1;
        // The fundamental can be weak in tables with moving peaks. Scaling by a strong harmonic
        // keeps rounding errors from being blown up by a small divisor.
        for (int k = 1; k <= 16; ++k)
            if (std::abs (expectedCoefficient (c, k)) > std::abs (expectedCoefficient (c, ref)))
                ref = k;
        // The scale is complex and comes from one harmonic, so the others are judged by their size
        // and phase relative to it. A time shift would still show, as it turns harmonic k by an
        // angle proportional to k.
        const cd scale = harmonicOf (level0, ref) / expectedCoefficient (c, ref);
        // A zero scale would make every expected value zero and refMag a zero divisor, so the test
        // stops here.
        ASSERT_GT (std::abs (scale), 0.0);
        const double refMag = std::abs (expectedCoefficient (c, ref) * scale);
        for (int k : {1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 17, 31, 64, 100, 200, 256})
        {
            const cd want = expectedCoefficient (c, k) * scale;
            const cd got = harmonicOf (level0, k);
            // The error is measured against the strongest harmonic, not against harmonic k itself,
            // which may be expected to be zero.
            EXPECT_NEAR (std::abs (got - want) / refMag, 0.0, 2e-4) << "harmonic " << k;
        }
        // Nothing above harmonic 256 in level 0.
        EXPECT_NEAR (std::abs (harmonicOf (level0, 257)) / refMag, 0.0, 1e-5);
    }
}

TEST (FactoryWavetables, TableLevelsAreNormalisedToTheLoudestFrame)
{
    for (int index : {0, 5, 9, 17})
    {
        SCOPED_TRACE (factoryWavetableName (index));
        const Wavetable t = makeFactoryWavetable (index);
        double peak = 0.0;
        for (int f = 0; f < t.getNumFrames(); ++f)
            for (int i = 0; i < N; ++i)
                peak = std::max (peak, (double)std::abs (t.levelData (f, 0)[i]));
        // The peak is taken over all frames together, so a quieter frame is allowed as long as the
        // loudest reaches 1.
        EXPECT_NEAR (peak, 1.0, 1e-6);
    }
}

TEST (FactoryWavetables, ShapeStepsKeepsPlainShapesAsFullBandFrames)
{
    const Wavetable t = makeFactoryWavetable (9);
    // The full-band frames lie one after another, so frame f starts at f * N.
    ASSERT_EQ (t.getFullBand().size(), (size_t)64 * N);
    struct Row
    {
        int frame;
        std::function<double (double)> shape;
    };
    const Row rows[] = {
        {0, [] (double x) { return std::sin (2 * pi * x); }},
        {15, [] (double x) { return std::sin (2 * pi * x); }},
        {16, [] (double x) { return x < 0.25 ? 4 * x : (x < 0.75 ? 2 - 4 * x : 4 * x - 4); }},
        {40, [] (double x) { return x < 0.5 ? 2 * x : 2 * x - 2; }},
        {63, [] (double x) { return x < 0.5 ? 1.0 : -1.0; }},
    };
    // Frames 15 and 16 sit on either side of the first step, and 40 and 63 lie in the saw and
    // square parts. Samples 1023 and 1024 straddle the jump in the middle, where the saw goes from
    // about 0.999 to -1; a band-limited frame would miss these values by far more than 1e-6.
    for (const auto& r : rows)
        for (int i : {0, 100, 511, 700, 1023, 1024, 1500, 2047})
            EXPECT_NEAR (t.getFullBand()[(size_t)r.frame * N + (size_t)i], r.shape ((double)i / N), 1e-6)
                << "frame " << r.frame << " sample " << i;
}

TEST (FactoryWavetables, IndicesClampToTheEnds)
{
    EXPECT_STREQ (factoryWavetableName (40), "Rectify");
    EXPECT_STREQ (factoryWavetableName (-3), "Shape Morph");
    EXPECT_STREQ (factoryWavetableName (9), "Shape Steps");
    EXPECT_EQ (makeFactoryWavetable (99).getName(), "Rectify");
}

TEST (FactoryWavetables, ScatterHashStaysInItsRangeAndDependsOnBothInputs)
{
    int distinct = 0;
    // Starts at 2 because the scatter frames fix the fundamental at 1 and do not ask the hash for
    // it.
    for (int k = 2; k < 200; ++k)
    {
        const double a = scatterRandom (k, 0), b = scatterRandom (k, 1);
        EXPECT_GE (a, 0.0);
        EXPECT_LE (a, 1.0);
        distinct += a != b;
        // Equal inputs must give equal results, because the expected frames above call the hash
        // separately from the table code.
        EXPECT_EQ (a, scatterRandom (k, 0));
    }
    // Of the 198 values tested, more than 150 must differ between the two columns; a few equal
    // pairs are tolerated.
    EXPECT_GT (distinct, 150);
}

// The basic tables are additive: their level 0 carries exactly the listed harmonics.
TEST (BasicWavetables, LevelsCarryTheirHarmonicSeries)
{
    struct Row
    {
        BasicWave wave;
        std::function<cd (int)> coefficient;
    };
    // The rows give harmonics up to a common factor, so peak constants like 4 / pi are left out.
    // The pulse is high for a quarter of the frame, which makes every fourth harmonic vanish, 256
    // among them.
    const Row rows[] = {
        {BasicWave::saw, [] (int k) { return sineCoefficient (saw (k)); }},
        {BasicWave::triangle, [] (int k) { return sineCoefficient (k % 2 ? ((k & 2) ? -1.0 : 1.0) / (k * k) : 0.0); }},
        {BasicWave::square, [] (int k) { return sineCoefficient (k % 2 ? 1.0 / k : 0.0); }},
        {BasicWave::pulse,
         [] (int k) { return sineCoefficient (std::sin (k * pi * 0.25) / k, pi / 2 - k * pi * 0.25); }},
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (basicWaveName ((unsigned)r.wave));
        const Wavetable t = makeBasicWavetable (r.wave);
        const float* l0 = t.levelData (0, 0);
        // Harmonic 1 can serve as the reference since it is nonzero in all four rows; even the
        // pulse has sin (pi / 4), about 0.71.
        const cd scale = harmonicOf (l0, 1) / r.coefficient (1);
        const double ref = std::abs (harmonicOf (l0, 1));
        for (int k : {1, 2, 3, 5, 7, 10, 33, 255, 256})
            EXPECT_NEAR (std::abs (harmonicOf (l0, k) - r.coefficient (k) * scale) / ref, 0.0, 1e-5) << k;
        // Harmonic 300 is above the limit of 256 and has to be absent.
        EXPECT_NEAR (std::abs (harmonicOf (l0, 300)) / ref, 0.0, 1e-6);
    }
}
