#include "extraction/SwingPhaseJoins.h"

#include "extraction/NoteClock.h"
#include "extraction/NoteFragments.h"

#include <algorithm>
#include <cmath>

namespace quillotone::extract
{
    namespace
    {
        constexpr double kSameKeySemitones = 0.5;
        // Pieces further apart than this are a rest and a new note.
        constexpr double kLongestGapSec = 0.4;
        // Pieces of one key closer than kLongestGapSec form a run whose level is searched for dips.
        // The level: mean power over kLevelSec windows, kHopSec apart.
        constexpr double kLevelSec = 0.03;
        constexpr double kHopSec = 0.01;
        // A dip counts when it lies at least kLeastProminenceDb under the higher of the lowest peaks
        // either side of it, looked for within kProminenceReachSec. Chosen on the train melodies: a
        // shallower dip finds the swing in more held notes but also in the wobble of notes played
        // again; a deeper one misses swings a few dB shallow.
        constexpr double kLeastProminenceDb = 6.0;
        constexpr double kProminenceReachSec = 0.4;
        // The swing periods looked for.
        constexpr double kShortestPeriodSec = 0.2;
        constexpr double kLongestPeriodSec = 0.8;
        // A dip inside a piece must lie this far from the piece's start and end: the attack and the
        // fall into the cut are not the swing.
        constexpr double kInsideAfterStartSec = 0.05;
        constexpr double kInsideBeforeEndSec = 0.03;
        // The cut's lowest point is looked for from kCutBeforeSec before the first piece's end to
        // kCutAfterSec after the second's start.
        constexpr double kCutBeforeSec = 0.02;
        constexpr double kCutAfterSec = 0.03;
        // Whole periods tried either side of the cut, how near (share of the period) a dip must lie
        // to one, and how many must hold a dip (the one that set the period among them). Chosen on
        // the train melodies: a looser share or fewer dips joins more held notes cut by their swing
        // but also keys played again in a steady rhythm over a wobbling level; three of six at 8 %
        // joined about 44 held-note cuts there for one key played again.
        constexpr int kPeriodsEitherSide = 3;
        constexpr double kPhaseShare = 0.08;
        constexpr int kLeastDipsOnTheBeat = 3;

        // The level (dB) every kHopSec from sample 0: running sums make each window's mean cheap.
        std::vector<double> levelCourse (const float* samples, int64_t count, double sampleRate)
        {
            std::vector<double> sums ((size_t)count + 1, 0.0);
            for (int64_t i = 0; i < count; ++i)
                sums[(size_t)i + 1] = sums[(size_t)i] + (double)samples[i] * samples[i];
            const auto hop = std::max<int64_t> (1, (int64_t)(kHopSec * sampleRate));
            const auto half = std::max<int64_t> (1, (int64_t)(kLevelSec * sampleRate) / 2);
            std::vector<double> out;
            out.reserve ((size_t)(count / hop) + 1);
            for (int64_t c = 0; c < count; c += hop)
            {
                const int64_t from = std::max<int64_t> (0, c - half), to = std::min<int64_t> (count, c + half);
                const double power = (sums[(size_t)to] - sums[(size_t)from]) / (double)std::max<int64_t> (1, to - from);
                out.push_back (10.0 * std::log10 (power + 1e-20));
            }
            return out;
        }

