#include "extraction/HighBandRestarts.h"

#include "extraction/AttackReplay.h"
#include "extraction/HalfSizeSpectrum.h"
#include "extraction/NoteClock.h"
#include "extraction/NotePitchSalience.h"
#include "extraction/WindowedFrames.h"

#include <algorithm>
#include <cmath>

namespace quillotone::extract
{
    namespace
    {
        // Frames of 2^kOrder samples (about 21 ms at 48 kHz: a burst of a few tens of ms stands
        // out of them), kHopSec apart, summing the power from kLowHz to kHighHz.
        constexpr int kOrder = 10;
        constexpr double kHopSec = 0.005;
        constexpr double kLowHz = 4000.0, kHighHz = 12000.0;
        // A restart: the high band kRiseDb over its median from kBaseFromSec to kBaseToSec before
        // (the held sound's own, within the note). Lower finds softer restarts; higher keeps the
        // breath and bow noise of a held voice, which swings by several dB, from cutting it.
        constexpr double kRiseDb = 12.0;
        // ... reaching no further than kHeardUnderDb under the whole frame's level: further down,
        // the high band holds only the window's leakage and the rounding of the samples, which
        // jump with any swell of the level.
        constexpr double kHeardUnderDb = 70.0;
        constexpr double kBaseFromSec = 0.12, kBaseToSec = 0.03;
        // The fewest base frames (its median is over at least this long a stretch of the note).
        constexpr double kLeastBaseSec = 0.04;
        // Neither part of a cut note is shorter than this (nor than the shortest note asked for).
        constexpr double kLeastPartSec = 0.08;
        // The base starts this long after the note (or its last cut) does: many voices brighten
        // through their attack, which is no restart.
        constexpr double kSettleSec = 0.1;
        // A restart's new note keeps more of the high band than the old one's release held: its
        // median from kStayFromSec to kStayToSec after the jump stands kStayDb over the base. A
        // click in a held note's breath falls straight back.
        constexpr double kStayDb = 2.0;
        constexpr double kStayFromSec = 0.08, kStayToSec = 0.14;
        // A plucked or struck voice restruck at its key keeps no more of the high band than the
        // ring did, but its stroke stands on a ring that only died away: over kRingSec before the
        // base's end (at least kLeastRingSec of it) the high band never climbs kRingWiggleDb over
        // its lowest so far and falls kLeastRingFallDb in all, and within kStrikeSec of the jump
        // the whole level climbs kStrikeRiseDb over its highest in the ring's last kStrikeBaseSec.
        // A held voice's breath or bow noise wavers along such a stretch, and its level does not
        // fall. Chosen on the train melodies: the level itself, in place of the high band, beats
        // in a ring too much to pass for one; more wiggle or a smaller climb would let a tremolo's
        // falling half and a beating ring's swells through.
        constexpr double kRingSec = 0.2, kLeastRingSec = 0.1;
        constexpr double kRingWiggleDb = 1.0, kLeastRingFallDb = 1.0;
        constexpr double kStrikeSec = 0.03, kStrikeBaseSec = 0.02, kStrikeRiseDb = 3.0;
    } // namespace

