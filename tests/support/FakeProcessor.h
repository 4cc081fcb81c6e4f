#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace testenv
{
    // An audio processor with every required member answered plainly, for tests that only care about
    // one or two of them (they override those).
    template <typename Base> struct FakeProcessorOf : Base
    {
        using Base::Base;
        const juce::String getName() const override { return "Fake"; }
        void prepareToPlay (double, int) override {}
        void releaseResources() override {}
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        double getTailLengthSeconds() const override { return 0.0; }
        bool acceptsMidi() const override { return false; }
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
    };

    using FakeProcessor = FakeProcessorOf<juce::AudioProcessor>;

    // The same as a hosted plug-in instance.
    struct FakePluginInstance : FakeProcessorOf<juce::AudioPluginInstance>
    {
        using FakeProcessorOf::FakeProcessorOf;
        FakePluginInstance() = default;
        void fillInPluginDescription (juce::PluginDescription&) const override {}
    };
} // namespace testenv
