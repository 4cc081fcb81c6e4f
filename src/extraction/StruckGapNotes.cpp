#include "extraction/StruckGapNotes.h"

#include "extraction/FrameFft.h"
#include "extraction/MidiPitch.h"
#include "extraction/NotePitchSalience.h"
#include "extraction/WindowedFrames.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

namespace quillotone::extract
{
    namespace
    {
        // Gaps shorter than this (seconds between the notes found) are rests or releases, looked at
        // no further.
        constexpr double kLeastGapSec = 0.12;
        // The flux frames: windows of this many samples (at 48 kHz about 43 ms, 23 Hz a bin, so that
        // a run's next bell a semitone away sounds in bins of its own), this far apart (about 5 ms),
        // over kLowHz to kHighHz.
        constexpr int kFluxOrder = 11;
        constexpr int kFluxHop = 256;
        constexpr double kLowHz = 80.0, kHighHz = 8000.0;
        // A frame's new partials are measured over the loudest of the frames this long before it
        // (seconds): a ringing note that decays adds nothing, nor one whose partials beat (a
        // glockenspiel's at about 10 Hz). Shorter takes beats for strokes; longer misses a
        // restrike of the same key that is no louder than the last stroke.
        constexpr double kFluxMemorySec = 0.1;
        // A stroke: the new magnitude reaches this share of all the frame's magnitude, at a peak
        // of the flux over kPeakFrames either side. Lower takes a ringing chord's beating for
        // strokes; higher misses a soft stroke under a loud ring.
        constexpr double kStrokeShare = 0.08;
        constexpr int kPeakFrames = 4;
        // Strokes closer than this (seconds) are one.
        constexpr double kLeastStrokeApartSec = 0.05;
        // A stroke within this of a note found (seconds) is that note's own attack.
        constexpr double kNearANoteSec = 0.06;
        // Frames quieter than this (dB under the loudest sample) are room noise, not strokes.
        constexpr double kQuietDb = 45.0;
        // A stroke with no other after it ends where its loudest partial falls this far (dB) under
        // its peak.
        constexpr double kDiedAwayDb = 30.0;

        // The new partials' pitch: windows of this many samples (at 48 kHz about 12 Hz a bin) before
        // and after the stroke, their difference's strong peaks (the kSievePeaks strongest, each
        // kSievePeakShare of the strongest or more) sieved for a strike note (a bell's partials 2
        // to 4, a tone's fundamental). Where none names one (a bar, whose partials are no series),
        // the lowest strong peak; but where two strong peaks stand as a third and a fourth harmonic
        // (their ratio within kPairTolerance of 4/3) of a pitch under that lowest peak, that pitch:
        // a bell whose second partial hardly rose (it rang on from an earlier stroke, or sounds
        // weakly) shows only its third and fourth beside its hum. A bar's modes make no such pair.
        constexpr int kPitchOrder = 12;
        constexpr int kSievePeaks = 12;
        constexpr double kSievePeakShare = 0.1;
        constexpr double kLowestPitchHz = 50.0, kHighestPitchHz = 2200.0;
        constexpr double kPairTolerance = 0.025;
        // The strong peaks (each kPeakBins either side) hold at least this share of all that rose:
        // a stroke's new partials; noise, whose every bin rises a little, holds less there. Higher
        // leaves a stroke whose partials are many and weak.
        constexpr int kPeakBins = 2;
        constexpr double kTonalShare = 0.5;

        using windowedframes::hannWindow;

        // Magnitudes of the window starting at sample from (zero outside the samples).
        void magnitudes (FrameFft& fft, const std::vector<float>& window, const float* samples, int64_t count,
                         int64_t from, std::vector<float>& buffer)
        {
            windowedframes::fillWindowed (window, samples, count, from, buffer);
            fft.performFrequencyOnlyForwardTransform (buffer.data(), true);
        }

