#include "extraction/PartialPatternKeys.h"

#include "extraction/FrameFft.h"
#include "extraction/MidiPitch.h"
#include "extraction/NotePitchSalience.h"
#include "extraction/StruckVoice.h"
#include "extraction/WindowedFrames.h"

#include <algorithm>
#include <cmath>

namespace quillotone::extract
{
    namespace
    {
        // A stroke's new partials: the window of 2^kOrder samples (at 48 kHz about 12 Hz a bin)
        // from its start, less the one ending a quarter window before it, so that what the last
        // key still rings counts for nothing. Its peaks of kPeakShare of the strongest or more,
        // kLowHz to kHighHz. A lower share takes the window's leakage and a neighbour's beating
        // for partials.
        constexpr int kOrder = 12;
        constexpr double kPeakShare = 0.1;
        constexpr double kLowHz = 50.0, kHighHz = 8000.0;
        // The pattern is learned from strokes kLeastLearnSec long or more (a shorter piece is often
        // a cut's leftover, whose window holds the next stroke too), at least kLeastStrokes of them.
        constexpr double kLeastLearnSec = 0.1;
        constexpr int kLeastStrokes = 5;
        // Its partials: intervals from each stroke's strongest new partial (kLowestInterval to
        // kHighestInterval semitones, read every kIntervalStep), each heard within
        // kIntervalTolerance in at least kLeastPresence of the strokes, kApartSemitones apart.
        // A looser tolerance or share takes a run's neighbouring keys for the voice's partials.
        constexpr double kLowestInterval = -36.0, kHighestInterval = 24.0, kIntervalStep = 0.05;
        constexpr double kIntervalTolerance = 0.15, kLeastPresence = 0.5, kApartSemitones = 0.3;
        // A bell's or a bar's pattern: at least kFewestPartials and at most kMostPartials partials
        // (a tone whose harmonics many strokes share, beside a run's neighbours, holds many more),
        // one of them kLeastUnderSemitones or more under the strongest in kLeastUnderPresence of
        // the strokes (a harmonic tone's strongest partial is mostly its lowest), and at least
        // kLeastOffSeries of them more than kOffSeriesSemitones off any harmonic series the
        // strongest could stand in (its harmonic number kMostAnchorHarmonic or less).
        constexpr int kFewestPartials = 3, kMostPartials = 12;
        constexpr double kLeastUnderSemitones = 3.0, kLeastUnderPresence = 0.6;
        constexpr int kLeastOffSeries = 2, kMostAnchorHarmonic = 8;
        constexpr double kOffSeriesSemitones = 0.2;
        // A stroke sounds the pattern where one of its new partials of kLeastAnchorShare of its
        // strongest or more has all the pattern's partials over or under it within
        // kMatchSemitones (all but one of a pattern of up to four partials, all but two of a
        // longer one): a run's strokes often lose a weak partial under the last key's ring.
        constexpr double kLeastAnchorShare = 0.2, kMatchSemitones = 0.2;
        // The voice's own key for that partial: the interval over the read that at least
        // kLeastKeyShare of the strokes sounding the pattern agree on within kKeySemitones. A
        // stroke reading it more than kLeastMove off that takes the voice's key. A lower share
        // takes one of two reads, each as common, for the voice's.
        constexpr double kKeySemitones = 0.3, kLeastKeyShare = 0.5, kLeastMove = 0.5;
        // A voice that rings slowly (a celesta's bars fall about 10 dB a second) still rings like a
        // struck one where it falls, hardly climbs back and darkens this much, as the clear-strike
        // split asks: a held voice that fades holds its colour.
        constexpr double kLeastSlowRingFallDbPerSec = 8.0, kMostSlowRingClimbDb = 1.0, kLeastSlowRingDarkeningDb = 2.5;

        struct NewPartial
        {
            double midi;
            double share; // of the stroke's strongest new partial
        };

        double medianOf (std::vector<double> values)
        {
            std::sort (values.begin(), values.end());
            const size_t n = values.size();
            return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
        }

        // The strongest share of partials within tolerance of midi, or 0.
        double shareNear (const std::vector<NewPartial>& partials, double midi, double tolerance)
        {
            double most = 0.0;
            for (const auto& p : partials)
                if (std::abs (p.midi - midi) <= tolerance)
                    most = std::max (most, p.share);
            return most;
        }

