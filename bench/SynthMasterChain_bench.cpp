// The built-in synthesizer's master effects chain at 48 kHz: a shaper into the 16-line reverb (type 3)
// fed by the send bus, with a few voices playing. Reports the real-time factor (seconds of audio
// rendered per CPU second). A reverb-only case isolates the network's cost.

#include "instruments/synth/BuiltInSynth.h"
#include "instruments/synth/SynthReverb.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 256;

    void reportRealtime (benchmark::State& state)
    {
        const double audioSeconds = (double)state.iterations() * blockSize / sampleRate;
        state.counters["realtime_factor"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate);
    }

    void masterChain (benchmark::State& state)
    {
        BuiltInSynth synth;
        synth.setOscWave (1, 0);
        synth.setSustain (1.0);
        synth.prepareToPlay (sampleRate);
        synth.addEffect (1, 0);
        const int r = synth.addEffect (1, 4);
        auto slot = synth.getEffectSlots (1)[(size_t)r];
        slot.subMode = 3; // 16 network lines
        synth.setEffectSlot (1, r, slot);
        synth.publishEffects();

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer notes;
        for (int ch = 2; ch <= 5; ++ch)
            notes.addEvent (juce::MidiMessage::noteOn (ch, 48 + 5 * ch, (juce::uint8)100), 0);
        synth.renderNextBlock (buffer, notes);
        const juce::MidiBuffer none;
        for (auto _ : state)
        {
            synth.renderNextBlock (buffer, none);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
        reportRealtime (state);
    }

    void reverbOnly (benchmark::State& state)
    {
        SynthReverb reverb;
        reverb.prepare (sampleRate);
        float l[blockSize], r[blockSize];
        for (int i = 0; i < blockSize; ++i)
            l[i] = r[i] = (float)std::sin (0.05 * i);
        for (auto _ : state)
        {
            reverb.setParameters (3, 0.7, 6.0, 0.4, 20.0, 1.0);
            for (int i = 0; i < blockSize; ++i)
            {
                float a, b;
                reverb.processSample (l[i], r[i], a, b);
                l[i] = a * 0.5f + 0.1f;
                r[i] = b * 0.5f - 0.1f;
            }
            benchmark::DoNotOptimize (l);
        }
        reportRealtime (state);
    }
} // namespace

BENCHMARK (masterChain);
BENCHMARK (reverbOnly);

BENCHMARK_MAIN();
