#pragma once

#include <juce_core/juce_core.h>

// The standalone program's MIDI inputs as its device manager has them; a fake in tests.
class StandaloneMidiInputs
{
public:
    virtual ~StandaloneMidiInputs() = default;
    virtual juce::StringArray availableNames() = 0;
    virtual void enable (const juce::String& name) = 0;
    virtual bool isEnabled (const juce::String& name) = 0;
};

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
