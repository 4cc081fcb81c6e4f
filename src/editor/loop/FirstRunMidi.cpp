/*
 * Switches MIDI inputs on by one of three paths: the saved names, nothing when a choice was made
 * but is empty, or every available input on a first run. The caller gets the setting to save and
 * the toast to show in the outcome.
 */
#include "editor/loop/FirstRunMidi.h"

FirstRunMidiOutcome openMidiInputsOnce (StandaloneMidiInputs& inputs, const juce::StringArray& chosen, bool alreadyChosen)
{
    FirstRunMidiOutcome outcome;
    const auto available = inputs.availableNames();
    // A saved name that is not plugged in is skipped without a toast.
    if (!chosen.isEmpty())
    {
        for (const auto& name : available)
            if (chosen.contains (name, false))
                inputs.enable (name);
        return outcome;
    }
    if (alreadyChosen)
        return outcome;

    for (const auto& name : available)
        inputs.enable (name);
    // Asked again after enabling, since a port held elsewhere may refuse to open.
    for (const auto& name : available)
        if (inputs.isEnabled (name))
            outcome.enabled.add (name);
    // Set even when no port opened.
    outcome.markChosen = true;
    if (!outcome.enabled.isEmpty())
    {
        outcome.title = outcome.enabled.size() == 1 ? "MIDI input enabled: " + outcome.enabled[0]
                                                    : juce::String (outcome.enabled.size()) + " MIDI inputs enabled";
        outcome.subtitle = "First run - your controllers are switched on. Change this any time in MIDI Settings.";
    }
    else if (!available.isEmpty())
    {
        outcome.title = "MIDI ports are in use by another program";
        outcome.subtitle = juce::String (available.size())
                           + " port(s) found but none could be opened - close the DAW or standalone holding them, then enable them in MIDI Settings.";
    }
    return outcome;
}
