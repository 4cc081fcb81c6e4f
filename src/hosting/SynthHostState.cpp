/*
 * Saves the hosted plug-in and the recent paths as XML and restores them. The written element
 * carries the plug-in's description, its own state as Base64 and its file path. Restoring works
 * out where that file lies on this system, checks the marker of an earlier load, and then only
 * sets the pending flags and hands the work to postRestoreLoad().
 */
#include "hosting/LoadBreadcrumbs.h"
#include "hosting/LoadDeadman.h"
#include "hosting/SynthHost.h"

// The hosted synth in the sketch: which plug-in, its own state and the recently hosted files.
namespace quillotone
{
    namespace
    {
        constexpr int maxRecentPaths = 10;

        // Begins with the closing quote of the plug-in name that the caller puts in front.
        const char* refusedTail = "' crashed the process during its previous load - auto-reload skipped to break the "
                                  "crash loop. Load it manually to retry.";

        juce::File homeFolder (const char* name)
        {
            return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (name);
        }
    } // namespace

    std::unique_ptr<juce::XmlElement> SynthHost::writeState()
    {
        // Held through getStateInformation() as well, so anything else that wants this lock waits
        // until the plug-in has delivered its state.
        const juce::ScopedLock lock (graph.getCallbackLock());
        // Returned even when nothing is hosted. It then has no plug-in child, which restoreState()
        // takes as a request to unload.
        auto element = std::make_unique<juce::XmlElement> ("HostedPlugin");
        if (pluginNode != nullptr)
        {
            element->addChildElement (description.createXml().release());
            juce::MemoryBlock state;
            pluginNode->getProcessor()->getStateInformation (state);
            if (state.getSize() > 0)
                element->createNewChildElement ("PluginState")->addTextElement (state.toBase64Encoding());
            // Kept beside the description because restoring prefers it to the description's own
            // fileOrIdentifier.
            if (pluginFilePath.isNotEmpty())
                element->setAttribute ("filePath", pluginFilePath);
        }
        if (!recentPaths.isEmpty())
        {
            auto* list = element->createNewChildElement ("RecentPaths");
            for (const auto& p : recentPaths)
                list->createNewChildElement ("Path")->addTextElement (p);
        }
        return element;
    }

    void SynthHost::addRecentPath (const juce::String& path)
    {
        // Runs backwards so that a removal does not shift entries still to be checked. Adding c to
        // a, b, c gives c, a, b.
        for (int i = recentPaths.size(); --i >= 0;)
            if (recentPaths[i] == path)
                recentPaths.remove (i);
        recentPaths.insert (0, path);
        while (recentPaths.size() > maxRecentPaths)
            recentPaths.remove (recentPaths.size() - 1);
    }

    juce::Array<juce::File> SynthHost::getDefaultVst3Folders()
    {
        juce::Array<juce::File> folders;
        // The user's own folder comes first, so resolvePluginFile() prefers a copy there to a
        // system-wide one.
        if (homeFolder (".vst3").isDirectory())
            folders.add (homeFolder (".vst3"));
        folders.add (juce::File ("/usr/lib/vst3"));
        folders.add (juce::File ("/usr/local/lib/vst3"));
        return folders;
    }

    // Returns the input unchanged when no match is found.
    juce::String SynthHost::resolvePluginFile (const juce::String& fileOrIdentifier)
    {
        if (fileOrIdentifier.startsWith ("AudioUnit:"))
            return fileOrIdentifier;
        if (juce::File::isAbsolutePath (fileOrIdentifier) && juce::File (fileOrIdentifier).exists())
            return fileOrIdentifier;

        // A sketch written on another system names its file with either separator.
        const auto name = fileOrIdentifier.fromLastOccurrenceOf ("\\", false, false).fromLastOccurrenceOf ("/", false, false);
        // "C:\Plugins\Synth.vst3" gives the name "Synth.vst3" and the extension ".vst3". Only
        // direct children of the folders are tried, not subfolders.
        const int dot = name.lastIndexOfChar ('.');
        const auto ext = dot > 0 ? name.substring (dot).toLowerCase() : name.toLowerCase();
        juce::Array<juce::File> candidates;
        if (ext == ".vst3")
            candidates = getDefaultVst3Folders();
        else if (ext == ".clap")
            candidates = {homeFolder (".clap"), juce::File ("/usr/lib/clap")};
        for (const auto& folder : candidates)
            if (const auto child = folder.getChildFile (name); child.exists())
                return child.getFullPathName();
        return fileOrIdentifier;
    }

    void SynthHost::restoreState (const juce::XmlElement& element)
    {
        noteChangeThread();
        if (!element.hasTagName ("HostedPlugin"))
            return;
        // Done before the plug-in is looked at, so the list is restored even if the load is
        // refused. Without a list in the element the present one stays.
        if (const auto* list = element.getChildByName ("RecentPaths"))
        {
            recentPaths.clear();
            for (const auto* child : list->getChildIterator())
                if (const auto text = child->getAllSubText().trim(); text.isNotEmpty())
                    recentPaths.add (text);
        }

        const auto path = element.getStringAttribute ("filePath");
        const juce::XmlElement* saved = nullptr;
        for (const auto* child : element.getChildIterator())
            if (child->getTagName().equalsIgnoreCase ("plugin"))
            {
                saved = child;
                break;
            }
        if (saved == nullptr)
        {
            unloadPlugin();
            return;
        }
        auto d = std::make_shared<juce::PluginDescription>();
        // An unreadable description leaves the current plug-in in place, unlike a missing one,
        // which unloads it.
        if (!d->loadFromXml (*saved))
            return;
        if (path.isNotEmpty())
            d->fileOrIdentifier = path;
        // Resolved before the marker check, which compares this path with the one in the file.
        if (d->fileOrIdentifier.isNotEmpty())
            d->fileOrIdentifier = resolvePluginFile (d->fileOrIdentifier);

        // A plug-in whose last load took the program down is not loaded again by itself.
        const auto deadman = getLoadDeadmanFile();
        if (deadman.existsAsFile())
        {
            juce::StringArray lines;
            lines.addLines (deadman.loadFileAsString());
            // A fourth line that isInFlightKey() accepts marks the file as still in use, so it is
            // neither deleted nor taken as a reason to refuse.
            const bool liveHere = lines.size() >= 4 && lines[3].isNotEmpty() && isInFlightKey (lines[3]);
            if (!liveHere)
            {
                // Deleted before the comparison, so one marker refuses at most one restore. Either
                // the name or the file is enough to match.
                deadman.deleteFile();
                if (lines.size() >= 2 && (lines[0] == d->name || lines[1] == d->fileOrIdentifier))
                {
                    writeLoadBreadcrumb ("RESTORE REFUSED: '" + d->name + refusedTail);
                    return;
                }
            }
        }

        // The flags and the name are set before posting, so the load finds them in place whenever
        // it runs.
        loadPending.store (true);
        pendingPluginName = d->name;
        restoringState = true;
        // The element is copied because the posted load may outlive the caller's; the copy also
        // carries the saved plug-in state.
        postRestoreLoad (d, std::make_shared<juce::XmlElement> (element));
    }
} // namespace quillotone
