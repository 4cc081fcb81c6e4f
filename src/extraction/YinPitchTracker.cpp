#include "extraction/YinPitchTracker.h"

#include "extraction/ComplexLanes.h"
#include "extraction/FrameFft.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <system_error>
#include <thread>

namespace quillotone::extract
{
    using namespace lanes;

    int automaticYinFrameSize (double sampleRate, double minHz) noexcept
    {
        int n = 2048;
        while (sampleRate * 3.2 / std::max (minHz, 10.0) > n && n < 16384)
            n *= 2;
        return n;
    }

    int automaticYinHop (double sampleRate) noexcept
    {
        const double target = sampleRate * 0.0055; // 5.5 ms
        if (target < 128.0)
            return 64;
        int hop = 128;
        while (hop * 2 <= target)
            hop *= 2;
        return hop;
    }

    int shortYinFrameSize (double sampleRate, int longFrameSize) noexcept
    {
        // The power of two closest to 43 ms, on a logarithmic scale; the smaller one on a tie.
        int best = 512;
        double bestDistance = 1e300;
        for (int s = 512; s <= 16384 && s <= longFrameSize; s *= 2)
        {
            const double distance = std::abs (std::log2 (s / (sampleRate * 0.043)));
            if (distance < bestDistance)
            {
                bestDistance = distance;
                best = s;
            }
        }
        return best;
    }

    namespace
    {
#if defined(QUILLOTONE_EXTRACT_AVX)
        // Where the processor has AVX: the power spectrum's bins from k four at a time while four
        // remain (the same lane operations as the pairs in forwardPower), the running energy's
        // steps alongside. Returns the first bin left.
        __attribute__ ((target ("avx"))) int powerInFours (const float* z, const float* w, float* p, int M, int k,
                                                           const float* x, double* c, int W, int& j) noexcept
        {
            const __m256 half = _mm256_set1_ps (0.5f);
            const __m256 minusHalfI = _mm256_set_ps (-0.5f, 0.0f, -0.5f, 0.0f, -0.5f, 0.0f, -0.5f, 0.0f);
            const int s = (int)0x80000000;
            const __m256 conjugate = _mm256_castsi256_ps (_mm256_set_epi32 (s, 0, s, 0, s, 0, s, 0));
            for (; k + 3 < M; k += 4)
            {
                const __m256 zk = _mm256_loadu_ps (z + 2 * k);
                // Bins M - k - 3 to M - k, turned to M - k down to M - k - 3.
                const __m256 raw = _mm256_loadu_ps (z + 2 * (M - k - 3));
                const __m256 halves = _mm256_permute2f128_ps (raw, raw, 1);
                const __m256 zm = _mm256_shuffle_ps (halves, halves, _MM_SHUFFLE (1, 0, 3, 2));
                const __m256 zc = _mm256_xor_ps (zm, conjugate);
                const __m256 e = _mm256_mul_ps (_mm256_add_ps (zk, zc), half);
                const __m256 o = times4 (_mm256_sub_ps (zk, zc), minusHalfI);
                const __m256 x4 = _mm256_add_ps (e, times4 (o, _mm256_loadu_ps (w + 2 * k)));
                const __m256 sq = _mm256_mul_ps (x4, x4);
                const __m256 sums = _mm256_add_ps (_mm256_shuffle_ps (sq, sq, _MM_SHUFFLE (3, 1, 2, 0)),
                                                   _mm256_shuffle_ps (sq, sq, _MM_SHUFFLE (2, 0, 3, 1)));
                _mm_storeu_ps (p + k, _mm_movelh_ps (_mm256_castps256_ps128 (sums), _mm256_extractf128_ps (sums, 1)));
                for (const int end = std::min (W, j + 4); j < end; ++j)
                    c[j + 1] = c[j] + (double)x[j] * x[j];
            }
            return k;
        }

