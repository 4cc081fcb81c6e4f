#include "extraction/NoteKeyRises.h"

#include "extraction/AttackReplay.h"
#include "extraction/HalfSizeSpectrum.h"
#include "extraction/MidiPitch.h"
#include "extraction/WindowedFrames.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace quillotone::extract
{
    namespace
    {
        // Windows of 2^kOrder samples (about 85 ms at 48 kHz: neighbouring semitones' upper
        // harmonics part), kHopSec apart.
        constexpr int kOrder = 12;
        constexpr double kHopSec = 0.005;
        // The semitones either side of the note's pitch that are followed: a run's steps.
        constexpr int kReach = 4;
        // The harmonic sum: the strongest bin within kTolerance octaves of each of the first
        // kHarmonics harmonics below kHighestHz, weighed alike (the upper ones part the semitones).
        constexpr int kHarmonics = 8;
        constexpr double kTolerance = 0.03;
        constexpr double kHighestHz = 6000.0;
        // Notes up to this long are looked at: longer ones are held keys whose swells and chorus
        // rise and fall against each other; a run's notes hidden under one are shorter.
        constexpr double kLongestNoteSec = 1.0;
        // A neighbour leads when its log sum passes every other tried by this much, for
        // kLeadFrames frames in a row. Lower finds more of the blurred keys and cuts more held notes
        // where two semitones cross in the mixture.
        constexpr float kLeastLead = 0.05f;
        constexpr int kLeadFrames = 2;
        // The rise: the neighbour's log sum over 2 kGrowthFrames frames, less the note's own over the
        // same frames, must pass kLeastGrowth (about 2x) within 2 kGrowthFrames before the lead. A
        // tremolo or a swell moves both alike; a held neighbour that was sounding already barely
        // grows.
        constexpr int kGrowthFrames = 8;
        constexpr float kLeastGrowth = 0.75f;
        // And the neighbour's own sum must rise by this much (log, about 35%) over those frames:
        // the note's own sum sagging (a chorus's voices beating, a tremolo) under a neighbour that
        // only holds is no new key.
        constexpr float kLeastRise = 0.3f;
        // Nothing is looked for this close to either end (30 ms): there the note before rings on
        // and the next one swells in. Wider misses the keys hidden in a fast run's short notes.
        constexpr int kEdgeFrames = 6;
        // The steepest rise lies 10-40 ms after the key-down on these voices; the cut goes this far
        // before it.
        constexpr int kCutBackFrames = 4;
        // Neither part of a cut note is shorter than this (nor than the shortest note asked for).
        constexpr double kLeastPartSec = 0.04;
        // After a change is found, the next is looked for this many frames later.
        constexpr int kSkipFrames = 10;

        ExtractedNote shifted (ExtractedNote part, int step)
        {
            part.midiNote += step;
            for (auto& p : part.pitchCurve)
                p.cents -= step * 100.0;
            return part;
        }
    } // namespace

    void splitNotesWhereANewKeyRises (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                      double sampleRate, double tempoBpm, double startBeat, double minNoteSec)
    {
        if (notes.empty() || samples == nullptr || count < 1 || !(sampleRate > 0.0) || !(tempoBpm > 0.0))
            return;
        const double secondsPerBeat = 60.0 / tempoBpm;
        const int size = 1 << kOrder;
        HalfSizeSpectrum spectrum (kOrder);
        const auto window = windowedframes::hannWindow (size);
        const double binHz = sampleRate / size;
        const auto hop = std::max<int64_t> (1, (int64_t)std::llround (kHopSec * sampleRate));
        const double leastPart = std::max (minNoteSec, kLeastPartSec);
        constexpr int kSteps = 2 * kReach + 1;
        int spanLo[kSteps][kHarmonics], spanHi[kSteps][kHarmonics], spans[kSteps];
        std::vector<float> logs; // frames x kSteps
        std::vector<char> measured;
        struct Change
        {
            double sec;
            int step; // semitones from the note's pitch
        };
        std::vector<Change> changes;
        std::vector<ExtractedNote> out;
        out.reserve (notes.size());
        const int D = kGrowthFrames;
        for (const auto& note : notes)
        {
            const double t0 = (note.startBeat - startBeat) * secondsPerBeat;
            const double t1 = (note.startBeat + note.lengthBeats - startBeat) * secondsPerBeat;
            if (t1 - t0 < 2.0 * leastPart || t1 - t0 > kLongestNoteSec || note.midiNote - kReach < 0
                || note.midiNote + kReach > 127)
            {
                out.push_back (note);
                continue;
            }
            const double pitch = note.midiNote + note.centsOffset / 100.0;
            int lowestBin = size / 2, highestBin = 0;
            for (int s = 0; s < kSteps; ++s)
            {
                spans[s] = 0;
                const double f0 = hzOfMidi (pitch + s - kReach);
                for (int h = 1; h <= kHarmonics; ++h)
                {
                    const double k = f0 * h / binHz;
                    const int lo = (int)std::floor (k * std::pow (2.0, -kTolerance));
                    const int hi = (int)std::ceil (k * std::pow (2.0, kTolerance));
                    if (f0 * h > kHighestHz || hi > size / 2)
                        break;
                    spanLo[s][spans[s]] = std::max (0, lo);
                    spanHi[s][spans[s]] = hi;
                    lowestBin = std::min (lowestBin, spanLo[s][spans[s]]);
                    highestBin = std::max (highestBin, hi);
                    ++spans[s];
                }
            }
            const auto a = (int64_t)(t0 * sampleRate), b = (int64_t)(t1 * sampleRate);
            const int frames = (int)((b - a + hop - 1) / hop);
            if (frames < 2 * kEdgeFrames + kLeadFrames + 1 || frames < 2 * D + 1)
            {
                out.push_back (note);
                continue;
            }
            logs.assign ((size_t)frames * kSteps, 0.0f);
            measured.assign ((size_t)frames, 0);
            auto measure = [&] (int i)
            {
                measured[(size_t)i] = 1;
                spectrum.transform (window, samples, count, a + (int64_t)i * hop - size / 2);
                for (int s = 0; s < kSteps; ++s)
                {
                    float sum = 0.0f;
                    for (int h = 0; h < spans[s]; ++h)
                    {
                        float top = 0.0f;
                        for (int k = spanLo[s][h]; k <= spanHi[s][h]; ++k)
                            top = std::max (top, spectrum.magnitude (k));
                        sum += top;
                    }
                    logs[(size_t)i * kSteps + (size_t)s] = std::log (sum + 1e-9f);
                }
            };
            // Frames are measured when first needed: a change needs its lead and the frames of its rise.
            auto L = [&] (int i, int s)
            {
                if (measured[(size_t)i] == 0)
                    measure (i);
                return logs[(size_t)i * kSteps + (size_t)s];
            };
            auto leads = [&] (int i, int s)
            {
                float other = -1e30f;
                for (int q = 0; q < kSteps; ++q)
                    if (q != s)
                        other = std::max (other, L (i, q));
                return L (i, s) - other > kLeastLead;
            };
            // A change needs a neighbour leading over kLeadFrames frames in a row, so one of every
            // kLeadFrames frames shows it: unless one does, no other frame is needed, and a frame
            // is looked at only when the one of its kLeadFrames that was measured first leads.
            bool neighbourLeads = false;
            for (int i = (kEdgeFrames + kLeadFrames - 1) / kLeadFrames * kLeadFrames; i < frames - kEdgeFrames && !neighbourLeads;
                 i += kLeadFrames)
                for (int s = 0; s < kSteps && !neighbourLeads; ++s)
                    neighbourLeads = s != kReach && leads (i, s);
            if (!neighbourLeads)
            {
                out.push_back (note);
                continue;
            }
            // The changes first: the key after each and where it begins.
            changes.clear();
            int cur = kReach;
            double restStart = t0;
            for (int t = kEdgeFrames; t + kLeadFrames <= frames - kEdgeFrames;)
            {
                const int screened = (t + kLeadFrames - 1) / kLeadFrames * kLeadFrames;
                bool mayLead = false;
                for (int s = 0; s < kSteps && !mayLead; ++s)
                    mayLead = s != cur && leads (screened, s);
                if (!mayLead)
                {
                    ++t;
                    continue;
                }
                int found = -1, at = -1;
                for (int s = 0; s < kSteps && found < 0; ++s)
                {
                    if (s == cur)
                        continue;
                    bool held = true;
                    for (int i = t; i < t + kLeadFrames && held; ++i)
                        held = leads (i, s);
                    if (!held)
                        continue;
                    float best = -1e30f;
                    int bestAt = -1;
                    for (int k = std::max (D, t - 2 * D); k <= std::min (t, frames - 1 - D); ++k)
                    {
                        const float rise = L (k + D, s) - L (k - D, s);
                        const float g = rise - (L (k + D, cur) - L (k - D, cur));
                        if (rise > kLeastRise && g > best)
                        {
                            best = g;
                            bestAt = k;
                        }
                    }
                    if (bestAt >= 0 && best > kLeastGrowth)
                    {
                        found = s;
                        at = bestAt;
                    }
                }
                if (found < 0)
                {
                    ++t;
                    continue;
                }
                const double cut = t0 + (double)std::max (0, at - kCutBackFrames) * (double)hop / sampleRate;
                if (cut - restStart >= leastPart && t1 - cut >= leastPart)
                {
                    changes.push_back ({cut, found - kReach});
                    cur = found;
                    restStart = cut;
                }
                t += kLeadFrames + kSkipFrames;
            }
            // Keys a semitone above and below in turn, never further: a wide vibrato swinging
            // into both neighbours, not a run of keys.
            {
                bool above = false, below = false, other = false;
                for (const auto& change : changes)
                {
                    above |= change.step == 1;
                    below |= change.step == -1;
                    other |= std::abs (change.step) > 1;
                }
                if (above && below && !other)
                    changes.clear();
            }
            ExtractedNote rest = note;
            int step = 0;
            for (const auto& change : changes)
            {
                auto [first, second] = splitExtractedNote (rest, change.sec / secondsPerBeat + startBeat);
                out.push_back (shifted (std::move (first), step));
                rest = std::move (second);
                step = change.step;
            }
            out.push_back (shifted (std::move (rest), step));
        }
        notes = std::move (out);
    }
} // namespace quillotone::extract
