// Scan layers: loading and analysing a 3-minute 44.1 kHz file at the default detail (target 20x
// real time on one core; "BLEND" reported beside it), the WSOLA stretch (target 50x real time), and
// one 512-sample stereo monitor block (target under 1 % of its 10.7 ms budget).

#include "extraction/ScanLayerList.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace
{
    // Times loading with analysis, stretching and monitor mixing on one synthetic tune. The
    // stretch takes the samples straight from memory, while the other two read them back from
    // temporary WAV files. Loads run in the background, so a benchmark starts one and polls the
    // analyser. The material is kept in statics because the benchmark library may call a function
    // several times while it chooses an iteration count.
    constexpr double kRate = 44100.0;
    constexpr double kSeconds = 180.0;

    std::vector<float> melody (double seconds)
    {
        std::vector<float> out ((size_t)(seconds * kRate));
        double phase = 0.0;
        const int pitches[] = {60, 62, 64, 67, 69, 67, 64, 62};
        for (size_t i = 0; i < out.size(); ++i)
        {
            const double t = (double)i / kRate;
            // Each pitch lasts 0.4 s, so the tune repeats every 3.2 s. At t = 0.5 the index is 1,
            // MIDI note 62, which gives about 293.7 Hz.
            const double hz = 440.0 * std::pow (2.0, (pitches[(int)(t / 0.4) % 8] - 69) / 12.0);
            // The phase is accumulated rather than computed from t, so a change of pitch leaves no
            // jump in the wave.
            phase += 2.0 * M_PI * hz / kRate;
            out[i] = (float)(0.3 * (std::sin (phase) + 0.4 * std::sin (2 * phase) + 0.2 * std::sin (3 * phase)));
        }
        return out;
    }

    const juce::File& threeMinuteFile()
    {
        // Made on the first call and shared by both detail settings. The writer is destroyed as
        // the lambda returns, which completes the WAV file before a caller opens it.
        static const juce::File file = [] {
            auto f = juce::File::createTempFile ("wav");
            const auto x = melody (kSeconds);
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> writer (
                wav.createWriterFor (f.createOutputStream().release(), kRate, 1, 16, {}, 0));
            const float* channels[] = {x.data()};
            writer->writeFromFloatArrays (channels, 1, (int)x.size());
            return f;
        }();
        return file;
    }

    // detail 0 is a new layer's default; 5 is "BLEND".
    void BM_LoadAndAnalyse (benchmark::State& state)
    {
        const auto& file = threeMinuteFile();
        for (auto _ : state)
        {
            SpectralAnalyzer a;
            a.fields.detail = (int)state.range (0);
            a.startSourceLoad (file.getFullPathName(), 120.0, 0.0);
            while (a.isLoadingSource())
                std::this_thread::sleep_for (std::chrono::microseconds (200));
            benchmark::DoNotOptimize (a.getAnalysisSnapshot());
        }
        state.counters["realtime_x"] =
            benchmark::Counter (kSeconds * (double)state.iterations(), benchmark::Counter::kIsRate);
    }
    // Wall time is used because this thread sleeps while the load runs, and its own CPU time would
    // miss that work.
    BENCHMARK (BM_LoadAndAnalyse)->Arg (0)->Arg (5)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (2);

    void BM_Wsola (benchmark::State& state)
    {
        static const auto x = melody (30.0);
        std::atomic<bool> cancel{false};
        for (auto _ : state)
            benchmark::DoNotOptimize (timeStretchWsola (x, 1.2, cancel));
        state.counters["realtime_x"] = benchmark::Counter (30.0 * (double)state.iterations(), benchmark::Counter::kIsRate);
    }
    BENCHMARK (BM_Wsola)->Unit (benchmark::kMillisecond);

    void BM_MonitorBlock (benchmark::State& state)
    {
        static auto file = [] {
            auto f = juce::File::createTempFile ("wav");
            const auto x = melody (10.0);
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> writer (
                wav.createWriterFor (f.createOutputStream().release(), kRate, 1, 16, {}, 0));
            const float* channels[] = {x.data()};
            writer->writeFromFloatArrays (channels, 1, (int)x.size());
            return f;
        }();
        ScanLayerList list;
        auto analyser = std::make_shared<SpectralAnalyzer>();
        analyser->fields.detail = 3;
        auto& layer = list.appendLayer ({}, analyser, 0, file.getFullPathName(), false);
        list.selectLayer ((int)layer.id);
        analyser->startSourceLoad (file.getFullPathName(), 120.0, 0.0);
        // Ends once samples are present, or when the load stops without any, so a failed load does
        // not hang the wait.
        while (analyser->getSampleCount() == 0 && analyser->isLoadingSource())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        juce::AudioBuffer<float> block (2, 512);
        double beat = 1.0;
        for (auto _ : state)
        {
            block.clear();
            mixScanMonitorBlock (list, block, beat, 1.0 / 24000.0, false);
            // At 120 bpm and 48 kHz a beat is 24000 samples, so a block advances about 0.0213
            // beats. Past beat 15 (7.5 s) the position returns to 1, which keeps it within ten
            // seconds of material.
            beat = beat > 15.0 ? 1.0 : beat + 512.0 / 24000.0;
            benchmark::DoNotOptimize (block.getReadPointer (0));
        }
        list.clear();
    }
    BENCHMARK (BM_MonitorBlock)->Unit (benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
