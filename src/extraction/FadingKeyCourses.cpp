#include "extraction/FadingKeyCourses.h"

#include "extraction/AttackReplay.h"
#include "extraction/KeyFrames.h"
#include "extraction/KeyMixes.h"
#include "extraction/NoteClock.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace quillotone::extract
{
    namespace
    {
        using keymixes::Frames;
        using keymixes::kHopSec;
        using keymixes::kNearAfterSec;
        using keymixes::kNearBeforeSec;
        using keymixes::Spectrum;

        // Notes this long are looked at: two keys read as one, the second softer. Shorter ones
        // leave no fading note before a key to fit.
        constexpr double kShortestNoteSec = 0.12;
        constexpr double kLongestNoteSec = 1.0;
        // Keys this near the note's: the steps of a line.
        constexpr int kReach = 3;
        // A key's opening course: kCourseFrames frames kHopSec apart from its start on.
        constexpr int kCourseFrames = 16;
        // A key is looked for coming in from kEarliestSec into the note to kLatestBeforeEndSec
        // before its end; the frames fitted end kFitEndSec before the end (the next note's
        // attack reaches into the last ones), kLeastFitFrames at least. Nearer the end the fall
        // is mostly the note's own release before the next key: at 0.03 s the pieces split off,
        // 30 to 50 ms long, were nearly all false, and at 0.06 s most of the 60 ms ones were.
        constexpr double kEarliestSec = 0.08;
        constexpr double kLatestBeforeEndSec = 0.08;
        constexpr double kFitEndSec = 0.02;
        constexpr int kLeastFitFrames = 3;
        // The note's own sound just before the key: the frames from kOwnFrom to kOwnTo hops
        // before it (those nearer hold the key's attack).
        constexpr int kOwnFrom = 13;
        constexpr int kOwnTo = 4;
        // The fit must find the key's share next to nothing in the own frames (under
        // kMostShareBefore), rising by kLeastRise over the fitted ones, and explain kLeastGain of
        // the residual the own sound leaves. The gain is what parts keys from fading notes'
        // wavering: at 0.55 three splits in five were false, costing more than the keys found
        // gave; at 0.7 a third of the keys were lost for next to no false splits fewer.
        constexpr double kMostShareBefore = 0.15;
        constexpr double kLeastRise = 0.2;
        constexpr double kLeastGain = 0.65;
        // The note must have fallen by kLeastFallDb from its loudest before the key to the
        // fitted frames: a softer key under a fading note, where a key at the note's level is
        // the tail passes' to find. At 8 dB a third of the keys were lost.
        constexpr double kLeastFallDb = 4.0;
        // The next note's key, where it starts within kNextNoteSec of the end, is its own start
        // read late; the key before, where that note ends within kTouchSec of the start, rings
        // on into this one.
        constexpr double kNextNoteSec = 0.03;
        constexpr double kTouchSec = 0.05;

        // The take's level in dB, hop by hop: the mean power of the kHopSec about each moment.
        std::vector<double> levelsOf (const float* samples, int64_t count, double sampleRate)
        {
            const auto hop = std::max<int64_t> (1, (int64_t)std::llround (kHopSec * sampleRate));
            const int64_t n = count / hop + 1;
            std::vector<double> out ((size_t)n);
            for (int64_t i = 0; i < n; ++i)
            {
                const int64_t a = std::max<int64_t> (0, i * hop - hop / 2), b = std::min (count, i * hop + hop / 2);
                double sum = 0.0;
                for (int64_t s = a; s < b; ++s)
                    sum += (double)samples[s] * samples[s];
                out[(size_t)i] = 10.0 * std::log10 (sum / (double)hop + 1e-12);
            }
            return out;
        }
    } // namespace

    void splitFadingNotesWhereAKeysOpeningCourseComesIn (std::vector<ExtractedNote>& notes, const float* samples,
                                                         int64_t count, double sampleRate, double tempoBpm,
                                                         double startBeat)
    {
        if (notes.size() < 2 || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        Frames frames (samples, count, sampleRate);
        const auto levels = levelsOf (samples, count, sampleRate);
        const int lastLevel = (int)levels.size() - 1;
        auto levelAt = [&] (int i) { return levels[(size_t)std::clamp (i, 0, lastLevel)]; };
        keymixes::KeyCourses courses (notes, clock, frames, kCourseFrames);
        // A key's course is learnt from its notes away from the note looked at.
        const keymixes::KeyNotes byKey (notes, clock);
        std::vector<size_t> at;
        auto courseOf = [&] (int key, size_t self, double lo, double hi) -> const std::vector<Spectrum>*
        {
            byKey.awayFrom (key, self, lo, hi, at);
            return at.empty() ? nullptr : &courses.courseOf (key, at);
        };

        std::vector<ExtractedNote> out;
        out.reserve (notes.size() + notes.size() / 16);
        // The note's grid frames (frame i centred i hops from sample 0), from lowest on.
        std::vector<Spectrum> grid;
        std::vector<double> norms, openingDots, products;
        std::vector<std::pair<const Spectrum*, const Spectrum*>> pairs;
        Spectrum own;
        for (size_t j = 0; j < notes.size(); ++j)
        {
            const auto& note = notes[j];
            const double t0 = clock.startOf (note), t1 = clock.endOf (note);
            const int key = soundingKeyOf (note);
            const int first = (int)std::ceil ((t0 + kEarliestSec) / kHopSec - 1e-9);
            const int last = (int)std::floor ((t1 - kLatestBeforeEndSec) / kHopSec + 1e-9);
            const auto fitFramesAt = [&] (int i)
            { return std::min (kCourseFrames, (int)std::floor ((t1 - kFitEndSec - i * kHopSec) / kHopSec + 1e-9) + 1); };
            // Where the note has fallen from its loudest: the only frames a key is looked for at.
            std::vector<int> fading;
            if (t1 - t0 >= kShortestNoteSec && t1 - t0 <= kLongestNoteSec)
            {
                double loudest = -1e300;
                for (int i = (int)std::floor (t0 / kHopSec); i < first; ++i)
                    loudest = std::max (loudest, levelAt (i));
                for (int i = first; i <= last; ++i)
                {
                    const int n = fitFramesAt (i);
                    if (n >= kLeastFitFrames)
                    {
                        double mean = 0.0;
                        for (int g = i; g < i + n; ++g)
                            mean += levelAt (g) / n;
                        if (loudest - mean > kLeastFallDb)
                            fading.push_back (i);
                    }
                    loudest = std::max (loudest, levelAt (i));
                }
            }
            if (fading.empty())
            {
                out.push_back (note);
                continue;
            }
            int nextKey = -1000, keyBefore = -1000;
            for (size_t e = j + 1; e < notes.size() && clock.startOf (notes[e]) < t1 + kNextNoteSec; ++e)
                if (clock.startOf (notes[e]) > t1 - kNextNoteSec)
                    nextKey = soundingKeyOf (notes[e]);
            if (j > 0 && t0 - clock.endOf (notes[j - 1]) < kTouchSec)
                keyBefore = soundingKeyOf (notes[j - 1]);

            // Each key near, with its course; a key's best frame is found over the fading frames
            // as they come, the own sound and its products with the frames worked out once per
            // frame for all keys.
            struct Near
            {
                int step;
                const std::vector<Spectrum>* course;
                int frame = -1;
                double most = -1.0, shareThen = 0.0, gainThen = 0.0, beforeThen = 0.0;
            };
            std::vector<Near> near;
            for (int step = -kReach; step <= kReach; ++step)
            {
                if (step == 0 || key + step == nextKey || key + step == keyBefore)
                    continue;
                if (const auto* course = courseOf (key + step, j, t0, t1); course != nullptr)
                    near.push_back ({step, course});
            }
            if (near.empty())
            {
                out.push_back (note);
                continue;
            }
            const int lowest = fading.front() - kOwnFrom;
            const int highest = fading.back() + fitFramesAt (fading.back());
            grid.resize ((size_t)(highest - lowest));
            pairs.clear();
            for (int g = lowest; g < highest; ++g)
            {
                auto& x = grid[(size_t)(g - lowest)];
                frames.take (g * kHopSec, x);
                pairs.emplace_back (&x, &x);
            }
            keymixes::pairDots (pairs, norms);
            auto frameAt = [&] (int g) -> const Spectrum& { return grid[(size_t)(g - lowest)]; };
            const int beforeEnd = fading.back() - kOwnTo;
            pairs.clear();
            for (const auto& k : near)
                for (int g = lowest; g < beforeEnd; ++g)
                    pairs.emplace_back (&frameAt (g), &(*k.course)[0]);
            keymixes::pairDots (pairs, openingDots);
            const int opened = beforeEnd - lowest;
            for (const int i : fading)
            {
                own.assign ((size_t)frames.bins, 0.0f);
                for (int g = i - kOwnFrom; g < i - kOwnTo; ++g)
                    for (int k = 0; k < frames.bins; ++k)
                        own[(size_t)k] += frameAt (g)[(size_t)k];
                keymixes::normalise (own);
                const int n = fitFramesAt (i);
                // The frames' products with the own sound (those before the key, then those fitted),
                // then per key the own sound's and each fitted frame's with the course's frame.
                pairs.clear();
                for (int g = i - kOwnFrom; g < i - kOwnTo; ++g)
                    pairs.emplace_back (&frameAt (g), &own);
                for (int g = i; g < i + n; ++g)
                    pairs.emplace_back (&frameAt (g), &own);
                for (const auto& k : near)
                    for (int l = 0; l < n; ++l)
                    {
                        pairs.emplace_back (&own, &(*k.course)[(size_t)l]);
                        pairs.emplace_back (&frameAt (i + l), &(*k.course)[(size_t)l]);
                    }
                keymixes::pairDots (pairs, products);
                const size_t fittedAt = (size_t)(kOwnFrom - kOwnTo);
                for (size_t o = 0; o < near.size(); ++o)
                {
                    auto& k = near[o];
                    const double* withCourse = products.data() + fittedAt + (size_t)n + o * 2 * (size_t)n;
                    // The frame where the key's course, mixed with the note's own sound, takes the
                    // most of the frames it is fitted to.
                    double share = 0.0, gain = 0.0, before = 0.0;
                    for (int l = 0; l < n; ++l)
                    {
                        const auto mix = keymixes::mixFrom (products[fittedAt + (size_t)l], withCourse[2 * l + 1],
                                                            norms[(size_t)(i + l - lowest)], withCourse[2 * l]);
                        share += mix.share / n;
                        gain += mix.gain / n;
                    }
                    const double c = withCourse[0];
                    for (int g = i - kOwnFrom; g < i - kOwnTo; ++g)
                        before += keymixes::mixFrom (products[(size_t)(g - (i - kOwnFrom))],
                                                     openingDots[o * (size_t)opened + (size_t)(g - lowest)],
                                                     norms[(size_t)(g - lowest)], c)
                                      .share
                                  / (kOwnFrom - kOwnTo);
                    if (share * gain > k.most)
                    {
                        k.most = share * gain;
                        k.frame = i;
                        k.shareThen = share;
                        k.gainThen = gain;
                        k.beforeThen = before;
                    }
                }
            }
            int bestStep = 0, bestFrame = -1;
            double bestGain = 0.0;
            for (const auto& k : near)
                if (k.frame >= 0 && k.beforeThen < kMostShareBefore && k.shareThen - k.beforeThen > kLeastRise
                    && k.gainThen > kLeastGain && k.gainThen > bestGain)
                {
                    bestGain = k.gainThen;
                    bestStep = k.step;
                    bestFrame = k.frame;
                }
            if (bestFrame < 0)
            {
                out.push_back (note);
                continue;
            }
            auto [head, rest] = splitExtractedNote (note, clock.beatAt (bestFrame * kHopSec));
            out.push_back (std::move (head));
            out.push_back (shiftedByKeys (std::move (rest), bestStep));
        }
        notes = std::move (out);
    }
} // namespace quillotone::extract
