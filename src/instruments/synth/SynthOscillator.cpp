/*
 * Renders a stack of detuned wavetable voices into one stereo sample at a time. updateUnison lays
 * out pitch ratios and pan gains, prepareSpan turns them and the modulation into increments, mip
 * levels and ramps for one span, and renderSample advances phases and ramps, reads and shapes each
 * voice, and filters the sum. They depend on each other in that order: prepareSpan uses the ratios
 * as updateUnison left them, and renderSample relies on the values of the last prepareSpan.
 * Phases, fold history and filter states run on from span to span.
 */
#include "instruments/synth/SynthOscillator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
    constexpr double twoPi = 2.0 * std::numbers::pi;

    inline double frac (double x) noexcept
    {
        return x - std::floor (x);
    }

    // Semitones added to voice i. The centre stays at the played pitch except in mode 4, which
    // puts it an octave down. In mode 6 with seven voices, voices 0 to 6 get 0, 4, 7, 0 (centre),
    // 4, 7, 0.
    double stackInterval (uint32_t mode, int i, bool centre, int n) noexcept
    {
        if (n <= 1)
            return 0.0;
        if (mode == 4)
            return centre ? -12.0 : 0.0;
        if (centre)
            return 0.0;
        switch (mode)
        {
            case 1:
                return (i % 2 == 1) ? 12.0 : 0.0;
            case 2:
                return i % 3 == 1 ? 12.0 : (i % 3 == 2 ? -12.0 : 0.0);
            case 3:
                return i % 3 == 1 ? 7.0 : (i % 3 == 2 ? 12.0 : 0.0);
            case 5:
            {
                static constexpr double t[] = {0, 7, 12};
                return t[i % 3];
            }
            case 6:
            {
                static constexpr double t[] = {0, 4, 7};
                return t[i % 3];
            }
            case 7:
            {
                static constexpr double t[] = {0, 3, 7};
                return t[i % 3];
            }
            case 8:
            {
                static constexpr double t[] = {0, 12, 19, 24};
                return t[i % 4];
            }
            default:
                return 0.0;
        }
    }
} // namespace

double unisonPosition (int i, int n) noexcept
{
    if (n < 2)
        return 0.0;
    double p;
    if (n % 2 == 1)
    {
        const double half = (n - 1) / 2.0;
        p = (i - half) / half;
    }
    else
    {
        const int d = i - n / 2;
        const int dd = d >= 0 ? d : -d - 1;
        p = (2.0 * dd + 1.0) / (n - 1);
        if (d < 0)
            p = -p;
    }
    return p > 0.0 ? p * 0.97 : p;
}

bool isUnisonCentre (int i, int n) noexcept
{
    if (n <= 1 || i >= n)
        return true;
    if (n % 2 == 1)
        return i == (n - 1) / 2;
    // An even count has two centre voices, so with n = 2 both count as centre and neither gets the
    // side gain or the falloff.
    return i == n / 2 - 1 || i == n / 2;
}

double SynthOscillator::unisonSpread (uint32_t spreadMode, int i, int n) const noexcept
{
    const double p = unisonPosition (i, n);
    switch (spreadMode)
    {
        // Squaring pulls voices towards the middle (0.5 becomes 0.25), while the root in mode 2
        // pushes them outwards (0.25 becomes 0.5); both keep the sign.
        case 1:
            return p * std::abs (p);
        case 2:
            return (p > 0.0 ? 1.0 : (p < 0.0 ? -1.0 : 0.0)) * std::sqrt (std::abs (p));
        case 3:
            // Voices at 0 and -1 keep their place, so the stack holds its centre and lower edge; a
            // voice in between takes its stored magnitude on its own side.
            if (n >= 2 && p != 0.0 && std::abs (p) < 0.999)
                return (p > 0.0 ? 1.0 : -1.0) * randomSpread[i];
            return p;
        default:
            return p;
    }
}

