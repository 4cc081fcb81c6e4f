#include "extraction/RunGapKeys.h"

#include "extraction/HalfSizeSpectrum.h"
#include "extraction/HarmonicSum.h"
#include "extraction/MidiPitch.h"
#include "extraction/NoteClock.h"
#include "extraction/NotePitchSalience.h"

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
        constexpr double kTouchSec = 0.06;
        // The run's step, start to start of the note before and this one: a fast run's keys.
        constexpr double kShortestStepSec = 0.04;
        constexpr double kLongestStepSec = 0.16;
        // The next note starts between these many steps after this one: one key is missing from
        // the run between them. Closer, the next note is the run's next key; further, a rest may
        // lie there.
        constexpr double kLeastStepsToNext = 1.5;
        constexpr double kMostStepsToNext = 2.4;
        // This note lasts between these many steps: it ends inside the missing key's step. A
        // shorter one is a staccato key before a rest; a longer one is the run-spacing split's.
        constexpr double kLeastLengthSteps = 0.6;
        constexpr double kMostLengthSteps = 1.6;
        // The semitones either side of the note's key that are tried: a run's steps.
        constexpr int kReach = 4;
        // The first part is read from this far past the note's start (its attack spreads over
        // the neighbours' bins), the second up to this far before the next note (whose attack
        // lifts every key).
        constexpr double kSkipSec = 0.015;
        constexpr double kBeforeNextSec = 0.03;
        constexpr int kLeastFrames = 3;
        // The hidden key's mean sum after the step is at least kLeastGrowth times its mean over
        // this note: a ring's beating in a neighbour's bins grows less. Lower finds more soft keys
        // and adds more notes in rests where a neighbour's bins fill as the ring dies.
        constexpr double kLeastGrowth = 2.0;
        // ... and at least kLeastShare of the own key's sum there: a trace that grows from nothing
        // is a partial's beat.
        constexpr double kLeastShare = 0.1;
        // The own key's mean after the step is at most this share of its mean over the note: the
        // loud key is dying away. Where it holds, the note was held into the gap, or a swell or a
        // new attack lifts every key.
        constexpr double kMostOwnGrowth = 0.8;
    } // namespace

    void addRunKeysHiddenBeforeAGap (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                     double sampleRate, double tempoBpm, double startBeat, double minNoteSec)
    {
        if (notes.size() < 3 || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        auto [size, spectrum, window, binHz] = hannFrames (kOrder, sampleRate);
        constexpr int kSteps = 2 * kReach + 1;
        std::vector<ExtractedNote> out;
        out.reserve (notes.size() + notes.size() / 8);
        out.push_back (notes[0]);
        for (size_t n = 1; n < notes.size(); ++n)
        {
            out.push_back (notes[n]);
            if (n + 1 >= notes.size())
                continue;
            const auto& last = notes[n - 1];
            const auto& note = notes[n];
            const auto& next = notes[n + 1];
            const double t0 = clock.startOf (note), t1 = clock.endOf (note);
            const double lastStart = clock.startOf (last), lastEnd = clock.endOf (last);
            const double nextStart = clock.startOf (next);
            const double step = t0 - lastStart, length = t1 - t0, toNext = nextStart - t0;
            const double pitch = note.midiNote + note.centsOffset / 100.0;
            const int key = (int)std::lround (pitch);
            const double cut = t0 + step;
            if (t0 - lastEnd > kTouchSec || step < kShortestStepSec || step > kLongestStepSec
                || toNext < kLeastStepsToNext * step || toNext > kMostStepsToNext * step
                || length < kLeastLengthSteps * step || length >= kMostLengthSteps * step
                || nextStart - cut < minNoteSec || key - kReach < 0 || key + kReach > 127)
                continue;
            auto sumsAt = [&] (double t, float* into)
            {
                spectrum.transform (window, samples, count, (int64_t)std::llround (t * sampleRate) - size / 2);
                for (int s = 0; s < kSteps; ++s)
                    into[s] = harmonicSum (spectrum, key + s - kReach, binHz, size, kShape);
            };
            float sums[kSteps], first[kSteps] = {}, second[kSteps] = {};
            int firstFrames = 0, secondFrames = 0;
            for (int i = 0;; ++i, ++firstFrames)
            {
                const double t = t0 + kSkipSec + i * kHopSec;
                if (t > cut + 1e-9)
                    break;
                sumsAt (t, sums);
                for (int s = 0; s < kSteps; ++s)
                    first[s] += sums[s];
            }
            for (int i = 0;; ++i, ++secondFrames)
            {
                const double t = cut + i * kHopSec;
                if (t > nextStart - kBeforeNextSec + 1e-9)
                    break;
                sumsAt (t, sums);
                for (int s = 0; s < kSteps; ++s)
                    second[s] += sums[s];
            }
            if (firstFrames < kLeastFrames || secondFrames < kLeastFrames)
                continue;
            for (int s = 0; s < kSteps; ++s)
            {
                first[s] /= (float)firstFrames;
                second[s] /= (float)secondFrames;
            }
            auto growth = [&] (int s) { return second[s] / std::max (first[s], 1e-12f); };
            if (!(second[kReach] > 0.0f) || growth (kReach) > kMostOwnGrowth)
                continue;
            // The next note's key is not tried: its attack's window reaches back into the gap.
            const int nextStep = soundingKeyOf (next) - key + kReach;
            // Of the keys grown enough, the loudest after the step: the hidden key's semitone
            // neighbours start from less and can grow as much on its partials' skirts.
            int best = -1;
            for (int s = 0; s < kSteps; ++s)
            {
                if (s == kReach || s == nextStep || second[s] < kLeastShare * second[kReach] || growth (s) < kLeastGrowth)
                    continue;
                if (best < 0 || second[s] > second[best])
                    best = s;
            }
            if (best < 0)
                continue;
            ExtractedNote hidden = note;
            hidden.startBeat = clock.beatAt (cut);
            hidden.lengthBeats = (nextStart - cut) / clock.secondsPerBeat;
            hidden.pitchCurve.clear();
            if (!moveNoteToPitch (hidden, pitch + best - kReach, pitch))
                continue;
            if (t1 > cut)
                out.back().lengthBeats = (cut - t0) / clock.secondsPerBeat;
            out.push_back (std::move (hidden));
        }
        notes = std::move (out);
    }
} // namespace quillotone::extract
