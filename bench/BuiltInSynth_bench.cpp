// Built-in synthesizer under full load: 14 voices, unison 16 on both oscillators, at 48 kHz.
// Reports the real-time factor (seconds of audio rendered per second of CPU) as a counter.

#include "instruments/synth/BuiltInSynth.h"

#include <benchmark/benchmark.h>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 256;

    void fullLoad (benchmark::State& state, int shapeMode)
    {
        BuiltInSynth synth;
        synth.setOscWave (1, 0);
        synth.setOscWave (3, 1);
        synth.setOscOn (true, 1);
        for (int osc = 0; osc < 2; ++osc)
        {
            synth.setUnison (16, osc);
            synth.setOscShape (shapeMode, shapeMode != 0 ? 0.6 : 0.0, osc);
        }
        synth.setFilterOn (true);
        synth.setFilterCutoff (3000.0);
        synth.setFilterResonance (0.4);
        synth.setSustain (1.0);
        synth.setRelease (10.0);
        synth.prepareToPlay (sampleRate);

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer notes;
        for (int ch = 2; ch <= 15; ++ch)
            notes.addEvent (juce::MidiMessage::noteOn (ch, 36 + 3 * ch, (juce::uint8)100), 0);
        synth.renderNextBlock (buffer, notes);

        const juce::MidiBuffer none;
        for (auto _ : state)
        {
            synth.renderNextBlock (buffer, none);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
        const double audioSeconds = (double)state.iterations() * blockSize / sampleRate;
        state.counters["realtime_factor"] =
            benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate); // audio seconds per CPU second
    }
} // namespace

BENCHMARK_CAPTURE (fullLoad, plain, 0);
BENCHMARK_CAPTURE (fullLoad, fold, 5);
BENCHMARK_CAPTURE (fullLoad, bend_shaper, 2);

BENCHMARK_MAIN();
