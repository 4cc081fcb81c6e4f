// The synth host's audio path against calling the hosted instance directly, 512-sample blocks:
// the hand-over, the MIDI copy and the fault guard should cost at most 2 % of a light synth's
// block, for a stereo synth and for a six-output one folded down.

#include "hosting/SynthHost.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
    // A light synth: one sine per output channel.
    struct SineInstance : juce::AudioPluginInstance
    {
        // The bus layout is needed by the base class before this object exists, which is why
        // buses() is static and takes the pair count as an argument.
        explicit SineInstance (int stereoPairs) : juce::AudioPluginInstance (buses (stereoPairs)) {}

        static BusesProperties buses (int pairs)
        {
            BusesProperties b;
            // withOutput returns a changed copy, so the result has to be assigned back; three
            // pairs end up as six output channels.
            for (int i = 0; i < pairs; ++i)
                b = b.withOutput ("Out " + juce::String (i), juce::AudioChannelSet::stereo(), true);
            return b;
        }

        // Overwrites the buffer with sines and ignores the MIDI. The work grows with the buffer's
        // channel count, not with the declared buses.
        void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
        {
            for (int c = 0; c < buffer.getNumChannels(); ++c)
            {
                auto* out = buffer.getWritePointer (c);
                // Each channel works on its own copy, so all of them start the block from the same
                // stored phase.
                double p = phase;
                for (int s = 0; s < buffer.getNumSamples(); ++s)
                {
                    out[s] = 0.2f * (float)std::sin (p);
                    p += 0.0577 * (c + 1);
                }
            }
            // The phase moves once per block, by channel 0's step, and is wrapped to stay small:
            // from 0, 512 samples add about 29.54 radians, kept as about 4.41.
            phase = std::fmod (phase + 0.0577 * buffer.getNumSamples(), juce::MathConstants<double>::twoPi);
        }

        void fillInPluginDescription (juce::PluginDescription&) const override {}
        const juce::String getName() const override { return "Bench Sine"; }
        void prepareToPlay (double, int) override {}
        void releaseResources() override {}
        double getTailLengthSeconds() const override { return 0.0; }
        bool acceptsMidi() const override { return true; }
        bool producesMidi() const override { return false; }
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }
        bool hasEditor() const override { return false; }
        int getNumPrograms() override { return 1; }
        int getCurrentProgram() override { return 0; }
        void setCurrentProgram (int) override {}
        const juce::String getProgramName (int) override { return {}; }
        void changeProgramName (int, const juce::String&) override {}
        void getStateInformation (juce::MemoryBlock&) override {}
        void setStateInformation (const void*, int) override {}

        double phase = 0.0;
    };

    constexpr int blockSize = 512;

    // The baseline for hostProcess: the same instance and block size with nothing in between. The
    // instance needs no prepareToPlay call here, since its version is empty.
    void directInstance (benchmark::State& state)
    {
        const int pairs = (int)state.range (0);
        SineInstance instance (pairs);
        juce::AudioBuffer<float> buffer (2 * pairs, blockSize);
        juce::MidiBuffer midi;
        for (auto _ : state)
        {
            instance.processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
    }

    void hostProcess (benchmark::State& state)
    {
        const int pairs = (int)state.range (0);
        // Declared ahead of the host so that it is destroyed after it, keeping JUCE running for
        // the host's whole life.
        juce::ScopedJuceInitialiser_GUI juce;
        quillotone::SynthHost host;
        host.prepareToPlay (48000.0, blockSize);
        juce::PluginDescription d;
        d.name = "Bench Sine";
        auto& graph = host.getGraph();
        // Processing is suspended and the callback lock held while the instance goes in, so no
        // audio callback can run halfway through the load steps. The inner braces release the lock
        // before processing resumes.
        graph.suspendProcessing (true);
        {
            const juce::ScopedLock lock (graph.getCallbackLock());
            host.runLoadStepsGuarded (new SineInstance (pairs), d);
        }
        graph.suspendProcessing (false);
        // Cleared after the load steps, so that no count left by them reaches the timed blocks.
        host.warmupSamples.store (0);
        // Stays stereo for both arguments; with three pairs the instance's six channels have to be
        // folded into these two.
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        for (auto _ : state)
        {
            host.process (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
        host.unloadPlugin();
    }
} // namespace

// Both benchmarks take the same pair counts, so results with equal arguments can be compared
// directly.
BENCHMARK (directInstance)->Arg (1)->Arg (3);
BENCHMARK (hostProcess)->Arg (1)->Arg (3);
BENCHMARK_MAIN();
