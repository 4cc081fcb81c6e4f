#include "extraction/RunSpacingSplits.h"

#include "extraction/AttackReplay.h"
#include "extraction/HarmonicSum.h"
#include "extraction/MidiPitch.h"
#include "extraction/NoteClock.h"
#include "extraction/NotePitchSalience.h"
#include "extraction/HalfSizeSpectrum.h"

#include <algorithm>
#include <cmath>

namespace quillotone::extract
{
    namespace
    {
        // Frames and sums as the passes that key a run's notes read them.
        constexpr int kOrder = kKeyClimbOrder;
        constexpr HarmonicSumShape kShape = kRunNoteShape;
        constexpr double kHopSec = kKeyClimbHopSec;
        // A note touching the one before within this is the run's next key.
        constexpr double kTouchSec = 0.03;
        // The run's step, start to start of the note before and this one: a fast run's keys.
        // Slower notes are long enough for the frames and the key-change passes to part them.
        constexpr double kShortestStepSec = 0.04;
        constexpr double kLongestStepSec = 0.16;
        // A note lasting between these many of the run's steps may hold two of its keys; outside,
        // it is a held note of the run or one the passes before placed right.
        constexpr double kLeastSteps = 1.6;
        constexpr double kMostSteps = 2.6;
        // The semitones either side of the note's key that are tried: a run's steps.
        constexpr int kReach = 3;
        // The first part's sound is read from this far past the note's start: the attack of the
        // note's own key is still spreading over its neighbours' bins there.
        constexpr double kSkipSec = 0.015;
        // The hidden key's mean sum over the second part is at least kLeastGrowth times its mean
        // over the first: a ring or a chorus beating in a neighbour's bins grows far less. Lower
        // finds more hidden keys, and cuts more held notes of a swelling voice.
        constexpr double kLeastGrowth = 2.5;
        // ... and at least kLeastShare of the note's own key's over the second part: a faint
        // neighbour that grows from nothing is a partial's beat, not a key.
        constexpr double kLeastShare = 0.3;
        // The note's own key may grow no more than this from the first part to the second: where
        // it grows too, a new attack of the whole sound (a restrike, a swell) lifts every key.
        constexpr double kMostOwnGrowth = 1.2;
        // Neither part is shorter than this, nor has fewer frames.
        constexpr double kLeastPartSec = 0.04;
        constexpr int kLeastFrames = 3;
        // Where the note's own key is the later of its two, the earlier key keeps at least this
        // share of its first part's mean over the second (its key was down until the cut and it
        // rings on): an older key's ring dying out under the note's swell sinks further. Lower
        // gives more first steps a ring's key.
        constexpr double kLeastEarlierHold = 0.7;
        // Where the note before does not give the run's step (a rest before the note, or that note
        // itself two of the run's keys), the median of the steps between touching neighbours this
        // many notes either side does, if at least kLeastNeighbourSteps of them are a fast run's.
        constexpr int kNeighbourReach = 3;
        constexpr int kLeastNeighbourSteps = 2;
        // Where no nearby key grows so steeply and the next note lies two to kMostInBetweenStep keys
        // away, a key between the two may be the hidden one: in a slow voice its swell is too short
        // to lift its whole sum far over the rings of the run's other keys, but the partials it
        // shares with neither the note's key nor the next note's still rise. Those partials are
        // its harmonics lying at least kOwnPartialShare of their frequency, and kOwnPartialBins bins
        // (the window's main lobe), from each of the first kSharedHarmonics of the two keys and of
        // the other keys between them (a semitone's swell spreads into its neighbour's lowest
        // partials); a key with fewer than kLeastOwnPartials of them is not tried.
        constexpr int kMostInBetweenStep = 5;
        constexpr double kOwnPartialShare = 0.02;
        constexpr double kOwnPartialBins = 2.0;
        constexpr int kSharedHarmonics = 15;
        constexpr int kLeastOwnPartials = 2;
        // The in-between key's own partials grow at least kLeastOwnPartialGrowth from the first part
        // to the second, and sum at least kLeastOwnPartialShare of the note's own key's partials
        // there. Lower finds more hidden keys, and cuts more notes a run's rings beat under.
        constexpr double kLeastOwnPartialGrowth = 1.3;
        constexpr double kLeastOwnPartialShare = 0.125;
        // ... and only where the run's step is at least this: in a faster run the window reaches
        // over the cut, and the next note's swell lifts every bin near its key in the second part.
        constexpr double kShortestInBetweenStepSec = 0.07;
    } // namespace

