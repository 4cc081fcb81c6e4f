// The oscillator's chunk renderer: each unison voice runs over a chunk of samples as plain loops
// over aligned arrays (phase, read phase, table read, shaper, pan sum), which the compiler turns into
// packed lanes: eight samples of one unison voice per AVX2 register, with gathered table reads. The
// shapers use polynomial sines instead of library calls. Built for AVX2 and for the baseline target;
// the loader picks the one the processor runs.

#include "instruments/synth/SynthOscillator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
    constexpr int chunk = SynthOscillator::chunkSize;
    constexpr int tableMask = Wavetable::frameSize - 1;

    // Integer part toward minus infinity for |x| below 2^31, in a form that vectorises (no
    // 64-bit conversions, which AVX2 lacks for packed doubles).
    [[gnu::always_inline]] inline double floorSmall (double x) noexcept
    {
        const double t = (double)(int)x;
        return t > x ? t - 1.0 : t;
    }

    // sin(pi x) for any |x| below 2^30, to about 1e-9: the nearest integer k is split off, the rest
    // (|r| <= 1/2) goes through the degree-13 series, and odd k flips the sign.
    [[gnu::always_inline]] inline double sinPiTurns (double x) noexcept
    {
        const double k = floorSmall (x + 0.5);
        const double r = (x - k) * std::numbers::pi;
        const double s = r * sinOverXSeries (r * r);
        const int odd = (int)k & 1;
        return odd != 0 ? -s : s;
    }

    // Single-precision forms for the fold, whose output is single precision anyway: the series of
    // sin(r) / r in z = r^2 to the r^10 term (|r| <= pi/2), and sin(pi x) for |x| below 2^22.
    [[gnu::always_inline]] inline float sinOverXSeriesF (float z) noexcept
    {
        constexpr float c1 = -1.0f / 6, c2 = 1.0f / 120, c3 = -1.0f / 5040, c4 = 1.0f / 362880, c5 = -1.0f / 39916800;
        return 1.0f + z * (c1 + z * (c2 + z * (c3 + z * (c4 + z * c5))));
    }

    [[gnu::always_inline]] inline float sinPiF (float x) noexcept
    {
        const float shifted = x + 0.5f;
        float k = (float)(int)shifted;
        k = k > shifted ? k - 1.0f : k;
        const float r = (x - k) * std::numbers::pi_v<float>;
        const float sign = 1.0f - 2.0f * (float)((int)k & 1);
        return sign * r * sinOverXSeriesF (r * r);
    }

    // One Catmull-Rom read at a phase in [0, 1] from the frame that starts at offset in data.
    [[gnu::always_inline]] inline float readAt (const float* data, int offset, double phase) noexcept
    {
        const double x = phase * Wavetable::frameSize;
        const int xi = (int)x;
        const float t = (float)(x - xi);
        const float ym1 = data[offset + ((xi - 1) & tableMask)];
        const float y0 = data[offset + (xi & tableMask)];
        const float y1 = data[offset + ((xi + 1) & tableMask)];
        const float y2 = data[offset + ((xi + 2) & tableMask)];
        return ((((y0 - y1) * 1.5f + (y2 - ym1) * 0.5f) * t + (ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2)) * t +
                (y1 - ym1) * 0.5f) *
                   t +
               y0;
    }

    [[gnu::always_inline]] inline double fracOf (double x) noexcept
    {
        return x - floorSmall (x);
    }

    // What one unison voice needs for one chunk.
    struct LaneJob
    {
        const float* table = nullptr; // all frames and levels of the wavetable
        int frames = 1;
        int levelOffset = 0; // level x frame size
        int frameStride = Wavetable::numLevels * Wavetable::frameSize;
        int count = 0;
        double phase = 0.0; // before the first sample
        double increment = 0.0;
        double position = 0.0, positionStep = 0.0; // already including the voice's spread offset
        double shape = 0.0, shapeStep = 0.0;       // amount before the first sample and per sample
        double syncLimit = 1.0, fadeWidth = 0.02;
        float gainL = 0.0f, gainR = 0.0f;
        double* foldPrev = nullptr;    // fold: the last fold input
        double* foldHistory = nullptr; // fold: seven doubled-rate outputs, newest first
        float* tap = nullptr;          // when set, receives the lane's last shaped sample
    };

    // Reads the table at each read phase, blending two frames when the table has several.
    template <bool MultiFrame>
    [[gnu::always_inline]] inline void readChunk (const LaneJob& j, const double* readPhase, float* y) noexcept
    {
        if constexpr (!MultiFrame)
        {
            for (int k = 0; k < j.count; ++k)
                y[k] = readAt (j.table, j.levelOffset, readPhase[k]);
        }
        else
        {
            const int last = j.frames - 1;
            for (int k = 0; k < j.count; ++k)
            {
                const double p = j.position + (k + 1) * j.positionStep;
                const double q = std::clamp (p, 0.0, 1.0) * last;
                const int f = (int)q;
                const float t = (float)(q - f);
                const int f1 = std::min (f + 1, last);
                const float a = readAt (j.table, f * j.frameStride + j.levelOffset, readPhase[k]);
                const float b = readAt (j.table, f1 * j.frameStride + j.levelOffset, readPhase[k]);
                y[k] = a + (b - a) * t;
            }
        }
    }

    template <bool MultiFrame, int Shape>
    [[gnu::always_inline]] inline void renderLane (const LaneJob& j, float* outL, float* outR) noexcept
    {
        alignas (64) double phase[chunk];
        alignas (64) double readPhase[chunk];
        alignas (64) float y[chunk];

        for (int k = 0; k < j.count; ++k)
            phase[k] = fracOf (j.phase + (k + 1) * j.increment);

        auto amount = [&j] (int k) { return j.shape + (k + 1) * j.shapeStep; };

        if constexpr (Shape == 1) // sync: a faster read, faded out at the cycle's ends
        {
            for (int k = 0; k < j.count; ++k)
                readPhase[k] = fracOf (phase[k] * std::min (j.syncLimit, 15.0 * amount (k) + 1.0));
            readChunk<MultiFrame> (j, readPhase, y);
            for (int k = 0; k < j.count; ++k)
            {
                const double phi = phase[k];
                const double e = std::min (phi, 1.0 - phi);
                // cos(pi e / w) = sin(pi (e / w + 1/2))
                const double c = sinPiTurns (e / j.fadeWidth + 0.5);
                const double fade = 1.0 + std::min (8.0 * amount (k), 1.0) * (0.5 - 0.5 * c - 1.0);
                y[k] = e < j.fadeWidth ? (float)(y[k] * fade) : y[k];
            }
        }
        else if constexpr (Shape == 2) // bend: phase pushed along by its own sine
        {
            for (int k = 0; k < j.count; ++k)
            {
                const double phi = phase[k];
                const double twoPi = 2.0 * std::numbers::pi;
                readPhase[k] = fracOf (phi - sinPiTurns (2.0 * phi) * 0.9 * amount (k) / twoPi);
            }
            readChunk<MultiFrame> (j, readPhase, y);
        }
        else if constexpr (Shape == 3) // pulse-width: the first half of the cycle squeezed
        {
            for (int k = 0; k < j.count; ++k)
            {
                const double phi = phase[k];
                const double kk = std::max (0.5 / j.syncLimit, 0.5 - 0.45 * amount (k));
                readPhase[k] = phi < kk ? 0.5 * phi / kk : 0.5 + 0.5 * (phi - kk) / (1.0 - kk);
            }
            readChunk<MultiFrame> (j, readPhase, y);
        }
        else if constexpr (Shape == 4) // mirror: blended with a triangle-folded read
        {
            alignas (64) float y2[chunk];
            readChunk<MultiFrame> (j, phase, y);
            for (int k = 0; k < j.count; ++k)
            {
                const double phi = phase[k];
                readPhase[k] = phi < 0.5 ? 2.0 * phi : 2.0 - 2.0 * phi;
            }
            readChunk<MultiFrame> (j, readPhase, y2);
            for (int k = 0; k < j.count; ++k)
                y[k] = (float)(y[k] + (y2[k] - y[k]) * amount (k));
        }
        else if constexpr (Shape == 5) // fold at twice the rate, antialiased, then a half-band low-pass
        {
            alignas (64) float half[chunk];
            for (int k = 0; k < j.count; ++k)
                readPhase[k] = fracOf (phase[k] - j.increment / 2.0);
            readChunk<MultiFrame> (j, readPhase, half);
            readChunk<MultiFrame> (j, phase, y);

            // The doubled-rate input stream: v[2k + 1] is the half-step read, v[2k + 2] the sample's own.
            alignas (64) float v[2 * chunk + 8];
            alignas (64) float gain[2 * chunk], mix[2 * chunk];
            v[0] = (float)*j.foldPrev;
            for (int k = 0; k < j.count; ++k)
            {
                v[2 * k + 1] = half[k];
                v[2 * k + 2] = y[k];
            }
            for (int i = 0; i < 2 * j.count; ++i)
            {
                const float a = (float)amount (i / 2);
                gain[i] = (5.0f * a + 1.0f) * 0.5f; // the fold gain in half turns
                mix[i] = std::min (5.0f * a, 1.0f);
            }
            // Fold outputs, with the six previous ones in front for the low-pass.
            alignas (64) float h[2 * chunk + 8];
            for (int i = 0; i < 6; ++i)
                h[i] = (float)j.foldHistory[5 - i];
            for (int i = 0; i < 2 * j.count; ++i)
            {
                const float cur = v[i + 1], prev = v[i];
                // sin(g m) sinc(g d / 2) with m the midpoint and d the step: the first-order
                // antiderivative of sin(g v) between the two inputs, in a form free of cancellation.
                const float halfTurns = 0.5f * gain[i] * (cur - prev);
                const float hd = halfTurns * std::numbers::pi_v<float>;
                const float z = hd * hd;
                const float series = sinOverXSeriesF (z);
                const float ratio = sinPiF (halfTurns) / (z < 2.4674f ? 1.0f : hd);
                const float sinc = z < 2.4674f ? series : ratio;
                const float f = sinPiF (gain[i] * 0.5f * (cur + prev)) * sinc;
                h[i + 6] = cur + (f - cur) * mix[i];
            }
            *j.foldPrev = v[2 * j.count];
            for (int k = 0; k < j.count; ++k)
            {
                const float* w = h + 2 * k + 7; // w[0] the newest, w[-m] the m-th before it
                y[k] = -0.0308f * w[0] + 0.2808f * w[-2] + 0.5f * w[-3] + 0.2808f * w[-4] - 0.0308f * w[-6];
            }
            for (int i = 0; i < 7; ++i)
                j.foldHistory[i] = h[2 * j.count + 5 - i];
        }
        else if constexpr (Shape == 6) // quantise: fewer levels as the amount rises
        {
            readChunk<MultiFrame> (j, phase, y);
            for (int k = 0; k < j.count; ++k)
            {
                const double a = amount (k);
                const double y0 = y[k];
                const double steps = (1.0 - a) * (1.0 - a) * 63.0 + 1.0;
                const double x = y0 * steps;
                const double rounded = x < 0.0 ? -floorSmall (0.5 - x) : floorSmall (x + 0.5); // half away from 0
                const double q = rounded / steps;
                y[k] = (float)(y0 + (q - y0) * std::min (5.0 * a, 1.0));
            }
        }
        else
        {
            readChunk<MultiFrame> (j, phase, y);
        }

        if (j.tap != nullptr)
            *j.tap = y[j.count - 1];
        for (int k = 0; k < j.count; ++k)
        {
            outL[k] += y[k] * j.gainL;
            outR[k] += y[k] * j.gainR;
        }
    }

    template <bool MultiFrame>
    [[gnu::always_inline]] inline void renderLaneShaped (int shape, const LaneJob& j, float* l, float* r) noexcept
    {
        switch (shape)
        {
            case 1: renderLane<MultiFrame, 1> (j, l, r); break;
            case 2: renderLane<MultiFrame, 2> (j, l, r); break;
            case 3: renderLane<MultiFrame, 3> (j, l, r); break;
            case 4: renderLane<MultiFrame, 4> (j, l, r); break;
            case 5: renderLane<MultiFrame, 5> (j, l, r); break;
            case 6: renderLane<MultiFrame, 6> (j, l, r); break;
            default: renderLane<MultiFrame, 0> (j, l, r); break;
        }
    }

    // The clones' resolver runs while the program is loaded, before ThreadSanitizer has started,
    // so a ThreadSanitizer build keeps the one default version.
