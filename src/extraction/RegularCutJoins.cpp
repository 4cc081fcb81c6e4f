#include "extraction/RegularCutJoins.h"

#include "extraction/MidiPitch.h"
#include "extraction/NoteClock.h"
#include "extraction/NoteFragments.h"
#include "extraction/NoteSegmenter.h"
#include "extraction/RepeatJoins.h"

#include <algorithm>
#include <cmath>

namespace quillotone::extract
{
    namespace
    {
        // Pieces this close (seconds from one's end to the next's start) are looked at: a swell's
        // trough loses the pitch or reads as a release for up to about a tenth of a second, and a
        // slow pad's deep trough for a little longer.
        constexpr double kLongestGapSec = 0.14;
        // ... and pieces overlapping by up to this much (seconds) still follow one another.
        constexpr double kMostOverlapSec = 0.005;
        // Cut spacings this long make a swell's period: shorter is a run's pace, longer a held note
        // played again.
        constexpr double kShortestSpacingSec = 0.25;
        constexpr double kLongestSpacingSec = 1.0;
        // Two spacings next to each other within this share of the longer are one period. Wider
        // takes in more keys played again in a loose rhythm; narrower misses swells whose cuts the
        // tracker placed a few ms off. Chosen with the two guards below on the train, softtrain and
        // tune melodies: 3 %, 0.85 and 2 dB joined more keys played again than swells.
        constexpr double kSpacingShare = 0.02;
        // The wave through the gap repeats at the key's period at least this alike (the least over
        // the gap, leastPeriodLikeness). Lower joins more keys played again under their own
        // release; higher leaves more swells of layered voices in pieces.
        constexpr double kRunsOnLikeness = 0.9;
        // The level climbs out of the gap's trough at most this much (dB) more than it fell in
        // (levelDipBetween): an attack is steeper than a release, a swell is even. Higher joins
        // more soft re-attacks; lower leaves more lopsided swells in pieces.
        constexpr double kClimbOverFallDb = 1.0;
        // ... unless the cut is one of at least kLongRunCuts in a row at one spacing: a slow pad's
        // swell that climbs faster than it falls still keeps its period over the whole held note,
        // where keys played again seldom keep one spacing so long. Higher joins more soft
        // re-attacks in a steady rhythm; lower leaves more lopsided swells in pieces.
        constexpr size_t kLongRunCuts = 4;
        constexpr double kLongRunClimbOverFallDb = 4.0;
        // The gap is read from this long before the first piece ends to this long after the
        // second starts, and its likeness every kLikenessStepSec across it.
        constexpr double kGapReachSec = 0.02;
        constexpr double kLikenessStepSec = 0.04;

        // Each piece next to the cut swells too: its level, from kInsideAfterStartSec after its
        // start to kInsideBeforeEndSec before its end (mean power over kLevelSec every
        // kLevelStepSec), spans at least kLeastSwingDb. A key played again in a steady rhythm
        // holds each stroke level; a swell moves on through the pieces. Higher leaves more shallow
        // tremolos in pieces; lower joins more strokes held with a slight waver.
        constexpr double kInsideAfterStartSec = 0.05;
        constexpr double kInsideBeforeEndSec = 0.03;
        constexpr double kLeastInsideSec = 0.1;
        constexpr double kLevelSec = 0.02;
        constexpr double kLevelStepSec = 0.01;
        constexpr double kLeastSwingDb = 3.0;

        // The span (dB) of the level between fromSec and toSec; 0 where that is too short to tell.
        double levelSpanDb (const float* x, int64_t count, double sampleRate, double fromSec, double toSec)
        {
            if (toSec - fromSec < kLeastInsideSec)
                return 0.0;
            const auto window = std::max<int64_t> (1, (int64_t)std::llround (kLevelSec * sampleRate));
            const auto step = std::max<int64_t> (1, (int64_t)std::llround (kLevelStepSec * sampleRate));
            const auto from = std::max<int64_t> (0, (int64_t)(fromSec * sampleRate));
            const auto to = std::min<int64_t> (count, (int64_t)(toSec * sampleRate));
            double lowest = 1e9, highest = -1e9;
            for (int64_t a = from; a + window <= to; a += step)
            {
                double sum = 0.0;
                for (int64_t i = a; i < a + window; ++i)
                    sum += (double)x[i] * x[i];
                const double db = 10.0 * std::log10 (sum / (double)window + 1e-12);
                lowest = std::min (lowest, db);
                highest = std::max (highest, db);
            }
            return highest > lowest ? highest - lowest : 0.0;
        }

