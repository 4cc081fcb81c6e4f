/*
 * Builds band-limited wavetables and picks the level to play from them. Sampled cycles reach
 * fromSpectra through a forward FFT, and additive recipes write their spectra directly. For each
 * frame, fromSpectra then runs one inverse FFT per level with fewer or more harmonics kept, plus
 * one for the full-band copy, and scales the result by a common peak. The basic and factory makers
 * supply the recipes, and sharedFactoryWavetable caches finished factory tables behind a mutex so
 * that users of the same index share one. mipLevelForIncrement turns a phase increment into a
 * level number.
 */
#include "instruments/synth/Wavetable.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <numbers>

// Allocates every level of a single frame as silence, so a default table has data to read before
// anything is built into it.
Wavetable::Wavetable() : levels ((size_t)numLevels * frameSize, 0.0f) {}

// Cuts the samples into consecutive frames and transforms each one. With 2048-sample frames, 5000
// samples give 2 frames and the last 904 samples are dropped. Input shorter than one frame still
// gives one frame, padded with zeros.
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
            // Only the padded single-frame case can run past the end; the untouched bins keep the
            // zeros from assign.
            if (src < samples.size())
                z[(size_t)i] = {(double)samples[src], 0.0};
        }
        fftInPlace (z, false);
    }
    return fromSpectra (spectra, name);
}

// Levels are stored frame by frame, then level by level, so frame f, level k starts at (f *
// numLevels + k) * frameSize. An empty list, or a spectrum shorter than frameSize, yields a silent
// frame instead of an error.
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
        // Pass -1 fills the full-band copy with every harmonic below Nyquist; passes 0 and up fill
        // the levels, each cut off at its own harmonic limit.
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
                    // The mirrored bin has to travel with its partner: a real wave needs both
                    // halves of the spectrum, and only the real part is kept after the inverse.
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

    // One peak, taken from level 0 over all frames, scales the whole table. Loudness differences
    // between frames and between levels therefore survive, and the full-band copy may exceed 1
    // because its own peak is not measured.
    float peak = 0.0f;
    for (int f = 0; f < t.numFrames; ++f)
    {
        const float* l0 = t.levelData (f, 0);
        for (int i = 0; i < frameSize; ++i)
            peak = std::max (peak, std::abs (l0[i]));
    }
    // An all-silent table is left as it is, which avoids dividing by zero.
    if (peak > 0.0f)
    {
        for (auto& s : t.levels)
            s /= peak;
        for (auto& s : t.fullBand)
            s /= peak;
    }
    return t;
}

// Measures and scales the levels of the first frame only. Later frames and the full-band copy keep
// their values, so this fits single-frame tables such as the basic waves.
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

// Iterative radix-2 transform; the size must be a power of two. The forward direction is unscaled
// and the inverse divides by n, so a forward and inverse pair returns the input.
void fftInPlace (std::vector<std::complex<double>>& z, bool inverse)
{
    const size_t n = z.size();
    if (n < 2)
        return;
    // Reorders the data by bit-reversed index. j counts upwards with its carry running from the
    // top bit down: for n = 8, i = 1, 2, 3, 4 gives j = 4, 2, 6, 1. Swapping only when i < j keeps
    // a pair from being swapped back.
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (z[i], z[j]);
    }
    // Merges pairs of half-length transforms, doubling the length until it covers all of z. The
    // sign of theta is the only difference between the directions here.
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

