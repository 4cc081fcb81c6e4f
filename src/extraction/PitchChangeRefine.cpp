#include "extraction/PitchChangeRefine.h"

#include "extraction/ComplexLanes.h"
#include "extraction/NoteClock.h"

#include <algorithm>
#include <cmath>

namespace quillotone::extract
{
    namespace
    {
        // Notes closer than this are one note turning into the next (no rest between them).
        constexpr double kTouchSec = 0.015;
        // How far before and after the segmenter's change the switch of period is looked for: the
        // pitch frames' lag reaches about half a short window either way.
        constexpr double kSearchBeforeSec = 0.08;
        constexpr double kSearchAfterSec = 0.05;
        // The step of the search, the finest hop the refinement looks at.
        constexpr double kStepSec = 0.001;
        // The fit is measured over at least this long, and at least two of the longer period.
        constexpr double kLeastWindowSec = 0.01;
        // The new period must fit the audio after the switch this much better (on the normalised
        // difference, 0 a perfect repeat, 1 none) than before it, or the boundary stays where it was
        // (audio that holds one period throughout shows no switch).
        constexpr double kLeastContrast = 0.15;
        // A level this far (dB) below the louder of the two notes inside the search is a rest
        // between them: the new note's onset is its attack after the rest, which the segmenter placed.
        constexpr double kRestDb = 15.0;
        // The new note begins where the old period stops fitting, before the new one fits better
        // (the old note's release sounds on under the new note's attack): the moment the old
        // period's misfit last stood within this of its best before the switch. Larger moves the
        // start later, towards the switch; smaller lets the old note's own wobble move it earlier.
        constexpr double kOldPeriodLeavesBy = 0.05;
        // ... looking this far back from the switch for the old period's best fit.
        constexpr double kOldPeriodSpanSec = 0.06;
        // A new note this many times the old one's frequency at most (2 the octave, 3 the twelfth, 4
        // the double octave), within this many semitones, is one of the old note's harmonics. The old
        // period then repeats through the new note too: the misfits part only where the old note's
        // other partials die away, which its release can carry past the change but never before it.
        // Such a boundary moves earlier only. A line seldom leaps past the double octave; a wider
        // tolerance would take in the keys beside the harmonic, whose periods do part.
        constexpr int kMostHarmonic = 4;
        constexpr double kHarmonicSemitones = 0.5;

        // Whether a tone of period pb (samples) sounds at a harmonic of one of period pa.
        bool isAHarmonicOf (double pb, double pa)
        {
            const double ratio = pa / pb;
            const double number = std::round (ratio);
            return number >= 2.0 && number <= kMostHarmonic &&
                   std::abs (12.0 * std::log2 (ratio / number)) < kHarmonicSemitones;
        }
    } // namespace

    double noteHz (const ExtractedNote& note) noexcept
    {
        return 440.0 * std::pow (2.0, (note.midiNote + note.centsOffset / 100.0 - 69.0) / 12.0);
    }

    double periodMisfit (const float* x, int64_t count, int64_t from, int length, double p, double& energy)
    {
        const int whole = (int)p;
        const double frac = p - whole;
        energy = 0.0;
        if (from < 0 || from + length + whole + 1 >= count)
            return 1.0;
        double err = 0.0;
        for (int j = 0; j < length; ++j)
        {
            const int64_t i = from + j;
            const double a = x[i];
            const double b = x[i + whole] + frac * (x[i + whole + 1] - x[i + whole]);
            err += (a - b) * (a - b);
            energy += a * a + b * b;
        }
        return energy <= 1e-12 ? 1.0 : err / energy;
    }