#if defined(__SANITIZE_THREAD__)
 #define QUILLOTONE_LANE_CLONES
#else
 #define QUILLOTONE_LANE_CLONES [[gnu::target_clones ("avx2", "default")]]
#endif
    QUILLOTONE_LANE_CLONES void renderLanes (const LaneJob* jobs, int lanes, int shape, bool multiFrame, float* outL,
                                             float* outR) noexcept
    {
        for (int u = 0; u < lanes; ++u)
        {
            if (multiFrame)
                renderLaneShaped<true> (shape, jobs[u], outL, outR);
            else
                renderLaneShaped<false> (shape, jobs[u], outL, outR);
        }
    }
} // namespace

void SynthOscillator::renderChunk (const SynthOscParams& p, float* outL, float* outR, int numSamples) noexcept
{
    numSamples = std::clamp (numSamples, 0, chunkSize);
    if (numSamples == 0)
        return;
    const int n = spanUnison;
    const Wavetable& t = *wavetable;
    const int frames = t.getNumFrames();
    const bool spreadFrames = frames > 1 && p.wtSpread > 0.0;
    // A shaper at amount 0 reads exactly as the plain table, so it runs whenever a mode is chosen.
    const int shape = (int)std::min<uint32_t> (p.shapeMode, 6u);

    alignas (64) float sumL[chunkSize]{};
    alignas (64) float sumR[chunkSize]{};
    LaneJob jobs[maxUnison];
    for (int u = 0; u < n; ++u)
    {
        auto& j = jobs[u];
        j.table = t.levelData (0, 0);
        j.frames = frames;
        j.levelOffset = std::clamp (mipLevels[u], 0, Wavetable::numLevels - 1) * Wavetable::frameSize;
        j.count = numSamples;
        j.phase = phases[u];
        j.increment = increments[u];
        j.position = position + (spreadFrames ? p.wtSpread * 0.5 * unison[u].spread : 0.0);
        j.positionStep = positionStep;
        j.shape = shapeAmount;
        j.shapeStep = shapeStep;
        j.syncLimit = syncLimit;
        j.fadeWidth = fadeWidth;
        j.gainL = unison[u].gainL;
        j.gainR = unison[u].gainR;
        j.foldPrev = &foldPrev[u];
        j.foldHistory = foldHistory[u];
    }
    // The tap that cross modulation reads: the last centre voice's (or the first voice's) sample.
    {
        int tap = 0;
        for (int u = 0; u < n; ++u)
            if (unison[u].centre)
                tap = u;
        jobs[tap].tap = &latestSample;
    }
    renderLanes (jobs, n, shape, frames > 1, sumL, sumR);

    // The per-sample ramps and phases move on as the sample-by-sample path would have moved them.
    for (int u = 0; u < n; ++u)
        phases[u] = fracOf (phases[u] + numSamples * increments[u]);
    position += numSamples * positionStep;
    shapeAmount += numSamples * shapeStep;
    crossAmount += numSamples * crossStep;

    for (int k = 0; k < numSamples; ++k)
    {
        double L = sumL[k], R = sumR[k];
        if (dcOn)
        {
            const double yl = L - dcIn[0] + dcR * dcOut[0];
            const double yr = R - dcIn[1] + dcR * dcOut[1];
            dcIn[0] = L;
            dcIn[1] = R;
            dcOut[0] = L = yl;
            dcOut[1] = R = yr;
        }
        if (n >= 2)
        {
            hpState[0] += (L - hpState[0]) * hpCoeff;
            hpState[1] += (R - hpState[1]) * hpCoeff;
            L -= hpState[0];
            R -= hpState[1];
        }
        outL[k] = (float)(L * gainL);
        outR[k] = (float)(R * gainR);
    }
}
