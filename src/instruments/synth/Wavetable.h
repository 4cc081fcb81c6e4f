#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// A sequence of single-cycle frames, each stored as eight band-limited mip levels so an oscillator
// can pick the level whose highest harmonic stays below Nyquist. Immutable once built: tables are
// made off the audio thread and shared by pointer.
class Wavetable
{
public:
    static constexpr int frameSize = 2048;
    static constexpr int numLevels = 8;
    static constexpr int maxFrames = 256;

    // One frame of silence and no full-band data.
    Wavetable();

    static Wavetable fromSamples (const std::vector<float>& samples, const std::string& name);
    static Wavetable fromSpectra (const std::vector<std::vector<std::complex<double>>>& spectra,
                                  const std::string& name);

    // Rescales all levels of frame 0 so level 0 peaks at exactly 1 (basic tables).
    void normalise();

    // Highest harmonic kept by a level: 256, 128 ... 2.
    static constexpr int harmonicsInLevel (int level) { return 256 >> level; }

    int getNumFrames() const { return numFrames; }
    const std::string& getName() const { return name; }
    void setName (const std::string& n) { name = n; }

    float readFrame (int frame, int level, double phase) const noexcept;
    float read (double phase, int level, double position) const noexcept;
    float readLevel (double phase, int level) const noexcept;

    const float* levelData (int frame, int level) const noexcept
    {
        return levels.data() + ((size_t)frame * numLevels + (size_t)level) * frameSize;
    }
    const std::vector<float>& getFullBand() const { return fullBand; }
    void setFullBand (std::vector<float> data) { fullBand = std::move (data); }

private:
    std::string name;
    std::vector<float> levels;
    std::vector<float> fullBand;
    int numFrames = 1;
};

// In-place radix-2 FFT; the forward transform is unscaled, the inverse divides by the length.
void fftInPlace (std::vector<std::complex<double>>& z, bool inverse);

// The mip level (0..7) whose harmonics fit below Nyquist at this phase increment (cycles/sample).
int mipLevelForIncrement (double increment) noexcept;

// Harmonic amplitudes used to build morphing tables.
double sawHarmonic (int h);
double triangleHarmonic (int h);
double basicHarmonic (int h, int shape);

// The five one-frame basic tables (Sine, Saw, Triangle, Square, Pulse), band-limited and normalised,
// each keeping its naive shape as full-band data.
enum class BasicWave
{
    sine = 0,
    saw = 1,
    triangle = 2,
    square = 3,
    pulse = 4
};
Wavetable makeBasicWavetable (BasicWave wave);
const char* basicWaveName (unsigned kind);

// The factory tables: 64 frames each, morphing from the first frame to the last. Indices outside
// 0..17 are clamped to the nearest end. Building one is heavy (message thread or a loader only).
constexpr int numFactoryWavetables = 18;
constexpr int factoryWavetableFrames = 64;
const char* factoryWavetableName (int index);
Wavetable makeFactoryWavetable (int index);
// The same table built once and shared while anything holds it: loading a patch (every sketch
// load) names its factory tables again, and each costs tens of milliseconds to build.
std::shared_ptr<const Wavetable> sharedFactoryWavetable (int index);
// The fixed 0..1 hash the "Scatter" table draws its harmonic amplitudes from.
double scatterRandom (int harmonic, int shapeClass);

// Reads are inline: the oscillators call them once per unison voice and sample.
inline float Wavetable::readFrame (int frame, int level, double phase) const noexcept
{
    const float* table = levelData (frame, level);
    const double x = phase * frameSize;
    const double xi = std::floor (x);
    const int i = ((int)(long long)xi) & (frameSize - 1);
    const float t = (float)(x - xi);
    const float ym1 = table[(i - 1) & (frameSize - 1)];
    const float y0 = table[i];
    const float y1 = table[(i + 1) & (frameSize - 1)];
    const float y2 = table[(i + 2) & (frameSize - 1)];
    // Third-order Catmull-Rom through the four neighbours.
    return ((((y0 - y1) * 1.5f + (y2 - ym1) * 0.5f) * t + (ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2)) * t +
            (y1 - ym1) * 0.5f) *
               t +
           y0;
}

inline float Wavetable::read (double phase, int level, double position) const noexcept
{
    level = std::clamp (level, 0, numLevels - 1);
    if (numFrames <= 1)
        return readFrame (0, level, phase);
    const double q = std::clamp (position, 0.0, 1.0) * (numFrames - 1);
    const int f = (int)q;
    const float t = (float)(q - f);
    float y = readFrame (f, level, phase);
    if (t > 0.0f)
        y += (readFrame (std::min (f + 1, numFrames - 1), level, phase) - y) * t;
    return y;
}

inline float Wavetable::readLevel (double phase, int level) const noexcept
{
    return readFrame (0, std::clamp (level, 0, numLevels - 1), phase - std::floor (phase));
}