    namespace
    {
        // K periods' sums over one span, each summed in periodMisfit's order.
        template <int K>
        void misfitsOverSpan (const float* x, int64_t from, int length, const int* whole, const double* frac,
                              double* misfits)
        {
            double err[K] = {}, energy[K] = {};
            for (int j = 0; j < length; ++j)
            {
                const int64_t i = from + j;
                const double a = x[i];
#pragma GCC unroll 4
                for (int k = 0; k < K; ++k)
                {
                    const double b = x[i + whole[k]] + frac[k] * (x[i + whole[k] + 1] - x[i + whole[k]]);
                    err[k] += (a - b) * (a - b);
                    energy[k] += a * a + b * b;
                }
            }
            for (int k = 0; k < K; ++k)
                misfits[k] = energy[k] <= 1e-12 ? 1.0 : err[k] / energy[k];
        }

#if defined(__SSE2__)
        // 2 P periods' sums two to a register, and with odd one more alone, in one pass: lane for
        // lane the operations of misfitsOverSpan (the samples' step taken in float, then widened,
        // as there).
        template <int P, bool odd>
        void misfitsOverSpanInPairs (const float* x, int64_t from, int length, const int* whole, const double* frac,
                                     double* misfits)
        {
            __m128d err[P], energy[P], f[P];
            for (int q = 0; q < P; ++q)
            {
                err[q] = energy[q] = _mm_setzero_pd();
                f[q] = _mm_set_pd (frac[2 * q + 1], frac[2 * q]);
            }
            double lastErr = 0.0, lastEnergy = 0.0;
            const int lastWhole = odd ? whole[2 * P] : 0;
            const double lastFrac = odd ? frac[2 * P] : 0.0;
            for (int j = 0; j < length; ++j)
            {
                const int64_t i = from + j;
                const double a = x[i];
                const __m128d av = _mm_set1_pd (a), aa = _mm_set1_pd (a * a);
#pragma GCC unroll 4
                for (int q = 0; q < P; ++q)
                {
                    const float* p0 = x + i + whole[2 * q];
                    const float* p1 = x + i + whole[2 * q + 1];
                    const __m128 both = _mm_loadh_pi (lanes::loadTwoFloats (p0),
                                                      reinterpret_cast<const __m64*> (p1));
                    const __m128 here = _mm_shuffle_ps (both, both, _MM_SHUFFLE (2, 0, 2, 0));
                    const __m128 next = _mm_shuffle_ps (both, both, _MM_SHUFFLE (3, 1, 3, 1));
                    const __m128d step = _mm_cvtps_pd (_mm_sub_ps (next, here));
                    const __m128d b = _mm_add_pd (_mm_cvtps_pd (here), _mm_mul_pd (f[q], step));
                    const __m128d e = _mm_sub_pd (av, b);
                    err[q] = _mm_add_pd (err[q], _mm_mul_pd (e, e));
                    energy[q] = _mm_add_pd (energy[q], _mm_add_pd (aa, _mm_mul_pd (b, b)));
                }
                if constexpr (odd)
                {
                    const double b = x[i + lastWhole] + lastFrac * (x[i + lastWhole + 1] - x[i + lastWhole]);
                    lastErr += (a - b) * (a - b);
                    lastEnergy += a * a + b * b;
                }
            }
            for (int q = 0; q < P; ++q)
            {
                double es[2], ns[2];
                _mm_storeu_pd (es, err[q]);
                _mm_storeu_pd (ns, energy[q]);
                for (int k = 0; k < 2; ++k)
                    misfits[2 * q + k] = ns[k] <= 1e-12 ? 1.0 : es[k] / ns[k];
            }
            if constexpr (odd)
                misfits[2 * P] = lastEnergy <= 1e-12 ? 1.0 : lastErr / lastEnergy;
        }

#if defined(QUILLOTONE_EXTRACT_AVX)

