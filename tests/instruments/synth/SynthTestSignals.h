#pragma once

// Measurements used by the synthesizer tests. They are written independently of the code under test
// (plain loops and JUCE's FFT), so a fault in the synthesizer cannot hide itself in its own meter.

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

namespace synthtest
{
    // Frequency from upward zero crossings, interpolated between samples.
    inline double zeroCrossingFrequency (const float* x, int n, double fs)
    {
        double first = -1.0, last = -1.0;
        int count = 0;
        for (int i = 1; i < n; ++i)
            if (x[i - 1] < 0.0f && x[i] >= 0.0f)
            {
                const double t = (i - 1) + (double)-x[i - 1] / ((double)x[i] - x[i - 1]);
                if (first < 0.0)
                    first = t;
                last = t;
                ++count;
            }
        if (count < 2)
            return 0.0;
        return (count - 1) * fs / (last - first);
    }

    inline double rms (const float* x, int n)
    {
        double s = 0.0;
        for (int i = 0; i < n; ++i)
            s += (double)x[i] * x[i];
        return n > 0 ? std::sqrt (s / n) : 0.0;
    }

    inline double peakAbs (const float* x, int n)
    {
        double p = 0.0;
        for (int i = 0; i < n; ++i)
            p = std::max (p, (double)std::abs (x[i]));
        return p;
    }

    // Amplitude of the component at frequency f (Hann-windowed single-bin DFT).
    inline double amplitudeAt (const float* x, int n, double fs, double f)
    {
        double re = 0.0, im = 0.0, wsum = 0.0;
        for (int i = 0; i < n; ++i)
        {
            const double w = 0.5 - 0.5 * std::cos (2.0 * std::numbers::pi * i / (n - 1));
            const double ph = 2.0 * std::numbers::pi * f * i / fs;
            re += x[i] * w * std::cos (ph);
            im -= x[i] * w * std::sin (ph);
            wsum += w;
        }
        return 2.0 * std::sqrt (re * re + im * im) / wsum;
    }

    // Power per bin (0..order/2) of a rectangular-window FFT of exactly 2^order samples.
    inline std::vector<double> powerSpectrum (const float* x, int order)
    {
        const int n = 1 << order;
        juce::dsp::FFT fft (order);
        std::vector<float> data ((size_t)(2 * n), 0.0f);
        std::copy (x, x + n, data.begin());
        fft.performRealOnlyForwardTransform (data.data());
        std::vector<double> p ((size_t)(n / 2 + 1));
        for (int b = 0; b <= n / 2; ++b)
        {
            const double re = data[(size_t)(2 * b)], im = data[(size_t)(2 * b + 1)];
            p[(size_t)b] = re * re + im * im;
        }
        return p;
    }

    // Frequencies of the strongest local maxima of a Hann-windowed spectrum, strongest first.
    inline std::vector<double> spectralPeaks (const float* x, int order, double fs, int howMany)
    {
        const int n = 1 << order;
        std::vector<float> w ((size_t)n);
        for (int i = 0; i < n; ++i)
            w[(size_t)i] = x[i] * (float)(0.5 - 0.5 * std::cos (2.0 * std::numbers::pi * i / (n - 1)));
        const auto p = powerSpectrum (w.data(), order);
        std::vector<std::pair<double, double>> peaks;
        for (size_t b = 2; b + 2 < p.size(); ++b)
            if (p[b] > p[b - 1] && p[b] >= p[b + 1])
            {
                // Parabolic interpolation on log power for a sub-bin estimate.
                const double a = std::log (p[b - 1] + 1e-30), c = std::log (p[b] + 1e-30),
                             d = std::log (p[b + 1] + 1e-30);
                const double denom = a - 2.0 * c + d;
                const double off = denom != 0.0 ? 0.5 * (a - d) / denom : 0.0;
                peaks.push_back ({p[b], (b + off) * fs / n});
            }
        std::sort (peaks.begin(), peaks.end(), [] (auto& l, auto& r) { return l.first > r.first; });
        std::vector<double> out;
        for (int i = 0; i < howMany && i < (int)peaks.size(); ++i)
            out.push_back (peaks[(size_t)i].second);
        return out;
    }
} // namespace synthtest
