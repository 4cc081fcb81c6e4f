/*
 * Both routes match rival types by the name "JACK", but only the second, for existing managers,
 * must recognise our own type, by its class.
 */
#include "audiodevices/AudioDeviceTypes.h"

#include "audiodevices/JackDeviceType.h"

namespace quillotone
{

void AudioDevices::createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& types)
{
    juce::AudioDeviceManager::createAudioDeviceTypes (types);
    // Backwards, so a removal shifts only entries already checked.
    for (int i = types.size(); --i >= 0;)
        if (types[i]->getTypeName() == "JACK")
            types.remove (i);
    types.add (createJackDeviceType().release());
}

bool addProjectDeviceTypes (juce::AudioDeviceManager& manager)
{
    // Removal waits until the walk ends, since it changes the list being walked; an early return
    // therefore leaves the manager untouched.
    juce::Array<juce::AudioIODeviceType*> others;
    for (auto* t : manager.getAvailableDeviceTypes())
    {
        if (isOwnJackDeviceType (t))
            return false;
        if (t->getTypeName() == "JACK")
            others.add (t);
    }
    for (auto* t : others)
        manager.removeAudioDeviceType (t);
    auto type = createJackDeviceType();
    // Our type asserts that a scan came before names or devices are asked for; scanning only marks
    // its lists stale.
    type->scanForDevices();
    manager.addAudioDeviceType (std::move (type));
    return true;
}

} // namespace quillotone
