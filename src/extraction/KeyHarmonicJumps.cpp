#include "extraction/KeyHarmonicJumps.h"

#include "extraction/AttackReplay.h"
#include "extraction/HalfSizeSpectrum.h"
#include "extraction/HarmonicSum.h"
#include "extraction/MidiPitch.h"
#include "extraction/NotePitchSalience.h"
#include "extraction/StruckVoice.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

namespace quillotone::extract
{
    namespace
    {
        // The voices looked at: a plucked string's ring falls steadily (kLeastFallDbPerSec to
        // kMostFallDbPerSec, climbing back no more than kMostClimbDb) and hardly darkens (at most
        // kMostDarkeningDb). A held voice's level holds or swells; a bar that dies faster, or a
        // slapped or struck voice that darkens more, rings with a click or inharmonic modes that
        // lift the other keys' bins without a note. A wider band takes a piano's long ring and a
        // slap bass's fast run, whose new keys the bins cannot tell apart, for plucks.
        constexpr double kLeastFallDbPerSec = 20.0, kMostFallDbPerSec = 60.0, kMostClimbDb = 0.5, kMostDarkeningDb = 4.0;
        // Windows of 2^kOrder samples (about 43 ms at 48 kHz, 23 Hz a bin), kHopSec apart: a
        // semitone's upper harmonics part from the ringing key's, and a leap shows within a few
        // hops. Longer windows smear the leap over more hops than a fast run's note lasts.
        constexpr int kOrder = 11;
        constexpr double kHopSec = 0.005;
        // A key's level: the strongest bin at each of its first harmonics below 6 kHz, their
        // powers summed, leaving out those within kClearShare of their frequency (or kClearBins
        // bins) of one of the ringing key's, which its ring lifts. A key with fewer than
        // kLeastClearHarmonics clear of it (an octave, a fifth) is not looked at: the ring's own
        // beating lifts a single bin as much as a pluck does.
        constexpr HarmonicSumShape kShape {8, 0.02, 6000.0};
        constexpr double kClearShare = 0.03, kClearBins = 1.5;
        constexpr int kLeastClearHarmonics = 2;
        // The keys looked at lie up to a run's step (semitones) either side of the note's.
        constexpr int kMostStep = 7;
        // The leap is looked for from this long (seconds) after the note's start (its own attack
        // lifts every key) to where the frames after it would reach the next note's attack, and
        // no later than kLatestLeapSec into the note: by then the ring has fallen so far that its
        // partials' flicker stands as high over it as a soft pluck.
        constexpr double kClearOfTheStartSec = 0.05;
        constexpr double kClearOfTheNextSec = 0.06;
        constexpr double kLatestLeapSec = 0.75;
        // The ringing key's harmonics hold at least this share (dB) of the frame's power before
        // the leap: where they hold less the sound is no single harmonic ring, and the other
        // keys' bins read its other partials.
        constexpr double kLeastOwnShareDb = -6.0;
        // The level before the leap: the loudest of the frames kBeforeFrom to kBeforeTo hops
        // before; after it, the loudest kAfterFrom to kAfterTo hops after. The window's length
        // spreads a sharp pluck over the hops between.
        constexpr int kBeforeFrom = 8, kBeforeTo = 4, kAfterFrom = 4, kAfterTo = 8;
        // A pluck: the key's level climbs kLeastLeapDb or more from before to after, kLeastSteepDb
        // of it within two hops somewhere between (a ring's beats and a swell climb over many
        // hops); each of its clear harmonics climbs, kLeastRisenHarmonics of them by
        // kLeastHarmonicRiseDb or more (one bin's flicker is noise, a plucked string lifts all of
        // its partials at once). Lower takes a guitar's chorus sweeping its partials through the
        // neighbouring key's bins for plucks.
        constexpr double kLeastLeapDb = 6.0, kLeastSteepDb = 8.0, kLeastHarmonicRiseDb = 10.0;
        constexpr int kLeastRisenHarmonics = 2;
        // The new key reaches within kMostUnderTheRingDb of the ringing key's level: quieter, it
        // is a partial's flicker under a loud ring, not a note.
        constexpr double kMostUnderTheRingDb = 15.0;
        // The ringing key goes on decaying: it climbs no more than kMostOwnClimbDb, and the
        // whole spectrum no more than kMostLevelClimbDb. More is a stroke the attack passes cut
        // at, or a restrike of the ringing key itself.
        constexpr double kMostOwnClimbDb = 2.0, kMostLevelClimbDb = 4.0;
        // Where the note lasts long enough to tell, the new key still sounds kHeldFrom to
        // kHeldTo hops after the leap within kMostFallAfterDb of its level just after it: a
        // beat's bump falls back.
        constexpr double kMostFallAfterDb = 6.0;
        constexpr int kHeldFrom = 12, kHeldTo = 16;
        // Leaps of more keys than this at one moment (within kOneMomentHops) are a broadband
        // stroke, which the click passes read; its key is not told by one key's harmonics.
        constexpr int kMostKeysAtOnce = 2;
        constexpr int kOneMomentHops = 4;
        // The leapt key is only where the pluck lies: a key whose harmonics coincide with the new
        // note's upper ones leaps too, and a low key's semitone shares the short windows' bins.
        // What rose is read again over windows of 2^kRiseOrder samples (about 12 Hz a bin) just
        // before and after the cut, and the key within kRiseReach semitones of the note's (its
        // octave left out: the ring's own even harmonics) whose harmonics rose most names it,
        // unless the leapt key's rose kKeptLeapShare of that or more. A higher share takes a new
        // key's fifth or a neighbour's leap for it.
        constexpr int kRiseOrder = 12;
        constexpr int kRiseReach = 11;
        constexpr HarmonicSumShape kRiseShape {8, 0.02, 6000.0};
        constexpr float kKeptLeapShare = 0.5f;