        bool sameSpacing (double a, double b)
        {
            return std::abs (a - b) <= kSpacingShare * std::max (a, b) && std::min (a, b) >= kShortestSpacingSec &&
                   std::max (a, b) <= kLongestSpacingSec;
        }
    } // namespace

    void joinPiecesCutAtARegularSpacing (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                         double sampleRate, double tempoBpm, double startBeat)
    {
        if (notes.size() < 4 || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        auto startOf = [&] (size_t k) { return clock.startOf (notes[k]); };
        auto endOf = [&] (size_t k) { return clock.endOf (notes[k]); };
        // cut[k]: notes[k] follows notes[k - 1] closely at its key.
        std::vector<char> cut (notes.size(), 0), regular (notes.size(), 0);
        for (size_t k = 1; k < notes.size(); ++k)
        {
            const double gap = startOf (k) - endOf (k - 1);
            cut[k] = notes[k].midiNote == notes[k - 1].midiNote && gap >= -kMostOverlapSec && gap <= kLongestGapSec;
        }
        // Three cuts in a row at one spacing are the swell's; each of them is looked at.
        for (size_t k = 1; k + 2 < notes.size(); ++k)
            if (cut[k] && cut[k + 1] && cut[k + 2] &&
                sameSpacing (startOf (k + 1) - startOf (k), startOf (k + 2) - startOf (k + 1)))
                regular[k] = regular[k + 1] = regular[k + 2] = 1;
        std::vector<char> longRun (notes.size(), 0);
        for (size_t k = 1; k + kLongRunCuts <= notes.size(); ++k)
        {
            bool run = cut[k] != 0;
            for (size_t j = k + 1; run && j < k + kLongRunCuts; ++j)
                run = cut[j] && (j + 1 == k + kLongRunCuts ||
                                 sameSpacing (startOf (j) - startOf (j - 1), startOf (j + 1) - startOf (j)));
            for (size_t j = k; run && j < k + kLongRunCuts; ++j)
                longRun[j] = 1;
        }
        std::vector<char> join (notes.size(), 0);
        for (size_t k = 1; k < notes.size(); ++k)
        {
            if (!regular[k])
                continue;
            const double from = endOf (k - 1), to = startOf (k);
            auto swells = [&] (size_t p)
            {
                return levelSpanDb (samples, count, sampleRate, startOf (p) + kInsideAfterStartSec,
                                    endOf (p) - kInsideBeforeEndSec) >= kLeastSwingDb;
            };
            if (!swells (k - 1) || !swells (k))
                continue;
            const double hz = hzOfMidi (pitchOf (notes[k]));
            double least = 1.0;
            for (double t = from; least >= kRunsOnLikeness; t += kLikenessStepSec)
            {
                least = std::min (least, leastPeriodLikeness (samples, count, sampleRate, std::min (t, to), hz));
                if (t >= to)
                    break;
            }
            if (least < kRunsOnLikeness)
                continue;
            const auto dip = levelDipBetween (samples, count, sampleRate, from - kGapReachSec, to + kGapReachSec);
            join[k] = dip.valid && dip.climbOverFallDb <= (longRun[k] ? kLongRunClimbOverFallDb : kClimbOverFallDb);
        }
        std::vector<ExtractedNote> kept;
        kept.reserve (notes.size());
        for (size_t k = 0; k < notes.size(); ++k)
        {
            if (join[k] && !kept.empty())
                joinExtractedNotes (kept.back(), notes[k]);
            else
                kept.push_back (std::move (notes[k]));
        }
        notes = std::move (kept);
    }
} // namespace quillotone::extract
