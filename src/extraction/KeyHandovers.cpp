#include "extraction/KeyHandovers.h"

#include "extraction/HalfSizeSpectrum.h"
#include "extraction/HarmonicSum.h"
#include "extraction/KeyFrames.h"
#include "extraction/MidiPitch.h"
#include "extraction/NoteClock.h"
#include "extraction/StruckVoice.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace quillotone::extract
{
    namespace
    {
        // Frames and sums as the run passes read a run's keys.
        constexpr int kOrder = kKeyClimbOrder;
        constexpr double kHopSec = kKeyClimbHopSec;
        constexpr HarmonicSumShape kShape = kRunKeyShape;
        constexpr int kHarmonics = kRunKeyShape.harmonics;
        // A note the next one starts within kTouchSec of its end (the passes before may have ended
        // it at the passed-over key's release, short of the next), kShortestNoteSec to
        // kLongestNoteSec long, and at most kMostNextStep keys from it: a run's step handing over.
        constexpr double kTouchSec = 0.1;
        constexpr double kShortestNoteSec = 0.08;
        constexpr double kLongestNoteSec = 1.5;
        constexpr int kMostNextStep = 12;
        // The passed-over key lies within kReach keys of the note's; it must lead every key within
        // kRivalReach of the note's (and the next note's key).
        constexpr int kReach = 4;
        constexpr int kRivalReach = 5;
        // Where it is looked for: from kLookBackSec before the note's end (not nearer its start than
        // kSkipSec, where its own attack spreads) to kLookOnSec into the next note.
        constexpr double kLookBackSec = 0.12;
        constexpr double kSkipSec = 0.04;
        constexpr double kLookOnSec = 0.03;
        // Before any frame is followed, the key must have grown by kFirstRise (log, about 1.35x)
        // to the note's last frame from the quieter of the stretch's first frame and the one
        // kFirstMidFrames before the end (a neighbour's ring can fill its bins at the first), and
        // lie within kFirstNear (about 2.7x) of the strongest key there: most hand-overs show
        // nothing, and three frames say so.
        constexpr float kFirstRise = 0.3f;
        constexpr int kFirstMidFrames = 12;
        constexpr float kFirstNear = 1.0f;
        // It leads when its log sum passes every rival's by kLeastLead for kLeadFrames frames in a
        // row, and it climbed there by kLeastRise (about 2x) from its quietest frame of the
        // kRiseFrames before. Lower finds more passed-over keys and cuts more notes where a
        // scoop, or the next key's attack spreading into a neighbour's bins, briefly leads.
        constexpr float kLeastLead = 0.1f;
        constexpr int kLeadFrames = 2;
        constexpr float kLeastRise = 0.7f;
        constexpr int kRiseFrames = 20;
        // The steepest climb is the log sum's growth over 2 kSlopeFrames frames; the key-down lies
        // kCutBackSec before it.
        constexpr int kSlopeFrames = 6;
        constexpr double kCutBackSec = 0.02;
        // The cut lies at least kBeforeNextSec before the next note: a key that climbs only as the
        // next note starts is that note's scoop or its attack seen early by the window.
        constexpr double kBeforeNextSec = 0.04;
        // Neither part of a cut note is shorter than this (nor than the shortest note asked for).
        constexpr double kLeastPartSec = 0.04;

        constexpr int kRivals = 2 * kRivalReach + 2; // the keys about the note's, and the next one's
    } // namespace

    void splitNotesWhereAPassedOverKeyLeadsBeforeTheNext (std::vector<ExtractedNote>& notes, const float* samples,
                                                          int64_t count, double sampleRate, double tempoBpm,
                                                          double startBeat, double minNoteSec)
    {
        if (notes.size() < 2 || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        // A struck voice's next key rings out of its attack at once: no key is passed over, and
        // its modes beat in neighbours' bins.
        if (voiceRingsLikeAStruckOne (notes, samples, count, sampleRate, tempoBpm, startBeat))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        auto [size, spectrum, window, binHz] = hannFrames (kOrder, sampleRate);
        const auto [hop, hopSec] = frameHopOf (kHopSec, sampleRate);
        const double leastPart = std::max (minNoteSec, kLeastPartSec);
        const int64_t lastFrame = (count - 1) / hop;

        // The rivals' keys (the note's kRivalReach either side, then the next note's) and their bins.
        std::array<int, kRivals> keys {};
        int rivals = 0;
        int spanLo[kRivals][kHarmonics], spanHi[kRivals][kHarmonics], spans[kRivals];
        // Frames measured for the hand-over in hand, from frame `base` of the grid on.
        std::vector<std::array<float, kRivals>> rows;
        std::vector<char> measured;
        int64_t base = 0;
        auto row = [&] (int64_t g) -> const std::array<float, kRivals>&
        {
            const auto r = (size_t)(g - base);
            if (measured[r] == 0)
            {
                measured[r] = 1;
                spectrum.transform (window, samples, count, g * hop - size / 2);
                for (int q = 0; q < rivals; ++q)
                    rows[r][(size_t)q] = std::log (
                        spanSum (spanLo[q], spanHi[q], spans[q], [&] (int k) { return spectrum.magnitude (k); })
                        + 1e-9f);
            }
            return rows[r];
        };
        auto L = [&] (int64_t g, int q) { return row (g)[(size_t)q]; };

        std::vector<ExtractedNote> out;
        out.reserve (notes.size() + notes.size() / 8);
        for (size_t j = 0; j < notes.size(); ++j)
        {
            const auto& note = notes[j];
            if (j + 1 == notes.size())
            {
                out.push_back (note);
                continue;
            }
            const auto& next = notes[j + 1];
            const double t0 = clock.startOf (note);
            const double t1 = clock.endOf (note);
            const double u0 = clock.startOf (next);
            const double u1 = clock.endOf (next);
            const int key = soundingKeyOf (note), nextKey = soundingKeyOf (next);
            if (u0 - t1 > kTouchSec || t1 - t0 < kShortestNoteSec || t1 - t0 > kLongestNoteSec
                || std::abs (nextKey - key) > kMostNextStep || key - kRivalReach < 0 || key + kRivalReach > 127
                || nextKey < 0 || nextKey > 127)
            {
                out.push_back (note);
                continue;
            }
            // The grid frames looked at, and those the climbs before them read.
            const int64_t from = std::max ((int64_t)std::ceil ((t0 + kSkipSec) / hopSec),
                                           (int64_t)std::floor ((t1 - kLookBackSec) / hopSec));
            const int64_t to = std::min ({(int64_t)std::floor ((u0 + kLookOnSec) / hopSec),
                                          (int64_t)std::floor (u1 / hopSec), lastFrame});
            const int64_t end = (int64_t)std::llround (t1 / hopSec);
            if (to <= from || end > lastFrame || from - kRiseFrames - kSlopeFrames < 0)
            {
                out.push_back (note);
                continue;
            }
            rivals = 0;
            for (int k = key - kRivalReach; k <= key + kRivalReach; ++k)
                keys[(size_t)rivals++] = k;
            if (std::abs (nextKey - key) > kRivalReach)
                keys[(size_t)rivals++] = nextKey;
            for (int q = 0; q < rivals; ++q)
                spans[q] = harmonicBinSpans (hzOfMidi (keys[(size_t)q]), binHz, size, kShape, spanLo[q], spanHi[q]);
            base = from - kRiseFrames - kSlopeFrames;
            const auto frames = (size_t)(std::max (to, end) + kSlopeFrames - base + 1);
            rows.resize (frames);
            measured.assign (frames, 0);

            // The candidates that grew towards the note's end, from three frames.
            const int64_t first = (int64_t)std::llround (std::max (t0 + kSkipSec, t1 - kLookBackSec) / hopSec);
            const int64_t mid = std::max (first, end - kFirstMidFrames);
            float strongestAtEnd = -1e30f;
            for (int q = 0; q < 2 * kRivalReach + 1; ++q)
                strongestAtEnd = std::max (strongestAtEnd, L (end, q));
            double cut = 1e300;
            int cutKey = key;
            for (int c = key - kReach; c <= key + kReach; ++c)
            {
                const int s = c - key + kRivalReach;
                if (c == key || c == nextKey || L (end, s) - std::min (L (first, s), L (mid, s)) < kFirstRise
                    || strongestAtEnd - L (end, s) > kFirstNear)
                    continue;
                int run = 0;
                for (int64_t g = from; g <= to; ++g)
                {
                    float rival = -1e30f;
                    for (int q = 0; q < rivals; ++q)
                        if (q != s)
                            rival = std::max (rival, L (g, q));
                    run = L (g, s) - rival > kLeastLead ? run + 1 : 0;
                    if (run < kLeadFrames)
                        continue;
                    float quietest = 1e30f;
                    for (int64_t k = g - kRiseFrames; k < g; ++k)
                        quietest = std::min (quietest, L (k, s));
                    if (L (g, s) - quietest < kLeastRise)
                        break;
                    // The steepest point of the climb to that lead.
                    int64_t at = g - kRiseFrames;
                    float steepest = -1e30f;
                    for (int64_t k = g - kRiseFrames; k <= g; ++k)
                    {
                        const float slope = L (k + kSlopeFrames, s) - L (k - kSlopeFrames, s);
                        if (slope > steepest)
                        {
                            steepest = slope;
                            at = k;
                        }
                    }
                    const double sec = (double)at * hopSec - kCutBackSec;
                    if (sec < cut)
                    {
                        cut = sec;
                        cutKey = c;
                    }
                    break;
                }
            }
            if (cutKey == key || cut - t0 < leastPart || t1 - cut < leastPart || cut > u0 - kBeforeNextSec)
            {
                out.push_back (note);
                continue;
            }
            appendNoteCutAtKeyChanges (out, note, {{cut, cutKey - key}}, clock.secondsPerBeat, startBeat);
        }
        notes = std::move (out);
    }
} // namespace quillotone::extract
