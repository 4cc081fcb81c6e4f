/*
 * Turns an editable effect slot into a flat render record and runs the waveshaper from that
 * record. buildFxRecord samples the slot's curve into a transfer table and its running integral,
 * coefficients adds modulation to the first four parameters, and processSample shapes one sample
 * per call without writing to the record. Everything that carries over between samples sits in
 * ShaperChannelState, so each channel needs its own state and its samples in order. For a reverb
 * slot only the parameters and the sub-mode are passed on.
 */
#include "instruments/synth/SynthEffects.h"

#include "model/CurveEvaluation.h"

#include <algorithm>
#include <cmath>

namespace
{
    float dbToGain (double db)
    {
        return db <= -100.0 ? 0.0f : (float)std::pow (10.0, db / 20.0);
    }

    void tiltGains (float q2, float& low, float& high)
    {
        // A q2 of 0.5 is flat; 1.0 gives t = 1, which lowers the lows by 9 dB (0.355) and raises
        // the highs by 9 dB (2.82).
        const double t = 2.0 * (q2 - 0.5);
        low = (float)std::pow (10.0, -9.0 * t / 20.0);
        high = (float)std::pow (10.0, 9.0 * t / 20.0);
    }

    double softCurve (double x)
    {
        return std::tanh (2.0 * (2.0 * x - 1.0)) / std::tanh (2.0);
    }
} // namespace

std::vector<PitchPoint> SynthEffectSlot::defaultShaperCurve()
{
    std::vector<PitchPoint> pts;
    // A handle a third of the spacing long, laid along the local slope, gives a cubic Bezier
    // segment the tangent of the tanh curve at its end points.
    const double spacing = 0.25, h = spacing / 3.0, e = 0.0001;
    for (int i = 0; i < 5; ++i)
    {
        const double x = i * spacing;
        const double slope = (softCurve (x + e) - softCurve (x - e)) / (2.0 * e);
        PitchPoint p;
        p.time = x;
        p.value = softCurve (x);
        p.handleInX = -h;
        p.handleInY = -h * slope;
        p.handleOutX = h;
        p.handleOutY = h * slope;
        pts.push_back (p);
    }
    return pts;
}

SynthEffectSlot SynthEffectSlot::makeDefault (uint32_t kind)
{
    SynthEffectSlot s;
    s.kind = kind;
    if (kind == fxKindShaper)
    {
        // Read through buildFxRecord, these mean 36 / 3 = 12 dB of drive, no bias, flat tilt,
        // fully wet and 30 * 0.8 - 24 = 0 dB of output gain.
        const float p[numParams] = {1.0f / 3.0f, 0.5f, 0.5f, 1.0f, 0.8f, 0.0f, 0.0f, 0.0f};
        std::copy (std::begin (p), std::end (p), s.p);
        s.curve = defaultShaperCurve();
    }
    else if (kind == fxKindReverb)
    {
        const float p[numParams] = {0.5f, 0.5643f, 0.4f, 0.1414f, 1.0f, 0.3f, 1.0f, 0.0f};
        std::copy (std::begin (p), std::end (p), s.p);
        s.subMode = 1;
    }
    else
        std::fill (std::begin (s.p), std::end (s.p), 0.5f);
    return s;
}

void FxRenderRecord::makeEmpty() noexcept
{
    // The tables, p and subMode keep their old contents, so kind must be checked before the tables
    // are used.
    kind = -1;
    bias = 0.0f;
    drive = low = high = mix = outGain = 1.0f;
    fPlus = 1.0f;
    fMinus = -1.0f;
    integralPlus = 0.0f;
}

void buildFxRecord (const SynthEffectSlot& slot, int chain, FxRenderRecord& r)
{
    r.makeEmpty();
    std::copy (std::begin (slot.p), std::end (slot.p), r.p);
    r.subMode = slot.subMode;
    if (!slot.enabled)
        return;
    if (chain == 1 && slot.kind == fxKindReverb)
    {
        r.kind = fxKindReverb;
        r.subMode = std::clamp (slot.subMode, 0, 3);
        return;
    }
    // A reverb in chain 0 also ends here, as does a shaper with fewer than two curve points; both
    // keep kind -1.
    if (slot.kind != fxKindShaper || slot.curve.size() < 2)
        return;

    r.kind = fxKindShaper;
    r.drive = dbToGain (36.0 * slot.p[0]);
    r.bias = slot.p[1] - 0.5f;
    tiltGains (slot.p[2], r.low, r.high);
    r.mix = std::clamp (slot.p[3], 0.0f, 1.0f);
    r.outGain = (float)std::pow (10.0, (30.0 * slot.p[4] - 24.0) / 20.0);

    constexpr int n = FxRenderRecord::tableSize;
    for (int i = 0; i < n; ++i)
        r.transfer[i] = (float)std::clamp (evaluateEnvelopeCurve (slot.curve, i / (double)(n - 1)), -1.0, 1.0);
    r.integral[0] = 0.0f;
    double acc = 0.0;
    // Trapezoid sum from input -1 upwards; neighbouring entries are 2 / (n - 1) apart in input.
    // Summing in double keeps rounding from building up over the 2047 steps.
    for (int i = 1; i < n; ++i)
    {
        acc += ((double)r.transfer[i - 1] + r.transfer[i]) * 0.5 * 2.0 / (n - 1);
        r.integral[i] = (float)acc;
    }
    r.fPlus = r.transfer[n - 1];
    r.fMinus = r.transfer[0];
    r.integralPlus = r.integral[n - 1];
}