        // The clear dips (frame indices) of level over [from, to): local minima at least
        // kLeastProminenceDb under the lower of the highest levels either side, each side searched
        // until the level falls under the dip or kProminenceReachSec runs out.
        std::vector<int> clearDips (const std::vector<double>& level, int from, int to)
        {
            std::vector<int> dips;
            const int reach = (int)std::lround (kProminenceReachSec / kHopSec);
            for (int i = from + 1; i + 1 < to; ++i)
            {
                if (!(level[(size_t)i] < level[(size_t)i - 1] && level[(size_t)i] <= level[(size_t)i + 1]))
                    continue;
                double left = level[(size_t)i], right = level[(size_t)i];
                for (int j = i - 1; j >= std::max (from, i - reach) && level[(size_t)j] >= level[(size_t)i]; --j)
                    left = std::max (left, level[(size_t)j]);
                for (int j = i + 1; j < std::min (to, i + reach + 1) && level[(size_t)j] >= level[(size_t)i]; ++j)
                    right = std::max (right, level[(size_t)j]);
                if (std::min (left, right) - level[(size_t)i] >= kLeastProminenceDb)
                    dips.push_back (i);
            }
            return dips;
        }
    } // namespace

    void joinPiecesCutOnTheirSwingsBeat (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                         double sampleRate, double tempoBpm, double startBeat)
    {
        if (notes.size() < 2 || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        auto sameKeyNear = [&] (size_t k) // notes k and k + 1
        {
            const double gap = clock.startOf (notes[k + 1]) - clock.endOf (notes[k]);
            return std::abs (pitchOf (notes[k]) - pitchOf (notes[k + 1])) < kSameKeySemitones && gap >= -1e-3 &&
                   gap <= kLongestGapSec;
        };

        std::vector<double> level;
        const auto frameOf = [&] (double sec) { return (int)std::floor (sec / kHopSec); };
        std::vector<bool> join (notes.size(), false); // join[k]: notes k and k + 1
        for (size_t k = 0; k + 1 < notes.size(); ++k)
        {
            if (!sameKeyNear (k))
                continue;
            if (level.empty())
                level = levelCourse (samples, count, sampleRate);
            const int frames = (int)level.size();
            size_t lo = k, hi = k + 1;
            while (lo > 0 && sameKeyNear (lo - 1))
                --lo;
            while (hi + 1 < notes.size() && sameKeyNear (hi))
                ++hi;
            const int from = std::clamp (frameOf (clock.startOf (notes[lo])), 0, frames);
            const int to = std::clamp (frameOf (clock.endOf (notes[hi])) + 1, from, frames);
            const int cut0 = frameOf (clock.endOf (notes[k]) - kCutBeforeSec);
            const int cut1 = std::min (to, frameOf (clock.startOf (notes[k + 1]) + kCutAfterSec) + 1);
            if (cut0 <= from || cut1 <= cut0)
                continue;
            const double cut =
                kHopSec * (double)(std::min_element (level.begin() + cut0, level.begin() + cut1) - level.begin());
            const auto dips = clearDips (level, from, to);
            auto inside = [&] (double t)
            {
                for (size_t j = lo; j <= hi; ++j)
                    if (t >= clock.startOf (notes[j]) + kInsideAfterStartSec && t <= clock.endOf (notes[j]) - kInsideBeforeEndSec)
                        return true;
                return false;
            };
            for (int d : dips)
            {
                const double at = kHopSec * d, period = std::abs (at - cut);
                if (period < kShortestPeriodSec || period > kLongestPeriodSec || !inside (at))
                    continue;
                int onTheBeat = 0;
                for (int m = -kPeriodsEitherSide; m <= kPeriodsEitherSide; ++m)
                {
                    if (m == 0)
                        continue;
                    const double want = cut + m * period;
                    onTheBeat +=
                        std::any_of (dips.begin(), dips.end(),
                                     [&] (int q) { return std::abs (kHopSec * q - want) <= kPhaseShare * period; });
                }
                if (onTheBeat >= kLeastDipsOnTheBeat)
                {
                    join[k] = true;
                    break;
                }
            }
        }
        // From the last pair back, so that each join leaves the indices before it as they were.
        for (size_t k = notes.size() - 1; k-- > 0;)
            if (join[k])
            {
                joinExtractedNotes (notes[k], notes[k + 1]);
                notes.erase (notes.begin() + (std::ptrdiff_t)k + 1);
            }
    }
} // namespace quillotone::extract