        // Where the processor has AVX: Q fours of periods to a register, then P pairs, then with
        // odd one alone, in one pass; lane for lane the operations of misfitsOverSpan.
        template <int Q, int P, bool odd>
        __attribute__ ((target ("avx"))) void misfitsOverSpanInFours (const float* x, int64_t from, int length,
                                                                      const int* whole, const double* frac,
                                                                      double* misfits)
        {
            __m256d err4[Q > 0 ? Q : 1], energy4[Q > 0 ? Q : 1], f4[Q > 0 ? Q : 1];
            __m128d err2[P > 0 ? P : 1], energy2[P > 0 ? P : 1], f2[P > 0 ? P : 1];
            for (int q = 0; q < Q; ++q)
            {
                err4[q] = energy4[q] = _mm256_setzero_pd();
                f4[q] = _mm256_set_pd (frac[4 * q + 3], frac[4 * q + 2], frac[4 * q + 1], frac[4 * q]);
            }
            for (int q = 0; q < P; ++q)
            {
                err2[q] = energy2[q] = _mm_setzero_pd();
                f2[q] = _mm_set_pd (frac[4 * Q + 2 * q + 1], frac[4 * Q + 2 * q]);
            }
            const int single = 4 * Q + 2 * P;
            double lastErr = 0.0, lastEnergy = 0.0;
            const int lastWhole = odd ? whole[single] : 0;
            const double lastFrac = odd ? frac[single] : 0.0;
            auto pairAt = [&] (int64_t i, int k)
            {
                return _mm_loadh_pi (lanes::loadTwoFloats (x + i + whole[k]),
                                     reinterpret_cast<const __m64*> (x + i + whole[k + 1]));
            };
            for (int j = 0; j < length; ++j)
            {
                const int64_t i = from + j;
                const double a = x[i];
#pragma GCC unroll 2
                for (int q = 0; q < Q; ++q)
                {
                    const __m128 lo = pairAt (i, 4 * q), hi = pairAt (i, 4 * q + 2);
                    const __m128 here = _mm_shuffle_ps (lo, hi, _MM_SHUFFLE (2, 0, 2, 0));
                    const __m128 next = _mm_shuffle_ps (lo, hi, _MM_SHUFFLE (3, 1, 3, 1));
                    const __m256d step = _mm256_cvtps_pd (_mm_sub_ps (next, here));
                    const __m256d b = _mm256_add_pd (_mm256_cvtps_pd (here), _mm256_mul_pd (f4[q], step));
                    const __m256d e = _mm256_sub_pd (_mm256_set1_pd (a), b);
                    err4[q] = _mm256_add_pd (err4[q], _mm256_mul_pd (e, e));
                    energy4[q] = _mm256_add_pd (energy4[q], _mm256_add_pd (_mm256_set1_pd (a * a), _mm256_mul_pd (b, b)));
                }
                for (int q = 0; q < P; ++q)
                {
                    const __m128 both = pairAt (i, 4 * Q + 2 * q);
                    const __m128 here = _mm_shuffle_ps (both, both, _MM_SHUFFLE (2, 0, 2, 0));
                    const __m128 next = _mm_shuffle_ps (both, both, _MM_SHUFFLE (3, 1, 3, 1));
                    const __m128d step = _mm_cvtps_pd (_mm_sub_ps (next, here));
                    const __m128d b = _mm_add_pd (_mm_cvtps_pd (here), _mm_mul_pd (f2[q], step));
                    const __m128d e = _mm_sub_pd (_mm_set1_pd (a), b);
                    err2[q] = _mm_add_pd (err2[q], _mm_mul_pd (e, e));
                    energy2[q] = _mm_add_pd (energy2[q], _mm_add_pd (_mm_set1_pd (a * a), _mm_mul_pd (b, b)));
                }
                if constexpr (odd)
                {
                    const double b = x[i + lastWhole] + lastFrac * (x[i + lastWhole + 1] - x[i + lastWhole]);
                    lastErr += (a - b) * (a - b);
                    lastEnergy += a * a + b * b;
                }
            }
            auto ratio = [] (double e, double n) { return n <= 1e-12 ? 1.0 : e / n; };
            for (int q = 0; q < Q; ++q)
            {
                double es[4], ns[4];
                _mm256_storeu_pd (es, err4[q]);
                _mm256_storeu_pd (ns, energy4[q]);
                for (int k = 0; k < 4; ++k)
                    misfits[4 * q + k] = ratio (es[k], ns[k]);
            }
            for (int q = 0; q < P; ++q)
            {
                double es[2], ns[2];
                _mm_storeu_pd (es, err2[q]);
                _mm_storeu_pd (ns, energy2[q]);
                for (int k = 0; k < 2; ++k)
                    misfits[4 * Q + 2 * q + k] = ratio (es[k], ns[k]);
            }
            if constexpr (odd)
                misfits[single] = ratio (lastErr, lastEnergy);
        }
#endif
#endif
    } // namespace

