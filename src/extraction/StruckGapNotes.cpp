#include "extraction/StruckGapNotes.h"
#include "extraction/AddedNotes.h"

#include "extraction/FrameFft.h"
#include "extraction/MidiPitch.h"
#include "extraction/AttackReplay.h"
#include "extraction/NoteClock.h"
#include "extraction/NoteSegmenter.h"
#include "extraction/NotePitchSalience.h"
#include "extraction/StrikeTransients.h"
#include "extraction/StruckVoice.h"
#include "extraction/WindowedFrames.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <limits>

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
        // A bell's partials over its strike note S: 2 S within kOctaveTolerance, its third between
        // kThirdLow and kThirdHigh times S (a bell's third partial sounds about 2% flat). Where its
        // fourth partial and the one over it (4 S and about 5.2 S, near 4:3) outweigh the second,
        // the sieve or the third-and-fourth pair name 4/3 S, the fourth taken for a third
        // harmonic; the second partial at 1.5 times that pitch and the flat third between (no
        // harmonic tone sounds either) move it down to S. A looser third takes a ringing
        // neighbour's partial for it.
        constexpr double kOctaveTolerance = 0.015;
        constexpr double kThirdLow = 2.85, kThirdHigh = 2.97;
        // The strong peaks (each kPeakBins either side) hold at least this share of all that rose:
        // a stroke's new partials; noise, whose every bin rises a little, holds less there. Higher
        // leaves a stroke whose partials are many and weak.
        constexpr int kPeakBins = 2;
        constexpr double kTonalShare = 0.5;
        // The window before a stroke starts this long (seconds) after the stroke before it, past
        // its attack, and is never shorter than kShortestBeforeSec (coarser bins read low keys
        // badly). A later start or a longer least window lets more of that stroke's rise in.
        constexpr double kAfterLastStrokeSec = 0.01, kShortestBeforeSec = 0.02;

        using windowedframes::hannWindow;

        // Magnitudes of the window starting at sample from (zero outside the samples), into the
        // buffer's first size / 2 + 1 values; past them it holds what the transform left.
        void magnitudes (FrameFft& fft, const std::vector<float>& window, const float* samples, int64_t count,
                         int64_t from, std::vector<float>& buffer)
        {
            windowedframes::windowSamples (window, samples, count, from, buffer.data());
            fft.performPositiveMagnitudesTransform (buffer.data());
        }

        // The pitch the partials that rose at the stroke name (Hz), or 0 when none rose; bellsPartials,
        // when given, whether they hold a bell's second partial and flat third over that pitch.
        double risenPitch (const std::vector<float>& before, const std::vector<float>& after, double binHz,
                           std::vector<SpectralPeak>* risenPeaks = nullptr, bool* bellsPartials = nullptr,
                           bool ringingVoice = false)
        {
            if (bellsPartials != nullptr)
                *bellsPartials = false;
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
            if (risenPeaks != nullptr)
                *risenPeaks = peaks;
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
            const auto named = [&]
            {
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
            }();
            const double strike = 0.75 * named;
            const auto sounds = [&peaks] (double loHz, double hiHz)
            { return std::any_of (peaks.begin(), peaks.end(), [=] (const SpectralPeak& p) { return p.hz >= loHz && p.hz <= hiHz; }); };
            const bool bellsFourth = strike >= kLowestPitchHz
                                     && sounds (2.0 * strike * (1.0 - kOctaveTolerance), 2.0 * strike * (1.0 + kOctaveTolerance))
                                     && sounds (kThirdLow * strike, kThirdHigh * strike);
            double pitch = bellsFourth ? strike : named;
            if (ringingVoice && !bellsFourth)
            {
                // The strongest risen peak within kOctaveTolerance of hz, or 0.
                const auto at = [&peaks] (double hz)
                {
                    double most = 0.0;
                    for (const auto& p : peaks)
                        if (std::abs (p.hz - hz) <= kOctaveTolerance * hz)
                            most = std::max (most, p.amplitude);
                    return most;
                };
                // In a voice that rings like a struck one, a bell whose second and fourth partials
                // read as a tone's first two harmonics (the fourth as loud as the second or
                // louder) shows the flat third between them, a partial no tone at the name holds:
                // its strike note, not sounding, is an octave under the name.
                if (const double under = 0.5 * named; under >= kLowestPitchHz && at (2.0 * named) >= at (named)
                    && at (named) > 0.0 && at (under) <= 0.0 && sounds (kThirdLow * under, kThirdHigh * under))
                    pitch = under;
            }
            if (bellsPartials != nullptr)
                *bellsPartials = bellsFourth
                                 || (sounds (2.0 * pitch * (1.0 - kOctaveTolerance), 2.0 * pitch * (1.0 + kOctaveTolerance))
                                     && sounds (kThirdLow * pitch, kThirdHigh * pitch));
            return pitch;
        }

        // The flux frames over a stretch of the samples: each frame's new magnitude as a share of
        // all its magnitude (0 where too quiet or where its memory is not yet filled), its time (the
        // window's centre) and its loudest bin.
        class StrokeFlux
        {
        public:
            StrokeFlux (const float* samplesIn, int64_t countIn, double rate)
                : samples (samplesIn), count (countIn), sampleRate (rate), fft (kFluxOrder), window (hannWindow (1 << kFluxOrder)),
                  buffer ((size_t)(2 << kFluxOrder))
            {
                const int size = 1 << kFluxOrder;
                const double binHz = sampleRate / size;
                lo = (int)std::ceil (kLowHz / binHz);
                hi = std::min (size / 2, (int)(kHighHz / binHz));
                memory = std::max (1, (int)std::lround (kFluxMemorySec * sampleRate / kFluxHop));
                float loudest = 0.0f;
                for (int64_t i = 0; i < count; ++i)
                    loudest = std::max (loudest, std::abs (samples[i]));
                // A full-scale sine's magnitude through the window, for the quiet floor.
                const double windowGain = 0.25 * size;
                quietFloor = (float)(loudest * windowGain * std::pow (10.0, -kQuietDb / 20.0));
                usable = loudest > 0.0f && hi >= lo;
            }

            bool usable = false;
            float quietFloor = 0.0f;
            std::vector<double> flux, times;
            std::vector<float> levels;

            // Frames from a little before t0 (their memory) to t1, in seconds; skipHops frames of
            // that grid left out at its start, when only later ones are looked at.
            void scan (double t0, double t1, int skipHops = 0)
            {
                const int size = 1 << kFluxOrder, bins = hi - lo + 1;
                const auto first = (int64_t)std::floor (t0 * sampleRate) - (int64_t)size / 2 - (int64_t)memory * kFluxHop
                                   + (int64_t)std::max (0, skipHops) * kFluxHop;
                const auto last = (int64_t)std::ceil (t1 * sampleRate) - (int64_t)size / 2;
                history.assign ((size_t)memory, std::vector<float> ((size_t)bins, 0.0f));
                frame.assign ((size_t)bins, 0.0f);
                held.assign ((size_t)bins, 0.0f);
                flux.clear();
                times.clear();
                levels.clear();
                for (int64_t from = first, index = 0; from <= last; from += kFluxHop, ++index)
                {
                    magnitudes (fft, window, samples, count, from, buffer);
                    // Each bin's loudest over the memory, a frame at a time (so the loop vectorises).
                    std::fill (held.begin(), held.end(), 0.0f);
                    for (const auto& h : history)
                        for (int k = 0; k < bins; ++k)
                            held[(size_t)k] = std::max (held[(size_t)k], h[(size_t)k]);
                    double sum = 0.0, rise = 0.0;
                    for (int k = 0; k < bins; ++k)
                    {
                        const float m = buffer[(size_t)(k + lo)];
                        sum += m;
                        rise += std::max (0.0f, m - held[(size_t)k]);
                        frame[(size_t)k] = m;
                    }
                    std::rotate (history.begin(), history.begin() + 1, history.end());
                    history.back() = frame;
                    float top = 0.0f;
                    for (float m : frame)
                        top = std::max (top, m);
                    flux.push_back (index >= memory && top >= quietFloor && sum > 0.0 ? rise / sum : 0.0);
                    times.push_back ((double)(from + size / 2) / sampleRate);
                    levels.push_back (top);
                }
            }

            // The flux's peaks of share or more between t0 and t1, kLeastStrokeApartSec apart.
            std::vector<double> strokes (double t0, double t1, double share) const
            {
                std::vector<double> found;
                for (size_t i = 0; i < flux.size(); ++i)
                {
                    if (flux[i] < share || times[i] < t0 || times[i] > t1)
                        continue;
                    bool peak = true;
                    for (size_t j = i >= (size_t)kPeakFrames ? i - kPeakFrames : 0; j <= std::min (flux.size() - 1, i + kPeakFrames) && peak; ++j)
                        peak = j == i || flux[j] < flux[i] || (flux[j] == flux[i] && j > i);
                    if (peak && (found.empty() || times[i] - found.back() >= kLeastStrokeApartSec))
                        found.push_back (times[i]);
                }
                return found;
            }

        private:
            const float* samples;
            int64_t count;
            double sampleRate;
            FrameFft fft;
            std::vector<float> window, buffer, frame, held;
            std::vector<std::vector<float>> history;
            int lo = 0, hi = -1, memory = 1;
        };

        // What rose at a stroke at sample at: the pitch (Hz) its new partials name, or 0.
        class RisenPitch
        {
        public:
            RisenPitch (const float* samplesIn, int64_t countIn, double rate)
                : samples (samplesIn), count (countIn), sampleRate (rate), fft (kPitchOrder), window (hannWindow (1 << kPitchOrder)),
                  buffer ((size_t)(2 << kPitchOrder)), before ((size_t)(1 << kPitchOrder) / 2 + 1), after (before.size())
            {
            }

            // The window before the stroke starts no earlier than notBefore (a sample), where the
            // stroke before it struck: a window reaching back over that stroke's attack would count
            // its partials as newly risen, and a fast run's next key would read as the last one.
            double at (int64_t sample, int64_t notBefore = std::numeric_limits<int64_t>::min())
            {
                const int pitchSize = 1 << kPitchOrder, fluxSize = 1 << kFluxOrder;
                const int64_t end = sample - fluxSize / 2, from = end - pitchSize;
                const int64_t earliest = notBefore == std::numeric_limits<int64_t>::min() ? from
                                         : notBefore + (int64_t)std::lround (kAfterLastStrokeSec * sampleRate);
                const int64_t shortest = (int64_t)std::lround (kShortestBeforeSec * sampleRate);
                magnitudes (fft, window, samples, count, from, buffer);
                std::copy (buffer.begin(), buffer.begin() + (std::ptrdiff_t)before.size(), before.begin());
                if (earliest > from)
                {
                    // A shorter window, zero-padded, its magnitudes raised to a full window's.
                    const auto length = (int)std::min<int64_t> (pitchSize, std::max (shortest, end - earliest));
                    if (shortWindow.size() != (size_t)length)
                        shortWindow = hannWindow (length);
                    std::fill (buffer.begin(), buffer.end(), 0.0f);
                    double sum = 0.0;
                    for (int i = 0; i < length; ++i)
                    {
                        const int64_t j = end - length + i;
                        buffer[(size_t)i] = j >= 0 && j < count ? samples[j] * shortWindow[(size_t)i] : 0.0f;
                        sum += shortWindow[(size_t)i];
                    }
                    fft.performFrequencyOnlyForwardTransform (buffer.data(), true);
                    double full = 0.0;
                    for (const float w : window)
                        full += w;
                    const auto gain = (float)(full / std::max (sum, 1e-9));
                    for (size_t k = 0; k < before.size(); ++k)
                        before[k] = std::max (before[k], buffer[k] * gain);
                }
                magnitudes (fft, window, samples, count, sample, buffer);
                std::copy (buffer.begin(), buffer.begin() + (std::ptrdiff_t)after.size(), after.begin());
                return risenPitch (before, after, sampleRate / pitchSize, &peaks, &bellsPartials, ringingVoice);
            }

            // Whether the last stroke's new partials hold a bell's second partial and flat third over
            // the pitch they name.
            bool namedABell() const { return bellsPartials; }

            // Set where the voice rings like a struck one: the pitch then reads a bell whose second
            // and fourth partials name a tone an octave over its strike note (see risenPitch).
            bool ringingVoice = false;

            // Whether the window after the stroke holds at least keptShare of the magnitude of the
            // one before it: a stroke adds sound, a key-up or a tone stopping takes most away.
            bool soundHolds (double keptShare) const
            {
                double b = 0.0, a = 0.0;
                for (size_t k = 1; k < before.size(); ++k)
                {
                    b += before[k];
                    a += after[k];
                }
                return a >= keptShare * b;
            }

            // The share of the risen peaks' amplitude in partials that already sounded at least
            // soundedShare of their new level before the stroke: a key struck again raises its
            // own ringing partials, a new key its own.
            double alreadySounding (double soundedShare) const
            {
                const double binHz = sampleRate / (1 << kPitchOrder);
                double all = 0.0, sounded = 0.0;
                for (const auto& p : peaks)
                {
                    const auto k = (size_t)std::lround (p.hz / binHz);
                    if (k >= after.size())
                        continue;
                    all += p.amplitude;
                    if (before[k] >= soundedShare * after[k])
                        sounded += p.amplitude;
                }
                return all > 0.0 ? sounded / all : 0.0;
            }

            // The lowest of the last stroke's risen peaks between loHz and hiHz that rose to at
            // least leastShare of the strongest risen peak and sounded under mostBefore of its new
            // level before the stroke (a partial of its own, not a ringing one that beats), or 0.
            double newPartialIn (double loHz, double hiHz, double leastShare, double mostBefore) const
            {
                const double binHz = sampleRate / (1 << kPitchOrder);
                double hz = 0.0;
                for (const auto& p : peaks)
                {
                    const auto k = (size_t)std::lround (p.hz / binHz);
                    if (p.hz < loHz || p.hz > hiHz || k >= after.size() || p.amplitude < leastShare * peaks.front().amplitude
                        || before[k] >= mostBefore * after[k] || (hz > 0.0 && p.hz >= hz))
                        continue;
                    hz = p.hz;
                }
                return hz;
            }

        private:
            const float* samples;
            int64_t count;
            double sampleRate;
            FrameFft fft;
            std::vector<float> window, shortWindow, buffer, before, after;
            std::vector<SpectralPeak> peaks;
            bool bellsPartials = false;
        };
    } // namespace

    void addStruckNotesInTrackGaps (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                    double sampleRate, double tempo, double startBeat, double minNoteSec)
    {
        if (!canReadTake (samples, count, sampleRate, tempo))
            return;
        const NoteClock clock (tempo, startBeat);
        sortNotesByStart (notes);
        // The gaps between the notes found, in seconds.
        std::vector<std::pair<double, double>> gaps;
        double covered = 0.0;
        for (const auto& n : notes)
        {
            const double t0 = clock.startOf (n);
            if (t0 - covered >= kLeastGapSec)
                gaps.push_back ({covered, t0});
            covered = std::max (covered, t0 + clock.lengthOf (n));
        }
        const double total = (double)count / sampleRate;
        if (total - covered >= kLeastGapSec)
            gaps.push_back ({covered, total});
        if (gaps.empty())
            return;

        StrokeFlux scanner (samples, count, sampleRate);
        if (!scanner.usable)
            return;
        RisenPitch risen (samples, count, sampleRate);
        const auto& times = scanner.times;
        const auto& levels = scanner.levels;
        std::vector<ExtractedNote> added;
        for (const auto& [g0, g1] : gaps)
        {
            scanner.scan (g0, g1);
            // Strokes: the flux's peaks over the share, inside the gap, clear of the notes found.
            const auto strokes = scanner.strokes (g0 + kNearANoteSec * (g0 > 0.0 ? 1.0 : 0.0), g1 - kNearANoteSec, kStrokeShare);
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
                    if (levels[i] < (float)std::pow (10.0, -kDiedAwayDb / 20.0) * peakLevel || levels[i] < scanner.quietFloor)
                    {
                        t1 = times[i];
                        break;
                    }
                }
                if (t1 - t0 < minNoteSec)
                    continue;
                const auto at = (int64_t)std::llround (t0 * sampleRate);
                const double hz = risen.at (at);
                if (!(hz > 0.0))
                    continue;
                added.push_back (steadyNoteAtPitch (midiOfHz (hz), t0, t1, startBeat, clock.secondsPerBeat,
                                                    velocityOfAttackFrom (samples, count, at, sampleRate)));
            }
        }
        if (added.empty())
            return;
        mergeNotesByStart (notes, added);
    }

    namespace
    {
        // A stroke under a ringing note starts a note of its own where the pitch its new partials
        // name lies kLeastStrikeStep to kMostStrikeStep semitones from the ringing note's, within
        // kMostStepOffKey of a whole number of semitones (a tuned voice's next key; noise and a
        // breath's chiff name pitches anywhere), where the band over kAttackLowHz rises by
        // kLeastAttackRiseDb or more at it (a mallet's or a hammer's click; a held voice's swell or
        // vibrato raises partials without one), and where no more than kMostAlreadySounding of the
        // new partials' amplitude lies in partials that already sounded at kSoundedShare of their
        // new level (a key struck again raises its own ringing partials). Looser steps or a lower
        // rise split held notes of pipes, pads and strings at their flutter.
        // Inside a note a stroke needs a smaller share of new magnitude than in a gap (the ring it
        // falls under holds much of the frame), the guards below keeping out what the lower share
        // lets in.
        constexpr double kStrokeShareUnderARing = 0.05;
        constexpr double kLeastStrikeStep = 0.5, kMostStrikeStep = 7.5, kMostStepOffKey = 0.3;
        constexpr double kLeastAttackRiseDb = 6.0;
        constexpr double kSoundedShare = 0.5, kMostAlreadySounding = 0.3;
        // Or where the upper band's bins rise by a median of kLeastClickRiseDb or more over the
        // ring's trend within kClickReachSec of it (a mallet's click under a ring that hides it
        // from the band's energy). Lower takes a bell's beating partials and a held voice's
        // flutter for clicks; higher leaves the soft strokes of a fast run.
        constexpr double kLeastClickRiseDb = 4.0;
        constexpr double kClickReachSec = 0.015;
        // A stroke past the note's own end holds at least this share of the sound before it
        // (magnitude): lower takes a tone stopping for a stroke, higher leaves a soft stroke after
        // a loud ring.
        constexpr double kLeastKeptAtAnEnd = 0.3;
        // A struck stroke of the next note's key at most this long (seconds) before that note found
        // is its real start: longer takes a quick restrike of the key for the same note.
        constexpr double kMostLateStrikeSec = 0.09;
        // A piece cut off a note's end is at least this long (seconds).
        constexpr double kLeastPieceSec = 0.03;
        // A note's opening stroke is read this long (seconds) after its found start: a start placed
        // a few ms early still lets the window after it hold the attack.
        constexpr double kOpeningReadAfterSec = 0.005;
        // The high band's rise (dB) at t: its most in short frames centred from a quarter frame
        // before t to 20 ms after, over its most in those 60 to 15 ms before.
        constexpr int kAttackOrder = 9;
        constexpr double kAttackLowHz = 4000.0;
        double highBandRiseDb (FrameFft& fft, const std::vector<float>& window, std::vector<float>& buffer, const float* samples,
                               int64_t count, double sampleRate, double t)
        {
            const int size = 1 << kAttackOrder, hop = size / 4;
            const int lo = (int)std::ceil (kAttackLowHz * size / sampleRate);
            auto energyAt = [&] (int64_t centre)
            {
                magnitudes (fft, window, samples, count, centre - size / 2, buffer);
                double e = 0.0;
                for (int k = lo; k <= size / 2; ++k)
                    e += (double)buffer[(size_t)k] * buffer[(size_t)k];
                return e;
            };
            const auto at = (int64_t)std::llround (t * sampleRate);
            double before = 0.0, after = 0.0;
            for (int64_t c = at - (int64_t)(0.06 * sampleRate); c <= at - (int64_t)(0.015 * sampleRate); c += hop)
                before = std::max (before, energyAt (c));
            for (int64_t c = at - hop; c <= at + (int64_t)(0.02 * sampleRate); c += hop)
                after = std::max (after, energyAt (c));
            return 10.0 * std::log10 ((after + 1e-12) / (before + 1e-12));
        }
    } // namespace

    void splitNotesAtStrikesUnderTheirRing (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                            double sampleRate, double tempo, double startBeat, double minNoteSec)
    {
        if (notes.empty() || !canReadTake (samples, count, sampleRate, tempo))
            return;
        const NoteClock clock (tempo, startBeat);
        sortNotesByStart (notes);
        StrokeFlux scanner (samples, count, sampleRate);
        if (!scanner.usable)
            return;
        RisenPitch risen (samples, count, sampleRate);
        const StrikeTransients clicks (samples, count, sampleRate);
        FrameFft attackFft (kAttackOrder);
        const auto attackWindow = hannWindow (1 << kAttackOrder);
        std::vector<float> attackBuffer ((size_t)(2 << kAttackOrder));
        std::vector<ExtractedNote> out;
        out.reserve (notes.size());
        // Asked where a note's end is read past (a ringing voice's notes end where the frames lost
        // the ring) and where its opening is (a held voice's swell or vibrato also makes an opening
        // read apart from the whole note's); the answer is the same for every note, asked once.
        const double fourthOverTheStrike = 12.0 * std::log2 (4.0 / 3.0);
        int rings = -1;
        const auto voiceRings = [&]
        {
            if (rings < 0)
                rings = voiceRingsLikeAStruckOne (notes, samples, count, sampleRate, tempo, startBeat) ? 1 : 0;
            return rings == 1;
        };
        risen.ringingVoice = voiceRings();
        for (size_t n = 0; n < notes.size(); ++n)
        {
            ExtractedNote note = notes[n];
            const double t0 = clock.startOf (note), t1 = t0 + clock.lengthOf (note);
            // The key the note's own opening stroke adds, in a voice that rings (its notes open on
            // a stroke): for a note read at a later stroke's key, below, and for a bell whose fourth
            // partial and the one over it (near 4:3) the frames took for a tone's third and fourth
            // harmonics, reading it a fourth (within kMostStepOffKey) over the strike note its
            // opening names, that opening's new partials holding the bell's second and flat third.
            double openingMidi = 0.0;
            if (voiceRings())
                if (const double openingHz = risen.at ((int64_t)std::llround ((t0 + kOpeningReadAfterSec) * sampleRate)); openingHz > 0.0)
                {
                    openingMidi = midiOfHz (openingHz);
                    const double read = pitchOf (note);
                    if (risen.namedABell() && std::abs (read - openingMidi - fourthOverTheStrike) <= kMostStepOffKey)
                        moveNoteToPitch (note, openingMidi, read);
                }
            // Where the next note follows within a gap too short for strokes of their own, a stroke
            // may stand at the note's very end or in that gap (a run's key struck just as the note
            // found ends), its piece then ringing on to minNoteSec, though clear of the next note's
            // own attack. So too in a voice that rings like a struck one: its notes end where the
            // frames lost a ring that went on, not at a key-up, and a quick run's next stroke often
            // falls just there. Elsewhere the note's end is its key-up or its sound stopping, whose
            // noise names no key.
            const double nextStart = n + 1 < notes.size() ? clock.startOf (notes[n + 1])
                                                          : std::numeric_limits<double>::max();
            const double nextMidi = n + 1 < notes.size() ? pitchOf (notes[n + 1]) : 0.0;
            const double ownEnd = t1 - std::max (kNearANoteSec, minNoteSec);
            const double lastStroke = nextStart - t1 < kLeastGapSec || voiceRings()
                                          ? std::min (t1 + kNearANoteSec, nextStart - std::max (kNearANoteSec, minNoteSec))
                                          : ownEnd;
            if (lastStroke < t0 + kNearANoteSec)
            {
                out.push_back (note);
                continue;
            }
            // Only the frames a stroke, or its peak's neighbours, can stand at.
            const double reach = (kPeakFrames + 2) * kFluxHop / sampleRate;
            scanner.scan (t0, lastStroke + reach, (int)std::floor (kNearANoteSec * sampleRate / kFluxHop) - kPeakFrames - 2);
            auto strokes = scanner.strokes (t0 + kNearANoteSec, lastStroke, kStrokeShareUnderARing);
            // A click the flux misses (its new partials masked by the ring's) still stands out a bin
            // at a time.
            for (const double at : clicks.strokes (t0 + kNearANoteSec, lastStroke, kLeastClickRiseDb, kLeastStrokeApartSec))
                if (std::none_of (strokes.begin(), strokes.end(), [at] (double s) { return std::abs (s - at) < kLeastStrokeApartSec; }))
                    strokes.push_back (at);
            std::sort (strokes.begin(), strokes.end());
            ExtractedNote rest = note;
            double restMidi = pitchOf (note);
            double lastStrokeAt = t0;
            bool splitYet = false;
            for (const double at : strokes)
            {
                const double hz = risen.at ((int64_t)std::llround (at * sampleRate), (int64_t)std::llround (lastStrokeAt * sampleRate));
                lastStrokeAt = at;
                if (!(hz > 0.0))
                    continue;
                const double midi = midiOfHz (hz);
                double step = midi - restMidi, beforeMidi = restMidi;
                // A note whose whole-note read is its later stroke's key (that stroke rings longest)
                // still holds two keys when its opening stroke's own partials name another: the piece
                // before the stroke takes the opening's key.
                if (!splitYet && openingMidi > 0.0 && std::abs (step) < kLeastStrikeStep && voiceRings())
                {
                    step = midi - openingMidi;
                    beforeMidi = openingMidi;
                }
                if (std::abs (step) < kLeastStrikeStep || std::abs (step) > kMostStrikeStep
                    || std::abs (step - std::round (step)) > kMostStepOffKey)
                    continue;
                const auto struckHere = [&]
                {
                    return (highBandRiseDb (attackFft, attackWindow, attackBuffer, samples, count, sampleRate, at) >= kLeastAttackRiseDb
                            || clicks.mostRiseIn (at - kClickReachSec, at + kClickReachSec) >= kLeastClickRiseDb)
                           && risen.alreadySounding (kSoundedShare) <= kMostAlreadySounding;
                };
                // Past the note's own end, the next note's key is that note's early attack, and a
                // falling sound the note's own end. But a struck attack of that key just before the
                // next note found is that note placed late (the frames heard it only as it grew): it
                // starts here.
                if (at > ownEnd && std::abs (midi - nextMidi) < kLeastStrikeStep && n + 1 < notes.size()
                    && nextStart - at <= kMostLateStrikeSec && struckHere())
                {
                    auto& next = notes[n + 1];
                    const double nextEnd = next.startBeat + next.lengthBeats, atBeat = clock.beatAt (at);
                    next.startBeat = atBeat;
                    next.lengthBeats = nextEnd - atBeat;
                    rest.lengthBeats = std::min (rest.lengthBeats, atBeat - rest.startBeat);
                    break;
                }
                if (at > ownEnd && (std::abs (midi - nextMidi) < kLeastStrikeStep || !risen.soundHolds (kLeastKeptAtAnEnd)))
                    continue;
                if (!struckHere())
                    continue;
                rest.lengthBeats = std::max (rest.lengthBeats, clock.beatAt (at + minNoteSec) - rest.startBeat);
                auto [before, after] = splitExtractedNote (rest, clock.beatAt (at));
                moveNoteToPitch (before, beforeMidi, restMidi);
                moveNoteToPitch (after, midi, restMidi);
                out.push_back (std::move (before));
                rest = std::move (after);
                restMidi = midi;
                splitYet = true;
            }
            out.push_back (std::move (rest));
        }
        notes = std::move (out);
    }

    namespace
    {
        // Late in the list a ringing voice's note is cut only at a clear click: the band's bins rising
        // by a median of kLeastClearClickDb or more over the ring's trend. Lower takes a ring's beats
        // and a pluck's own second click for strokes; higher leaves a fast run's soft strokes (a soft
        // mallet's click under a loud ring rises only some 7 to 8 dB).
        constexpr double kLeastClearClickDb = 7.0;
        // The click lies this far (seconds) from the note's start and the next note's: nearer, that
        // note is its stroke's own, placed within the onset's reach.
        constexpr double kClearOfAStartSec = 0.05;
        // The new key lies at most this far (semitones) from the note's: a run's step. Wider takes
        // the new partials of a ring's own upper modes, or of the next stroke's, for another key.
        constexpr double kMostClearStrikeStep = 4.5;
        // Where the next note follows within kNearANoteSec of the note's end, a click nearer its start
        // than kClearOfAStartSec, up to a shortest note before it, is still a run's hidden stroke
        // where its new partials name neither note's key: the next note's own stroke, placed a little
        // early or late, names that note's key. Its piece rings on to the next note. There the click
        // must rise by kLeastClickNearTheNextDb: lower takes a ring's beats near the next stroke for
        // strokes, higher leaves soft hidden strokes, whose clicks rise as little there as inside.
        constexpr double kLeastClickNearTheNextDb = 7.0;
        // A note read off its key (a ring's beating pulls the read) can make a run's whole step look
        // off a whole number: the step then holds where the new partials' own pitch lies within this
        // (semitones) of a key. Wider takes a drum's or a slapped string's off-key modes for keys.
        constexpr double kMostNamedOffKey = 0.2;
        // A loud click (the band's bins rising by a median of kLeastLoudClickDb or more) is a
        // stroke past doubt: a ring's beats and a pluck's second click rise far less. Its key may
        // then lie up to kMostLoudStrikeStep from the note's (a run's leap, where a ring's own
        // upper modes are already sounding and so are not new), and it may fall up to the note's
        // end, clear of the next note's start, its piece ringing on kLoudPieceSec or to the next
        // note. Lower takes a beat's loud rise for a leap; a longer piece runs over the rest after.
        // A leap past kMostClearStrikeStep counts only over a ringing key whose semitone spans a bin
        // of the risen windows or more: lower, a new key a step away shares the ring's bins, and
        // its partials name its second harmonic, an octave over it.
        constexpr double kLeastLoudClickDb = 20.0;
        constexpr double kMostLoudStrikeStep = 12.5;
        constexpr double kLoudPieceSec = 0.08;
        // A voice that rings slowly (a celesta's bars under their resonators fall about 10 dB/s)
        // still rings like a struck one where it falls kLeastSlowRingFallDbPerSec or more, climbs
        // back no more than kMostSlowRingClimbDb and darkens by kLeastSlowRingDarkeningDb or more:
        // a held voice that fades holds its colour. Lower takes a pipe's or a reed's fading
        // phrase, whose flutter a clear click can fall on, for a ring.
        constexpr double kLeastSlowRingFallDbPerSec = 8.0, kMostSlowRingClimbDb = 1.0, kLeastSlowRingDarkeningDb = 2.5;
        // A voice whose struck partials ring loudest at an upper mode (a celesta's or a bar's, an
        // octave and a fourth or more over the key) shows it at its own notes' openings: where at
        // least kLeastModeReads of them, and kLeastModeShare of all read, name a pitch the same
        // interval (within kModeSpreadSemitones) over their note, more than kMostLoudStrikeStep
        // over it, a stroke naming a pitch that far over a run's step takes the key under it. Fewer
        // reads take two strokes' chance upper partials for the voice's mode.
        constexpr int kLeastModeReads = 3;
        constexpr double kLeastModeShare = 0.15, kModeSpreadSemitones = 0.4;
        // A run's next key a step or two from a ringing one shares some of its partials' bins (a
        // bell's upper modes crowd together), so more of what rose was already sounding: under a
        // click of kLeastCrowdedClickDb or more whose new partials name a key (within
        // kMostNamedOffKey), up to kMostAlreadySoundingAtAClick of it may be. Higher takes a
        // ring's own partials swelling again under a stroke of the same key for another key;
        // a weaker click lets a beat's rise in. Such a stroke also lies kLeastCrowdedAfterSec or
        // more after the stroke before it, and the window after it keeps kLeastCrowdedKept or
        // more of the magnitude before: a plucked comb's own second click, some 50 to 70 ms
        // into its note, falls while the note's attack dies away fast.
        constexpr double kLeastCrowdedClickDb = 9.0;
        constexpr double kMostAlreadySoundingAtAClick = 0.55;
        constexpr double kLeastCrowdedAfterSec = 0.07;
        constexpr double kLeastCrowdedKept = 0.45;
    } // namespace

    void splitRingingNotesAtClearStrikesInside (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                                double sampleRate, double tempo, double startBeat, double minNoteSec)
    {
        if (notes.empty() || !canReadTake (samples, count, sampleRate, tempo))
            return;
        const NoteClock clock (tempo, startBeat);
        sortNotesByStart (notes);
        if (const auto voice = voiceRingShapeOf (notes, samples, count, sampleRate, tempo, startBeat);
            !ringsLikeAStruckOne (voice)
            && !(voice.measured && voice.fallDbPerSec >= kLeastSlowRingFallDbPerSec && voice.mostClimbDb <= kMostSlowRingClimbDb
                 && voice.darkeningDb >= kLeastSlowRingDarkeningDb))
            return;
        RisenPitch risen (samples, count, sampleRate);
        risen.ringingVoice = true;
        const StrikeTransients clicks (samples, count, sampleRate);
        const double leastPart = std::max (minNoteSec, kLeastPieceSec);
        const double binHz = sampleRate / (1 << kPitchOrder);
        // The interval over their keys the notes' openings name an upper mode at, or 0: read once,
        // the first time a stroke names a pitch that far over its note.
        double modeRead = -1.0;
        const auto modeOverTheKey = [&]
        {
            if (modeRead >= 0.0)
                return modeRead;
            modeRead = 0.0;
            std::vector<double> over;
            int reads = 0;
            for (const auto& note : notes)
                if (const double hz = risen.at ((int64_t)std::llround ((clock.startOf (note) + kOpeningReadAfterSec) * sampleRate));
                    hz > 0.0)
                {
                    ++reads;
                    if (const double d = midiOfHz (hz) - pitchOf (note); d > kMostLoudStrikeStep)
                        over.push_back (d);
                }
            std::sort (over.begin(), over.end());
            size_t most = 0;
            double interval = 0.0;
            for (size_t i = 0, j = 0; i < over.size(); ++i)
            {
                // over[j..i] lies within twice the spread: its middle read names the interval.
                while (over[i] - over[j] > 2.0 * kModeSpreadSemitones)
                    ++j;
                if (i - j + 1 > most)
                {
                    most = i - j + 1;
                    interval = over[(i + j) / 2];
                }
            }
            if ((int)most >= kLeastModeReads && (double)most >= kLeastModeShare * reads)
                modeRead = interval;
            return modeRead;
        };
        std::vector<ExtractedNote> out;
        out.reserve (notes.size());
        for (size_t n = 0; n < notes.size(); ++n)
        {
            const auto& note = notes[n];
            const double t0 = clock.startOf (note), t1 = t0 + clock.lengthOf (note);
            const double nextStart = n + 1 < notes.size() ? clock.startOf (notes[n + 1])
                                                          : std::numeric_limits<double>::max();
            const double first = t0 + kClearOfAStartSec, last = std::min (t1 - leastPart, nextStart - kClearOfAStartSec);
            const bool nextClose = n + 1 < notes.size() && nextStart - t1 <= kNearANoteSec;
            const double lastNearTheNext = nextClose ? nextStart - leastPart : last;
            const double lastLoud = std::min (t1, nextStart - kClearOfAStartSec);
            if (std::max ({last, lastNearTheNext, lastLoud}) <= first)
            {
                out.push_back (note);
                continue;
            }
            auto strokes = last > first ? clicks.strokes (first, last, kLeastClearClickDb, kLeastStrokeApartSec) : std::vector<double>();
            const size_t clearOfTheNext = strokes.size();
            if (lastNearTheNext > std::max (first, last))
                for (const double at : clicks.strokes (std::max (first, last), lastNearTheNext, kLeastClickNearTheNextDb, kLeastStrokeApartSec))
                    if (strokes.empty() || at - strokes.back() >= kLeastStrokeApartSec)
                        strokes.push_back (at);
            // And the loud clicks in the note's last moments the ranges above leave.
            const double lastLooked = strokes.empty() ? first : strokes.back();
            const size_t beforeTheEnd = strokes.size();
            if (lastLoud > std::max ({first, last, lastNearTheNext}))
                for (const double at : clicks.strokes (std::max ({first, last, lastNearTheNext}), lastLoud, kLeastLoudClickDb, kLeastStrokeApartSec))
                    if (strokes.empty() || at - lastLooked >= kLeastStrokeApartSec)
                        strokes.push_back (at);
            // Whether stroke i's click is loud, read only where a leap asks.
            const auto loud = [&] (size_t i)
            { return i >= beforeTheEnd || clicks.mostRiseIn (strokes[i] - kClickReachSec, strokes[i] + kClickReachSec) >= kLeastLoudClickDb; };
            const double nextMidi = n + 1 < notes.size() ? pitchOf (notes[n + 1]) : 0.0;
            ExtractedNote rest = note;
            double restMidi = pitchOf (note);
            double lastStrokeAt = t0;
            for (size_t i = 0; i < strokes.size(); ++i)
            {
                const double at = strokes[i];
                const double strokeBefore = lastStrokeAt;
                const double hz = risen.at ((int64_t)std::llround (at * sampleRate), (int64_t)std::llround (strokeBefore * sampleRate));
                lastStrokeAt = at;
                if (!(hz > 0.0))
                    continue;
                double midi = midiOfHz (hz);
                if (midi - restMidi > kMostLoudStrikeStep)
                {
                    // Reading the openings the first time replaces the stroke's windows: it is read again.
                    const bool firstTime = modeRead < 0.0;
                    const double mode = modeOverTheKey();
                    if (firstTime)
                        risen.at ((int64_t)std::llround (at * sampleRate), (int64_t)std::llround (strokeBefore * sampleRate));
                    if (const double under = midi - mode; mode > 0.0 && std::abs (under - restMidi) <= kMostClearStrikeStep)
                        midi = under;
                }
                const double step = midi - restMidi;
                const bool nearTheNext = i >= clearOfTheNext && i < beforeTheEnd, atTheEnd = i >= beforeTheEnd;
                if ((nearTheNext || atTheEnd) && std::abs (midi - nextMidi) < kLeastStrikeStep)
                    continue;
                const bool leaps = std::abs (step) > kMostClearStrikeStep && hzOfMidi (restMidi + 1.0) - hzOfMidi (restMidi) >= binHz && loud (i);
                if (std::abs (step) < kLeastStrikeStep || std::abs (step) > (leaps ? kMostLoudStrikeStep : kMostClearStrikeStep)
                    || (std::abs (step - std::round (step)) > kMostStepOffKey && std::abs (midi - std::round (midi)) > kMostNamedOffKey)
                    || risen.alreadySounding (kSoundedShare) > kMostAlreadySoundingAtAClick)
                    continue;
                if (risen.alreadySounding (kSoundedShare) > kMostAlreadySounding
                    && (std::abs (midi - std::round (midi)) > kMostNamedOffKey
                        || clicks.mostRiseIn (at - kClickReachSec, at + kClickReachSec) < kLeastCrowdedClickDb
                        || at - strokeBefore < kLeastCrowdedAfterSec || !risen.soundHolds (kLeastCrowdedKept)))
                    continue;
                if (nearTheNext)
                    rest.lengthBeats = std::max (rest.lengthBeats, clock.beatAt (nextStart) - rest.startBeat);
                if (atTheEnd)
                    rest.lengthBeats = std::max (rest.lengthBeats, clock.beatAt (std::min (nextStart, at + kLoudPieceSec)) - rest.startBeat);
                auto [before, after] = splitExtractedNote (rest, clock.beatAt (at));
                moveNoteToPitch (after, midi, restMidi);
                out.push_back (std::move (before));
                rest = std::move (after);
                restMidi = midi;
            }
            out.push_back (std::move (rest));
        }
        notes = std::move (out);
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
        // kThirdLow and kThirdHigh times S (see above), each a peak of kBellPartialShare of the
        // strongest or more, as is the hum; the hum's octave and the strike note itself must not be
        // such peaks (a harmonic tone, a choir's chord). A lower share takes a run's neighbours for
        // a bell.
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
        if (notes.empty() || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        const int size = 1 << kBellOrder;
        FrameFft fft (kBellOrder);
        const auto window = hannWindow (size);
        std::vector<float> buffer ((size_t)size * 2), mag ((size_t)size / 2 + 1);
        const double binHz = sampleRate / size;
        std::vector<Peak> peaks;
        const bool voiceRings = voiceRingsLikeAStruckOne (notes, samples, count, sampleRate, tempoBpm, startBeat);
        for (auto& note : notes)
        {
            const auto a = (int64_t)std::llround (clock.startOf (note) * sampleRate);
            const auto b = std::min (count, a + (int64_t)std::llround (clock.lengthOf (note) * sampleRate));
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
            const double read = pitchOf (note);
            const double readHz = 440.0 * std::pow (2.0, (read - 69.0) / 12.0);
            const auto peakAt = [&peaks] (double hz)
            { return strongestPeakIn (peaks, hz * (1.0 - kOctaveTolerance), hz * (1.0 + kOctaveTolerance)); };
            const auto own = peakAt (readHz);
            if (own.level <= 0.0f)
                continue;
            // The read is a ringing bell's second partial: its octave (the fourth) sounds at least
            // as loud, and the flat third between them sounds; the strike note under it and the
            // read's own third harmonic do not (a harmonic tone read at its fundamental).
            if (const auto octave = peakAt (2.0 * readHz); octave.level > 0.0f)
            {
                if (voiceRings && octave.level >= own.level && peakAt (0.5 * readHz).level <= 0.0f
                    && peakAt (3.0 * readHz).level <= 0.0f
                    && strongestPeakIn (peaks, 0.5 * kThirdLow * readHz, 0.5 * kThirdHigh * readHz).level > 0.0f)
                    moveNoteToPitch (note, read - 12.0, read);
                continue;
            }
            // Otherwise the read may be the bell's hum: it sounds, its octave does not (no harmonic
            // tone's fundamental).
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
    namespace
    {
        // Late in the list, a ringing voice's fast run still holds keys the frames lost: a soft
        // stroke adds little to the ring it falls under, so its share of new magnitude stays under
        // what the passes before ask for, yet it stands far over the flux's floor about it, where a
        // ring that only decays adds nothing. In a gap of kLeastSoftGapSec or more between two notes
        // found (the sound going on through it), a stroke holds kSoftStrokeShare or more and
        // kSoftOverTheFloor times the median flux from the note's start to the next note's; inside
        // the note (short of kIntoTheEndBeforeSec from its end, where the frames run the last key on
        // into the next one's attack) kInsideStrokeShare and kInsideOverTheFloor, the note's own
        // ring beating under it. Lower shares or floors take a ring's beats and a release's noise
        // for strokes; higher ones leave the softest strokes of a run.
        constexpr double kLeastSoftGapSec = 0.08;
        constexpr double kSoftStrokeShare = 0.02, kSoftOverTheFloor = 3.0;
        constexpr double kInsideStrokeShare = 0.04, kInsideOverTheFloor = 6.0;
        constexpr double kIntoTheEndBeforeSec = 0.03;
        // Only a note this short (seconds) is searched inside: a run's. A longer one is a held key
        // whose ring's partials beat, or a bell's upper modes, which name other keys.
        constexpr double kLongestRunNoteSec = 0.5;
        // The new partials name a key on the voice's tuning (within kMostStepOffKey), a run's step
        // from the note before (kLeastStrikeStep to kMostRunStep semitones) and not the next note's
        // key (that note's own attack showing early, or a key-up just before it).
        constexpr double kMostRunStep = 7.5;
        // Where the new partials name a key beyond a run's step over the note, the lowest new partial
        // within it still names the key struck where it rose to kLeastOwnPartialShare of the
        // strongest, sounded under kMostOwnPartialBefore of its new level before and lies within
        // kMostNamedOffKey of a key: lower shares take a bar's weak partials or a ringing
        // neighbour's beats for the key, a looser key a drum's off-key modes.
        constexpr double kLeastOwnPartialShare = 0.3, kMostOwnPartialBefore = 0.2;
    } // namespace

    void addSoftRunStrokesTheFramesLost (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                         double sampleRate, double tempo, double startBeat, double minNoteSec)
    {
        if (notes.size() < 2 || !canReadTake (samples, count, sampleRate, tempo))
            return;
        const NoteClock clock (tempo, startBeat);
        sortNotesByStart (notes);
        // The notes worth a look inside or after.
        std::vector<size_t> looked;
        for (size_t n = 0; n + 1 < notes.size(); ++n)
        {
            const double start = clock.startOf (notes[n]), length = clock.lengthOf (notes[n]);
            const double next = clock.startOf (notes[n + 1]);
            if (length <= kLongestRunNoteSec || next - start - length >= kLeastSoftGapSec)
                looked.push_back (n);
        }
        if (looked.empty() || !voiceRingsLikeAStruckOne (notes, samples, count, sampleRate, tempo, startBeat))
            return;
        StrokeFlux scanner (samples, count, sampleRate);
        if (!scanner.usable)
            return;
        RisenPitch risen (samples, count, sampleRate);
        risen.ringingVoice = true;
        // The voice's tuning: the median of its notes' pitches off the nearest key.
        std::vector<double> offKey;
        for (const auto& note : notes)
            offKey.push_back (pitchOf (note) - std::round (pitchOf (note)));
        std::nth_element (offKey.begin(), offKey.begin() + (std::ptrdiff_t)(offKey.size() / 2), offKey.end());
        const double tuning = offKey[offKey.size() / 2];
        std::vector<ExtractedNote> added;
        std::vector<std::pair<size_t, double>> cuts;
        std::vector<double> sorted;
        for (const size_t n : looked)
        {
            const auto& last = notes[n];
            const double lastStart = clock.startOf (last);
            const double lastEnd = lastStart + clock.lengthOf (last);
            const double nextStart = clock.startOf (notes[n + 1]);
            const bool inside = lastEnd - lastStart <= kLongestRunNoteSec, gap = nextStart - lastEnd >= kLeastSoftGapSec;
            const double first = inside ? lastStart + kNearANoteSec : std::max (lastStart + kNearANoteSec, lastEnd - kIntoTheEndBeforeSec);
            const double final = gap ? nextStart - kNearANoteSec : std::min (nextStart, lastEnd) - kIntoTheEndBeforeSec;
            if (final <= first)
                continue;
            scanner.scan (first, final);
            sorted.clear();
            for (size_t i = 0; i < scanner.flux.size(); ++i)
                if (scanner.times[i] >= first && scanner.times[i] <= final)
                    sorted.push_back (scanner.flux[i]);
            if (sorted.empty())
                continue;
            std::nth_element (sorted.begin(), sorted.begin() + (std::ptrdiff_t)(sorted.size() / 2), sorted.end());
            const double floorFlux = sorted[sorted.size() / 2];
            const double gapShare = std::max (kSoftStrokeShare, kSoftOverTheFloor * floorFlux);
            const double insideShare = std::max (kInsideStrokeShare, kInsideOverTheFloor * floorFlux);
            const auto fluxAt = [&scanner] (double t)
            {
                const auto i = (size_t)(std::lower_bound (scanner.times.begin(), scanner.times.end(), t) - scanner.times.begin());
                return i < scanner.flux.size() ? scanner.flux[i] : 0.0;
            };
            const auto strokes = scanner.strokes (first, final, std::min (gapShare, insideShare));
            double restKey = std::round (pitchOf (last) - tuning), lastStrokeAt = lastStart;
            const double nextKey = std::round (pitchOf (notes[n + 1]) - tuning);
            for (size_t s = 0; s < strokes.size(); ++s)
            {
                const double t0 = strokes[s], t1 = s + 1 < strokes.size() ? strokes[s + 1] : nextStart;
                const bool underTheNote = t0 < lastEnd - kIntoTheEndBeforeSec;
                if (fluxAt (t0) < (underTheNote ? insideShare : gapShare))
                    continue;
                const double hz = risen.at ((int64_t)std::llround (t0 * sampleRate), (int64_t)std::llround (lastStrokeAt * sampleRate));
                lastStrokeAt = t0;
                if (!(hz > 0.0) || t1 - t0 < minNoteSec)
                    continue;
                double midi = midiOfHz (hz) - tuning, key = std::round (midi), step = key - restKey;
                // A bar's partials stand at no harmonic series: its strongest new one, an upper
                // mode, can name a key far over the run. Its own fundamental, new and strong among
                // them within a run's step, names the key struck.
                if (step > kMostRunStep)
                    if (const double own = risen.newPartialIn (hzOfMidi (restKey + tuning - kMostRunStep), hzOfMidi (restKey + tuning + kMostRunStep),
                                                               kLeastOwnPartialShare, kMostOwnPartialBefore); own > 0.0)
                        if (const double ownMidi = midiOfHz (own) - tuning; std::abs (ownMidi - std::round (ownMidi)) <= kMostNamedOffKey)
                        {
                            midi = ownMidi;
                            key = std::round (midi);
                            step = key - restKey;
                        }
                if (std::abs (step) < kLeastStrikeStep || std::abs (step) > kMostRunStep || std::abs (midi - key) > kMostStepOffKey
                    || key == nextKey || risen.alreadySounding (kSoundedShare) > kMostAlreadySounding
                    || !risen.soundHolds (kLeastKeptAtAnEnd))
                    continue;
                if (t0 < lastEnd)
                    cuts.push_back ({n, t0});
                added.push_back (
                    steadyNote ((int)key, tuning * 100.0, t0, t1, startBeat, clock.secondsPerBeat, last.velocity));
                restKey = key;
            }
        }
        if (added.empty())
            return;
        for (const auto& [n, at] : cuts)
            notes[n].lengthBeats = std::min (notes[n].lengthBeats, clock.beatAt (at) - notes[n].startBeat);
        mergeNotesByStart (notes, added);
    }
} // namespace quillotone::extract