        // The pitch the partials that rose at the stroke name (Hz), or 0 when none rose.
        double risenPitch (const std::vector<float>& before, const std::vector<float>& after, double binHz)
        {
            std::vector<float> risen (after.size());
            for (size_t k = 0; k < risen.size(); ++k)
                risen[k] = std::max (0.0f, after[k] - before[k]);
            const int lo = std::max (1, (int)(kLowestPitchHz / binHz)), hi = std::min ((int)risen.size() - 2, (int)(kHighHz / binHz));
            float top = 0.0f;
            for (int k = lo; k <= hi; ++k)
                top = std::max (top, risen[(size_t)k]);
            if (!(top > 0.0f))
                return 0.0;
            std::vector<SpectralPeak> peaks;
            for (int k = lo; k <= hi; ++k)
                if (const float m = risen[(size_t)k]; m >= (float)kSievePeakShare * top && m > risen[(size_t)k - 1] && m >= risen[(size_t)k + 1])
                {
                    const double l = risen[(size_t)k - 1], r = risen[(size_t)k + 1], den = l - 2.0 * m + r;
                    const double offset = std::abs (den) > 1e-12 ? std::clamp (0.5 * (l - r) / den, -0.5, 0.5) : 0.0;
                    peaks.push_back ({(k + offset) * binHz, m});
                }
            std::sort (peaks.begin(), peaks.end(), [] (const SpectralPeak& x, const SpectralPeak& y) { return x.amplitude > y.amplitude; });
            if (peaks.size() > (size_t)kSievePeaks)
                peaks.resize ((size_t)kSievePeaks);
            // A stroke's new sound lies in a few partials; noise rises everywhere a little.
            double all = 0.0, inPeaks = 0.0;
            for (int k = lo; k <= hi; ++k)
                all += risen[(size_t)k];
            for (const auto& p : peaks)
            {
                const int centre = (int)std::lround (p.hz / binHz);
                for (int k = std::max (lo, centre - kPeakBins); k <= std::min (hi, centre + kPeakBins); ++k)
                    inPeaks += risen[(size_t)k];
            }
            if (!(inPeaks >= kTonalShare * all))
                return 0.0;
            double lowest = 0.0;
            for (const auto& p : peaks)
                if (p.hz <= kHighestPitchHz && (lowest == 0.0 || p.hz < lowest))
                    lowest = p.hz;
            if (const double f0 = strikeNoteOfPeaks (peaks, kLowestPitchHz, kHighestPitchHz, false, nullptr); f0 > 0.0)
                return f0;
            // The strongest third-and-fourth pair, its pitch from both peaks by their amplitudes.
            double pairSum = 0.0, pairHz = 0.0;
            for (const auto& third : peaks)
                for (const auto& fourth : peaks)
                    if (const double f = third.hz / 3.0; std::abs (fourth.hz / third.hz - 4.0 / 3.0) <= kPairTolerance * 4.0 / 3.0
                                                          && f >= kLowestPitchHz && third.amplitude + fourth.amplitude > pairSum)
                    {
                        pairSum = third.amplitude + fourth.amplitude;
                        pairHz = (third.amplitude * f + fourth.amplitude * fourth.hz / 4.0) / pairSum;
                    }
            return pairHz > 0.0 && pairHz < lowest ? pairHz : lowest;
        }
    } // namespace