    void periodMisfits (const float* x, int64_t count, int64_t from, int length, const double* periods, int n,
                        double* misfits)
    {
        // Up to nine periods in one pass over the span, so that no one sum's chain sets the pace.
        constexpr int kMost = 9;
        int whole[kMost], at[kMost];
        double frac[kMost], found[kMost];
        for (int first = 0; first < n; first += kMost)
        {
            int filled = 0;
            for (int k = first; k < std::min (n, first + kMost); ++k)
            {
                const int w = (int)periods[k];
                if (from < 0 || from + length + w + 1 >= count)
                {
                    misfits[k] = 1.0;
                    continue;
                }
                whole[filled] = w;
                frac[filled] = periods[k] - w;
                at[filled++] = k;
            }
#if defined(QUILLOTONE_EXTRACT_AVX)
            if (lanes::processorHasAvx())
            {
                switch (filled)
                {
                    case 0: break;
                    case 1: misfitsOverSpan<1> (x, from, length, whole, frac, found); break;
                    case 2: misfitsOverSpanInFours<0, 1, false> (x, from, length, whole, frac, found); break;
                    case 3: misfitsOverSpanInFours<0, 1, true> (x, from, length, whole, frac, found); break;
                    case 4: misfitsOverSpanInFours<1, 0, false> (x, from, length, whole, frac, found); break;
                    case 5: misfitsOverSpanInFours<1, 0, true> (x, from, length, whole, frac, found); break;
                    case 6: misfitsOverSpanInFours<1, 1, false> (x, from, length, whole, frac, found); break;
                    case 7: misfitsOverSpanInFours<1, 1, true> (x, from, length, whole, frac, found); break;
                    case 8: misfitsOverSpanInFours<2, 0, false> (x, from, length, whole, frac, found); break;
                    default: misfitsOverSpanInFours<2, 0, true> (x, from, length, whole, frac, found); break;
                }
                for (int k = 0; k < filled; ++k)
                    misfits[at[k]] = found[k];
                continue;
            }
#endif
#if defined(__SSE2__)
            switch (filled)
            {
                case 0: break;
                case 1: misfitsOverSpan<1> (x, from, length, whole, frac, found); break;
                case 2: misfitsOverSpanInPairs<1, false> (x, from, length, whole, frac, found); break;
                case 3: misfitsOverSpanInPairs<1, true> (x, from, length, whole, frac, found); break;
                case 4: misfitsOverSpanInPairs<2, false> (x, from, length, whole, frac, found); break;
                case 5: misfitsOverSpanInPairs<2, true> (x, from, length, whole, frac, found); break;
                case 6: misfitsOverSpanInPairs<3, false> (x, from, length, whole, frac, found); break;
                case 7: misfitsOverSpanInPairs<3, true> (x, from, length, whole, frac, found); break;
                case 8: misfitsOverSpanInPairs<4, false> (x, from, length, whole, frac, found); break;
                default: misfitsOverSpanInPairs<4, true> (x, from, length, whole, frac, found); break;
            }
#else
            int done = 0;
            for (; done + 3 <= filled; done += 3)
                misfitsOverSpan<3> (x, from, length, whole + done, frac + done, found + done);
            for (; done < filled; ++done)
                misfitsOverSpan<1> (x, from, length, whole + done, frac + done, found + done);
#endif
            for (int k = 0; k < filled; ++k)
                misfits[at[k]] = found[k];
        }
    }

    void PeriodShifts::build (const float* samples, int64_t sampleCount, int64_t from, int64_t to,
                              const double* ps, int n)
    {
        x = samples;
        count = sampleCount;
        first = from;
        end = std::max (from, to);
        periodCount = std::clamp (n, 0, kMostPeriods);
        double frac[kMostPeriods] = {};
        for (int k = 0; k < periodCount; ++k)
        {
            periods[k] = ps[k];
            whole[k] = (int)ps[k];
            frac[k] = ps[k] - whole[k];
        }
        // Every row's first periodCount values are written below; the rest are summed alongside
        // but never read, so they keep whatever they held (clearing them all cost more than the rows).
        later.resize ((size_t)(end - first) * kMostPeriods);
        for (int64_t i = first; i < end; ++i)
        {
            double* row = later.data() + (size_t)(i - first) * kMostPeriods;
            for (int k = 0; k < periodCount; ++k)
                row[k] = i >= 0 && i + whole[k] + 1 < count
                             ? x[i + whole[k]] + frac[k] * (x[i + whole[k] + 1] - x[i + whole[k]])
                             : 0.0;
        }
    }

