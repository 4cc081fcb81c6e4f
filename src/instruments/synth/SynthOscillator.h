#pragma once

#include "instruments/synth/SynthParams.h"
#include "instruments/synth/Wavetable.h"

#include <cmath>
#include <cstdint>

// Taylor series of sin(r) / r to the r^12 term in z = r^2, evaluated by Estrin's scheme so the
// terms are worked out in parallel rather than in one long chain of multiply-adds.
inline double sinOverXSeries (double z) noexcept
{
    constexpr double c1 = -1.0 / 6, c2 = 1.0 / 120, c3 = -1.0 / 5040, c4 = 1.0 / 362880, c5 = -1.0 / 39916800,
                     c6 = 1.0 / 6227020800.0;
    const double z2 = z * z;
    const double z4 = z2 * z2;
    return (1.0 + c1 * z) + z2 * (c2 + c3 * z) + z4 * ((c4 + c5 * z) + z2 * c6);
}

// Sine to within about 1e-9 (far below the oscillators' single-precision output): a reduction to
// [-pi/2, pi/2] and a degree-13 polynomial, branch-free. The fold shaper calls it per unison voice
// and sample, where the library sine was the whole cost.
inline double fastSin (double x) noexcept
{
    constexpr double invPi = 0.31830988618379067154;
    constexpr double piHi = 3.14159265358979311600;
    constexpr double piLo = 1.22464679914735317720e-16;
    constexpr double roundMagic = 6755399441055744.0; // 1.5 * 2^52: adding it rounds to an integer
    const double k = (x * invPi + roundMagic) - roundMagic;
    const double r = (x - k * piHi) - k * piLo;
    return r * sinOverXSeries (r * r) * (1.0 - 2.0 * (double)((long long)k & 1));
}

// sin(y) / y, 1 at 0.
inline double fastSinc (double y) noexcept
{
    const double z = y * y;
    if (z < 2.4674) // |y| below pi/2: the series directly, no division
        return sinOverXSeries (z);
    return fastSin (y) / y;
}

// Unison position of voice i of n, -1..+0.97 (the upper side spreads slightly less).
double unisonPosition (int i, int n) noexcept;
bool isUnisonCentre (int i, int n) noexcept;

// What the voice hands an oscillator for one span.
struct OscSpanInput
{
    double basePitch = 60.0; // note number with bend, octave and transposition applied
    double pitchMod = 0.0;   // route sum; 48 semitones per unit
    double levelMod = 0.0, panMod = 0.0, positionMod = 0.0, shapeMod = 0.0, crossMod = 0.0;
    double modulatorIncrement = 0.0; // of the sub (cross mode 4) or the other oscillator (mode 1)
    double sampleRate = 44100.0;
    double tuningA4 = 440.0;
};

// One wavetable oscillator: a stack of up to 16 unison voices reading a shared table, with phase
// shaping and cross modulation. Everything that can be is computed per span; per sample only the
// phases, table reads and sums run.
class SynthOscillator
{
public:
    static constexpr int maxUnison = 16;

    struct UnisonVoice
    {
        double ratio = 1.0;
        double spread = 0.0;
        float gainL = 0.70710678f;
        float gainR = 0.70710678f;
        bool centre = true;
    };

    const Wavetable* wavetable = nullptr;

    UnisonVoice unison[maxUnison];
    double phases[maxUnison]{};
    double randomSpread[maxUnison] = {0.3,  0.6,  0.45, 0.8,  0.2, 0.7,  0.5,  0.35,
                                      0.65, 0.25, 0.55, 0.75, 0.4, 0.15, 0.85, 0.5};
    bool unisonDirty = true;
    int activeUnison = 1;
    uint32_t seenUnisonGeneration = 0;

    // Route sums last used for the layout, for change detection.
    double detuneMod = 0.0, blendMod = 0.0, widthMod = 0.0;

    double lastPosition = -1.0, lastShape = -1.0, lastCross = -1.0;
    float latestSample = 0.0f;

    // Spread value of unison voice i of n for the given spread mode.
    double unisonSpread (uint32_t spreadMode, int i, int n) const noexcept;

    void updateUnison (const SynthOscParams& p) noexcept;

    // Pitch of the first unison voice in cycles per sample, before any stack interval.
    static double baseIncrement (const SynthOscParams& p, const OscSpanInput& in) noexcept;

    // Clears fold, DC-blocker and high-pass states and the latest sample (hard note-on).
    void clearStates() noexcept;
    void markRampsUnset() noexcept { lastPosition = lastShape = lastCross = -1.0; }

    void prepareSpan (const SynthOscParams& p, const OscSpanInput& in, int numSamples) noexcept;

    // Up to chunkSize output samples, overwriting outL/outR: the same sound as that many renderSample
    // calls without a modulator (cross modulation off), with every unison voice run over the chunk
    // as packed lanes.
    static constexpr int chunkSize = 64;
    void renderChunk (const SynthOscParams& p, float* outL, float* outR, int numSamples) noexcept;

    // One output sample, already scaled by the level and pan gains. md is the modulator sample.
    void renderSample (const SynthOscParams& p, float md, float& outL, float& outR) noexcept;

    float readShaped (uint32_t shapeMode, double phase, int mip, double position, double amount, int u,
                      double increment) noexcept;

    // Span values, exposed for the voice and for tests.
    bool spanActive = false;
    double increments[maxUnison]{};
    int mipLevels[maxUnison]{};
    double firstIncrement = 0.0;

private:
    double foldAdaa (int u, double v, double amount) noexcept;

    double hpState[2]{};
    double dcIn[2]{}, dcOut[2]{};
    double foldPrev[maxUnison]{};
    double foldHistory[maxUnison][7]{};

    int spanUnison = 1;
    double hpCoeff = 0.0;
    double dcR = 0.0;
    double position = 0.0, positionStep = 0.0;
    double shapeAmount = 0.0, shapeStep = 0.0;
    double crossAmount = 0.0, crossStep = 0.0;
    double gainL = 1.0, gainR = 1.0;
    double syncLimit = 1.0, fadeWidth = 0.02, pmCap = 1.0e9;
    bool dcOn = false;
};
