#include "settings/HostBreadcrumbs.h"

#include "settings/AppSettings.h"

void appendHostBreadcrumbTo (const juce::File& folder, const juce::String& text)
{
    // An unresolved folder would mean the working folder: write nothing instead.
    if (folder == juce::File() || folder.getFullPathName().isEmpty())
        return;
    if (!folder.isDirectory() && !folder.createDirectory().wasOk())
        return;
    const auto line = juce::Time::getCurrentTime().formatted ("%H:%M:%S") + "  [host] " + text + "\n";
    // Lone line feeds become CR LF; pairs already there stay as they are.
    const auto crlf = line.replace ("\r\n", "\n").replace ("\n", "\r\n");
    juce::FileOutputStream out (folder.getChildFile ("plugin_load_breadcrumbs.log"), 16384);
    if (!out.openedOk())
        return;
    out.writeText (crlf, false, false, nullptr);
    out.flush();
}

void appendHostBreadcrumb (const juce::String& text)
{
    appendHostBreadcrumbTo (getAppDataFolder(), text);
}