        // (a, b, c, d) -> (a, a, b, b, c, c, d, d)
        __attribute__ ((target ("avx"))) inline __m256 doubled (__m128 v) noexcept
        {
            return _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm_unpacklo_ps (v, v)), _mm_unpackhi_ps (v, v), 1);
        }

        // Where the processor has AVX: inversePower's packing of bins from k four at a time while
        // four remain, the same lane operations as its pairs. Returns the first bin left.
        __attribute__ ((target ("avx"))) int packInFours (const float* p, const float* w, float* z, int M, int k) noexcept
        {
            const __m256 half = _mm256_set1_ps (0.5f);
            const __m256 i = _mm256_set_ps (1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f);
            const int s = (int)0x80000000;
            const __m256 conjugate = _mm256_castsi256_ps (_mm256_set_epi32 (s, 0, s, 0, s, 0, s, 0));
            const __m256 realOnly = _mm256_castsi256_ps (_mm256_set_epi32 (0, -1, 0, -1, 0, -1, 0, -1));
            for (; k + 3 < M; k += 4)
            {
                const __m128 pk = _mm_loadu_ps (p + k);
                const __m128 raw = _mm_loadu_ps (p + M - k - 3);
                const __m128 pm = _mm_shuffle_ps (raw, raw, _MM_SHUFFLE (0, 1, 2, 3));
                const __m256 pkPair = doubled (pk), pmPair = doubled (pm);
                const __m256 even = _mm256_and_ps (_mm256_mul_ps (_mm256_add_ps (pkPair, pmPair), half), realOnly);
                const __m256 a = _mm256_and_ps (_mm256_mul_ps (_mm256_sub_ps (pkPair, pmPair), half), realOnly);
                const __m256 odd = times4 (a, _mm256_xor_ps (_mm256_loadu_ps (w + 2 * k), conjugate));
                _mm256_storeu_ps (z + 2 * k, _mm256_add_ps (even, times4 (i, odd)));
            }
            return k;
        }
