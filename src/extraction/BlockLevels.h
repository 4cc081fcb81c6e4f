#pragma once

#include "extraction/Medians.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace quillotone::extract
{
    // The take's level (dB) over short blocks, each the mean power over a smoothing span from it,
    // with the lowest, highest and median level over a stretch of seconds: what the passes that
    // weigh rings and releases by their level read.
    struct BlockLevels
    {
        // Blocks of about 5.3 ms, each the mean power over 12 ms from it: fine enough for an
        // attack, smooth enough that a low note's period does not flicker.
        static constexpr double kBlockSec = 256.0 / 48000.0;
        static constexpr double kSmoothSec = 0.012;
        // A piece's attack, if it has one, peaks within this of its start.
        static constexpr double kAttackSec = 0.08;
        // The sound before a piece is read from a little before the note before it ends (its end
        // may be placed late in a fade) to a little after the piece begins.
        static constexpr double kGapLeadSec = 0.02;
        static constexpr double kGapTailSec = 0.01;

        std::vector<double> db;
        double blockSec = 0.0;

        BlockLevels (const float* samples, int64_t count, double sampleRate, double wantedBlockSec = kBlockSec,
                     double smoothSec = kSmoothSec)
        {
            const int block = std::max (1, (int)std::lround (wantedBlockSec * sampleRate));
            blockSec = block / sampleRate;
            const int64_t blocks = count / block;
            std::vector<double> sums ((size_t)blocks + 1, 0.0);
            for (int64_t b = 0; b < blocks; ++b)
            {
                double power = 0.0;
                for (int64_t i = b * block; i < (b + 1) * block; ++i)
                    power += (double)samples[i] * samples[i];
                sums[(size_t)b + 1] = sums[(size_t)b] + power / block;
            }
            const int64_t span = std::max<int64_t> (1, std::lround (smoothSec / blockSec));
            db.resize ((size_t)blocks);
            for (int64_t b = 0; b < blocks; ++b)
            {
                const int64_t last = std::min (b + span, blocks);
                db[(size_t)b] = 10.0 * std::log10 ((sums[(size_t)last] - sums[(size_t)b]) / (double)(last - b) + 1e-30);
            }
        }

        // The blocks from t0 to t1 seconds; at least one where the audio reaches.
        std::pair<size_t, size_t> blocks (double t0, double t1) const
        {
            const auto n = (int64_t)db.size();
            const int64_t a = std::clamp<int64_t> (std::lround (t0 / blockSec), 0, n);
            int64_t b = std::clamp<int64_t> (std::lround (t1 / blockSec), 0, n);
            if (b <= a)
                b = std::min (n, a + 1);
            return {(size_t)a, (size_t)std::max (a, b)};
        }
        double lowest (double t0, double t1) const
        {
            const auto [a, b] = blocks (t0, t1);
            return a < b ? *std::min_element (db.begin() + (std::ptrdiff_t)a, db.begin() + (std::ptrdiff_t)b) : -300.0;
        }
        double highest (double t0, double t1) const
        {
            const auto [a, b] = blocks (t0, t1);
            return a < b ? *std::max_element (db.begin() + (std::ptrdiff_t)a, db.begin() + (std::ptrdiff_t)b) : -300.0;
        }
        // The loudest level of the attack of a piece starting at `start` (s).
        double attackPeak (double start) const { return highest (start, start + kAttackSec); }
        // The quietest sound between a note ending at `endBefore` and a piece starting at `start`.
        double quietestBefore (double endBefore, double start) const
        {
            return lowest (std::min (endBefore, start) - kGapLeadSec, start + kGapTailSec);
        }
        double median (double t0, double t1) const
        {
            const auto [a, b] = blocks (t0, t1);
            if (a >= b)
                return -300.0;
            return medianOf (std::vector<double> (db.begin() + (std::ptrdiff_t)a, db.begin() + (std::ptrdiff_t)b));
        }
    };
} // namespace quillotone::extract
