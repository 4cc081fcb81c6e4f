#include "extraction/StruckVoice.h"

#include "extraction/NoteClock.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quillotone::extract
{
    namespace
    {
        // Level blocks of this long (seconds); the attack's peak is sought over the first
        // kAttackSec, the end is the last kEndBlocks blocks, and the climb is read on the level
        // smoothed over kClimbBlocks (a bar's partials beat at up to about 12 Hz: shorter smoothing
        // takes a beat for a swell).
        constexpr double kBlockSec = 0.01;
        constexpr double kAttackSec = 0.08;
        constexpr int kEndBlocks = 3;
        constexpr int kClimbBlocks = 5;
        // Blocks quieter than this mean square are silence (a float sample's noise).
        constexpr double kSilent = 1e-14;

        // The voice rings like a struck one where, over its notes of kLeastRingSec or more (their
        // first kRingSpanSec), the median fall from the attack is kLeastRingFallDbPerSec or more,
        // the median climb back kMostRingClimbDb or less and the median darkening kLeastDarkeningDb
        // or more. Bars, bells, pianos and plucked strings fall 13 to 120 dB/s with under a dB of
        // climb; pads, choirs and leads hold within a few dB/s or swell and beat by several dB,
        // though single notes of either may look like the other (hence the median).
        constexpr double kLeastRingSec = 0.15, kRingSpanSec = 0.4;
        constexpr double kLeastRingFallDbPerSec = 12.0, kMostRingClimbDb = 1.5, kLeastDarkeningDb = 0.5;
    } // namespace

    RingShape ringShapeOf (const float* samples, int64_t count, double sampleRate, int64_t from, int64_t to)
    {
        RingShape shape;
        from = std::max<int64_t> (1, from);
        to = std::min (count, to);
        const auto block = (int64_t)std::max (1.0, std::round (kBlockSec * sampleRate));
        const auto blocks = (int)((to - from) / block);
        if (samples == nullptr || blocks < kEndBlocks + kClimbBlocks)
            return shape;
        std::vector<double> level ((size_t)blocks), slope ((size_t)blocks);
        for (int b = 0; b < blocks; ++b)
        {
            double e = 0.0, d = 0.0;
            for (int64_t i = from + b * block, end = i + block; i < end; ++i)
            {
                const double x = samples[i], dx = x - samples[i - 1];
                e += x * x;
                d += dx * dx;
            }
            level[(size_t)b] = e / (double)block;
            slope[(size_t)b] = d / (double)block;
        }
        const int attackBlocks = std::min (blocks - kEndBlocks, std::max (1, (int)std::lround (kAttackSec / kBlockSec)));
        const int peak = (int)(std::max_element (level.begin(), level.begin() + attackBlocks) - level.begin());
        if (!(level[(size_t)peak] > kSilent) || blocks - peak < kEndBlocks + 1)
            return shape;
        auto db = [] (double e) { return 10.0 * std::log10 (std::max (e, kSilent)); };
        double endLevel = 0.0, endSlope = 0.0, attackLevel = 0.0, attackSlope = 0.0;
        for (int b = blocks - kEndBlocks; b < blocks; ++b)
        {
            endLevel += level[(size_t)b];
            endSlope += slope[(size_t)b];
        }
        for (int b = peak; b < std::min (blocks, peak + kEndBlocks); ++b)
        {
            attackLevel += level[(size_t)b];
            attackSlope += slope[(size_t)b];
        }
        shape.fallDb = db (level[(size_t)peak]) - db (endLevel / kEndBlocks);
        const double fallSec = (blocks - kEndBlocks * 0.5 - (peak + 0.5)) * kBlockSec;
        shape.fallDbPerSec = fallSec > 0.0 ? shape.fallDb / fallSec : 0.0;
        if (endLevel > kSilent && attackLevel > kSilent)
            shape.darkeningDb = db (attackSlope / attackLevel) - db (endSlope / endLevel);
        double lowest = 1e300;
        for (int b = peak; b + kClimbBlocks <= blocks; ++b)
        {
            double e = 0.0;
            for (int k = 0; k < kClimbBlocks; ++k)
                e += level[(size_t)(b + k)];
            const double l = db (e / kClimbBlocks);
            lowest = std::min (lowest, l);
            shape.mostClimbDb = std::max (shape.mostClimbDb, l - lowest);
        }
        shape.measured = true;
        return shape;
    }

    RingShape voiceRingShapeOf (const std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                double sampleRate, double tempoBpm, double startBeat)
    {
        RingShape voice;
        if (!canReadTake (samples, count, sampleRate, tempoBpm))
            return voice;
        const NoteClock clock (tempoBpm, startBeat);
        std::vector<double> falls, climbs, darkenings;
        for (const auto& note : notes)
        {
            const double t0 = clock.startOf (note), length = clock.lengthOf (note);
            if (length < kLeastRingSec)
                continue;
            const auto shape = ringShapeOf (samples, count, sampleRate, (int64_t)std::llround (t0 * sampleRate),
                                            (int64_t)std::llround ((t0 + std::min (length, kRingSpanSec)) * sampleRate));
            if (!shape.measured)
                continue;
            falls.push_back (shape.fallDbPerSec);
            climbs.push_back (shape.mostClimbDb);
            darkenings.push_back (shape.darkeningDb);
        }
        if (falls.empty())
            return voice;
        const auto median = [] (std::vector<double>& v)
        {
            std::nth_element (v.begin(), v.begin() + (std::ptrdiff_t)(v.size() / 2), v.end());
            return v[v.size() / 2];
        };
        voice.fallDbPerSec = median (falls);
        voice.mostClimbDb = median (climbs);
        voice.darkeningDb = median (darkenings);
        voice.measured = true;
        return voice;
    }

    bool ringsLikeAStruckOne (const RingShape& voice)
    {
        return voice.measured && voice.fallDbPerSec >= kLeastRingFallDbPerSec && voice.mostClimbDb <= kMostRingClimbDb
               && voice.darkeningDb >= kLeastDarkeningDb;
    }

    bool voiceRingsLikeAStruckOne (const std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                   double sampleRate, double tempoBpm, double startBeat)
    {
        return ringsLikeAStruckOne (voiceRingShapeOf (notes, samples, count, sampleRate, tempoBpm, startBeat));
    }
} // namespace quillotone::extract