#endif

        // Transforms of size F = 2W with the buffers one window length needs; allocated once per
        // tracking call. The real signal goes through a complex FFT of half that size (even samples as
        // real parts, odd samples as imaginary parts), which halves the work per frame.
        struct YinWindowAnalyser
        {
            using Complex = juce::dsp::Complex<float>;

            int W = 0;
            int F = 0;
            int M = 0; // F / 2
            std::unique_ptr<FrameFft> fft;
            std::vector<Complex> timeBuf, freqBuf, lagBuf; // timeBuf past the frame stays zero
            std::vector<Complex> twiddle; // e^(-2 pi i k / F), k = 0..M-1
            std::vector<float> power;     // |X[k]|^2, k = 0..M
            std::vector<float> autocorr;  // r(0..F-1)
            std::vector<double> prefix;   // c(0..W)
            std::vector<double> diff;     // d(0..W/2)
            std::vector<double> norm;     // n(0..W/2)

            explicit YinWindowAnalyser (int windowLength) : W (windowLength)
            {
                int order = 0;
                while ((1 << order) < 2 * W)
                    ++order;
                F = 1 << order;
                M = F / 2;
                fft = std::make_unique<FrameFft> (order - 1);
                timeBuf.resize ((size_t)M);
                lagBuf.resize ((size_t)M);
                freqBuf.resize ((size_t)M);
                twiddle.resize ((size_t)M);
                for (int k = 0; k < M; ++k)
                {
                    const double a = -2.0 * juce::MathConstants<double>::pi * k / F;
                    twiddle[(size_t)k] = Complex ((float)std::cos (a), (float)std::sin (a));
                }
                power.resize ((size_t)M + 1);
                autocorr.resize ((size_t)F);
                prefix.resize ((size_t)W + 1);
                diff.resize ((size_t)W / 2 + 2);
                norm.resize ((size_t)W / 2 + 2);
            }

            // Power spectrum of x[0..W) zero-padded to F points, bins 0..F/2.
            void forwardPower (const float* x)
            {
                for (int n = 0; 2 * n < W; ++n)
                    timeBuf[(size_t)n] = Complex (x[2 * n], 2 * n + 1 < W ? x[2 * n + 1] : 0.0f);
                fft->perform (timeBuf.data(), freqBuf.data(), false);
                // even + w odd, with even = (zk + conj zm) / 2 and odd = (zk - conj zm) (-i / 2), the
                // complex products spelled out as the compiler forms them without its guard against
                // infinities (a spectrum of audio never holds one), which cost several times more.
                // Bins 0 and M pair bin 0 with itself; between, bin k pairs with bin M - k.
                auto binPower = [] (float zkr, float zki, float zmr, float zmi, float wr, float wi)
                {
                    const float zcr = zmr, zci = -zmi;
                    const float er = (zkr + zcr) * 0.5f, ei = (zki + zci) * 0.5f;
                    const float dr = zkr - zcr, di = zki - zci;
                    const float orr = dr * 0.0f - di * -0.5f, oi = dr * -0.5f + di * 0.0f;
                    const float xr = er + (wr * orr - wi * oi), xi = ei + (wr * oi + wi * orr);
                    return xr * xr + xi * xi;
                };
                const float* z = reinterpret_cast<const float*> (freqBuf.data());
                const float* w = reinterpret_cast<const float*> (twiddle.data());
                float* p = power.data();
                // The frame's running energy, c(j + 1) = c(j) + x(j)^2, a chain of sums that each
                // wait on the last: its steps ride along the bins' independent sums below.
                double* c = prefix.data();
                c[0] = 0.0;
                int j = 0;
                p[0] = binPower (z[0], z[1], z[0], z[1], w[0], w[1]);
                int k = 1;
#if defined(QUILLOTONE_EXTRACT_AVX)
                if (processorHasAvx())
                    k = powerInFours (z, w, p, M, k, x, c, W, j);
#endif
#if defined(__SSE2__)
                // Bins k and k + 1 to a register, lane for lane binPower's sums.
                const __m128 half = _mm_set1_ps (0.5f);
                const __m128 minusHalfI = _mm_set_ps (-0.5f, 0.0f, -0.5f, 0.0f);
                const __m128 conjugate = _mm_castsi128_ps (_mm_set_epi32 ((int)0x80000000, 0, (int)0x80000000, 0));
                for (; k + 1 < M; k += 2)
                {
                    const __m128 zk = _mm_loadu_ps (z + 2 * k);
                    const __m128 zmPair = _mm_loadu_ps (z + 2 * (M - k - 1));
                    const __m128 zc = _mm_xor_ps (_mm_shuffle_ps (zmPair, zmPair, _MM_SHUFFLE (1, 0, 3, 2)), conjugate);
                    const __m128 e = _mm_mul_ps (_mm_add_ps (zk, zc), half);
                    const __m128 o = times2 (_mm_sub_ps (zk, zc), minusHalfI);
                    const __m128 x2 = _mm_add_ps (e, times2 (o, _mm_loadu_ps (w + 2 * k)));
                    const __m128 sq = _mm_mul_ps (x2, x2);
                    const __m128 sums = _mm_add_ps (_mm_shuffle_ps (sq, sq, _MM_SHUFFLE (3, 1, 2, 0)),
                                                    _mm_shuffle_ps (sq, sq, _MM_SHUFFLE (2, 0, 3, 1)));
                    _mm_storel_pi (reinterpret_cast<__m64*> (p + k), sums);
                    for (const int end = std::min (W, j + 2); j < end; ++j)
                        c[j + 1] = c[j] + (double)x[j] * x[j];
                }
#endif
                for (; k < M; ++k)
                    p[k] = binPower (z[2 * k], z[2 * k + 1], z[2 * (M - k)], z[2 * (M - k) + 1], w[2 * k], w[2 * k + 1]);
                p[M] = binPower (z[0], z[1], z[0], z[1], -1.0f, 0.0f);
                for (; j < W; ++j)
                    c[j + 1] = c[j] + (double)x[j] * x[j];
            }

            // r = inverse transform of the real, even power spectrum, up to a constant factor, for
            // lags 0 to lastLag (the transform's later outputs are not finished).
            void inversePower (int lastLag)
            {
                const float* w = reinterpret_cast<const float*> (twiddle.data());
                const float* p = power.data();
                float* z = reinterpret_cast<float*> (freqBuf.data());
                int k = 0;
#if defined(QUILLOTONE_EXTRACT_AVX)
                if (processorHasAvx())
                    k = packInFours (p, w, z, M, k);
#endif
#if defined(__SSE2__)
                // Bins k and k + 1 to a register, lane for lane the sums below.
                const __m128 half = _mm_set1_ps (0.5f);
                const __m128 i = _mm_set_ps (1.0f, 0.0f, 1.0f, 0.0f);
                const __m128 conjugate = _mm_castsi128_ps (_mm_set_epi32 ((int)0x80000000, 0, (int)0x80000000, 0));
                const __m128 realOnly = _mm_castsi128_ps (_mm_set_epi32 (0, -1, 0, -1));
                for (; k + 1 < M; k += 2)
                {
                    // (pk, pk, pk+1, pk+1) and (pm, pm, pm-1, pm-1).
                    const __m128 pk = lanes::loadTwoFloats (p + k);
                    const __m128 pm = lanes::loadTwoFloats (p + M - k - 1);
                    const __m128 pkPair = _mm_shuffle_ps (pk, pk, _MM_SHUFFLE (1, 1, 0, 0));
                    const __m128 pmPair = _mm_shuffle_ps (pm, pm, _MM_SHUFFLE (0, 0, 1, 1));
                    const __m128 even = _mm_and_ps (_mm_mul_ps (_mm_add_ps (pkPair, pmPair), half), realOnly);
                    const __m128 a = _mm_and_ps (_mm_mul_ps (_mm_sub_ps (pkPair, pmPair), half), realOnly);
                    const __m128 odd = times2 (a, _mm_xor_ps (_mm_loadu_ps (w + 2 * k), conjugate));
                    _mm_storeu_ps (z + 2 * k, _mm_add_ps (even, times2 (i, odd)));
                }
#endif
                for (; k < M; ++k)
                {
                    const float pk = p[k], pm = p[M - k];
                    // even + i odd, even = (pk + pm) / 2, odd = (pk - pm) / 2 conj w, spelled out as
                    // above.
                    const float er = (pk + pm) * 0.5f, a = (pk - pm) * 0.5f;
                    const float wr = w[2 * k], wi = -w[2 * k + 1];
                    const float orr = a * wr - 0.0f * wi, oi = a * wi + 0.0f * wr;
                    z[2 * k] = er + (0.0f * orr - 1.0f * oi);
                    z[2 * k + 1] = 0.0f + (0.0f * oi + 1.0f * orr);
                }
                const int wanted = std::min (M, lastLag / 2 + 1);
                fft->perform (freqBuf.data(), lagBuf.data(), true, wanted);
                for (int n = 0; n < wanted; ++n)
                {
                    autocorr[(size_t)(2 * n)] = lagBuf[(size_t)n].real();
                    autocorr[(size_t)(2 * n + 1)] = lagBuf[(size_t)n].imag();
                }
            }

            // The spectral flatness between 60 Hz and 8 kHz of the frame analysed last: asked only of
            // the window whose answer is taken (its thousands of logarithms are a fair share of a frame).
            float flatness (double sampleRate) const
            {
                const int lo = std::max (1, (int)(F * 60.0 / sampleRate));
                const int hi = std::min ((int)(F * 8000.0 / sampleRate), F / 2);
                if (hi <= lo)
                    return 1.0f;
                double logSum = 0.0, sum = 0.0;
                for (int k = lo; k < hi; ++k)
                {
                    const double p = (double)power[(size_t)k] + 1e-12;
                    logSum += std::log (p);
                    sum += p;
                }
                const int count = hi - lo;
                return (float)(std::exp (logSum / count) / (sum / count));
            }

            YinWindowResult analyse (const std::vector<float>& padded, int64_t longFrameStart, int longFrameSize,
                                     int minLag, int maxLag, double sampleRate, const YinParams& params)
            {
                YinWindowResult result;
                const int64_t start = longFrameStart + longFrameSize / 2 - W / 2;
                if (start < 0 || start + W > (int64_t)padded.size())
                    return result;

                const float* x = padded.data() + start;
                forwardPower (x);

                // Autocorrelation through the power spectrum.
                const int lastLag = std::min (maxLag + 1, W / 2);
                inversePower (lastLag);
                const float* r = autocorr.data();

                const double cW = prefix[(size_t)W];
                const double scale = std::abs ((double)r[0]) <= 1e-20 ? 0.0 : cW / r[0];

                diff[0] = 0.0;
                norm[0] = 1.0;
                double running = 0.0;
                for (int tau = 1; tau <= lastLag; ++tau)
                {
                    const double dv =
                        std::max (0.0, cW - prefix[(size_t)tau] + prefix[(size_t)(W - tau)] - 2.0 * scale * r[tau]);
                    diff[(size_t)tau] = dv;
                    running += dv;
                    norm[(size_t)tau] = running <= 1e-12 ? 1.0 : tau * dv / running;
                }

                const double loHz = params.minHz * 0.98, hiHz = params.maxHz * 1.02;
                for (int tau = std::max (minLag, 1); tau <= maxLag && tau + 1 <= lastLag; ++tau)
                {
                    const double n0 = norm[(size_t)tau];
                    if (!(n0 < norm[(size_t)tau - 1] && n0 <= norm[(size_t)tau + 1] && n0 < params.threshold))
                        continue;
                    const double dm = diff[(size_t)tau - 1], d0 = diff[(size_t)tau], dp = diff[(size_t)tau + 1];
                    const double denom = dm - 2.0 * d0 + dp;
                    const double offset =
                        std::abs (denom) <= 1e-18 ? 0.0 : std::clamp ((dm - dp) / 2.0 / denom, -0.5, 0.5);
                    const double lag = tau + offset;
                    const double hz = sampleRate / lag;
                    if (hz < loHz || hz > hiHz)
                        continue;
                    result.candidates.push_back ({(float)lag, (float)n0});
                    result.best = std::min (result.best, (float)n0);
                }
                result.valid = 1;
                return result;
            }
        };

        // A candidate's weight moves to the candidate at twice its lag when that one's difference is
        // at most kFullPeriodBetter of its own (and its own is at least kLeastHalfPeriodDifference,
        // below which both repeat too well to tell). Higher moves more tones an octave down;
        // lower leaves more weak-fundamental tones an octave up.
        constexpr float kFullPeriodBetter = 0.1f;
        constexpr float kLeastHalfPeriodDifference = 0.05f;
        constexpr float kDoubleLagTolerance = 0.03f;
        // ... and only when the full period repeats clearly (an attack's or a noise's muddle at
        // twice the lag says nothing about the octave).
        constexpr float kFullPeriodClear = 0.1f;

        // The smallest lag among the candidates within 0.05 of the best.
        float smallestLagNearBest (const YinWindowResult& r)
        {
            float lag = 0.0f;
            bool found = false;
            for (const auto& c : r.candidates)
                if (c.difference <= r.best + 0.05f && (!found || c.lag < lag))
                {
                    lag = c.lag;
                    found = true;
                }
            return found ? lag : 0.0f;
        }

        double rms (const float* x, int64_t n)
        {
            if (n <= 0)
                return 0.0;
            double s = 0.0;
            for (int64_t i = 0; i < n; ++i)
                s += (double)x[i] * x[i];
            return std::sqrt (s / (double)n);
        }

        // rms over kFrames windows of n samples, hop apart, from x: each window summed in rms's
        // order, the windows' sums run side by side rather than each waiting on its own last step.
        constexpr int kFrames = 8;
        void rmsOfFrames (const float* x, int hop, int n, double* out)
        {
            double s[kFrames] = {};
            for (int64_t i = 0; i < n; ++i)
            {
#pragma GCC unroll 8
                for (int k = 0; k < kFrames; ++k)
                    s[k] += (double)x[k * hop + i] * x[k * hop + i];
            }
            for (int k = 0; k < kFrames; ++k)
                out[k] = std::sqrt (s[k] / (double)n);
        }

        // A frame counts as sound, its clarity weighed up from nought over kClarityRampDb, from this
        // level on. A player's soft note beside loud ones lies 30 dB and more under them, down near
        // -60 dB; a lower gate voices more of the quiet ends of releases, a higher one drops and
        // weakens those soft notes.
        constexpr float kLeastSoundDb = -70.0f;
        constexpr float kClarityRampDb = 20.0f;

        double toDb (double v)
        {
            return 20.0 * std::log10 (std::max (v, 1e-6));
        }

        bool isCancelled (const std::atomic<bool>* cancel)
        {
            return cancel != nullptr && cancel->load (std::memory_order_relaxed);
        }

        constexpr int kWideLags = 16;
