/*
 * Filters one sample at a time per channel. Setters clamp and store parameters, and those that
 * affect coefficients raise a flag that makes the next enabled sample recompute them. Each sample
 * passes an optional tanh drive, then either a feedback comb or one or two state-variable stages.
 * Both channels share coefficients but keep separate state, and the combs need prepare to have
 * sized their delay lines first.
 */
#include "instruments/synth/MultiModeFilter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

const char* MultiModeFilter::typeName (uint32_t t)
{
    // Indexed by the Type value, so the order must match the enum.
    static const char* const names[] = {"LP 12", "LP 24", "HP 12", "BP 12",  "Notch",
                                        "HP 24", "BP 24", "Peak",  "Comb +", "Comb -"};
    return t < 10 ? names[t] : "";
}

void MultiModeFilter::prepare (double newRate)
{
    sampleRate = newRate;
    dirty = true;
    // Must hold the longest comb delay, reached at the 20 Hz floor in setCutoff: at 48000 Hz that
    // is 2400 samples in a line of 2408.
    const size_t len = (size_t)(newRate / 20.0) + 8;
    for (int c = 0; c < 2; ++c)
        combLine[c].assign (len, 0.0f);
    for (int c = 0; c < 2; ++c)
        s1[c] = s2[c] = t1[c] = t2[c] = 0.0;
    combWrite[0] = combWrite[1] = 0;
}

void MultiModeFilter::reset() noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        s1[c] = s2[c] = t1[c] = t2[c] = 0.0;
        std::fill (combLine[c].begin(), combLine[c].end(), 0.0f);
        combWrite[c] = 0;
    }
}

void MultiModeFilter::setCutoff (double hz) noexcept
{
    hz = std::clamp (hz, 20.0, 20000.0);
    if (hz != cutoff)
    {
        cutoff = hz;
        dirty = true;
    }
}

void MultiModeFilter::setResonance (double r) noexcept
{
    r = std::clamp (r, 0.0, 1.0);
    if (r != resonance)
    {
        resonance = r;
        dirty = true;
    }
}

void MultiModeFilter::setDrive (double d) noexcept
{
    d = std::clamp (d, 0.0, 1.0);
    // driveNorm starts at 0, so the first call fills it even when the drive is unchanged.
    if (d != drive || driveNorm == 0.0 || std::isnan (driveNorm))
    {
        drive = d;
        driveGain = 4.0 * d + 1.0;
        driveNorm = std::tanh (driveGain);
    }
}

void MultiModeFilter::updateCoefficients() noexcept
{
    const double fs = sampleRate;
    const double fc = cutoff;
    const double r = std::clamp (resonance, 0.0, 1.0);
    combDelay = fs / fc;
    // Runs from 0.25 to 0.96, staying below 1 so the comb's loop decays.
    combFeedback = 0.25 + 0.71 * r;
    // Limiting the warped frequency keeps the filter stable as the cutoff nears Nyquist.
    g = std::tan (std::numbers::pi * std::min (0.49 * fs, fc) / fs);
    // Damping falls from 2 at no resonance to about 0.032 at full.
    k = 2.0 / std::pow (10.0, 1.8 * r);
    a1 = 1.0 / (1.0 + g * (g + k));
    a2 = g * a1;
    a3 = g * a2;
    b1 = 1.0 / (1.0 + g * (g + 2.0));
    b2 = g * b1;
    b3 = g * b2;
    dirty = false;
}

float MultiModeFilter::processSample (float xin, int c) noexcept
{
    if (!enabled)
        return xin;
    if (dirty)
        updateCoefficients();

    double x = xin;
    // Dividing by tanh of the gain maps a full-scale input of 1 back to 1 at every drive.
    if (drive > 0.0)
        x = std::tanh (x * driveGain) / driveNorm * drive + (1.0 - drive) * x;

    if (type == combPlus || type == combMinus)
    {
        auto& line = combLine[c];
        const int len = (int)line.size();
        if (len < 8)
            return (float)x;
        const double d = std::max (2.0, std::min (combDelay, (double)(len - 4)));
        int& w = combWrite[c];
        // Reads d samples back, between two entries: w = 10, d = 48.5, length 2408 gives 2369.5,
        // halfway between 2369 and 2370.
        double p = w - d;
        if (p < 0.0)
            p += len;
        const int i = (int)p;
        const int i1 = i + 1 == len ? 0 : i + 1;
        const double yd = line[(size_t)i] + (line[(size_t)i1] - line[(size_t)i]) * (p - i);
        const double s = type == combPlus ? combFeedback : -combFeedback;
        const double y = x + s * yd;
        line[(size_t)w] = (float)y;
        w = (w + 1) % len;
        // Feedback peaks reach 1 / (1 - combFeedback), so this scales them to unity.
        return (float)((1.0 - combFeedback) * y);
    }

    const bool fixedFirst = type == lowPass24 || type == highPass24;
    const double A1 = fixedFirst ? b1 : a1;
    const double A2 = fixedFirst ? b2 : a2;
    const double A3 = fixedFirst ? b3 : a3;
    const double e = x - s2[c];
    const double bp = A1 * s1[c] + A2 * e;
    const double lp = s2[c] + A2 * s1[c] + A3 * e;
    // Both outputs must be computed before this, since lp reads the old s1.
    s1[c] = 2.0 * bp - s1[c];
    s2[c] = 2.0 * lp - s2[c];

    auto secondStage = [this, c] (double in, double& bp2, double& lp2)
    {
        const double e2 = in - t2[c];
        bp2 = a1 * t1[c] + a2 * e2;
        lp2 = t2[c] + a2 * t1[c] + a3 * e2;
        t1[c] = 2.0 * bp2 - t1[c];
        t2[c] = 2.0 * lp2 - t2[c];
    };

    double bp2 = 0.0, lp2 = 0.0;
    switch (type)
    {
        case lowPass12:
            return (float)lp;
        case lowPass24:
            secondStage (lp, bp2, lp2);
            return (float)lp2;
        case highPass12:
            return (float)(x - k * bp - lp);
        case bandPass12:
            return (float)(k * bp);
        case notch:
            return (float)(x - k * bp);
        case highPass24:
        {
            // The first stage ran with the b set, whose damping is 2, not k.
            const double hp1 = x - 2.0 * bp - lp;
            secondStage (hp1, bp2, lp2);
            return (float)(hp1 - k * bp2 - lp2);
        }
        case bandPass24:
            secondStage (k * bp, bp2, lp2);
            return (float)(k * bp2);
        case peak:
            // bp peaks at 1 / k, so the gain at the cutoff is 3.98, about 12 dB, whatever the
            // resonance.
            return (float)(x + 2.98 * k * bp);
        default:
            return (float)x;
    }
}