    namespace
    {
        // The sums over a span of rows of later sides, kMostPeriods to a row: each period's in
        // periodMisfit's order.
        void sumsOverRows (const float* x, int64_t from, int length, const double* rows, double* err, double* energy)
        {
            constexpr int kRow = PeriodShifts::kMostPeriods;
#if defined(__SSE2__)
            __m128d e2[kRow / 2], n2[kRow / 2];
            for (int q = 0; q < kRow / 2; ++q)
                e2[q] = n2[q] = _mm_setzero_pd();
            for (int j = 0; j < length; ++j)
            {
                const double a = x[from + j];
                const __m128d av = _mm_set1_pd (a), aa = _mm_set1_pd (a * a);
                const double* row = rows + (size_t)j * kRow;
#pragma GCC unroll 6
                for (int q = 0; q < kRow / 2; ++q)
                {
                    const __m128d b = _mm_loadu_pd (row + 2 * q);
                    const __m128d e = _mm_sub_pd (av, b);
                    e2[q] = _mm_add_pd (e2[q], _mm_mul_pd (e, e));
                    n2[q] = _mm_add_pd (n2[q], _mm_add_pd (aa, _mm_mul_pd (b, b)));
                }
            }
            for (int q = 0; q < kRow / 2; ++q)
            {
                _mm_storeu_pd (err + 2 * q, e2[q]);
                _mm_storeu_pd (energy + 2 * q, n2[q]);
            }
#else
            for (int k = 0; k < kRow; ++k)
                err[k] = energy[k] = 0.0;
            for (int j = 0; j < length; ++j)
            {
                const double a = x[from + j];
                const double* row = rows + (size_t)j * kRow;
                for (int k = 0; k < kRow; ++k)
                {
                    const double b = row[k];
                    err[k] += (a - b) * (a - b);
                    energy[k] += a * a + b * b;
                }
            }
#endif
        }

#if defined(QUILLOTONE_EXTRACT_AVX)
        __attribute__ ((target ("avx"))) void sumsOverRowsInFours (const float* x, int64_t from, int length,
                                                                   const double* rows, double* err, double* energy)
        {
            constexpr int kRow = PeriodShifts::kMostPeriods;
            __m256d e4[kRow / 4], n4[kRow / 4];
            for (int q = 0; q < kRow / 4; ++q)
                e4[q] = n4[q] = _mm256_setzero_pd();
            for (int j = 0; j < length; ++j)
            {
                const double a = x[from + j];
                const __m256d av = _mm256_set1_pd (a), aa = _mm256_set1_pd (a * a);
                const double* row = rows + (size_t)j * kRow;
#pragma GCC unroll 3
                for (int q = 0; q < kRow / 4; ++q)
                {
                    const __m256d b = _mm256_loadu_pd (row + 4 * q);
                    const __m256d e = _mm256_sub_pd (av, b);
                    e4[q] = _mm256_add_pd (e4[q], _mm256_mul_pd (e, e));
                    n4[q] = _mm256_add_pd (n4[q], _mm256_add_pd (aa, _mm256_mul_pd (b, b)));
                }
            }
            for (int q = 0; q < kRow / 4; ++q)
            {
                _mm256_storeu_pd (err + 4 * q, e4[q]);
                _mm256_storeu_pd (energy + 4 * q, n4[q]);
            }
        }
#endif
    } // namespace

    void PeriodShifts::misfits (int64_t from, int length, double* out) const
    {
        if (from < first || from + length > end || length < 1)
        {
            periodMisfits (x, count, from, length, periods, periodCount, out);
            return;
        }
        // A span outside the samples fits no period (and its samples are not there to read).
        if (from < 0 || from + length >= count)
        {
            std::fill (out, out + periodCount, 1.0);
            return;
        }
        double err[kMostPeriods], energy[kMostPeriods];
        const double* rows = later.data() + (size_t)(from - first) * kMostPeriods;
#if defined(QUILLOTONE_EXTRACT_AVX)
        if (lanes::processorHasAvx())
            sumsOverRowsInFours (x, from, length, rows, err, energy);
        else
#endif
            sumsOverRows (x, from, length, rows, err, energy);
        for (int k = 0; k < periodCount; ++k)
            out[k] = from < 0 || from + length + whole[k] + 1 >= count ? 1.0
                     : energy[k] <= 1e-12                              ? 1.0
                                                                       : err[k] / energy[k];
    }

    void startNoteAtEndingTheOneBefore (ExtractedNote& note, ExtractedNote& before, double startBeat)
    {
        const double beforeEnd = before.startBeat + before.lengthBeats;
        note = retimeExtractedNote (note, startBeat, note.startBeat + note.lengthBeats);
        if (beforeEnd > startBeat)
            before = retimeExtractedNote (before, before.startBeat, startBeat);
    }

