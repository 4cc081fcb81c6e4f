/*
 * Computes the reverb sample by sample. The filtered, pre-delayed input feeds the early taps and
 * the diffusers side by side; the diffusers drive the delay network, and early and late parts are
 * summed before the width is applied. prepare() sizes the rings, setParameters() turns settings
 * into targets, and processSample() glides the lengths towards them. Call setParameters() after
 * each prepare(), because its lengths are in samples, and before the first sample, because the
 * output gains start at zero.
 */
#include "instruments/synth/SynthReverb.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
    constexpr double twoPi = 2.0 * std::numbers::pi;

    struct TypeRow
    {
        int lines;
        double sizeLo, sizeHi, diffCoeff, diffScale, modMs, modHz, tapGain, tapSpacing, levelDb;
    };
    // The size setting interpolates between sizeLo and sizeHi: type 0 at size 0.5 gives a scale of
    // 0.22 + 0.48 * 0.5 = 0.46, so the 29.7 ms line becomes about 13.7 ms.
    constexpr TypeRow typeTable[4] = {{8, 0.22, 0.7, 0.62, 0.55, 0.12, 0.8, 0.55, 0.45, 0.0},
                                      {8, 0.8, 1.9, 0.7, 1.0, 0.3, 0.45, 0.22, 1.3, 5.5},
                                      {8, 0.5, 1.15, 0.76, 0.9, 0.18, 0.6, 0.32, 0.8, 3.5},
                                      {16, 1.5, 4.0, 0.72, 1.4, 1.1, 0.22, 0.06, 2.0, 10.5}};

    constexpr double baseLengthsMs[16] = {29.7, 37.1, 41.1, 43.7, 53.3, 59.9, 67.7, 73.1,
                                          31.3, 35.9, 47.3, 50.9, 56.3, 62.1, 70.3, 77.9};
    constexpr float signL[16] = {1, -1, 1, 1, -1, 1, -1, -1, 1, 1, -1, 1, -1, -1, 1, -1};
    constexpr float signR[16] = {1, 1, -1, 1, -1, -1, 1, -1, -1, 1, 1, -1, 1, -1, -1, 1};
    constexpr double tapMsL[8] = {7.1, 11.3, 17.9, 23.7, 31.1, 37.3, 43.9, 53.1};
    constexpr double tapMsR[8] = {7.739, 12.317, 19.511, 25.833, 33.899, 40.657, 47.851, 57.879};
    constexpr double diffMsL[4] = {4.77, 3.59, 12.73, 9.31};
    constexpr double diffMsR[4] = {5.1039, 3.8413, 13.6211, 9.9617};

    uint32_t nextPowerOfTwo (uint32_t v)
    {
        uint32_t p = 1;
        while (p < v)
            p <<= 1;
        return p;
    }
} // namespace

// A power-of-two length lets "& mask" wrap an index in one step, including pos - delay after it
// has underflowed.
void SynthReverb::Ring::allocate (uint32_t minLength)
{
    const uint32_t n = nextPowerOfTwo (std::max (minLength, 2u));
    data.assign (n, 0.0f);
    mask = n - 1;
    pos = 0;
}

void SynthReverb::Ring::clear() noexcept
{
    std::fill (data.begin(), data.end(), 0.0f);
    pos = 0;
}

// A delay of 2.25 takes 75 % of the sample two writes back and 25 % of the one three back. The
// delay must be at least 1, since 0 would reach the oldest sample, and at most mask.
float SynthReverb::Ring::tapLinear (double delay) const noexcept
{
    const double d = std::floor (delay);
    const float t = (float)(delay - d);
    const auto di = (uint32_t)d;
    const float a = data[(pos - di) & mask];
    const float b = data[(pos - di - 1) & mask];
    return a + (b - a) * t;
}

SynthReverb::SynthReverb()
{
    prepare (48000.0);
}

void SynthReverb::prepare (double sampleRate)
{
    fs = std::max (8000.0, sampleRate);
    preMid.allocate (4u + (uint32_t)(0.56 * fs));
    preSide.allocate (4u + (uint32_t)(0.56 * fs));
    earlyL.allocate (4u + (uint32_t)(0.4 * fs));
    earlyR.allocate (4u + (uint32_t)(0.4 * fs));
    for (int k = 0; k < 4; ++k)
    {
        diffL[k].allocate (4u + (uint32_t)(0.04 * fs));
        diffR[k].allocate (4u + (uint32_t)(0.04 * fs));
    }
    // The longest length is 77.9 ms at scale 4.0, or 311.6 ms, and modulation adds up to 2.2 ms,
    // so 342 ms leaves headroom.
    for (auto& l : lines)
        l.ring.allocate ((uint32_t)(0.342 * fs) + 8u);
    dcPole = std::exp (-twoPi * 60.0 / fs);
    lpPole = std::exp (-twoPi * 11000.0 / fs);
    smooth = 1.0 - std::exp (-1.0 / (0.06 * fs));
    changed = true;
    reset();
}