void SynthOscillator::updateUnison (const SynthOscParams& p) noexcept
{
    const int n = std::clamp (p.unisonCount, 1, maxUnison);
    unisonDirty = false;
    activeUnison = n;

    const double cents = std::max (0.0, p.detune + detuneMod);
    const double span = std::pow (2.0, cents / 1200.0) - 1.0;
    const double b = std::clamp (p.blend + blendMod, 0.0, 1.0);
    // Blend moves weight from the centre to the sides: at 0 the gains are about 0.998 and 0.044,
    // at 1 about 0.444 and 0.591.
    const double centreGain = 0.99785 - 0.55366 * b;
    const double sideGain = -0.73764 * b * b + 1.2841 * b + 0.044372;

    double s[maxUnison], gain[maxUnison], factor[maxUnison];
    bool centre[maxUnison];
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
    {
        s[i] = unisonSpread (p.spreadMode, i, n);
        centre[i] = isUnisonCentre (i, n);
        gain[i] = centre[i] ? centreGain : sideGain;
        factor[i] = centre[i] ? 1.0 : std::max (0.05, 1.0 - std::abs (s[i]) * p.falloff);
        sum += (gain[i] * factor[i]) * (gain[i] * factor[i]);
    }
    // Scales the squared gains to a sum of 1. A single voice therefore ends up with gain 1
    // whatever the blend is.
    const double norm = sum > 0.0 ? 1.0 / std::sqrt (sum) : 1.0;
    const double w = std::clamp (p.width + widthMod, 0.0, 1.0);

    for (int i = 0; i < n; ++i)
    {
        auto& u = unison[i];
        u.spread = s[i];
        u.centre = centre[i];
        // Detune is linear in frequency, not in cents: at 100 cents span is 0.0595, so the voice
        // at -1 gets the ratio 0.9405, about 106 cents down.
        u.ratio = (1.0 + s[i] * span) * std::pow (2.0, stackInterval (p.stackMode, i, centre[i], n) / 12.0);
        // Equal-power pan; the normaliser keeps the stack's total power independent of count and blend.
        const double theta = (n > 1 ? w * s[i] * 0.5 + 0.5 : 0.5) * (std::numbers::pi / 2.0);
        const double g = gain[i] * factor[i] * norm;
        u.gainL = (float)(std::cos (theta) * g);
        u.gainR = (float)(std::sin (theta) * g);
    }
}

double SynthOscillator::baseIncrement (const SynthOscParams& p, const OscSpanInput& in) noexcept
{
    // The limits hold before stack intervals and detune are applied. Pitch 150 is about 47 kHz,
    // more than one cycle per sample at 44.1 kHz, so increments may exceed 1.
    const double q =
        std::clamp (12.0 * p.octave + in.basePitch + p.semitone + p.fine / 100.0 + 48.0 * in.pitchMod, -24.0, 150.0);
    const double f0 = std::pow (2.0, (q - 69.0) / 12.0) * in.tuningA4;
    return f0 / in.sampleRate;
}

// Phases and parameter ramps are left alone; markRampsUnset handles the ramps.
void SynthOscillator::clearStates() noexcept
{
    for (int u = 0; u < maxUnison; ++u)
    {
        foldPrev[u] = 0.0;
        for (auto& h : foldHistory[u])
            h = 0.0;
    }
    hpState[0] = hpState[1] = 0.0;
    dcIn[0] = dcIn[1] = dcOut[0] = dcOut[1] = 0.0;
    latestSample = 0.0f;
}

