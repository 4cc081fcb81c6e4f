/*
 * Picks the starting folders for browsing and for sketches, and remembers the last one chosen for
 * each. The getters test the remembered path on each call, so a folder that has vanished is passed
 * over while its stored text stays as it is.
 */
#include "settings/AppSettings.h"
#include "settings/ShellFolders.h"

namespace
{
    // A remembered folder counts only when it names an existing folder.
    bool isUsableFolder (const juce::String& path)
    {
        // The absolute-path test stands before the File constructor, which expects an absolute
        // path and asserts on a relative one in debug builds.
        return path.isNotEmpty() && juce::File::isAbsolutePath (path) && juce::File (path).isDirectory();
    }

    juce::String folderForPicked (const juce::File& picked)
    {
        // An empty File gives empty text, on which both setters return without storing or saving.
        if (picked == juce::File())
            return {};
        // A file chosen for saving may not exist yet; its folder is still the one to remember.
        return picked.isDirectory() ? picked.getFullPathName() : picked.getParentDirectory().getFullPathName();
    }
} // namespace

juce::File AppSettings::getDocumentsFolder()
{
    return getShellFolders().getDocumentsFolder();
}

juce::File AppSettings::getSketchesFolder()
{
    const auto documents = getDocumentsFolder();
    if (documents == juce::File())
        return {};
    return documents.getChildFile ("Quillotone").getChildFile ("Sketches");
}

juce::File AppSettings::getBrowseFolder() const
{
    if (isUsableFolder (lastBrowseDirectory))
        return juce::File (lastBrowseDirectory);
    return getDocumentsFolder();
}

juce::File AppSettings::getSketchFolder() const
{
    if (isUsableFolder (lastSketchDirectory))
        return juce::File (lastSketchDirectory);

    const auto sketches = getSketchesFolder();
    if (sketches == juce::File())
        return {};
    // Created on first request. If that fails, the second test sends the caller to the documents
    // folder.
    if (!sketches.isDirectory())
        sketches.createDirectory();
    if (sketches.isDirectory())
        return sketches;
    return getDocumentsFolder();
}

void AppSettings::setBrowseFolder (const juce::File& picked)
{
    const auto folder = folderForPicked (picked);
    if (folder.isEmpty())
        return;
    lastBrowseDirectory = folder;
    save();
}

void AppSettings::setSketchFolder (const juce::File& picked)
{
    const auto folder = folderForPicked (picked);
    if (folder.isEmpty())
        return;
    lastSketchDirectory = folder;
    save();
}
