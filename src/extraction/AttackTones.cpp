#include "extraction/AttackTones.h"

#include "extraction/AddedNotes.h"
#include "extraction/FrameFft.h"
#include "extraction/MidiPitch.h"
#include "extraction/NoteClock.h"
#include "extraction/StrikeTransients.h"

#include <algorithm>
#include <cmath>

namespace quillotone::extract
{
    namespace
    {
        // Gaps between the notes found shorter than this (seconds) hold no note of their own.
        constexpr double kLeastGapSec = 0.07;
        // The level: mean square over windows of kLevelWindowSec every kLevelHopSec, in dB.
        constexpr double kLevelWindowSec = 0.005, kLevelHopSec = 0.0025;
        // An attack: a burst across the upper band, its bins rising a median of kLeastBurstRiseDb
        // or more over their trend. Level rises alone are no attack: a low ring's beating and a
        // decaying tail swing by more than that over a few milliseconds. Higher leaves soft run
        // notes; lower takes a ring's flutter for bursts.
        constexpr double kLeastBurstRiseDb = 4.0;
        // Attacks closer than this (seconds) are one.
        constexpr double kLeastAttacksApartSec = 0.05;
        // An attack this close (seconds) before a note found is that note's own.
        constexpr double kNearANoteSec = 0.05;
        // A tone quieter than this (dB under the loudest window of the take) is a ring dying out
        // or room noise, no note. Lower takes the beating tail of a low ring for notes.
        constexpr double kQuietDb = 35.0;
        // The tone is read from kToneAfterSec after the attack (past its burst), in windows of
        // kToneWindowSec kToneStepSec apart, while they end before the next attack; at least
        // kLeastReads of them must be periodic and agree with the last within
        // kMostSpreadSemitones (a burst's noise reads no steady period).
        constexpr double kToneAfterSec = 0.02, kToneWindowSec = 0.02, kToneStepSec = 0.01;
        constexpr int kMostReads = 4, kLeastReads = 2;
        constexpr double kMostSpreadSemitones = 0.6;
        // A read is periodic where the cumulative mean normalised difference (YIN) falls under
        // kMostDifference; of the dips within kNearlyBest of the deepest, the shortest period is
        // taken (a deeper dip at twice the period is the same tone). Higher takes the noise of a
        // burst for a tone; lower leaves a slapped string, whose tone beats against its noise.
        constexpr double kMostDifference = 0.45, kNearlyBest = 0.1;
        constexpr double kLowestHz = 38.0, kHighestHz = 2000.0;
        // The attack's level rise: mean square over kRiseSpanSec after it against as long before.
        // Lower takes clicks over a ring going on for notes; higher leaves notes that start out of
        // a louder one's decay. On the train melodies this and the two guards below left 33 new
        // right notes against 4 wrong ones, where without them 64 stood against 87.
        constexpr double kRiseSpanSec = 0.02, kLeastLevelRiseDb = 0.5, kMostLevelRiseDb = 20.0;
        // Semitones from the next note found at which a read is no line's next key.
        constexpr double kMostStepToTheNext = 12.0;
        // The share of the tone's power within reach of its harmonics, under which the voice is
        // inharmonic. Bells and bars read 0.3 to 0.6, plucked and slapped strings 0.75 and over.
        constexpr double kLeastHarmonicShare = 0.7;
        // A note with no attack after it ends where its level falls this far (dB) under its peak.
        constexpr double kDiedAwayDb = 25.0;

        struct Read
        {
            double midi = 0.0;
            double difference = 1.0;
        };

