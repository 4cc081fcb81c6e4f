#include "extraction/KeyJumpStarts.h"

#include "extraction/HalfSizeSpectrum.h"
#include "extraction/HarmonicSum.h"
#include "extraction/Medians.h"
#include "extraction/MidiPitch.h"
#include "extraction/NoteClock.h"
#include "extraction/PitchChangeRefine.h"
#include "extraction/StruckVoice.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <utility>

namespace quillotone::extract
{
    namespace
    {
        // A note this close after the one before (seconds from its end) may have been taken up
        // on that note's release.
        constexpr double kNearSec = 0.05;
        // How much of the note is read: the frames take a key up at most a window's length early.
        constexpr double kReadSec = 0.3;
        constexpr double kLeastReadSec = 0.08;
        constexpr double kHopSec = 0.004;
        // The new key's harmonics read, and how far (a share of the harmonic's frequency) one must
        // lie from every harmonic of the old key to be its own.
        constexpr int kHarmonics = 8;
        constexpr int kOldHarmonics = 16;
        constexpr double kClearShare = 0.025;
        // A harmonic's window resolves it from the old key's nearest one; longer windows would blur
        // the jump, so harmonics that need more are left out.
        constexpr double kLongestWindowSec = 0.05;
        constexpr double kShortestWindowSec = 0.01;
        // A jump closer than this to the placed start is the start's own attack seen through the
        // window: the start stays.
        constexpr double kLeastJumpSec = 0.04;
        // Up to the jump the clear partials stand at least this far (dB) under their loudest over
        // the span read: the key was not sounding there. Smaller also moves notes whose key was
        // already sounding, in a slow voice's swell; larger leaves more early starts.
        constexpr double kUnderDb = 12.0;
        // The jump: a climb of this much (dB) over kJumpHops hops, reaching within kNearTopDb of the
        // loudest within kTopHops hops past its foot. Chosen on the train melodies: a climb over
        // three hops, or of 10 dB, also moved good starts of gently climbing keys late (on the
        // train sets 12 dB over two hops mended 27 early starts and broke 7).
        constexpr double kJumpDb = 12.0;
        constexpr int kJumpHops = 2;
        constexpr double kNearTopDb = 6.0;
        constexpr int kTopHops = kJumpHops + 3;
        // The note starts this many hops past the jump's foot: the window's leading edge meets
        // the key-down about half a window before its centre does.
        constexpr int kPastFootHops = 1;

        // A harmonic read with a Hann window of its own length: the window times the harmonic's
        // cosine and sine, worked out once for every window it is read in.
        struct Partial
        {
            std::vector<double> cosine, sine;

            Partial (double hz, int length, double sampleRate) : cosine ((size_t)length), sine ((size_t)length)
            {
                for (int j = 0; j < length; ++j)
                {
                    const double w = 0.5 - 0.5 * std::cos (2.0 * M_PI * (j + 0.5) / length);
                    const double phase = 2.0 * M_PI * hz * j / sampleRate;
                    cosine[(size_t)j] = w * std::cos (phase);
                    sine[(size_t)j] = w * std::sin (phase);
                }
            }

            int length() const { return (int)cosine.size(); }

            // The harmonic's energy over [from, from + length()) of x.
            double energy (const float* x, int64_t from) const
            {
                double re = 0.0, im = 0.0;
                const float* at = x + from;
                for (size_t j = 0; j < cosine.size(); ++j)
                {
                    re += at[j] * cosine[j];
                    im += at[j] * sine[j];
                }
                const double n = (double)cosine.size();
                return (re * re + im * im) / (n * n);
            }
        };