void SynthReverb::reset() noexcept
{
    preMid.clear();
    preSide.clear();
    earlyL.clear();
    earlyR.clear();
    for (int k = 0; k < 4; ++k)
    {
        diffL[k].clear();
        diffR[k].clear();
    }
    for (auto& l : lines)
    {
        l.ring.clear();
        l.damp = 0.0;
        l.lastOut = 0.0f;
        l.cosv = 1.0;
        l.sinv = 0.0;
    }
    dcX[0] = dcX[1] = dcY[0] = dcY[1] = lpY[0] = lpY[1] = 0.0;
    renormCounter = 0;
}

void SynthReverb::setParameters (int newType, double size, double decaySeconds, double damping, double preDelayMs,
                                 double newWidth) noexcept
{
    newType = std::clamp (newType, 0, 3);
    // A new type jumps to its lengths at the end of this method; gliding the lines from one type
    // to another would bend the pitch of the tail.
    if (newType != type)
    {
        type = newType;
        changed = true;
    }
    const TypeRow& row = typeTable[type];
    numLines = row.lines;
    const double s = std::clamp (size, 0.0, 1.0);
    const double scale = row.sizeLo + (row.sizeHi - row.sizeLo) * s;
    const double t60 = std::max (decaySeconds, 0.1);
    // High frequencies decay faster: full damping leaves 8 % of the time, so 2 s becomes 0.16 s at
    // the reference frequency w (5 kHz, or less at low sample rates).
    const double t60hf = t60 * (1.0 - 0.92 * std::clamp (damping, 0.0, 1.0));
    const double w = twoPi * std::min (0.4 * fs, 5000.0) / fs;
    const double cw = std::cos (w);
    const double maxLength = (double)lines[0].ring.mask - 1.0;

    for (int j = 0; j < maxLines; ++j)
    {
        Line& l = lines[j];
        l.targetLength = std::min (scale * baseLengthsMs[j] * fs / 1000.0, maxLength);
        if (j >= numLines)
            continue;
        // The loss per pass adds up to 60 dB over t60: a 100 ms line with a 2 s decay makes 20
        // passes, so each loses 3 dB and the gain is about 0.708.
        l.gain = std::pow (10.0, -3.0 * l.targetLength / (fs * t60));
        const double r = std::pow (10.0, -3.0 * l.targetLength / (fs * t60hf)) / l.gain;
        double lo = 0.0, hi = 0.995;
        // Bisects for the pole whose low-pass response at w equals r. The response falls as p
        // rises, and 24 halvings narrow the range to about 6e-8; without damping r is 1 and the
        // pole ends next to 0.
        for (int it = 0; it < 24; ++it)
        {
            const double p = 0.5 * (lo + hi);
            const double response = (1.0 - p) / std::sqrt (1.0 - 2.0 * p * cw + p * p);
            if (response > r)
                lo = p;
            else
                hi = p;
        }
        l.pole = 0.5 * (lo + hi);
        const double step = twoPi * row.modHz * (0.7 + 0.061 * j) / fs;
        l.stepCos = std::cos (step);
        l.stepSin = std::sin (step);
    }

    targetPreDelay = std::clamp (preDelayMs, 0.0, 500.0) * fs / 1000.0;
    modDepth = row.modMs * fs / 1000.0;

    const double spacing = (s + 0.5) * row.tapSpacing;
    const auto tapLimit = (double)earlyL.mask;
    for (int k = 0; k < 8; ++k)
    {
        // At least 1, because a tap of 0 would read the slot about to be overwritten, which holds
        // the oldest sample.
        tapL[k] = (uint32_t)std::clamp (spacing * tapMsL[k] * fs / 1000.0, 1.0, tapLimit);
        tapR[k] = (uint32_t)std::clamp (spacing * tapMsR[k] * fs / 1000.0, 1.0, tapLimit);
        tapGain[k] = (float)(row.tapGain * std::pow (0.82, k) * (k % 2 == 0 ? 1.0 : -1.0));
    }
    for (int k = 0; k < 4; ++k)
    {
        diffLenL[k] = std::max (1u, (uint32_t)(row.diffScale * diffMsL[k] * fs / 1000.0));
        diffLenR[k] = std::max (1u, (uint32_t)(row.diffScale * diffMsR[k] * fs / 1000.0));
    }
    diffCoeff = row.diffCoeff;
    width = std::clamp (newWidth, 0.0, 1.0);
    outGain = 0.9 / std::sqrt ((double)numLines) * std::pow (10.0, row.levelDb / 20.0);

    if (changed)
    {
        for (auto& l : lines)
            l.currentLength = l.targetLength;
        currentPreDelay = targetPreDelay;
        changed = false;
    }
}

