/*
 * Builds the paint probe's report and delivers it through replaceable hooks. withChildren appends
 * a child section to the pass text, write sends the result to the clipboard and then to a file,
 * and statusText words the message for the file it is given. No state is kept between calls.
 */
#include "pianoroll/mouse/ProbeFile.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quillotone::probe
{
    juce::String withChildren (const juce::String& passText, const juce::StringArray& children)
    {
        juce::String text = passText;
        if (!text.endsWithChar ('\n'))
            text << "\n";
        text << "[2] child components at the point\n";
        for (const auto& c : children)
            text << "    " << c << "\n";
        if (children.isEmpty())
            text << "    (none)\n";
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
        // The copy comes before any folder work, so the text still reaches the clipboard when one
        // of the returns below gives up on the file.
        if (hooks.copyToClipboard)
            hooks.copyToClipboard (text);
        if (!hooks.documentsFolder)
            return {};
        const auto folder = hooks.documentsFolder().getChildFile ("Quillotone");
        if (!folder.isDirectory() && !folder.createDirectory().wasOk())
            return {};
        const auto file = folder.getChildFile ("paint_probe.txt");
        // The "\n" ends made in withChildren become "\r\n" only in the file; the clipboard gets
        // the text as passed.
        if (!file.replaceWithText (text, false, false, "\r\n"))
            return {};
        return file;
    }

    juce::String statusText (const juce::File& file)
    {
        return "Paint probe: copied to clipboard + " + file.getFullPathName();
    }
} // namespace quillotone::probe
