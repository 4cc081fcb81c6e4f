#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// Where the paint probe's text goes when a Ctrl + Shift + Alt + left press asks for it: the file
// "paint_probe.txt" in the "Quillotone" folder of the user's documents (lines ended by "\r\n", no
// byte-order mark) and the clipboard, both behind hooks. Message thread.
namespace quillotone::probe
{
    // The roll's probe text (its pass marks) followed by the child components at the point.
    juce::String withChildren (const juce::String& passText, const juce::StringArray& children);

    struct Hooks
    {
        std::function<juce::File()> documentsFolder; // the user's documents folder
        std::function<void (const juce::String&)> copyToClipboard;
    };

    // Hooks on the real documents folder and clipboard.
    Hooks systemHooks();

    // Writes the text (no byte-order mark, replacing the file) and copies it; returns the file written,
    // or a default File when the folder could not be made.
    juce::File write (const juce::String& text, const Hooks& hooks);

    // "Paint probe: copied to clipboard + <path>"
    juce::String statusText (const juce::File& file);
} // namespace quillotone::probe
