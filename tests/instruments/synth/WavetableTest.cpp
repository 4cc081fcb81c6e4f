/*
 * Checks the wavetable code on synthetic cycles whose spectrum is known in advance. Most tests
 * build a cycle from sine partials, turn it into a table and measure single harmonics or peaks in
 * the stored levels, so expected values come from arithmetic and not from recorded data. The read
 * tests then compare interpolated values with stored samples or the exact sine, and the last test
 * ties the choice of level to the phase increment.
 */
#include "instruments/synth/Wavetable.h"

#include "SynthTestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{
    constexpr int N = Wavetable::frameSize;

    // Amplitude of harmonic h in one 2048-sample cycle.
    double harmonicAmplitude (const float* cycle, int h)
    {
        // Correlating with both cosine and sine makes the result independent of the partial's
        // phase. The factor 2 / N turns the sum into a peak amplitude: a sine of amplitude 0.5
        // sums to 0.5 * N / 2 and comes back as 0.5. This scaling holds for 0 < h < N / 2.
        double re = 0.0, im = 0.0;
        for (int i = 0; i < N; ++i)
        {
            const double ph = 2.0 * std::numbers::pi * h * i / N;
            re += cycle[i] * std::cos (ph);
            im += cycle[i] * std::sin (ph);
        }
        return 2.0 * std::sqrt (re * re + im * im) / N;
    }

    // The phase runs on i / N without a reset, so whole harmonic numbers make each frame repeat
    // the first. Pairs naming the same harmonic add up.
    std::vector<float> harmonicCycle (std::initializer_list<std::pair<int, double>> parts, int frames = 1)
    {
        std::vector<float> s ((size_t)(N * frames), 0.0f);
        for (int i = 0; i < N * frames; ++i)
            for (auto [h, a] : parts)
                s[(size_t)i] += (float)(a * std::sin (2.0 * std::numbers::pi * h * i / N));
        return s;
    }
} // namespace

TEST (FftInPlace, ForwardFindsTheBinAndInverseRestoresTheInput)
{
    std::vector<std::complex<double>> z (64);
    for (size_t i = 0; i < z.size(); ++i)
        z[i] = {std::cos (2.0 * std::numbers::pi * 5.0 * i / 64.0) + 0.25, 0.0};
    // The transform overwrites its argument, so the input is copied first for the round trip.
    const auto original = z;
    fftInPlace (z, false);
    // Unscaled forward transform: a unit cosine puts N/2 into bins 5 and N - 5, the offset N * 0.25 into DC.
    EXPECT_NEAR (z[5].real(), 32.0, 1e-9);
    EXPECT_NEAR (z[59].real(), 32.0, 1e-9);
    EXPECT_NEAR (z[0].real(), 16.0, 1e-9);
    for (size_t b = 1; b < 64; ++b)
    {
        if (b != 5 && b != 59)
        {
            EXPECT_LT (std::abs (z[b]), 1e-9) << "bin " << b;
        }
    }
    // The forward pass is unscaled, so getting the input back without dividing here means the
    // inverse carries the factor 1/64.
    fftInPlace (z, true);
    for (size_t i = 0; i < z.size(); ++i)
        EXPECT_NEAR (std::abs (z[i] - original[i]), 0.0, 1e-12);
}

TEST (WavetableFromSamples, FrameCountFollowsTheSampleCount)
{
    const struct
    {
        size_t samples;
        // Whole frames are counted and limited to 1..256: 3 * 2048 + 5 samples give 3 and the 5
        // left over add none, while 600000 / 2048 = 292 is cut to 256. Even empty input yields one
        // frame.
        int frames;
    } cases[] = {{0, 1}, {2047, 1}, {2048, 1}, {4095, 1}, {4096, 2}, {3 * 2048 + 5, 3}, {600000, 256}};
    for (auto c : cases)
    {
        const auto t = Wavetable::fromSamples (std::vector<float> (c.samples, 0.1f), "t");
        EXPECT_EQ (t.getNumFrames(), c.frames) << c.samples << " samples";
        EXPECT_EQ (t.getFullBand().size(), (size_t)c.frames * N);
    }
}

TEST (WavetableFromSamples, ShortInputIsZeroPaddedIntoOneFrame)
{
    // 2047 samples of a cycle: the missing last sample is zero, so the table equals the padded cycle.
    auto cycle = harmonicCycle ({{3, 1.0}});
    // Zeroed before the full table is built; pop_back then removes just this zero, so both inputs
    // describe the same padded cycle.
    cycle[N - 1] = 0.0f;
    const auto full = Wavetable::fromSamples (cycle, "full");
    cycle.pop_back();
    const auto shortOne = Wavetable::fromSamples (cycle, "short");
    for (int i = 0; i < N; ++i)
        ASSERT_FLOAT_EQ (shortOne.getFullBand()[(size_t)i], full.getFullBand()[(size_t)i]);
}

