#pragma once
// The spectrum of a windowed real frame through a complex transform of half its size (its even
// and odd samples as one complex signal, parted after): twice as fast as a full one, for the
// passes that look at a note's frames every few milliseconds.

#include "extraction/FrameFft.h"
#include "extraction/WindowedFrames.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace quillotone::extract
{
    class HalfSizeSpectrum
    {
    public:
        explicit HalfSizeSpectrum (int order)
            : half (order - 1), size (1 << order), packed ((size_t)size / 2), spectrum ((size_t)size / 2),
              twiddles (twiddlesOf (order))
        {
        }

        // Transforms the window starting at sample `from` (zero outside the samples).
        void transform (const std::vector<float>& window, const float* samples, int64_t count, int64_t from)
        {
            const int halfSize = size / 2;
            if (from >= 0 && from + size <= count)
            {
                // The whole window inside the samples, as nearly every one is: no edge to test.
                const float* x = samples + from;
                const float* w = window.data();
                auto* out = reinterpret_cast<float*> (packed.data());
                for (int i = 0; i < size; ++i)
                    out[i] = x[i] * w[i];
            }
            else
            {
                auto sample = [&] (int i)
                {
                    const int64_t at = from + i;
                    return at >= 0 && at < count ? samples[at] * window[(size_t)i] : 0.0f;
                };
                for (int n = 0; n < halfSize; ++n)
                    packed[(size_t)n] = {sample (2 * n), sample (2 * n + 1)};
            }
            half.perform (packed.data(), spectrum.data(), false);
        }

        // Bin k (up to size / 2) of the last transform. The complex products are spelled out as the
        // compiler forms them without its guard against infinities (which costs several times the
        // product; spectra of audio hold none).
        std::complex<float> bin (int k) const noexcept
        {
            const auto [zk, zc] = halves (k);
            const auto sum = zk + zc, difference = zk - zc;
            const float er = 0.5f * sum.real(), ei = 0.5f * sum.imag();
            // (0 - 0.5 i) (dr + i di)
            const float dr = difference.real(), di = difference.imag();
            const float orr = 0.0f * dr - -0.5f * di, oi = 0.0f * di + -0.5f * dr;
            const float wr = (*twiddles)[(size_t)k].real(), wi = (*twiddles)[(size_t)k].imag();
            return {er + (wr * orr - wi * oi), ei + (wr * oi + wi * orr)};
        }

        // Transforms the window starting at `from` and writes its bins 0 .. size / 2's magnitudes
        // into out (at least that long).
        void magnitudesOf (const std::vector<float>& window, const float* samples, int64_t count, int64_t from,
                           std::vector<float>& out)
        {
            transform (window, samples, count, from);
            for (int k = 0; k <= size / 2; ++k)
                out[(size_t)k] = magnitude (k);
        }

        // The magnitude of bin k of the last transform (its own rounding, which the harmonic sums'
        // thresholds were chosen with).
        float magnitude (int k) const noexcept
        {
            const auto [zk, zc] = halves (k);
            const std::complex<float> even = 0.5f * (zk + zc);
            const std::complex<float> diff = zk - zc;
            const std::complex<float> odd (0.5f * diff.imag(), -0.5f * diff.real());
            const auto tw = (*twiddles)[(size_t)k];
            const float re = even.real() + tw.real() * odd.real() - tw.imag() * odd.imag();
            const float im = even.imag() + tw.real() * odd.imag() + tw.imag() * odd.real();
            return std::sqrt (re * re + im * im);
        }

    private:
        // The parting's twiddles e^(-2 pi i k / size), k = 0 .. size / 2, built once a size and
        // shared (every pass holds a spectrum or two, each table thousands of sines).
        static std::shared_ptr<const std::vector<std::complex<float>>> twiddlesOf (int order)
        {
            static std::mutex lock;
            static std::shared_ptr<const std::vector<std::complex<float>>> tables[32];
            const std::scoped_lock held (lock);
            auto& table = tables[std::clamp (order, 0, 31)];
            if (table == nullptr)
            {
                const int size = 1 << order;
                std::vector<std::complex<float>> t ((size_t)size / 2 + 1);
                for (int k = 0; k <= size / 2; ++k)
                    t[(size_t)k] = std::polar (1.0f, -2.0f * juce::MathConstants<float>::pi * (float)k / (float)size);
                table = std::make_shared<const std::vector<std::complex<float>>> (std::move (t));
            }
            return table;
        }

        std::pair<std::complex<float>, std::complex<float>> halves (int k) const noexcept
        {
            const int halfSize = size / 2;
            return {spectrum[(size_t)(k % halfSize)], std::conj (spectrum[(size_t)((halfSize - k) % halfSize)])};
        }

        FrameFft half;
        int size;
        std::vector<std::complex<float>> packed, spectrum;
        std::shared_ptr<const std::vector<std::complex<float>>> twiddles;
    };

    // What a pass that reads Hann frames of 2^order samples holds: bind it as
    // `auto [size, spectrum, window, binHz] = hannFrames (kOrder, sampleRate);`.
    struct HannFrames
    {
        int size;
        HalfSizeSpectrum spectrum;
        std::vector<float> window;
        double binHz;
    };

    inline HannFrames hannFrames (int order, double sampleRate)
    {
        return {1 << order, HalfSizeSpectrum (order), windowedframes::hannWindow (1 << order),
                sampleRate / (1 << order)};
    }

    // A grid of frames about hopSec apart, in whole samples (one at least), and the seconds that
    // truly lie between its frames: the passes place their frames on the samples, and read
    // times off the grid by the rounded hop.
    struct FrameHop
    {
        int64_t samples;
        double seconds;
    };

    inline FrameHop frameHopOf (double hopSec, double sampleRate)
    {
        const auto hop = std::max<int64_t> (1, (int64_t)std::llround (hopSec * sampleRate));
        return {hop, (double)hop / sampleRate};
    }

    // A note's whole sound, for the passes that weigh its partials over all of it: the magnitudes of
    // bins 0 .. size / 2 summed over up to `most` windows spread evenly from sample a to the last
    // window that starts before b - size (one window where the note is shorter), written into sum.
    inline void sumMagnitudesOverSpan (HannFrames& frames, const float* samples, int64_t count, int64_t a, int64_t b,
                                       int most, std::vector<float>& sum)
    {
        const int size = frames.size;
        const int64_t last = std::max (a, b - size);
        const int windows = (int)std::clamp<int64_t> ((last - a) / (size / 2) + 1, 1, most);
        std::fill (sum.begin(), sum.end(), 0.0f);
        for (int w = 0; w < windows; ++w)
        {
            frames.spectrum.transform (frames.window, samples, count,
                                       windows == 1 ? a : a + (last - a) * w / (windows - 1));
            for (int k = 0; k <= size / 2; ++k)
                sum[(size_t)k] += frames.spectrum.magnitude (k);
        }
    }

    // How the passes that weigh a note's partials against its strongest one read them: a partial is
    // the strongest bin within kPartialTolerance of its frequency, and the strongest partial is looked
    // for from kPartialsFromHz to kPartialsToHz (a low hum and the hiss above the partials left out).
    inline constexpr double kPartialTolerance = 0.015;
    inline constexpr double kPartialsFromHz = 30.0;
    inline constexpr double kPartialsToHz = 6000.0;

    // A partial's level: the strongest of the bins 1 to `bins` within `tolerance` (a share of hz) of
    // hz, each read through magnitudeOf (k), for bins too coarse to say which one it falls in.
    template <typename MagnitudeOf>
    float strongestBinNear (double hz, double tolerance, double binHz, int bins, MagnitudeOf&& magnitudeOf)
    {
        const int lo = std::max (1, (int)std::floor (hz * (1.0 - tolerance) / binHz));
        const int hi = std::min (bins, (int)std::ceil (hz * (1.0 + tolerance) / binHz));
        float top = 0.0f;
        for (int k = lo; k <= hi; ++k)
            top = std::max (top, magnitudeOf (k));
        return top;
    }

    // The strongest partial's bin: the first of the strongest bins from kPartialsFromHz up to
    // kPartialsToHz and `bins`; -1 where every one is silent.
    template <typename MagnitudeOf> int strongestPartialBin (double binHz, int bins, MagnitudeOf&& magnitudeOf)
    {
        int top = -1;
        float topLevel = 0.0f;
        for (int k = (int)(kPartialsFromHz / binHz); k < std::min (bins, (int)(kPartialsToHz / binHz)); ++k)
        {
            const float level = magnitudeOf (k);
            if (level > topLevel)
            {
                topLevel = level;
                top = k;
            }
        }
        return top;
    }

    // The strongest partial's level (0 where every bin is silent).
    template <typename MagnitudeOf> float strongestPartial (double binHz, int bins, MagnitudeOf&& magnitudeOf)
    {
        const int top = strongestPartialBin (binHz, bins, magnitudeOf);
        return top < 0 ? 0.0f : magnitudeOf (top);
    }
} // namespace quillotone::extract