        // YIN over the window of w samples at from: the tone's pitch (fractional MIDI), or a
        // difference of 1 where none is periodic enough.
        Read yinRead (const float* samples, int64_t count, double sampleRate, int64_t from, int w, std::vector<double>& d)
        {
            const int tauMin = std::max (2, (int)std::floor (sampleRate / kHighestHz));
            const int tauMax = (int)std::ceil (sampleRate / kLowestHz);
            if (from < 0 || from + w + tauMax + 1 >= count)
                return {};
            d.assign ((size_t)tauMax + 2, 0.0);
            const float* x = samples + from;
            for (int tau = 1; tau <= tauMax + 1; ++tau)
            {
                double s = 0.0;
                for (int i = 0; i < w; ++i)
                {
                    const double e = (double)x[i] - (double)x[i + tau];
                    s += e * e;
                }
                d[(size_t)tau] = s;
            }
            // Cumulative mean normalised.
            double running = 0.0;
            d[0] = 1.0;
            for (int tau = 1; tau <= tauMax + 1; ++tau)
            {
                running += d[(size_t)tau];
                d[(size_t)tau] = running > 0.0 ? d[(size_t)tau] * tau / running : 1.0;
            }
            double deepest = 1.0;
            for (int tau = tauMin; tau <= tauMax; ++tau)
                deepest = std::min (deepest, d[(size_t)tau]);
            if (!(deepest < kMostDifference))
                return {};
            for (int tau = tauMin; tau <= tauMax; ++tau)
            {
                const double v = d[(size_t)tau];
                if (v <= deepest + kNearlyBest && v < kMostDifference && v <= d[(size_t)tau - 1] && v <= d[(size_t)tau + 1])
                {
                    const double l = d[(size_t)tau - 1], r = d[(size_t)tau + 1], den = l - 2.0 * v + r;
                    const double offset = std::abs (den) > 1e-12 ? std::clamp (0.5 * (l - r) / den, -0.5, 0.5) : 0.0;
                    return {midiOfHz (sampleRate / (tau + offset)), v};
                }
            }
            return {};
        }
        // The tone's spectrum: up to 2^kSpectrumReadOrder samples from the first read, windowed and
        // zero-padded to 2^kSpectrumOrder. A read at twice the tone's period (a subharmonic) has
        // partials only at its even harmonics; a real tone, however weak its fundamental, sounds
        // its third and fifth too. Where the odd harmonics (of the first kHarmonics) hold less than
        // kLeastOddShare of the harmonics' magnitude, the read goes up an octave. A short window's
        // wide lobes let every harmonic's reach take in some of the partials beside it, so a real
        // tone shows about half; higher moves tones whose odd partials are weak up.
        constexpr int kSpectrumOrder = 13, kSpectrumReadOrder = 11, kHarmonics = 8;
        constexpr double kLeastOddShare = 0.4, kHarmonicReach = 0.03;
        // The harmonic share looks at the first kPowerHarmonics harmonics, each within the larger
        // of kHarmonicReach and kLobeBins of the short window's bins (its partials' lobes).
        constexpr double kLobeBins = 1.0;
        constexpr int kPowerHarmonics = 16;

