#pragma once

// A VST3 bundle as the framework's host sees it: the plug-in it describes, and the state the host
// keeps for a plug-in (the component's own state, base64 under "IComponent" in a
// "VST3PluginState" element, in the framework's binary XML).

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace hoststate
{
    // The one plug-in a bundle folder holds; none for a missing folder or another count.
    inline std::optional<juce::PluginDescription> describeBundle (const juce::File& bundle)
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        if (bundle.isDirectory())
            format.findAllTypesForFile (found, bundle.getFullPathName());
        if (found.size() != 1)
            return std::nullopt;
        return *found[0];
    }

    inline juce::MemoryBlock asHostState (const juce::MemoryBlock& componentState)
    {
        juce::XmlElement head ("VST3PluginState");
        head.createNewChildElement ("IComponent")->addTextElement (componentState.toBase64Encoding());
        juce::MemoryBlock out;
        juce::AudioProcessor::copyXmlToBinary (head, out);
        return out;
    }
} // namespace hoststate
