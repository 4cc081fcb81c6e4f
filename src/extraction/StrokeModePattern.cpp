#include "extraction/StrokeModePattern.h"

#include "extraction/FrameFft.h"
#include "extraction/MidiPitch.h"
#include "extraction/NotePitchSalience.h"
#include "extraction/WindowedFrames.h"

#include <algorithm>
#include <cmath>

namespace quillotone::extract
{
    namespace
    {
        // Each note's first window of 2^kOrder samples (about 85 ms at 48 kHz, fine enough to part
        // a bar's modes from a neighbour's), against the window just before it: what rose with the
        // note is what its stroke added, an earlier stroke's ring left out.
        constexpr int kOrder = 12;
        // A note's kPeaksKept strongest risen peaks, from kLowestHz to kHighestShare of the Nyquist
        // frequency (a high bar's upper modes lie past 8 kHz).
        constexpr int kPeaksKept = 8;
        constexpr double kLowestHz = 50.0;
        constexpr double kHighestShare = 0.66;
        // The pattern: each note's peaks, each weighted by its share of the note's strongest, placed
        // in semitones over the note's read in steps of kPlaceStep from kLowestPlace to
        // kHighestPlace, summed over kPlaceSpread steps either side of a place; the kPlaces
        // strongest places at least kPlacesApart apart.
        constexpr double kPlaceStep = 0.1;
        constexpr double kLowestPlace = -1.0;
        constexpr double kHighestPlace = 50.0;
        constexpr int kPlaceSpread = 2;
        constexpr int kPlaces = 3;
        constexpr double kPlacesApart = 0.5;
        // A line of fewer notes shows no pattern.
        constexpr size_t kLeastNotes = 6;
        // The strongest place must hold kLeastPlaceShare of a note's strongest peak a note (lower
        // takes a line whose notes share nothing for a pattern). One of the places must be a mode
        // holding kLeastModeShare or more (a bell's strongest partials lie near harmonics of its
        // strike note; its stretched fifth partial does not): kLowestModeSemitones or more over
        // the key (a bar's second mode lies about 2.76 times its first; a partial a semitone or
        // two from the key is a neighbour or a detuned layer) and kHarmonicApart or more from every
        // one of its first kHarmonicsChecked harmonics. A narrower apart takes a string's or a
        // bell's slightly stretched partials for modes; a wider one leaves bars whose mode nearly
        // meets a high harmonic.
        constexpr double kLeastPlaceShare = 0.3;
        constexpr double kLeastModeShare = 0.35;
        constexpr double kLowestModeSemitones = 15.9;
        constexpr double kHarmonicApart = 0.5;
        constexpr int kHarmonicsChecked = 32;
        // Pitches from kLowestMove to kHighestMove semitones from the read are tried in steps of
        // kMoveStep (a bar read at its fifth mode lies some 29 above its key; a common period of
        // two modes a semitone or two either side; a stroke read under the ring of the one before,
        // or at a common period of a strong fundamental and its second mode, most of an octave or
        // an octave under it: a narrower reach leaves such a stroke nothing to fill but the pattern
        // place of its second mode, 17 semitones down). A peak fills a pattern place within
        // kFillSemitones. The note moves when the best pitch lies kLeastMove or more away and fills
        // the pattern kLeastGain times better than the read: lower moves notes a neighbour's ring
        // still fills.
        constexpr double kLowestMove = -31.0;
        constexpr double kHighestMove = 12.5;
        constexpr double kMoveStep = 0.05;
        constexpr double kFillSemitones = 0.3;
        constexpr double kLeastMove = 0.5;
        constexpr double kLeastGain = 2.0;
        constexpr double kLowestPitch = 24.0;

        struct Peak
        {
            double midi, amplitude;
        };

        bool nearAHarmonic (double semitones)
        {
            for (int h = 1; h <= kHarmonicsChecked; ++h)
                if (std::abs (semitones - 12.0 * std::log2 ((double)h)) <= kHarmonicApart)
                    return true;
            return false;
        }
    } // namespace

