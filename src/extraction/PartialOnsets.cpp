#include "extraction/PartialOnsets.h"

#include "extraction/HarmonicSum.h"
#include "extraction/LevelSteps.h"
#include "extraction/NoteClock.h"
#include "extraction/PitchChangeRefine.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace quillotone::extract
{
    namespace
    {
        // A note this close after the one before (seconds from its end) may have been swelling
        // under that note's release, or, after a short rest, swelling from the rest's quiet so
        // slowly that the pitch frames took it up late (a pad, a bowed or sung ensemble). Longer
        // reaches notes after longer rests, whose attack the level places well enough; shorter
        // leaves slow swells after a rest late.
        constexpr double kNearSec = 0.4;
        // How far back from its placed start a note's rise is looked for: the longest swell of a
        // slow voice. Longer reaches into the note before's own attack (the look-back never
        // passes the note before's start); shorter leaves the slowest swells late.
        constexpr double kLookBackSec = 0.5;
        // The hop of the measurement.
        constexpr double kHopSec = 0.004;
        // The new note's harmonics measured, and how far (a share of the harmonic's frequency) one
        // must lie from every harmonic of the old note to be its own.
        constexpr int kHarmonics = 8;
        constexpr int kOldHarmonics = 16;
        constexpr double kClearShare = 0.025;
        // The window over which a harmonic's energy is measured resolves it from the old note's
        // nearest one (a Hann window's main lobe reaches two bins): longer windows blur the rise,
        // so harmonics that would need more than the longest are left out.
        constexpr double kLongestWindowSec = 0.05;
        constexpr double kShortestWindowSec = 0.01;
        // The new note's own level: its partials' energy at its loudest within this of its placed start.
        constexpr double kOwnLevelSec = 0.12;
        // The swell is where the energy last stood within this (dB) of that level, walking back
        // from the placed start. Larger reaches into the leakage of the old note.
        constexpr double kRiseDb = 18.0;
        // Before the swell the energy must once have stood this far (dB) below the note's level,
        // or the partials were sounding already (the old note shares them, a ring). Larger keeps
        // starts whose partials leak from a detuned or chorused old note late; smaller moves
        // starts of notes whose partials did sound under the old one.
        constexpr double kFloorDb = 21.0;
        // A swell climbs slowly after a first step up from the floor under the old note (the
        // median before the swell): the note begins where the energy last stood within this
        // (dB) of the floor. Larger keeps starts later, in the swell's first climb.
        constexpr double kAboveFloorDb = 6.0;
        // Notes closer than this touch.
        constexpr double kTouchSec = 0.015;
        // A start whose level steps up by this much (dB, span after over span before) is an
        // attack the level placed, not a swell's midst. Lower keeps more starts where they were.
        constexpr double kAttackDb = 3.0;
        constexpr double kAttackSpanSec = 0.01;
        // A start moved by less than this stays where the fine onset pass put it.
        constexpr double kLeastMoveSec = 0.02;
        // Where the new partials stand within kRiseDb of the note's level all the way back, the
        // old note's leakage (a chorus, a detuned layer, the room) keeps them up under it, and
        // the swell shows only as a climb from that raised floor: the note begins where its
        // energy has covered this share (in dB) of the climb from the lowest it stood before the
        // placed start to its level, walked back to the climb's foot. A climb smaller than the
        // next constant is no swell. Chosen on the tune and train melodies: a smaller share
        // moves more starts, and more of them too early.
        constexpr double kClimbShare = 0.5;
        constexpr double kLeastClimbDb = 6.0;
        // The climb's foot: where the energy, walking back, stops falling or comes within this
        // (dB) of the lowest.
        constexpr double kClimbFootDb = 3.0;
        // A walk back that runs into a note the pitch frames never took up (a key a few semitones
        // off, neither this note's nor the one before's, sounding where the start would move)
        // finds that note's leakage, not this note's swell. Such a key is looked for this many
        // semitones either side, over its first harmonics, and where it stands this far (dB)
        // over the note's own key across the span walked back the start stays. Chosen on the
        // train melodies: lower also keeps real swells late, higher lets more of the walks into
        // a missed note through.
        constexpr int kThirdKeyReach = 3;
        constexpr int kThirdKeyHarmonics = 6;
        constexpr double kThirdKeyOverDb = 10.0;
        // Only walks longer than this (seconds) are checked, which also lets the span resolve
        // neighbouring semitones: the key passes later part a shorter one from the missed note,
        // and a short walk into such a key is as often the note's own swell under a semitone's
        // leakage. Chosen on the train melodies.
        constexpr double kThirdKeyLeastWalkSec = 0.15;
        // A walk back of more than kDeepWalkLeastSec that ends where the new partials stood more
        // than kDeepestWalkDb under the note's level, and still stood kDeepMiddleDb under it half-way
        // back to the placed start, found a faint trace out of silence (a leak, a window reaching
        // ahead), not a swell, which climbs through that middle: the note began at its placed
        // start, its attack masked by the old note. Chosen on the choose melodies: lower figures
        // keep more real swells late, higher ones let more of those walks through.
        constexpr double kDeepWalkLeastSec = 0.05;
        constexpr double kDeepestWalkDb = 30.0;
        constexpr double kDeepMiddleDb = 24.0;

        // How strongly a key sounds over [from, from + n): a Hann-weighted single-bin energy at each
        // of its first harmonics, weighted 1/h so a key an octave under does not outweigh it.
        double keyEnergy (const float* x, int64_t from, int64_t n, double sampleRate, double midi)
        {
            const double f0 = 440.0 * std::pow (2.0, (midi - 69.0) / 12.0);
            double sum = 0.0;
            for (int h = 1; h <= kThirdKeyHarmonics; ++h)
            {
                const double f = h * f0;
                if (f >= 0.45 * sampleRate)
                    break;
                const double w = 2.0 * M_PI * f / sampleRate, cw = std::cos (w), sw = std::sin (w);
                const double hw = 2.0 * M_PI / (double)n, chw = std::cos (hw), shw = std::sin (hw);
                double c = 1.0, s = 0.0, hc = std::cos (0.5 * hw), hs = std::sin (0.5 * hw);
                double re = 0.0, im = 0.0;
                for (int64_t j = 0; j < n; ++j)
                {
                    const double v = x[from + j] * (0.5 - 0.5 * hc);
                    re += v * c;
                    im += v * s;
                    const double nc = c * cw - s * sw;
                    s = s * cw + c * sw;
                    c = nc;
                    const double nhc = hc * chw - hs * shw;
                    hs = hs * chw + hc * shw;
                    hc = nhc;
                }
                sum += (re * re + im * im) / ((double)n * n) / h;
            }
            return sum;
        }

        // The key near the note, neither its own nor the one before's, that holds [from, to]
        // (seconds) well over the note's own key, or 0 when none does.
        int aThirdKeyHoldingTheSpan (const float* x, int64_t count, double sampleRate, double from, double to,
                                    int key, int beforeKey)
        {
            const int64_t a = std::max<int64_t> (0, (int64_t)std::llround (from * sampleRate));
            const int64_t b = std::min<int64_t> (count, (int64_t)std::llround (to * sampleRate));
            if (b - a < 16)
                return 0;
            const double own = keyEnergy (x, a, b - a, sampleRate, key);
            double strongest = std::pow (10.0, kThirdKeyOverDb / 10.0) * own + 1e-30;
            int third = 0;
            for (int d = -kThirdKeyReach; d <= kThirdKeyReach; ++d)
                if (d != 0 && key + d != beforeKey)
                    if (const double e = keyEnergy (x, a, b - a, sampleRate, key + d); e > strongest)
                    {
                        strongest = e;
                        third = key + d;
                    }
            return third;
        }

        // The index where a swell from a raised floor begins (see kClimbShare), or 0 when there
        // is none before placed. smooth is scratch.
        size_t startOfTheClimb (const std::vector<double>& energy, size_t placed, double own, std::vector<double>& smooth)
        {
            if (placed < 2 || placed >= energy.size())
                return 0;
            // Three hops' mean, so one window's dip does not stand for the floor.
            smooth.resize (energy.size());
            for (size_t i = 0; i < energy.size(); ++i)
            {
                const size_t a = i > 0 ? i - 1 : i, b = std::min (energy.size() - 1, i + 1);
                double sum = 0.0;
                for (size_t j = a; j <= b; ++j)
                    sum += energy[j];
                smooth[i] = sum / (double)(b - a + 1);
            }
            const double lowest = std::max (1e-30, *std::min_element (smooth.begin(), smooth.begin() + (std::ptrdiff_t)placed));
            const double climbDb = 10.0 * std::log10 (own / lowest);
            if (!(climbDb >= kLeastClimbDb))
                return 0;
            const double middle = lowest * std::pow (10.0, kClimbShare * climbDb / 10.0);
            size_t at = placed;
            while (at > 0 && smooth[at - 1] >= middle)
                --at;
            if (at == 0)
                return 0;
            const double foot = lowest * std::pow (10.0, kClimbFootDb / 10.0);
            while (at > 0 && smooth[at - 1] >= foot && smooth[at - 1] < smooth[at])
                --at;
            return at;
        }

        // Windows measured side by side.
        constexpr size_t kWindows = 4;
    } // namespace

    void startNotesWhereTheirPartialsRise (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                           double sampleRate, double tempoBpm, double startBeat, double minNoteSec)
    {
        if (!canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        std::vector<ClearHarmonic> partials;
        std::vector<double> energy, floorEnergy, hann;
        std::vector<std::complex<double>> phasor;
        for (size_t k = 1; k < notes.size(); ++k)
        {
            auto& before = notes[k - 1];
            auto& note = notes[k];
            if (before.midiNote == note.midiNote)
                continue;
            const double beforeStart = clock.startOf (before);
            const double beforeEnd = clock.endOf (before);
            const double t0 = clock.startOf (note), t1 = clock.endOf (note);
            if (t0 - beforeEnd > kNearSec)
                continue;
            // A start placed on an attack (the level steps up there) is where the note begins.
            if (levelStepDbAt (samples, count, sampleRate, t0, kAttackSpanSec) >= kAttackDb)
                continue;
            const double fNew = noteHz (note), fOld = noteHz (before);
            findClearHarmonics (fNew, fOld, sampleRate, kHarmonics, kOldHarmonics, kClearShare, kShortestWindowSec,
                                kLongestWindowSec, partials);
            if (partials.empty())
                continue;
            // A short piece of the old note's pitch split from it (its release read as a note of
            // its own) may stand where the new note swells: the look-back reaches through it.
            const bool throughPiece = k >= 2 && notes[k - 2].midiNote == before.midiNote
                                      && beforeEnd - beforeStart < kLookBackSec
                                      && beforeStart - clock.endOf (notes[k - 2]) <= kTouchSec;
            const double earliest = (throughPiece ? clock.startOf (notes[k - 2]) : beforeStart) + minNoteSec;
            const double lo = std::max (t0 - kLookBackSec, earliest);
            const double hi = std::min (t0 + kOwnLevelSec, t1);
            if (hi - lo < 4.0 * kHopSec || t0 <= lo)
                continue;
            // energy[i]: the new note's clear partials at lo + i * hop (window centres), -1 where
            // a window reaches outside the samples.
            energy.clear();
            for (double t = lo; t <= hi; t += kHopSec)
                energy.push_back (0.0);
            for (const auto& p : partials)
            {
                // A Hann-weighted single-bin transform, its phasor turned by one step a sample:
                // the phasor and the window run the same way over every window, so they are
                // turned once and the windows' sums then run side by side.
                const double w = 2.0 * M_PI * p.hz / sampleRate, h = 2.0 * M_PI / p.length;
                const double cw = std::cos (w), sw = std::sin (w), ch = std::cos (h), sh = std::sin (h);
                double c = 1.0, sn = 0.0, hc = std::cos (0.5 * h), hs = std::sin (0.5 * h);
                hann.resize ((size_t)p.length);
                phasor.resize ((size_t)p.length);
                for (int j = 0; j < p.length; ++j)
                {
                    hann[(size_t)j] = 0.5 - 0.5 * hc;
                    phasor[(size_t)j] = {c, sn};
                    const double nc = c * cw - sn * sw;
                    sn = sn * cw + c * sw;
                    c = nc;
                    const double nhc = hc * ch - hs * sh;
                    hs = hs * ch + hc * sh;
                    hc = nhc;
                }
                double t = lo;
                for (size_t i = 0; i < energy.size(); i += kWindows)
                {
                    int64_t from[kWindows];
                    bool inside[kWindows];
                    const size_t n = std::min (kWindows, energy.size() - i);
                    for (size_t k = 0; k < n; ++k, t += kHopSec)
                    {
                        from[k] = (int64_t)std::llround (t * sampleRate) - p.length / 2;
                        inside[k] = energy[i + k] >= 0.0 && from[k] >= 0 && from[k] + p.length <= count;
                    }
                    double re[kWindows] = {}, im[kWindows] = {};
                    if (n == kWindows && std::all_of (inside, inside + kWindows, [] (bool b) { return b; }))
                        for (int j = 0; j < p.length; ++j)
                        {
#pragma GCC unroll 4
                            for (size_t k = 0; k < kWindows; ++k)
                            {
                                const double v = samples[from[k] + j] * hann[(size_t)j];
                                re[k] += v * phasor[(size_t)j].real();
                                im[k] += v * phasor[(size_t)j].imag();
                            }
                        }
                    else
                        for (size_t k = 0; k < n; ++k)
                            for (int j = 0; inside[k] && j < p.length; ++j)
                            {
                                const double v = samples[from[k] + j] * hann[(size_t)j];
                                re[k] += v * phasor[(size_t)j].real();
                                im[k] += v * phasor[(size_t)j].imag();
                            }
                    for (size_t k = 0; k < n; ++k)
                        if (!inside[k])
                            energy[i + k] = -1.0;
                        else
                            energy[i + k] += (re[k] * re[k] + im[k] * im[k]) / ((double)p.length * p.length);
                }
            }
            const size_t placed = (size_t)std::lround ((t0 - lo) / kHopSec);
            if (placed >= energy.size() || std::find (energy.begin(), energy.end(), -1.0) != energy.end())
                continue;
            double own = 0.0;
            for (size_t i = placed; i < energy.size(); ++i)
                own = std::max (own, energy[i]);
            if (!(own > 0.0))
                continue;
            const double riseLevel = own * std::pow (10.0, -kRiseDb / 10.0);
            const double floorLevel = own * std::pow (10.0, -kFloorDb / 10.0);
            size_t at = placed;
            while (at > 0 && energy[at - 1] >= riseLevel)
                --at;
            if (at == 0)
                at = startOfTheClimb (energy, placed, own, floorEnergy);
            else
            {
                // The floor under the old note: the median before the rise. A swell climbs slowly
                // after a first step up from it, which is where the note begins.
                floorEnergy.assign (energy.begin(), energy.begin() + (std::ptrdiff_t)at);
                std::nth_element (floorEnergy.begin(), floorEnergy.begin() + (std::ptrdiff_t)(at / 2), floorEnergy.end());
                const double floor = floorEnergy[at / 2];
                if (*std::min_element (floorEnergy.begin(), floorEnergy.end()) > floorLevel)
                    continue;
                const double stepLevel = std::max (floor, 1e-30) * std::pow (10.0, kAboveFloorDb / 10.0);
                while (at > 0 && energy[at - 1] >= stepLevel)
                    --at;
            }
            if (at == 0)
                continue;
            const double onset = lo + (double)at * kHopSec;
            if (t0 - onset < kLeastMoveSec || onset <= earliest)
                continue;
            if (t0 - onset > kDeepWalkLeastSec && own > std::pow (10.0, kDeepestWalkDb / 10.0) * energy[at]
                && own > std::pow (10.0, kDeepMiddleDb / 10.0) * energy[at + (placed - at) / 2])
                continue;
            // A long walk back that a key never taken up holds ran into that note, not this one's
            // swell: the start stays.
            if (t0 - onset > kThirdKeyLeastWalkSec
                && aThirdKeyHoldingTheSpan (samples, count, sampleRate, onset, t0, note.midiNote, before.midiNote) != 0)
                continue;
            const double beat = clock.beatAt (onset);
            note = retimeExtractedNote (note, beat, note.startBeat + note.lengthBeats);
            if (throughPiece && onset <= beforeStart + minNoteSec)
            {
                // The piece lies inside the new note's swell: the old note ends where it begins.
                notes.erase (notes.begin() + (std::ptrdiff_t)(k - 1));
                --k;
            }
            auto& old = notes[k - 1];
            if (clock.endOf (old) > onset)
                old = retimeExtractedNote (old, old.startBeat, beat);
        }
    }
} // namespace quillotone::extract
