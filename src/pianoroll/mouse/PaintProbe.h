#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

// The paint probe: a Ctrl + Shift + Alt + left press lists which paint passes and child components
// cover the pressed point, so a drawing fault can be traced to its pass. The text goes to
// "paint_probe.txt" in the "Quillotone" folder of the user's documents and to the clipboard.
// Message thread.
namespace quillotone::probe
{
    struct PassAtPoint
    {
        juce::String label;     // the pass's mark
        juce::Rectangle<float> area;
    };

    // The probe's text: a header with the point, then the passes covering it in paint order, then the
    // child components covering it. Lines end in "\r\n".
    juce::String buildText (juce::Point<float> point, const juce::Array<PassAtPoint>& passes,
                            const juce::StringArray& children);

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
