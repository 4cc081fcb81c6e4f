#include "processor/QuillotoneAudioProcessor.h"

#include <benchmark/benchmark.h>

// One audio block of the processor with an empty sketch at 48 kHz: the fixed cost every host block
// pays (transport, engine, interface rings, built-in synthesizer, metronome). The internal transport
// plays, so the engine and the synthesizer do their playing work. rt_budget_pct is the share of the
// block's real-time budget that one block takes.

namespace
{
    void audioBlockEmptySketch (benchmark::State& state)
    {
        const int samples = (int)state.range (0);
        constexpr double rate = 48000.0;
        QuillotoneAudioProcessor processor;
        processor.prepareToPlay (rate, samples);
        processor.startInternalTransport();
        juce::AudioBuffer<float> buffer (2, samples);
        juce::MidiBuffer midi;
        midi.ensureSize (65536);

        for (auto _ : state)
        {
            midi.clear();
            processor.processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
        const double budgetSeconds = samples / rate;
        state.counters["rt_budget_pct"] =
            benchmark::Counter ((double)state.iterations() * budgetSeconds / 100.0,
                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
} // namespace

BENCHMARK (audioBlockEmptySketch)->Arg (64)->Arg (512)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
