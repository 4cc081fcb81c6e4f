#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ToolCatalog;

// The key that sounds the Stamp tool's chord while held: stored as the framework's key description,
// empty (or a description that no longer parses) meaning the default Shift+Space.
namespace quillotone
{
    juce::KeyPress defaultStampAuditionKey();
    juce::KeyPress stampAuditionKeyFrom (const juce::String& stored);

    // "Alt+" and "Shift+" as held (Ctrl is not shown), then "Space", "F1".."F12", the framework's
    // name for other keys outside the printable range, else the upper-cased character.
    juce::String keyPressToText (const juce::KeyPress&);

    // A press is the audition key when its keyboard modifiers (mouse buttons aside: a key pressed
    // while dragging still counts) are the key's and the codes agree, ignoring case below 256.
    bool isStampAuditionKey (const juce::KeyPress& pressed, const juce::KeyPress& auditionKey) noexcept;

    // What the chooser does with the next key while the audition-key button waits for one.
    struct AuditionKeyChoice
    {
        enum class Outcome
        {
            kept,    // Escape: nothing stored, the button stops waiting
            refused, // the roll needs the key; the button keeps waiting
            stored
        };
        Outcome outcome = Outcome::kept;
        juce::String stored;      // the setting's new text (empty: the default key)
        juce::String title, line; // the toast (empty for Escape)
    };
    // shadowed: what the key does elsewhere, named for the toast ("Draw", "a Keyboard MIDI note").
    AuditionKeyChoice chooseAuditionKey (const juce::KeyPress& pressed, const juce::KeyPress& current,
                                         const juce::StringArray& shadowed);

    // The tools whose binding the key would shadow in Stamp, in catalogue order, then "a Keyboard
    // MIDI note" when the key plays one (keyboardNote >= 0 with the computer keyboard on, no modifier).
    juce::StringArray auditionKeyShadows (const ToolCatalog&, const juce::KeyPress&, bool keyboardMidiOn, int keyboardNote);
} // namespace quillotone
