#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace quillotone
{

// The device types the program offers: the framework's own (ALSA here) and our JACK type, which
// the framework is built without. A manager made with these behaves as the framework's with JACK.
class AudioDevices : public juce::AudioDeviceManager
{
protected:
    void createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& types) override;
};

// For a manager made elsewhere (the standalone holder's): adds our JACK type if it has none and
// scans it. True if the type was added.
bool addProjectDeviceTypes (juce::AudioDeviceManager&);

} // namespace quillotone
