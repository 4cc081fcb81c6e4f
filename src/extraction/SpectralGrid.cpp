/*
 * Turns one stream of float samples into a level picture of pitch against time, plus a compact
 * list of spectral peaks for each column. The detail and overlap settings are first mapped to a
 * window size and a hop, which makeSourceContext stores beside the tempo and tuning settings. The
 * analysis then walks the samples window by window, gathers D consecutive frames into a column and
 * closes that column when a frame of the next one arrives. The working peaks share one vector that
 * is emptied at each change of column, so columns must be emitted in ascending order.
 */
#include "extraction/SpectralGrid.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <new>

// Each entry keeps fftSize equal to 1 << fftOrder, for example 1 << 11 = 2048, because
// analyseSpectrumAtResolution refuses a pair that disagrees. An unknown detail gets the values of
// detail 1.
SpectralResolution resolutionForDetail (int detail) noexcept
{
    switch (detail)
    {
        case 0:
            return {10, 1024, false};
        case 1:
            return {11, 2048, false};
        case 2:
            return {12, 4096, false};
        case 3:
            return {13, 8192, false};
        case 4:
            // The numbering does not follow the size: 4 gives the shortest window, below detail 0.
            return {9, 512, false};
        case 5:
            return {12, 4096, true};
        default:
            return {11, 2048, false};
    }
}

// Each step of overlap from 1 to 4 halves the hop and so roughly doubles the frames: a window of
// 2048 with overlap 2 advances by 512. Other values fall back to that same quarter.
int hopForOverlap (int fftSize, int overlap) noexcept
{
    switch (overlap)
    {
        case 1:
            return fftSize / 2;
        case 2:
            return fftSize / 4;
        case 3:
            return fftSize / 8;
        case 4:
            return fftSize / 16;
        default:
            return fftSize / 4;
    }
}

std::shared_ptr<SpectralSourceContext> makeSourceContext (const SpectralAnalysisFields& analyser, double projectBpm,
                                                          double beatOffset)
{
    auto ctx = std::make_shared<SpectralSourceContext>();
    const auto res = resolutionForDetail (analyser.detail);
    ctx->fftOrder = res.fftOrder;
    ctx->fftSize = res.fftSize;
    ctx->blend = res.blend;
    ctx->hop = hopForOverlap (res.fftSize, analyser.overlap);
    // Read once, so that the test and the stored value agree even if the atomic changes in
    // between. A stored -1.0 means the audio has no tempo of its own to apply.
    const double sourceBpm = analyser.sourceBpm.load();
    ctx->audioBpm = analyser.stretchToBpm.load() && sourceBpm > 0.0 ? sourceBpm : -1.0;
    ctx->audioOffsetBeats = analyser.audioOffsetBeats.load();
    ctx->blendMode = analyser.blendMode;
    ctx->channelChoice = analyser.channelChoice;
    ctx->tuningReference = analyser.tuningReference;
    ctx->projectBpm = projectBpm;
    ctx->beatOffset = beatOffset;
    return ctx;
}

namespace
{
    // Keeps the `keep` loudest entries; their order afterwards is unspecified.
    void keepLoudest (std::vector<RidgePeak>& peaks, size_t keep)
    {
        if (peaks.size() <= keep)
            return;
        // Partitioning around the last kept place is cheaper than a full sort. The iterator
        // arithmetic needs keep to be at least 1.
        std::nth_element (peaks.begin(), peaks.begin() + (std::ptrdiff_t)keep - 1, peaks.end(),
                          [] (const RidgePeak& a, const RidgePeak& b) { return a.level > b.level; });
        peaks.resize (keep);
    }

    void emitColumn (SpectralResolutionResult& result, int column, std::vector<RidgePeak>& peaks)
    {
        keepLoudest (peaks, (size_t)spectral::kPeaksPerColumn);
        float maxLevel = 0.0f;
        for (const auto& p : peaks)
            maxLevel = std::max (maxLevel, p.level);
        // Stored before the division below, so the absolute level stays recoverable: levels 0.8
        // and 0.4 store 0.8 and become 1.0 and 0.5. A column without peaks stores 0.
        result.columnRidgePeak[(size_t)column] = maxLevel;
        if (maxLevel > 0.0f)
            for (auto& p : peaks)
                p.level /= maxLevel;
        std::sort (peaks.begin(), peaks.end(),
                   [] (const RidgePeak& a, const RidgePeak& b) { return a.pitch < b.pitch; });
        result.ridgePeaks.insert (result.ridgePeaks.end(), peaks.begin(), peaks.end());
        // The peaks of column c run from columnOffsets[c] up to, but not including,
        // columnOffsets[c + 1]; an empty column repeats the previous offset. This holds only if no
        // column is left out.
        result.columnOffsets[(size_t)column + 1] = (int32_t)result.ridgePeaks.size();
        peaks.clear();
    }