    void splitNotesLastingTwoOfTheirRunsSteps (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                               double sampleRate, double tempoBpm, double startBeat, double minNoteSec)
    {
        if (notes.size() < 2 || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        auto [size, spectrum, window, binHz] = hannFrames (kOrder, sampleRate);
        const double leastPart = std::max (minNoteSec, kLeastPartSec);
        constexpr int kSteps = 2 * kReach + 1;
        std::vector<ExtractedNote> out;
        out.reserve (notes.size() + notes.size() / 8);
        // The median start-to-start step of touching neighbours within kNeighbourReach of note n,
        // leaving out n's own span; 0 where too few of them are a fast run's.
        std::vector<double> neighbourSteps;
        auto neighbourStep = [&] (size_t n)
        {
            neighbourSteps.clear();
            const size_t from = n > (size_t)kNeighbourReach ? n - (size_t)kNeighbourReach : 1;
            for (size_t j = from; j < notes.size() && j <= n + (size_t)kNeighbourReach; ++j)
            {
                if (j == n + 1)
                    continue;
                const double s = clock.startOf (notes[j]) - clock.startOf (notes[j - 1]);
                const double gap = clock.startOf (notes[j]) - clock.endOf (notes[j - 1]);
                if (gap <= kTouchSec && s >= kShortestStepSec && s <= kLongestStepSec)
                    neighbourSteps.push_back (s);
            }
            if ((int)neighbourSteps.size() < kLeastNeighbourSteps)
                return 0.0;
            std::sort (neighbourSteps.begin(), neighbourSteps.end());
            const size_t m = neighbourSteps.size() / 2;
            return neighbourSteps.size() % 2 == 1 ? neighbourSteps[m] : 0.5 * (neighbourSteps[m - 1] + neighbourSteps[m]);
        };
        out.push_back (notes[0]);
        for (size_t n = 1; n < notes.size(); ++n)
        {
            const auto& note = notes[n];
            const auto& last = notes[n - 1];
            const double t0 = clock.startOf (note), t1 = clock.endOf (note);
            const double lastStart = clock.startOf (last), lastEnd = clock.endOf (last);
            const double length = t1 - t0;
            const double pitch = note.midiNote + note.centsOffset / 100.0;
            const int key = (int)std::lround (pitch);
            auto holdsTwoSteps = [&] (double step)
            {
                return step >= kShortestStepSec && step <= kLongestStepSec && length >= kLeastSteps * step
                       && length <= kMostSteps * step && step >= leastPart && length - step >= leastPart;
            };
            double step = t0 - lastStart;
            if (t0 - lastEnd > kTouchSec || !holdsTwoSteps (step))
                step = neighbourStep (n);
            if (!holdsTwoSteps (step) || key - kReach < 0 || key + kReach > 127)
            {
                out.push_back (note);
                continue;
            }
            // The hidden key starts one of the run's steps after the note's start.
            const double cut = t0 + step;
            const bool nextTouches = n + 1 < notes.size() && clock.startOf (notes[n + 1]) - t1 <= kTouchSec;
            const double nextPitch = nextTouches ? pitchOf (notes[n + 1]) : pitch;
            const int nextKey = nextTouches ? soundingKeyOf (notes[n + 1]) : key;
            // The keys between the note's and the next note's, each by its own partials (slot 0
            // being the note's own key's every partial, their measure).
            const int between = std::abs (nextKey - key) <= kMostInBetweenStep && step >= kShortestInBetweenStepSec
                                    ? std::abs (nextKey - key) - 1
                                    : 0;
            const int towards = nextKey > key ? 1 : -1;
            constexpr int kMostBetween = kMostInBetweenStep - 1;
            int lo[kMostBetween + 1][kRunKeyShape.harmonics], hi[kMostBetween + 1][kRunKeyShape.harmonics];
            int spans[kMostBetween + 1] = {};
            spans[0] = harmonicBinSpans (hzOfMidi (pitch), binHz, size, kRunKeyShape, lo[0], hi[0]);
            for (int b = 1; b <= between; ++b)
            {
                const double f0 = hzOfMidi (pitch + towards * b);
                const int all = harmonicBinSpans (f0, binHz, size, kRunKeyShape, lo[b], hi[b]);
                for (int h = 0; h < all; ++h)
                {
                    const double f = f0 * (h + 1);
                    const double clear = std::max (kOwnPartialShare * f, kOwnPartialBins * binHz);
                    auto shared = [&] (double other)
                    { return distanceToNearestHarmonic (f, other, kSharedHarmonics) < clear; };
                    bool own = !shared (hzOfMidi (pitch)) && !shared (hzOfMidi (nextPitch));
                    for (int o = 1; own && o <= between; ++o)
                        own = o == b || !shared (hzOfMidi (pitch + towards * o));
                    if (!own)
                        continue;
                    lo[b][spans[b]] = lo[b][h];
                    hi[b][spans[b]] = hi[b][h];
                    ++spans[b];
                }
            }
            auto magnitudeOf = [&] (int k) { return spectrum.magnitude (k); };
            auto sumsAt = [&] (double t, float* into, float* own)
            {
                spectrum.transform (window, samples, count, (int64_t)std::llround (t * sampleRate) - size / 2);
                for (int s = 0; s < kSteps; ++s)
                    into[s] = harmonicSum (spectrum, key + s - kReach, binHz, size, kShape);
                for (int b = 0; b <= between; ++b)
                    own[b] += spanSum (lo[b], hi[b], spans[b], magnitudeOf);
            };
            float sums[kSteps], first[kSteps] = {}, second[kSteps] = {};
            float ownFirst[kMostBetween + 1] = {}, ownSecond[kMostBetween + 1] = {};
            int firstFrames = 0, frames = 0;
            for (double t = t0 + kSkipSec; t <= cut + 1e-9; t += kHopSec, ++firstFrames)
            {
                sumsAt (t, sums, ownFirst);
                for (int s = 0; s < kSteps; ++s)
                    first[s] += sums[s];
            }
            for (double t = cut; t <= t1 + 1e-9; t += kHopSec, ++frames)
            {
                sumsAt (t, sums, ownSecond);
                for (int s = 0; s < kSteps; ++s)
                    second[s] += sums[s];
            }
            if (frames < kLeastFrames || firstFrames < kLeastFrames)
            {
                out.push_back (note);
                continue;
            }
            for (int s = 0; s < kSteps; ++s)
            {
                first[s] /= (float)firstFrames;
                second[s] /= (float)frames;
            }
            auto growth = [&] (int s) { return second[s] / std::max (first[s], 1e-12f); };
            // The next note's key is not tried: a slow voice's frames see it late, and its swell
            // may already rise at this note's end.
            int nextStep = kSteps;
            if (nextTouches)
                nextStep = nextKey - key + kReach;
            if (!(second[kReach] > 0.0f))
            {
                out.push_back (note);
                continue;
            }
            if (growth (kReach) > kMostOwnGrowth)
            {
                // The note's own key may be the later of the two: it grows from the first part to
                // the second while the key before it leads the first part and grows no more. The
                // keys of the two notes before are not tried: their rings lead there too.
                auto stepOf = [&] (const ExtractedNote& o)
                { return soundingKeyOf (o) - key + kReach; };
                const int lastStep = t0 - lastEnd <= kTouchSec ? stepOf (last) : kSteps;
                const int lastButOneStep = n >= 2 ? stepOf (notes[n - 2]) : kSteps;
                int early = -1;
                if (growth (kReach) >= kLeastGrowth)
                    for (int s = 0; s < kSteps; ++s)
                    {
                        if (s == kReach || s == lastStep || s == lastButOneStep || first[s] < first[kReach]
                            || first[s] < kLeastShare * second[kReach] || growth (s) > kMostOwnGrowth
                            || growth (s) < kLeastEarlierHold)
                            continue;
                        if (early < 0 || first[s] > first[early])
                            early = s;
                    }
                auto [a, b] = splitExtractedNote (note, clock.beatAt (cut));
                if (early < 0 || !moveNoteToPitch (a, pitch + early - kReach, pitch))
                {
                    out.push_back (note);
                    continue;
                }
                out.push_back (std::move (a));
                out.push_back (std::move (b));
                continue;
            }
            // Of the keys loud enough in the second part, the one grown the most against the first:
            // under a chorus the held key's detuned copies fill its neighbours' bins, so the key
            // that gains the most sum, not the most growth, is often only the held key's beat.
            int best = -1;
            for (int s = 0; s < kSteps; ++s)
            {
                if (s == kReach || s == nextStep || second[s] < kLeastShare * second[kReach])
                    continue;
                if (best < 0 || growth (s) > growth (best))
                    best = s;
            }
            double hiddenPitch = pitch + best - kReach;
            if (best < 0 || growth (best) < kLeastGrowth)
            {
                // The in-between key whose own partials grew the most, if they grew enough.
                int inBetween = 0;
                double most = 0.0;
                for (int b = 1; b <= between; ++b)
                {
                    if (spans[b] < kLeastOwnPartials || ownFirst[b] <= 0.0f)
                        continue;
                    const double g = (ownSecond[b] / (float)frames) / (ownFirst[b] / (float)firstFrames);
                    if (ownSecond[b] < kLeastOwnPartialShare * ownSecond[0] || g < kLeastOwnPartialGrowth || g <= most)
                        continue;
                    inBetween = b;
                    most = g;
                }
                if (inBetween == 0)
                {
                    out.push_back (note);
                    continue;
                }
                hiddenPitch = pitch + towards * inBetween;
            }
            auto [a, b] = splitExtractedNote (note, clock.beatAt (cut));
            if (!moveNoteToPitch (b, hiddenPitch, pitch))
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
