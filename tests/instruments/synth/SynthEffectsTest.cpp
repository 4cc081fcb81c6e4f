/*
 * Checks the wave shaper and the reverb against formulas and limits, without the synth around
 * them. For the shaper, an effect slot is turned into a render record by buildFxRecord, the record
 * plus optional modulation offsets becomes coefficients, and processSample combines these with a
 * per-channel state. The helpers shaper, record and run follow that path in this order. The reverb
 * tests call prepare, then setParameters, then feed samples one at a time, mostly an impulse, and
 * inspect either the output or the line lengths and gains.
 */
#include "instruments/synth/SynthEffects.h"
#include "instruments/synth/SynthReverb.h"

#include "SynthTestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace
{
    constexpr double fs = 48000.0;
    // Coefficient of a one-pole smoother at 800 Hz, about 0.099 at 48 kHz. It depends on the rate,
    // so the caller passes it to each processSample call.
    const float tilt = (float)(1.0 - std::exp (-2.0 * std::numbers::pi * 800.0 / fs));

    PitchPoint point (double t, double v)
    {
        PitchPoint p;
        p.time = t;
        p.value = v;
        return p;
    }

    // Slots 1 and 2 keep their defaults, bias and tilt. The default output of 0.8 is unity gain,
    // so tests can compare levels directly.
    SynthEffectSlot shaper (std::vector<PitchPoint> curve, float drive, float mix, float out = 0.8f)
    {
        SynthEffectSlot s = SynthEffectSlot::makeDefault (fxKindShaper);
        s.curve = std::move (curve);
        s.p[0] = drive;
        s.p[3] = mix;
        s.p[4] = out;
        return s;
    }

    std::unique_ptr<FxRenderRecord> record (const SynthEffectSlot& s, int chain = 0)
    {
        auto r = std::make_unique<FxRenderRecord>();
        buildFxRecord (s, chain, *r);
        return r;
    }

    // Starts from a fresh channel state, so runs do not influence each other, and computes the
    // coefficients once because nothing modulates them.
    std::vector<float> run (const FxRenderRecord& r, const std::vector<float>& in)
    {
        ShaperChannelState st;
        const ShaperCoeffs c = ShaperSlot::coefficients (r, nullptr);
        std::vector<float> out (in.size());
        for (size_t i = 0; i < in.size(); ++i)
            out[i] = ShaperSlot::processSample (r, c, st, in[i], tilt);
        return out;
    }

    std::vector<float> sine (int n, double f, double a)
    {
        std::vector<float> x ((size_t)n);
        for (int i = 0; i < n; ++i)
            x[(size_t)i] = (float)(a * std::sin (2.0 * std::numbers::pi * f * i / fs));
        return x;
    }
} // namespace

TEST (ShaperSlot, DryPathIsDelayedByExactlyThreeSamples)
{
    // Mix 0 leaves only the dry signal. The 12 dB of drive set here must therefore not show in the
    // output.
    const auto r = record (shaper (SynthEffectSlot::defaultShaperCurve(), 1.0f / 3.0f, 0.0f));
    ASSERT_EQ (r->kind, (int)fxKindShaper);
    std::vector<float> in (64);
    // The single raised sample breaks the regular sine, so a wrong delay cannot line up by chance.
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = (float)std::sin (0.37 * (double)i) * 0.9f + (i == 10 ? 0.5f : 0.0f);
    const auto out = run (*r, in);
    // Exact equality: the dry path may neither filter nor rescale, and it gives zero until the
    // delay has filled.
    for (size_t i = 0; i < in.size(); ++i)
        EXPECT_EQ (out[i], i >= 3 ? in[i - 3] : 0.0f) << i;
}