    ExtractedNote retimeExtractedNote (const ExtractedNote& note, double startBeat, double endBeat)
    {
        ExtractedNote out = note;
        out.startBeat = startBeat;
        out.lengthBeats = std::max (endBeat - startBeat, 0.001);
        out.pitchCurve.clear();
        const auto& curve = note.pitchCurve;
        if (curve.empty())
            return out;
        const double oldLength = std::max (note.lengthBeats, 1e-9);
        // The old curve's value at a moment (beats), held beyond its ends.
        auto at = [&] (double beat)
        {
            const double t = (beat - note.startBeat) / oldLength;
            if (t <= curve.front().t)
                return curve.front();
            for (size_t k = 1; k < curve.size(); ++k)
                if (curve[k].t >= t)
                {
                    const auto& a = curve[k - 1];
                    const auto& b = curve[k];
                    const double f = b.t > a.t ? (t - a.t) / (b.t - a.t) : 1.0;
                    return ExtractedPitchPoint{t, a.cents + f * (b.cents - a.cents), a.clarity + f * (b.clarity - a.clarity)};
                }
            return curve.back();
        };
        auto first = at (startBeat);
        first.t = 0.0;
        out.pitchCurve.push_back (first);
        for (const auto& p : curve)
        {
            const double t = (note.startBeat + p.t * oldLength - startBeat) / out.lengthBeats;
            if (t > 0.0 && t < 1.0)
                out.pitchCurve.push_back ({t, p.cents, p.clarity});
        }
        auto last = at (endBeat);
        last.t = 1.0;
        out.pitchCurve.push_back (last);
        return out;
    }

    void refinePitchChangeBoundaries (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                      double sampleRate, double tempoBpm, double startBeat, double minNoteSec)
    {
        if (!canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        auto beatOf = [&] (double sec) { return clock.beatAt (sec); };
        std::vector<double> gain, oldMisfit;

        for (size_t k = 0; k + 1 < notes.size(); ++k)
        {
            auto& a = notes[k];
            auto& b = notes[k + 1];
            const double aStart = clock.startOf (a), aEnd = clock.endOf (a);
            const double bStart = clock.startOf (b), bEnd = clock.endOf (b);
            if (std::abs (bStart - aEnd) > kTouchSec || a.midiNote == b.midiNote)
                continue;
            const double pa = sampleRate / noteHz (a), pb = sampleRate / noteHz (b);
            const int length = (int)std::ceil (std::max (2.0 * std::max (pa, pb), kLeastWindowSec * sampleRate));
            const double lo = std::max (bStart - kSearchBeforeSec, aStart + minNoteSec);
            const double hi = std::min (bStart + kSearchAfterSec, bEnd - minNoteSec);
            if (hi - lo < 2.0 * kStepSec)
                continue;

            // gain(t): how much better the new period fits than the old around t. The switch is the
            // moment that best parts the misfits: the old period's before it, the new one's after.
            gain.clear();
            oldMisfit.clear();
            double loudest = 0.0, quietest = 1e300;
            for (double t = lo; t <= hi; t += kStepSec)
            {
                const int64_t from = (int64_t)std::llround (t * sampleRate) - length / 2;
                double energy = 0.0, unused = 0.0;
                oldMisfit.push_back (periodMisfit (samples, count, from, length, pa, energy));
                gain.push_back (oldMisfit.back() - periodMisfit (samples, count, from, length, pb, unused));
                loudest = std::max (loudest, energy);
                quietest = std::min (quietest, energy);
            }
            if (!(loudest > 0.0) || quietest < loudest * std::pow (10.0, -kRestDb / 10.0))
                continue;
            double total = 0.0;
            for (double g : gain)
                total += g;
            double prefix = 0.0, bestScore = -1e300;
            size_t best = 0;
            for (size_t j = 0; j < gain.size(); ++j)
            {
                const double score = total - 2.0 * prefix; // after minus before
                if (score > bestScore)
                {
                    bestScore = score;
                    best = j;
                }
                prefix += gain[j];
            }
            if (best == 0 || best + 1 >= gain.size())
                continue;
            double before = 0.0, after = 0.0;
            for (size_t j = 0; j < gain.size(); ++j)
                (j < best ? before : after) += gain[j];
            before /= (double)best;
            after /= (double)(gain.size() - best);
            if (after - before < kLeastContrast)
                continue;
            const size_t span = (size_t)std::lround (kOldPeriodSpanSec / kStepSec);
            const size_t first = best > span ? best - span : 0;
            double bestOld = 1e300;
            for (size_t j = first; j < best; ++j)
                bestOld = std::min (bestOld, oldMisfit[j]);
            size_t leaves = best;
            while (leaves > first && oldMisfit[leaves - 1] > bestOld + kOldPeriodLeavesBy)
                --leaves;
            const double cut = lo + (double)leaves * kStepSec;
            if (cut > bStart && isAHarmonicOf (pb, pa))
                continue;
            const double cutBeat = beatOf (cut);
            a = retimeExtractedNote (a, a.startBeat, cutBeat);
            b = retimeExtractedNote (b, cutBeat, b.startBeat + b.lengthBeats);
        }
    }
} // namespace quillotone::extract