        // The look back before a start: a key change the frames took up late leaves the new key's
        // clear partials already risen under the old note. At most kBackSec back, never into the
        // note before's first kBackHeadSec (its own attack), for a note this close after it.
        constexpr double kBackNearSec = 0.15;
        constexpr double kBackSec = 0.2;
        constexpr double kBackHeadSec = 0.06;
        constexpr double kBackHopSec = 0.005;
        // Windows of 2^kBackOrder samples (43 ms at 48 kHz): long enough to part a key's
        // harmonics from a semitone neighbour's above the lowest few, short enough to keep a
        // jump within a few hops.
        constexpr int kBackOrder = 11;
        constexpr double kBackTopHz = 6000.0;
        constexpr double kBackClearBins = 2.5;
        constexpr double kBackToleranceOctaves = 0.03;
        // The jump each partial makes: this much (dB) over kBackJumpHops hops, from at least
        // kBackUnderDb under its loudest up to the placed start, then holding within kBackHoldDb
        // of the jump's top there. A lone partial jumping is a beat or a neighbour's ring: at least
        // kBackLeastPartials must. Lower jumps also moved good starts where the old note's release
        // let a shared neighbour's partial through.
        constexpr double kBackJumpDb = 20.0;
        constexpr int kBackJumpHops = 8;
        constexpr double kBackUnderDb = 10.0;
        constexpr double kBackHoldDb = 6.0;
        constexpr int kBackLeastPartials = 2;
        // ... while the old key's harmonic sum rises by at most this much over the jump: where it
        // rises too, an attack (a short note the frames lost between the two, or the old note's
        // own restrike) lifts every bin, and no key came in under the old note's ring.
        constexpr double kBackMostOldRiseDb = 3.0;
        constexpr HarmonicSumShape kBackOldShape {8, 0.03, 6000.0};
        // The start moves to where the jumping partials made half their climb (dB), and only by
        // this much: a window centred up to half its length before a start placed right already
        // hears the key, and with 30 ms such starts moved early as often as late ones were mended.
        constexpr double kBackLeastMoveSec = 0.05;
        // A glance every kBackGlanceHops hops first: most starts show no partial that rose by
        // kBackGlanceRiseDb (a held jump's least, less a glance's slack) and are left unread.
        constexpr int kBackGlanceHops = 8;
        constexpr double kBackGlanceRiseDb = kBackJumpDb - kBackHoldDb - 4.0;
        // A voice that rings like a struck one, or whose notes fall at least this fast (dB a second,
        // the median from their attacks' peaks: the line the release pass draws for a voice with no
        // steady hold), keeps its starts on the look back. Lower also leaves slow voices' late
        // starts; higher lets plucked starts move onto a lost short key's attack.
        constexpr double kBackStruckFallDbPerSec = 35.0;

        // The new key's harmonics clear of the old key's (at fNew and fOld Hz), and db[i]: their
        // energy (dB) in windows centred hopSec * i after firstSec, up to endSec. False when none
        // is clear or a window runs off the take.
        bool readClearPartialsCourse (double fNew, double fOld, const float* samples, int64_t count,
                                      double sampleRate, double firstSec, double hopSec, double endSec,
                                      std::vector<ClearHarmonic>& clear, std::vector<Partial>& partials,
                                      std::vector<double>& db)
        {
            findClearHarmonics (fNew, fOld, sampleRate, kHarmonics, kOldHarmonics, kClearShare, kShortestWindowSec,
                                kLongestWindowSec, clear);
            partials.clear();
            for (const auto& c : clear)
                partials.emplace_back (c.hz, c.length, sampleRate);
            if (partials.empty())
                return false;
            db.clear();
            for (int i = 0; firstSec + i * hopSec < endSec; ++i)
            {
                const int64_t centre = (int64_t)std::llround ((firstSec + i * hopSec) * sampleRate);
                double sum = 0.0;
                for (const auto& p : partials)
                {
                    const int64_t from = centre - p.length() / 2;
                    if (from < 0 || from + p.length() > count)
                        return false;
                    sum += p.energy (samples, from);
                }
                db.push_back (10.0 * std::log10 (std::max (sum, 1e-30)));
            }
            return true;
        }
    } // namespace