void SynthReverb::processSample (float inL, float inR, float& outL, float& outR) noexcept
{
    // Input conditioning: 60 Hz DC blocker, then an 11 kHz one-pole low-pass.
    double x[2] = {inL, inR};
    for (int c = 0; c < 2; ++c)
    {
        const double y = x[c] - dcX[c] + dcPole * dcY[c];
        dcX[c] = x[c];
        dcY[c] = y;
        lpY[c] = y + (lpY[c] - y) * lpPole;
        x[c] = lpY[c];
    }

    currentPreDelay += (targetPreDelay - currentPreDelay) * smooth;
    preMid.write ((float)((x[0] + x[1]) * 0.5));
    preSide.write ((float)((x[0] - x[1]) * 0.5));
    const double pd = currentPreDelay + 1.0; // the newest sample is one write back
    const float mid = preMid.tapLinear (pd), side = preSide.tapLinear (pd);
    const float pL = mid + side, pR = mid - side;

    earlyL.write (pL);
    earlyR.write (pR);
    float eL = 0.0f, eR = 0.0f;
    for (int k = 0; k < 8; ++k)
    {
        eL += tapGain[k] * earlyL.tap (tapL[k]);
        eR += tapGain[k] * earlyR.tap (tapR[k]);
    }

    const auto c = (float)diffCoeff;
    float dL = pL, dR = pR;
    for (int k = 0; k < 4; ++k)
    {
        // Read before the write, so a length of 1 means the previous sample. Using the same c in
        // both directions makes the stage all-pass: it smears the sound in time but keeps the
        // level of each frequency.
        const float vl = diffL[k].tap (diffLenL[k]);
        const float wl = dL + c * vl;
        diffL[k].write (wl);
        dL = vl - c * wl;
        const float vr = diffR[k].tap (diffLenR[k]);
        const float wr = dR + c * vr;
        diffR[k].write (wr);
        dR = vr - c * wr;
    }

    const int n = numLines;
    float o[maxLines];
    float sum = 0.0f;
    const double readLimit = (double)lines[0].ring.mask - 1.0;
    for (int j = 0; j < n; ++j)
    {
        Line& l = lines[j];
        // Turns the (cosv, sinv) pair by one step without calling sin; nc keeps the old cosv
        // available for the sinv line.
        const double nc = l.cosv * l.stepCos - l.sinv * l.stepSin;
        l.sinv = l.sinv * l.stepCos + l.cosv * l.stepSin;
        l.cosv = nc;
        l.currentLength += (l.targetLength - l.currentLength) * smooth;
        // sinv + 1 runs from 0 to 2, so modulation only ever lengthens the line.
        const double pos = std::clamp ((l.sinv + 1.0) * modDepth + l.currentLength, 1.0, readLimit);
        const float v = l.ring.tapLinear (pos);
        l.damp = v + (l.damp - v) * l.pole;
        o[j] = (float)(l.damp * l.gain);
        l.lastOut = o[j];
        sum += o[j];
    }
    // Householder mix: taking 2/n of the sum from each output keeps the energy, so the decay
    // depends on gain and pole alone. With n = 8 and all outputs at 1, house is 2 and each line
    // gets -1. It needs the full sum, hence the second loop.
    const float house = (2.0f / (float)n) * sum;
    float lateL = 0.0f, lateR = 0.0f;
    for (int j = 0; j < n; ++j)
    {
        const float in = (j & 1) != 0 ? dR : dL;
        const float inj = (j & 2) != 0 ? -0.5f * in : 0.5f * in;
        lines[j].ring.write (o[j] - house + inj);
        lateL += o[j] * signL[j];
        lateR += o[j] * signR[j];
    }

    const float wL = (float)outGain * lateL + eL;
    const float wR = (float)outGain * lateR + eR;
    const float m = (wL + wR) * 0.5f;
    const float sd = (wL - wR) * 0.5f * (float)width;
    outL = m + sd;
    outR = m - sd;

    // Rounding slowly changes the length of the rotating pairs, so they are scaled back to 1 every
    // 4096 samples.
    if (++renormCounter >= 4096)
    {
        renormCounter = 0;
        for (int j = 0; j < maxLines; ++j)
        {
            Line& l = lines[j];
            const double len = std::sqrt (l.cosv * l.cosv + l.sinv * l.sinv);
            if (len > 0.0)
            {
                l.cosv /= len;
                l.sinv /= len;
            }
        }
    }
}
