#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <optional>

namespace quillotone
{
    // Ports are chosen by their name in the settings; opening one needs the identifier the system
    // gives it now. The first port of that name wins.
    inline std::optional<juce::String> findMidiDeviceIdentifier (const juce::Array<juce::MidiDeviceInfo>& devices,
                                                                 const juce::String& name)
    {
        for (const auto& info : devices)
            if (info.name == name)
                return info.identifier;
        return std::nullopt;
    }
} // namespace quillotone