    void addStruckNotesInTrackGaps (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                    double sampleRate, double tempo, double startBeat, double minNoteSec)
    {
        if (samples == nullptr || count <= 0 || !(sampleRate > 0.0) || !(tempo > 0.0))
            return;
        const double secondsPerBeat = 60.0 / tempo;
        std::sort (notes.begin(), notes.end(), [] (const ExtractedNote& x, const ExtractedNote& y) { return x.startBeat < y.startBeat; });
        // The gaps between the notes found, in seconds.
        std::vector<std::pair<double, double>> gaps;
        double covered = 0.0;
        for (const auto& n : notes)
        {
            const double t0 = (n.startBeat - startBeat) * secondsPerBeat;
            if (t0 - covered >= kLeastGapSec)
                gaps.push_back ({covered, t0});
            covered = std::max (covered, t0 + n.lengthBeats * secondsPerBeat);
        }
        const double total = (double)count / sampleRate;
        if (total - covered >= kLeastGapSec)
            gaps.push_back ({covered, total});
        if (gaps.empty())
            return;

        float loudest = 0.0f;
        for (int64_t i = 0; i < count; ++i)
            loudest = std::max (loudest, std::abs (samples[i]));
        if (!(loudest > 0.0f))
            return;

        const int fluxSize = 1 << kFluxOrder, pitchSize = 1 << kPitchOrder;
        FrameFft fluxFft (kFluxOrder), pitchFft (kPitchOrder);
        const auto fluxWindow = hannWindow (fluxSize), pitchWindow = hannWindow (pitchSize);
        // A full-scale sine's magnitude through the window, for the quiet floor.
        const double windowGain = 0.25 * fluxSize;
        const float quietFloor = (float)(loudest * windowGain * std::pow (10.0, -kQuietDb / 20.0));
        std::vector<float> buffer ((size_t)fluxSize * 2), pitchBuffer ((size_t)pitchSize * 2);
        std::vector<float> before ((size_t)pitchSize / 2 + 1), after ((size_t)pitchSize / 2 + 1);
        const double fluxBinHz = sampleRate / fluxSize;
        const int lo = (int)std::ceil (kLowHz / fluxBinHz), hi = std::min (fluxSize / 2, (int)(kHighHz / fluxBinHz));
        const int bins = hi - lo + 1;
        if (bins <= 0)
            return;

        const int memory = std::max (1, (int)std::lround (kFluxMemorySec * sampleRate / kFluxHop));
        std::vector<ExtractedNote> added;
        std::vector<std::vector<float>> history;
        std::vector<double> flux, times;
        std::vector<float> levels;
        std::vector<float> frame ((size_t)bins);
        for (const auto& [g0, g1] : gaps)
        {
            // Frames from a little before the gap (their memory) to its end; a frame's time is its
            // window's centre.
            const auto first = (int64_t)std::floor (g0 * sampleRate) - (int64_t)fluxSize / 2 - (int64_t)memory * kFluxHop;
            const auto last = (int64_t)std::ceil (g1 * sampleRate) - (int64_t)fluxSize / 2;
            history.assign ((size_t)memory, std::vector<float> ((size_t)bins, 0.0f));
            flux.clear();
            times.clear();
            levels.clear();
            for (int64_t from = first, index = 0; from <= last; from += kFluxHop, ++index)
            {
                magnitudes (fluxFft, fluxWindow, samples, count, from, buffer);
                double sum = 0.0, rise = 0.0;
                for (int k = 0; k < bins; ++k)
                {
                    const float m = buffer[(size_t)(k + lo)];
                    float held = 0.0f;
                    for (const auto& h : history)
                        held = std::max (held, h[(size_t)k]);
                    sum += m;
                    rise += std::max (0.0f, m - held);
                    frame[(size_t)k] = m;
                }
                std::rotate (history.begin(), history.begin() + 1, history.end());
                history.back() = frame;
                float top = 0.0f;
                for (float m : frame)
                    top = std::max (top, m);
                flux.push_back (index >= memory && top >= quietFloor && sum > 0.0 ? rise / sum : 0.0);
                times.push_back ((double)(from + fluxSize / 2) / sampleRate);
                levels.push_back (top);
            }
            // Strokes: the flux's peaks over the share, inside the gap, clear of the notes found.
            std::vector<double> strokes;
            for (size_t i = 0; i < flux.size(); ++i)
            {
                if (flux[i] < kStrokeShare || times[i] < g0 + kNearANoteSec * (g0 > 0.0 ? 1.0 : 0.0) || times[i] > g1 - kNearANoteSec)
                    continue;
                bool peak = true;
                for (size_t j = i >= (size_t)kPeakFrames ? i - kPeakFrames : 0; j <= std::min (flux.size() - 1, i + kPeakFrames) && peak; ++j)
                    peak = j == i || flux[j] < flux[i] || (flux[j] == flux[i] && j > i);
                if (peak && (strokes.empty() || times[i] - strokes.back() >= kLeastStrokeApartSec))
                    strokes.push_back (times[i]);
            }
            for (size_t s = 0; s < strokes.size(); ++s)
            {
                const double t0 = strokes[s];
                double t1 = s + 1 < strokes.size() ? strokes[s + 1] : g1;
                // A stroke rings until the next or until it has died away.
                const auto from = (size_t)(std::lower_bound (times.begin(), times.end(), t0) - times.begin());
                float peakLevel = 0.0f;
                for (size_t i = from; i < times.size() && times[i] < t1; ++i)
                {
                    peakLevel = std::max (peakLevel, levels[i]);
                    if (levels[i] < (float)std::pow (10.0, -kDiedAwayDb / 20.0) * peakLevel || levels[i] < quietFloor)
                    {
                        t1 = times[i];
                        break;
                    }
                }
                if (t1 - t0 < minNoteSec)
                    continue;
                const auto at = (int64_t)std::llround (t0 * sampleRate);
                magnitudes (pitchFft, pitchWindow, samples, count, at - pitchSize - fluxSize / 2, pitchBuffer);
                std::copy (pitchBuffer.begin(), pitchBuffer.begin() + (std::ptrdiff_t)before.size(), before.begin());
                magnitudes (pitchFft, pitchWindow, samples, count, at, pitchBuffer);
                std::copy (pitchBuffer.begin(), pitchBuffer.begin() + (std::ptrdiff_t)after.size(), after.begin());
                const double hz = risenPitch (before, after, sampleRate / pitchSize);
                if (!(hz > 0.0))
                    continue;
                const double midi = midiOfHz (hz);
                ExtractedNote note;
                note.midiNote = (int)std::lround (midi);
                note.centsOffset = (midi - note.midiNote) * 100.0;
                note.startBeat = startBeat + t0 / secondsPerBeat;
                note.lengthBeats = (t1 - t0) / secondsPerBeat;
                note.confidence = 0.5;
                double peakSample = 0.0;
                for (int64_t i = at; i < std::min (count, at + (int64_t)(0.05 * sampleRate)); ++i)
                    peakSample = std::max (peakSample, (double)std::abs (samples[i]));
                note.velocity = velocityForPeakDb (20.0 * std::log10 (std::max (peakSample, 1e-9)));
                note.pitchCurve = {{0.0, note.centsOffset, 0.5}, {1.0, note.centsOffset, 0.5}};
                added.push_back (std::move (note));
            }
        }
        if (added.empty())
            return;
        notes.insert (notes.end(), added.begin(), added.end());
        std::sort (notes.begin(), notes.end(), [] (const ExtractedNote& x, const ExtractedNote& y) { return x.startBeat < y.startBeat; });
    }

