#include "extraction/TailKeyMixes.h"

#include "extraction/AttackReplay.h"
#include "extraction/KeyFrames.h"
#include "extraction/KeyMixes.h"
#include "extraction/NoteClock.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace quillotone::extract
{
    namespace
    {
        using namespace keymixes;

        // Notes this long are looked at: two short keys read as one. Longer ones split in held
        // notes more often than they find a key (0.6 s found next to no more keys, for a tenth
        // more false splits).
        constexpr double kShortestNoteSec = 0.12;
        constexpr double kLongestNoteSec = 0.4;
        // Keys this near the note's: the steps of a line played in short notes.
        constexpr int kReach = 3;
        // The tail looked at: frames from kTailFromSec to kTailToSec before the note's end (the
        // next note's attack reaches into the last frames), and none before kEarliestSec into it.
        // The key split off is then at most kTailFromSec + kLeadSec long, as the short keys are;
        // 0.12 found a tenth more of them, for a third more false splits.
        constexpr double kTailFromSec = 0.06;
        constexpr double kTailToSec = 0.02;
        constexpr double kEarliestSec = 0.06;
        // The note's own sound just before the frame: the frames centred from kOwnFromSec to
        // kOwnToSec before it (at least kOwnFrames, none before kOpeningFromSec into the note).
        constexpr double kOwnFromSec = 0.13;
        constexpr double kOwnToSec = 0.04;
        constexpr int kOwnFrames = 2;
        // The frames fitted: kFitSec from the frame on.
        constexpr double kFitSec = 0.06;
        // The other key's share of the mix must rise by kLeastRise from the own frames, where it
        // stood under kMostShareBefore, and the mix must leave kLeastGain less of the residual
        // than the own sound alone. The gain is what parts keys from held notes' wavering:
        // 0.5 found half as many keys again, for two false splits for each key more.
        constexpr double kLeastRise = 0.2;
        constexpr double kMostShareBefore = 0.15;
        constexpr double kLeastGain = 0.6;
        // A next note starting within kNextNoteSec of the end: its own key in the tail is its start
        // read late, which the start passes place, not a key between the two.
        constexpr double kNextNoteSec = 0.03;
        // The key comes in about this long before the first frame its share shows in.
        constexpr double kLeadSec = 0.03;
        // A note longer than kLongestNoteSec can hide the whole next key, where the pitch read kept
        // the first key over a leap: anywhere in the note from kEarliestSec on, a leap of more than
        // kReach and up to kLongReach keys, with the same rise as in a tail. Nearer keys are what a
        // held note's bends and wavering look like to the fit: they split more held notes than they
        // found keys. A held note's body wavers more than a short note's tail, so the mix must
        // explain kLongLeastGain of the residual (at 0.6 most of the splits were false), and the
        // key's sound must be learnt from kLongLeastTemplates notes (one let in as many false
        // splits as it found keys more).
        constexpr int kLongReach = 12;
        constexpr double kLongLeastGain = 0.7;
        constexpr size_t kLongLeastTemplates = 2;

        // The long notes' fit, frame by frame through the note: only the frames the own sound and
        // the fitted stretch span are kept (a ring), with their products with each other and with
        // each key's sound, so a note's cost grows with its length and its memory does not.
        class LongNoteFit
        {
        public:
            LongNoteFit (int bins, int ownFrom, int ownTo, int fitFrames)
                : ownFrom (ownFrom), ownTo (ownTo), fitFrames (fitFrames), span (ownFrom + fitFrames),
                  ring ((size_t)span, Spectrum ((size_t)bins)), gram ((size_t)(span * span))
            {
            }

            struct Found
            {
                int step = 0, frame = -1;
            };

            // The key of others best heard coming in at a frame from first to last (grid frame i
            // centred at origin + i hops), by the tail's rise and gain, with kLongLeastGain. Only
            // the frames of one fit's length from the first that shows a key are weighed: past
            // them the key goes on sounding while the note's own release fades out of the frames
            // before, which the fit reads as that key's share rising again, later than it came in.
            Found bestKey (Frames& frames, double origin, double hopSec, int first, int last,
                           const std::vector<std::pair<int, Spectrum>>& others)
            {
                Found found;
                if (others.empty() || first > last)
                    return found;
                withOther.assign (others.size() * (size_t)span, 0.0);
                const int lowest = std::max (0, first - ownFrom);
                for (int g = lowest; g < first + fitFrames - 1; ++g)
                    add (frames, origin + g * hopSec, g, lowest, others);
                double bestScore = 0.0;
                int until = last;
                for (int i = first; i <= until; ++i)
                {
                    add (frames, origin + (i + fitFrames - 1) * hopSec, i + fitFrames - 1, lowest, others);
                    const int from = std::max (lowest, i - ownFrom), to = i - ownTo;
                    double norm = 0.0;
                    for (int h = from; h < to; ++h)
                        for (int h2 = from; h2 < to; ++h2)
                            norm += gramOf (h, h2);
                    if (norm <= 0.0)
                        continue;
                    norm = 1.0 / std::sqrt (norm);
                    // Each frame's product with the own sound, from the products with its frames:
                    // the same for every key, so worked out once per frame i.
                    ownOf.resize ((size_t)(i + fitFrames - from));
                    for (int g = from; g < i + fitFrames; ++g)
                    {
                        if (g >= to && g < i)
                            continue;
                        double sum = 0.0;
                        for (int h = from; h < to; ++h)
                            sum += gramOf (g, h);
                        ownOf[(size_t)(g - from)] = sum * norm;
                    }
                    auto withOwn = [&] (int g) { return ownOf[(size_t)(g - from)]; };
                    for (size_t o = 0; o < others.size(); ++o)
                    {
                        double c = 0.0;
                        for (int h = from; h < to; ++h)
                            c += otherOf (o, h);
                        c *= norm;
                        if (1.0 - c * c < 1e-6)
                            continue;
                        double before = 0.0, share = 0.0, gain = 0.0;
                        for (int g = from; g < to; ++g)
                            before += mixFrom (withOwn (g), otherOf (o, g), gramOf (g, g), c).share / (to - from);
                        if (before >= kMostShareBefore)
                            continue;
                        for (int g = i; g < i + fitFrames; ++g)
                        {
                            const auto mix = mixFrom (withOwn (g), otherOf (o, g), gramOf (g, g), c);
                            share += mix.share / fitFrames;
                            gain += mix.gain / fitFrames;
                        }
                        const double rise = share - before;
                        if (rise > kLeastRise && gain > kLongLeastGain && rise * gain > bestScore)
                        {
                            if (found.frame < 0)
                                until = std::min (last, i + fitFrames - 1);
                            bestScore = rise * gain;
                            found = {others[o].first, i};
                        }
                    }
                }
                return found;
            }

        private:
            int ownFrom, ownTo, fitFrames, span;
            std::vector<Spectrum> ring;
            std::vector<double> gram, withOther, ownOf, products;
            std::vector<std::pair<const Spectrum*, const Spectrum*>> pairs;

            size_t slot (int g) const { return (size_t)(g % span); }

            // Frame g's products, with the frames before it still held and with each key's sound.
            void add (Frames& frames, double sec, int g, int lowest, const std::vector<std::pair<int, Spectrum>>& others)
            {
                auto& x = ring[slot (g)];
                frames.take (sec, x);
                pairs.clear();
                for (int d = 0; d < span && g - d >= lowest; ++d)
                    pairs.emplace_back (&x, &ring[slot (g - d)]);
                const size_t held = pairs.size();
                for (size_t o = 0; o < others.size(); ++o)
                    pairs.emplace_back (&x, &others[o].second);
                pairDots (pairs, products);
                for (size_t d = 0; d < held; ++d)
                    gram[slot (g) * (size_t)span + d] = products[d];
                for (size_t o = 0; o < others.size(); ++o)
                    withOther[o * (size_t)span + slot (g)] = products[held + o];
            }

            double gramOf (int a, int b) const
            {
                if (a < b)
                    std::swap (a, b);
                return gram[slot (a) * (size_t)span + (size_t)(a - b)];
            }

            double otherOf (size_t o, int g) const { return withOther[o * (size_t)span + slot (g)]; }
        };
    } // namespace

    void splitNotesWhoseTailMixesInAnotherKeysSound (std::vector<ExtractedNote>& notes, const float* samples,
                                                     int64_t count, double sampleRate, double tempoBpm,
                                                     double startBeat)
    {
        if (notes.size() < 2 || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        Frames frames (samples, count, sampleRate);
        const int bins = frames.bins;
        const double hopSec = kHopSec;
        const int ownFrom = (int)std::lround (kOwnFromSec / hopSec), ownTo = (int)std::lround (kOwnToSec / hopSec);
        const int fitFrames = (int)std::lround (kFitSec / hopSec) + 1;

        KeySounds sounds (notes, clock, frames);
        auto soundOfKey = [&] (int wanted, size_t j, double lo, double hi, size_t least, Spectrum& median)
        { return sounds.soundOf (wanted, j, lo, hi, least, median); };

        std::vector<ExtractedNote> out;
        out.reserve (notes.size() + notes.size() / 8);
        std::vector<Spectrum> tail;
        std::vector<std::pair<const Spectrum*, const Spectrum*>> tailPairs;
        std::vector<double> tailProducts, ownProducts;
        LongNoteFit longFit (bins, ownFrom, ownTo, fitFrames);
        for (size_t j = 0; j < notes.size(); ++j)
        {
            const auto& note = notes[j];
            const double t0 = clock.startOf (note), t1 = clock.endOf (note);
            const int key = soundingKeyOf (note);
            // Grid frame i is centred kOpeningFromSec + i hops into the note; the tail's frames
            // run from first to last.
            const double origin = t0 + kOpeningFromSec;
            const int first = std::max ((int)std::ceil ((t1 - kTailFromSec - origin) / hopSec - 1e-6),
                                        std::max (ownTo + kOwnFrames,
                                                  (int)std::ceil ((kEarliestSec - kOpeningFromSec) / hopSec - 1e-6)));
            const int last = (int)std::floor ((t1 - kTailToSec - origin) / hopSec + 1e-6);
            int nextKey = -1;
            for (size_t e = j + 1; e < notes.size() && clock.startOf (notes[e]) < t1 + kNextNoteSec; ++e)
                if (clock.startOf (notes[e]) > t1 - kNextNoteSec)
                {
                    nextKey = soundingKeyOf (notes[e]);
                    break;
                }
            if (t1 - t0 > kLongestNoteSec)
            {
                const int from = std::max (ownTo + kOwnFrames,
                                           (int)std::ceil ((kEarliestSec - kOpeningFromSec) / hopSec - 1e-6));
                std::vector<std::pair<int, Spectrum>> others;
                for (int step = -kLongReach; step <= kLongReach; ++step)
                {
                    Spectrum median;
                    if (std::abs (step) > kReach && key + step != nextKey && soundOfKey (key + step, j, t0, t1, kLongLeastTemplates, median))
                        others.emplace_back (step, std::move (median));
                }
                const auto found = longFit.bestKey (frames, origin, hopSec, from, last, others);
                if (found.frame < 0)
                    out.push_back (note);
                else
                {
                    auto [head, rest] = splitExtractedNote (note, clock.beatAt (origin + found.frame * hopSec - kLeadSec));
                    out.push_back (std::move (head));
                    out.push_back (shiftedByKeys (std::move (rest), found.step));
                }
                continue;
            }
            if (t1 - t0 < kShortestNoteSec || first > last)
            {
                out.push_back (note);
                continue;
            }
            const double tLo = origin + first * hopSec, tHi = origin + last * hopSec;
            // The other keys' sounds, from the take's notes away from this tail.
            std::vector<std::pair<int, Spectrum>> others;
            for (int step = -kReach; step <= kReach; ++step)
            {
                if (step == 0 || key + step == nextKey)
                    continue;
                Spectrum median;
                if (soundOfKey (key + step, j, tLo, tHi, 1, median))
                    others.emplace_back (step, std::move (median));
            }
            if (others.empty())
            {
                out.push_back (note);
                continue;
            }
            const int lowest = std::max (0, first - ownFrom);
            const int tailFrames = last + fitFrames - lowest;
            tail.resize ((size_t)tailFrames);
            for (int i = lowest; i < last + fitFrames; ++i)
                frames.take (origin + i * hopSec, tail[(size_t)(i - lowest)]);
            // Each tail frame's products with itself and with each key's sound: the same for
            // every placing of the own sound, so worked out once.
            tailPairs.clear();
            for (const auto& x : tail)
                tailPairs.emplace_back (&x, &x);
            for (const auto& other : others)
                for (const auto& x : tail)
                    tailPairs.emplace_back (&x, &other.second);
            pairDots (tailPairs, tailProducts);
            auto normOf = [&] (int g) { return tailProducts[(size_t)(g - lowest)]; };
            auto withOtherOf = [&] (size_t o, int g)
            { return tailProducts[(1 + o) * (size_t)tailFrames + (size_t)(g - lowest)]; };
            int bestStep = 0, bestFrame = -1;
            double bestScore = 0.0;
            Spectrum own ((size_t)bins);
            for (int i = first; i <= last; ++i)
            {
                const int from = std::max (0, i - ownFrom), to = i - ownTo;
                std::fill (own.begin(), own.end(), 0.0f);
                for (int g = from; g < to; ++g)
                    for (int k = 0; k < bins; ++k)
                        own[(size_t)k] += tail[(size_t)(g - lowest)][(size_t)k];
                normalise (own);
                // The own sound's products with each key's sound, then with the frames before and
                // the frames fitted.
                tailPairs.clear();
                for (const auto& other : others)
                    tailPairs.emplace_back (&own, &other.second);
                for (int g = from; g < to; ++g)
                    tailPairs.emplace_back (&tail[(size_t)(g - lowest)], &own);
                for (int g = i; g < i + fitFrames; ++g)
                    tailPairs.emplace_back (&tail[(size_t)(g - lowest)], &own);
                pairDots (tailPairs, ownProducts);
                auto withOwnOf = [&] (int g)
                {
                    return ownProducts[others.size()
                                       + (size_t)(g < i ? g - from : std::max (0, to - from) + (g - i))];
                };
                for (size_t o = 0; o < others.size(); ++o)
                {
                    const int step = others[o].first;
                    const double c = ownProducts[o];
                    if (1.0 - c * c < 1e-6)
                        continue;
                    double before = 0.0, share = 0.0, gain = 0.0;
                    for (int g = from; g < to; ++g)
                        before += mixFrom (withOwnOf (g), withOtherOf (o, g), normOf (g), c).share / (to - from);
                    for (int g = i; g < i + fitFrames; ++g)
                    {
                        const auto mix = mixFrom (withOwnOf (g), withOtherOf (o, g), normOf (g), c);
                        share += mix.share / fitFrames;
                        gain += mix.gain / fitFrames;
                    }
                    const double rise = share - before;
                    if (before < kMostShareBefore && rise > kLeastRise && gain > kLeastGain && rise * gain > bestScore)
                    {
                        bestScore = rise * gain;
                        bestStep = step;
                        bestFrame = i;
                    }
                }
            }
            if (bestFrame < 0)
            {
                out.push_back (note);
                continue;
            }
            auto [head, rest] = splitExtractedNote (note, clock.beatAt (origin + bestFrame * hopSec - kLeadSec));
            out.push_back (std::move (head));
            out.push_back (shiftedByKeys (std::move (rest), bestStep));
        }
        notes = std::move (out);
    }

    namespace
    {
        // A short key read as the opening of the next: notes from kOpenShortestSec (the short key
        // and some of the next) to kOpenLongestSec long are looked at. Longer notes' openings more
        // often hold a neighbouring key's share through their attack than a key of their own
        // (at 0.4 s, twice as many false splits as keys found).
        constexpr double kOpenShortestSec = 0.12;
        constexpr double kOpenLongestSec = 0.25;
        // The opening's frames are centred from kOpenFromSec after the start to kOpenToEndSec
        // before the end (the next note's attack reaches into the last frames).
        constexpr double kOpenFromSec = 0.02;
        constexpr double kOpenToEndSec = 0.02;
        // Keys this near the note's: the steps and small leaps of a line played in short notes.
        constexpr int kOpenReach = 4;
        // The cut is looked for from frame kOpenEarliestCut to kOpenLastCutFromEnd frames before the
        // last, and kept from frame kOpenFirstCut (70 ms in) on: where the other key's share parts
        // best before that, the attack's frames fit neither key, as in right reads (most false
        // splits fell there).
        constexpr int kOpenEarliestCut = 3;
        constexpr int kOpenFirstCut = 5;
        constexpr int kOpenLastCutFromEnd = 2;
        // Before the cut the other key's share must average over kOpenLeastShareBefore and the mix
        // leave kOpenLeastGain less of the residual than the note's key alone; after it the share
        // must average under kOpenMostShareAfter. A gain of 0.5 let as many right reads split as
        // keys were found.
        constexpr double kOpenLeastShareBefore = 0.8;
        constexpr double kOpenMostShareAfter = 0.4;
        constexpr double kOpenLeastGain = 0.6;
        // The next key comes in about this long before the first frame the short key's share is
        // gone from.
        constexpr double kOpenLeadSec = 0.025;
    } // namespace

    void splitOpeningsMixingInAnotherKeysSound (std::vector<ExtractedNote>& notes, const float* samples,
                                                int64_t count, double sampleRate, double tempoBpm, double startBeat)
    {
        if (notes.size() < 2 || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        Frames frames (samples, count, sampleRate);
        const double hopSec = kHopSec;

        KeySounds sounds (notes, clock, frames);
        // The take's sound at a key, from its notes away from lo..hi; empty where it plays none.
        auto soundAt = [&] (int key, double lo, double hi, size_t self)
        {
            Spectrum median;
            if (!sounds.soundOf (key, self, lo, hi, 1, median))
                median.clear();
            return median;
        };

        std::vector<ExtractedNote> out;
        out.reserve (notes.size() + notes.size() / 8);
        std::vector<Spectrum> opening;
        std::vector<double> share, gain;
        for (size_t j = 0; j < notes.size(); ++j)
        {
            const auto& note = notes[j];
            const double t0 = clock.startOf (note), t1 = clock.endOf (note);
            const int frameCount = (int)std::floor ((t1 - kOpenToEndSec - t0 - kOpenFromSec) / hopSec + 1e-6) + 1;
            const int lastCut = frameCount - 1 - kOpenLastCutFromEnd;
            const int key = soundingKeyOf (note);
            // The key before rings on into the opening: its share there is its release.
            const int keyBefore = j > 0 ? soundingKeyOf (notes[j - 1]) : -1;
            Spectrum own;
            if (t1 - t0 >= kOpenShortestSec && t1 - t0 <= kOpenLongestSec && lastCut >= kOpenFirstCut)
                own = soundAt (key, t0, t1, j);
            if (own.empty())
            {
                out.push_back (note);
                continue;
            }
            bool framesTaken = false;
            int bestStep = 0, bestCut = -1;
            double bestScore = 0.0;
            for (int step = -kOpenReach; step <= kOpenReach; ++step)
            {
                if (step == 0 || key + step == keyBefore)
                    continue;
                const Spectrum other = soundAt (key + step, t0, t1, j);
                if (other.empty())
                    continue;
                const double c = dot (own, other);
                if (1.0 - c * c < 1e-6)
                    continue;
                if (!framesTaken)
                {
                    opening.resize ((size_t)frameCount);
                    for (int i = 0; i < frameCount; ++i)
                        frames.take (t0 + kOpenFromSec + i * hopSec, opening[(size_t)i]);
                    framesTaken = true;
                }
                share.assign ((size_t)frameCount, 0.0);
                gain.assign ((size_t)frameCount, 0.0);
                for (int i = 0; i < frameCount; ++i)
                {
                    const auto mix = mixOf (opening[(size_t)i], own, other, c);
                    share[(size_t)i] = mix.share;
                    gain[(size_t)i] = mix.gain;
                }
                // The cut that parts the other key's share most, from the earliest frames on: where
                // that is in the attack, the attack is what fits neither key.
                int cut = -1;
                double before = 0.0, after = 0.0, gainBefore = 0.0, most = -1.0;
                for (int k = kOpenEarliestCut; k <= lastCut; ++k)
                {
                    double b = 0.0, a = 0.0, g = 0.0;
                    for (int i = 0; i < k; ++i)
                    {
                        b += share[(size_t)i] / k;
                        g += gain[(size_t)i] / k;
                    }
                    for (int i = k + 1; i < frameCount; ++i)
                        a += share[(size_t)i] / (frameCount - k - 1);
                    if (b - a > most)
                    {
                        most = b - a;
                        cut = k;
                        before = b;
                        after = a;
                        gainBefore = g;
                    }
                }
                const double score = (before - after) * gainBefore;
                if (cut >= kOpenFirstCut && before > kOpenLeastShareBefore && after < kOpenMostShareAfter &&
                    gainBefore > kOpenLeastGain && score > bestScore)
                {
                    bestScore = score;
                    bestStep = step;
                    bestCut = cut;
                }
            }
            if (bestCut < 0)
            {
                out.push_back (note);
                continue;
            }
            auto [head, rest] =
                splitExtractedNote (note, clock.beatAt (t0 + kOpenFromSec + bestCut * hopSec - kOpenLeadSec));
            out.push_back (shiftedByKeys (std::move (head), bestStep));
            out.push_back (std::move (rest));
        }
        notes = std::move (out);
    }
} // namespace quillotone::extract
