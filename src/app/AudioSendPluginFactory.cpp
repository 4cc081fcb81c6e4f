#include "audiosend/VoiceSendProcessor.h"

// The Audio Send plug-in's processor, for the framework's VST3 wrapper.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new quillotone::VoiceSendProcessor();
}