ShaperCoeffs ShaperSlot::coefficients (const FxRenderRecord& r, const float* m) noexcept
{
    float q[4];
    // Clamping after the offset keeps modulation inside the parameter's range: 0.8 plus 0.5 counts
    // as 1.0.
    for (int j = 0; j < 4; ++j)
        q[j] = std::clamp (r.p[j] + (m != nullptr ? m[j] : 0.0f), 0.0f, 1.0f);
    ShaperCoeffs c;
    c.drive = std::pow (10.0f, 36.0f * q[0] / 20.0f);
    c.bias = q[1] - 0.5f;
    const float t = 2.0f * (q[2] - 0.5f);
    c.low = std::pow (10.0f, -9.0f * t / 20.0f);
    c.high = std::pow (10.0f, 9.0f * t / 20.0f);
    c.mix = q[3];
    return c;
}

float ShaperSlot::transferAt (const FxRenderRecord& r, float x) noexcept
{
    // The negated test also catches NaN, which must not reach the integer cast below.
    if (!(x > -1.0f))
        return r.fMinus;
    if (x >= 1.0f)
        return r.fPlus;
    constexpr int n = FxRenderRecord::tableSize;
    const float u = (x + 1.0f) * 0.5f * (n - 1);
    // Just below 1, x + 1 can round up to 2 and u to n - 1; the limit keeps i + 1 inside the
    // table.
    const int i = std::min ((int)u, n - 2);
    return r.transfer[i] + (r.transfer[i + 1] - r.transfer[i]) * (u - i);
}

float ShaperSlot::integralAt (const FxRenderRecord& r, float x) noexcept
{
    // Outside -1..1 the integral continues as a straight line with the end value as slope,
    // matching the constant that transferAt returns there.
    if (!(x > -1.0f))
        return (x + 1.0f) * r.fMinus;
    if (x >= 1.0f)
        return (x - 1.0f) * r.fPlus + r.integralPlus;
    constexpr int n = FxRenderRecord::tableSize;
    const float u = (x + 1.0f) * 0.5f * (n - 1);
    const int i = std::min ((int)u, n - 2);
    const float t = u - i;
    const float a = r.transfer[i], b = r.transfer[i + 1];
    // Exact integral of the straight segment that transferAt interpolates, so both functions
    // describe the same curve.
    return r.integral[i] + (a + 0.5f * (b - a) * t) * t * (2.0f / (n - 1));
}

namespace
{
    // First-order antiderivative shaping of one value.
    inline float shapeAdaa (const FxRenderRecord& r, ShaperChannelState& s, float x) noexcept
    {
        // The difference quotient is the mean of the curve between two inputs, which softens
        // aliasing. For steps up to 0.001 it would divide rounding noise by almost nothing, so the
        // curve is read at the midpoint instead; the first value has no predecessor and is read
        // directly.
        const float F = ShaperSlot::integralAt (r, x);
        float y;
        if (!s.started)
        {
            y = ShaperSlot::transferAt (r, x);
            s.started = true;
        }
        else if (std::abs (x - s.prevX) > 0.001f)
            y = (F - s.prevF) / (x - s.prevX);
        else
            y = ShaperSlot::transferAt (r, 0.5f * (x + s.prevX));
        s.prevX = x;
        s.prevF = F;
        return y;
    }

    inline void pushStream (ShaperChannelState& s, float v) noexcept
    {
        for (int k = 6; k > 0; --k)
            s.stream[k] = s.stream[k - 1];
        s.stream[0] = v;
    }
} // namespace

float ShaperSlot::processSample (const FxRenderRecord& r, const ShaperCoeffs& c, ShaperChannelState& s, float x,
                                 float tilt) noexcept
{
    s.in[3] = s.in[2];
    s.in[2] = s.in[1];
    s.in[1] = s.in[0];
    s.in[0] = x * c.drive + c.bias;

    // Twice the rate inside the non-linearity: the sample two steps back, then the midpoint after it.
    const float mid = 0.5616f * (s.in[2] + s.in[1]) - 0.0616f * (s.in[3] + s.in[0]);
    // Time order matters, because shapeAdaa measures the step from the value it was given last.
    pushStream (s, shapeAdaa (r, s, s.in[2]));
    pushStream (s, shapeAdaa (r, s, mid));

    const float y = -0.0308f * (s.stream[0] + s.stream[6]) + 0.2808f * (s.stream[2] + s.stream[4]) + 0.5f * s.stream[3];

    // DC blocker: removes the constant offset that the bias or an asymmetric curve adds.
    const float d = y - s.dcIn + 0.9995f * s.dcOut;
    s.dcIn = y;
    s.dcOut = d;

    s.lp += (d - s.lp) * tilt;
    const float t = (d - s.lp) * c.high + s.lp * c.low;

    // The filter's centre tap, stream[3], belongs to the input of three samples ago, so the dry
    // signal is delayed equally before the two are mixed.
    const float dry = s.dry[2];
    s.dry[2] = s.dry[1];
    s.dry[1] = s.dry[0];
    s.dry[0] = x;
    return (t * r.outGain - dry) * c.mix + dry;
}
