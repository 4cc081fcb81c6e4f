#include "extraction/QuietKeySplits.h"

#include "extraction/AttackReplay.h"
#include "extraction/HalfSizeSpectrum.h"
#include "extraction/HarmonicSum.h"
#include "extraction/MidiPitch.h"
#include "extraction/NoteClock.h"
#include "extraction/NotePitchSalience.h"
#include "extraction/StruckVoice.h"
#include "extraction/WindowedFrames.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace quillotone::extract
{
    namespace
    {
        // Frames and sums as the passes that key a run's notes read them.
        constexpr int kOrder = kKeyClimbOrder;
        constexpr HarmonicSumShape kShape = kRunNoteShape;
        constexpr double kHopSec = kKeyClimbHopSec;
        // Notes this long are looked at: shorter ones hold no two parts of kLeastPartSec past the
        // attack; longer ones are held keys whose swells and chorus rise and fall against each other.
        // Up to 2 s takes the held notes a slow voice's soft key hides under (1 s left a few of
        // them unread; 4 s found no more).
        constexpr double kShortestNoteSec = 0.1;
        constexpr double kLongestNoteSec = 2.0;
        // The semitones either side of the note's key that are tried: a run's steps.
        constexpr int kReach = 4;
        // The first part is read from this far past the note's start: the own key's attack still
        // spreads over its neighbours' bins there.
        constexpr double kSkipSec = 0.015;
        // Neither part is shorter than this (nor than the shortest note asked for).
        constexpr double kLeastPartSec = 0.04;
        // The hidden key's mean sum over the second part is at least kLeastGrowth times its mean
        // over the first. Lower finds more soft keys and cuts more notes where a neighbour's bins
        // fill with the own key's beating or the next key's swell.
        constexpr double kLeastGrowth = 2.5;
        // ... and at least kLeastShare of the own key's over the second part: a key that grows
        // from nothing to a trace is a partial's beat.
        constexpr double kLeastShare = 0.1;
        // The own key's mean over the second part is at most this share of its mean over the
        // first: the loud key is fading as the soft one comes in. Where the own key holds or grows,
        // a new attack or a swell lifts every key, and a held note would be cut; higher finds more
        // of the soft keys played over a key still held.
        constexpr double kMostOwnGrowth = 0.8;
        // Where the own key sinks further, the loud key's release is fading under a soft key that
        // need only hold: the growth asked falls with the own key's share, to no less than this.
        // Lower takes keys that fade more slowly than the loud one, a chorus's or a ring's.
        constexpr double kLeastHeldGrowth = 1.0;
        // Where the own key's sum does not sink (the loud key held on over the soft one, still
        // swelling in, or the first part's windows reaching back before its key-down), a key that
        // grows at least this many times as much as the own key is taken as well: a swell or a new
        // attack lifts every key by about as much. Lower finds more soft keys played legato and
        // cuts more held notes whose partials come in unevenly.
        constexpr double kLeastGrowthOverOwn = 2.0;
        // ... while the own key grows at most this much: one that climbs steeply is the note's own
        // attack, whose skirts fill a neighbour's bins as fast.
        constexpr double kMostHoldingOwnGrowth = 3.0;
        // The sums lean to a key a semitone off the soft one about as often as to the key itself, a
        // soft key under a loud release barely lifting its own sum over the loud key's skirts; the
        // read again from what grew over the loud key's own decay weighs every harmonic alike and
        // names it. Where that read names the key a semitone beside the one the sums chose, the part
        // takes it: unless it lies within kNeighbourReadLeastApart semitones of the note's own pitch
        // (a sharp or wavering tone fills the next semitone's bins), or is the key of a note that
        // ended less than kNeighbourReadRingSec before this one (its release still fading there).
        // Nearer or shorter finds more soft keys and cuts more held notes.
        constexpr double kNeighbourReadLeastApart = 0.85;
        constexpr double kNeighbourReadRingSec = 0.3;
        constexpr float kLeastKeyMargin = 1.5f;
        constexpr double kLeastOwnShare = 0.2;
        constexpr int kWidestKey = 12;
        // A struck voice's ring beats and its modes die at rates of their own, so a neighbour's
        // bins can grow as the fundamental dies; but a new pluck or stroke starts its partials at
        // full level. There the grown key's sum must climb kStruckLeastClimbDb from the frame
        // kStruckClimbSec before a stroke to the one as far after it (both windows clear of the
        // stroke), somewhere from kStruckEarliestSec before the cut to kStruckLatestSec after it
        // (the cut, read from the parts' means, comes ahead of a stroke whose key grows late in its
        // window), while the own key's sum does not climb over those frames; the note is cut at
        // the steepest such climb. Lower takes more soft strokes and more of a ring's beats.
        constexpr double kStruckLeastClimbDb = 6.0;
        constexpr double kStruckClimbSec = 0.045;
        constexpr double kStruckEarliestSec = 0.02, kStruckLatestSec = 0.07;
        constexpr double kStruckMostOwnClimbDb = 0.0;
        // ... and having climbed, rings down: kStruckRingSec later its sum stands no more than
        // kStruckMostLaterClimbDb over where the climb reached. A key swelling in (a string sounding
        // in sympathy, a ring's modes drifting through a neighbour's bins) climbs on.
        constexpr double kStruckRingSec = 0.05;
        constexpr double kStruckMostLaterClimbDb = 1.0;
        // A note an end pass cut back at the loud key's release leaves the soft key after it in the
        // gap before the next note. A note followed by a gap of at least kLeastGapSec in which
        // nothing grew is read on into the gap, up to kGapReachSec past its end (a gap shorter than
        // the window's half holds no frame clear of the next note). A higher floor leaves more of
        // the soft keys after a short rest unread; the reach barely matters (0.25 to 0.7 s alike).
        constexpr double kLeastGapSec = 0.05;
        constexpr double kGapReachSec = 0.4;
        // A run's note an end pass cut back can be shorter than kShortestNoteSec; before a gap, notes
        // from this long are read (the gap holds the second part). 0.1 s left some soft keys after
        // short run notes unread.
        constexpr double kShortestNoteBeforeAGapSec = 0.05;
        // A key a leap away (more than kReach semitones, up to kLeapReach) swelling in under a note
        // whose key fades: a pad's slow attack under the last key's long release. Its sum is read
        // from its harmonics (the first kLeapHarmonics below kShape's highest) that lie at least
        // kLeapClearShare of their frequency from each of the note's own first kLeapOwnHarmonics:
        // the own key's partials, which a fifth's or a fourth's share, sink or swell with it and
        // would read as the leap's key. A key with fewer than kLeastClearHarmonics such is not tried.
        constexpr int kLeapReach = 12;
        constexpr double kLeapClearShare = 0.03;
        constexpr int kLeapHarmonics = 6;
        constexpr int kLeapOwnHarmonics = 16;
        constexpr int kLeastClearHarmonics = 2;
        // The leap keys' sums are read on every kLeapStride-th frame only: the climb they look for
        // spans many frames, and reading every frame cost more than the rest of the pass's sums.
        constexpr int kLeapStride = 2;
        // The leap's key grows at least kLeapLeastGrowth times from the kLeapRiseSec before a frame
        // to the kLeapRiseSec after it, while the own key's sum does not grow past kLeapMostOwnGrowth
        // over those frames (a swell or a new attack of the whole sound lifts every key). Lower
        // growth takes more soft keys and more of a chorus's beats through a far key's bins.
        constexpr double kLeapRiseSec = 0.06;
        constexpr double kLeapLeastGrowth = 2.5;
        constexpr double kLeapMostOwnGrowth = 1.0;
        // ... and over the rest of the note each of its clear harmonics holds at least this share
        // of the own key's mean harmonic: a trace that grows from nothing is a partial's beat.
        constexpr double kLeapLeastShare = 0.2;
        // ... while before the climb its clear harmonics held at most this share of the own key's:
        // a voice layered a fifth or so over its key (a lead's) sounds that key all through the note,
        // and its layer's slower swell would read as a key played. Higher takes more pads' keys
        // played over an earlier key's tail and cuts more layered notes.
        constexpr double kLeapMostEarlierShare = 0.15;
        // A leap's key and the keys an octave either side share harmonics: the one whose odd
        // harmonics grew is the one played. The octave over is taken where the chosen key's odd
        // harmonics grew less than this share of its even ones, the octave under where its own odd
        // ones grew this share of the chosen key's all. Higher reads more keys an octave up.
        constexpr double kLeapLeastOddShare = 0.3;
        // The cut goes this far before the frame of the steepest growth: a slow attack climbs
        // steepest a little after its key-down.
        constexpr double kLeapCutBackSec = 0.02;
    } // namespace

    uint64_t QuietKeyFrameSums::slot (int64_t from, int key) noexcept
    {
        return ((uint64_t)from << 8) ^ (uint64_t)(key & 0xff);
    }

    const float* QuietKeyFrameSums::find (const float* samples, int64_t count, int64_t from, int key) const
    {
        if (samples != keptSamples || count != keptCount)
            return nullptr;
        const auto found = at.find (slot (from, key));
        return found == at.end() ? nullptr : sums.data() + found->second;
    }

    void QuietKeyFrameSums::keep (const float* samples, int64_t count, int64_t from, int key, const float* values, int steps)
    {
        if (samples != keptSamples || count != keptCount)
        {
            // Sums of other samples say nothing of these.
            at.clear();
            sums.clear();
            keptSamples = samples;
            keptCount = count;
        }
        if (at.emplace (slot (from, key), sums.size()).second)
            sums.insert (sums.end(), values, values + steps);
    }

    void splitNotesWhereAQuietKeyGrowsUnderThem (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                                 double sampleRate, double tempoBpm, double startBeat,
                                                 double minNoteSec, QuietKeyFrameSums* kept)
    {
        if (notes.empty() || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        // A struck voice's cuts need a stroke's climb as well (see kStruckLeastClimbDb).
        const bool struck = voiceRingsLikeAStruckOne (notes, samples, count, sampleRate, tempoBpm, startBeat);
        const int climbFrames = (int)std::lround (kStruckClimbSec / kHopSec);
        const int earliestFrames = (int)std::lround (kStruckEarliestSec / kHopSec);
        const int latestFrames = (int)std::lround (kStruckLatestSec / kHopSec);
        const int ringFrames = (int)std::lround (kStruckRingSec / kHopSec);
        auto [size, spectrum, window, binHz] = hannFrames (kOrder, sampleRate);
        const double leastPart = std::max (minNoteSec, kLeastPartSec);
        const double halfWindowSec = 0.5 * size / sampleRate;
        const int skipFrames = (int)std::lround (kSkipSec / kHopSec);
        const int partFrames = (int)std::ceil (leastPart / kHopSec - 1e-9);
        constexpr int kSteps = 2 * kReach + 1;
        constexpr double kTouchSec = 0.03;
        std::vector<float> magnitudes ((size_t)size / 2 + 1), grown, before;
        std::vector<double> runningSums; // (frames + 1) x kSteps, running totals from the note's start
        // The leap keys' clear sums and the own key's unweighted one, as runningSums.
        constexpr int kLeapKeys = 2 * (kLeapReach - kReach);
        constexpr int kLeapColumns = kLeapKeys + 1;
        std::vector<double> leapSums;
        const int riseFrames = (int)std::lround (kLeapRiseSec / kHopSec);
        const int cutBackFrames = (int)std::lround (kLeapCutBackSec / kHopSec);
        std::vector<ExtractedNote> out;
        out.reserve (notes.size() + notes.size() / 8);
        for (size_t n = 0; n < notes.size(); ++n)
        {
            const auto& note = notes[n];
            const double t0 = clock.startOf (note), t1 = clock.endOf (note);
            const double pitch = note.midiNote + note.centsOffset / 100.0;
            const int key = (int)std::lround (pitch);
            // Only frames whose window ends before the next note starts are read: that note's
            // attack lifts every key's bins, and would read as a key grown at this note's end.
            double readEnd = t1;
            if (n + 1 < notes.size())
                readEnd = std::min (readEnd, clock.startOf (notes[n + 1]) - halfWindowSec);
            const double nextStart = n + 1 < notes.size() ? clock.startOf (notes[n + 1]) : 1e300;
            const bool gapAfter = nextStart - t1 >= kLeastGapSec;
            if (t1 - t0 < (gapAfter ? kShortestNoteBeforeAGapSec : kShortestNoteSec) || t1 - t0 > kLongestNoteSec ||
                key - kReach < 0 || key + kReach > 127)
            {
                out.push_back (note);
                continue;
            }
            // The keys of the notes touching this one are not tried: the one before rings into
            // this note's first part, the next one's swell reaches into its end.
            auto touchingKey = [&] (size_t m)
            {
                const auto& other = notes[m];
                return soundingKeyOf (other) - key + kReach;
            };
            int lastStep = -1, nextStep = -1;
            // The leap keys' offsets from the note's key and the bin spans of their clear harmonics,
            // and the own key's spans.
            int leapOffset[kLeapKeys], leapSpans[kLeapKeys], leapLo[kLeapKeys][16], leapHi[kLeapKeys][16];
            int ownLo[16], ownHi[16];
            constexpr HarmonicSumShape kLeapShape {kLeapHarmonics, kShape.toleranceOctaves, kShape.highestHz};
            // A note whose frames, read on into the gap after it or not, are too few for a leap's
            // climb and the part after it is not read for one.
            const double farthestRead =
                gapAfter ? std::max (readEnd, std::min ({t1 + kGapReachSec, nextStart, (double)count / sampleRate,
                                                         nextStart - halfWindowSec}))
                         : readEnd;
            const bool leapFits = (int)std::floor ((farthestRead - t0) / kHopSec) + 1 >=
                                  skipFrames + 2 * std::max (riseFrames, partFrames);
            const int ownSpans =
                struck || !leapFits ? 0 : harmonicBinSpans (hzOfMidi (pitch), binHz, size, kLeapShape, ownLo, ownHi);
            for (int j = 0; j < kLeapKeys; ++j)
            {
                const int o = j < kLeapKeys / 2 ? j - kLeapReach : j - kLeapKeys / 2 + kReach + 1;
                leapOffset[j] = o;
                leapSpans[j] = 0;
                if (ownSpans == 0 || key + o < 0 || key + o > 127)
                    continue;
                const double f0 = hzOfMidi (pitch + o);
                int lo[16], hi[16];
                const int spans = harmonicBinSpans (f0, binHz, size, kLeapShape, lo, hi);
                for (int h = 0; h < spans; ++h)
                {
                    const double f = f0 * (h + 1);
                    if (distanceToNearestHarmonic (f, hzOfMidi (pitch), kLeapOwnHarmonics) < kLeapClearShare * f)
                        continue;
                    leapLo[j][leapSpans[j]] = lo[h];
                    leapHi[j][leapSpans[j]] = hi[h];
                    ++leapSpans[j];
                }
            }
            if (n > 0 && t0 - clock.endOf (notes[n - 1]) <= kTouchSec)
                lastStep = touchingKey (n - 1);
            if (n + 1 < notes.size() && clock.startOf (notes[n + 1]) - t1 <= kTouchSec)
                nextStep = touchingKey (n + 1);
            // The cut frame and the grown key's step over the frames read up to readTo, or -1s.
            int frames = 0, summed = 0;
            auto search = [&] (double readTo) -> std::pair<int, int>
            {
                frames = (int)std::floor ((readTo - t0) / kHopSec) + 1;
                if (frames < skipFrames + 2 * partFrames)
                    return {-1, -1};
                // A second read on into the gap after the note sums only the frames the first did not.
                if (summed == 0)
                {
                    runningSums.assign ((size_t)kSteps, 0.0);
                    leapSums.assign ((size_t)kLeapColumns, 0.0);
                }
                runningSums.resize ((size_t)(std::max (frames, summed) + 1) * kSteps, 0.0);
                leapSums.resize ((size_t)(std::max (frames, summed) + 1) * kLeapColumns, 0.0);
                for (int i = summed; i < frames; ++i)
                {
                    const double t = t0 + i * kHopSec;
                    const int64_t from = (int64_t)std::llround (t * sampleRate) - size / 2;
                    // The leaps' reads start past the own key's attack, as the parts' do.
                    const bool readLeaps = ownSpans > 0 && i >= skipFrames && i % kLeapStride == 0;
                    float read[kSteps];
                    const float* sums = kept != nullptr ? kept->find (samples, count, from, key) : nullptr;
                    if (sums == nullptr)
                    {
                        spectrum.transform (window, samples, count, from);
                        for (int s = 0; s < kSteps; ++s)
                            read[s] = harmonicSum (spectrum, key + s - kReach, binHz, size, kShape);
                        if (kept != nullptr)
                            kept->keep (samples, count, from, key, read, kSteps);
                        sums = read;
                    }
                    else if (readLeaps)
                        spectrum.transform (window, samples, count, from);
                    for (int s = 0; s < kSteps; ++s)
                        runningSums[(size_t)(i + 1) * kSteps + (size_t)s] =
                            runningSums[(size_t)i * kSteps + (size_t)s] + sums[s];
                    auto magnitudeOf = [&] (int k) { return spectrum.magnitude (k); };
                    double* row = leapSums.data() + (size_t)(i + 1) * kLeapColumns;
                    const double* last = leapSums.data() + (size_t)i * kLeapColumns;
                    for (int j = 0; j < kLeapKeys; ++j)
                        row[j] = last[j] + (readLeaps && leapSpans[j] >= kLeastClearHarmonics
                                                ? spanSum (leapLo[j], leapHi[j], leapSpans[j], magnitudeOf)
                                                : 0.0f);
                    row[kLeapKeys] =
                        last[kLeapKeys] + (readLeaps ? spanSum (ownLo, ownHi, ownSpans, magnitudeOf) : 0.0f);
                }
                summed = std::max (summed, frames);
                auto mean = [&] (int s, int from, int to)
                {
                    return (runningSums[(size_t)to * kSteps + (size_t)s] -
                            runningSums[(size_t)from * kSteps + (size_t)s]) /
                           (double)(to - from);
                };
                // Of every cut, the one where the key chosen grew the most; at each cut, of the keys
                // grown enough, the loudest after it: a key further off starts from less and so grows
                // more against the same partials. The best cut where the own key sinks and the best
                // where it holds are kept apart: where the one whose key grew more is not read again
                // as that key, the other may still be (a held key's cut comes where the soft key does,
                // the sinking one later, once the loud key has faded).
                struct Cut
                {
                    double growth = 0.0;
                    int at = -1, step = -1;
                };
                Cut sinking, holding;
                for (int c = skipFrames + partFrames; c + partFrames <= frames; ++c)
                {
                    const double ownFirst = mean (kReach, skipFrames, c), ownSecond = mean (kReach, c, frames);
                    if (!(ownSecond > 0.0) || ownSecond > kMostHoldingOwnGrowth * ownFirst ||
                        ownSecond < kLeastOwnShare * ownFirst)
                        continue;
                    const double ownGrowth = ownSecond / std::max (ownFirst, 1e-12);
                    const bool sinks = ownGrowth <= kMostOwnGrowth;
                    const double leastGrowth =
                        sinks ? std::max (kLeastHeldGrowth, kLeastGrowth * ownGrowth / kMostOwnGrowth)
                              : std::max (kLeastGrowth, kLeastGrowthOverOwn * ownGrowth);
                    int chosen = -1;
                    double chosenSecond = 0.0, chosenGrowth = 0.0;
                    for (int s = 0; s < kSteps; ++s)
                    {
                        if (s == kReach || s == lastStep || s == nextStep)
                            continue;
                        const double second = mean (s, c, frames);
                        if (second < kLeastShare * ownSecond)
                            continue;
                        const double growth = second / std::max (mean (s, skipFrames, c), 1e-12);
                        if (growth >= leastGrowth && second > chosenSecond)
                        {
                            chosen = s;
                            chosenSecond = second;
                            chosenGrowth = growth;
                        }
                    }
                    auto& best = sinks ? sinking : holding;
                    if (chosen >= 0 && chosenGrowth > best.growth)
                        best = {chosenGrowth, c, chosen};
                }
                // The key is read again from what grew: the second part's mean spectrum less the first
                // part's, scaled by how far the own key sank, leaves the soft key's partials without
                // the loud one's. The sums above pick a semitone beside the soft key about as often as
                // the key itself, both drawing on its low harmonics' bins; here every harmonic weighs
                // alike, and the upper ones part the semitones. grownAfter leaves what grew after a
                // cut in grown, grownSum reads a key there, and readAgain returns the step read, or -1.
                auto grownAfter = [&] (int bestCut)
                {
                    const double ownShare = mean (kReach, bestCut, frames) / mean (kReach, skipFrames, bestCut);
                    grown.assign ((size_t)size / 2 + 1, 0.0f);
                    before.assign ((size_t)size / 2 + 1, 0.0f);
                    for (int i = skipFrames; i < frames; ++i)
                    {
                        const double t = t0 + i * kHopSec;
                        spectrum.magnitudesOf (window, samples, count,
                                               (int64_t)std::llround (t * sampleRate) - size / 2, magnitudes);
                        auto& into = i < bestCut ? before : grown;
                        for (size_t k = 0; k < into.size(); ++k)
                            into[k] += magnitudes[k];
                    }
                    const float firstScale = (float)(ownShare / (bestCut - skipFrames)),
                                secondScale = 1.0f / (float)(frames - bestCut);
                    for (size_t k = 0; k < grown.size(); ++k)
                        grown[k] = std::max (0.0f, grown[k] * secondScale - before[k] * firstScale);
                };
                auto grownSum = [&] (int step)
                {
                    int lo[16], hi[16];
                    const int spans = harmonicBinSpans (hzOfMidi (key + step - kReach), binHz, size, kShape, lo, hi);
                    float sum = 0.0f;
                    for (int h = 0; h < spans; ++h)
                        sum += *std::max_element (grown.begin() + lo[h], grown.begin() + hi[h] + 1);
                    return sum;
                };
                auto readAgain = [&] (int bestCut)
                {
                    grownAfter (bestCut);
                    float bestSum = 0.0f;
                    int bestStep = -1;
                    for (int s = 0; s < kSteps; ++s)
                    {
                        if (s == kReach || s == lastStep || s == nextStep)
                            continue;
                        const float sum = grownSum (s);
                        if (sum > bestSum)
                        {
                            bestSum = sum;
                            bestStep = s;
                        }
                    }
                    // A key whose semitone neighbours explain what grew nearly as well is left alone: the
                    // part's key would as likely be a semitone off as right.
                    if (bestStep >= 0 &&
                        bestSum < kLeastKeyMargin * std::max (grownSum (bestStep - 1), grownSum (bestStep + 1)))
                        bestStep = -1;
                    // Nor one a key further off, the next note's or the own one's explains better: the
                    // next key's swell reaching into the note's end, a key beyond the semitones tried
                    // (the part would take a key it does not play) or the own key swelling again. Keys
                    // an octave or a twelfth under the one chosen are not weighed: they hold its harmonics.
                    for (int other = -kWidestKey; other <= kWidestKey && bestStep >= 0; ++other)
                    {
                        const int step = other + kReach;
                        if (step != bestStep && step != bestStep - 12 && step != bestStep - 19 && key + other >= 0 &&
                            key + other <= 127 && grownSum (step) > bestSum)
                            bestStep = -1;
                    }
                    return bestStep;
                };
                // A frame's own sum, from the running totals.
                auto frameSum = [&] (int s, int i) {
                    return runningSums[(size_t)(i + 1) * kSteps + (size_t)s] -
                           runningSums[(size_t)i * kSteps + (size_t)s];
                };
                // The frame of a stroke of the grown key near the cut, or -1: its sum climbs steeply from
                // a frame before the stroke to one after it and rings down, the own key's does not climb.
                auto strokeNear = [&] (const Cut& cut)
                {
                    int stroke = -1;
                    double steepest = 0.0;
                    for (int c = cut.at - earliestFrames; c <= cut.at + latestFrames; ++c)
                    {
                        if (c - climbFrames < 0 || c + climbFrames + ringFrames >= frames)
                            continue;
                        const double grownAfter = frameSum (cut.step, c + climbFrames);
                        const double grownBefore = frameSum (cut.step, c - climbFrames);
                        const double ownAfter = frameSum (kReach, c + climbFrames);
                        const double ownBefore = frameSum (kReach, c - climbFrames);
                        if (!(grownBefore > 0.0) || !(ownBefore > 0.0))
                            continue;
                        const double grownLater = frameSum (cut.step, c + climbFrames + ringFrames);
                        const double climb = 20.0 * std::log10 (std::max (grownAfter, 1e-12) / grownBefore);
                        if (climb >= kStruckLeastClimbDb && climb > steepest &&
                            20.0 * std::log10 (std::max (ownAfter, 1e-12) / ownBefore) <= kStruckMostOwnClimbDb &&
                            20.0 * std::log10 (std::max (grownLater, 1e-12) / std::max (grownAfter, 1e-12)) <=
                                kStruckMostLaterClimbDb)
                        {
                            stroke = c;
                            steepest = climb;
                        }
                    }
                    return stroke;
                };
                // A key a leap away that swells in under the fading note (see kLeapReach), tried where
                // no nearer key grew: the frame where its clear sum grows the most, and its step, or
                // -1s. The cut goes a little before that frame.
                auto leapMean = [&] (int j, int from, int to)
                {
                    const int read = (to + kLeapStride - 1) / kLeapStride - (from + kLeapStride - 1) / kLeapStride;
                    return (leapSums[(size_t)to * kLeapColumns + (size_t)j] -
                            leapSums[(size_t)from * kLeapColumns + (size_t)j]) /
                           (double)std::max (read, 1);
                };
                auto leapCut = [&]() -> std::pair<int, int>
                {
                    double steepest = 0.0;
                    int at = -1, chosen = -1;
                    const int firstFrame = skipFrames + std::max (riseFrames, partFrames);
                    for (int j = 0; j < kLeapKeys; ++j)
                    {
                        const int step = leapOffset[j] + kReach;
                        if (leapSpans[j] < kLeastClearHarmonics || step == lastStep || step == nextStep)
                            continue;
                        for (int c = firstFrame; c + std::max (riseFrames, partFrames) <= frames; ++c)
                        {
                            const double before = leapMean (j, c - riseFrames, c), after = leapMean (j, c, c + riseFrames);
                            if (!(after > kLeapLeastGrowth * before) || after < steepest * before)
                                continue;
                            if (mean (kReach, c, c + riseFrames) > kLeapMostOwnGrowth * mean (kReach, c - riseFrames, c))
                                continue;
                            const double ownHarmonic = leapMean (kLeapKeys, c, frames) / ownSpans;
                            if (leapMean (j, c, frames) / leapSpans[j] < kLeapLeastShare * ownHarmonic)
                                continue;
                            if (c - riseFrames > skipFrames &&
                                leapMean (j, skipFrames, c - riseFrames) / leapSpans[j] >
                                    kLeapMostEarlierShare * leapMean (kLeapKeys, skipFrames, c - riseFrames) / ownSpans)
                                continue;
                            steepest = after / std::max (before, 1e-12);
                            at = c;
                            chosen = j;
                        }
                    }
                    if (at < 0)
                        return {-1, -1};
                    // What grew must be that key's: no other key within kWidestKey, the own one among
                    // them, explains it better (keys an octave or a twelfth under it hold its
                    // harmonics). A semitone's neighbour is not asked to explain it by a margin, as a
                    // near key is: the leap's upper harmonics part the semitones less, its clear
                    // ones having been chosen to stand apart from the own key's instead.
                    grownAfter (at);
                    const int o = leapOffset[chosen], step = o + kReach;
                    const float sum = grownSum (step);
                    if (!(sum > 0.0f))
                        return {-1, -1};
                    for (int other = -kWidestKey; other <= kWidestKey; ++other)
                        if (other != o && other != o - 12 && other != o - 19 && key + other >= 0 && key + other <= 127 &&
                            grownSum (other + kReach) > sum)
                            return {-1, -1};
                    // A leap's key and the keys an octave either side share harmonics: the key whose
                    // odd harmonics grew is the one played. Where the chosen key's own odd ones did not
                    // grow, it is the octave over it; where the octave under it has odd ones of its
                    // own, that one.
                    auto oddAndEven = [&] (double hz, float& odd, float& even)
                    {
                        int lo[16], hi[16];
                        const int spans = harmonicBinSpans (hz, binHz, size, kLeapShape, lo, hi);
                        odd = even = 0.0f;
                        for (int h = 0; h < spans; ++h)
                            (h % 2 == 0 ? odd : even) += *std::max_element (grown.begin() + lo[h], grown.begin() + hi[h] + 1);
                    };
                    int played = o;
                    float odd = 0.0f, even = 0.0f;
                    oddAndEven (hzOfMidi (pitch + o), odd, even);
                    if (odd < kLeapLeastOddShare * even)
                        played = o + 12;
                    else
                    {
                        float lowOdd = 0.0f, lowEven = 0.0f;
                        oddAndEven (hzOfMidi (pitch + o - 12), lowOdd, lowEven);
                        if (lowOdd >= kLeapLeastOddShare * (odd + even))
                            played = o - 12;
                    }
                    if (played == 0 || played > kWidestKey || played < -kWidestKey || key + played < 0 || key + played > 127)
                        return {-1, -1};
                    return {std::max (at - cutBackFrames, skipFrames + partFrames), played + kReach};
                };
                // Whether the step read again from what grew is the soft key beside the step the sums
                // chose (see kNeighbourReadLeastApart).
                auto readsTheSoftKeyBeside = [&] (int again, int chosen)
                {
                    if (again < 0 || std::abs (again - chosen) != 1 ||
                        std::abs (key + again - kReach - pitch) < kNeighbourReadLeastApart)
                        return false;
                    return !(n > 0 && soundingKeyOf (notes[n - 1]) == key + again - kReach &&
                             t0 - clock.endOf (notes[n - 1]) < kNeighbourReadRingSec);
                };
                int bestCut = -1, bestStep = -1;
                const Cut* tries[2] = {&sinking, &holding};
                if (holding.growth > sinking.growth)
                    std::swap (tries[0], tries[1]);
                for (const Cut* tried : tries)
                {
                    if (bestCut >= 0 || tried->at < 0)
                        continue;
                    const int at = struck ? strokeNear (*tried) : tried->at;
                    if (at < skipFrames + partFrames)
                        continue;
                    const int again = readAgain (tried->at);
                    if (again == tried->step || readsTheSoftKeyBeside (again, tried->step))
                    {
                        bestCut = at;
                        bestStep = again;
                    }
                }
                if (bestCut < 0 && ownSpans > 0)
                    std::tie (bestCut, bestStep) = leapCut();
                return {bestCut, bestStep};
            };
            auto [bestCut, bestStep] = search (readEnd);
            // Nothing grew within the note: the gap after it is read as its second part (see
            // kLeastGapSec), the next note's key never taken there (its attack may start ahead of
            // where it was placed).
            ExtractedNote reaching = note;
            if (bestCut < 0 && gapAfter)
            {
                const double reachEnd = std::min ({t1 + kGapReachSec, nextStart, (double)count / sampleRate});
                if (n + 1 < notes.size())
                    nextStep =
                        soundingKeyOf (notes[n + 1]) - key + kReach;
                std::tie (bestCut, bestStep) = search (std::min (reachEnd, nextStart - halfWindowSec));
                reaching.lengthBeats = (reachEnd - t0) / clock.secondsPerBeat;
            }
            if (bestCut < 0)
            {
                out.push_back (note);
                continue;
            }
            const double cut = t0 + bestCut * kHopSec;
            auto a = cut < t1 ? splitExtractedNote (note, clock.beatAt (cut)).first : note;
            auto b = splitExtractedNote (reaching, clock.beatAt (cut)).second;
            if (!moveNoteToPitch (b, pitch + bestStep - kReach, pitch))
            {
                out.push_back (note);
                continue;
            }
            out.push_back (std::move (a));
            out.push_back (std::move (b));
        }
        notes = std::move (out);
    }
} // namespace quillotone::extract
