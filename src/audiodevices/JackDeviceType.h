#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

namespace quillotone
{

// The "JACK" device type, over libjack. A device is a pair of other JACK clients (the one whose
// output ports we record from, the one whose input ports we play into, usually "system"): opening
// it registers one port of our own client for each of their ports and connects the asked-for
// channels. Which of our ports are connected is kept as one atomic flag a port, written when the
// device opens and whenever JACK reports a connection change, and read by JACK's process thread
// at the start of every period, so a connection made while audio runs is picked up safely.
// Made and used on the message thread; the process callback runs on JACK's thread.
std::unique_ptr<juce::AudioIODeviceType> createJackDeviceType();

// Whether a device type is the one made above (the framework may bring a "JACK" type of its own).
bool isOwnJackDeviceType (const juce::AudioIODeviceType*) noexcept;

} // namespace quillotone