TEST (ShaperSlot, RecordCoefficientsFollowTheParameterMapping)
{
    struct Row
    {
        float p0, p1, p2, p4;
        double drive, bias, low, high, out;
    };
    // The rows pin the scales in decibels: drive is 36 * p0, output 30 * p4 - 24, and tilt 18 *
    // (p2 - 0.5), added to the highs and taken from the lows. Bias is p1 - 0.5. In the first row
    // 36 / 3 = 12 dB, a gain of 3.98.
    const Row rows[] = {
        {1.0f / 3.0f, 0.5f, 0.5f, 0.8f, std::pow (10.0, 12.0 / 20.0), 0.0, 1.0, 1.0, 1.0},
        {0.0f, 0.75f, 1.0f, 0.0f, 1.0, 0.25, std::pow (10.0, -9.0 / 20.0), std::pow (10.0, 9.0 / 20.0),
         std::pow (10.0, -24.0 / 20.0)},
        {1.0f, 0.0f, 0.0f, 1.0f, std::pow (10.0, 36.0 / 20.0), -0.5, std::pow (10.0, 9.0 / 20.0),
         std::pow (10.0, -9.0 / 20.0), std::pow (10.0, 6.0 / 20.0)},
    };
    for (const auto& row : rows)
    {
        auto s = shaper (SynthEffectSlot::defaultShaperCurve(), row.p0, 1.0f, row.p4);
        s.p[1] = row.p1;
        s.p[2] = row.p2;
        const auto r = record (s);
        // Relative, because the drive gain reaches 63 in the last row.
        EXPECT_NEAR (r->drive, row.drive, 1e-4 * row.drive);
        EXPECT_NEAR (r->bias, row.bias, 1e-6);
        EXPECT_NEAR (r->low, row.low, 1e-5);
        EXPECT_NEAR (r->high, row.high, 1e-5);
        EXPECT_NEAR (r->outGain, row.out, 1e-5);
        const ShaperCoeffs c = ShaperSlot::coefficients (*r, nullptr);
        EXPECT_NEAR (c.drive, row.drive, 1e-4 * row.drive);
        EXPECT_NEAR (c.low, row.low, 1e-5);
    }
}

TEST (ShaperSlot, ModulationOffsetsAreAddedAndClamped)
{
    const auto r = record (shaper (SynthEffectSlot::defaultShaperCurve(), 0.5f, 0.5f));
    // Offsets are added to the normalised parameters before the mapping to gains: drive 0.5 + 0.25
    // = 0.75 gives 27 dB, a gain of 22.4. Entry 3 moves the mix.
    const float up[4] = {0.25f, 0.1f, 0.0f, 0.8f};
    const ShaperCoeffs c = ShaperSlot::coefficients (*r, up);
    EXPECT_NEAR (c.drive, std::pow (10.0, 36.0 * 0.75 / 20.0), 1e-3);
    EXPECT_NEAR (c.bias, 0.1, 1e-6);
    EXPECT_NEAR (c.mix, 1.0, 1e-6); // 0.5 + 0.8 clamps to 1
    // Far below the range, so each parameter stops at 0: drive gain 1, bias -0.5, fully dry.
    const float down[4] = {-2.0f, -2.0f, 0.0f, -2.0f};
    const ShaperCoeffs d = ShaperSlot::coefficients (*r, down);
    EXPECT_NEAR (d.drive, 1.0, 1e-6);
    EXPECT_NEAR (d.bias, -0.5, 1e-6);
    EXPECT_NEAR (d.mix, 0.0, 1e-6);
}

TEST (ShaperSlot, TransferAndAntiderivativeTablesMatchTheCurve)
{
    // Identity curve: f(x) = x, F(x) = (x^2 - 1) / 2 inside, linear continuation outside.
    const auto r = record (shaper ({point (0.0, -1.0), point (1.0, 1.0)}, 0.0f, 1.0f));
    for (float x : {-3.0f, -1.0f, -0.5f, 0.0f, 0.3f, 0.99f, 1.0f, 2.5f})
    {
        const double fx = std::clamp ((double)x, -1.0, 1.0);
        EXPECT_NEAR (ShaperSlot::transferAt (*r, x), fx, 1e-5) << x;
        // The constant is chosen so that F(-1) = 0. Outside the range f is held at -1 or 1, so F
        // grows linearly: F(-3) = 2, F(0) = -0.5, F(2.5) = 1.5.
        const double F = x < -1 ? -(x + 1.0) : (x > 1 ? (x - 1.0) : (x * x - 1.0) / 2.0);
        EXPECT_NEAR (ShaperSlot::integralAt (*r, x), F, 1e-4) << x;
    }
    // The curve's end values, which hold for inputs beyond the range.
    EXPECT_FLOAT_EQ (r->fPlus, 1.0f);
    EXPECT_FLOAT_EQ (r->fMinus, -1.0f);
}

