#pragma once

// The state the framework's VST3 host keeps for a plug-in: the component's own state, base64
// under "IComponent" in a "VST3PluginState" element, in the framework's binary XML.

#include <juce_audio_processors/juce_audio_processors.h>

namespace hoststate
{
    inline juce::MemoryBlock asHostState (const juce::MemoryBlock& componentState)
    {
        juce::XmlElement head ("VST3PluginState");
        head.createNewChildElement ("IComponent")->addTextElement (componentState.toBase64Encoding());
        juce::MemoryBlock out;
        juce::AudioProcessor::copyXmlToBinary (head, out);
        return out;
    }
} // namespace hoststate