    void freeResult (SpectralResolutionResult& result)
    {
        // Assigning a fresh object gives the vectors' memory back, where clear() would keep their
        // capacity.
        result = SpectralResolutionResult{};
    }
} // namespace

bool analyseSpectrumAtResolution (SpectralAnalysisFields& analyser, const float* samples, int sampleCount,
                                  double sampleRate, double projectBpm, double beatOffset, int windowSize, int fftOrder,
                                  int hop, float progressBase, float progressSpan, SpectralResolutionResult& result,
                                  int sampleOffset, const std::atomic<bool>* cancelFlag, bool reportProgress,
                                  const SpectralSourceContext* context)
{
    const std::atomic<bool>& cancel = cancelFlag != nullptr ? *cancelFlag : analyser.loadCancel;
    const int N = windowSize;
    // The FFT is built from the order alone while the buffers are sized from N, so the two must
    // agree. Written as !(sampleRate > 0.0), the test also rejects NaN. Null samples pass only
    // with a count of zero.
    if (N < 4 || fftOrder < 1 || (1 << fftOrder) != N || hop < 1 || !(sampleRate > 0.0) || sampleCount < 0 ||
        (samples == nullptr && sampleCount > 0))
    {
        freeResult (result);
        return false;
    }

    // 1. Tempo placement.
    const double audioBpm =
        context != nullptr ? context->audioBpm : (analyser.stretchToBpm.load() ? analyser.sourceBpm.load() : -1.0);
    const double audioOffsetBeats = context != nullptr ? context->audioOffsetBeats : analyser.audioOffsetBeats.load();
    const double decoderDelayBeats = context != nullptr ? context->decoderDelayBeats : analyser.decoderDelayBeats;
    const double tuningReference = context != nullptr ? context->tuningReference : analyser.tuningReference;

    const double B = audioBpm > 0.0 ? audioBpm : projectBpm;
    const double R = (projectBpm > 0.0 && audioBpm > 0.0) ? projectBpm / audioBpm : 1.0;
    const double S = 60.0 / B;
    const double O = audioOffsetBeats + beatOffset - decoderDelayBeats;

    // 4. Frames and decimation into at most kMaxColumns columns.
    const int frames = std::max (1, (sampleCount - N) / hop + 1);
    int D = 1;
    int columns = frames;
    if (frames > spectral::kMaxColumns)
    {
        // Both divisions round up: 20000 frames give D = 3 and 6667 columns, the last of which
        // holds only two frames.
        D = (frames + spectral::kMaxColumns - 1) / spectral::kMaxColumns;
        columns = (frames + D - 1) / D;
    }

    try
    {
        // 2. Symmetric Hann window and its derivative.
        std::vector<float> w ((size_t)N), d ((size_t)N, 0.0f);
        for (int i = 0; i < N; ++i)
            w[(size_t)i] = (float)((1.0 - std::cos (2.0 * juce::MathConstants<double>::pi * i / (N - 1))) * 0.5);
        // The difference is a slope per sample, which sets the unit of the frequency correction
        // further down. Both end points stay 0.
        for (int i = 1; i < N - 1; ++i)
            d[(size_t)i] = (w[(size_t)i + 1] - w[(size_t)i - 1]) * 0.5f;

        juce::dsp::FFT fft (fftOrder);
        std::vector<float> bufA ((size_t)N * 2), bufB ((size_t)N * 2);
        std::vector<double> power ((size_t)N / 2 + 1), kr ((size_t)N / 2 + 1);

        // 5. Reset the result.
        result = SpectralResolutionResult{};
        result.columns = columns;
        result.grid.assign ((size_t)columns * spectral::kRows, 0.0f);
        result.columnOffsets.assign ((size_t)columns + 1, 0);
        result.columnRidgePeak.assign ((size_t)columns, 0.0f);
        result.columnPeak.assign ((size_t)columns, 0.0f);
        result.ridgePeaks.reserve ((size_t)columns * spectral::kPeaksPerColumn);

        std::vector<RidgePeak> framePeaks, columnPeaks;
        framePeaks.reserve ((size_t)N / 2);
        columnPeaks.reserve ((size_t)spectral::kColumnPeakTrimAt + spectral::kPeaksPerFrame + 1);

        int nextUnemitted = 0;
        double minBeat = 1e9, maxBeat = -1e9;
        const double twoPi = 2.0 * juce::MathConstants<double>::pi;

        // The 64-bit product keeps the end test from overflowing; once it has passed, f * hop fits
        // an int because it lies below sampleCount.
        for (int f = 0; (int64_t)f * hop + N <= sampleCount; ++f)
        {
            if (cancel.load (std::memory_order_relaxed))
            {
                freeResult (result);
                return false;
            }

            const int column = std::min (f / D, columns - 1);
            if (column > nextUnemitted)
            {
                // Only the first of the skipped columns gets the collected peaks.
                for (int c = nextUnemitted; c < column; ++c)
                    emitColumn (result, c, columnPeaks);
                nextUnemitted = column;
            }

            const int start = f * hop;
            std::fill (bufA.begin(), bufA.end(), 0.0f);
            std::fill (bufB.begin(), bufB.end(), 0.0f);
            for (int i = 0; i < N; ++i)
            {
                const float x = samples[start + i];
                bufA[(size_t)i] = x * w[(size_t)i];
                bufB[(size_t)i] = x * d[(size_t)i];
            }
            fft.performRealOnlyForwardTransform (bufA.data(), false);
            fft.performRealOnlyForwardTransform (bufB.data(), false);

            const int half = N / 2;
            for (int k = 0; k <= half; ++k)
            {
                const double reA = bufA[(size_t)k * 2], imA = bufA[(size_t)k * 2 + 1];
                const double reB = bufB[(size_t)k * 2], imB = bufB[(size_t)k * 2 + 1];
                const double P = reA * reA + imA * imA;
                power[(size_t)k] = P;
                // The correction is the imaginary part of B times the conjugate of A, divided by
                // the power: radians per sample, which N / twoPi turns into bins. Near-silent bins
                // would divide by almost nothing, so they and the two edge bins get a marker far
                // outside the spectrum.
                if (P >= 1e-14 && k >= 1 && k < half)
                    kr[(size_t)k] = k - (reA * imB - imA * reB) / P * N / twoPi;
                else
                    kr[(size_t)k] = -1000.0;
            }

            framePeaks.clear();
            float* gridColumn = result.grid.data() + (size_t)column * spectral::kRows;
            for (int k = 1; k <= half - 1; ++k)
            {
                const double P = power[(size_t)k];
                if (P < 1e-14)
                    continue;
                // A magnitude of 0.001 after the division by N is -60 dB and gives 30 / 90 = 0.33.
                // The floor keeps log10 away from zero; levels at or below -90 dB are dropped by
                // the next test.
                const double level = (20.0 * std::log10 (std::max (1e-10, std::sqrt (P) / N)) + 90.0) / 90.0;
                const double bin = kr[(size_t)k];
                if (!(level > 0.0) || bin < 1.0 || bin >= half)
                    continue;
                const double freq = sampleRate * bin / N;
                if (freq < spectral::kMinFrequency || freq > spectral::kMaxFrequency)
                    continue;
                const double pitch = 12.0 * std::log2 (freq / tuningReference) + 69.0;
                if (pitch < spectral::kLowestNote || pitch >= spectral::kHighestNote)
                    continue;

                // Strict on one side and loose on the other, so two equal neighbouring bins give
                // one peak, not two or none.
                if (P > power[(size_t)k - 1] && P >= power[(size_t)k + 1])
                {
                    // Around a steady tone the neighbouring bins point at nearly the same
                    // frequency. A disagreement of 0.3 bins gives a clarity of 0.7, and a
                    // neighbour carrying the -1000 marker gives 0.
                    const double spread =
                        std::max (std::abs (kr[(size_t)k - 1] - bin), std::abs (kr[(size_t)k + 1] - bin));
                    const double clarity = std::clamp (1.0 - spread, 0.0, 1.0);
                    framePeaks.push_back ({(float)pitch, (float)level, (float)clarity});
                }

                // Gaussian of 0.45 rows standard deviation, max-combined into the column.
                const double x = (pitch - spectral::kLowestNote) * spectral::kRowsPerSemitone;
                // Pitch 69 lands exactly on row 192, and the rows beside it get about 0.085 of the
                // level. Just below the highest note r can be 348, one past the last row, hence
                // the range test on q.
                const int r = (int)std::lround (x);
                for (int q = r - 2; q <= r + 2; ++q)
                {
                    if (q < 0 || q >= spectral::kRows)
                        continue;
                    const double dq = x - q;
                    const float v = (float)(level * std::exp (-dq * dq * 2.469136));
                    gridColumn[q] = std::max (gridColumn[q], v);
                }
            }

            keepLoudest (framePeaks, (size_t)spectral::kPeaksPerFrame);
            for (const auto& fp : framePeaks)
            {
                // Peaks less than 1/16 semitone apart count as one: 69.00 and 69.05 merge, 69.00
                // and 69.10 do not. The louder one replaces the whole record, so its pitch, level
                // and clarity come from the same frame.
                auto match =
                    std::find_if (columnPeaks.begin(), columnPeaks.end(),
                                  [&] (const RidgePeak& cp) { return std::abs (cp.pitch - fp.pitch) < 0.0625f; });
                if (match == columnPeaks.end())
                    columnPeaks.push_back (fp);
                else if (fp.level > match->level)
                    *match = fp;
            }
            // Bounds the linear search above. The kept entries can only be replaced by louder
            // ones, so whatever is dropped here has enough entries at least as loud ahead of it
            // for the rest of the column.
            if (columnPeaks.size() > (size_t)spectral::kColumnPeakTrimAt)
                keepLoudest (columnPeaks, (size_t)spectral::kPeaksPerColumn);

            const double centreBeat = (sampleOffset + N / 2 + (double)start) / sampleRate / S * R + O;
            minBeat = std::min (minBeat, centreBeat);
            maxBeat = std::max (maxBeat, centreBeat);

            if (reportProgress && (f + 1) % 20 == 0)
                analyser.loadProgress.store (progressBase + progressSpan * (float)(f + 1) / (float)frames);
        }

        // Catches a cancel that arrived during the last frame, which the check at the top of the
        // loop cannot see.
        if (cancel.load (std::memory_order_relaxed))
        {
            freeResult (result);
            return false;
        }
        // A column is emitted only once a later one begins, so the last one is still waiting here.
        // Emitting through to the end also fills every remaining offset.
        for (int c = nextUnemitted; c < columns; ++c)
            emitColumn (result, c, columnPeaks);

        // 9. Per-column normalisation; the absolute level stays in columnPeak.
        for (int c = 0; c < columns; ++c)
        {
            float* col = result.grid.data() + (size_t)c * spectral::kRows;
            const float peak = *std::max_element (col, col + spectral::kRows);
            result.columnPeak[(size_t)c] = peak;
            // A silent column stays all zero instead of being divided by zero.
            if (peak > 0.0f)
            {
                const float scale = 1.0f / peak;
                for (int r = 0; r < spectral::kRows; ++r)
                    col[r] *= scale;
            }
        }

        result.beatsPerHop = hop / sampleRate / S * R;
        result.beatsPerColumn = D * result.beatsPerHop;
        // A column is placed at the middle of its D frames: with D = 3, one hop after the first
        // frame. If no frame ran, the 1e9 marker is passed on unshifted.
        result.firstColumnBeat = minBeat < 1e9 ? (D - 1) * result.beatsPerHop * 0.5 + minBeat : 1e9;
        result.lastFrameBeat = maxBeat;
        return true;
    }
    catch (const std::bad_alloc&)
    {
        freeResult (result);
        // Only a run that reports progress marks the load as failed; for other runs the return
        // value is the sole signal.
        if (reportProgress)
        {
            analyser.loadProgress.store (0.0f);
            analyser.loadFailed.store (true);
        }
        return false;
    }
}
