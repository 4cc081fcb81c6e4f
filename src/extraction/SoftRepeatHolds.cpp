#include "extraction/SoftRepeatHolds.h"

#include "extraction/BlockLevels.h"
#include "extraction/HalfSizeSpectrum.h"
#include "extraction/HarmonicSum.h"
#include "extraction/NoteClock.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace quillotone::extract
{
    namespace
    {
        // The note before lasts at most this long: a long held note's level sinks and settles in
        // its own sustain (a pad's, a bowed or blown voice's swell dying back), which a pass may have
        // ended early; a key played again is hidden by a short note's release. Longer takes a held
        // note's settled sustain for a repeat; shorter misses repeats of longer notes.
        constexpr double kMostBeforeSec = 0.6;
        // The hold must begin within this of the note before's end: later, the sound there is a
        // new note's own swell, which the onsets find.
        constexpr double kMostSettleSec = 0.2;
        // A hold lasts at least this long, its level spanning at most kHoldSpanDb and its last
        // stretch of kHoldEdgeSec at most kMostHoldFallDb under its first. A release falling at a
        // slow 20 dB/s still loses more than that; a longer or flatter ask misses the shortest
        // soft repeats and those whose level wavers.
        constexpr double kLeastHoldSec = 0.15;
        constexpr double kHoldSpanDb = 6.0;
        constexpr double kHoldEdgeSec = 0.03;
        constexpr double kMostHoldFallDb = 2.0;
        // The hold lies at least this far under the note before's body: nearer, it is that note's
        // own decay settling (a struck or plucked voice's, ended early), not a key played again
        // softly enough that no onset showed.
        constexpr double kLeastUnderBodyDb = 12.0;
        // ... and no more than this under the take's loudest sound: lower is the room, a hum or
        // the tail of the whole take, which hold as flat.
        constexpr double kMostUnderLoudestDb = 45.0;
        // The note's body is read clear of its attack and its end.
        constexpr double kBodySkipSec = 0.03;
        // A repeat's break: the soft key goes down this long after the note before was ended (the
        // hold's own start, read where the fall levels off, lies later than its key-down) ...
        constexpr double kBreakSec = 0.03;
        // ... unless the fall dips at least this far under the hold before it: the break is heard
        // there, and the soft key goes down at the dip's foot.
        constexpr double kHeardBreakDb = 3.0;
        // The hold ends where its level first falls this far under its median.
        constexpr double kHoldEndDb = 6.0;
        // Its key's harmonic sum over the hold leads that of every key within kReach semitones by
        // this: the hold is that key sounding, not another key or a noise.
        constexpr int kReach = 5;
        constexpr double kLeastKeyLead = 1.25;
        // ... and its odd harmonics hold at least this share of that sum: the key an octave over
        // it sounds only the key's even ones. A brass voice's weak fundamental keeps this low.
        constexpr double kLeastOddShare = 0.3;
        // Windows and sums as the passes that key a run's notes read them, a few spread over the hold.
        constexpr int kOrder = kKeyClimbOrder;
        constexpr int kHoldWindows = 3;
        constexpr HarmonicSumShape kShape = kRunNoteShape;
    } // namespace

    void addSoftRepeatsHeldUnderTheLastRelease (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                                double sampleRate, double tempoBpm, double startBeat)
    {
        if (notes.empty() || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        const BlockLevels levels (samples, count, sampleRate);
        if (levels.db.empty())
            return;
        const double loudest = *std::max_element (levels.db.begin(), levels.db.end());
        const double b = levels.blockSec;
        const int holdBlocks = std::max (2, (int)std::lround (kLeastHoldSec / b));
        const int edgeBlocks = std::max (1, (int)std::lround (kHoldEdgeSec / b));
        const auto total = (int)levels.db.size();
        auto medianOfBlocks = [&] (int a, int z)
        { return medianOf (std::vector<double> (levels.db.begin() + a, levels.db.begin() + z)); };

        std::unique_ptr<HannFrames> frames;
        std::vector<float> sum;
        std::vector<ExtractedNote> out;
        out.reserve (notes.size() + notes.size() / 8);
        for (size_t n = 0; n < notes.size(); ++n)
        {
            out.push_back (notes[n]);
            const auto& last = notes[n];
            const double lastStart = clock.startOf (last), end = clock.endOf (last);
            // After the take's last note only its release and the room sound; after a long note, its
            // own sustain settling.
            if (n + 1 >= notes.size() || end - lastStart > kMostBeforeSec)
                continue;
            const double until = clock.startOf (notes[n + 1]);
            if (until - end < kLeastHoldSec + kBreakSec)
                continue;
            const double body = levels.median (lastStart + kBodySkipSec, std::max (lastStart + kBodySkipSec, end - kBodySkipSec));
            // The first block, within the reach, from which the level holds flat for a hold's length.
            const int first = std::clamp ((int)std::lround (end / b), 0, total);
            const int reach = std::min ({total - holdBlocks, (int)std::lround ((end + kMostSettleSec) / b),
                                         (int)std::lround (until / b) - holdBlocks});
            int hold = -1;
            for (int s = first; s <= reach && hold < 0; ++s)
            {
                const auto [lo, hi] = std::minmax_element (levels.db.begin() + s, levels.db.begin() + s + holdBlocks);
                if (*hi - *lo > kHoldSpanDb)
                    continue;
                if (medianOfBlocks (s, s + edgeBlocks) - medianOfBlocks (s + holdBlocks - edgeBlocks, s + holdBlocks)
                    > kMostHoldFallDb)
                    continue;
                hold = s;
            }
            if (hold < 0)
                continue;
            const double held = medianOfBlocks (hold, hold + holdBlocks);
            if (held > body - kLeastUnderBodyDb || held < loudest - kMostUnderLoudestDb)
                continue;
            int stop = hold + holdBlocks;
            const int stopBy = std::min (total, (int)std::lround (until / b));
            while (stop < stopBy && levels.db[(size_t)stop] >= held - kHoldEndDb)
                ++stop;
            const double holdStart = hold * b, holdEnd = std::min (until, stop * b);

            if (frames == nullptr)
            {
                frames = std::make_unique<HannFrames> (hannFrames (kOrder, sampleRate));
                sum.resize ((size_t)frames->size / 2 + 1);
            }
            sumMagnitudesOverSpan (*frames, samples, count, (int64_t)std::llround (holdStart * sampleRate),
                                   (int64_t)std::llround (holdEnd * sampleRate), kHoldWindows, sum);
            const double pitch = pitchOf (last);
            auto keySum = [&] (double p)
            { return harmonicSumOf ([&] (int k) { return sum[(size_t)k]; }, p, frames->binHz, frames->size, kShape); };
            const float own = keySum (pitch);
            bool leads = own > 0.0f;
            for (int d = 1; d <= kReach && leads; ++d)
                leads = own >= kLeastKeyLead * keySum (pitch - d) && own >= kLeastKeyLead * keySum (pitch + d);
            constexpr HarmonicSumShape evenShape {kShape.harmonics / 2, kShape.toleranceOctaves, kShape.highestHz};
            const float even = 0.5f * harmonicSumOf ([&] (int k) { return sum[(size_t)k]; }, pitch + 12.0, frames->binHz,
                                                     frames->size, evenShape);
            leads = leads && own - even >= kLeastOddShare * own;
            if (!leads)
                continue;
            double keyDown = std::min (end + kBreakSec, holdStart);
            if (hold > first)
            {
                const auto foot = std::min_element (levels.db.begin() + first, levels.db.begin() + hold);
                if (*foot < held - kHeardBreakDb)
                    keyDown = (double)(foot - levels.db.begin()) * b;
            }
            ExtractedNote repeat = last;
            // Played softly: its velocity is the hold's, not the loud note's it repeats.
            repeat.velocity = std::min (last.velocity, velocityForPeakDb (held));
            repeat.startBeat = clock.beatAt (keyDown);
            repeat.lengthBeats = clock.beatAt (holdEnd) - repeat.startBeat;
            repeat.pitchCurve.clear();
            out.push_back (std::move (repeat));
        }
        notes = std::move (out);
    }
} // namespace quillotone::extract