TEST (ShaperSlot, DefaultCurveIsTheSoftTanhThroughFivePoints)
{
    const auto pts = SynthEffectSlot::defaultShaperCurve();
    ASSERT_EQ (pts.size(), 5u);
    const auto r = record (shaper (pts, 0.0f, 1.0f));
    for (double x : {0.0, 0.1, 0.25, 0.4, 0.5, 0.66, 0.75, 0.9, 1.0})
    {
        // Curve time 0 to 1 covers input -1 to 1. At x = 0.75 the input is 0.5 and the target
        // tanh(1) / tanh(2) = 0.79.
        const double want = std::tanh (2.0 * (2.0 * x - 1.0)) / std::tanh (2.0);
        EXPECT_NEAR (ShaperSlot::transferAt (*r, (float)(2.0 * x - 1.0)), want, 0.01) << x;
    }
}

TEST (ShaperSlot, HeavyDriveStaysBoundedAndIdentityPassesTheSignal)
{
    // A hard clipping curve driven by 36 dB: the output stays near the curve's bounds.
    const auto clip =
        record (shaper ({point (0.0, -1.0), point (0.4, -1.0), point (0.6, 1.0), point (1.0, 1.0)}, 1.0f, 1.0f));
    const auto hot = run (*clip, sine (9600, 220.0, 0.9));
    // The first 480 samples are left out as start-up. The lower bound below makes sure that a
    // silent output does not count as bounded.
    EXPECT_LT (synthtest::peakAbs (hot.data() + 480, 9000), 1.25);
    EXPECT_GT (synthtest::peakAbs (hot.data() + 480, 9000), 0.8);

    // Identity curve, no drive: a 1 kHz tone comes out at its level (within the DC blocker and the
    // half-band filter's gentle roll-off).
    const auto lin = record (shaper ({point (0.0, -1.0), point (1.0, 1.0)}, 0.0f, 1.0f));
    const auto out = run (*lin, sine (9600, 1000.0, 0.5));
    // The second half holds 100 whole cycles of 1 kHz, so the RMS does not depend on phase.
    EXPECT_NEAR (synthtest::rms (out.data() + 4800, 4800), 0.5 / std::sqrt (2.0), 0.01);
}

TEST (FxRecords, UnrenderableSlotsBecomeEmptyRecords)
{
    struct Row
    {
        SynthEffectSlot slot;
        int chain;
        int kind;
    };
    auto disabled = SynthEffectSlot::makeDefault (fxKindShaper);
    disabled.enabled = false;
    auto onePoint = SynthEffectSlot::makeDefault (fxKindShaper);
    // A single point forms no segment, so there is no curve to build tables from.
    onePoint.curve.resize (1);
    // The shaper is accepted in both chains, the reverb only in chain 1. Other combinations here,
    // a disabled slot and a one-point curve give kind -1.
    const Row rows[] = {
        {SynthEffectSlot::makeDefault (fxKindShaper), 0, 0},
        {SynthEffectSlot::makeDefault (fxKindShaper), 1, 0},
        {SynthEffectSlot::makeDefault (fxKindReverb), 1, 4},
        {SynthEffectSlot::makeDefault (fxKindReverb), 0, -1},
        {SynthEffectSlot::makeDefault (2), 0, -1},
        {SynthEffectSlot::makeDefault (1), 1, -1},
        {disabled, 0, -1},
        {onePoint, 1, -1},
    };
    for (const auto& row : rows)
    {
        const auto r = record (row.slot, row.chain);
        EXPECT_EQ (r->kind, row.kind) << "kind " << row.slot.kind << " chain " << row.chain;
        if (r->kind == -1)
        {
            // An empty record still carries neutral values instead of leftovers.
            EXPECT_EQ (r->drive, 1.0f);
            EXPECT_EQ (r->fPlus, 1.0f);
            EXPECT_EQ (r->fMinus, -1.0f);
        }
    }
    auto rv = SynthEffectSlot::makeDefault (fxKindReverb);
    EXPECT_EQ (rv.subMode, 1);
    rv.subMode = 9;
    // An out-of-range reverb type is clamped to the highest one, 3.
    EXPECT_EQ (record (rv, 1)->subMode, 3);
}

