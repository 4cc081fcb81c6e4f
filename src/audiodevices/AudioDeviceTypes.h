#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace quillotone
{

// The device types the program offers: the framework's own (ALSA here) with our JACK type in place
// of any the framework has. A manager made with these behaves as the framework's with JACK.
class AudioDevices : public juce::AudioDeviceManager
{
protected:
    void createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& types) override;
};

// For a manager made elsewhere (the standalone holder's): puts our JACK type, scanned, in place of
// any other "JACK" type it has. True if the type was added, false if it had ours already.
bool addProjectDeviceTypes (juce::AudioDeviceManager&);

} // namespace quillotone