    void keyStrokesByTheirVoicesModePattern (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                             double sampleRate, double tempoBpm, double startBeat)
    {
        if (notes.size() < kLeastNotes || samples == nullptr || count < 1 || !(sampleRate > 0.0) || !(tempoBpm > 0.0))
            return;
        const double secondsPerBeat = 60.0 / tempoBpm;
        const int size = 1 << kOrder;
        FrameFft fft (kOrder);
        const auto window = windowedframes::hannWindow (size);
        std::vector<float> buffer ((size_t)size * 2), after ((size_t)size / 2 + 1);
        const double binHz = sampleRate / size;
        const int lo = std::max (2, (int)std::ceil (kLowestHz / binHz));
        const int hi = std::min (size / 2 - 1, (int)(kHighestShare * 0.5 * sampleRate / binHz));

        // Each note's strongest risen peaks, in MIDI pitch.
        std::vector<std::vector<Peak>> risen (notes.size());
        for (size_t n = 0; n < notes.size(); ++n)
        {
            const auto a = (int64_t)std::llround ((notes[n].startBeat - startBeat) * secondsPerBeat * sampleRate);
            windowedframes::fillWindowed (window, samples, count, a, buffer);
            fft.performFrequencyOnlyForwardTransform (buffer.data(), true);
            std::copy (buffer.begin(), buffer.begin() + (std::ptrdiff_t)after.size(), after.begin());
            windowedframes::fillWindowed (window, samples, count, a - size, buffer);
            fft.performFrequencyOnlyForwardTransform (buffer.data(), true);
            for (size_t k = 0; k < after.size(); ++k)
                after[k] = std::max (0.0f, after[k] - buffer[k]);
            std::vector<int> peaks;
            for (int k = lo; k <= hi; ++k)
                if (after[(size_t)k] > 0.0f && after[(size_t)k] > after[(size_t)k - 1] && after[(size_t)k] >= after[(size_t)k + 1])
                    peaks.push_back (k);
            const auto kept = std::min ((int)peaks.size(), kPeaksKept);
            std::partial_sort (peaks.begin(), peaks.begin() + kept, peaks.end(),
                               [&] (int x, int y) { return after[(size_t)x] > after[(size_t)y]; });
            for (int p = 0; p < kept; ++p)
            {
                const int k = peaks[(size_t)p];
                // The peak's centre from a parabola through its log magnitudes.
                const double l = std::log (std::max (after[(size_t)k - 1], 1e-12f)), c = std::log (after[(size_t)k]),
                             r = std::log (std::max (after[(size_t)k + 1], 1e-12f));
                const double den = l - 2.0 * c + r;
                const double shift = den < 0.0 ? std::clamp (0.5 * (l - r) / den, -0.5, 0.5) : 0.0;
                risen[n].push_back ({midiOfHz ((k + shift) * binHz), after[(size_t)k]});
            }
        }

        // The pattern over the reads.
        const int places = (int)std::lround ((kHighestPlace - kLowestPlace) / kPlaceStep) + 1;
        std::vector<double> pile ((size_t)places, 0.0);
        std::vector<double> reads (notes.size());
        for (size_t n = 0; n < notes.size(); ++n)
        {
            reads[n] = notes[n].midiNote + notes[n].centsOffset / 100.0;
            double top = 0.0;
            for (const auto& p : risen[n])
                top = std::max (top, p.amplitude);
            for (const auto& p : risen[n])
                if (const auto at = (int)std::lround ((p.midi - reads[n] - kLowestPlace) / kPlaceStep); at >= 0 && at < places)
                    pile[(size_t)at] += p.amplitude / top;
        }
        std::vector<double> spread ((size_t)places, 0.0);
        for (int i = 0; i < places; ++i)
            for (int j = std::max (0, i - kPlaceSpread); j <= std::min (places - 1, i + kPlaceSpread); ++j)
                spread[(size_t)i] += pile[(size_t)j];
        std::vector<std::pair<double, double>> pattern; // (semitones over the key, weight)
        std::vector<int> order ((size_t)places);
        for (int i = 0; i < places; ++i)
            order[(size_t)i] = i;
        std::stable_sort (order.begin(), order.end(), [&] (int x, int y) { return spread[(size_t)x] > spread[(size_t)y]; });
        for (const int i : order)
        {
            if (pattern.size() >= (size_t)kPlaces || !(spread[(size_t)i] > 0.0))
                break;
            const double place = kLowestPlace + i * kPlaceStep;
            if (std::all_of (pattern.begin(), pattern.end(), [&] (const auto& q) { return std::abs (q.first - place) > kPlacesApart; }))
                pattern.push_back ({place, spread[(size_t)i] / (double)notes.size()});
        }
        if (pattern.size() < 2 || pattern[0].second < kLeastPlaceShare)
            return;
        auto aMode = [] (const std::pair<double, double>& place)
        { return place.first >= kLowestModeSemitones && !nearAHarmonic (place.first) && place.second >= kLeastModeShare; };
        if (std::none_of (pattern.begin(), pattern.end(), aMode))
            return;

        for (size_t n = 0; n < notes.size(); ++n)
        {
            const auto& peaks = risen[n];
            auto filled = [&] (double pitch)
            {
                double sum = 0.0;
                for (const auto& [place, weight] : pattern)
                {
                    double top = 0.0;
                    for (const auto& p : peaks)
                        if (std::abs (p.midi - pitch - place) <= kFillSemitones)
                            top = std::max (top, p.amplitude);
                    sum += weight * top;
                }
                return sum;
            };
            const double own = filled (reads[n]);
            double best = own, bestPitch = reads[n];
            for (double d = kLowestMove; d <= kHighestMove + 1e-9; d += kMoveStep)
                if (const double pitch = reads[n] + d; pitch >= kLowestPitch)
                    if (const double f = filled (pitch); f > best)
                    {
                        best = f;
                        bestPitch = pitch;
                    }
            if (std::abs (bestPitch - reads[n]) >= kLeastMove && best >= kLeastGain * own)
                moveNoteToPitch (notes[n], bestPitch, reads[n]);
        }
    }
} // namespace quillotone::extract
