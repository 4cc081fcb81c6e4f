/*
 * Builds a plain text report of what lies under a pressed point, then sends it to the clipboard
 * and to a file. buildText filters the passes by area itself but prints the component names as
 * given, so its caller must already have picked those for the point. write reaches the clipboard
 * and the documents folder only through the Hooks it is handed.
 */
#include "pianoroll/mouse/PaintProbe.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quillotone::probe
{
    juce::String buildText (juce::Point<float> point, const juce::Array<PassAtPoint>& passes,
                            const juce::StringArray& children)
    {
        juce::String text;
        const auto line = [&text] (const juce::String& s) { text << s << "\r\n"; };
        line ("Paint probe at " + juce::String (point.x, 1) + ", " + juce::String (point.y, 1));
        line ("Passes (paint order):");
        int n = 0;
        // The number counts covering passes, not places in the array: if the first and third of
        // three passes contain the point, they print as 1 and 2.
        for (const auto& p : passes)
            if (p.area.contains (point))
                line ("  " + juce::String (++n) + ". " + p.label);
        if (n == 0)
            line ("  (none)");
        line ("Components:");
        for (const auto& c : children)
            line ("  " + c);
        if (children.isEmpty())
            line ("  (none)");
        return text;
    }

    Hooks systemHooks()
    {
        Hooks h;
        h.documentsFolder = [] { return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory); };
        h.copyToClipboard = [] (const juce::String& s) { juce::SystemClipboard::copyTextToClipboard (s); };
        return h;
    }

    juce::File write (const juce::String& text, const Hooks& hooks)
    {
        // Copying comes first, so the clipboard still gets the text when the folder or the file
        // below fails.
        if (hooks.copyToClipboard)
            hooks.copyToClipboard (text);
        if (!hooks.documentsFolder)
            return {};
        const auto folder = hooks.documentsFolder().getChildFile ("Quillotone");
        if (!folder.isDirectory() && !folder.createDirectory().wasOk())
            return {};
        const auto file = folder.getChildFile ("paint_probe.txt");
        if (!file.replaceWithText (text, false, false, nullptr))
            return {};
        return file;
    }

    juce::String statusText (const juce::File& file)
    {
        return "Paint probe: copied to clipboard + " + file.getFullPathName();
    }
} // namespace quillotone::probe