    namespace
    {
        // The bell's spectrum: windows of 2^kBellOrder samples over the note, half a window apart, at
        // most kBellWindows, their magnitudes' root mean square.
        constexpr int kBellOrder = 12;
        constexpr int kBellWindows = 8;
        // The strike note S lies kLeastRaise to kMostRaise (ratio) under the read: a bell's hum sounds
        // about 1.23 S. Up to a fourth (1.4) also took timpani, whose partials lie near 1.5 and 3
        // times the read, down a fourth. A harmonic tone read at its fundamental has no partial
        // between 1.54 and 1.74 times it, where 2 S would lie.
        constexpr double kLeastRaise = 1.15, kMostRaise = 1.3;
        // Its partials: 2 S, 4 S within kOctaveTolerance of twice the second, and the third between
        // kThirdLow and kThirdHigh times S (a bell's third partial sounds about 2% flat), each a peak
        // of kBellPartialShare of the strongest or more, as is the hum; the hum's octave and the
        // strike note itself must not be such peaks (a harmonic tone, a choir's chord). A lower
        // share takes a run's neighbours for a bell.
        constexpr double kOctaveTolerance = 0.015;
        constexpr double kThirdLow = 2.85, kThirdHigh = 2.97;
        constexpr double kBellPartialShare = 0.1;
        constexpr double kBellLowHz = 50.0, kBellHighHz = 8000.0;

        struct Peak
        {
            double hz;
            float level;
        };

        // The strongest peak whose centre lies in [loHz, hiHz], or a level of 0.
        Peak strongestPeakIn (const std::vector<Peak>& peaks, double loHz, double hiHz)
        {
            Peak best{0.0, 0.0f};
            for (const auto& p : peaks)
                if (p.hz >= loHz && p.hz <= hiHz && p.level > best.level)
                    best = p;
            return best;
        }
    } // namespace

