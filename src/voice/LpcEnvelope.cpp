/*
 * Turns a block of voice samples into a smooth spectral envelope by linear prediction, then into a
 * timbre vector that ignores level and tilt. The buffers chain: decimated samples are
 * pre-emphasised and windowed, their autocorrelation feeds the Levinson-Durbin recursion, and the
 * predictor from it is evaluated on the grid. EnvelopeGrid::build must have run for the decimated
 * rate before powerEnvelope reads the grid. Apart from the constant filter table, state lives with
 * the caller.
 */
#include "voice/LpcEnvelope.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lpc
{
    namespace
    {
        std::array<float, firTaps> makeDecimationFir()
        {
            std::array<double, firTaps> h{};
            double sum = 0.0;
            const int centre = firTaps / 2;
            for (int n = 0; n < firTaps; ++n)
            {
                const int m = n - centre;
                // At m = 0 the quotient is 0/0, so its limit 0.2 is written in. The 0.2 is twice
                // the cutoff: a tenth of the input rate, below the eighth that the decimated
                // signal can carry.
                const double sinc = m == 0 ? 0.2 : std::sin (0.2 * std::numbers::pi * m) / (std::numbers::pi * m);
                const double hamming = 0.54 - 0.46 * std::cos (2.0 * std::numbers::pi * n / (firTaps - 1));
                h[(size_t)n] = sinc * hamming;
                sum += h[(size_t)n];
            }
            std::array<float, firTaps> out{};
            for (int n = 0; n < firTaps; ++n)
                out[(size_t)n] = (float)(h[(size_t)n] / sum);
            return out;
        }

        // Built during static initialisation, so the analysis thread never meets a first-use guard.
        const std::array<float, firTaps> firCoefficients = makeDecimationFir();
    } // namespace

    const std::array<float, firTaps>& decimationFir()
    {
        return firCoefficients;
    }

    void decimateBy4 (const float* input, int inputSize, int offset, int outputs, float* out)
    {
        const auto& h = firCoefficients;
        const int centre = firTaps / 2;
        for (int k = 0; k < outputs; ++k)
        {
            // With k = 2 and offset 3 the base is 4, so the taps read samples 4 to 18, centred on
            // 11. Clamping repeats the edge sample instead of reading zeros, which keeps a
            // constant input constant up to the ends; inputSize must be at least 1.
            const int base = 4 * k + offset - centre;
            double acc = 0.0;
            for (int n = 0; n < firTaps; ++n)
            {
                const int idx = std::clamp (base + n, 0, inputSize - 1);
                acc += (double)h[(size_t)n] * input[idx];
            }
            out[k] = (float)acc;
        }
    }

    void preEmphasiseAndWindow (float* data, int count)
    {
        if (count <= 0)
            return;
        // Backwards, so every step still sees the unfiltered previous sample.
        for (int k = count - 1; k >= 1; --k)
            data[k] = data[k] - 0.94f * data[k - 1];
        // The window formula divides by count - 1, so a single sample is left unwindowed.
        if (count == 1)
            return;
        for (int k = 0; k < count; ++k)
            data[k] *= (float)(0.54 - 0.46 * std::cos (2.0 * std::numbers::pi * k / (count - 1)));
    }

    // r needs order + 1 slots. A lag of count or more has no pairs to sum and gives 0.
    void autocorrelate (const float* data, int count, int order, double* r)
    {
        for (int lag = 0; lag <= order; ++lag)
        {
            double acc = 0.0;
            for (int i = 0; i + lag < count; ++i)
                acc += (double)data[i] * data[i + lag];
            r[lag] = acc;
        }
    }

    bool levinsonDurbin (const double* r, int order, double* a)
    {
        // Sized for maxOrder, so a larger order would write past its end.
        std::array<double, maxOrder + 1> previous{};
        for (int j = 0; j <= order; ++j)
            a[j] = 0.0;
        a[0] = 1.0;
        double error = r[0];
        // The negated comparison also catches NaN. A silent block has r[0] = 0 and ends here with
        // a = {1, 0, ...}.
        if (!(error > 0.0))
            return false;
        for (int i = 1; i <= order; ++i)
        {
            double acc = r[i];
            for (int j = 1; j < i; ++j)
                acc += a[j] * r[i - j];
            // For r = {1, 0.5} the first step gives k = -0.5, so a = {1, -0.5} and the error drops
            // to 0.75. Keeping |k| below 1 keeps the all-pole filter stable.
            const double k = -acc / error;
            if (!(std::abs (k) < 1.0))
                return false;
            // The update pairs a[j] with the old a[i - j]; working in place would mix new and old
            // coefficients.
            for (int j = 0; j < i; ++j)
                previous[(size_t)j] = a[j];
            for (int j = 1; j < i; ++j)
                a[j] = previous[(size_t)j] + k * previous[(size_t)(i - j)];
            a[i] = k;
            error *= (1.0 - k * k);
            if (!(error > 0.0))
                return false;
        }
        return true;
    }

    double EnvelopeGrid::frequencyAt (double position)
    {
        // Equal steps are equal frequency ratios: position 0 is 150 Hz, 127 is 3000 Hz, and the
        // midpoint 63.5 is about 671 Hz.
        return envelopeLowHz * std::pow (envelopeHighHz / envelopeLowHz, position / (envelopePoints - 1));
    }

    void EnvelopeGrid::build (double analysisRate)
    {
        for (int i = 0; i < envelopePoints; ++i)
        {
            const double f = frequencyAt (i);
            frequencyHz[(size_t)i] = f;
            const double w = 2.0 * std::numbers::pi * f / analysisRate;
            for (int k = 0; k <= maxOrder; ++k)
            {
                cosTerm[(size_t)i][(size_t)k] = std::cos (k * w);
                sinTerm[(size_t)i][(size_t)k] = std::sin (k * w);
            }
        }
    }

    void powerEnvelope (const EnvelopeGrid& grid, const double* a, int order, double* power)
    {
        for (int i = 0; i < envelopePoints; ++i)
        {
            const auto& c = grid.cosTerm[(size_t)i];
            const auto& s = grid.sinTerm[(size_t)i];
            double re = 1.0, im = 0.0;
            for (int k = 1; k <= order; ++k)
            {
                re += a[k] * c[(size_t)k];
                im -= a[k] * s[(size_t)k];
            }
            // The floor caps a pole lying almost on the unit circle at a power of 1e9, or 90 dB.
            power[i] = 1.0 / std::max (re * re + im * im, 1e-9);
        }
    }

    bool timbreVector (const double* power, float* bands)
    {
        std::array<double, envelopePoints> level{};
        double sumX = 0.0, sumY = 0.0, sumXX = 0.0, sumXY = 0.0;
        for (int i = 0; i < envelopePoints; ++i)
        {
            const double y = 10.0 * std::log10 (std::max (power[i], 1e-12));
            level[(size_t)i] = y;
            sumX += i;
            sumY += y;
            sumXX += (double)i * i;
            sumXY += i * y;
        }
        const double n = envelopePoints;
        // Fits a line through dB against grid index. Doubling all powers shifts only the
        // intercept, so the bands stay the same.
        const double slope = (n * sumXY - sumX * sumY) / (n * sumXX - sumX * sumX);
        const double intercept = (sumY - slope * sumX) / n;

        constexpr int perBand = envelopePoints / timbreBands;
        std::array<double, timbreBands> raw{};
        double norm = 0.0;
        for (int j = 0; j < timbreBands; ++j)
        {
            double acc = 0.0;
            for (int i = j * perBand; i < (j + 1) * perBand; ++i)
                acc += level[(size_t)i] - (intercept + slope * i);
            raw[(size_t)j] = acc / perBand;
            norm += raw[(size_t)j] * raw[(size_t)j];
        }
        norm = std::sqrt (norm);
        for (int j = 0; j < timbreBands; ++j)
            bands[j] = 0.0f;
        // What is left of a straight-line envelope is rounding noise, and scaling that to unit
        // length would look like a real timbre.
        if (!(norm > 1e-6))
            return false;
        for (int j = 0; j < timbreBands; ++j)
            bands[j] = (float)(raw[(size_t)j] / norm);
        return true;
    }
} // namespace lpc
