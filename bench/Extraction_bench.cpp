// Extraction speed per second of audio: the spectral grid, the pitch evidence, the segmentation
// and the whole extraction. The "audio_s_per_s" counter is the real-time factor (seconds of audio
// processed per second of wall time).

#include "extraction/ExtractJob.h"
#include "extraction/SpectralGrid.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

using namespace quillotone::extract;

namespace
{
    constexpr double kSampleRate = 48000.0;
    constexpr double kSeconds = 10.0;

    // A melody of harmonic tones with small gaps over a quiet noise floor.
    const std::vector<float>& melody()
    {
        static const std::vector<float> samples = []
        {
            std::vector<float> out ((size_t)(kSeconds * kSampleRate), 0.0f);
            std::mt19937 rng (5);
            std::normal_distribution<double> noise (0.0, 0.002);
            const int pitches[] = {60, 62, 64, 67, 69, 67, 64, 62, 72, 71, 69, 65};
            double phase = 0.0;
            for (size_t i = 0; i < out.size(); ++i)
            {
                const double t = (double)i / kSampleRate;
                const int note = (int)(t / 0.4);
                const double local = t - note * 0.4;
                const double hz = 440.0 * std::pow (2.0, (pitches[note % 12] - 69) / 12.0);
                phase += 2.0 * M_PI * hz / kSampleRate;
                const double env = local < 0.34 ? std::min (1.0, local / 0.005) : 0.0;
                out[i] =
                    (float)(0.3 * env * (std::sin (phase) + 0.5 * std::sin (2 * phase) + 0.25 * std::sin (3 * phase)) +
                            noise (rng));
            }
            return out;
        }();
        return samples;
    }

    void reportRealTime (benchmark::State& state)
    {
        state.counters["audio_s_per_s"] =
            benchmark::Counter (kSeconds * (double)state.iterations(), benchmark::Counter::kIsRate);
    }

    void BM_SpectralGrid (benchmark::State& state)
    {
        const auto& x = melody();
        const int order = (int)state.range (0);
        SpectralAnalysisFields fields;
        SpectralResolutionResult result;
        for (auto _ : state)
        {
            const bool ok =
                analyseSpectrumAtResolution (fields, x.data(), (int)x.size(), kSampleRate, 120.0, 0.0, 1 << order,
                                             order, (1 << order) / 4, 0.0f, 1.0f, result, 0, nullptr, false, nullptr);
            benchmark::DoNotOptimize (ok);
        }
        reportRealTime (state);
    }
    BENCHMARK (BM_SpectralGrid)->Arg (11)->Arg (13)->Unit (benchmark::kMillisecond);

    void BM_PitchEvidence (benchmark::State& state)
    {
        const auto& x = melody();
        YinParams params;
        params.minHz = (double)state.range (0);
        for (auto _ : state)
        {
            auto ev = trackPitchYin (x.data(), (int64_t)x.size(), kSampleRate, params, nullptr);
            benchmark::DoNotOptimize (ev.frames.data());
        }
        reportRealTime (state);
    }
    BENCHMARK (BM_PitchEvidence)->Arg (30)->Arg (80)->Unit (benchmark::kMillisecond);

    void BM_Segmentation (benchmark::State& state)
    {
        const auto& x = melody();
        const auto ev = trackPitchYin (x.data(), (int64_t)x.size(), kSampleRate, YinParams{}, nullptr);
        for (auto _ : state)
        {
            auto notes = segmentNotes (ev, SegmentOptions{}, 120.0, 0.0, nullptr);
            benchmark::DoNotOptimize (notes.data());
        }
        reportRealTime (state);
    }
    BENCHMARK (BM_Segmentation)->Unit (benchmark::kMillisecond);

    // Grid, evidence and segmentation together, as a scan and its extraction do them.
    void BM_GridEvidenceAndSegmentation (benchmark::State& state)
    {
        auto ctx = std::make_shared<SpectralSourceContext>();
        ctx->samples = std::make_shared<std::vector<float>> (melody());
        ctx->sampleRate = kSampleRate;
        ExtractRequest req;
        req.source = ctx;
        req.sampleCount = (int64_t)ctx->samples->size();
        SpectralAnalysisFields fields;
        SpectralResolutionResult grid;
        std::atomic<bool> cancel{false};
        for (auto _ : state)
        {
            analyseSpectrumAtResolution (fields, ctx->samples->data(), (int)ctx->samples->size(), kSampleRate, 120.0,
                                         0.0, 2048, 11, 512, 0.0f, 1.0f, grid, 0, nullptr, false, nullptr);
            auto result = runExtraction (req, cancel);
            benchmark::DoNotOptimize (result->notes.data());
        }
        reportRealTime (state);
    }
    BENCHMARK (BM_GridEvidenceAndSegmentation)->Unit (benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
