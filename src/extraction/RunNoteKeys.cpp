#include "extraction/RunNoteKeys.h"

#include "extraction/HalfSizeSpectrum.h"
#include "extraction/HarmonicSum.h"
#include "extraction/MidiPitch.h"
#include "extraction/NoteClock.h"
#include "extraction/NotePitchSalience.h"
#include "extraction/WindowedFrames.h"

#include <algorithm>
#include <cmath>

namespace quillotone::extract
{
    namespace
    {
        // Windows of 2^kOrder samples (about 85 ms at 48 kHz, a Hann's worth of about 40 ms): fine
        // enough that a semitone's harmonics part; a shorter window blurred neighbouring keys
        // together and found no more of the misread notes than it broke.
        constexpr int kOrder = 12;
        constexpr double kHopSec = 0.005;
        // Only notes up to this long: a run's keys. A longer note's frames settle on its own key.
        constexpr double kLongestNoteSec = 0.16;
        // A neighbour this close is in the same run: its sound runs into the note's.
        constexpr double kTouchSec = 0.03;
        // The sound beside the note: window centres from kSideNearSec to kSideFarSec outside it,
        // on each side a neighbour touches.
        constexpr double kSideNearSec = 0.01;
        constexpr double kSideFarSec = 0.04;
        // The keys either side of the read that are tried: a run's steps.
        constexpr int kReach = 2;
        // The harmonic sum: the strongest bin within kTolerance octaves of each of the first
        // kHarmonics harmonics below kHighestHz, weighted 1/h.
        constexpr int kHarmonics = 10;
        constexpr double kTolerance = 0.02;
        constexpr double kHighestHz = 8000.0;
        // The read key is a neighbour's when its sum is highest in this share of the note's frames
        // at either end (its release fading, or the next key's attack growing); the note's own key
        // is highest inside, between the two. Wider ends find more misreads and break more notes
        // read right, whose own key's swell can crest late.
        constexpr double kEndShare = 0.3;
        // The key moved to sums at least kLeastShare of the read's over the note, and leads its sound
        // beside the note (its sum inside over its sum beside) by kLeastLead times the read's lead.
        constexpr double kLeastShare = 1.0;
        constexpr double kLeastLead = 1.5;
        constexpr int kLeastFrames = 3;

    } // namespace

    void keyShortRunNotesByWhatPeaksInThem (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                            double sampleRate, double tempoBpm, double startBeat)
    {
        if (notes.size() < 2 || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        auto [size, spectrum, window, binHz] = hannFrames (kOrder, sampleRate);
        constexpr int kSteps = 2 * kReach + 1;
        auto sumsAt = [&] (double t, int key, float* into)
        {
            spectrum.transform (window, samples, count, (int64_t)(t * sampleRate) - size / 2);
            for (int s = 0; s < kSteps; ++s)
                into[s] = harmonicSum (spectrum, key + s - kReach, binHz, size, {kHarmonics, kTolerance, kHighestHz});
        };
        // Neighbours are judged as read, not as moved.
        std::vector<double> starts (notes.size()), ends (notes.size());
        for (size_t n = 0; n < notes.size(); ++n)
        {
            starts[n] = clock.startOf (notes[n]);
            ends[n] = clock.endOf (notes[n]);
        }
        for (size_t n = 0; n < notes.size(); ++n)
        {
            auto& note = notes[n];
            const double t0 = starts[n], t1 = ends[n];
            // The key as heard: a note's cents can carry it past half a semitone from midiNote.
            const double pitch = note.midiNote + note.centsOffset / 100.0;
            const int key = (int)std::lround (pitch);
            if (t1 - t0 > kLongestNoteSec || key - kReach < 0 || key + kReach > 127)
                continue;
            const bool before = n > 0 && t0 - ends[n - 1] < kTouchSec;
            const bool after = n + 1 < notes.size() && starts[n + 1] - t1 < kTouchSec;
            if (!before && !after)
                continue;
            // Each key's mean sum over the note's frames, and the frame where it is highest.
            float mean[kSteps] = {}, top[kSteps] = {}, sums[kSteps];
            int topAt[kSteps] = {}, frames = 0;
            for (double t = t0; t <= t1 + 1e-9; t += kHopSec, ++frames)
            {
                sumsAt (t, key, sums);
                for (int s = 0; s < kSteps; ++s)
                {
                    mean[s] += sums[s];
                    if (frames == 0 || sums[s] > top[s])
                    {
                        top[s] = sums[s];
                        topAt[s] = frames;
                    }
                }
            }
            if (frames < kLeastFrames)
                continue;
            auto place = [&] (int s) { return (double)topAt[s] / (frames - 1); };
            auto atAnEnd = [&] (int s) { return place (s) <= kEndShare || place (s) >= 1.0 - kEndShare; };
            if (!atAnEnd (kReach))
                continue;
            int best = -1;
            for (int s = 0; s < kSteps; ++s)
                if (s != kReach && (best < 0 || mean[s] > mean[best]))
                    best = s;
            if (atAnEnd (best) || !(mean[best] > kLeastShare * mean[kReach]))
                continue;
            // The sound beside the note, the louder side for each key.
            float side[kSteps] = {};
            auto addSide = [&] (double from, double to)
            {
                float part[kSteps] = {};
                int moments = 0;
                for (double t = from; t <= to + 1e-9; t += kHopSec, ++moments)
                {
                    sumsAt (t, key, sums);
                    for (int s = 0; s < kSteps; ++s)
                        part[s] += sums[s];
                }
                for (int s = 0; s < kSteps && moments > 0; ++s)
                    side[s] = std::max (side[s], part[s] / (float)moments);
            };
            if (before)
                addSide (t0 - kSideFarSec, t0 - kSideNearSec);
            if (after)
                addSide (t1 + kSideNearSec, t1 + kSideFarSec);
            auto lead = [&] (int s) { return (mean[s] / (float)frames) / std::max (side[s], 1e-12f); };
            if (!(lead (best) > kLeastLead * lead (kReach)))
                continue;
            moveNoteToPitch (note, pitch + best - kReach, pitch);
        }
    }
} // namespace quillotone::extract
