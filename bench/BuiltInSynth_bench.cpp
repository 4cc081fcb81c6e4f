// Built-in synthesizer cost at 48 kHz in 512-sample blocks (a budget of 10.67 ms per block): the
// heaviest patch (14 voices, two oscillators at unison 16, saw and square, filter on) with the plain,
// bend and fold shapers, and an ordinary patch of 8 voices at unison 1 and 4.
// Counters: realtime_factor (seconds of audio rendered per CPU second) and worst_block_budget (the
// slowest block as a fraction of the block's real-time budget).
// Also the panel's "Initialize patch" (message thread, while the synth plays): at most 5 ms.

#include "instruments/synth/BuiltInSynth.h"
#include "instruments/synth/SynthPatchInit.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    struct Patch
    {
        int voices;
        int unison;
        int shapeMode;
    };

    void render (benchmark::State& state, Patch patch)
    {
        BuiltInSynth synth;
        synth.setOscWave (1, 0);
        synth.setOscWave (3, 1);
        synth.setOscOn (true, 1);
        for (int osc = 0; osc < 2; ++osc)
        {
            synth.setUnison (patch.unison, osc);
            synth.setOscShape (patch.shapeMode, patch.shapeMode != 0 ? 0.6 : 0.0, osc);
        }
        synth.setFilterOn (true);
        synth.setFilterCutoff (3000.0);
        synth.setFilterResonance (0.4);
        synth.setSustain (1.0);
        synth.setRelease (10.0);
        synth.prepareToPlay (sampleRate);

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer notes;
        for (int v = 0; v < patch.voices; ++v)
            notes.addEvent (juce::MidiMessage::noteOn (2 + v, 42 + 3 * v, (juce::uint8)100), 0);
        synth.renderNextBlock (buffer, notes);

        const juce::MidiBuffer none;
        double worst = 0.0;
        for (auto _ : state)
        {
            const auto t0 = std::chrono::steady_clock::now();
            synth.renderNextBlock (buffer, none);
            const auto t1 = std::chrono::steady_clock::now();
            worst = std::max (worst, std::chrono::duration<double> (t1 - t0).count());
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
        const double audioSeconds = (double)state.iterations() * blockSize / sampleRate;
        state.counters["realtime_factor"] =
            benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate); // audio seconds per CPU second
        state.counters["worst_block_budget"] = worst / (blockSize / sampleRate);
    }
} // namespace

BENCHMARK_CAPTURE (render, full_14x2x16_plain, Patch{14, 16, 0});
BENCHMARK_CAPTURE (render, full_14x2x16_bend, Patch{14, 16, 2});
BENCHMARK_CAPTURE (render, full_14x2x16_fold, Patch{14, 16, 5});
BENCHMARK_CAPTURE (render, ordinary_8x2x1, Patch{8, 1, 0});
BENCHMARK_CAPTURE (render, ordinary_8x2x4, Patch{8, 4, 0});

// One initialisation of a patch that moved away from the plain one (a custom LFO shape, unison,
// another factory table), as the panel's menu runs it; the counter is the budget used (1 = 5 ms).
void initialisePatch (benchmark::State& state)
{
    BuiltInSynth synth;
    synth.prepareToPlay (sampleRate);
    double worst = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        synth.loadFactoryWavetable (4, 0);
        synth.setUnison (8, 0);
        PitchPoint a, b;
        a.value = 0.3;
        b.time = 1.0;
        b.value = -0.6;
        for (int n = 0; n < 4; ++n)
            synth.setLfoCustomShape ({a, b}, n);
        juce::AudioBuffer<float> buf (2, blockSize);
        synth.renderNextBlock (buf, juce::MidiBuffer());
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        initialiseSynthPatch (synth);
        worst = std::max (worst, std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count());
    }
    state.counters["worst_budget"] = worst / 0.005;
}
BENCHMARK (initialisePatch)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