// --- Reverb -----------------------------------------------------------------------------------------

namespace
{
    // Impulse response, left and right.
    std::pair<std::vector<float>, std::vector<float>> impulse (SynthReverb& r, int n)
    {
        // The right input gets 0.3 of the left, so the two sides differ from the start. The reverb
        // is not reset here; callers pass a freshly prepared one.
        std::vector<float> l ((size_t)n), rr ((size_t)n);
        for (int i = 0; i < n; ++i)
        {
            const float x = i == 0 ? 1.0f : 0.0f;
            r.processSample (x, x * 0.3f, l[(size_t)i], rr[(size_t)i]);
        }
        return {l, rr};
    }

    double energy (const std::vector<float>& x, int from, int count)
    {
        double s = 0.0;
        for (int i = from; i < from + count; ++i)
            s += (double)x[(size_t)i] * x[(size_t)i];
        return s;
    }
} // namespace

TEST (SynthReverb, LargeTypeRunsSixteenLinesOthersEight)
{
    for (int type = 0; type < 4; ++type)
    {
        SynthReverb r;
        r.prepare (fs);
        r.setParameters (type, 0.5, 2.0, 0.3, 0.0, 1.0);
        EXPECT_EQ (r.getNumLines(), type == 3 ? 16 : 8);
        bool upperActive = false, lowerActive = false;
        // A quarter of a second gives the impulse time to come out of the lines. The flags collect
        // over the whole run, since a line is silent between passes.
        for (int i = 0; i < 12000; ++i)
        {
            float l, rr;
            r.processSample (i == 0 ? 1.0f : 0.0f, 0.0f, l, rr);
            for (int j = 0; j < 8; ++j)
                lowerActive = lowerActive || r.getLineOutput (j) != 0.0f;
            for (int j = 8; j < 16; ++j)
                upperActive = upperActive || r.getLineOutput (j) != 0.0f;
        }
        EXPECT_TRUE (lowerActive) << type;
        EXPECT_EQ (upperActive, type == 3) << type;
    }
}

TEST (SynthReverb, ParameterLimits)
{
    SynthReverb a, b;
    a.prepare (fs);
    b.prepare (fs);
    a.setParameters (1, 0.5, 0.01, 0.4, 800.0, 1.0);
    b.setParameters (1, 0.5, 0.1, 0.4, 500.0, 1.0);
    // Comparing with a reverb set to the limits themselves, 0.1 s and 500 ms, tests the clamping
    // without repeating the gain formula.
    for (int j = 0; j < 8; ++j)
        EXPECT_DOUBLE_EQ (a.getFeedbackGain (j), b.getFeedbackGain (j));
    EXPECT_DOUBLE_EQ (a.getTargetPreDelay(), 0.5 * fs);
    EXPECT_DOUBLE_EQ (b.getTargetPreDelay(), 0.5 * fs);

    SynthReverb slow;
    slow.prepare (4000.0);
    EXPECT_EQ (slow.getSampleRate(), 8000.0);
}

TEST (SynthReverb, FeedbackGainsGiveTheRequestedDecay)
{
    SynthReverb r;
    r.prepare (fs);
    for (double t60 : {0.5, 2.5, 8.0})
    {
        r.setParameters (2, 0.7, t60, 0.0, 0.0, 1.0);
        for (int j = 0; j < 8; ++j)
        {
            // One pass through line j loses length / (fs T60) of 60 dB.
            const double passes = fs * t60 / r.getTargetLength (j);
            EXPECT_NEAR (20.0 * std::log10 (r.getFeedbackGain (j)) * passes, -60.0, 1e-6);
            EXPECT_GE (r.getDampingPole (j), 0.0);
            EXPECT_LE (r.getDampingPole (j), 0.995);
        }
    }
    // More damping asks for a stronger high-frequency loss: a larger pole.
    r.setParameters (2, 0.7, 2.0, 0.2, 0.0, 1.0);
    const double light = r.getDampingPole (3);
    r.setParameters (2, 0.7, 2.0, 0.9, 0.0, 1.0);
    EXPECT_GT (r.getDampingPole (3), light);
}

