#include "extraction/StrikeTransients.h"

#include "extraction/FrameFft.h"
#include "extraction/WindowedFrames.h"

#include <algorithm>
#include <cmath>

namespace quillotone::extract
{
    namespace
    {
        // Frames of 2^kOrder samples (about 11 ms at 48 kHz: short enough to see a click, long
        // enough for bins of their own over kLowHz), a quarter frame apart.
        constexpr int kOrder = 9;
        // The band whose bins are read: over a bar's or a bell's strong partials, where the click's
        // noise stands against a ring that has already darkened.
        constexpr double kLowHz = 2000.0, kHighHz = 16000.0;
        // Each frame is measured against the loudest of the frames kNearSec to kFarSec before it: far
        // enough that a stroke's own rise is not yet in them, near enough that the ring has not
        // decayed much since.
        constexpr double kNearSec = 0.01, kFarSec = 0.03;
        // Bins this far under the take's loudest bin (dB) count as this floor, so that silence
        // turning into quiet sound reads as no more than a rise to it.
        constexpr double kFloorDb = 90.0;
        // The trend's reach (seconds) and how far over no rise at all a click may be read.
        constexpr double kTrendFarSec = 0.06;
        constexpr double kMostOverNoRiseDb = 6.0;
        // A peak of the track stands over its neighbours this far (seconds) either side.
        constexpr double kPeakSec = 0.01;
    } // namespace

    StrikeTransients::StrikeTransients (const float* samples, int64_t count, double sampleRate)
    {
        const int size = 1 << kOrder, hop = size / 4;
        if (samples == nullptr || count < size || !(sampleRate > 0.0))
            return;
        const int lo = (int)std::ceil (kLowHz * size / sampleRate);
        const int hi = std::min (size / 2, (int)(kHighHz * size / sampleRate));
        if (hi - lo < 8)
            return;
        const int bins = hi - lo + 1;
        const auto frames = (size_t)((count - size) / hop + 1);
        FrameFft fft (kOrder);
        const auto window = windowedframes::hannWindow (size);
        std::vector<float> buffer ((size_t)(2 * size));
        std::vector<float> levels (frames * (size_t)bins);
        float loudest = -1000.0f;
        for (size_t f = 0; f < frames; ++f)
        {
            windowedframes::fillWindowed (window, samples, count, (int64_t)f * hop, buffer);
            fft.performFrequencyOnlyForwardTransform (buffer.data(), true);
            float* row = levels.data() + f * (size_t)bins;
            for (int k = 0; k < bins; ++k)
            {
                row[k] = 20.0f * std::log10 (std::max (buffer[(size_t)(k + lo)], 1e-12f));
                loudest = std::max (loudest, row[k]);
            }
        }
        const float floor = loudest - (float)kFloorDb;
        for (auto& l : levels)
            l = std::max (l, floor);
        const int nearFrames = std::max (1, (int)std::lround (kNearSec * sampleRate / hop));
        const int farFrames = std::max (nearFrames, (int)std::lround (kFarSec * sampleRate / hop));
        rise.assign (frames, -1000.0f);
        std::vector<float> held ((size_t)bins), diff ((size_t)bins);
        for (size_t f = (size_t)farFrames; f < frames; ++f)
        {
            std::fill (held.begin(), held.end(), -1000.0f);
            for (size_t g = f - (size_t)farFrames; g <= f - (size_t)nearFrames; ++g)
            {
                const float* row = levels.data() + g * (size_t)bins;
                for (int k = 0; k < bins; ++k)
                    held[(size_t)k] = std::max (held[(size_t)k], row[k]);
            }
            const float* row = levels.data() + f * (size_t)bins;
            for (int k = 0; k < bins; ++k)
                diff[(size_t)k] = row[k] - held[(size_t)k];
            std::nth_element (diff.begin(), diff.begin() + bins / 2, diff.end());
            rise[f] = diff[(size_t)bins / 2];
        }
        // Against the ring's own trend: a fast decay reads as a steady fall every frame, so a click
        // is how far a frame's rise stands over the median of the frames kTrendFarSec to kNearSec
        // before it; and a frame whose bins do not rise at all (only fall more slowly) is no click
        // however far it stands over that trend.
        const int trendFrames = std::max (nearFrames + 1, (int)std::lround (kTrendFarSec * sampleRate / hop));
        std::vector<float> raw = rise, trend;
        for (size_t f = 0; f < frames; ++f)
        {
            if (f < (size_t)(farFrames + trendFrames))
            {
                rise[f] = -1000.0f;
                continue;
            }
            trend.assign (raw.begin() + (std::ptrdiff_t)(f - (size_t)trendFrames), raw.begin() + (std::ptrdiff_t)(f - (size_t)nearFrames) + 1);
            std::nth_element (trend.begin(), trend.begin() + (std::ptrdiff_t)(trend.size() / 2), trend.end());
            rise[f] = std::min (raw[f] - trend[trend.size() / 2], raw[f] + (float)kMostOverNoRiseDb);
        }
        secondsPerFrame = hop / sampleRate;
        firstFrameSec = 0.5 * size / sampleRate;
    }

    double StrikeTransients::riseAt (double t) const
    {
        if (rise.empty())
            return -1000.0;
        const double index = std::round ((t - firstFrameSec) / secondsPerFrame);
        if (index < 0.0 || index >= (double)rise.size())
            return -1000.0;
        return rise[(size_t)index];
    }

    double StrikeTransients::mostRiseIn (double t0, double t1) const
    {
        if (rise.empty())
            return -1000.0;
        const auto a = (int64_t)std::max (0.0, std::ceil ((t0 - firstFrameSec) / secondsPerFrame));
        const auto b = (int64_t)std::min ((double)rise.size() - 1.0, std::floor ((t1 - firstFrameSec) / secondsPerFrame));
        double most = -1000.0;
        for (int64_t i = a; i <= b; ++i)
            most = std::max (most, (double)rise[(size_t)i]);
        return most;
    }

    std::vector<double> StrikeTransients::strokes (double t0, double t1, double leastRiseDb, double leastApartSec) const
    {
        std::vector<double> found;
        if (rise.empty())
            return found;
        const auto reach = (int64_t)std::max (1.0, std::round (kPeakSec / secondsPerFrame));
        const auto n = (int64_t)rise.size();
        const auto a = (int64_t)std::max (0.0, std::ceil ((t0 - firstFrameSec) / secondsPerFrame));
        const auto b = (int64_t)std::min ((double)n - 1.0, std::floor ((t1 - firstFrameSec) / secondsPerFrame));
        for (int64_t i = a; i <= b; ++i)
        {
            if (rise[(size_t)i] < leastRiseDb)
                continue;
            bool peak = true;
            for (int64_t j = std::max<int64_t> (0, i - reach); j <= std::min (n - 1, i + reach) && peak; ++j)
                peak = j == i || rise[(size_t)j] < rise[(size_t)i] || (rise[(size_t)j] == rise[(size_t)i] && j > i);
            const double t = firstFrameSec + (double)i * secondsPerFrame;
            if (peak && (found.empty() || t - found.back() >= leastApartSec))
                found.push_back (t);
        }
        return found;
    }
} // namespace quillotone::extract