    void moveBellReadsToTheirStrikeNotes (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                          double sampleRate, double tempoBpm, double startBeat)
    {
        if (notes.empty() || samples == nullptr || count <= 0 || !(sampleRate > 0.0) || !(tempoBpm > 0.0))
            return;
        const double secondsPerBeat = 60.0 / tempoBpm;
        const int size = 1 << kBellOrder;
        FrameFft fft (kBellOrder);
        const auto window = hannWindow (size);
        std::vector<float> buffer ((size_t)size * 2), mag ((size_t)size / 2 + 1);
        const double binHz = sampleRate / size;
        std::vector<Peak> peaks;
        for (auto& note : notes)
        {
            const auto a = (int64_t)std::llround ((note.startBeat - startBeat) * secondsPerBeat * sampleRate);
            const auto b = std::min (count, a + (int64_t)std::llround (note.lengthBeats * secondsPerBeat * sampleRate));
            if (a < 0 || b - a < size / 4)
                continue;
            std::fill (mag.begin(), mag.end(), 0.0f);
            int windows = 0;
            for (int64_t from = a; windows < kBellWindows && (windows == 0 || from + size <= b); from += size / 2, ++windows)
            {
                magnitudes (fft, window, samples, count, from, buffer);
                for (size_t k = 0; k < mag.size(); ++k)
                    mag[k] += buffer[k] * buffer[k];
            }
            for (auto& m : mag)
                m = std::sqrt (m / (float)windows);
            const int lo = std::max (1, (int)(kBellLowHz / binHz)), hi = std::min ((int)mag.size() - 2, (int)(kBellHighHz / binHz));
            float strongest = 0.0f;
            for (int k = lo; k <= hi; ++k)
                strongest = std::max (strongest, mag[(size_t)k]);
            if (!(strongest > 0.0f))
                continue;
            peaks.clear();
            for (int k = lo; k <= hi; ++k)
                if (mag[(size_t)k] >= (float)kBellPartialShare * strongest && mag[(size_t)k] > mag[(size_t)k - 1]
                    && mag[(size_t)k] >= mag[(size_t)k + 1])
                {
                    const double l = mag[(size_t)k - 1], c = mag[(size_t)k], r = mag[(size_t)k + 1];
                    const double den = l - 2.0 * c + r;
                    const double offset = std::abs (den) > 1e-12 ? std::clamp (0.5 * (l - r) / den, -0.5, 0.5) : 0.0;
                    peaks.push_back ({(k + offset) * binHz, mag[(size_t)k]});
                }
            const double read = note.midiNote + note.centsOffset / 100.0;
            const double readHz = 440.0 * std::pow (2.0, (read - 69.0) / 12.0);
            // The read is the bell's hum: it sounds, its octave does not (no harmonic tone's fundamental).
            if (strongestPeakIn (peaks, readHz * (1.0 - kOctaveTolerance), readHz * (1.0 + kOctaveTolerance)).level <= 0.0f
                || strongestPeakIn (peaks, 2.0 * readHz * (1.0 - kOctaveTolerance), 2.0 * readHz * (1.0 + kOctaveTolerance)).level > 0.0f)
                continue;
            double strikeHz = 0.0;
            float strikeLevel = 0.0f;
            for (const auto& second : peaks)
            {
                if (second.hz < 2.0 * readHz / kMostRaise || second.hz > 2.0 * readHz / kLeastRaise)
                    continue;
                const double s = 0.5 * second.hz;
                const auto fourth = strongestPeakIn (peaks, 4.0 * s * (1.0 - kOctaveTolerance), 4.0 * s * (1.0 + kOctaveTolerance));
                const auto third = strongestPeakIn (peaks, kThirdLow * s, kThirdHigh * s);
                // The strike note itself does not sound.
                const bool strikeSilent = strongestPeakIn (peaks, s * (1.0 - kOctaveTolerance), s * (1.0 + kOctaveTolerance)).level <= 0.0f;
                if (strikeSilent && fourth.level > 0.0f && third.level > 0.0f && second.level + third.level + fourth.level > strikeLevel)
                {
                    strikeLevel = second.level + third.level + fourth.level;
                    strikeHz = 0.25 * fourth.hz;
                }
            }
            if (!(strikeHz > 0.0))
                continue;
            moveNoteToPitch (note, midiOfHz (strikeHz), read);
        }
    }
} // namespace quillotone::extract
