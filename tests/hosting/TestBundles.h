#pragma once

// The test plug-in bundles built by tests/plugins, created through the framework's VST3 hosting.

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace testbundles
{
    inline juce::File bundle (const juce::String& name)
    {
        return juce::File (QUILLOTONE_TEST_BUNDLES).getChildFile (name + ".vst3");
    }

    inline bool describe (const juce::String& name, juce::PluginDescription& out)
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, bundle (name).getFullPathName());
        if (found.size() != 1)
            return false;
        out = *found[0];
        return true;
    }

    inline std::unique_ptr<juce::AudioPluginInstance> createFrom (const juce::PluginDescription& d,
                                                                  double rate = 48000.0, int blockSize = 512)
    {
        juce::VST3PluginFormat format;
        juce::String error;
        return format.createInstanceFromDescription (d, rate, blockSize, error);
    }

    inline std::unique_ptr<juce::AudioPluginInstance> create (const juce::String& name, juce::PluginDescription& d,
                                                              double rate = 48000.0, int blockSize = 512)
    {
        if (!describe (name, d))
            return nullptr;
        juce::VST3PluginFormat format;
        juce::String error;
        return format.createInstanceFromDescription (d, rate, blockSize, error);
    }

    inline juce::AudioProcessorParameter* parameterNamed (juce::AudioProcessor& p, const juce::String& name)
    {
        for (auto* parameter : p.getParameters())
            if (parameter->getName (128) == name)
                return parameter;
        return nullptr;
    }
} // namespace testbundles

