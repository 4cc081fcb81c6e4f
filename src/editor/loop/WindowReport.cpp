/*
 * Builds a plain text report of the editor's and displays' geometry, adds the host's sizing
 * history, and writes the result to disk. The steps are separate functions, so the text can be had
 * without touching a file.
 */
#include "editor/loop/WindowReport.h"

juce::String writeWindowReport (const juce::Component& editor, float scale)
{
    juce::String text;
    text << "Quillotone window report\n";
    text << "editor " << editor.getWidth() << "x" << editor.getHeight() << " scale " << juce::String (scale, 3) << "\n";
    if (editor.isShowing() || editor.getPeer() != nullptr)
        text << "screen " << editor.getScreenBounds().toString() << "\n";
    // An editor that is its own top-level component gets no window line, as it would repeat the
    // editor's size.
    if (auto* top = editor.getTopLevelComponent(); top != nullptr && top != &editor)
        text << "window " << top->getWidth() << "x" << top->getHeight() << "\n";
    const auto& displays = juce::Desktop::getInstance().getDisplays().displays;
    text << "displays " << displays.size() << "\n";
    for (int i = 0; i < displays.size(); ++i)
    {
        const auto& d = displays.getReference (i);
        text << "display " << i << (d.isMain ? " main" : "") << " total " << d.totalArea.toString() << " user "
             << d.userArea.toString() << " scale " << juce::String (d.scale, 3) << " dpi " << juce::String (d.dpi, 1) << "\n";
    }
    return text.trimEnd();
}

juce::String startupWindowReportText (const juce::String& report, const juce::String& fitLog, const juce::String& hostScaleHistory)
{
    return report + "\nhost_fit " + (fitLog.isEmpty() ? juce::String ("none") : fitLog) + "\nhost_scale_calls "
           + (hostScaleHistory.isEmpty() ? juce::String ("none") : hostScaleHistory);
}

bool writeWindowReportFile (const juce::File& target, const juce::String& text)
{
    if (!target.getParentDirectory().createDirectory().wasOk())
        return false;
    juce::TemporaryFile temp (target);
    {
        // The inner block closes the stream before the replacement, which Windows would refuse for
        // an open file.
        juce::FileOutputStream out (temp.getFile(), 16384);
        if (!out.openedOk())
            return false;
        // Existing CR LF pairs are reduced to LF first; otherwise they would come out as CR CR LF.
        out.writeText (text.replace ("\r\n", "\n").replace ("\n", "\r\n"), false, false, nullptr);
        out.flush();
        // A failed write, such as on a full disk, ends here before the target is touched.
        if (out.getStatus().failed())
            return false;
    }
    return temp.overwriteTargetFileWithTemporary();
}