TEST (WavetableFromSamples, DcOnlyFrameIsSilentAndNotNormalised)
{
    // With the offset removed, nothing but rounding residue is left. Scaling that up to a peak of
    // 1 would turn it into noise, which the 1e-6 limits would catch.
    const auto t = Wavetable::fromSamples (std::vector<float> (N, 0.5f), "dc");
    for (int k = 0; k < Wavetable::numLevels; ++k)
        EXPECT_LT (synthtest::peakAbs (t.levelData (0, k), N), 1e-6) << "level " << k;
    EXPECT_LT (synthtest::peakAbs (t.getFullBand().data(), N), 1e-6);
}

TEST (WavetableFromSamples, EachLevelKeepsExactlyItsHarmonics)
{
    // Pairs such as 16 and 17 or 128 and 129 catch a limit that is off by one harmonic.
    const int harmonics[] = {1, 2, 3, 7, 16, 17, 64, 65, 128, 129, 256, 257, 300, 1000};
    for (int h : harmonics)
    {
        // The two partials peak at 1.5 at most, so scaling to 1 still leaves harmonic h at 0.5 /
        // 1.5 = 0.33 or more, well above the 0.1 threshold. For h = 1 they merge into one partial
        // of 1.5.
        const auto t = Wavetable::fromSamples (harmonicCycle ({{1, 1.0}, {h, 0.5}}), "h");
        for (int k = 0; k < Wavetable::numLevels; ++k)
        {
            const double a = harmonicAmplitude (t.levelData (0, k), h);
            const bool kept = h <= Wavetable::harmonicsInLevel (k);
            if (kept)
                EXPECT_GT (a, 0.1) << "harmonic " << h << " level " << k;
            else
                EXPECT_LT (a, 1e-5) << "harmonic " << h << " level " << k;
        }
        EXPECT_GT (harmonicAmplitude (t.getFullBand().data(), h), 0.1) << "full band, harmonic " << h;
    }
}

TEST (WavetableFromSamples, NormalisesLevelZeroOfTheLoudestFrame)
{
    // Two frames, the second twice as loud: its level 0 reaches exactly 1, the first half of that.
    auto s = harmonicCycle ({{1, 0.3}});
    auto loud = harmonicCycle ({{1, 0.6}});
    s.insert (s.end(), loud.begin(), loud.end());
    // One gain serves both frames: 1 / 0.6 takes the loud one to 1 and the quiet one to 0.3 / 0.6
    // = 0.5. A gain for each frame would lose their loudness relation.
    const auto t = Wavetable::fromSamples (s, "two");
    EXPECT_NEAR (synthtest::peakAbs (t.levelData (1, 0), N), 1.0, 1e-6);
    EXPECT_NEAR (synthtest::peakAbs (t.levelData (0, 0), N), 0.5, 1e-4);
}

TEST (BasicWavetables, SawPeaksAtOneAndHigherLevelsAreBandLimited)
{
    const auto saw = makeBasicWavetable (BasicWave::saw);
    EXPECT_EQ (saw.getName(), "Saw");
    EXPECT_FLOAT_EQ ((float)synthtest::peakAbs (saw.levelData (0, 0), N), 1.0f);
    // Level 7 stays below 1 because it is not normalised on its own; a separate gain would make
    // the loudness jump when the level changes.
    EXPECT_LT (synthtest::peakAbs (saw.levelData (0, 7), N), 1.0);
    // The naive shape is kept as the full-band data: it rises from 0 and jumps at the half cycle.
    EXPECT_FLOAT_EQ (saw.getFullBand()[0], 0.0f);
    EXPECT_FLOAT_EQ (saw.getFullBand()[N / 2], -1.0f);
    // A saw contains every harmonic, so the first one above a level's limit would show a leak.
    for (int k = 0; k < Wavetable::numLevels; ++k)
        EXPECT_LT (harmonicAmplitude (saw.levelData (0, k), Wavetable::harmonicsInLevel (k) + 1), 1e-5);
}

