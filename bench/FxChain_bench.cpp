// Four "Test Gain" effects in the FX chain against calling the same four plug-ins directly, 512-
// sample blocks: the chain's lock try, slot reads and fault guard should cost at most 5 % more.

#include "hosting/FxChain.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
    // Runs stereo blocks through four instances of one gain plug-in, first by calling each
    // instance in turn and then through FxChain, so the difference between the two times is the
    // chain's own overhead. Both benchmarks start the JUCE framework, load their plug-ins before
    // the timed loop and refill the buffer for each block. Rate and block size are shared, so both
    // sides do the same work. A missing bundle or a slot that does not load ends the benchmark
    // with an error instead of a misleading time.
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;

    juce::String gainBundle() { return juce::File (QUILLOTONE_TEST_BUNDLES).getChildFile ("Test Gain.vst3").getFullPathName(); }

    // Each benchmark calls this first; the static pointer makes the framework start only once,
    // while the calling thread is made the message thread on each call.
    void startFramework()
    {
        // Never shut down: the plug-in modules' own framework copies outlive the benchmarks.
        static auto* framework = new juce::ScopedJuceInitialiser_GUI();
        juce::ignoreUnused (framework);
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    }

    // The plug-ins process in place, so without a refill any gain other than 1 would compound from
    // block to block. Both benchmarks pay for it equally.
    void refill (juce::AudioBuffer<float>& buffer)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.5f, buffer.getNumSamples());
    }

    void BM_FourGainsCalledDirectly (benchmark::State& state)
    {
        startFramework();
        juce::ScopedNoDenormals noDenormals;
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, gainBundle());
        if (found.isEmpty())
        {
            state.SkipWithError ("no Test Gain bundle");
            return;
        }
        std::vector<std::unique_ptr<juce::AudioPluginInstance>> plugins;
        for (int i = 0; i < 4; ++i)
        {
            juce::String error;
            auto p = format.createInstanceFromDescription (*found[0], rate, blockSize, error);
            // The two-in, two-out layout has to be set before prepareToPlay, and matches the
            // stereo buffer below.
            p->setPlayConfigDetails (2, 2, rate, blockSize);
            p->prepareToPlay (rate, blockSize);
            plugins.push_back (std::move (p));
        }
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        for (auto _ : state)
        {
            refill (buffer);
            for (auto& p : plugins)
            {
                p->setPlayHead (nullptr);
                // processBlock may leave events in the buffer it is given, so it is emptied before
                // each plug-in.
                midi.clear();
                p->processBlock (buffer, midi);
            }
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
    }
    BENCHMARK (BM_FourGainsCalledDirectly);

    void BM_FourGainsInTheChain (benchmark::State& state)
    {
        startFramework();
        juce::ScopedNoDenormals noDenormals;
        juce::AudioPluginFormatManager formats;
        formats.addDefaultFormats();
        quillotone::FxChain chain;
        chain.prepareToPlay (rate, blockSize);
        int loaded = 0;
        // The callback counts only successful loads, so a failed slot keeps the count below four
        // and the benchmark is skipped.
        for (int slot = 0; slot < 4; ++slot)
            chain.loadSlot (slot, gainBundle(), formats, [&] (bool ok, juce::String) { loaded += ok ? 1 : 0; });
        // Loading may finish through the message loop, so it is run in 20 ms slices until the four
        // slots have reported or 20 s have passed.
        const auto until = juce::Time::getMillisecondCounter() + 20000;
        while (loaded < 4 && juce::Time::getMillisecondCounter() < until)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        if (loaded < 4)
        {
            state.SkipWithError ("the four slots did not load");
            return;
        }
        juce::AudioBuffer<float> buffer (2, blockSize);
        for (auto _ : state)
        {
            refill (buffer);
            chain.process (buffer, nullptr, nullptr);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
    }
    BENCHMARK (BM_FourGainsInTheChain);
} // namespace
BENCHMARK_MAIN();
