#pragma once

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
        std::vector<double> db;
        double blockSec = 0.0;

        BlockLevels (const float* samples, int64_t count, double sampleRate, double wantedBlockSec, double smoothSec)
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
        double median (double t0, double t1) const
        {
            const auto [a, b] = blocks (t0, t1);
            if (a >= b)
                return -300.0;
            std::vector<double> v (db.begin() + (std::ptrdiff_t)a, db.begin() + (std::ptrdiff_t)b);
            const size_t mid = v.size() / 2;
            std::nth_element (v.begin(), v.begin() + (std::ptrdiff_t)mid, v.end());
            if (v.size() % 2 == 1)
                return v[mid];
            return 0.5 * (v[mid] + *std::max_element (v.begin(), v.begin() + (std::ptrdiff_t)mid));
        }
    };
} // namespace quillotone::extract
