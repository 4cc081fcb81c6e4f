#include "instruments/synth/Wavetable.h"

#include <algorithm>
#include <cmath>
#include <numbers>

Wavetable::Wavetable() : levels ((size_t)numLevels * frameSize, 0.0f) {}

Wavetable Wavetable::fromSamples (const std::vector<float>& samples, const std::string& name)
{
    const int frames = std::clamp ((int)(samples.size() / frameSize), 1, maxFrames);
    std::vector<std::vector<std::complex<double>>> spectra ((size_t)frames);
    for (int f = 0; f < frames; ++f)
    {
        auto& z = spectra[(size_t)f];
        z.assign (frameSize, {0.0, 0.0});
        for (int i = 0; i < frameSize; ++i)
        {
            const size_t src = (size_t)f * frameSize + (size_t)i;
            if (src < samples.size())
                z[(size_t)i] = {(double)samples[src], 0.0};
        }
        fftInPlace (z, false);
    }
    return fromSpectra (spectra, name);
}

Wavetable Wavetable::fromSpectra (const std::vector<std::vector<std::complex<double>>>& spectra,
                                  const std::string& name)
{
    Wavetable t;
    t.numFrames = std::clamp ((int)spectra.size(), 1, maxFrames);
    t.name = name;
    t.levels.assign ((size_t)t.numFrames * numLevels * frameSize, 0.0f);
    t.fullBand.assign ((size_t)t.numFrames * frameSize, 0.0f);

    std::vector<std::complex<double>> z;
    for (int f = 0; f < t.numFrames; ++f)
    {
        const std::vector<std::complex<double>>* src = f < (int)spectra.size() ? &spectra[(size_t)f] : nullptr;
        for (int k = -1; k < numLevels; ++k)
        {
            const int maxHarmonic = std::min (k < 0 ? 1023 : harmonicsInLevel (k), 1023);
            z.assign (frameSize, {0.0, 0.0});
            if (src != nullptr && src->size() >= (size_t)frameSize)
            {
                // DC (bin 0) and Nyquist (bin 1024) are never copied.
                for (int h = 1; h <= maxHarmonic; ++h)
                {
                    z[(size_t)h] = (*src)[(size_t)h];
                    z[(size_t)(frameSize - h)] = (*src)[(size_t)(frameSize - h)];
                }
            }
            fftInPlace (z, true);
            float* dst = k < 0 ? t.fullBand.data() + (size_t)f * frameSize
                               : t.levels.data() + ((size_t)f * numLevels + (size_t)k) * frameSize;
            for (int i = 0; i < frameSize; ++i)
                dst[i] = (float)z[(size_t)i].real();
        }
    }

    float peak = 0.0f;
    for (int f = 0; f < t.numFrames; ++f)
    {
        const float* l0 = t.levelData (f, 0);
        for (int i = 0; i < frameSize; ++i)
            peak = std::max (peak, std::abs (l0[i]));
    }
    if (peak > 0.0f)
    {
        for (auto& s : t.levels)
            s /= peak;
        for (auto& s : t.fullBand)
            s /= peak;
    }
    return t;
}

void Wavetable::normalise()
{
    float peak = 0.0f;
    const float* l0 = levelData (0, 0);
    for (int i = 0; i < frameSize; ++i)
        peak = std::max (peak, std::abs (l0[i]));
    if (peak <= 0.0f)
        return;
    for (size_t i = 0; i < (size_t)numLevels * frameSize; ++i)
        levels[i] /= peak;
}

void fftInPlace (std::vector<std::complex<double>>& z, bool inverse)
{
    const size_t n = z.size();
    if (n < 2)
        return;
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (z[i], z[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1)
    {
        const double theta = 2.0 * std::numbers::pi / (double)len * (inverse ? 1.0 : -1.0);
        const std::complex<double> step (std::cos (theta), std::sin (theta));
        for (size_t b = 0; b < n; b += len)
        {
            std::complex<double> w (1.0, 0.0);
            for (size_t j = 0; j < len / 2; ++j)
            {
                const auto t = w * z[b + j + len / 2];
                z[b + j + len / 2] = z[b + j] - t;
                z[b + j] += t;
                w *= step;
            }
        }
    }
    if (inverse)
        for (auto& v : z)
            v /= (double)n;
}

int mipLevelForIncrement (double inc) noexcept
{
    if (!(inc > 0.0))
        return 0;
    const double h = 0.5 / inc;
    if (h >= 256.0)
        return 0;
    if (h >= 128.0)
        return 1;
    if (h >= 64.0)
        return 2;
    if (h >= 32.0)
        return 3;
    if (h >= 16.0)
        return 4;
    if (h >= 8.0)
        return 5;
    if (h >= 4.0)
        return 6;
    return 7;
}

double sawHarmonic (int h)
{
    return (h % 2 == 1 ? 1.0 : -1.0) / h;
}

double triangleHarmonic (int h)
{
    if (h % 2 == 0)
        return 0.0;
    return ((h / 2) % 2 == 0 ? 1.0 : -1.0) / ((double)h * h);
}

double basicHarmonic (int h, int shape)
{
    constexpr double pi = std::numbers::pi;
    switch (shape)
    {
        case 0:
            return h == 1 ? 1.0 : 0.0;
        case 1:
            return triangleHarmonic (h) * 8.0 / (pi * pi);
        case 2:
            return (h % 2 == 1 ? 1.0 : -1.0) / h * 2.0 / pi;
        default:
            return h % 2 == 1 ? (1.0 / h) * 4.0 / pi : 0.0;
    }
}

static float naiveShape (BasicWave wave, double x)
{
    switch (wave)
    {
        case BasicWave::sine:
            return (float)std::sin (2.0 * std::numbers::pi * x);
        case BasicWave::saw:
            // Rises from 0 and jumps from +1 to -1 at the half cycle.
            return (float)(x < 0.5 ? 2.0 * x : 2.0 * x - 2.0);
        case BasicWave::triangle:
            return (float)(x < 0.25 ? 4.0 * x : (x < 0.75 ? 2.0 - 4.0 * x : 4.0 * x - 4.0));
        case BasicWave::square:
            return x < 0.5 ? 1.0f : -1.0f;
        case BasicWave::pulse:
            // 25 % duty with the low level chosen so the wave has no DC.
            return x < 0.25 ? 1.0f : -1.0f / 3.0f;
    }
    return 0.0f;
}

Wavetable makeBasicWavetable (BasicWave wave)
{
    std::vector<float> naive (Wavetable::frameSize);
    for (int i = 0; i < Wavetable::frameSize; ++i)
        naive[(size_t)i] = naiveShape (wave, (double)i / Wavetable::frameSize);
    Wavetable t = Wavetable::fromSamples (naive, basicWaveName ((unsigned)wave));
    t.normalise();
    t.setFullBand (std::move (naive));
    return t;
}

const char* basicWaveName (unsigned kind)
{
    static const char* const names[] = {"Sine", "Saw", "Triangle", "Square", "Pulse"};
    return kind < 5 ? names[kind] : "?";
}
