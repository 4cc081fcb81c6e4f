#include "extraction/SwallowedShortKeys.h"

#include "extraction/AttackReplay.h"
#include "extraction/HalfSizeSpectrum.h"
#include "extraction/HarmonicSum.h"
#include "extraction/KeyFrames.h"
#include "extraction/Medians.h"
#include "extraction/MidiPitch.h"
#include "extraction/NoteClock.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace quillotone::extract
{
    namespace
    {
        // Windows of 2^kKeyClimbOrder samples (85 ms) that start at the frame's moment, 5 ms apart:
        // a window that reached back before the note would read the last note's ring as its opening.
        constexpr double kHopSec = kKeyClimbHopSec;
        // Keys this near the note's: the legato steps of a slow line.
        constexpr int kReach = 3;
        constexpr int kSteps = 2 * kReach + 1;
        constexpr int kHarmonics = 8;
        // Notes this long are looked at: a short key and the next one read as one. Shorter holds
        // no second key; the frames are followed over the first kLookedAtSec of longer ones.
        constexpr double kShortestNoteSec = 0.10;
        constexpr double kLongestNoteSec = 1.0;
        constexpr double kLookedAtSec = 0.4;
        // The other key must take the lead (log) within the first kStartFrames frames and lead by
        // kLeastLead in kLeastLeadFrames of its run; its run, unbroken, lasts kLeastRunFrames
        // (45 ms) at least. Shorter runs are mostly an attack's noise or a scoop's foot: 6 frames
        // split about twice the notes, over three times as many of them wrongly.
        constexpr int kStartFrames = 8;
        constexpr float kLeastLead = 0.05f;
        constexpr int kLeastLeadFrames = 3;
        constexpr int kLeastRunFrames = 9;
        // The own key must then lead kLeastOwnFrames of the kOwnFrames after the run, and its lead
        // rise by kLeastOwnRise (log) over the run's: a key taken over, not one faded under.
        constexpr int kOwnFrames = 10;
        constexpr int kLeastOwnFrames = 6;
        constexpr int kOwnRiseFrames = 8;
        constexpr float kLeastOwnRise = 0.2f;
        // A note ending this close before the start is the last note: its key in the opening is
        // its ring.
        constexpr double kLastNoteSec = 0.05;
        // The key must not already lead the window ending kBeforeSec before the note: there it is
        // the last note's ring (or a key read out of it); under kMostLeadBefore (log) it is a key
        // the note brought. -0.1 let in a few more rings; -0.4 kept out a sixth of the short keys.
        constexpr double kBeforeSec = 0.03;
        constexpr float kMostLeadBefore = -0.2f;
        // The pitch over the run, on a grid of kCentsStep from kReach keys under to kReach over,
        // must hold within kMostOffKey of the other key (a bend held off the key is no key), and
        // step by kLeastPitchStep between the kStepFrames before the run ends and those after (a
        // scoop passes the key under on its way up, never stepping off it).
        constexpr int kCentsStep = 10;
        constexpr double kMostOffKey = 0.3;
        constexpr double kLeastPitchStep = 0.5;
        constexpr int kStepFrames = 4;

        // The pitch (semitones from key) whose harmonics' magnitudes, read between bins, sum
        // highest in the transform.
        double strongestPitchNear (const HalfSizeSpectrum& spectrum, double binHz, int size, int key)
        {
            double best = 0.0, bestSum = -1.0;
            for (int c = -kReach * 100; c <= kReach * 100; c += kCentsStep)
            {
                const double f0 = hzOfMidi (key + c / 100.0);
                double sum = 0.0;
                for (int h = 1; h <= kHarmonics; ++h)
                {
                    const double f = f0 * h;
                    if (f > kKeyClimbShape.highestHz)
                        break;
                    const double bin = f / binHz;
                    const int k = (int)bin;
                    if (k + 1 >= size / 2)
                        break;
                    const double w = bin - k;
                    sum += (1.0 - w) * spectrum.magnitude (k) + w * spectrum.magnitude (k + 1);
                }
                if (sum > bestSum)
                {
                    bestSum = sum;
                    best = c / 100.0;
                }
            }
            return best;
        }
    } // namespace

    void splitShortKeysSwallowedByTheNextNote (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                               double sampleRate, double tempoBpm, double startBeat)
    {
        if (notes.empty() || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        auto [size, spectrum, window, binHz] = hannFrames (kKeyClimbOrder, sampleRate);
        const auto [hop, hopSec] = frameHopOf (kHopSec, sampleRate);
        const int lookedAt = (int)(kLookedAtSec / hopSec);
        KeyFrames<kSteps, kHarmonics> keys (spectrum, window, size, binHz, samples, count, hop);
        KeyFrames<kSteps, kHarmonics> before (spectrum, window, size, binHz, samples, count, hop);
        std::vector<ExtractedNote> out;
        out.reserve (notes.size() + notes.size() / 8);
        for (size_t j = 0; j < notes.size(); ++j)
        {
            const auto& note = notes[j];
            const double t0 = clock.startOf (note), t1 = clock.endOf (note);
            const int key = soundingKeyOf (note);
            const auto startSample = (int64_t)std::llround (t0 * sampleRate);
            const int frames = std::min (lookedAt, (int)((t1 - t0) / hopSec));
            if (t1 - t0 < kShortestNoteSec || t1 - t0 > kLongestNoteSec || key - kReach < 0 || key + kReach > 127 ||
                startSample - size - (int64_t)(kBeforeSec * sampleRate) < 0 || startSample + size >= count ||
                frames < kLeastRunFrames + kOwnFrames)
            {
                out.push_back (note);
                continue;
            }
            bool lastKey[kSteps] = {};
            for (size_t q = j >= 3 ? j - 3 : 0; q < j; ++q)
            {
                const int step = soundingKeyOf (notes[q]) - key;
                if (clock.endOf (notes[q]) >= t0 - kLastNoteSec && std::abs (step) <= kReach)
                    lastKey[step + kReach] = true;
            }
            // Frame i's window starts at the note's start plus i hops.
            keys.startNote (key, kReach, kKeyClimbShape, startSample + size / 2, frames);
            const int own = kReach;
            int best = -1, bestFrom = 0, bestEnd = 0;
            float bestLead = 0.0f;
            for (int s = 0; s < kSteps; ++s)
            {
                if (s == own || lastKey[s])
                    continue;
                int from = 0;
                while (from < kStartFrames && !(keys.lead (from, s) > kLeastLead))
                    ++from;
                if (from >= kStartFrames)
                    continue;
                int end = from, strong = 0;
                float top = 0.0f;
                while (end < frames && keys.lead (end, s) > 0.0f)
                {
                    const float l = keys.lead (end, s);
                    strong += l > kLeastLead ? 1 : 0;
                    top = std::max (top, l);
                    ++end;
                }
                if (strong < kLeastLeadFrames || end + kOwnFrames > frames)
                    continue;
                int ownLeads = 0;
                for (int i = end; i < end + kOwnFrames; ++i)
                    ownLeads += keys.lead (i, own) > 0.0f ? 1 : 0;
                if (ownLeads < kLeastOwnFrames)
                    continue;
                float during = 0.0f, after = 0.0f;
                for (int i = from; i < end; ++i)
                    during += keys.lead (i, own);
                for (int i = end; i < end + kOwnRiseFrames; ++i)
                    after += keys.lead (i, own);
                if (after / kOwnRiseFrames - during / (float)(end - from) < kLeastOwnRise)
                    continue;
                if (best < 0 || top > bestLead)
                {
                    best = s;
                    bestFrom = from;
                    bestEnd = end;
                    bestLead = top;
                }
            }
            if (best < 0 || bestEnd - bestFrom < kLeastRunFrames)
            {
                out.push_back (note);
                continue;
            }
            // Not a key the sound already led before the note: one window ending kBeforeSec ahead.
            before.startNote (key, kReach, kKeyClimbShape,
                              startSample - (int64_t)(kBeforeSec * sampleRate) - size / 2, 1);
            if (!(before.lead (0, best) < kMostLeadBefore))
            {
                out.push_back (note);
                continue;
            }
            // Held on the other key, then a step to the own key.
            std::vector<double> run, ending, following;
            for (int i = bestFrom; i < std::min (frames, bestEnd + kStepFrames); ++i)
            {
                spectrum.transform (window, samples, count, startSample + (int64_t)i * hop);
                const double p = strongestPitchNear (spectrum, binHz, size, key);
                if (i < bestEnd)
                    run.push_back (p);
                if (i < bestEnd && i >= bestEnd - kStepFrames)
                    ending.push_back (p);
                if (i >= bestEnd)
                    following.push_back (p);
            }
            const double step = best - kReach;
            if (std::abs (medianOf (run) - step) > kMostOffKey ||
                std::abs (medianOf (following) - medianOf (ending)) < kLeastPitchStep)
            {
                out.push_back (note);
                continue;
            }
            auto [opening, rest] = splitExtractedNote (note, clock.beatAt (t0 + bestEnd * hopSec));
            out.push_back (shiftedByKeys (std::move (opening), best - kReach));
            out.push_back (std::move (rest));
        }
        notes = std::move (out);
    }
} // namespace quillotone::extract