void SynthOscillator::prepareSpan (const SynthOscParams& p, const OscSpanInput& in, int numSamples) noexcept
{
    // renderSample uses the wavetable without testing it, so it may only be called while
    // spanActive is true.
    spanActive = p.enabled && wavetable != nullptr;
    if (!spanActive)
        return;
    const double fs = in.sampleRate;
    const int n = std::clamp (activeUnison, 1, maxUnison);
    spanUnison = n;

    firstIncrement = baseIncrement (p, in);
    double incMax = 0.0;
    for (int u = 0; u < n; ++u)
    {
        increments[u] = firstIncrement * unison[u].ratio;
        mipLevels[u] = mipLevelForIncrement (increments[u]);
        incMax = std::max (incMax, increments[u]);
    }
    const double f0 = firstIncrement * fs;
    // One-pole coefficient for a high-pass whose corner follows the played fundamental; a single
    // voice skips that filter.
    hpCoeff = n >= 2 ? 1.0 - std::exp (-twoPi * f0 / fs) : 0.0;
    // DC-blocker pole for a corner near 8 Hz, about 0.99886 at 44.1 kHz.
    dcR = 1.0 - twoPi * 8.0 / fs;
    dcOn = p.shapeMode != 0 || p.crossMode != 0;

    const double invN = 1.0 / std::max (1, numSamples);
    // Ramps from the previous target to the new one: 0.2 to 0.6 over four samples gives 0.3, 0.4,
    // 0.5, 0.6. A negative last value means unset and starts at the target without a glide. The
    // returned maximum lets the mip choice cover the whole span.
    auto ramp = [invN] (double& last, double target, double& value, double& step)
    {
        const double start = last < 0.0 ? target : last;
        value = start;
        step = (target - start) * invN;
        last = target;
        return std::max (start, target);
    };
    ramp (lastPosition, std::clamp (p.wtPosition + in.positionMod, 0.0, 1.0), position, positionStep);
    const double shapeMax =
        ramp (lastShape, std::clamp (p.shapeAmount + in.shapeMod, 0.0, 1.0), shapeAmount, shapeStep);
    const double crossMax =
        ramp (lastCross, std::clamp (p.crossAmount + in.crossMod, 0.0, 1.0), crossAmount, crossStep);

    const double lv = std::clamp (p.level + in.levelMod, 0.0, 1.0);
    const double pn = std::clamp (p.pan + in.panMod, -1.0, 1.0);
    // Balance law: the centre leaves both sides at full level, and pan 0.5 halves the left while
    // the right stays at 1.
    gainL = std::min (1.0, 1.0 - pn) * lv;
    gainR = std::min (1.0, 1.0 + pn) * lv;

    // Shaping and phase modulation add harmonics, so the mip choice is widened to keep them below Nyquist.
    syncLimit = std::max (1.0, 0.2 / std::max (incMax, 1.0e-9));
    // At least three samples on either side of the phase wrap, so the fade in shape mode 1 stays
    // smooth at high pitch.
    fadeWidth = std::max (0.02, 3.0 * incMax);
    double shapeFactor = 1.0;
    const double a = shapeMax;
    // Each factor is the steepest phase slope that readShaped produces in the same mode, so the
    // two must be changed together.
    switch (p.shapeMode)
    {
        case 1:
            shapeFactor = std::min (15.0 * a + 1.0, syncLimit);
            break;
        case 2:
            // The slope of the warped phase peaks at 1 + 0.9a.
            shapeFactor = 0.9 * a + 1.0;
            break;
        case 3:
            shapeFactor = std::min (0.5 / (0.5 - 0.45 * a), syncLimit);
            break;
        case 4:
            shapeFactor = a > 0.0 ? 2.0 : 1.0;
            break;
        case 5:
            shapeFactor = 0.5; // runs at twice the rate
            break;
        default:
            break;
    }
    double extra = 0.0;
    pmCap = 1.0e9;
    if (p.crossMode == 1 || p.crossMode == 4)
    {
        const double m = in.modulatorIncrement;
        // Solves incMax + m + twoPi * index * m = 0.2 for the index, so the modulated read stays
        // within 0.2 cycles per sample. With incMax 0.01 and m 0.02 the cap is about 1.35, below
        // the 1.5 that full cross amount asks for.
        if (m > 0.0)
            pmCap = std::max (0.0, ((0.2 - incMax) - m) / (twoPi * m));
        if (m > 0.0)
            extra = twoPi * std::min (pmCap, 1.5 * crossMax) * m;
    }
    if (shapeFactor != 1.0 || extra > 0.0)
        for (int u = 0; u < n; ++u)
            mipLevels[u] = mipLevelForIncrement (shapeFactor * increments[u] + extra);
}

