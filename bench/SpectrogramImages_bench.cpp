// Scan pictures: the coarse image of a full-length snapshot with blur and erosion (target 25 ms),
// the fine image of a 1920 x 1080 view over a dense snapshot (target one 60 Hz frame, 16 ms), and
// how soon a superseded render returns after its flag is set (target 2 ms).

#include "extraction/SpectrogramImages.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <random>
#include <thread>

namespace
{
    // Harmonic ridges that wander slowly over a noise floor reaching floorLevel, and 24 ridge
    // peaks in every column. A floor of 0.2 (72 dB under each column's peak) is what an analysed
    // recording shows; 0.35 lights nearly every cell above the threshold, the worst case.
    SpectralAnalysisSnapshot makeSnapshot (float floorLevel)
    {
        SpectralAnalysisSnapshot s;
        const int C = spectral::kMaxColumns, R = spectral::kRows;
        s.columns = C;
        s.grid.assign ((size_t)C * R, 0.0f);
        s.columnPeak.assign ((size_t)C, 0.8f);
        s.columnRidgePeak.assign ((size_t)C, 0.8f);
        s.beatsPerColumn = 0.05;
        s.endBeat = C * s.beatsPerColumn;
        s.generation = 1;
        s.columnOffsets.push_back (0);
        std::mt19937 rng (3);
        std::uniform_real_distribution<float> noise (0.0f, floorLevel);
        for (int c = 0; c < C; ++c)
        {
            float* col = s.grid.data() + (size_t)c * R;
            for (int r = 0; r < R; ++r)
                col[r] = noise (rng);
            const float root = 45.0f + 6.0f * std::sin ((float)c * 0.01f);
            for (int k = 0; k < spectral::kPeaksPerColumn; ++k)
            {
                const float pitch = root + 12.0f * std::log2 ((float)(k + 1));
                const float level = 1.0f - 0.03f * (float)k;
                if (pitch >= 107.0f)
                {
                    s.ridgePeaks.push_back ({40.0f - (float)k, 0.4f, 0.5f});
                    continue;
                }
                s.ridgePeaks.push_back ({pitch, level, 0.9f});
                const int row = (int)std::lround ((pitch - spectral::kLowestNote) * 4);
                for (int q = std::max (0, row - 2); q <= std::min (R - 1, row + 2); ++q)
                    col[q] = std::max (col[q], level * std::exp (-0.5f * (float)((q - row) * (q - row))));
            }
            std::sort (s.ridgePeaks.end() - spectral::kPeaksPerColumn, s.ridgePeaks.end(),
                       [] (const RidgePeak& a, const RidgePeak& b) { return a.pitch < b.pitch; });
            s.columnOffsets.push_back ((int32_t)s.ridgePeaks.size());
        }
        return s;
    }

    const SpectralAnalysisSnapshot& denseSnapshot()
    {
        static const SpectralAnalysisSnapshot snapshot = makeSnapshot (0.2f);
        return snapshot;
    }

    const SpectralAnalysisSnapshot& floodedSnapshot()
    {
        static const SpectralAnalysisSnapshot snapshot = makeSnapshot (0.35f);
        return snapshot;
    }

    SpectralRenderSettings blurAndErode()
    {
        SpectralRenderSettings settings;
        settings.lineWidth = 1.5f; // two blur passes
        settings.noiseSuppression = 0.2f;
        return settings;
    }

    SpectralFineView hdView()
    {
        SpectralFineView view;
        view.startBeat = 100.0;
        view.endBeat = 150.0; // 1000 columns across 1920 pixels
        view.topPitch = 108.0;
        view.bottomPitch = 21.0;
        view.width = 1920;
        view.height = 1080;
        view.blobScale = 1.0f;
        return view;
    }

    void BM_CoarseImage (benchmark::State& state)
    {
        const auto& snapshot = denseSnapshot();
        const auto settings = blurAndErode();
        std::vector<float> scratch;
        std::atomic<bool> abortFlag{false};
        for (auto _ : state)
            benchmark::DoNotOptimize (renderSpectrogramImage (snapshot, settings, scratch, abortFlag));
    }
    BENCHMARK (BM_CoarseImage)->Unit (benchmark::kMillisecond);

    // Worst case: blur and erosion over a floor that lights nearly every cell.
    void BM_CoarseImageFlooded (benchmark::State& state)
    {
        const auto& snapshot = floodedSnapshot();
        auto settings = blurAndErode();
        settings.thresholdDb = -80.0f;
        std::vector<float> scratch;
        std::atomic<bool> abortFlag{false};
        for (auto _ : state)
            benchmark::DoNotOptimize (renderSpectrogramImage (snapshot, settings, scratch, abortFlag));
    }
    BENCHMARK (BM_CoarseImageFlooded)->Unit (benchmark::kMillisecond);

    void BM_FineImage (benchmark::State& state)
    {
        const auto& snapshot = denseSnapshot();
        auto settings = blurAndErode();
        settings.lineWidth = 0.5f;
        const auto view = hdView();
        std::vector<float> scratch;
        std::atomic<bool> abortFlag{false};
        for (auto _ : state)
            benchmark::DoNotOptimize (renderFineSpectrogram (snapshot, settings, view, scratch, abortFlag, nullptr));
    }
    BENCHMARK (BM_FineImage)->Unit (benchmark::kMillisecond);

    // Time from setting the flag to the render's return, the flag set part-way through the render.
    void BM_SupersededRender (benchmark::State& state)
    {
        const bool fine = state.range (0) == 1;
        const auto& snapshot = denseSnapshot();
        const auto settings = blurAndErode();
        const auto view = hdView();
        std::vector<float> scratch;
        for (auto _ : state)
        {
            std::atomic<bool> abortFlag{false};
            std::atomic<bool> started{false};
            std::chrono::steady_clock::time_point returned;
            std::thread worker (
                [&]
                {
                    started = true;
                    if (fine)
                        benchmark::DoNotOptimize (
                            renderFineSpectrogram (snapshot, settings, view, scratch, abortFlag, nullptr));
                    else
                        benchmark::DoNotOptimize (renderSpectrogramImage (snapshot, settings, scratch, abortFlag));
                    returned = std::chrono::steady_clock::now();
                });
            while (!started)
                std::this_thread::yield();
            std::this_thread::sleep_for (std::chrono::milliseconds (3));
            const auto flagged = std::chrono::steady_clock::now();
            abortFlag = true;
            worker.join();
            state.SetIterationTime (std::max (0.0, std::chrono::duration<double> (returned - flagged).count()));
        }
    }
    BENCHMARK (BM_SupersededRender)->Arg (0)->Arg (1)->UseManualTime()->Unit (benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
