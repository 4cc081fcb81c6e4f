#pragma once

#include <array>
#include <cmath>

// The pieces of the voice input's clean chain that the live callback and the offline take analysis
// share: the cookbook second-order filters and the transfer-curve dynamics gain.
namespace voicechain
{
    constexpr int curvePoints = 65;
    using DynamicsCurve = std::array<float, curvePoints>;

    // Second-order low- or high-pass of the audio-EQ cookbook, Q = 0.7071, direct form I with f32
    // state; coefficients computed in double and stored as f32.
    struct Biquad
    {
        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
        float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;

        void setLowPass (double cutoffHz, double sampleRate) noexcept { set (cutoffHz, sampleRate, false); }
        void setHighPass (double cutoffHz, double sampleRate) noexcept { set (cutoffHz, sampleRate, true); }

        float process (float x) noexcept
        {
            const float y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            return y;
        }

    private:
        void set (double fc, double rate, bool highPass) noexcept
        {
            const double w0 = 2.0 * 3.14159265358979323846 * fc / rate;
            const double cosW = std::cos (w0);
            const double alpha = std::sin (w0) / 1.4142;
            const double a0 = 1.0 + alpha;
            const double b1d = highPass ? -(1.0 + cosW) : (1.0 - cosW);
            const double b0d = highPass ? (1.0 + cosW) * 0.5 : (1.0 - cosW) * 0.5;
            b0 = (float)(b0d / a0);
            b1 = (float)(b1d / a0);
            b2 = (float)(b0d / a0);
            a1 = (float)(-2.0 * cosW / a0);
            a2 = (float)((1.0 - alpha) / a0);
        }
    };

    // The dynamics gain for one envelope value: the envelope's level in dB (-60..0) read through the
    // 65-point curve, as a factor on the sample, never above 8 (+18 dB).
    inline float dynamicsGain (const DynamicsCurve& curve, float env) noexcept
    {
        const float e = env > 0.001f ? env : 0.001f;
        float level = 20.0f * std::log10 (e);
        if (level < -60.0f)
            level = -60.0f;
        float u = (level + 60.0f) / 60.0f;
        u = (u < 0.0f ? 0.0f : (u > 1.0f ? 1.0f : u)) * 64.0f;
        int k = (int)u;
        if (k > 63)
            k = 63;
        const float outDb = (curve[(size_t)k] + (curve[(size_t)k + 1] - curve[(size_t)k]) * (u - (float)k)) * 60.0f - 60.0f;
        const float target = outDb <= -100.0f ? 0.0f : std::pow (10.0f, outDb / 20.0f);
        const float g = target / e;
        return g < 8.0f ? g : 8.0f;
    }

    inline DynamicsCurve identityCurve() noexcept
    {
        DynamicsCurve c{};
        for (int i = 0; i < curvePoints; ++i)
            c[(size_t)i] = (float)i / 64.0f;
        return c;
    }

    // Resamples a user curve of count points (0..1) to the 65-point table; false when count < 2.
    inline bool resampleCurve (const float* points, int count, DynamicsCurve& out) noexcept
    {
        if (points == nullptr || count < 2)
            return false;
        for (int i = 0; i < curvePoints; ++i)
        {
            const double p = (double)i / 64.0 * (double)(count - 1);
            int k = (int)std::floor (p);
            if (k > count - 2)
                k = count - 2;
            double v = points[k] + (points[k + 1] - points[k]) * (p - k);
            out[(size_t)i] = (float)(v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v));
        }
        return true;
    }
} // namespace voicechain
