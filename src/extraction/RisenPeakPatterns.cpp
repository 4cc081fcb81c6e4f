/*
 * Turns a stroke's sound into a list of risen spectral peaks, gathers such lists from many strokes
 * into one pattern of places over a pitch, and scores a stroke against that pattern at a candidate
 * pitch. Peaks flow from the measuring class into the pile through add, and strongest reads the
 * pile once the strokes are in. Scoring needs only the finished pattern and one stroke's peaks, so
 * it can be repeated over many pitches without another transform.
 */
#include "extraction/RisenPeakPatterns.h"

#include "extraction/MidiPitch.h"
#include "extraction/WindowedFrames.h"

#include <algorithm>
#include <cmath>

namespace quillotone::extract
{
    RisenPeaks::RisenPeaks (int order, double sampleRate, double lowestHz, double highestShare, int keptPeaks)
        : size (1 << order), kept (keptPeaks), binHz (sampleRate / size), fft (order),
          window (windowedframes::hannWindow (size)), buffer ((size_t)size * 2), after ((size_t)size / 2 + 1)
    {
        // Both bounds leave a neighbour on each side of a tested bin: hi + 1 is at most size / 2,
        // the last entry of after.
        lo = std::max (2, (int)std::ceil (lowestHz / binHz));
        hi = std::min (size / 2 - 1, (int)(highestShare * 0.5 * sampleRate / binHz));
    }

    std::vector<RisenPeak> RisenPeaks::at (const float* samples, int64_t count, int64_t start)
    {
        windowedframes::fillWindowed (window, samples, count, start, buffer);
        fft.performFrequencyOnlyForwardTransform (buffer.data(), true);
        // The magnitudes are copied out because the second transform reuses buffer.
        std::copy (buffer.begin(), buffer.begin() + (std::ptrdiff_t)after.size(), after.begin());
        windowedframes::fillWindowed (window, samples, count, start - size, buffer);
        fft.performFrequencyOnlyForwardTransform (buffer.data(), true);
        // A partial ringing equally in both windows cancels, and one that fell is held at zero, so
        // only growth can form a peak.
        for (size_t k = 0; k < after.size(); ++k)
            after[k] = std::max (0.0f, after[k] - buffer[k]);
        std::vector<int> peaks;
        // The strict test on the left and the loose one on the right give a flat top one peak, at
        // its first bin.
        for (int k = lo; k <= hi; ++k)
            if (after[(size_t)k] > 0.0f && after[(size_t)k] > after[(size_t)k - 1] &&
                after[(size_t)k] >= after[(size_t)k + 1])
                peaks.push_back (k);
        const auto strongest = std::min ((int)peaks.size(), kept);
        std::partial_sort (peaks.begin(), peaks.begin() + strongest, peaks.end(),
                           [&] (int x, int y) { return after[(size_t)x] > after[(size_t)y]; });
        std::vector<RisenPeak> risen;
        for (int p = 0; p < strongest; ++p)
        {
            const int k = peaks[(size_t)p];
            const double l = std::log (std::max (after[(size_t)k - 1], 1e-12f)), c = std::log (after[(size_t)k]),
                         r = std::log (std::max (after[(size_t)k + 1], 1e-12f));
            const double den = l - 2.0 * c + r;
            // With logs l = -2, c = 0, r = -1, den is -3 and the shift +0.17 bin, towards the
            // stronger neighbour.
            const double shift = den < 0.0 ? std::clamp (0.5 * (l - r) / den, -0.5, 0.5) : 0.0;
            risen.push_back ({midiOfHz ((k + shift) * binHz), after[(size_t)k]});
        }
        return risen;
    }

    bool nearAHarmonic (double semitones, int harmonics, double apart)
    {
        for (int h = 1; h <= harmonics; ++h)
            if (std::abs (semitones - 12.0 * std::log2 ((double)h)) <= apart)
                return true;
        return false;
    }

    // Both ends get a cell: -12 to 36 in steps of 0.5 makes 97.
    ModePlacePile::ModePlacePile (double lowestPlace, double highestPlace, double placeStep)
        : lowest (lowestPlace), step (placeStep),
          pile ((size_t)((int)std::lround ((highestPlace - lowestPlace) / placeStep) + 1), 0.0)
    {
    }

    void ModePlacePile::add (const std::vector<RisenPeak>& peaks, double placedAgainst)
    {
        // Dividing by the stroke's own top lets soft and loud strokes count alike: amplitudes 4
        // and 1 add 1 and 0.25. An empty list adds nothing and never reaches the division.
        double top = 0.0;
        for (const auto& p : peaks)
            top = std::max (top, p.amplitude);
        const int places = (int)pile.size();
        for (const auto& p : peaks)
            if (const auto at = (int)std::lround ((p.midi - placedAgainst - lowest) / step); at >= 0 && at < places)
                pile[(size_t)at] += p.amplitude / top;
    }

    ModePattern ModePlacePile::strongest (int spread, int most, double apart, bool apartFromZero, size_t strokes) const
    {
        const int places = (int)pile.size();
        std::vector<double> spreadPile ((size_t)places, 0.0);
        for (int i = 0; i < places; ++i)
            for (int j = std::max (0, i - spread); j <= std::min (places - 1, i + spread); ++j)
                spreadPile[(size_t)i] += pile[(size_t)j];
        std::vector<int> order ((size_t)places);
        for (int i = 0; i < places; ++i)
            order[(size_t)i] = i;
        // Equal sums keep the lower place first, so the pattern is repeatable.
        std::stable_sort (order.begin(), order.end(),
                          [&] (int x, int y) { return spreadPile[(size_t)x] > spreadPile[(size_t)y]; });
        ModePattern pattern;
        for (const int i : order)
        {
            // The order is descending, so the first empty place ends the search.
            if (pattern.size() >= (size_t)most || !(spreadPile[(size_t)i] > 0.0))
                break;
            const double place = lowest + i * step;
            if ((!apartFromZero || std::abs (place) > apart) &&
                std::all_of (pattern.begin(), pattern.end(),
                             [&] (const auto& q) { return std::abs (q.first - place) > apart; }))
                pattern.push_back ({place, spreadPile[(size_t)i] / (double)strokes});
        }
        return pattern;
    }

    double patternFilled (const ModePattern& pattern, const std::vector<RisenPeak>& peaks, double pitch,
                          double fillSemitones)
    {
        double sum = 0.0;
        for (const auto& [place, weight] : pattern)
        {
            double top = 0.0;
            for (const auto& p : peaks)
                if (std::abs (p.midi - pitch - place) <= fillSemitones)
                    top = std::max (top, p.amplitude);
            // A place without a peak adds nothing. Amplitudes stay unscaled here, so results
            // compare fairly between pitches for one stroke, not between a loud stroke and a soft
            // one.
            sum += weight * top;
        }
        return sum;
    }
} // namespace quillotone::extract