    void splitNotesAtHighBandRestarts (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                       double sampleRate, double tempoBpm, double startBeat, double minNoteSec)
    {
        if (notes.empty() || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        auto [size, spectrum, window, binHz] = hannFrames (kOrder, sampleRate);
        const int lo = std::max (1, (int)std::ceil (kLowHz / binHz)), hi = std::min (size / 2, (int)(kHighHz / binHz));
        if (hi <= lo)
            return;
        const double hopSec = std::max (1.0, std::round (kHopSec * sampleRate)) / sampleRate;
        const int baseFrom = (int)std::lround (kBaseFromSec / hopSec), baseTo = (int)std::lround (kBaseToSec / hopSec);
        const int leastBase = std::max (2, (int)std::lround (kLeastBaseSec / hopSec));
        const double leastPart = std::max (minNoteSec, kLeastPartSec);
        const int settle = (int)std::lround (kSettleSec / hopSec);
        const int stayFrom = (int)std::lround (kStayFromSec / hopSec), stayTo = (int)std::lround (kStayToSec / hopSec);
        const int ringFrames = (int)std::lround (kRingSec / hopSec), leastRing = (int)std::lround (kLeastRingSec / hopSec);
        const int strikeFrames = std::max (1, (int)std::lround (kStrikeSec / hopSec));
        const int strikeBase = std::max (1, (int)std::lround (kStrikeBaseSec / hopSec));
        std::vector<double> later;
        std::vector<double> band, level, base;
        std::vector<ExtractedNote> out;
        out.reserve (notes.size());
        // Where in out the parts of the notes cut lie.
        std::vector<size_t> cutParts;
        for (const auto& note : notes)
        {
            const double t0 = clock.startOf (note);
            const double t1 = clock.endOf (note);
            if (t1 - t0 < 2.0 * leastPart)
            {
                out.push_back (note);
                continue;
            }
            // Frame i is centred at t0 + i * hopSec.
            band.clear();
            level.clear();
            for (double c = t0; c <= t1; c += hopSec)
            {
                spectrum.transform (window, samples, count, (int64_t)std::llround (c * sampleRate) - size / 2);
                double power = 0.0, whole = 0.0;
                for (int k = 1; k <= size / 2; ++k)
                {
                    const double p = std::norm (spectrum.bin (k));
                    whole += p;
                    if (k >= lo && k <= hi)
                        power += p;
                }
                band.push_back (10.0 * std::log10 (power + 1e-20));
                level.push_back (10.0 * std::log10 (whole + 1e-20));
            }
            const int frames = (int)band.size();
            // Whether the high band over [r0, r1) only died away and the whole level climbs at frame
            // i over its highest in the ring's last kStrikeBaseSec (a ring's partials beat).
            auto restrikesADyingRing = [&] (int i, int r0, int r1)
            {
                if (r1 - r0 < leastRing)
                    return false;
                double lowest = band[(size_t)r0];
                for (int k = r0 + 1; k < r1; ++k)
                {
                    if (band[(size_t)k] > lowest + kRingWiggleDb)
                        return false;
                    lowest = std::min (lowest, band[(size_t)k]);
                }
                if (band[(size_t)r0] - band[(size_t)(r1 - 1)] < kLeastRingFallDb)
                    return false;
                double ring = -1e300, top = -1e300;
                for (int k = std::max (r0, r1 - strikeBase); k < r1; ++k)
                    ring = std::max (ring, level[(size_t)k]);
                for (int k = i; k < std::min (frames, i + strikeFrames + 1); ++k)
                    top = std::max (top, level[(size_t)k]);
                return top - ring >= kStrikeRiseDb;
            };
            // Each restart, twice: the part before it ends where the next begins.
            std::vector<std::pair<double, double>> cuts;
            int from = 0; // the frame the current part starts at
            for (int i = 0; i < frames; ++i)
            {
                const double t = t0 + i * hopSec;
                if (t - (t0 + from * hopSec) < leastPart || t > t1 - leastPart)
                    continue;
                const int b0 = std::max (from + settle, i - baseFrom), b1 = i - baseTo;
                if (b1 - b0 < leastBase)
                    continue;
                base.assign (band.begin() + b0, band.begin() + b1);
                std::nth_element (base.begin(), base.begin() + (std::ptrdiff_t) (base.size() / 2), base.end());
                const double held = base[base.size() / 2];
                const double rise = band[(size_t)i] - held;
                if (rise < kRiseDb || band[(size_t)i] < level[(size_t)i] - kHeardUnderDb || i + stayTo > frames)
                    continue;
                later.assign (band.begin() + i + stayFrom, band.begin() + i + stayTo);
                std::nth_element (later.begin(), later.begin() + (std::ptrdiff_t) (later.size() / 2), later.end());
                if (later[later.size() / 2] - held < kStayDb
                    && !restrikesADyingRing (i, std::max (from + settle, b1 - ringFrames), b1))
                    continue;
                cuts.emplace_back (t, t);
                from = i;
            }
            if (cuts.empty())
            {
                out.push_back (note);
                continue;
            }
            appendNoteCutAt (out, cutParts, note, cuts, clock.secondsPerBeat, startBeat);
        }
        // A restart may be of another key the note ran on over: each part takes the whole-note
        // pitch rules on its own span, as the segmenter's notes did.
        chooseNotePitchesBySalienceAt (out, cutParts, samples, count, sampleRate, tempoBpm, startBeat);
        notes = std::move (out);
    }
} // namespace quillotone::extract
