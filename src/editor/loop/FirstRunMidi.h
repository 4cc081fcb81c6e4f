#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

// The standalone program's MIDI inputs as its device manager has them; a fake in tests.
class StandaloneMidiInputs
{
public:
    virtual ~StandaloneMidiInputs() = default;
    virtual juce::StringArray availableNames() = 0;
    virtual void enable (const juce::String& name) = 0;
    virtual bool isEnabled (const juce::String& name) = 0;
    // Every device's identifier, and taking a receiver off one device (the editor's teardown).
    virtual juce::StringArray availableIdentifiers() { return {}; }
    virtual void removeCallback (const juce::String& identifier, juce::MidiInputCallback* callback)
    {
        juce::ignoreUnused (identifier, callback);
    }
};

// The program's device manager as the loop and the teardown use it.
std::unique_ptr<StandaloneMidiInputs> makeDeviceManagerMidiInputs (juce::AudioDeviceManager& manager);

// What the first look at the MIDI inputs decided.
struct FirstRunMidiOutcome
{
    juce::StringArray enabled;      // the names now enabled on a first run (the sketch's new list)
    bool markChosen = false;        // the "midiInputsChosen" setting is to be set and saved
    juce::String title, subtitle;   // a toast, when title is not empty
};

// Once per editor: with no saved choice on a first run every input is switched on and the ones
// that opened become the sketch's list; otherwise exactly the saved names (case-sensitive) are
// switched on again.
FirstRunMidiOutcome openMidiInputsOnce (StandaloneMidiInputs& inputs, const juce::StringArray& chosen, bool alreadyChosen);
