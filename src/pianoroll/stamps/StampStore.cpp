/*
 * Keeps the stamp library in memory in step with the stamp files on disk. A rescan empties the
 * list and reads the user folder, then the factory folder; later saves, renames, retags and
 * deletes of user stamps go to the file first and to the list once that has worked, so a failed
 * write or delete leaves the list as it was. The tag list is derived from the stamps and rebuilt
 * after changes that can alter it. Stamps are addressed by position, so a rescan or a delete can
 * make an index held elsewhere point at another stamp.
 */
#include "pianoroll/stamps/StampStore.h"

#include "pianoroll/stamps/StampFiles.h"
#include "settings/AppSettings.h"

#include <algorithm>
#include <set>

namespace quillotone
{
namespace
{
    // Files directly in the folder, in one order on every file system: by name ignoring case, ties
    // by the exact name.
    juce::Array<juce::File> stampFilesIn (const juce::File& folder)
    {
        // The search does not go into subfolders. The factory folder lies inside the user folder,
        // so a recursive search would load its stamps twice, the first time as user stamps.
        auto files = folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + stampFileExtension);
        std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
        {
            // std::sort does not keep equal elements in order, so names that differ only in case
            // need the second, exact comparison to get a fixed place.
            const int c = a.getFileName().compareIgnoreCase (b.getFileName());
            return c != 0 ? c < 0 : a.getFileName().compare (b.getFileName()) < 0;
        });
        return files;
    }

    // Taken when a file of that name exists in any case: a folder copied from a system that ignores
    // case must not end up with two files it would take for one.
    bool nameTaken (const juce::File& folder, const juce::String& fileName, const juce::StringArray& listing)
    {
        return folder.getChildFile (fileName).exists() || listing.contains (fileName, true);
    }

    juce::String writeFailureReason (const juce::File& file)
    {
        // A missing folder is reported as such, because createDirectory's result is not looked at
        // when saving and the failure first shows at the write.
        const auto folder = file.getParentDirectory();
        if (!folder.isDirectory())
            return "the folder " + folder.getFullPathName() + " could not be made";
        return file.getFileName() + " could not be written in " + folder.getFullPathName();
    }
} // namespace

juce::File userStampFolder() { return getAppDataFolder().getChildFile ("Stamps"); }

juce::File factoryStampFolder() { return userStampFolder().getChildFile ("Factory"); }

juce::String stampFileBaseName (const juce::String& name)
{
    static const juce::String allowed ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-");
    // Each of the ten characters maps to its own underscore, so runs are not merged: "Am7 / C#"
    // becomes "Am7___C", the # being dropped by the next step.
    const auto replaced = name.replaceCharacters (" /\\:*?\"<>|", "__________");
    auto base = replaced.retainCharacters (allowed);
    return base.isEmpty() ? juce::String ("stamp") : base;
}

juce::String stampSaveFailureText (const juce::String& reason) { return "Could not save the pattern: " + reason; }

void StampStore::rescanStampLibrary()
{
    stamps.clear();
    tags.clear();
    const auto user = userStampFolder();
    user.createDirectory();
    loadStampFolder (user, false);
    const auto factory = factoryStampFolder();
    if (factory.isDirectory())
        loadStampFolder (factory, true);
    collectStampTags();
}

void StampStore::loadStampFolder (const juce::File& folder, bool factory)
{
    if (!folder.isDirectory())
        return;
    for (const auto& file : stampFilesIn (folder))
    {
        auto s = readStampJson (file, factory);
        if (!s.notes.empty())
            stamps.push_back (std::move (s));
    }
}

bool StampStore::saveStamp (Stamp& s, juce::String* reason)
{
    const auto folder = userStampFolder();
    folder.createDirectory();
    juce::StringArray listing;
    // Folders are listed too, since a folder of that name blocks the file just as another file
    // would.
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
        listing.add (f.getFileName());
    const auto base = stampFileBaseName (s.name);
    auto fileName = base + stampFileExtension;
    // The first candidate has no number and the count starts at 2: with "riff" and "riff_2" taken,
    // the stamp goes to "riff_3".
    for (int n = 2; nameTaken (folder, fileName, listing); ++n)
        fileName = base + "_" + juce::String (n) + stampFileExtension;
    // File, id and bounds are set on the caller's stamp before the write, so they stay changed
    // there even when this returns false.
    s.file = folder.getChildFile (fileName);
    s.id = juce::String (juce::Time::currentTimeMillis());
    updateStampBounds (s);
    if (!writeStampJson (s))
    {
        if (reason != nullptr)
            *reason = writeFailureReason (s.file);
        return false;
    }
    stamps.push_back (s);
    collectStampTags();
    return true;
}

void StampStore::collectStampTags()
{
    // Lower-casing before the insert makes "Jazz" and "jazz" one entry, and the set gives the
    // ascending order.
    std::set<juce::String> distinct; // juce::String's < is the ordinal comparison
    for (const auto& s : stamps)
        for (const auto& t : s.tags)
            distinct.insert (t.toLowerCase());
    tags.clear();
    for (const auto& t : distinct)
        tags.add (t);
}

std::vector<int> StampStore::filterStampList (const juce::String& search, const juce::String& tagFilter) const
{
    std::vector<int> out;
    const auto needle = search.toLowerCase();
    for (int i = 0; i < stampCount(); ++i)
    {
        // The search and the tag filter must both pass. The search accepts part of a name or tag,
        // the filter needs a whole tag: "ja" finds a stamp tagged "jazz" as search text but not as
        // the filter.
        const auto& s = stamps[(size_t) i];
        if (needle.isNotEmpty())
        {
            bool found = s.name.toLowerCase().contains (needle);
            for (const auto& t : s.tags)
                found = found || t.toLowerCase().contains (needle);
            if (!found)
                continue;
        }
        if (tagFilter.isNotEmpty() && !s.tags.contains (tagFilter, true))
            continue;
        out.push_back (i);
    }
    return out;
}

bool StampStore::renameStamp (int index, const juce::String& name, juce::String* reason)
{
    if (!isValidIndex (index))
        return false;
    auto& s = stamps[(size_t) index];
    // The edit is written from a copy, so a failed write leaves the listed stamp untouched. The
    // copy keeps the old file, which means a rename changes the name inside the file and not the
    // file's own name.
    auto changed = s;
    changed.name = name;
    if (!s.isFactory && !writeStampJson (changed))
    {
        if (reason != nullptr)
            *reason = writeFailureReason (s.file);
        return false;
    }
    s.name = name;
    return true;
}

bool StampStore::retagStamp (int index, const juce::StringArray& newTags, juce::String* reason)
{
    if (!isValidIndex (index))
        return false;
    auto& s = stamps[(size_t) index];
    auto changed = s;
    changed.tags = newTags;
    if (!s.isFactory && !writeStampJson (changed))
    {
        if (reason != nullptr)
            *reason = writeFailureReason (s.file);
        return false;
    }
    s.tags = newTags;
    collectStampTags();
    return true;
}

bool StampStore::deleteStamp (int index)
{
    if (!isValidIndex (index))
        return false;
    const auto& s = stamps[(size_t) index];
    // A user stamp whose file has already gone passes this test, so its record can still be
    // removed. A factory record goes from memory alone and comes back with the next rescan that
    // reads its file.
    if (!s.isFactory && s.file.existsAsFile() && !s.file.deleteFile())
        return false;
    stamps.erase (stamps.begin() + index);
    collectStampTags();
    return true;
}

StampStore& getStampStore()
{
    static StampStore store; // thread-safe first use
    return store;
}

} // namespace quillotone
