#pragma once

// Synthetic test signals with known answers, and a helper that runs a tracker over them.

#include "voice/PitchTracker.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace voicetest
{
    inline std::vector<float> sine (double hz, double sampleRate, int count, float amplitude = 0.5f, double phase = 0.0)
    {
        std::vector<float> out ((size_t)count);
        for (int i = 0; i < count; ++i)
            out[(size_t)i] = amplitude * (float)std::sin (2.0 * std::numbers::pi * hz * i / sampleRate + phase);
        return out;
    }

    // Sum of harmonics: amplitudes[h - 1] for harmonic h of f0 (a zero leaves that harmonic out).
    inline std::vector<float> harmonics (double f0, const std::vector<float>& amplitudes, double sampleRate, int count)
    {
        std::vector<float> out ((size_t)count, 0.0f);
        for (size_t h = 0; h < amplitudes.size(); ++h)
        {
            if (amplitudes[h] == 0.0f)
                continue;
            const double f = f0 * (double)(h + 1);
            for (int i = 0; i < count; ++i)
                out[(size_t)i] +=
                    amplitudes[h] * (float)std::sin (2.0 * std::numbers::pi * f * i / sampleRate + 0.3 * h);
        }
        return out;
    }

    inline std::vector<float> square (double hz, double sampleRate, int count, float amplitude)
    {
        std::vector<float> out ((size_t)count);
        for (int i = 0; i < count; ++i)
            out[(size_t)i] = std::fmod (hz * i / sampleRate, 1.0) < 0.5 ? amplitude : -amplitude;
        return out;
    }

    inline std::vector<float> whiteNoise (int count, float amplitude, int64_t seed = 1234)
    {
        juce::Random random (seed);
        std::vector<float> out ((size_t)count);
        for (auto& x : out)
            x = amplitude * (2.0f * random.nextFloat() - 1.0f);
        return out;
    }

    inline std::vector<float> silence (int count)
    {
        return std::vector<float> ((size_t)count, 0.0f);
    }

    inline std::vector<float> concat (std::initializer_list<std::vector<float>> parts)
    {
        std::vector<float> out;
        for (const auto& p : parts)
            out.insert (out.end(), p.begin(), p.end());
        return out;
    }

    struct Formant
    {
        double hz;
        double bandwidthHz;
    };

    // A crude sung vowel: a band-limited glottal source (harmonic h at 1 / h^tilt; 0.5 is a bright,
    // well-projected voice) through a cascade of two-pole resonators at the given formants,
    // scaled to the given peak.
    inline std::vector<float> vowel (double f0, const std::vector<Formant>& formants, double sampleRate, int count,
                                     float peak = 0.5f, double tilt = 0.5)
    {
        std::vector<double> x ((size_t)count, 0.0);
        const int harmonicCount = (int)(std::min (5000.0, 0.45 * sampleRate) / f0);
        for (int h = 1; h <= harmonicCount; ++h)
        {
            const double w = 2.0 * std::numbers::pi * f0 * h / sampleRate;
            for (int i = 0; i < count; ++i)
                x[(size_t)i] += std::cos (w * i) / std::pow ((double)h, tilt);
        }
        for (const auto& f : formants)
        {
            const double r = std::exp (-std::numbers::pi * f.bandwidthHz / sampleRate);
            const double c = 2.0 * r * std::cos (2.0 * std::numbers::pi * f.hz / sampleRate);
            double y1 = 0.0, y2 = 0.0;
            for (auto& v : x)
            {
                // Unity gain at DC, so the formants keep natural relative levels.
                const double y = (1.0 - c + r * r) * v + c * y1 - r * r * y2;
                y2 = y1;
                y1 = y;
                v = y;
            }
        }
        // Skip the resonators' start-up when scaling.
        double maxAbs = 0.0;
        for (size_t i = (size_t)std::min (count / 4, 2048); i < x.size(); ++i)
            maxAbs = std::max (maxAbs, std::abs (x[i]));
        std::vector<float> out ((size_t)count);
        for (int i = 0; i < count; ++i)
            out[(size_t)i] = maxAbs > 0.0 ? (float)(peak * x[(size_t)i] / maxAbs) : 0.0f;
        return out;
    }

    inline std::vector<PitchTracker::Frame> track (PitchTracker& tracker, const std::vector<float>& signal)
    {
        std::vector<PitchTracker::Frame> frames;
        tracker.process (signal.data(), (int)signal.size(), frames);
        return frames;
    }

    inline double midiOf (double hz)
    {
        return 69.0 + 12.0 * std::log2 (hz / 440.0);
    }
} // namespace voicetest