double SynthOscillator::foldAdaa (int u, double v, double amount) noexcept
{
    // The drive runs from pi/2, where an input of 1 just reaches the sine's peak, to 3 pi. The
    // fold fades in over the first fifth of the amount, so it starts without a jump.
    const double g = (5.0 * amount + 1.0) * std::numbers::pi / 2.0;
    const double mix = std::min (5.0 * amount, 1.0);
    const double v1 = foldPrev[u];
    // Stored before the early return, so the step is right when the amount leaves zero.
    foldPrev[u] = v;
    if (mix <= 0.0)
        return v;
    // First-order antiderivative of sin(g v), so the fold does not alias at every corner:
    // (cos(g v1) - cos(g v)) / (g (v - v1)) = sin(g m) sinc(g d / 2) with m the midpoint and d the
    // step, a form that needs no cancellation guard and tends to sin(g m) for tiny steps.
    const double f = fastSin (g * 0.5 * (v + v1)) * fastSinc (0.5 * g * (v - v1));
    return v + (f - v) * mix;
}

float SynthOscillator::readShaped (uint32_t shapeMode, double phi, int mip, double pos, double a, int u,
                                   double increment) noexcept
{
    const Wavetable& t = *wavetable;
    switch (shapeMode)
    {
        case 1:
        {
            // Restarts the table read at each phase wrap after r cycles. As r is rarely whole, the
            // waveform would jump there.
            const double r = std::min (syncLimit, 15.0 * a + 1.0);
            double y = t.read (frac (phi * r), mip, pos);
            // e is the distance to the nearest wrap. At e = 0 the factor is 1 - min (8a, 1),
            // silent from a = 0.125 up; at the edge of the fade it is back to 1.
            const double e = std::min (phi, 1.0 - phi);
            if (e < fadeWidth)
                y *= 1.0 + std::min (8.0 * a, 1.0) *
                               (0.5 - 0.5 * fastSin (std::numbers::pi * (e / fadeWidth + 0.5)) - 1.0);
            return (float)y;
        }
        case 2:
        {
            // The slope stays at 1 - 0.9a or more, so the phase does not run backwards.
            const double ph = phi - fastSin (twoPi * phi) * 0.9 * a / twoPi;
            return t.read (frac (ph), mip, pos);
        }
        case 3:
        {
            // k is where the table's midpoint falls in the cycle: 0.5 at a = 0, 0.05 at a = 1. The
            // lower bound keeps the slope 0.5 / k within syncLimit.
            const double k = std::max (0.5 / syncLimit, 0.5 - 0.45 * a);
            const double ph = phi < k ? 0.5 * phi / k : 0.5 + 0.5 * (phi - k) / (1.0 - k);
            return t.read (frac (ph), mip, pos);
        }
        case 4:
        {
            const float y1 = t.read (frac (phi), mip, pos);
            // Reads the table forwards, then backwards, within one cycle; phase 0.75 maps to 0.5.
            const double ph2 = phi < 0.5 ? 2.0 * phi : 2.0 - 2.0 * phi;
            return (float)(y1 + (t.read (frac (ph2), mip, pos) - y1) * a);
        }
        case 5:
        {
            double* h = foldHistory[u];
            // Two values arrive per sample, so the history moves by two, oldest first to avoid
            // overwriting. The half-step value must be folded before the current one because
            // foldAdaa remembers its last input.
            for (int j = 6; j >= 2; --j)
                h[j] = h[j - 2];
            h[1] = foldAdaa (u, t.read (frac (phi - increment / 2.0), mip, pos), a);
            h[0] = foldAdaa (u, t.read (frac (phi), mip, pos), a);
            // Half-band low-pass over the doubled-rate stream, newest first.
            return (float)(-0.0308 * h[0] + 0.2808 * h[2] + 0.5 * h[3] + 0.2808 * h[4] - 0.0308 * h[6]);
        }
        case 6:
        {
            const double y0 = t.read (frac (phi), mip, pos);
            // From 64 steps per unit at a = 0 down to one at a = 1, where an input in -1..1 can
            // only become -1, 0 or 1.
            const double steps = (1.0 - a) * (1.0 - a) * 63.0 + 1.0;
            const double q = std::round (y0 * steps) / steps;
            return (float)(y0 + (q - y0) * std::min (5.0 * a, 1.0));
        }
        default:
            return t.read (frac (phi), mip, pos);
    }
}

