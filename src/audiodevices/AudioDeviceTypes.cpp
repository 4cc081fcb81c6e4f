#include "audiodevices/AudioDeviceTypes.h"

#include "audiodevices/JackDeviceType.h"

namespace quillotone
{

void AudioDevices::createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& types)
{
    juce::AudioDeviceManager::createAudioDeviceTypes (types);
    for (auto* t : types)
        if (t->getTypeName() == "JACK")
            return;
    types.add (createJackDeviceType().release());
}

bool addProjectDeviceTypes (juce::AudioDeviceManager& manager)
{
    for (auto* t : manager.getAvailableDeviceTypes())
        if (t->getTypeName() == "JACK")
            return false;
    auto type = createJackDeviceType();
    type->scanForDevices();
    manager.addAudioDeviceType (std::move (type));
    return true;
}

} // namespace quillotone