TEST (BasicWavetables, ShapesHaveTheirHarmonicSignatures)
{
    const struct
    {
        BasicWave wave;
        const char* name;
        double secondOverFirst; // amplitude ratio of harmonic 2 to harmonic 1
        double thirdOverFirst;
    } cases[] = {
        {BasicWave::sine, "Sine", 0.0, 0.0},
        {BasicWave::saw, "Saw", 0.5, 1.0 / 3.0},
        {BasicWave::triangle, "Triangle", 0.0, 1.0 / 9.0},
        {BasicWave::square, "Square", 0.0, 1.0 / 3.0},
    };
    for (auto c : cases)
    {
        const auto t = makeBasicWavetable (c.wave);
        EXPECT_EQ (t.getName(), c.name);
        // Dividing by harmonic 1 cancels the table's gain, so the ratios can be compared with the
        // ideal series: 1/h for the saw, 1/h for odd h in the square and 1/h² for odd h in the
        // triangle.
        const double a1 = harmonicAmplitude (t.levelData (0, 0), 1);
        EXPECT_NEAR (harmonicAmplitude (t.levelData (0, 0), 2) / a1, c.secondOverFirst, 1e-3) << c.name;
        EXPECT_NEAR (harmonicAmplitude (t.levelData (0, 0), 3) / a1, c.thirdOverFirst, 1e-3) << c.name;
    }
    EXPECT_STREQ (basicWaveName (4), "Pulse");
    EXPECT_STREQ (basicWaveName (9), "?");
}

TEST (WavetableRead, CubicReadHitsSamplesAndInterpolatesSmoothly)
{
    const auto sine = makeBasicWavetable (BasicWave::sine);
    const float* l0 = sine.levelData (0, 0);
    // N is a power of two, so i / N is exact and the read lands on the sample with no fraction
    // left.
    for (int i : {0, 1, 511, 1024, 2047})
        EXPECT_FLOAT_EQ (sine.readFrame (0, 0, (double)i / N), l0[i]);
    // Phase 0.99995 lies at 2047.9 samples, between the last sample and the first, so the
    // interpolation has to wrap round the cycle end.
    for (double ph : {0.1234, 0.5001, 0.77777, 0.99995})
        EXPECT_NEAR (sine.readFrame (0, 0, ph), std::sin (2.0 * std::numbers::pi * ph), 1e-5) << ph;
    // A negative phase wraps upwards: -0.75 + 1 = 0.25.
    EXPECT_NEAR (sine.readLevel (-0.75, 0), sine.readFrame (0, 0, 0.25), 1e-6);
}

TEST (WavetableRead, PositionCrossfadesNeighbouringFrames)
{
    std::vector<float> s;
    for (double a : {0.2, 0.6, 1.0})
    {
        auto f = harmonicCycle ({{1, a}});
        s.insert (s.end(), f.begin(), f.end());
    }
    const auto t = Wavetable::fromSamples (s, "three");
    // None of these phases is a zero crossing, where all three frames would agree and a wrong
    // frame would go unnoticed.
    for (double ph : {0.1, 0.3, 0.6})
    {
        // Position 0..1 spans the gaps between frames: with three frames 0.5 * 2 = 1 is exactly
        // frame 1, and 0.75 * 2 = 1.5 mixes frames 1 and 2 equally. Positions outside the range
        // are clamped to the end frames.
        EXPECT_FLOAT_EQ (t.read (ph, 0, 0.5), t.readFrame (1, 0, ph));
        EXPECT_NEAR (t.read (ph, 0, 0.75), 0.5 * (t.readFrame (1, 0, ph) + t.readFrame (2, 0, ph)), 1e-6);
        EXPECT_FLOAT_EQ (t.read (ph, 0, -3.0), t.readFrame (0, 0, ph));
        EXPECT_FLOAT_EQ (t.read (ph, 0, 7.0), t.readFrame (2, 0, ph));
        EXPECT_FLOAT_EQ (t.read (ph, 12, 0.5), t.readFrame (1, 7, ph)) << "level clamped to 7";
    }
}

TEST (MipLevel, HighestHarmonicStaysBelowNyquist)
{
    // The increment is in cycles per output sample, so harmonic h sits at h * inc and Nyquist at
    // 0.5. An increment of 0.01 leaves room for 50 harmonics, 0.1 for 5.
    for (double inc : {1e-5, 0.001, 0.00195, 0.002, 0.0039, 0.01, 0.03, 0.0625, 0.1, 0.2, 0.45})
    {
        const int k = mipLevelForIncrement (inc);
        const int top = Wavetable::harmonicsInLevel (k);
        // Level 7 is exempt because no poorer level exists to fall back on.
        if (k < 7)
        {
            EXPECT_LE (top * inc, 0.5 + 1e-12) << inc;
        }
        // The other direction: the level must not be duller than needed. A richer level that lands
        // exactly on 0.5 still counts as usable.
        if (k > 0)
        {
            EXPECT_GT (Wavetable::harmonicsInLevel (k - 1) * inc, 0.5) << "a richer level would alias at " << inc;
        }
    }
    EXPECT_EQ (mipLevelForIncrement (0.0), 0);
    // A stopped or backward phase gets the richest level.
    EXPECT_EQ (mipLevelForIncrement (-1.0), 0);
    EXPECT_EQ (mipLevelForIncrement (0.49), 7);
}