// inc is in cycles per sample, so 0.5 / inc is how many harmonics fit below Nyquist. An increment
// of 0.01 leaves room for 50, which lies between 32 and 64 and selects level 3. Each halving of
// that room moves one level up, ending at 7.
int mipLevelForIncrement (double inc) noexcept
{
    // Written as a negated comparison so that NaN also lands on level 0, along with zero and
    // negative increments.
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

// Sine amplitudes 1, -1/2, 1/3, -1/4: the alternating sign puts the jump at the half cycle, so the
// wave starts at zero. Harmonics count from 1, since 0 would divide by zero.
double sawHarmonic (int h)
{
    return (h % 2 == 1 ? 1.0 : -1.0) / h;
}

// Odd harmonics only, with signs flipping on every other one: 1, -1/9, 1/25.
double triangleHarmonic (int h)
{
    if (h % 2 == 0)
        return 0.0;
    return ((h / 2) % 2 == 0 ? 1.0 : -1.0) / ((double)h * h);
}

// Fourier amplitudes scaled so that each ideal shape spans -1 to 1, which lets shapes be blended
// at matching size. The numbering here is 1 for triangle and 2 for saw, unlike the order in
// basicWaveName.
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

// Expects x in 0..1, one cycle. These shapes are not band-limited, and their phase matches the
// additive versions, so the two line up.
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

namespace
{
    using Spectrum = std::vector<std::complex<double>>;
    constexpr double pi = std::numbers::pi;
    constexpr int maxHarmonic = 256;

    // Adds amplitude a * sin(2 pi k x + phase) as harmonic k of a 2048-bin spectrum.
    void addHarmonic (Spectrum& z, int k, double a, double phase = 0.0)
    {
        const double n2 = Wavetable::frameSize * 0.5;
        const std::complex<double> c = std::complex<double> (0.0, -n2 * a) * std::polar (1.0, phase);
        z[(size_t)k] += c;
        z[(size_t)(Wavetable::frameSize - k)] += std::conj (c);
    }

    Spectrum emptySpectrum()
    {
        return Spectrum ((size_t)Wavetable::frameSize, {0.0, 0.0});
    }

    // Shape spectra shared by the morph tables: 0 sine, 1 triangle, 2 saw, 3 square.
    double shapeSpectrum (int shape, int k)
    {
        return basicHarmonic (k, shape);
    }

    double alternatingSaw (int k)
    {
        return (k % 2 == 1 ? 1.0 : -1.0) / k;
    }

    // Plain shape of a morph class over x in 0..1 (the "Shape Steps" full-band frames).
    float plainShape (int shapeClass, double x)
    {
        switch (shapeClass)
        {
            case 0:
                return (float)std::sin (2.0 * pi * x);
            case 1:
                return (float)(x < 0.25 ? 4.0 * x : (x < 0.75 ? 2.0 - 4.0 * x : 4.0 * x - 4.0));
            case 2:
                return (float)(x < 0.5 ? 2.0 * x : 2.0 * x - 2.0);
            default:
                return x < 0.5 ? 1.0f : -1.0f;
        }
    }

    // Rounds 2.5 to 3 and -2.5 to -3, so quantising a sine keeps its two halves symmetrical.
    double roundHalfAway (double v)
    {
        return v < 0.0 ? -std::floor (-v + 0.5) : std::floor (v + 0.5);
    }

    // Spectrum of one frame of an additive table. t runs from 0 to 1 across the table; f is the
    // frame number, needed only where steps must fall on exact frames. An index handled by
    // sampleValue gives an empty spectrum here.
    Spectrum spectralFrame (int index, double t, int f)
    {
        Spectrum z = emptySpectrum();
        switch (index)
        {
            case 0: // Shape Morph
            {
                const double p = 3.0 * t;
                // Capped at 2 so that t = 1 becomes a full blend into shape 3 instead of starting
                // a new segment. At t = 0.5, p is 1.5, which is half triangle and half saw.
                const int c = std::min ((int)std::floor (p), 2);
                const double u = p - c;
                for (int k = 1; k <= maxHarmonic; ++k)
                    addHarmonic (z, k, (1.0 - u) * shapeSpectrum (c, k) + u * shapeSpectrum (c + 1, k));
                break;
            }
            case 1: // Pulse Width
            {
                // The width shrinks from 0.5 to 0.03 of a cycle. The phase term keeps the rising
                // edge at x = 0, so only the falling edge moves as t changes.
                const double w = 0.5 - 0.47 * t;
                for (int k = 1; k <= maxHarmonic; ++k)
                    addHarmonic (z, k, std::sin (k * pi * w) / k, pi / 2.0 - k * pi * w);
                break;
            }
            case 2: // Harmonic Build
            {
                const double n = std::pow (256.0, t);
                for (int k = 1; k <= maxHarmonic; ++k)
                {
                    // The next harmonic fades in rather than popping on: with n = 2.5, harmonics 1
                    // and 2 are full, harmonic 3 gets 0.5 and harmonic 4 gets 0.
                    const double g = k <= n ? 1.0 : std::max (n + 1.0 - k, 0.0);
                    addHarmonic (z, k, alternatingSaw (k) * g);
                }
                break;
            }
            case 6: // Vowel
            {
                static constexpr double vowels[5][3] = {
                    {800, 1150, 2900}, {400, 1600, 2700}, {300, 2300, 3000}, {450, 800, 2830}, {325, 700, 2530}};
                static constexpr double weights[3] = {1.0, 0.6, 0.3};
                const double p = 4.0 * t;
                const int r = std::min ((int)std::floor (p), 3);
                const double u = p - r;
                for (int k = 1; k <= maxHarmonic; ++k)
                {
                    double sum = 0.0;
                    for (int j = 0; j < 3; ++j)
                    {
                        // Each resonance peak slides between two neighbouring rows, and harmonic k
                        // sits at 110 * k on the same scale. In the first row, harmonic 7 is at
                        // 770, 30 short of 800, so q is -1/3 and the first peak contributes 0.9.
                        const double formant = (1.0 - u) * vowels[r][j] + u * vowels[r + 1][j];
                        const double q = (110.0 * k - formant) / (90.0 + 40.0 * j);
                        sum += weights[j] / (1.0 + q * q);
                    }
                    addHarmonic (z, k, alternatingSaw (k) * sum);
                }
                break;
            }
            case 8: // Odd to Even
                // The fundamental stays at full level while the upper harmonics crossfade from odd
                // to even, so the even end keeps its pitch.
                addHarmonic (z, 1, 1.0);
                for (int k = 2; k <= maxHarmonic; ++k)
                    addHarmonic (z, k, (k % 2 == 1 ? 1.0 - t : t) / k);
                break;
            case 9: // Shape Steps: 16 frames per shape, no blending
            {
                // Uses the integer frame number rather than t, so the changes fall exactly on
                // quarters of the table. makeFactoryWavetable repeats this formula for the
                // full-band shapes, and the two must agree.
                const int c = std::min (4 * f / factoryWavetableFrames, 3);
                for (int k = 1; k <= maxHarmonic; ++k)
                    addHarmonic (z, k, shapeSpectrum (c, k));
                break;
            }
            case 11: // Drawbars
            {
                static constexpr int partials[6] = {1, 2, 3, 4, 6, 8};
                static constexpr double bars[5][6] = {{1, 0, 0, 0, 0, 0},
                                                      {1, 0.8, 0, 0.5, 0, 0},
                                                      {1, 0.8, 0.6, 0.6, 0.3, 0.2},
                                                      {1, 0.5, 0.8, 0.3, 0.6, 0.6},
                                                      {1, 1, 1, 1, 1, 1}};
                const double p = 4.0 * t;
                const int r = std::min ((int)std::floor (p), 3);
                const double u = p - r;
                // The factor 0.5 applies to the whole table alike, so the peak scaling in
                // fromSpectra cancels it.
                for (int j = 0; j < 6; ++j)
                    addHarmonic (z, partials[j], 0.5 * ((1.0 - u) * bars[r][j] + u * bars[r + 1][j]));
                break;
            }
            case 12: // Formant Sweep
            {
                // The centre rises exponentially from 200 to 4000 and the peak widens with it. The
                // added 0.15 keeps harmonics far from the peak audible.
                const double c = 200.0 * std::pow (20.0, t);
                for (int k = 1; k <= maxHarmonic; ++k)
                {
                    const double q = (110.0 * k - c) / (0.12 * c + 60.0);
                    addHarmonic (z, k, alternatingSaw (k) * (1.0 / (1.0 + q * q) + 0.15));
                }
                break;
            }
            case 15: // Tilt
                // The exponent falls from 2 to 0.5, so the spectrum brightens from 1/k² to 1/√k.
                for (int k = 1; k <= maxHarmonic; ++k)
                    addHarmonic (z, k, 1.0 / std::pow ((double)k, 2.0 - 1.5 * t));
                break;
            case 16: // Scatter
            {
                const double p = 3.0 * t;
                const int c = std::min ((int)std::floor (p), 2);
                const double u = p - c;
                // The fundamental is fixed and the others blend between four repeatable random
                // sets, numbered 0 to 3.
                addHarmonic (z, 1, 1.0);
                for (int k = 2; k <= maxHarmonic; ++k)
                    addHarmonic (z, k,
                                 ((1.0 - u) * scatterRandom (k, c) + u * scatterRandom (k, c + 1)) /
                                     std::sqrt ((double)k));
                break;
            }
            default:
                break;
        }
        return z;
    }

    // One point of a table defined by its waveform, with x in 0..1. Formulas may leave a DC
    // offset, because fromSpectra drops bin 0.
    double sampleValue (int index, double t, double x)
    {
        const double s1 = std::sin (2.0 * pi * x);
        switch (index)
        {
            case 3: // Sync Sweep
            {
                const double rx = (1.0 + 7.0 * t) * x;
                return 2.0 * (rx - std::floor (rx)) - 1.0;
            }
            case 4: // FM Bell
                // The modulator runs at three times the carrier, a whole ratio, so the cycle
                // closes on itself at every depth.
                return std::sin (2.0 * pi * x + 7.0 * t * std::sin (6.0 * pi * x));
            case 5: // Wavefold
                return std::sin ((1.0 + 7.0 * t) * pi / 2.0 * s1);
            case 7: // Bit Steps
            {
                // q falls from 64 to 3 steps on each side of zero and never reaches 0, so the
                // division is defined. At q = 3 the sine has seven levels.
                const double q = roundHalfAway (64.0 * std::pow (0.046875, t));
                return roundHalfAway (q * s1) / q;
            }
            case 10: // Phase Bend
            {
                // The first half of the sine is squeezed into x < b, with b going from 0.5 to
                // 0.03. At t = 1 its crest arrives at x = 0.015.
                const double b = 0.5 - 0.47 * t;
                const double mapped = x < b ? 0.5 * x / b : 0.5 + 0.5 * (x - b) / (1.0 - b);
                return std::sin (2.0 * pi * mapped);
            }
            case 13: // Soft Clip
            {
                const double d = 1.0 + 11.0 * t * t;
                // Dividing by tanh (d) holds the crest at 1 as the drive grows.
                return std::tanh (d * s1) / std::tanh (d);
            }
            case 14: // Ring Mod
            {
                const double r = 1.0 + 7.0 * t;
                // Crossfades between whole-number ratios, since a fractional ratio would break the
                // loop. At t = 0.5, r is 4.5, giving equal parts of 4 and 5.
                const double n = std::floor (r);
                const double u = r - n;
                return s1 *
                       ((1.0 - u) * std::sin (2.0 * pi * n * x + 0.5) + u * std::sin (2.0 * pi * (n + 1.0) * x + 0.5));
            }
            case 17: // Rectify
            {
                // 1/pi is the mean of a half-rectified sine and 2/pi that of a full-rectified one;
                // subtracting them centres the wave. Both branches give 2 * h at t = 0.5, so the
                // morph has no jump there.
                const double h = std::max (s1, 0.0) - 1.0 / pi;
                if (t < 0.5)
                    return (1.0 - 2.0 * t) * s1 + 4.0 * t * h;
                return 2.0 * h * (2.0 - 2.0 * t) + 2.0 * (std::abs (s1) - 2.0 / pi) * (2.0 * t - 1.0);
            }
            default:
                return 0.0;
        }
    }

    // Must list exactly the indices that sampleValue handles. One left out would go to
    // spectralFrame and come back silent.
    bool isSampleTable (int index)
    {
        switch (index)
        {
            case 3:
            case 4:
            case 5:
            case 7:
            case 10:
            case 13:
            case 14:
            case 17:
                return true;
            default:
                return false;
        }
    }
} // namespace

Wavetable makeBasicWavetable (BasicWave wave)
{
    // Additive harmonics 1..256; the full-band frame keeps the plain (naive) shape.
    Spectrum z = emptySpectrum();
    for (int k = 1; k <= maxHarmonic; ++k)
    {
        switch (wave)
        {
            case BasicWave::sine:
                if (k == 1)
                    addHarmonic (z, k, 1.0);
                break;
            case BasicWave::saw:
                addHarmonic (z, k, alternatingSaw (k));
                break;
            case BasicWave::triangle:
                if (k % 2 == 1)
                    addHarmonic (z, k, ((k & 2) != 0 ? -1.0 : 1.0) / ((double)k * k));
                break;
            case BasicWave::square:
                if (k % 2 == 1)
                    addHarmonic (z, k, 1.0 / k);
                break;
            case BasicWave::pulse:
                addHarmonic (z, k, std::sin (k * pi * 0.25) / k, pi / 2.0 - k * pi * 0.25);
                break;
        }
    }
    Wavetable t = Wavetable::fromSpectra ({z}, basicWaveName ((unsigned)wave));
    // fromSpectra has already scaled by the same level 0 peak, so for this single frame the
    // divisor is 1 or very near it.
    t.normalise();
    std::vector<float> naive (Wavetable::frameSize);
    for (int i = 0; i < Wavetable::frameSize; ++i)
        naive[(size_t)i] = naiveShape (wave, (double)i / Wavetable::frameSize);
    t.setFullBand (std::move (naive));
    return t;
}

// An integer hash relying on unsigned wrap-around. The result depends only on the two arguments,
// so the table comes out the same on each build; the low 16 bits map to 0..1, both ends included.
double scatterRandom (int harmonic, int shapeClass)
{
    constexpr uint32_t m = 1540483477u;
    const uint32_t a = 19349663u * (uint32_t)harmonic;
    const uint32_t b = 73856093u * (uint32_t)shapeClass;
    const uint32_t x = a ^ b;
    const uint32_t y = (x ^ ((x ^ m) >> 13) ^ m) * m;
    return (double)(((y >> 15) ^ y) & 65535u) / 65535.0;
}

// The order must follow the case numbers in spectralFrame and sampleValue. Out-of-range indices
// get the nearest end's name.
const char* factoryWavetableName (int index)
{
    static const char* const names[numFactoryWavetables] = {
        "Shape Morph",   "Pulse Width", "Harmonic Build", "Sync Sweep",  "FM Bell",    "Wavefold",
        "Vowel",         "Bit Steps",   "Odd to Even",    "Shape Steps", "Phase Bend", "Drawbars",
        "Formant Sweep", "Soft Clip",   "Ring Mod",       "Tilt",        "Scatter",    "Rectify"};
    return names[std::clamp (index, 0, numFactoryWavetables - 1)];
}

Wavetable makeFactoryWavetable (int index)
{
    index = std::clamp (index, 0, numFactoryWavetables - 1);
    constexpr int frames = factoryWavetableFrames;
    constexpr int n = Wavetable::frameSize;
    if (isSampleTable (index))
    {
        std::vector<float> samples ((size_t)frames * n);
        for (int f = 0; f < frames; ++f)
        {
            // Dividing by frames - 1 makes the last frame reach t = 1 exactly.
            const double t = f / (double)(frames - 1);
            for (int i = 0; i < n; ++i)
            {
                double sum = 0.0;
                // Averages eight points spread across each sample, which softens the hard edges
                // and reduces the aliasing they would fold into the spectrum.
                for (int j = 0; j < 8; ++j)
                    sum += sampleValue (index, t, (i + j / 8.0) / n);
                samples[(size_t)f * n + (size_t)i] = (float)(sum / 8.0);
            }
        }
        return Wavetable::fromSamples (samples, factoryWavetableName (index));
    }

    std::vector<Spectrum> spectra ((size_t)frames);
    for (int f = 0; f < frames; ++f)
        spectra[(size_t)f] = spectralFrame (index, f / (double)(frames - 1), f);
    Wavetable table = Wavetable::fromSpectra (spectra, factoryWavetableName (index));
    if (index == 9)
    {
        std::vector<float> plain ((size_t)frames * n);
        for (int f = 0; f < frames; ++f)
        {
            const int c = std::min (4 * f / frames, 3);
            for (int i = 0; i < n; ++i)
                plain[(size_t)f * n + (size_t)i] = plainShape (c, (double)i / n);
        }
        // The levels stay band-limited, while the full-band copy gets the plain shapes with their
        // sharp corners.
        table.setFullBand (std::move (plain));
    }
    return table;
}

// The cache holds weak pointers, so a table is freed when its last user lets go and is rebuilt on
// the next request. May block on the mutex and allocate.
std::shared_ptr<const Wavetable> sharedFactoryWavetable (int index)
{
    index = std::clamp (index, 0, numFactoryWavetables - 1);
    static std::mutex lock;
    static std::array<std::weak_ptr<const Wavetable>, numFactoryWavetables> made;
    {
        const std::lock_guard<std::mutex> l (lock);
        if (auto table = made[(size_t)index].lock())
            return table;
    }
    // Built outside the lock; a table built meanwhile by another thread wins.
    auto table = std::make_shared<const Wavetable> (makeFactoryWavetable (index));
    // The second check is needed because two threads can both miss the first one; the later one
    // drops its copy, and both end up sharing one table.
    const std::lock_guard<std::mutex> l (lock);
    if (auto existing = made[(size_t)index].lock())
        return existing;
    made[(size_t)index] = table;
    return table;
}

// Indexed by the numeric value of BasicWave, so the names must keep the enum's order; values of 5
// and above give "?".
const char* basicWaveName (unsigned kind)
{
    static const char* const names[] = {"Sine", "Saw", "Triangle", "Square", "Pulse"};
    return kind < 5 ? names[kind] : "?";
}