void SynthOscillator::renderSample (const SynthOscParams& p, float md, float& outL, float& outR) noexcept
{
    position += positionStep;
    shapeAmount += shapeStep;
    crossAmount += crossStep;

    const int n = spanUnison;
    const bool multiFrame = wavetable->getNumFrames() > 1 && p.wtSpread > 0.0;
    const bool pm = (p.crossMode == 1 || p.crossMode == 4) && crossAmount > 0.0;
    const double pmIndex = pm ? std::min (pmCap, 1.5 * crossAmount) : 0.0;
    // Mode 5 runs even at amount 0, so its history and filter delay stay continuous when the
    // amount starts to move.
    const bool shaped = (shapeAmount > 0.0 && p.shapeMode != 0) || p.shapeMode == 5;
    const double x = crossAmount;
    double L = 0.0, R = 0.0;
    for (int u = 0; u < n; ++u)
    {
        double ph = phases[u] + increments[u];
        if (ph >= 1.0)
            ph -= std::floor (ph);
        // The unmodulated phase is stored, so phase modulation shifts the read position without
        // making the pitch drift.
        phases[u] = ph;
        double pos = position;
        if (multiFrame)
            pos += p.wtSpread * 0.5 * unison[u].spread;
        const double readPhase = pm ? frac (ph + pmIndex * md) : ph;
        float y = shaped ? readShaped (p.shapeMode, readPhase, mipLevels[u], pos, shapeAmount, u, increments[u])
                         : wavetable->read (readPhase, mipLevels[u], pos);
        // Holds the last centre voice before cross gain, filters and pan; voice 0 is only the
        // starting value.
        if (u == 0 || unison[u].centre)
            latestSample = y;
        if (x > 0.0)
        {
            // At x = 1 the gain runs from 0 at md = -1 to about 1.43 at md = 1; the divisor makes
            // up for part of the lost level. Mode 3 instead fades from the plain voice to its
            // product with md.
            if (p.crossMode == 2)
                y *= (float)((1.0 - 0.5 * x * (1.0 - md)) / (1.0 - 0.3 * x));
            else if (p.crossMode == 3)
                y *= (float)(md * x + (1.0 - x));
        }
        L += y * unison[u].gainL;
        R += y * unison[u].gainR;
    }
    if (dcOn)
    {
        const double yl = L - dcIn[0] + dcR * dcOut[0];
        const double yr = R - dcIn[1] + dcR * dcOut[1];
        // The raw input has to be saved before L and R are replaced by the filtered values.
        dcIn[0] = L;
        dcIn[1] = R;
        dcOut[0] = L = yl;
        dcOut[1] = R = yr;
    }
    if (n >= 2)
    {
        // Keeps the summed stack free of the low-frequency wander that its detuned copies produce.
        hpState[0] += (L - hpState[0]) * hpCoeff;
        hpState[1] += (R - hpState[1]) * hpCoeff;
        L -= hpState[0];
        R -= hpState[1];
    }
    // Level and pan come after the filters, so gain changes between spans do not disturb their
    // states.
    outL = (float)(L * gainL);
    outR = (float)(R * gainR);
}
