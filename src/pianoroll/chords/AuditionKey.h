#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The key that sounds the Stamp tool's chord while held: stored as the framework's key description,
// empty (or a description that no longer parses) meaning the default Shift+Space.
namespace quillotone
{
    juce::KeyPress defaultStampAuditionKey();
    juce::KeyPress stampAuditionKeyFrom (const juce::String& stored);

    // "Alt+" and "Shift+" as held (Ctrl is not shown), then "Space", "F1".."F12", the framework's
    // name for other keys outside the printable range, else the upper-cased character.
    juce::String keyPressToText (const juce::KeyPress&);
} // namespace quillotone
