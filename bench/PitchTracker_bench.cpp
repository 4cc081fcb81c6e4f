/*
 * Times pitch tracking on a synthetic vowel in three ways: one frame analysed repeatedly, a second
 * of audio streamed through a callback, and ten seconds collected into a vector. The signal is
 * built before each timed loop, so its cost stays out of the results. The first two share a
 * tracker setup with a full template set, made once and kept across iterations, while the third
 * builds a plain tracker in each pass.
 */
#include "voice/PitchTracker.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

// The live tracker analyses one frame per 256-sample hop: about 188 frames a second at 48 kHz on
// the analysis thread. A frame (level, spectrum, formants, both timbre vectors, template match and
// the full lag search) must stay far below 5 milliseconds.

namespace
{
    std::vector<float> sungVowel (double rate, int count)
    {
        std::vector<double> x ((size_t)count, 0.0);
        const double f0 = 130.0;
        // Harmonics stay below 5 kHz: at 130 Hz the last is h = 38 (4940 Hz), as 39 would give
        // 5070.
        for (int h = 1; h * f0 < 5000.0; ++h)
            for (int i = 0; i < count; ++i)
                x[(size_t)i] += std::cos (2.0 * std::numbers::pi * f0 * h * i / rate) / std::sqrt ((double)h);
        for (double formant : {700.0, 1150.0, 2500.0})
        {
            // The pole radius sets a resonance about 90 Hz wide; c places it at the formant.
            const double r = std::exp (-std::numbers::pi * 90.0 / rate);
            const double c = 2.0 * r * std::cos (2.0 * std::numbers::pi * formant / rate);
            double y1 = 0.0, y2 = 0.0;
            for (auto& v : x)
            {
                // The factor on v gives unity gain at 0 Hz. Writing y back into x chains the
                // formants, each filtering the previous one's output.
                const double y = (1.0 - c + r * r) * v + c * y1 - r * r * y2;
                y2 = y1;
                y1 = y;
                v = y;
            }
        }
        // The tiny floor keeps the division below defined when the signal is empty or silent.
        double peak = 1e-9;
        for (double v : x)
            peak = std::max (peak, std::abs (v));
        std::vector<float> out ((size_t)count);
        for (int i = 0; i < count; ++i)
            out[(size_t)i] = (float)(0.5 * x[(size_t)i] / peak);
        return out;
    }

    std::unique_ptr<PitchTracker> makeLiveTracker (double rate)
    {
        auto tracker = std::make_unique<PitchTracker>();
        tracker->prepare (rate, 256);
        tracker->shortWindowOn = true;
        VowelTemplateSet set;
        for (int t = 0; t < VowelTemplateSet::maxTemplates; ++t)
        {
            float v[16] = {};
            // Each template peaks at its own index, so no two are alike; the dip wraps round, e.g.
            // t = 12 puts it at 1. Indexing by t needs maxTemplates to be at most 16.
            v[t] = 1.0f;
            v[(t + 5) % 16] = -0.5f;
            set.add (v, 130.0f, t / 16.0f, 1.0f - t / 16.0f, t % 5);
        }
        tracker->publishTemplateSet (set);
        return tracker;
    }
} // namespace

static void BM_AnalyseVoicedFrame (benchmark::State& state)
{
    constexpr double rate = 48000.0;
    auto tracker = makeLiveTracker (rate);
    const auto signal = sungVowel (rate, 4096);
    // Filled once before timing: the loop adds no samples, so each pass analyses the same buffered
    // audio.
    for (float x : signal)
        tracker->pushSample (x);
    PitchTracker::Frame frame;
    for (auto _ : state)
    {
        tracker->analyseFrame (frame);
        benchmark::DoNotOptimize (frame.midiNote);
    }
}
BENCHMARK (BM_AnalyseVoicedFrame)->Unit (benchmark::kMicrosecond);

static void BM_TrackOneSecondLive (benchmark::State& state)
{
    constexpr double rate = 48000.0;
    auto tracker = makeLiveTracker (rate);
    const auto signal = sungVowel (rate, (int)rate);
    int frames = 0;
    for (auto _ : state)
    {
        // The tracker is not reset between passes, so state left by one pass carries into the
        // next.
        tracker->processEach (signal.data(), (int)signal.size(),
                              [&] (const PitchTracker::Frame& f) { frames += f.midiNote > 0.0f ? 1 : 0; });
        benchmark::DoNotOptimize (frames);
    }
    // Seconds of audio analysed per second of work: far above 1 is needed for live use.
    state.counters["realtime_factor"] = benchmark::Counter ((double)state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK (BM_TrackOneSecondLive)->Unit (benchmark::kMillisecond);

static void BM_TrackTakeDecimated (benchmark::State& state)
{
    // The take import's tracker: decimation 4 for low voices, over ten seconds of audio.
    constexpr double rate = 48000.0;
    const auto signal = sungVowel (rate, (int)rate * 10);
    for (auto _ : state)
    {
        PitchTracker tracker;
        tracker.prepare (rate, 256);
        tracker.decimation = 4;
        std::vector<PitchTracker::Frame> frames;
        // 480,000 samples at a hop of 256 make 1,875 hops, so room for 1,876 frames avoids
        // regrowth at one frame per hop.
        frames.reserve ((size_t)signal.size() / 256 + 1);
        tracker.process (signal.data(), (int)signal.size(), frames);
        benchmark::DoNotOptimize (frames.data());
    }
}
BENCHMARK (BM_TrackTakeDecimated)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