        double oddShare (FrameFft& fft, std::vector<float>& buffer, const float* samples, int64_t count, double sampleRate,
                         int64_t from, int64_t to, double hz, double* harmonicShare = nullptr)
        {
            const int size = 1 << kSpectrumOrder;
            const auto length = (int)std::clamp<int64_t> (to - from, 16, (int64_t)1 << kSpectrumReadOrder);
            buffer.assign ((size_t)size * 2, 0.0f);
            for (int i = 0; i < length; ++i)
            {
                const int64_t j = from + i;
                const double w = 0.5 - 0.5 * std::cos (2.0 * 3.14159265358979323846 * (i + 0.5) / length);
                buffer[(size_t)i] = j >= 0 && j < count ? (float)(samples[j] * w) : 0.0f;
            }
            fft.performFrequencyOnlyForwardTransform (buffer.data(), true);
            const double binHz = sampleRate / size;
            double odd = 0.0, all = 0.0;
            for (int h = 1; h <= kHarmonics; ++h)
            {
                const double f = h * hz;
                const int lo = std::max (1, (int)std::floor (f * (1.0 - kHarmonicReach) / binHz));
                const int hi = std::min (size / 2, (int)std::ceil (f * (1.0 + kHarmonicReach) / binHz));
                float most = 0.0f;
                for (int k = lo; k <= hi; ++k)
                    most = std::max (most, buffer[(size_t)k]);
                all += most;
                if (h % 2 == 1)
                    odd += most;
            }
            if (harmonicShare != nullptr)
            {
                // The power within reach of the harmonics (at least a short window's lobe) over
                // all the power from under the fundamental to the last harmonic looked at.
                const double reachHz = std::max (kHarmonicReach * hz, kLobeBins * sampleRate / length);
                double near = 0.0, total = 0.0;
                const int first = std::max (1, (int)std::floor (0.75 * hz / binHz));
                const int last = std::min (size / 2, (int)std::ceil ((kPowerHarmonics + 0.5) * hz / binHz));
                for (int k = first; k <= last; ++k)
                {
                    const double f = k * binHz, p = (double)buffer[(size_t)k] * buffer[(size_t)k];
                    const double h = std::max (1.0, std::round (f / hz));
                    total += p;
                    if (std::abs (f - h * hz) <= reachHz)
                        near += p;
                }
                *harmonicShare = total > 0.0 ? near / total : 0.0;
            }
            return all > 0.0 ? odd / all : 1.0;
        }
        // The level's rise (dB) at frame at: mean square over span frames from it against span before.
        double levelRiseDb (const std::vector<double>& level, size_t at, size_t span)
        {
            double before = 0.0, after = 0.0;
            int nb = 0, na = 0;
            for (size_t f = at >= span ? at - span : 0; f < at; ++f, ++nb)
                before += std::pow (10.0, level[f] / 10.0);
            for (size_t f = at; f < std::min (level.size(), at + span); ++f, ++na)
                after += std::pow (10.0, level[f] / 10.0);
            if (nb == 0 || na == 0)
                return 0.0;
            return 10.0 * std::log10 ((after / na + 1e-20) / (before / nb + 1e-20));
        }
    } // namespace