        struct Leap
        {
            int frame, key;
            double risenShare, overTheRing;
        };
    } // namespace

    void splitRingingNotesWhereAnotherKeysHarmonicsLeapIn (std::vector<ExtractedNote>& notes, const float* samples,
                                                           int64_t count, double sampleRate, double tempoBpm,
                                                           double startBeat, double minNoteSec)
    {
        if (notes.empty() || samples == nullptr || count <= 0 || !(sampleRate > 0.0) || !(tempoBpm > 0.0))
            return;
        const double secondsPerBeat = 60.0 / tempoBpm;
        if (const auto voice = voiceRingShapeOf (notes, samples, count, sampleRate, tempoBpm, startBeat);
            !voice.measured || voice.fallDbPerSec < kLeastFallDbPerSec || voice.fallDbPerSec > kMostFallDbPerSec
            || voice.mostClimbDb > kMostClimbDb || voice.darkeningDb > kMostDarkeningDb)
            return;
        auto [size, spectrum, window, binHz] = hannFrames (kOrder, sampleRate);
        auto wide = hannFrames (kRiseOrder, sampleRate);
        std::vector<float> wideBefore ((size_t)wide.size / 2 + 1), risen ((size_t)wide.size / 2 + 1);
        constexpr int keys = 2 * kMostStep + 1, own = kMostStep, H = kShape.harmonics;
        int lo[keys][H], hi[keys][H], spans[keys];
        // Per frame: each key's level (dB), each of its clear harmonics' (dB), and the whole
        // spectrum's.
        std::vector<float> level, harmonic, total;
        std::vector<Leap> leaps;
        std::vector<ExtractedNote> out;
        out.reserve (notes.size());
        for (size_t n = 0; n < notes.size(); ++n)
        {
            const auto& note = notes[n];
            const double t0 = (note.startBeat - startBeat) * secondsPerBeat, t1 = t0 + note.lengthBeats * secondsPerBeat;
            const double nextStart = n + 1 < notes.size() ? (notes[n + 1].startBeat - startBeat) * secondsPerBeat
                                                          : std::numeric_limits<double>::max();
            const double end = std::min (t1, nextStart);
            const double a = t0 + kClearOfTheStartSec;
            const double b = std::min ({end - std::max (minNoteSec, kClearOfTheNextSec), nextStart - kClearOfTheNextSec,
                                        t0 + kLatestLeapSec});
            if (b <= a)
            {
                out.push_back (note);
                continue;
            }
            const double pitch = pitchOf (note), ownHz = hzOfMidi (pitch);
            for (int i = 0; i < keys; ++i)
                spans[i] = i == own ? innerHarmonicBinSpans (ownHz, binHz, size, kShape, true, lo[i], hi[i])
                                    : innerHarmonicBinSpansClearOf (hzOfMidi (pitch + i - own), ownHz, binHz, size, kShape,
                                                                    kClearShare, kClearBins, lo[i], hi[i]);
            // Frame f lies (first + f) hops from the note's start; the last frames reach as far
            // as the note sounds alone, for the held test.
            const int first = (int)std::floor ((a - t0) / kHopSec) - kBeforeFrom;
            const int lastLeap = (int)std::ceil ((b - t0) / kHopSec);
            const int last = std::max (lastLeap + kAfterTo,
                                       std::min (lastLeap + kHeldTo, (int)std::floor ((end - 0.5 * size / sampleRate - t0) / kHopSec)));
            const int frames = last - first + 1;
            level.assign ((size_t)(frames * keys), -300.0f);
            harmonic.assign ((size_t)(frames * keys * H), -300.0f);
            total.assign ((size_t)frames, 0.0f);
            for (int f = 0; f < frames; ++f)
            {
                const double t = t0 + (first + f) * kHopSec;
                spectrum.transform (window, samples, count, (int64_t)std::llround (t * sampleRate) - size / 2);
                double all = 0.0;
                for (int k = 2; k < size / 2; ++k)
                {
                    const double m = spectrum.magnitude (k);
                    all += m * m;
                }
                total[(size_t)f] = (float)(10.0 * std::log10 (all + 1e-20));
                for (int i = 0; i < keys; ++i)
                {
                    if (spans[i] < (i == own ? 1 : kLeastClearHarmonics))
                        continue;
                    float power = 0.0f;
                    for (int h = 0; h < spans[i]; ++h)
                    {
                        float top = 0.0f;
                        for (int k = lo[i][h]; k <= hi[i][h]; ++k)
                            top = std::max (top, spectrum.magnitude (k));
                        power += top * top;
                        harmonic[(size_t)((f * keys + i) * H + h)] = 20.0f * std::log10 (top + 1e-10f);
                    }
                    level[(size_t)(f * keys + i)] = 10.0f * std::log10 (power + 1e-20f);
                }
            }
            const auto at = [&] (int f, int i) { return level[(size_t)(f * keys + i)]; };
            const auto loudestOf = [] (int from, int to, auto&& read)
            {
                float top = -1e30f;
                for (int g = from; g <= to; ++g)
                    top = std::max (top, read (g));
                return top;
            };
            const auto meanOf = [] (int from, int to, auto&& read)
            {
                float sum = 0.0f;
                for (int g = from; g <= to; ++g)
                    sum += read (g);
                return sum / (float)(to - from + 1);
            };
            const auto climbOf = [&] (int f, int i)
            {
                const auto key = [&] (int g) { return at (g, i); };
                return loudestOf (f + kAfterFrom, f + kAfterTo, key) - loudestOf (f - kBeforeFrom, f - kBeforeTo, key);
            };
            // Whether key i leaps in at frame f, and how clearly.
            const auto leapAt = [&] (int f, int i, Leap& leap)
            {
                const auto key = [&] (int g) { return at (g, i); };
                const auto ownKey = [&] (int g) { return at (g, own); };
                const auto whole = [&] (int g) { return total[(size_t)g]; };
                const float ownBefore = meanOf (f - kBeforeFrom, f - kBeforeTo, ownKey);
                const float ownAfter = meanOf (f + kAfterFrom, f + kAfterTo, ownKey);
                const float after = loudestOf (f + kAfterFrom, f + kAfterTo, key);
                if (ownBefore - meanOf (f - kBeforeFrom, f - kBeforeTo, whole) < kLeastOwnShareDb
                    || climbOf (f, i) < kLeastLeapDb || after - ownAfter < -kMostUnderTheRingDb
                    || ownAfter - ownBefore > kMostOwnClimbDb
                    || meanOf (f + kAfterFrom, f + kAfterTo, whole) - meanOf (f - kBeforeFrom, f - kBeforeTo, whole) > kMostLevelClimbDb)
                    return false;
                float steepest = -1e30f;
                for (int g = f - kBeforeTo; g + 2 <= f + kAfterFrom; ++g)
                    steepest = std::max (steepest, at (g + 2, i) - at (g, i));
                if (steepest < kLeastSteepDb)
                    return false;
                int risenHarmonics = 0;
                for (int h = 0; h < spans[i]; ++h)
                {
                    const auto partial = [&] (int g) { return harmonic[(size_t)((g * keys + i) * H + h)]; };
                    const float rise = loudestOf (f + kAfterFrom, f + kAfterTo, partial) - loudestOf (f - kBeforeFrom, f - kBeforeTo, partial);
                    if (rise < 0.0f)
                        return false;
                    risenHarmonics += rise >= kLeastHarmonicRiseDb ? 1 : 0;
                }
                if (risenHarmonics < kLeastRisenHarmonics)
                    return false;
                if (f + kHeldTo < frames && meanOf (f + kHeldFrom, f + kHeldTo, key) - after < -kMostFallAfterDb)
                    return false;
                leap = {f, i, (double)risenHarmonics / spans[i], after - ownAfter};
                return true;
            };
            leaps.clear();
            const int fromFrame = kBeforeFrom, toFrame = std::min (lastLeap - first, frames - 1 - kAfterTo);
            for (int i = 0; i < keys; ++i)
            {
                if (i == own || spans[i] < kLeastClearHarmonics)
                    continue;
                // Each run of frames over which the key climbs far enough is one leap, read where
                // it climbs most.
                int best = -1;
                float bestClimb = 0.0f;
                for (int f = fromFrame; f <= toFrame + 1; ++f)
                {
                    if (const float climb = f <= toFrame ? climbOf (f, i) : -1e30f; climb >= kLeastLeapDb)
                    {
                        if (best < 0 || climb > bestClimb)
                            best = f, bestClimb = climb;
                        continue;
                    }
                    if (Leap leap; best >= 0 && leapAt (best, i, leap))
                        leaps.push_back (leap);
                    best = -1;
                }
            }
            std::sort (leaps.begin(), leaps.end(), [] (const Leap& x, const Leap& y) { return x.frame < y.frame; });
            // The first moment at which few enough keys leap, its key the one whose clear
            // harmonics rose most alike, then the loudest.
            const Leap* chosen = nullptr;
            for (size_t j = 0; j < leaps.size() && chosen == nullptr;)
            {
                size_t e = j;
                while (e < leaps.size() && leaps[e].frame - leaps[j].frame <= kOneMomentHops)
                    ++e;
                if ((int)(e - j) <= kMostKeysAtOnce)
                    chosen = &*std::max_element (leaps.begin() + (std::ptrdiff_t)j, leaps.begin() + (std::ptrdiff_t)e,
                                                 [] (const Leap& x, const Leap& y)
                                                 { return std::tie (x.risenShare, x.overTheRing) < std::tie (y.risenShare, y.overTheRing); });
                j = e;
            }
            if (chosen == nullptr)
            {
                out.push_back (note);
                continue;
            }
            const double cut = t0 + (first + chosen->frame) * kHopSec;
            const auto windowAt = [&] (double centre) { return (int64_t)std::llround (centre * sampleRate) - wide.size / 2; };
            const double halfWide = 0.5 * wide.size / sampleRate;
            wide.spectrum.magnitudesOf (wide.window, samples, count, windowAt (cut - halfWide), wideBefore);
            wide.spectrum.magnitudesOf (wide.window, samples, count, windowAt (cut + halfWide), risen);
            for (size_t k = 0; k < risen.size(); ++k)
                risen[k] = std::max (0.0f, risen[k] - wideBefore[k]);
            const auto risenSum = [&] (int step)
            { return harmonicSumOf ([&] (int k) { return risen[(size_t)k]; }, pitch + step, wide.binHz, wide.size, kRiseShape); };
            int step = chosen->key - own;
            float most = -1.0f;
            int mostStep = step;
            for (int d = -kRiseReach; d <= kRiseReach; ++d)
                if (const float sum = d != 0 ? risenSum (d) : -1.0f; sum > most)
                    most = sum, mostStep = d;
            if (risenSum (step) < kKeptLeapShare * most)
                step = mostStep;
            auto [before, after] = splitExtractedNote (note, startBeat + cut / secondsPerBeat);
            moveNoteToPitch (after, pitch + step, pitch);
            out.push_back (std::move (before));
            out.push_back (std::move (after));
        }
        notes = std::move (out);
    }
} // namespace quillotone::extract