        // Whether the intervals (from the strongest partial) stand off every harmonic series that
        // partial could belong to in at least kLeastOffSeries places.
        bool standsOffTheHarmonicSeries (const std::vector<double>& intervals)
        {
            int least = (int)intervals.size();
            for (int anchor = 1; anchor <= kMostAnchorHarmonic; ++anchor)
            {
                int off = 0;
                for (const double v : intervals)
                {
                    const double h = anchor * std::pow (2.0, v / 12.0);
                    if (h < 0.75 || std::abs (12.0 * std::log2 (std::max (1.0, std::round (h)) / anchor) - v) > kOffSeriesSemitones)
                        ++off;
                }
                least = std::min (least, off);
            }
            return least >= kLeastOffSeries;
        }
    } // namespace

    void moveStrokesToTheKeyTheirVoicesPartialPatternNames (std::vector<ExtractedNote>& notes, const float* samples,
                                                            int64_t count, double sampleRate, double tempoBpm,
                                                            double startBeat)
    {
        if ((int)notes.size() < kLeastStrokes || samples == nullptr || count <= 0 || !(sampleRate > 0.0) || !(tempoBpm > 0.0))
            return;
        if (const auto voice = voiceRingShapeOf (notes, samples, count, sampleRate, tempoBpm, startBeat);
            !ringsLikeAStruckOne (voice)
            && !(voice.measured && voice.fallDbPerSec >= kLeastSlowRingFallDbPerSec && voice.mostClimbDb <= kMostSlowRingClimbDb
                 && voice.darkeningDb >= kLeastSlowRingDarkeningDb))
            return;
        const double secondsPerBeat = 60.0 / tempoBpm;
        const int size = 1 << kOrder;
        const double binHz = sampleRate / size;
        FrameFft fft (kOrder);
        const auto window = windowedframes::hannWindow (size);
        std::vector<float> buffer ((size_t)size * 2), before ((size_t)size / 2 + 1), risen (before.size());
        const int lo = std::max (1, (int)(kLowHz / binHz)), hi = std::min ((int)risen.size() - 1, (int)(kHighHz / binHz));

        // Each note's new partials at its start, in semitones over its read.
        std::vector<std::vector<NewPartial>> strokes (notes.size());
        for (size_t n = 0; n < notes.size(); ++n)
        {
            const auto at = (int64_t)std::llround ((notes[n].startBeat - startBeat) * secondsPerBeat * sampleRate);
            windowedframes::windowSamples (window, samples, count, at - size / 4 - size, buffer.data());
            fft.performPositiveMagnitudesTransform (buffer.data());
            std::copy (buffer.begin(), buffer.begin() + (std::ptrdiff_t)before.size(), before.begin());
            windowedframes::windowSamples (window, samples, count, at, buffer.data());
            fft.performPositiveMagnitudesTransform (buffer.data());
            float top = 0.0f;
            for (size_t k = 0; k < risen.size(); ++k)
            {
                risen[k] = std::max (0.0f, buffer[k] - before[k]);
                if ((int)k >= lo && (int)k < hi)
                    top = std::max (top, risen[k]);
            }
            if (!(top > 0.0f))
                continue;
            const double read = pitchOf (notes[n]);
            for (int k = lo; k < hi; ++k)
                if (const float m = risen[(size_t)k]; m >= (float)kPeakShare * top && m > risen[(size_t)k - 1] && m >= risen[(size_t)k + 1])
                {
                    const double l = risen[(size_t)k - 1], r = risen[(size_t)k + 1], den = l - 2.0 * m + r;
                    const double offset = std::abs (den) > 1e-12 ? std::clamp (0.5 * (l - r) / den, -0.5, 0.5) : 0.0;
                    strokes[n].push_back ({midiOfHz ((k + offset) * binHz) - read, m / (double)top});
                }
        }

        // The pattern, from the strongest new partial of each stroke long enough to learn from.
        std::vector<std::vector<double>> fromStrongest;
        for (size_t n = 0; n < notes.size(); ++n)
        {
            if (strokes[n].empty() || notes[n].lengthBeats * secondsPerBeat < kLeastLearnSec)
                continue;
            const auto strongest = std::max_element (strokes[n].begin(), strokes[n].end(),
                                                     [] (const NewPartial& x, const NewPartial& y) { return x.share < y.share; });
            std::vector<double> intervals;
            for (const auto& p : strokes[n])
                intervals.push_back (p.midi - strongest->midi);
            fromStrongest.push_back (std::move (intervals));
        }
        if ((int)fromStrongest.size() < kLeastStrokes)
            return;
        std::vector<std::pair<int, double>> heard; // (strokes heard in, interval)
        for (double v = kLowestInterval; v < kHighestInterval - 0.5 * kIntervalStep; v += kIntervalStep)
        {
            int in = 0;
            for (const auto& intervals : fromStrongest)
                in += std::any_of (intervals.begin(), intervals.end(), [v] (double x) { return std::abs (x - v) <= kIntervalTolerance; }) ? 1 : 0;
            heard.push_back ({in, v});
        }
        std::sort (heard.begin(), heard.end(), [] (const auto& x, const auto& y) { return x > y; });
        std::vector<std::pair<double, double>> pattern; // (interval, presence)
        for (const auto& [in, v] : heard)
        {
            if (in < kLeastPresence * (double)fromStrongest.size())
                break;
            if (std::any_of (pattern.begin(), pattern.end(), [v = v] (const auto& p) { return std::abs (v - p.first) <= kApartSemitones; }))
                continue;
            std::vector<double> near;
            for (const auto& intervals : fromStrongest)
                for (const double x : intervals)
                    if (std::abs (x - v) <= kIntervalTolerance)
                        near.push_back (x);
            pattern.push_back ({medianOf (near), in / (double)fromStrongest.size()});
        }
        std::vector<double> intervals;
        bool under = false;
        for (const auto& [v, presence] : pattern)
        {
            intervals.push_back (v);
            under = under || (v <= -kLeastUnderSemitones && presence >= kLeastUnderPresence);
        }
        if ((int)intervals.size() < kFewestPartials || (int)intervals.size() > kMostPartials || !under
            || !standsOffTheHarmonicSeries (intervals))
            return;

        // Where each stroke's partials sit at the pattern: its anchor partial's interval over the read.
        const int need = (int)intervals.size() - (intervals.size() <= 4 ? 1 : 2);
        std::vector<double> anchorOf (notes.size(), std::nan (""));
        std::vector<double> anchors;
        for (size_t n = 0; n < notes.size(); ++n)
        {
            int bestHits = 0;
            double bestSum = 0.0;
            for (const auto& a : strokes[n])
            {
                if (a.share < kLeastAnchorShare)
                    continue;
                int hits = 0;
                double sum = 0.0;
                for (const double v : intervals)
                    if (const double s = shareNear (strokes[n], a.midi + v, kMatchSemitones); s > 0.0)
                    {
                        ++hits;
                        sum += s;
                    }
                if (hits > bestHits || (hits == bestHits && sum > bestSum))
                {
                    bestHits = hits;
                    bestSum = sum;
                    if (hits >= need)
                        anchorOf[n] = a.midi;
                }
            }
            if (bestHits >= need && !std::isnan (anchorOf[n]))
                anchors.push_back (anchorOf[n]);
            else
                anchorOf[n] = std::nan ("");
        }
        if (anchors.empty())
            return;
        int most = 0;
        double centre = 0.0;
        for (const double a : anchors)
        {
            const int agree = (int)std::count_if (anchors.begin(), anchors.end(), [a] (double x) { return std::abs (x - a) <= kKeySemitones; });
            if (agree > most || (agree == most && a > centre))
            {
                most = agree;
                centre = a;
            }
        }
        if (most < kLeastKeyShare * (double)anchors.size())
            return;
        std::vector<double> agreeing;
        for (const double a : anchors)
            if (std::abs (a - centre) <= kKeySemitones)
                agreeing.push_back (a);
        const double over = medianOf (agreeing);
        for (size_t n = 0; n < notes.size(); ++n)
            if (!std::isnan (anchorOf[n]) && std::abs (anchorOf[n] - over) > kLeastMove)
            {
                const double read = pitchOf (notes[n]);
                moveNoteToPitch (notes[n], read + anchorOf[n] - over, read);
            }
    }
} // namespace quillotone::extract
