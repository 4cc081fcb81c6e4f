#pragma once

// Harmonic measures over a spectrum. How strongly a pitch sounds in one transform: the strongest bin within a tolerance (in octaves)
// of each of its first harmonics below a highest frequency, weighted 1/h so that a pitch an octave
// under the sounding one, which finds every second harmonic, does not outweigh it. The key-change
// and run-key passes compare neighbouring semitones by it.

#include "extraction/HalfSizeSpectrum.h"
#include "extraction/MidiPitch.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quillotone::extract
{
    struct HarmonicSumShape
    {
        int harmonics;
        double toleranceOctaves;
        double highestHz;
    };

    // How the passes that follow a key's climb frame by frame read it: windows of 2^kKeyClimbOrder
    // samples (about 85 ms at 48 kHz: a semitone's upper harmonics part from its neighbour's),
    // kKeyClimbHopSec apart; a key's sum the strongest bin within 0.03 octave of each of its first
    // 8 harmonics below 6 kHz, weighed alike.
    inline constexpr int kKeyClimbOrder = 12;
    inline constexpr double kKeyClimbHopSec = 0.005;
    inline constexpr HarmonicSumShape kKeyClimbShape {8, 0.03, 6000.0};
    // ... and the passes that follow a fast run's keys, on the same grid: their bins narrower
    // (0.025 octave), so that a run's next key a semitone off takes none of the old key's partials.
    inline constexpr HarmonicSumShape kRunKeyShape {8, 0.025, 6000.0};
    // ... and the passes that tell which key a run's note (or a part of one) holds, on the same
    // windows: ten harmonics below 8 kHz within 0.02 octave, the upper ones parting keys a
    // semitone apart.
    inline constexpr HarmonicSumShape kRunNoteShape {10, 0.02, 8000.0};

    // A key's climb about a short piece's start, on that grid: its sum in one frame over its sum
    // 40 ms earlier, the most of it over the frames centred from 20 ms before the start to 30 ms
    // after (the start may be placed a frame or two off the key-down). The passes that drop
    // pieces no key was played for read it alike.
    struct PieceStartClimb
    {
        int lag, from, to; // frames of the grid, about the piece's start

        explicit PieceStartClimb (double hopSeconds)
            : lag (framesOf (0.04, hopSeconds)), from (framesOf (-0.02, hopSeconds)), to (framesOf (0.03, hopSeconds))
        {
        }

        // course[f - first] is a key's sum in the frame f frames from the piece's start.
        double of (const std::vector<float>& course, int first) const
        {
            constexpr double tiny = 1e-9;
            double most = 0.0;
            for (int f = from; f <= to; ++f)
                most = std::max (most, ((double)course[(size_t)(f - first)] + tiny)
                                           / ((double)course[(size_t)(f - lag - first)] + tiny));
            return most;
        }

    private:
        static int framesOf (double sec, double hopSeconds) { return (int)std::lround (sec / hopSeconds); }
    };

    // How far (Hz) f lies from the nearest of the first harmonics of f0: the onset passes follow
    // only a new note's partials that stand clear of the note before's.
    inline double distanceToNearestHarmonic (double f, double f0, int harmonics)
    {
        double nearest = 1e300;
        for (int j = 1; j <= harmonics; ++j)
            nearest = std::min (nearest, std::abs (f - j * f0));
        return nearest;
    }

    // One of a new key's harmonics that stands clear of the old key's, with the window (samples)
    // that parts it from the old key's nearest harmonic.
    struct ClearHarmonic
    {
        double hz = 0.0;
        int length = 0;
    };

    // The harmonics the onset passes follow through a key change: of fNew's first `harmonics` below
    // 0.45 of the sample rate, those lying at least clearShare of their frequency from each of
    // fOld's first oldHarmonics. Each is read over two periods of its distance from the nearest
    // (three of its own at least, never under shortestSec); one needing over longestSec is left out,
    // as a longer window would blur the change.
    inline void findClearHarmonics (double fNew, double fOld, double sampleRate, int harmonics, int oldHarmonics,
                                    double clearShare, double shortestSec, double longestSec,
                                    std::vector<ClearHarmonic>& out)
    {
        out.clear();
        for (int h = 1; h <= harmonics; ++h)
        {
            const double f = h * fNew;
            if (f >= 0.45 * sampleRate)
                break;
            const double nearest = distanceToNearestHarmonic (f, fOld, oldHarmonics);
            if (nearest < clearShare * f)
                continue;
            const double seconds = std::max (shortestSec, std::max (2.0 / nearest, 3.0 / f));
            if (seconds <= longestSec)
                out.push_back ({f, (int)std::lround (seconds * sampleRate)});
        }
    }

    // The bin span [lo[h], hi[h]] of each of f0's first harmonics the shape reaches; returns how
    // many. For passes that sum the same spans over many frames.
    inline int harmonicBinSpans (double f0, double binHz, int size, const HarmonicSumShape& shape, int* lo, int* hi)
    {
        int spans = 0;
        for (int h = 1; h <= shape.harmonics; ++h)
        {
            const double k = f0 * h / binHz;
            const int first = (int)std::floor (k * std::pow (2.0, -shape.toleranceOctaves));
            const int last = (int)std::ceil (k * std::pow (2.0, shape.toleranceOctaves));
            if (f0 * h > shape.highestHz || last > size / 2)
                break;
            lo[spans] = std::max (0, first);
            hi[spans] = last;
            ++spans;
        }
        return spans;
    }

    // As harmonicBinSpans, but only the bins lying within the tolerance of each harmonic: a low
    // key's lowest harmonics, which no bin lies that close to, would otherwise read a neighbouring
    // key's partials in the window's main lobe. Such a harmonic takes its nearest bin, or is left
    // out when `nearestWhereNoneInside` is false.
    inline int innerHarmonicBinSpans (double f0, double binHz, int size, const HarmonicSumShape& shape,
                                      bool nearestWhereNoneInside, int* lo, int* hi)
    {
        int spans = 0;
        for (int h = 1; h <= shape.harmonics && f0 * h <= shape.highestHz; ++h)
        {
            const double k = f0 * h / binHz;
            int first = (int)std::ceil (k * std::pow (2.0, -shape.toleranceOctaves));
            int last = (int)std::floor (k * std::pow (2.0, shape.toleranceOctaves));
            const bool noneInside = first > last;
            if (noneInside && nearestWhereNoneInside)
                first = last = (int)std::lround (k);
            if (last > size / 2)
                break;
            if (first > last)
                continue;
            lo[spans] = std::max (0, first);
            hi[spans] = last;
            ++spans;
        }
        return spans;
    }

    // innerHarmonicBinSpans of f0 (a harmonic with no bin inside taking its nearest), less those
    // lying within clearShare of their frequency, or clearBins bins, of one of other's first
    // shape.harmonics: a partial the two keys share is no more one's than the other's. Returns
    // the spans kept, written over lo and hi in harmonic order.
    inline int innerHarmonicBinSpansClearOf (double f0, double other, double binHz, int size,
                                             const HarmonicSumShape& shape, double clearShare, double clearBins,
                                             int* lo, int* hi)
    {
        const int all = innerHarmonicBinSpans (f0, binHz, size, shape, true, lo, hi);
        int kept = 0;
        for (int h = 0; h < all; ++h)
        {
            const double f = f0 * (h + 1);
            if (distanceToNearestHarmonic (f, other, shape.harmonics) < std::max (clearShare * f, clearBins * binHz))
                continue;
            lo[kept] = lo[h];
            hi[kept] = hi[h];
            ++kept;
        }
        return kept;
    }

    // pitch in MIDI semitones; binHz and size are the transform's; magnitudeOf (bin) reads it.
    template <typename MagnitudeOf>
    float harmonicSumOf (MagnitudeOf&& magnitudeOf, double pitch, double binHz, int size, const HarmonicSumShape& shape)
    {
        const double f0 = hzOfMidi (pitch);
        float sum = 0.0f;
        for (int h = 1; h <= shape.harmonics; ++h)
        {
            const double k = f0 * h / binHz;
            const int lo = std::max (0, (int)std::floor (k * std::pow (2.0, -shape.toleranceOctaves)));
            const int hi = (int)std::ceil (k * std::pow (2.0, shape.toleranceOctaves));
            if (f0 * h > shape.highestHz || hi > size / 2)
                break;
            float top = 0.0f;
            for (int b = lo; b <= hi; ++b)
                top = std::max (top, magnitudeOf (b));
            sum += top / (float)h;
        }
        return sum;
    }

    inline float harmonicSum (const HalfSizeSpectrum& spectrum, double pitch, double binHz, int size,
                              const HarmonicSumShape& shape)
    {
        return harmonicSumOf ([&] (int b) { return spectrum.magnitude (b); }, pitch, binHz, size, shape);
    }

    // The strongest bin of each span harmonicBinSpans gave, summed unweighted: the frame-by-frame
    // measure of the passes that follow neighbouring keys through many frames.
    template <typename MagnitudeOf>
    float spanSum (const int* lo, const int* hi, int spans, MagnitudeOf&& magnitudeOf)
    {
        float sum = 0.0f;
        for (int h = 0; h < spans; ++h)
        {
            float top = 0.0f;
            for (int k = lo[h]; k <= hi[h]; ++k)
                top = std::max (top, magnitudeOf (k));
            sum += top;
        }
        return sum;
    }

    // A magnitude between bins, read linearly from its two neighbours (none outside the spectrum).
    inline double interpolatedMagnitude (const std::vector<float>& mag, double bin)
    {
        const int k = (int)std::floor (bin);
        if (k < 0 || k + 1 >= (int)mag.size())
            return 0.0;
        const double f = bin - k;
        return (1.0 - f) * mag[(size_t)k] + f * mag[(size_t)k + 1];
    }

    // The pitch (fractional MIDI) whose harmonic-th partial is the strongest peak of mag within
    // reachSemitones of that partial of midi, the peak placed between bins on the log magnitudes;
    // -1 where the peak lies at the edge of the reach or past the spectrum. peakLevel, where given,
    // gets the peak bin's magnitude.
    inline double partialPeakPitch (const std::vector<float>& mag, double binHz, double midi, int harmonic,
                                    double reachSemitones, float* peakLevel = nullptr)
    {
        const double hz = harmonic * hzOfMidi (midi);
        const auto lo = (int)std::floor (hz * std::pow (2.0, -reachSemitones / 12.0) / binHz);
        const auto hi = (int)std::ceil (hz * std::pow (2.0, reachSemitones / 12.0) / binHz);
        if (lo < 1 || hi + 1 >= (int)mag.size())
            return -1.0;
        int best = lo;
        for (int k = lo; k <= hi; ++k)
            if (mag[(size_t)k] > mag[(size_t)best])
                best = k;
        if (best <= lo || best >= hi || !(mag[(size_t)best] > 0.0f))
            return -1.0;
        const double a = std::log (mag[(size_t)best - 1] + 1e-12f), b = std::log (mag[(size_t)best] + 1e-12f),
                     c = std::log (mag[(size_t)best + 1] + 1e-12f);
        const double curve = a - 2.0 * b + c;
        const double shift = curve < 0.0 ? std::clamp (0.5 * (a - c) / curve, -0.5, 0.5) : 0.0;
        if (peakLevel != nullptr)
            *peakLevel = mag[(size_t)best];
        return midiOfHz ((best + shift) * binHz / harmonic);
    }

    // hz's first harmonics below highestHz, each read between bins and weighted 1/h: for passes
    // that weigh pitches a fraction of a semitone apart, where the strongest bin would name both.
    inline double interpolatedHarmonicSum (const std::vector<float>& mag, double binHz, double hz, int harmonics,
                                           double highestHz)
    {
        double sum = 0.0;
        for (int h = 1; h <= harmonics && hz * h <= highestHz; ++h)
            sum += interpolatedMagnitude (mag, hz * h / binHz) / h;
        return sum;
    }
} // namespace quillotone::extract