    void startKeyChangesWhereTheNewKeysClearPartialsJump (std::vector<ExtractedNote>& notes, const float* samples,
                                                         int64_t count, double sampleRate, double tempoBpm,
                                                         double startBeat, double minNoteSec)
    {
        if (notes.size() < 2 || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        const int leastJump = (int)std::lround (kLeastJumpSec / kHopSec);
        std::vector<ClearHarmonic> clear;
        std::vector<Partial> partials;
        std::vector<double> db;
        for (size_t n = 1; n < notes.size(); ++n)
        {
            auto& note = notes[n];
            const auto& before = notes[n - 1];
            if (soundingKeyOf (before) == soundingKeyOf (note))
                continue;
            const double start = clock.startOf (note), end = clock.endOf (note);
            if (start - clock.endOf (before) > kNearSec)
                continue;
            const double readEnd = std::min (end, start + kReadSec);
            if (readEnd - start < kLeastReadSec)
                continue;
            // db[i]: the clear partials' energy (dB) in windows centred kHopSec * i after the start.
            if (!readClearPartialsCourse (hzOfMidi (soundingKeyOf (note)), hzOfMidi (soundingKeyOf (before)), samples,
                                          count, sampleRate, start, kHopSec, readEnd, clear, partials, db)
                || (int)db.size() <= leastJump + kJumpHops)
                continue;
            const double top = *std::max_element (db.begin(), db.end());
            double highest = *std::max_element (db.begin(), db.begin() + leastJump);
            int foot = -1;
            for (int j = leastJump; j + kJumpHops < (int)db.size(); ++j)
            {
                highest = std::max (highest, db[(size_t)j]);
                if (highest >= top - kUnderDb)
                    break;
                const auto last = std::min (db.size(), (size_t)(j + kTopHops + 1));
                if (db[(size_t)(j + kJumpHops)] - db[(size_t)j] >= kJumpDb
                    && *std::max_element (db.begin() + j, db.begin() + (std::ptrdiff_t)last) >= top - kNearTopDb)
                {
                    foot = j;
                    break;
                }
            }
            if (foot < 0)
                continue;
            const double moved = start + (foot + kPastFootHops) * kHopSec;
            if (end - moved < minNoteSec)
                continue;
            note = retimeExtractedNote (note, clock.beatAt (moved), note.startBeat + note.lengthBeats);
        }
    }

    void startKeyChangesWhereTheNewKeysClearPartialsJumpedBefore (std::vector<ExtractedNote>& notes,
                                                                 const float* samples, int64_t count,
                                                                 double sampleRate, double tempoBpm,
                                                                 double startBeat, double minNoteSec)
    {
        if (notes.size() < 2 || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        auto [size, spectrum, window, binHz] = hannFrames (kBackOrder, sampleRate);
        std::vector<double> db, oldDb; // db partial-major, hops from the earliest moment read
        std::vector<char> jumps, measured;
        int voiceStruck = -1; // read once, at the first start that would move
        for (size_t n = 1; n < notes.size(); ++n)
        {
            auto& note = notes[n];
            auto& before = notes[n - 1];
            if (soundingKeyOf (before) == soundingKeyOf (note))
                continue;
            const double start = clock.startOf (note), beforeStart = clock.startOf (before);
            if (start - clock.endOf (before) > kBackNearSec)
                continue;
            const double earliest = std::max (start - kBackSec, beforeStart + std::max (kBackHeadSec, minNoteSec));
            const int hops = (int)std::floor ((start - earliest) / kBackHopSec + 1e-9) + 1;
            if ((hops - 1) * kBackHopSec < kBackLeastMoveSec + kBackJumpHops * kBackHopSec * 0.5)
                continue;
            // The new key's harmonics (up to kBackTopHz) that lie clear of every one of the old
            // key's, by kClearShare of their frequency and kBackClearBins bins: each read as the
            // strongest bin within kBackToleranceOctaves of it.
            const double fNew = hzOfMidi (soundingKeyOf (note)), fOld = hzOfMidi (soundingKeyOf (before));
            int lo[kHarmonics], hi[kHarmonics], count0 = 0;
            for (int h = 1; h <= kHarmonics && h * fNew <= kBackTopHz; ++h)
            {
                const double f = h * fNew, k = f / binHz;
                if (distanceToNearestHarmonic (f, fOld, kOldHarmonics) < std::max (kClearShare * f, kBackClearBins * binHz))
                    continue;
                int first = (int)std::ceil (k * std::pow (2.0, -kBackToleranceOctaves));
                int last = (int)std::floor (k * std::pow (2.0, kBackToleranceOctaves));
                if (first > last)
                    first = last = (int)std::lround (k);
                lo[count0] = first;
                hi[count0] = last;
                ++count0;
            }
            if (count0 < kBackLeastPartials)
                continue;
            int oldLo[kHarmonics], oldHi[kHarmonics];
            const int oldSpans = innerHarmonicBinSpans (fOld, binHz, size, kBackOldShape, true, oldLo, oldHi);
            db.assign ((size_t)(count0 * hops), 0.0);
            oldDb.assign ((size_t)hops, 0.0);
            measured.assign ((size_t)hops, 0);
            auto measure = [&] (int i)
            {
                if (measured[(size_t)i])
                    return;
                measured[(size_t)i] = 1;
                // The last moment read is the placed start itself.
                const auto centre = (int64_t)std::llround ((start - (hops - 1 - i) * kBackHopSec) * sampleRate);
                spectrum.transform (window, samples, count, centre - size / 2);
                for (int p = 0; p < count0; ++p)
                {
                    float top = 0.0f;
                    for (int k = lo[p]; k <= hi[p]; ++k)
                        top = std::max (top, spectrum.magnitude (k));
                    db[(size_t)(p * hops + i)] = 20.0 * std::log10 ((double)top + 1e-9);
                }
                const float oldSum = spanSum (oldLo, oldHi, oldSpans, [&] (int k) { return spectrum.magnitude (k); });
                oldDb[(size_t)i] = 20.0 * std::log10 ((double)oldSum + 1e-9);
            };
            // First every kBackGlanceHops-th hop: a jump that held needs at least two partials
            // standing at the start kBackGlanceRiseDb over their quietest glance far enough back.
            const int lastFoot = hops - 1 - (int)std::lround (kBackLeastMoveSec / kBackHopSec);
            measure (hops - 1);
            int rising = 0;
            for (int p = 0; p < count0; ++p)
            {
                double quietestGlance = 1e300;
                for (int i = hops - 1 - kBackGlanceHops; i >= 0; i -= kBackGlanceHops)
                {
                    if (i > lastFoot)
                        continue;
                    measure (i);
                    quietestGlance = std::min (quietestGlance, db[(size_t)(p * hops + i)]);
                }
                rising += db[(size_t)(p * hops + hops - 1)] - quietestGlance >= kBackGlanceRiseDb;
            }
            if (rising < kBackLeastPartials)
                continue;
            for (int i = 0; i < hops; ++i)
                measure (i);
            // Per partial, its loudest from each hop to the start, and its quietest from each hop
            // to the start: read back to front once.
            std::vector<double> loudest ((size_t)(count0 * hops)), quietest ((size_t)(count0 * hops));
            for (int p = 0; p < count0; ++p)
            {
                const double* d = db.data() + p * hops;
                double hi = -1e300, lo = 1e300;
                for (int i = hops - 1; i >= 0; --i)
                {
                    hi = std::max (hi, d[i]);
                    lo = std::min (lo, d[i]);
                    loudest[(size_t)(p * hops + i)] = hi;
                    quietest[(size_t)(p * hops + i)] = lo;
                }
            }
            jumps.assign ((size_t)count0, 0);
            double moved = -1.0;
            for (int foot = 0; foot + kBackJumpHops < hops && moved < 0.0; ++foot)
            {
                const int top = foot + kBackJumpHops;
                int jumping = 0;
                for (int p = 0; p < count0; ++p)
                {
                    const double* d = db.data() + p * hops;
                    jumps[(size_t)p] = d[top] - d[foot] >= kBackJumpDb
                                       && d[foot] <= loudest[(size_t)(p * hops + foot)] - kBackUnderDb
                                       && quietest[(size_t)(p * hops + top)] >= d[top] - kBackHoldDb;
                    jumping += jumps[(size_t)p];
                }
                if (jumping < kBackLeastPartials || oldDb[(size_t)top] - oldDb[(size_t)foot] > kBackMostOldRiseDb)
                    continue;
                auto meanAt = [&] (int i)
                {
                    double sum = 0.0;
                    for (int p = 0; p < count0; ++p)
                        if (jumps[(size_t)p])
                            sum += db[(size_t)(p * hops + i)];
                    return sum / jumping;
                };
                const double half = 0.5 * (meanAt (foot) + meanAt (top));
                int at = foot;
                while (at < top && meanAt (at) < half)
                    ++at;
                const double t = start - (hops - 1 - at) * kBackHopSec;
                if (start - t >= kBackLeastMoveSec - 1e-9)
                    moved = t;
            }
            if (moved < 0.0)
                continue;
            // A struck voice's key-down shows as its attack, which the frames find; a jump under its
            // ring is a short key they lost in a run, struck on the new key's partials.
            if (voiceStruck < 0)
            {
                const RingShape voice = voiceRingShapeOf (notes, samples, count, sampleRate, tempoBpm, startBeat);
                voiceStruck = ringsLikeAStruckOne (voice) || (voice.measured && voice.fallDbPerSec >= kBackStruckFallDbPerSec);
            }
            if (voiceStruck == 1)
                return;
            const double movedBeat = clock.beatAt (moved);
            startNoteAtEndingTheOneBefore (note, before, movedBeat);
        }
    }
} // namespace quillotone::extract

namespace quillotone::extract
{
    namespace
    {
        // A note this close after the one before (seconds from its end) may have been taken up in
        // that note's sustain, and is read over its first kFloorReadSec, at least kFloorLeastSec.
        constexpr double kFloorNearSec = 0.05;
        constexpr double kFloorReadSec = 0.3;
        constexpr double kFloorLeastSec = 0.08;
        constexpr double kFloorHopSec = 0.004;
        // The floor: the clear partials' median level (dB) over this long up to the placed start.
        // The old note's sustain leaks into those bins at a steady level; a new key sounding from
        // its key-down already lifts them after the start.
        constexpr double kFloorBackSec = 0.06;
        // The floor lies at least this far (dB) under the loudest the clear partials reach over
        // the span read: the new key was not sounding there.
        constexpr double kFloorUnderDb = 12.0;
        // The partials stay within this much (dB) over the floor for at least kFloorLeastMoveSec
        // after the placed start. Wider lets a slow voice's swell from its own key-down through and
        // moves its start late; narrower leaves starts whose floor wavers with the old key's
        // vibrato. A shorter least move also shifted many right starts of slow voices late by
        // about their windows' reach.
        constexpr double kFloorSlackDb = 6.0;
        constexpr double kFloorLeastMoveSec = 0.048;
        // Where they leave it they climb at least kFloorClimbDb over kFloorClimbHops hops: a gentle
        // wobble off the floor is the old note's, not a key-down. Lower climbs, or over more hops,
        // also moved right starts of chiffing pipes onto their body's later climb (on the train,
        // tune and soft train sets 10 dB over 24 ms mended 21 early starts and broke 3).
        constexpr double kFloorClimbDb = 10.0;
        constexpr int kFloorClimbHops = 6;
        // A note left shorter than this by the move keeps its start: a short key of a run, whose
        // climb is its ring's swell.
        constexpr double kFloorLeastLeftSec = 0.06;
        // The old key's vibrato sways its leak into the new key's bins by more than that slack: a
        // second look lets the partials stay within kSwaySlackDb of the floor, and then asks for
        // a steeper climb where they leave it (kSwayClimbDb over kFloorClimbHops hops), which a
        // slow voice's swell from its own key-down does not reach. A wider slack or a gentler
        // climb moved right starts of chiffing pipes and reeds onto their body's later climb; a
        // narrower slack leaves the swaying floors.
        constexpr double kSwaySlackDb = 8.0;
        constexpr double kSwayClimbDb = 12.0;

        // db: the new key's clear partials' energy (dB) in windows centred kFloorHopSec * (i - back)
        // after a key change's placed start, from kFloorBackSec before it over kFloorReadSec. False
        // when none is clear, a window runs off the take, or too little of the note is left to read.
        bool readTheFloorCourse (double start, double end, double fNew, double fOld, const float* samples,
                                 int64_t count, double sampleRate, std::vector<ClearHarmonic>& clear,
                                 std::vector<Partial>& partials, std::vector<double>& db)
        {
            const int back = (int)std::lround (kFloorBackSec / kFloorHopSec);
            const int leastMove = (int)std::lround (kFloorLeastMoveSec / kFloorHopSec);
            return readClearPartialsCourse (fNew, fOld, samples, count, sampleRate, start - back * kFloorHopSec,
                                            kFloorHopSec, std::min (end, start + kFloorReadSec), clear, partials, db)
                   && (int)db.size() >= back + leastMove + kFloorClimbHops + 1;
        }

        // Where that course, holding within slackDb of the floor it stood at over kFloorBackSec up
        // to the placed start for at least kFloorLeastMoveSec, leaves it in a climb of climbDb over
        // kFloorClimbHops hops: seconds, or -1 when it does not.
        double footOffTheFloor (const std::vector<double>& db, double start, double slackDb, double climbDb)
        {
            const int back = (int)std::lround (kFloorBackSec / kFloorHopSec);
            const int leastMove = (int)std::lround (kFloorLeastMoveSec / kFloorHopSec);
            const int hops = (int)db.size();
            const double floor = medianOf (std::vector<double> (db.begin(), db.begin() + back + 1));
            const double top = *std::max_element (db.begin() + back, db.end());
            if (floor > top - kFloorUnderDb)
                return -1.0;
            int leaves = back;
            while (leaves + kFloorClimbHops < hops && db[(size_t)leaves] <= floor + slackDb)
                ++leaves;
            if (leaves + kFloorClimbHops >= hops || leaves < back + leastMove)
                return -1.0;
            const int foot = leaves - 1;
            if (db[(size_t)(foot + kFloorClimbHops)] - db[(size_t)foot] < climbDb)
                return -1.0;
            return start + (foot - back) * kFloorHopSec;
        }

        // One look at the key changes: its slack and climb (dB) for a key touching the note before
        // (within kFloorNearSec) and for one after a rest; a negative slack passes those by.
        struct FloorLook
        {
            double touchingSlackDb, touchingClimbDb, restSlackDb, restClimbDb;
        };
        constexpr FloorLook kFirstFloorLook {kFloorSlackDb, kFloorClimbDb, -1.0, 0.0};
        // The second look, on the starts the first left: a floor the old key's vibrato sways, and a
        // key placed after a rest from the note before, which may have been taken up on that
        // note's release tail or on noise. That one is read with the first look's slack and climb:
        // there the old key does not sway the floor (on the train, tune and soft train sets that
        // mended 17 early starts after a rest for 1 broken).
        constexpr FloorLook kSecondFloorLook {kSwaySlackDb, kSwayClimbDb, kFloorSlackDb, kFloorClimbDb};

        // Each key change, look after look, starts at the foot of its climb off the floor. A look
        // that finds the start where the last left it reads the same course, so it is read once.
        void startKeysAtTheirFootOffTheFloor (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                              double sampleRate, double tempoBpm, double startBeat,
                                              double minNoteSec, std::initializer_list<FloorLook> looks)
        {
            if (notes.size() < 2 || !canReadTake (samples, count, sampleRate, tempoBpm))
                return;
            const NoteClock clock (tempoBpm, startBeat);
            std::vector<ClearHarmonic> clear;
            std::vector<Partial> partials;
            std::vector<double> db;
            for (size_t n = 1; n < notes.size(); ++n)
            {
                auto& note = notes[n];
                const auto& before = notes[n - 1];
                if (soundingKeyOf (before) == soundingKeyOf (note))
                    continue;
                std::optional<std::pair<double, bool>> course; // (the start it was read from, readable)
                for (const auto& look : looks)
                {
                    const double start = clock.startOf (note), end = clock.endOf (note);
                    if (end - start < kFloorLeastSec)
                        continue;
                    const bool afterARest = start - clock.endOf (before) > kFloorNearSec;
                    const double slackDb = afterARest ? look.restSlackDb : look.touchingSlackDb;
                    const double climbDb = afterARest ? look.restClimbDb : look.touchingClimbDb;
                    if (slackDb < 0.0)
                        continue;
                    if (!course || course->first != start)
                        course = std::pair {start, readTheFloorCourse (start, end, hzOfMidi (soundingKeyOf (note)),
                                                                       hzOfMidi (soundingKeyOf (before)), samples,
                                                                       count, sampleRate, clear, partials, db)};
                    const double moved = course->second ? footOffTheFloor (db, start, slackDb, climbDb) : -1.0;
                    if (moved < 0.0 || end - moved < std::max (kFloorLeastLeftSec, minNoteSec))
                        continue;
                    note = retimeExtractedNote (note, clock.beatAt (moved), note.startBeat + note.lengthBeats);
                }
            }
        }
    } // namespace

    void startKeyChangesWhereTheNewKeysClearPartialsLeaveTheirFloor (std::vector<ExtractedNote>& notes,
                                                                     const float* samples, int64_t count,
                                                                     double sampleRate, double tempoBpm,
                                                                     double startBeat, double minNoteSec)
    {
        startKeysAtTheirFootOffTheFloor (notes, samples, count, sampleRate, tempoBpm, startBeat, minNoteSec,
                                         {kFirstFloorLook});
    }

    void startKeysWhoseClearPartialsClimbOffASwayingFloorOrAfterARest (std::vector<ExtractedNote>& notes,
                                                                        const float* samples, int64_t count,
                                                                        double sampleRate, double tempoBpm,
                                                                        double startBeat, double minNoteSec)
    {
        startKeysAtTheirFootOffTheFloor (notes, samples, count, sampleRate, tempoBpm, startBeat, minNoteSec,
                                         {kSecondFloorLook});
    }

    void startKeysWhereTheirClearPartialsLeaveTheirFloor (std::vector<ExtractedNote>& notes, const float* samples,
                                                          int64_t count, double sampleRate, double tempoBpm,
                                                          double startBeat, double minNoteSec)
    {
        startKeysAtTheirFootOffTheFloor (notes, samples, count, sampleRate, tempoBpm, startBeat, minNoteSec,
                                         {kFirstFloorLook, kSecondFloorLook});
    }
} // namespace quillotone::extract