    void addNotesWhoseToneFollowsANoisyAttack (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                               double sampleRate, double tempoBpm, double startBeat, double minNoteSec)
    {
        if (!canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        sortNotesByStart (notes);
        std::vector<std::pair<double, double>> gaps;
        std::vector<double> nextMidi; // of the note after each gap, or -1000 after the last
        double covered = 0.0;
        for (const auto& n : notes)
        {
            const double t0 = clock.startOf (n);
            if (t0 - covered >= kLeastGapSec)
            {
                gaps.push_back ({covered, t0});
                nextMidi.push_back (n.midiNote + n.centsOffset / 100.0);
            }
            covered = std::max (covered, t0 + clock.lengthOf (n));
        }
        const double total = (double)count / sampleRate;
        if (total - covered >= kLeastGapSec)
        {
            gaps.push_back ({covered, total});
            nextMidi.push_back (-1000.0);
        }
        if (gaps.empty())
            return;

        const StrikeTransients clicks (samples, count, sampleRate);
        // The level over the whole take, for its loudest window.
        const int win = std::max (1, (int)std::lround (kLevelWindowSec * sampleRate));
        const int hop = std::max (1, (int)std::lround (kLevelHopSec * sampleRate));
        const auto frames = (size_t)std::max<int64_t> (0, (count - win) / hop + 1);
        if (frames == 0)
            return;
        std::vector<double> level (frames);
        double loudest = -300.0;
        for (size_t f = 0; f < frames; ++f)
        {
            const float* x = samples + (int64_t)f * hop;
            double s = 0.0;
            for (int i = 0; i < win; ++i)
                s += (double)x[i] * x[i];
            level[f] = 10.0 * std::log10 (s / win + 1e-20);
            loudest = std::max (loudest, level[f]);
        }
        const double floorDb = loudest - kQuietDb;
        // Window centre of frame f, in seconds.
        const auto timeOf = [&] (size_t f) { return ((double)f * hop + 0.5 * win) / sampleRate; };
        const auto frameAt = [&] (double t) { return (size_t)std::clamp<double> (std::floor ((t * sampleRate - 0.5 * win) / hop), 0.0, (double)frames - 1); };

        const int toneWindow = (int)std::lround (kToneWindowSec * sampleRate);
        std::vector<double> scratch;
        FrameFft spectrumFft (kSpectrumOrder);
        std::vector<float> spectrum;
        std::vector<ExtractedNote> added;

        for (size_t g = 0; g < gaps.size(); ++g)
        {
            const auto [g0, g1] = gaps[g];
            // Attacks in the gap, clear of the note after it.
            const auto attacks = clicks.strokes (g0, g1 - kNearANoteSec, kLeastBurstRiseDb, kLeastAttacksApartSec);
            for (size_t a = 0; a < attacks.size(); ++a)
            {
                const double t0 = attacks[a];
                double t1 = a + 1 < attacks.size() ? attacks[a + 1] : g1;
                // The attack adds sound: over the kRiseSpanSec after it the level stands at
                // least kLeastLevelRiseDb over the same span before it (a click on a ring that
                // goes on, or one at a key-up, adds none), but under kMostLevelRiseDb (out of
                // silence the frames voice any steady tone themselves; what they left there is a
                // thump's own body, read low).
                const double rise = levelRiseDb (level, frameAt (t0), (size_t)std::lround (kRiseSpanSec / kLevelHopSec));
                if (rise < kLeastLevelRiseDb || rise >= kMostLevelRiseDb)
                    continue;
                // Reads of the tone after the burst.
                std::vector<double> reads;
                for (int r = 0; r < kMostReads; ++r)
                {
                    const double at = t0 + kToneAfterSec + r * kToneStepSec;
                    if (at + kToneWindowSec > t1)
                        break;
                    const auto read = yinRead (samples, count, sampleRate, (int64_t)std::llround (at * sampleRate), toneWindow, scratch);
                    if (read.difference < 1.0)
                        reads.push_back (read.midi);
                }
                if ((int)reads.size() < kLeastReads)
                    continue;
                // The latest read: a string plucked or slapped hard starts sharp and settles as it
                // decays, and a short note never gets further than this.
                double midi = reads.back();
                int agree = 0;
                for (double m : reads)
                    agree += std::abs (m - midi) <= kMostSpreadSemitones ? 1 : 0;
                if (agree < kLeastReads)
                    continue;
                for (int octave = 0; octave < 2; ++octave)
                {
                    const auto from = (int64_t)std::llround ((t0 + kToneAfterSec) * sampleRate), to = (int64_t)std::llround (t1 * sampleRate);
                    const double share = oddShare (spectrumFft, spectrum, samples, count, sampleRate, from, to, hzOfMidi (midi));
                    if (!(share < kLeastOddShare))
                        break;
                    midi += 12.0;
                }
                double harmonic = 0.0;
                {
                    const auto from = (int64_t)std::llround ((t0 + kToneAfterSec) * sampleRate), to = (int64_t)std::llround (t1 * sampleRate);
                    oddShare (spectrumFft, spectrum, samples, count, sampleRate, from, to, hzOfMidi (midi), &harmonic);
                }
                // The end: the next attack, the gap's end, or where the level has died away.
                double peak = -300.0;
                for (size_t f = frameAt (t0); f < frames && timeOf (f) < t1; ++f)
                {
                    peak = std::max (peak, level[f]);
                    if (level[f] < peak - kDiedAwayDb || level[f] < floorDb)
                    {
                        t1 = timeOf (f);
                        break;
                    }
                }
                if (t1 - t0 < minNoteSec)
                    continue;
                // A tone read more than an octave from the note found after it is a subharmonic or
                // a partial of the burst, not the next key of a line.
                if (nextMidi[g] > 0.0 && std::abs (midi - nextMidi[g]) >= kMostStepToTheNext)
                    continue;
                // A voice whose power lies between its harmonics (a bell, a bar) is left to the
                // struck passes, which read what rose at the stroke.
                if (harmonic < kLeastHarmonicShare)
                    continue;
                const int velocity =
                    velocityOfAttackFrom (samples, count, (int64_t)std::llround (t0 * sampleRate), sampleRate);
                added.push_back (steadyNoteAtPitch (midi, t0, t1, startBeat, clock.secondsPerBeat, velocity));
            }
        }
        if (added.empty())
            return;
        mergeNotesByStart (notes, added);
    }
} // namespace quillotone::extract
