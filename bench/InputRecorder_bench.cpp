#include "voice/InputRecorder.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

// The recorder's audio callback with every stage on (two input channels, low- and high-pass,
// automatic gain, a bent dynamics curve, history, recent ring, analysis FIFO and monitoring) for
// 512 samples at 48 kHz. Its real-time budget is 512 / 48000 s = 10.7 ms; the target is at most
// 1 % of it (107 microseconds). "budget" reports the fraction used.

namespace
{
    void recorderCallback (benchmark::State& state)
    {
        constexpr double rate = 48000.0;
        constexpr int n = 512;
        InputRecorder recorder;
        recorder.lowPassHz.store (12000.0f);
        recorder.highPassHz.store (80.0f);
        recorder.autoGainOn.store (true);
        recorder.monitorOn.store (true);
        const float curve[] = {0.0f, 0.3f, 0.6f, 0.8f, 0.9f};
        recorder.setDynamicsCurve (curve, 5);
        recorder.startFromHost (rate, true);

        std::vector<float> left ((size_t)n), right ((size_t)n), outL ((size_t)n), outR ((size_t)n);
        double phase = 0.0;
        for (int i = 0; i < n; ++i, phase += 2.0 * 3.14159265358979 * 220.0 / rate)
        {
            left[(size_t)i] = 0.2f * (float)std::sin (phase);
            right[(size_t)i] = 0.15f * (float)std::sin (phase + 0.3);
        }
        const float* in[] = {left.data(), right.data()};
        float* out[] = {outL.data(), outR.data()};

        for (auto _ : state)
        {
            recorder.audioDeviceIOCallbackWithContext (in, 2, out, 2, n, {});
            benchmark::DoNotOptimize (outL.data());
        }
        // Seconds of audio processed per second of work, inverted: the fraction of real time used
        // (shown with a unit prefix: "1.9m" is 0.0019 of the budget, 0.19 %; the target is 10m).
        state.counters["budget"] = benchmark::Counter ((double)state.iterations() * n / rate,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
} // namespace

BENCHMARK (recorderCallback)->Unit (benchmark::kMicrosecond);
BENCHMARK_MAIN();
