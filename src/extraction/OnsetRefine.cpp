#include "extraction/OnsetRefine.h"

#include "extraction/NoteClock.h"
#include "extraction/PitchChangeRefine.h"

#include <algorithm>
#include <cmath>

namespace quillotone::extract
{
    namespace
    {
        // How far before and after the start the rise is looked for: a slow attack's start lies
        // late on the grid by more than a block, a sharp one early by up to a block. Wider before
        // finds more of a slow attack's beginning; wider reaches into the note before it.
        constexpr double kBeforeSec = 0.03;
        constexpr double kAfterSec = 0.012;
        // The attack's peak is looked for up to this long after the start.
        constexpr double kPeakSec = 0.03;
        // The level is the RMS over one period of the note (at least the next constant), so a low
        // note's waveform does not make it swing within a period; stepped at the hop after it.
        constexpr double kLeastSpanSec = 0.001;
        constexpr double kHopSec = 0.0005;
        // The note starts at the first span whose level has covered this share of the rise from
        // the quietest level before it to the attack's peak (in amplitude), at the span's start.
        // Chosen on the tune melodies: larger moves starts later into the attack.
        constexpr double kRiseShare = 0.03;
        // A rise smaller than this (peak over quietest, in amplitude) is no attack to place: a
        // legato change of note at one level keeps the start its pitch change gave it.
        constexpr double kLeastRise = 2.0;
        // Notes closer than this touch: the one before ends where this one starts.
        constexpr double kTouchSec = 0.015;
    } // namespace

    void refineNoteOnsets (std::vector<ExtractedNote>& notes, const float* samples, int64_t count, double sampleRate,
                           double tempoBpm, double startBeat, double minNoteSec)
    {
        if (!canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        const int hop = std::max (1, (int)std::lround (kHopSec * sampleRate));
        std::vector<double> level;
        for (size_t k = 0; k < notes.size(); ++k)
        {
            auto& note = notes[k];
            const double t0 = clock.startOf (note);
            const double t1 = clock.endOf (note);
            double earliest = t0 - kBeforeSec;
            bool touches = false;
            if (k > 0)
            {
                const auto& before = notes[k - 1];
                const double beforeStart = clock.startOf (before);
                const double beforeEnd = clock.endOf (before);
                touches = t0 - beforeEnd <= kTouchSec;
                earliest = std::max (earliest, touches ? beforeStart + minNoteSec : beforeEnd);
            }
            const double latest = std::min (t0 + kAfterSec, t1 - minNoteSec);
            if (latest <= earliest)
                continue;
            // The span holds a period of this note and of the one before, whose ring may sound on.
            auto periodOf = [&] (const ExtractedNote& n)
            { return (int)std::lround (sampleRate / (440.0 * std::pow (2.0, (n.midiNote + n.centsOffset / 100.0 - 69.0) / 12.0))); };
            int span = std::max ((int)std::lround (kLeastSpanSec * sampleRate), periodOf (note));
            if (k > 0)
                span = std::max (span, periodOf (notes[k - 1]));
            const int64_t from = (int64_t)std::llround (earliest * sampleRate);
            const int64_t to = std::min (count - span, (int64_t)std::llround ((t0 + kPeakSec) * sampleRate));
            if (from < 0 || to <= from + 2 * hop)
                continue;
            // level[i]: the RMS of the span that starts at from + i * hop.
            level.clear();
            for (int64_t s = from; s <= to; s += hop)
            {
                double power = 0.0;
                for (int j = 0; j < span; ++j)
                    power += (double)samples[s + j] * samples[s + j];
                level.push_back (std::sqrt (power / span));
            }
            const size_t lastStart = std::min (level.size() - 1, (size_t)std::max<int64_t> (0, ((int64_t)std::llround (latest * sampleRate) - from) / hop));
            // The attack's peak, and the quietest level before it within the search.
            size_t peak = 0;
            for (size_t i = 0; i < level.size(); ++i)
                if (level[i] > level[peak])
                    peak = i;
            size_t quietest = 0;
            for (size_t i = 0; i <= std::min (peak, lastStart); ++i)
                if (level[i] < level[quietest])
                    quietest = i;
            if (level[peak] < kLeastRise * level[quietest] || quietest >= lastStart)
                continue;
            const double threshold = level[quietest] + kRiseShare * (level[peak] - level[quietest]);
            size_t at = quietest;
            while (at < lastStart && level[at] < threshold)
                ++at;
            const double onset = (double)(from + (int64_t)at * hop) / sampleRate;
            if (onset <= earliest || onset >= latest || std::abs (onset - t0) < 1e-4)
                continue;
            const double beat = clock.beatAt (onset);
            if (touches && k > 0)
                notes[k - 1] = retimeExtractedNote (notes[k - 1], notes[k - 1].startBeat, beat);
            note = retimeExtractedNote (note, beat, note.startBeat + note.lengthBeats);
        }
    }
} // namespace quillotone::extract
