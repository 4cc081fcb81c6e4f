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
        // Bins this far (dB) under a full-scale sine at the take's loudest sample count as this
        // floor, so that digital silence turning into sound reads as no more than a rise to it.
        // Higher (nearer the sound) hides the clicks of soft strokes in a quiet band.
        constexpr double kFloorDb = 130.0;
        // Against the ring's own trend: a fast decay reads as a steady fall every frame, so a click
        // is how far a frame's rise stands over the median of the frames kTrendFarSec to kNearSec
        // before it; and a frame whose bins do not rise at all (only fall more slowly) is read no
        // more than kMostOverNoRiseDb over no rise, however far it stands over that trend.
        constexpr double kTrendFarSec = 0.06;
        constexpr double kMostOverNoRiseDb = 6.0;
        // A peak of the track stands over its neighbours this far (seconds) either side.
        constexpr double kPeakSec = 0.01;
        constexpr float kNone = -1000.0f;
    } // namespace

    StrikeTransients::StrikeTransients (const float* samplesIn, int64_t countIn, double rate)
        : samples (samplesIn), count (countIn), sampleRate (rate)
    {
        const int size = 1 << kOrder, hop = size / 4;
        if (samples == nullptr || count < size || !(sampleRate > 0.0))
            return;
        lo = (int)std::ceil (kLowHz * size / sampleRate);
        const int hi = std::min (size / 2, (int)(kHighHz * size / sampleRate));
        if (hi - lo < 8)
            return;
        float loudest = 0.0f;
        for (int64_t i = 0; i < count; ++i)
            loudest = std::max (loudest, std::abs (samples[i]));
        if (!(loudest > 0.0f))
            return;
        // A full-scale sine's bin through the window is a quarter of the window's length.
        const double full = loudest * 0.25 * size;
        floorPower = (float)(full * full * std::pow (10.0, -kFloorDb / 10.0));
        bins = hi - lo + 1;
        frames = (count - size) / hop + 1;
        nearFrames = std::max (1, (int)std::lround (kNearSec * sampleRate / hop));
        farFrames = std::max (nearFrames, (int)std::lround (kFarSec * sampleRate / hop));
        trendFrames = std::max (nearFrames + 1, (int)std::lround (kTrendFarSec * sampleRate / hop));
        secondsPerFrame = hop / sampleRate;
        firstFrameSec = 0.5 * size / sampleRate;
    }

    int64_t StrikeTransients::frameAt (double t) const
    {
        return (int64_t)std::floor ((t - firstFrameSec) / secondsPerFrame);
    }

    std::vector<float> StrikeTransients::track (int64_t& first, int64_t& last) const
    {
        first = std::max<int64_t> (first, 0);
        last = std::min (last, frames - 1);
        if (bins == 0 || last < first)
            return {};
        const int size = 1 << kOrder, hop = size / 4;
        const int64_t history = farFrames + trendFrames;
        const int64_t from = std::max<int64_t> (0, first - history);
        const auto span = (size_t)(last - from + 1);
        // Powers, not dB: the median of the bins' ratios is the median of their dB rises, and one
        // logarithm a frame costs far less than one a bin (nor is a square root needed).
        FrameFft fft (kOrder);
        const auto window = windowedframes::hannWindow (size);
        std::vector<float> buffer ((size_t)(2 * size)), levels (span * (size_t)bins);
        for (size_t f = 0; f < span; ++f)
        {
            windowedframes::fillWindowed (window, samples, count, (from + (int64_t)f) * hop, buffer);
            fft.performRealOnlyForwardTransform (buffer.data());
            float* row = levels.data() + f * (size_t)bins;
            for (int k = 0; k < bins; ++k)
            {
                const float re = buffer[(size_t)(2 * (k + lo))], im = buffer[(size_t)(2 * (k + lo) + 1)];
                row[k] = std::max (re * re + im * im, floorPower);
            }
        }
        // Each frame's median rise over the loudest of its near past, then that against its trend.
        std::vector<float> raw (span, kNone), held ((size_t)bins), ratio ((size_t)bins), trend;
        for (size_t f = (size_t)farFrames; f < span; ++f)
        {
            const float* oldest = levels.data() + (f - (size_t)farFrames) * (size_t)bins;
            std::copy (oldest, oldest + bins, held.begin());
            for (size_t g = f - (size_t)farFrames + 1; g <= f - (size_t)nearFrames; ++g)
            {
                const float* row = levels.data() + g * (size_t)bins;
                for (int k = 0; k < bins; ++k)
                    held[(size_t)k] = std::max (held[(size_t)k], row[k]);
            }
            const float* row = levels.data() + f * (size_t)bins;
            for (int k = 0; k < bins; ++k)
                ratio[(size_t)k] = row[k] / held[(size_t)k];
            std::nth_element (ratio.begin(), ratio.begin() + bins / 2, ratio.end());
            raw[f] = 10.0f * std::log10 (ratio[(size_t)bins / 2]);
        }
        std::vector<float> rise ((size_t)(last - first + 1), kNone);
        for (int64_t i = first; i <= last; ++i)
        {
            const auto f = (size_t)(i - from);
            if (i < history)
                continue;
            trend.assign (raw.begin() + (std::ptrdiff_t)(f - (size_t)trendFrames), raw.begin() + (std::ptrdiff_t)(f - (size_t)nearFrames) + 1);
            std::nth_element (trend.begin(), trend.begin() + (std::ptrdiff_t)(trend.size() / 2), trend.end());
            rise[(size_t)(i - first)] = std::min (raw[f] - trend[trend.size() / 2], raw[f] + (float)kMostOverNoRiseDb);
        }
        return rise;
    }

    double StrikeTransients::mostRiseIn (double t0, double t1) const
    {
        if (bins == 0)
            return kNone;
        int64_t first = frameAt (t0) + 1, last = frameAt (t1);
        const auto rise = track (first, last);
        double most = kNone;
        for (const float r : rise)
            most = std::max (most, (double)r);
        return most;
    }

    std::vector<double> StrikeTransients::strokes (double t0, double t1, double leastRiseDb, double leastApartSec) const
    {
        std::vector<double> found;
        if (bins == 0)
            return found;
        const auto reach = (int64_t)std::max (1.0, std::round (kPeakSec / secondsPerFrame));
        const int64_t a = std::max<int64_t> (0, frameAt (t0) + 1), b = std::min (frames - 1, frameAt (t1));
        if (b < a)
            return found;
        // The peaks' neighbours too.
        int64_t first = a - reach, last = b + reach;
        const auto rise = track (first, last);
        const auto at = [&] (int64_t i) { return rise[(size_t)(i - first)]; };
        for (int64_t i = a; i <= b; ++i)
        {
            if (at (i) < leastRiseDb)
                continue;
            bool peak = true;
            for (int64_t j = std::max (first, i - reach); j <= std::min (last, i + reach) && peak; ++j)
                peak = j == i || at (j) < at (i) || (at (j) == at (i) && j > i);
            const double t = firstFrameSec + (double)i * secondsPerFrame;
            if (peak && (found.empty() || t - found.back() >= leastApartSec))
                found.push_back (t);
        }
        return found;
    }
} // namespace quillotone::extract