TEST (SynthReverb, TailDecaysAtTheSetRate)
{
    for (double t60 : {1.0, 3.0})
    {
        SynthReverb r;
        r.prepare (fs);
        // Damping is 0, so that extra high-frequency loss does not shorten the tail being
        // measured.
        r.setParameters (2, 0.5, t60, 0.0, 0.0, 1.0);
        const auto [l, rr] = impulse (r, (int)(fs * 2.0));
        const int w = (int)(0.1 * fs);
        // Windows of 0.1 s start at 0.4 s and 1.4 s, exactly one second apart, so the drop in dB
        // is directly 60 / T60. Summing both sides evens out differences between them.
        const double early = energy (l, (int)(0.4 * fs), w) + energy (rr, (int)(0.4 * fs), w);
        const double late = energy (l, (int)(1.4 * fs), w) + energy (rr, (int)(1.4 * fs), w);
        ASSERT_GT (late, 0.0);
        const double dropDb = 10.0 * std::log10 (early / late); // over one second
        // The tolerance is 35 percent of the target: 60 dB plus or minus 21 for T60 1 s, 20 dB
        // plus or minus 7 for 3 s.
        EXPECT_NEAR (dropDb, 60.0 / t60, 0.35 * 60.0 / t60) << "T60 " << t60;
    }
}

TEST (SynthReverb, PreDelayHoldsBackTheWholeResponse)
{
    SynthReverb r;
    r.prepare (fs);
    r.setParameters (0, 0.3, 1.0, 0.3, 100.0, 1.0);
    const auto [l, rr] = impulse (r, 12000);
    const int pre = (int)(0.1 * fs);
    // 100 ms are 4800 samples of exact silence. This needs the first setParameters call to apply
    // the pre-delay at once rather than glide towards it.
    EXPECT_EQ (synthtest::peakAbs (l.data(), pre), 0.0);
    EXPECT_EQ (synthtest::peakAbs (rr.data(), pre), 0.0);
    EXPECT_GT (synthtest::peakAbs (l.data() + pre, 12000 - pre), 0.0);
}

TEST (SynthReverb, WidthZeroGivesTheMidSignalOnBothSides)
{
    for (double width : {0.0, 1.0})
    {
        SynthReverb r;
        r.prepare (fs);
        r.setParameters (1, 0.5, 2.0, 0.3, 0.0, width);
        const auto [l, rr] = impulse (r, 24000);
        double diff = 0.0;
        for (size_t i = 0; i < l.size(); ++i)
            diff = std::max (diff, (double)std::abs (l[i] - rr[i]));
        if (width == 0.0)
            EXPECT_EQ (diff, 0.0);
        else
            EXPECT_GT (diff, 1e-3);
    }
}

TEST (SynthReverb, TypeChangeJumpsWhileOtherChangesGlide)
{
    SynthReverb r;
    r.prepare (fs);
    r.setParameters (0, 0.2, 1.0, 0.3, 10.0, 1.0);
    // The first settings after prepare take effect at once, which gives the glide below a settled
    // starting point.
    EXPECT_DOUBLE_EQ (r.getCurrentLength (0), r.getTargetLength (0));
    // Same type, new size and pre-delay: the lengths glide.
    r.setParameters (0, 0.9, 1.0, 0.3, 200.0, 1.0);
    EXPECT_NE (r.getCurrentLength (0), r.getTargetLength (0));
    EXPECT_NE (r.getCurrentPreDelay(), r.getTargetPreDelay());
    float l, rr;
    const double before = r.getCurrentLength (0);
    // One silent sample advances the glide by a single step, so the length must have moved towards
    // the larger size without reaching it.
    r.processSample (0.0f, 0.0f, l, rr);
    EXPECT_GT (r.getCurrentLength (0), before);
    EXPECT_LT (r.getCurrentLength (0), r.getTargetLength (0));
    // A new type: they jump.
    r.setParameters (3, 0.9, 1.0, 0.3, 300.0, 1.0);
    // Type 3 uses all sixteen lines, so the upper eight have to jump too.
    for (int j = 0; j < 16; ++j)
        EXPECT_DOUBLE_EQ (r.getCurrentLength (j), r.getTargetLength (j));
    EXPECT_DOUBLE_EQ (r.getCurrentPreDelay(), r.getTargetPreDelay());
}