#if defined(QUILLOTONE_EXTRACT_AVX)
        // Where the processor has AVX: sixteen neighbouring lags' sums over j < shared, four to a
        // register, lane for lane refinePeriod's sums.
        __attribute__ ((target ("avx"))) void lagSumsInFours (const float* x, int first, int shared, double* s) noexcept
        {
            __m256d sum[kWideLags / 4];
            for (auto& v : sum)
                v = _mm256_setzero_pd();
            for (int j = 0; j < shared; ++j)
            {
                const __m256d a = _mm256_set1_pd ((double)x[j]);
                const float* later = x + j + first;
#pragma GCC unroll 4
                for (int q = 0; q < kWideLags / 4; ++q)
                {
                    const __m256d e = _mm256_sub_pd (a, _mm256_cvtps_pd (_mm_loadu_ps (later + 4 * q)));
                    sum[q] = _mm256_add_pd (sum[q], _mm256_mul_pd (e, e));
                }
            }
            for (int q = 0; q < kWideLags / 4; ++q)
                _mm256_storeu_pd (s + 4 * q, sum[q]);
        }
#endif

        // Parabolic refinement of the winning period by a direct difference over a short window.
        double refinePeriod (const std::vector<float>& padded, int64_t centre, double period, int windowLength,
                             std::vector<double>& d)
        {
            int L = 256;
            while (4.0 * period > L)
            {
                if (L >= windowLength)
                    break;
                L *= 2;
            }
            if (L >= windowLength)
                return period;

            const int lo = std::max ((int)std::floor (0.93 * period), 2) - 1;
            const int hi = std::min ((int)std::ceil (1.07 * period), L / 2 - 2) + 1;
            if (hi - lo < 3)
                return period;
            const int64_t start = centre - L / 2;
            if (start < 0 || start + L > (int64_t)padded.size())
                return period;
            const float* x = padded.data() + start;

            // Each lag's sum runs over j in order; eight lags (sixteen with AVX) at a time side by
            // side over the span they share, then each on over the rest of its own.
            d.assign ((size_t)(hi - lo + 1), 0.0);
            constexpr int kLags = 8;
#if defined(QUILLOTONE_EXTRACT_AVX)
            const bool wide = processorHasAvx();
#else
            const bool wide = false;
#endif
            const int group = wide ? kWideLags : kLags;
            for (int first = lo; first <= hi; first += group)
            {
                // A last group of fewer lags runs as a whole one too, the lags past hi measured
                // and dropped (they stay inside the window: hi is at most half of it).
                const int lags = std::min (group, hi - first + 1);
                double s[kWideLags] = {};
                const int shared = L - (first + group - 1);
#if defined(QUILLOTONE_EXTRACT_AVX)
                if (wide)
                    lagSumsInFours (x, first, shared, s);
                else
#endif
                {
#if defined(__SSE2__)
                    // Two neighbouring lags to a register, lane for lane the sums below.
                    __m128d sum[kLags / 2];
                    for (auto& v : sum)
                        v = _mm_setzero_pd();
                    for (int j = 0; j < shared; ++j)
                    {
                        const __m128d a = _mm_set1_pd ((double)x[j]);
                        const float* later = x + j + first;
#pragma GCC unroll 4
                        for (int q = 0; q < kLags / 2; ++q)
                        {
                            const __m128d b = _mm_cvtps_pd (
                                lanes::loadTwoFloats (later + 2 * q));
                            const __m128d e = _mm_sub_pd (a, b);
                            sum[q] = _mm_add_pd (sum[q], _mm_mul_pd (e, e));
                        }
                    }
                    for (int q = 0; q < kLags / 2; ++q)
                        _mm_storeu_pd (s + 2 * q, sum[q]);
#else
                    for (int j = 0; j < shared; ++j)
                    {
#pragma GCC unroll 8
                        for (int k = 0; k < kLags; ++k)
                        {
                            const double e = (double)x[j] - x[j + first + k];
                            s[k] += e * e;
                        }
                    }
#endif
                }
                for (int k = 0; k < lags; ++k)
                {
                    const int tau = first + k;
                    for (int j = shared; j < L - tau; ++j)
                    {
                        const double e = (double)x[j] - x[j + tau];
                        s[k] += e * e;
                    }
                    d[(size_t)(tau - lo)] = s[k];
                }
            }
            int bestTau = lo + 1;
            for (int tau = lo + 2; tau <= hi - 1; ++tau)
                if (d[(size_t)(tau - lo)] < d[(size_t)(bestTau - lo)])
                    bestTau = tau;
            const double dm = d[(size_t)(bestTau - lo - 1)], d0 = d[(size_t)(bestTau - lo)],
                         dp = d[(size_t)(bestTau - lo + 1)];
            const double denom = dm - 2.0 * d0 + dp;
            const double offset = std::abs (denom) <= 1e-12 ? 0.0 : std::clamp ((dm - dp) / 2.0 / denom, -0.5, 0.5);
            const double refined = bestTau + offset;
            return std::abs (refined - period) < 0.065 * period ? refined : period;
        }
    } // namespace

    PitchEvidence trackPitchYin (const float* samples, int64_t count, double sampleRate, const YinParams& params,
                                 const std::atomic<bool>* cancel, std::atomic<float>* progress)
    {
        PitchEvidence ev;
        ev.label = kYinLabel;
        ev.sampleRate = sampleRate;
        if (samples == nullptr || count < 1 || !std::isfinite (sampleRate) || !(sampleRate > 0.0) ||
            !(params.minHz > 0.0) || !(params.maxHz > params.minHz) || count > params.maxSamples)
            return ev;

        const int N = params.frameSize >= 1 ? std::clamp (params.frameSize, 1024, 65536)
                                            : automaticYinFrameSize (sampleRate, params.minHz);
        const int hop = params.hop >= 1 ? params.hop : automaticYinHop (sampleRate);

        ev.hop = hop;
        ev.frameSize = N;
        ev.centreOffset = N / 2;
        ev.startOffset = 0;
        ev.firstFrameSample = -(int64_t)(N / 2);
        ev.sampleCount = count;
        if (isCancelled (cancel))
            return {};

        std::vector<float> padded ((size_t)(count + N / 2 + N), 0.0f);
        std::copy (samples, samples + count, padded.begin() + N / 2);

        const int S = shortYinFrameSize (sampleRate, N);
        const bool useShort = S < N;
        ev.shortFrameSize = useShort ? S : 0;

        const int minLag = std::max ((int)std::floor (sampleRate / params.maxHz) - 1, 2);
        const int maxLag = std::min ((int)std::ceil (sampleRate / params.minHz) + 1, N / 2 - 2);
        const int shortMaxLag = std::min (maxLag, S / 2 - 2);

        const int64_t frameCount = (count + N / 2) / hop + 1;

        // Block levels: the RMS of each hop-long block of the padded signal.
        std::vector<double> blocks ((size_t)frameCount + 1, 0.0);
        for (int64_t j = 0; j <= frameCount; ++j)
        {
            if (j % 256 == 0 && isCancelled (cancel))
                return {};
            const int64_t from = std::min ((int64_t)padded.size(), j * hop);
            const int64_t to = std::min ((int64_t)padded.size(), (j + 1) * hop);
            blocks[(size_t)j] = rms (padded.data() + from, to - from);
        }

        // Frames are independent of each other: contiguous runs of them go to a few threads, each
        // with its own transforms and scratch, and land in their places, so the evidence is the same
        // whatever the thread count.
        ev.frames.assign ((size_t)frameCount, PitchEvidenceFrame{});
        const int threads = (int)std::clamp<int64_t> (
            params.threads >= 1 ? params.threads
                                : std::min (4, std::max (1, (int)std::thread::hardware_concurrency())),
            1, std::max<int64_t> (1, frameCount / 64));
        std::atomic<int64_t> framesDone{0};

        auto analyseRange = [&] (int64_t firstFrame, int64_t endFrame, bool reportsProgress)
        {
            YinWindowAnalyser longWindow (N);
            std::unique_ptr<YinWindowAnalyser> shortWindow;
            if (useShort)
                shortWindow = std::make_unique<YinWindowAnalyser> (S);
            std::vector<YinLagCandidate> sorted;
            std::vector<double> scores;
            std::vector<int> order;
            std::vector<double> refineBuffer;
            double frameRms[kFrames];

            for (int64_t i = firstFrame; i < endFrame; ++i)
            {
                if ((i - firstFrame) % kFrames == 0 && i + kFrames <= endFrame)
                    rmsOfFrames (padded.data() + i * hop, hop, N, frameRms);
                if ((i - firstFrame) % 32 == 0)
                {
                    if (isCancelled (cancel))
                        return;
                    if (reportsProgress && progress != nullptr)
                        progress->store ((float)framesDone.load (std::memory_order_relaxed) / (float)frameCount,
                                         std::memory_order_relaxed);
                }
                framesDone.fetch_add (1, std::memory_order_relaxed);

                PitchEvidenceFrame& frame = ev.frames[(size_t)i];
                const int64_t frameStart = i * hop;
                const auto inGroup = (i - firstFrame) % kFrames;
                const bool grouped = i - inGroup + kFrames <= endFrame;
                frame.frameDb = (float)toDb (grouped ? frameRms[inGroup] : rms (padded.data() + frameStart, N));
                frame.blockDb = (float)toDb (blocks[(size_t)i]);
                // Under the gate a frame's clarity is nought whatever its period: silence and the
                // quiet ends of releases skip the search.
                if (frame.frameDb <= kLeastSoundDb)
                    continue;

                // The short window first: when it is confident about a period it holds three times
                // over, its answer is taken and the long window (needed only for the low band) is not
                // computed at all.
                YinWindowResult shortRes;
                if (useShort)
                    shortRes = shortWindow->analyse (padded, frameStart, N, minLag, shortMaxLag, sampleRate, params);

                bool chooseShort = false, suspect = false;
                if (useShort && shortRes.valid && !shortRes.candidates.empty() && shortRes.best < 0.35f &&
                    S >= 3.0f * smallestLagNearBest (shortRes))
                    chooseShort = true;
                YinWindowResult longRes;
                if (!chooseShort)
                    longRes = longWindow.analyse (padded, frameStart, N, minLag, maxLag, sampleRate, params);
                if (!chooseShort && useShort && shortRes.valid && !longRes.candidates.empty() &&
                    S >= 3.0f * smallestLagNearBest (longRes) && shortRes.best >= 0.5f)
                    suspect = true;

                const YinWindowResult& chosen = chooseShort ? shortRes : longRes;
                if (chosen.valid)
                    frame.flatness = (chooseShort ? *shortWindow : longWindow).flatness (sampleRate);
                frame.shortWindowUsed = chooseShort ? 1 : 0;

                // Threshold sweep: each threshold's weight goes to the smallest lag that passes it.
                sorted = chosen.candidates;
                std::stable_sort (sorted.begin(), sorted.end(),
                                  [] (const auto& a, const auto& b) { return a.lag < b.lag; });
                scores.assign (sorted.size(), 0.0);
                double total = 0.0;
                for (int k = 0; k < 24; ++k)
                {
                    const double threshold = 0.02 + k * 0.58 / 23.0;
                    const double weight = 1.0 - k * 0.8 / 23.0;
                    for (size_t c = 0; c < sorted.size(); ++c)
                        if (sorted[c].difference < threshold)
                        {
                            scores[c] += weight;
                            total += weight;
                            break;
                        }
                }
                // A period that repeats far better at twice its lag is the half of a tone whose
                // fundamental lies under a strong second harmonic: its weight goes to the full period.
                for (size_t c = 0; c < sorted.size(); ++c)
                {
                    if (scores[c] <= 0.0 || sorted[c].difference < kLeastHalfPeriodDifference)
                        continue;
                    for (size_t d = c + 1; d < sorted.size(); ++d)
                        if (std::abs (sorted[d].lag / sorted[c].lag - 2.0) <= kDoubleLagTolerance
                            && sorted[d].difference <= kFullPeriodBetter * sorted[c].difference
                            && sorted[d].difference <= kFullPeriodClear)
                        {
                            scores[d] += scores[c];
                            scores[c] = 0.0;
                            break;
                        }
                }
                order.resize (sorted.size());
                for (size_t c = 0; c < order.size(); ++c)
                    order[c] = (int)c;
                std::stable_sort (order.begin(), order.end(),
                                  [&] (int a, int b) { return scores[(size_t)a] > scores[(size_t)b]; });
                for (int idx : order)
                {
                    if (frame.candidateCount >= 4 || scores[(size_t)idx] <= 0.0)
                        break;
                    auto& cand = frame.candidates[frame.candidateCount++];
                    cand.frequency = (float)(sampleRate / sorted[(size_t)idx].lag);
                    cand.probability = total > 0.0 ? (float)(scores[(size_t)idx] / total) : 0.0f;
                }

                if (frame.candidateCount > 0)
                {
                    const double period = sampleRate / frame.candidates[0].frequency;
                    const double refined =
                        refinePeriod (padded, frameStart + N / 2, period, chooseShort ? S : N, refineBuffer);
                    if (refined != period)
                        frame.candidates[0].frequency = (float)(sampleRate / refined);
                }

                frame.periodicity = std::clamp (1.0f - chosen.best, 0.0f, 1.0f);
                const float levelFactor = std::clamp ((frame.frameDb - kLeastSoundDb) / kClarityRampDb, 0.0f, 1.0f);
                const float noiseFactor = 1.0f - std::clamp (2.0f * (frame.flatness - 0.2f), 0.0f, 1.0f);
                frame.clarity = frame.candidateCount > 0 ? levelFactor * frame.periodicity * noiseFactor : 0.0f;
                if (suspect)
                    frame.clarity *= 0.15f;
            }
        };

        if (threads <= 1)
            analyseRange (0, frameCount, true);
        else
        {
            std::vector<std::thread> workers;
            workers.reserve ((size_t)threads - 1);
            const int64_t per = (frameCount + threads - 1) / threads;
            for (int t = 1; t < threads; ++t)
            {
                const int64_t from = std::min (frameCount, t * per), to = std::min (frameCount, (t + 1) * per);
                try
                {
                    workers.emplace_back (analyseRange, from, to, false);
                }
                catch (const std::system_error&)
                {
                    analyseRange (from, to, false); // no thread to be had: this one does the run
                }
            }
            analyseRange (0, std::min (frameCount, per), true);
            for (auto& w : workers)
                w.join();
        }
        if (isCancelled (cancel))
            return {};

        // Onsets from the rise of the four-block energy over its recent minimum.
        const size_t nBlocks = blocks.size();
        auto fourBlockRms = [&] (size_t s)
        {
            double sum = 0.0;
            size_t n = 0;
            for (size_t j = s; j < std::min (s + 4, nBlocks); ++j, ++n)
                sum += blocks[j] * blocks[j];
            return n > 0 ? std::sqrt (sum / (double)n) : 0.0;
        };
        const size_t nFrames = ev.frames.size();
        std::vector<double> rise (nFrames, 0.0);
        for (size_t i = 0; i < nFrames; ++i)
        {
            if (i % 256 == 0 && isCancelled (cancel))
                return {};
            const double cur = fourBlockRms (i);
            double prev = 0.0;
            if (i > 0)
            {
                prev = 1e300;
                for (size_t s = i >= 8 ? i - 8 : 0; s < i; ++s)
                    prev = std::min (prev, fourBlockRms (s));
            }
            if (i > 0 && prev > 0.0001)
                rise[i] = std::max ((cur - prev) / prev, 0.0);
            else
                rise[i] = cur > 0.003 ? 8.0 : 0.0;
        }
        for (size_t i = 0; i < nFrames;)
        {
            if (rise[i] < 0.3)
            {
                ++i;
                continue;
            }
            size_t end = i;
            while (end < nFrames && rise[end] >= 0.3)
                ++end;
            // The onset is where the level has covered a tenth of its rise (from silence: where it
            // comes within 20 dB of the level it reaches), the start of the attack. (The steepest single block would lie later in a slow attack, and at low
            // pitches, whose period spans several blocks, it jumps about with the waveform.)
            double strongest = 0.0, peak = 0.0, base = 1e300;
            for (size_t j = i; j < end; ++j)
            {
                strongest = std::max (strongest, rise[j]);
                peak = std::max (peak, j + 1 < nBlocks ? blocks[j + 1] : blocks[j]);
                base = std::min (base, blocks[j]);
            }
            size_t onsetFrame = i;
            const double level = base + 0.1 * (peak - base);
            for (size_t j = i; j < end; ++j)
                if (j + 1 < nBlocks && blocks[j + 1] >= level && blocks[j + 1] > base)
                {
                    onsetFrame = j;
                    break;
                }
            ev.frames[onsetFrame].onsetStrength = (float)strongest;
            i = end;
        }

        if (progress != nullptr)
            progress->store (1.0f, std::memory_order_relaxed);
        ev.frames.shrink_to_fit();
        ev.label.shrink_to_fit();
        return ev;
    }
} // namespace quillotone::extract
