#include "extraction/LateSwellStarts.h"

#include "extraction/FrameFft.h"
#include "extraction/HarmonicSum.h"
#include "extraction/NoteClock.h"
#include "extraction/PitchChangeRefine.h"
#include "extraction/WindowedFrames.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillotone::extract
{
    namespace
    {
        // A note this close after the one before (seconds from its end) may have swelled in
        // under that note's release; one further after it, or the first, swelled out of a rest.
        constexpr double kNearSec = 0.4;
        // After a rest, the sound the look back walks over must stay within this (dB) of the
        // level at the placed start: louder there is a note the job did not find, sounding the
        // new note's partials (a rest that is none), not the new note's own climb out of the quiet.
        constexpr double kOverStartDb = 3.0;
        // The measurement: frames of about this length (a power of two of samples), a hop of
        // kHopSec, from kBackSec before the placed start to kAheadSec after it.
        constexpr double kFrameSec = 0.0427;
        constexpr double kHopSec = 0.004;
        constexpr double kBackSec = 0.45;
        constexpr double kAheadSec = 0.15;
        // The furthest a start moves back, and how far after the old note's start it must stay.
        constexpr double kMostMoveSec = 0.4;
        constexpr double kAfterOldStartSec = 0.06;
        // The new note's harmonics measured, and how far one must lie from every harmonic of the
        // old note to be its own: a share of its frequency, and at least this many bins (a Hann
        // window's main lobe reaches two).
        constexpr int kHarmonics = 8;
        constexpr int kOldHarmonics = 16;
        constexpr double kClearShare = 0.025;
        constexpr double kClearBins = 2.5;
        // The note's own level: its partials' energy at its loudest within this of its placed start.
        constexpr double kOwnLevelSec = 0.12;
        // A start the level steps up at by this much (dB, kAttackSpanSec either side) is an
        // attack, placed where it is. The spans hold a whole beat of the new note against the
        // old one a step away (tens of Hz), whose level leaps within a few milliseconds at every
        // beat with no attack there; longer spans blur a quick attack after a short note.
        // Chosen on the train and tune melodies.
        constexpr double kAttackDb = 3.0;
        constexpr double kAttackSpanSec = 0.025;
        // The partials must climb this much (dB) from their lowest before the placed start to
        // the note's level, or there was no swell to place.
        constexpr double kLeastClimbDb = 12.0;
        // A start is late when its partials already stand within kNearLevelDb of the note's
        // level there and kAboveFloorDb above their floor: a start placed at the foot of its
        // own rise shows neither. Chosen on the tune and train melodies: a looser kNearLevelDb
        // moves starts whose partials leak under the old note (too early); a tighter one leaves
        // more late swells.
        constexpr double kNearLevelDb = 6.0;
        constexpr double kAboveFloorDb = 9.0;
        // The note begins where its partials, walking back from the placed start, last stood
        // this far (dB) above their floor...
        constexpr double kLeaveFloorDb = 6.0;
        // ...plus this, as a frame centred there already takes in some of the swell.
        constexpr double kFrameLeadSec = 0.01;
        constexpr double kSilenceDb = 100.0;
        // A straight climb of the partials' amplitude, read between these shares of its loudest
        // (see startOfALinearClimb) over at least kLeastFitFrames hops, the line explaining
        // kLeastFit of its variance. Chosen on the tune and train melodies: a looser fit moves
        // good starts of curved swells early, a stricter one leaves more late swells.
        constexpr double kFitFromShare = 0.25;
        constexpr double kFitToShare = 0.8;
        constexpr size_t kLeastFitFrames = 3;
        constexpr double kLeastFit = 0.97;
        // The climb is read only where the partials stand within kClimbFootDb of their level at
        // the placed start, and its floor only kClimbBackSec back from it: a start lower in its
        // swell, or a floor further back, hardly ever moves, and the look back costs the most.
        constexpr double kClimbFootDb = 18.0;
        constexpr double kClimbBackSec = 0.1;
        // A start moved by less than this stays.
        constexpr double kLeastMoveSec = 0.02;
        // A start still low in a slow swell (neither test above placing it) began at the foot of
        // the climb it stands on: walking back from it, at most kFootBackSec and never past the
        // old note's end, while the partials' three-frame means keep falling (none more than
        // kFootWiggleDb over the lowest yet: a looser wiggle walks through the old note's
        // release), the foot is the last frame within kFootNearDb, or kFootNearShare of the
        // climb, of the lowest found (a floor that creeps down slowly is no climb). The start
        // must stand kFootRiseDb over the foot (a start at the foot sees the climb end within
        // half a frame). Chosen on the train, softtrain and tune melodies.
        constexpr double kFootWiggleDb = 1.0;
        constexpr double kFootBackSec = 0.2;
        constexpr double kFootRiseDb = 6.0;
        constexpr double kFootNearDb = 2.0;
        constexpr double kFootNearShare = 0.25;
        // Partials that leapt more than kSteepDb over the kSteepSpanSec before the start show an
        // attack there, placed where it is, even where the old note hides the step in the level:
        // a fast voice's partials creep up under the old note's leak, and any floor or foot read
        // behind them lies far too early.
        constexpr double kSteepDb = 10.0;
        constexpr double kSteepSpanSec = 0.024;

        double levelStepDb (const float* x, int64_t count, int64_t at, int64_t span)
        {
            if (at - span < 0 || span < 1)
                return 0.0;
            double before = 0.0, after = 0.0;
            for (int64_t j = 0; j < span; ++j)
            {
                before += (double)x[at - span + j] * x[at - span + j];
                if (at + j < count)
                    after += (double)x[at + j] * x[at + j];
            }
            return 10.0 * std::log10 ((after + 1e-20) / (before + 1e-20));
        }

        double db (double ratio) { return 10.0 * std::log10 (std::max (ratio, 1e-30)); }

        // Where a swell whose partials' amplitude (over the floor, in power) climbs along a
        // straight line began: the line through the climb, from kFitFromShare to kFitToShare of
        // the amplitude at the loudest frame, taken back to nothing. A window centred on a
        // straight climb reads it straight, so the line finds the climb's start under the
        // window's blur and under the old note, where the level itself shows nothing yet. NaN
        // when the climb is not straight enough (kLeastFit, the share of its variance the line
        // explains) or too short. smooth holds the energy from first on, frames kHopSec apart
        // from lo.
        double startOfALinearClimb (const std::vector<double>& smooth, size_t first, size_t loudest, double lowest,
                                    double lo)
        {
            const double nan = std::numeric_limits<double>::quiet_NaN();
            auto amplitude = [&] (size_t i) { return std::sqrt (std::max (0.0, smooth[i] - lowest)); };
            const double top = amplitude (loudest);
            if (!(top > 0.0))
                return nan;
            size_t to = loudest;
            while (to > first && amplitude (to) > kFitToShare * top)
                --to;
            size_t from = to;
            while (from > first && amplitude (from - 1) >= kFitFromShare * top)
                --from;
            if (to - from < kLeastFitFrames)
                return nan;
            double st = 0.0, sy = 0.0, stt = 0.0, sty = 0.0, syy = 0.0;
            const double n = (double)(to - from + 1);
            for (size_t i = from; i <= to; ++i)
            {
                const double t = lo + (double)i * kHopSec, y = amplitude (i);
                st += t;
                sy += y;
                stt += t * t;
                sty += t * y;
                syy += y * y;
            }
            const double vt = stt - st * st / n, vy = syy - sy * sy / n, cty = sty - st * sy / n;
            if (!(vt > 0.0) || !(vy > 0.0) || !(cty > 0.0) || cty * cty / (vt * vy) < kLeastFit)
                return nan;
            const double slope = cty / vt, at = (sy - slope * st) / n;
            return -at / slope;
        }
    } // namespace

    void startLateSwellsWhereTheirPartialsLeaveTheFloor (std::vector<ExtractedNote>& notes, const float* samples,
                                                         int64_t count, double sampleRate, double tempoBpm,
                                                         double startBeat)
    {
        if (!canReadTake (samples, count, sampleRate, tempoBpm) || notes.empty())
            return;
        const NoteClock clock (tempoBpm, startBeat);
        const int order = std::clamp ((int)std::lround (std::log2 (kFrameSec * sampleRate)), 6, 16);
        const int size = 1 << order;
        FrameFft fft (order);
        const auto window = windowedframes::hannWindow (size);
        std::vector<float> buffer ((size_t)size * 2);
        std::vector<int> bins;
        std::vector<double> energy, smooth;
        std::vector<char> done;
        const double binHz = sampleRate / size;

        const double never = -std::numeric_limits<double>::infinity();

        for (size_t k = 0; k < notes.size(); ++k)
        {
            auto& note = notes[k];
            const ExtractedNote* before = k > 0 ? &notes[k - 1] : nullptr;
            if (before != nullptr && std::abs (pitchOf (*before) - pitchOf (note)) < 0.5)
                continue;
            const double oldStart = before != nullptr ? clock.startOf (*before) : never;
            const double oldEnd = before != nullptr ? clock.endOf (*before) : never;
            const double t0 = clock.startOf (note), t1 = clock.endOf (note);
            // Nothing sounds before a note after a rest but what rings on of the old one: its
            // start may walk back to the old note's end.
            const bool afterRest = t0 - oldEnd > kNearSec;
            const double fNew = noteHz (note);
            bins.clear();
            for (int h = 1; h <= kHarmonics; ++h)
            {
                const double f = h * fNew;
                if (f >= 0.45 * sampleRate)
                    break;
                const double nearest = before != nullptr
                                           ? distanceToNearestHarmonic (f, noteHz (*before), kOldHarmonics)
                                           : std::numeric_limits<double>::infinity();
                if (nearest >= std::max (kClearShare * f, kClearBins * binHz))
                    bins.push_back ((int)std::lround (f / binHz));
            }
            if (bins.empty())
                continue;
            // A song's first note may begin within the look back of the audio's start.
            const double lo = afterRest ? std::max (t0 - kBackSec, (double)(size / 2 + 1) / sampleRate) : t0 - kBackSec;
            const double hi = std::min (t0 + kAheadSec, t1);
            const size_t frames = hi > lo ? (size_t)std::ceil ((hi - lo) / kHopSec - 1e-9) : 0;
            if (frames < 4)
                continue;
            auto frameFrom = [&] (size_t i) { return (int64_t)std::floor ((lo + (double)i * kHopSec) * sampleRate) - size / 2; };
            if (frameFrom (0) < 0 || frameFrom (frames - 1) + size > count)
                continue;
            if (levelStepDb (samples, count, (int64_t)std::floor (t0 * sampleRate),
                             (int64_t)std::floor (kAttackSpanSec * sampleRate)) >= kAttackDb)
                continue;
            const size_t placed = (size_t)std::lround ((t0 - lo) / kHopSec);
            if (placed + 1 >= frames)
                continue;
            energy.assign (frames, 0.0);
            done.assign (frames, 0);
            auto measure = [&] (size_t from, size_t to) {
                for (size_t i = from; i < to; ++i)
                {
                    if (done[i])
                        continue;
                    windowedframes::fillWindowed (window, samples, count, frameFrom (i), buffer);
                    fft.performRealOnlyForwardTransform (buffer.data());
                    double e = 0.0;
                    for (int b : bins)
                        for (int j = std::max (0, b - 1); j <= std::min (size / 2, b + 1); ++j)
                            e += (double)buffer[(size_t)(2 * j)] * buffer[(size_t)(2 * j)]
                                 + (double)buffer[(size_t)(2 * j + 1)] * buffer[(size_t)(2 * j + 1)];
                    energy[i] = e;
                    done[i] = 1;
                }
            };
            // Three frames' mean, so one frame's dip does not stand for the floor.
            auto smoothAt = [&] (size_t i) {
                const size_t a = i > 0 ? i - 1 : 0, b = std::min (frames - 1, i + 1);
                return (energy[a] + energy[i] + energy[b]) / 3.0;
            };
            // The note's level and where its start stands against it, before the look back.
            measure (placed - 1, frames);
            double own = 0.0;
            size_t loudest = placed;
            for (size_t i = placed; i < frames && lo + (double)i * kHopSec <= t0 + kOwnLevelSec; ++i)
                if (smoothAt (i) > own)
                {
                    own = smoothAt (i);
                    loudest = i;
                }
            const double atStart = smoothAt (placed);
            if (!(own > 0.0))
                continue;
            // Partials that leapt just before the placed start show its attack there.
            const size_t steepFrom = (size_t)std::lround (kSteepSpanSec / kHopSec);
            if (placed <= steepFrom + 1)
                continue;
            measure (placed - steepFrom - 1, placed - steepFrom + 2);
            if (db (atStart / std::max (smoothAt (placed - steepFrom), 1e-30)) > kSteepDb)
                continue;
            const bool nearLevel = db (atStart / own) >= -kNearLevelDb;
            const double earliest = afterRest ? std::max ({lo, oldEnd, t0 - kMostMoveSec})
                                              : std::max ({lo, oldStart + kAfterOldStartSec, t0 - kMostMoveSec});
            auto firstAfter = [&] (double t) {
                size_t i = 0;
                while (i < frames && lo + (double)i * kHopSec < t)
                    ++i;
                return i;
            };
            // The look back from first to the placed start: its frames, their three-frame means
            // (on to the end, for the climb's fit), and the lowest of those.
            auto lookBack = [&] (size_t first) {
                measure (first > 0 ? first - 1 : 0, placed - 1);
                smooth.resize (frames);
                for (size_t i = first; i < frames; ++i)
                    smooth[i] = smoothAt (i);
                return *std::min_element (smooth.begin() + (std::ptrdiff_t)first, smooth.begin() + (std::ptrdiff_t)placed + 1);
            };
            // A digital silence (a rendered rest) is a floor too, taken kSilenceDb under the level.
            auto floorOf = [&] (double lowest) { return std::max (own * std::pow (10.0, -kSilenceDb / 10.0), lowest); };
            double onset = std::numeric_limits<double>::quiet_NaN();
            const size_t first = firstAfter (earliest);
            if (nearLevel && first + 3 <= placed)
            {
                const double floor = floorOf (lookBack (first));
                if (floor > 0.0 && db (own / floor) >= kLeastClimbDb && db (atStart / floor) >= kAboveFloorDb)
                {
                    const double leave = floor * std::pow (10.0, kLeaveFloorDb / 10.0);
                    size_t at = placed;
                    while (at > first && smooth[at - 1] >= leave)
                        --at;
                    if (at > first)
                        onset = lo + (double)at * kHopSec + kFrameLeadSec;
                }
            }
            const size_t climbFirst = firstAfter (std::max (earliest, t0 - kClimbBackSec));
            if (!std::isfinite (onset) && db (atStart / own) >= -kClimbFootDb && climbFirst + 3 <= placed)
            {
                const double lowest = lookBack (climbFirst);
                const double floor = floorOf (lowest);
                if (floor > 0.0 && db (own / floor) >= kLeastClimbDb)
                    onset = startOfALinearClimb (smooth, climbFirst, loudest, lowest, lo);
            }
            // The climb's foot, measured frame by frame on the way back: most walks stop within a few.
            const size_t footFirst = firstAfter (std::max ({earliest, t0 - kFootBackSec, oldEnd}));
            if (!std::isfinite (onset) && !nearLevel && placed > footFirst + 1)
            {
                const double wiggle = std::pow (10.0, kFootWiggleDb / 10.0);
                double lowest = atStart;
                size_t foot = placed;
                for (size_t i = placed; i > footFirst + 1; --i)
                {
                    measure (i - 2, i + 1);
                    const double e = smoothAt (i - 1);
                    if (e > lowest * wiggle)
                        break;
                    if (e < lowest)
                    {
                        lowest = e;
                        foot = i - 1;
                    }
                }
                // The climb begins at the last frame still on the floor it rose from.
                const double footLevel = floorOf (lowest);
                const double nearFloorDb = std::max (kFootNearDb, kFootNearShare * db (own / footLevel));
                const double nearFloor = lowest * std::pow (10.0, nearFloorDb / 10.0);
                for (size_t i = placed; i > foot; --i)
                    if (smoothAt (i) <= nearFloor)
                    {
                        foot = i;
                        break;
                    }
                if (foot < placed && footLevel > 0.0 && db (own / footLevel) >= kLeastClimbDb
                    && db (atStart / footLevel) >= kFootRiseDb)
                    onset = lo + (double)foot * kHopSec + kFrameLeadSec;
            }
            if (afterRest && std::isfinite (onset))
            {
                const double over = std::pow (10.0, kOverStartDb / 10.0) * atStart;
                for (size_t i = firstAfter (onset); i < placed && std::isfinite (onset); ++i)
                {
                    measure (i > 0 ? i - 1 : 0, i + 2);
                    if (smoothAt (i) > over)
                        onset = std::numeric_limits<double>::quiet_NaN();
                }
            }
            if (!std::isfinite (onset) || t0 - onset < kLeastMoveSec || onset <= oldStart + kAfterOldStartSec)
                continue;
            const double beat = clock.beatAt (onset);
            note = retimeExtractedNote (note, beat, note.startBeat + note.lengthBeats);
            if (k == 0)
                continue;
            auto& old = notes[k - 1];
            if (clock.endOf (old) > onset)
                old = retimeExtractedNote (old, old.startBeat, beat);
        }
    }
} // namespace quillotone::extract
