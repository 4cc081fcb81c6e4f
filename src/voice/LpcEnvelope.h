#pragma once

#include <array>

// Linear-prediction spectral envelope of a voice window: the building blocks the pitch tracker's
// formant and timbre measures share. Everything works on caller-owned fixed buffers, so a frame
// never allocates.
namespace lpc
{
    constexpr int firTaps = 15;
    constexpr int maxOrder = 14;
    constexpr int envelopePoints = 128;
    constexpr int timbreBands = 16;
    constexpr double envelopeLowHz = 150.0;
    constexpr double envelopeHighHz = 3000.0;

    // The low-pass used before decimating by 4: a 15-tap Hamming-windowed sinc at a fifth of the
    // input rate, normalised to unity gain. Computed once.
    const std::array<float, firTaps>& decimationFir();

    // Output k filters input[4k + offset - 7 .. 4k + offset + 7] (indices clamped to 0..inputSize-1).
    void decimateBy4 (const float* input, int inputSize, int offset, int outputs, float* out);

    // y[k] = f[k] - 0.94 f[k-1] (f[-1] = 0), then a Hamming window over the whole block; in place.
    void preEmphasiseAndWindow (float* data, int count);

    // r[0..order] in double.
    void autocorrelate (const float* data, int count, int order, double* r);

    // Levinson-Durbin recursion. a receives a[0] = 1 and the predictor a[1..order]. Returns false when a
    // reflection coefficient reaches magnitude 1 or the prediction error stops being positive.
    bool levinsonDurbin (const double* r, int order, double* a);

    // Frequencies and the cos/sin terms of the all-pole response on the envelope's logarithmic grid;
    // rebuilt whenever the rate changes, read per frame.
    struct EnvelopeGrid
    {
        std::array<double, envelopePoints> frequencyHz{};
        std::array<std::array<double, maxOrder + 1>, envelopePoints> cosTerm{};
        std::array<std::array<double, maxOrder + 1>, envelopePoints> sinTerm{};

        // analysisRate is the rate of the decimated signal (the input rate / 4).
        void build (double analysisRate);

        // Frequency of a fractional grid position.
        static double frequencyAt (double position);
    };

    // P_i = 1 / max(|A(e^jw_i)|^2, 1e-9) for the predictor a[0..order].
    void powerEnvelope (const EnvelopeGrid& grid, const double* a, int order, double* power);

    // The 16-band timbre vector: the envelope in dB, detrended by its least-squares line, averaged over
    // 8 points per band and scaled to unit length. Returns false (bands left at zero) for a flat vector.
    bool timbreVector (const double* power, float* bands);
} // namespace lpc
