#include "extraction/OpeningCourseKeyStarts.h"

#include "extraction/KeyMixes.h"
#include "extraction/NoteClock.h"
#include "extraction/PitchChangeRefine.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

namespace quillotone::extract
{
    namespace
    {
        using keymixes::Frames;
        using keymixes::kHopSec;
        using keymixes::Spectrum;

        // The opening is kCourseFrames frames, kHopSec apart from the start: most of a slow
        // voice's swell in. Shorter courses placed fewer late starts and moved more right ones.
        constexpr int kCourseFrames = 16;
        // A key's opening is learnt from its notes entered after a rest of more than kRestSec (or
        // from the same key), whose starts the attack places, and that last the whole course.
        constexpr double kRestSec = 0.05;
        // A key's opening is the same sample each time: kMostOpenings of its notes give it, and
        // keep a long take's cost and memory per key bounded.
        constexpr size_t kMostOpenings = 32;
        // Key changes played on: the later note starting at most kRestSec after the earlier ends.
        // The opening is slid back at most kFarthestSec, and to no earlier than kAfterEarlierSec
        // past the earlier note's start, so that its own sound is there to fit.
        constexpr double kFarthestSec = 0.4;
        constexpr double kAfterEarlierSec = 0.07;
        // The old note's own sound at a moment: the median of its frames centred kOwnFromFrames to
        // kOwnToFrames hops before it (at least kOwnFrames, none before kOwnStartSec into the note).
        constexpr int kOwnFromFrames = 13;
        constexpr int kOwnToFrames = 5;
        constexpr int kOwnFrames = 2;
        constexpr double kOwnStartSec = 0.02;
        // The opening must fit, summed over the course, kLeastGainRise better (in parts of each
        // frame's residual explained) than at the found start, kShortestMoveSec or more before it.
        // At 1, twice as many right starts of pads moved back for a tenth more late ones placed;
        // at 2, a tenth fewer late ones were placed for no right one kept more.
        constexpr double kLeastGainRise = 1.5;
        constexpr double kShortestMoveSec = 0.03;

        struct Move
        {
            size_t note;
            double atSec;
        };
    } // namespace

    void startKeyChangesWhereTheKeysOpeningFits (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                                 double sampleRate, double tempoBpm, double startBeat)
    {
        if (notes.size() < 2 || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        Frames frames (samples, count, sampleRate);
        // A key's opening course is learnt from its notes entered after a rest (or from the same
        // key) that last the whole course, the first kMostOpenings of them.
        std::vector<std::pair<int, size_t>> entered;
        for (size_t m = 0; m < notes.size(); ++m)
        {
            const double t0 = clock.startOf (notes[m]);
            const bool afterRest = m == 0 || t0 - clock.endOf (notes[m - 1]) > kRestSec ||
                                   soundingKeyOf (notes[m - 1]) == soundingKeyOf (notes[m]);
            if (afterRest && clock.endOf (notes[m]) - t0 >= kCourseFrames * kHopSec - 1e-9)
                entered.emplace_back (soundingKeyOf (notes[m]), m);
        }
        std::sort (entered.begin(), entered.end());
        keymixes::KeyCourses openings (notes, clock, frames, kCourseFrames);
        std::vector<size_t> at;
        auto openingOf = [&] (int key) -> const std::vector<Spectrum>*
        {
            at.clear();
            for (auto it = std::lower_bound (entered.begin(), entered.end(), std::make_pair (key, (size_t)0));
                 it != entered.end() && it->first == key && at.size() < kMostOpenings; ++it)
                at.push_back (it->second);
            return at.empty() ? nullptr : &openings.courseOf (key, at);
        };
        // The frames of one key change, on a grid of kHopSec from the found start back: grid[j] is
        // centred j - back hops from it. Held for one key change at a time.
        std::vector<Spectrum> grid;
        std::vector<double> norms, products;
        std::vector<std::pair<const Spectrum*, const Spectrum*>> pairs;
        // The old note's own sound, its window moving a hop back the take at each placing.
        keymixes::WindowMedians ownMedians (frames.bins, kOwnFromFrames - kOwnToFrames + 1);
        Spectrum own;
        std::vector<Move> moves;
        for (size_t n = 1; n < notes.size(); ++n)
        {
            const int key = soundingKeyOf (notes[n]);
            const double found = clock.startOf (notes[n]), earlier = clock.startOf (notes[n - 1]);
            if (key == soundingKeyOf (notes[n - 1]) || found - clock.endOf (notes[n - 1]) > kRestSec)
                continue;
            const int back = (int)std::floor (
                (found - std::max (earlier + kAfterEarlierSec, found - kFarthestSec)) / kHopSec + 1e-9);
            if (back < 1)
                continue;
            const auto* course = openingOf (key);
            if (course == nullptr)
                continue;
            const int first = -back - kOwnFromFrames, size = back + kOwnFromFrames + kCourseFrames;
            grid.resize ((size_t)size);
            pairs.clear();
            for (int j = 0; j < size; ++j)
            {
                frames.take (found + (first + j) * kHopSec, grid[(size_t)j]);
                pairs.emplace_back (&grid[(size_t)j], &grid[(size_t)j]);
            }
            keymixes::pairDots (pairs, norms);
            ownMedians.start();
            const int ownStart = (int)std::ceil ((earlier + kOwnStartSec - found) / kHopSec - 1e-9);
            // The course's fit placed i hops before the found start (i = 0 is the found start).
            auto fitAt = [&] (int i, double& gain)
            {
                const int from = std::max (ownStart, -i - kOwnFromFrames), to = -i - kOwnToFrames + 1;
                if (to - from < kOwnFrames)
                    return false;
                ownMedians.medianOf (grid, from - first, to - first, own);
                pairs.clear();
                for (int l = 0; l < kCourseFrames; ++l)
                {
                    const auto& frame = grid[(size_t)(l - i - first)];
                    const auto& sound = (*course)[(size_t)l];
                    pairs.emplace_back (&frame, &own);
                    pairs.emplace_back (&frame, &sound);
                    pairs.emplace_back (&sound, &own);
                }
                keymixes::pairDots (pairs, products);
                gain = 0.0;
                for (int l = 0; l < kCourseFrames; ++l)
                    gain += keymixes::mixFrom (products[3 * (size_t)l], products[3 * (size_t)l + 1],
                                               norms[(size_t)(l - i - first)], products[3 * (size_t)l + 2])
                                .gain;
                return true;
            };
            double atFound = 0.0;
            if (!fitAt (0, atFound))
                continue;
            int best = 0;
            double bestGain = atFound;
            for (int i = 1; i <= back; ++i)
                if (double gain = 0.0; fitAt (i, gain) && gain > bestGain)
                {
                    best = i;
                    bestGain = gain;
                }
            if (bestGain - atFound > kLeastGainRise && best * kHopSec >= kShortestMoveSec - 1e-9)
                moves.push_back ({n, found - best * kHopSec});
        }
        // Decided on the notes as they stood; the earlier note ends where the later now starts.
        for (const auto& [n, at] : moves)
        {
            const double beat = clock.beatAt (at);
            auto& before = notes[n - 1];
            if (before.startBeat + before.lengthBeats > beat)
                before = retimeExtractedNote (before, before.startBeat, beat);
            auto& later = notes[n];
            later = retimeExtractedNote (later, beat, later.startBeat + later.lengthBeats);
        }
    }
} // namespace quillotone::extract
