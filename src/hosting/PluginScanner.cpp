/*
 * Builds and rates the list of installed plug-ins. The list comes from a cache file, a deep scan
 * of the plug-in folders or results merged in by a caller; each path prepares a local list, sorts
 * and dedupes it, then puts it into entries under listMutex, so readers are not held up by disk
 * work. A rating comes from the guides first, then from module information, then from the effect
 * cache, and the user's column overrides go on top. scanMutex keeps cache loading and deep scans
 * apart, and stopFlag lets the destructor end a scan early.
 */
#include "hosting/PluginScanner.h"

#include "settings/AppSettings.h"

#include <juce_events/juce_events.h>

#include <algorithm>

namespace quillotone
{
    // Trailing separators go first, so they leave no dangling "; ": three steps "a", "b" and an
    // empty one come out as "a; b".
    juce::String formatGuideSteps (const juce::String& text)
    {
        auto out = text;
        while (out.isNotEmpty() && out.getLastCharacter() == (juce::juce_wchar) 0x1f)
            out = out.dropLastCharacters (1);
        return out.replace (juce::String::charToString ((juce::juce_wchar) 0x1f), "; ");
    }

    namespace
    {
        // The lookup key for names in the overrides, the guides and the deduping: " Foo " and
        // "foo" are the same plug-in.
        juce::String keyOf (const juce::String& name) { return name.toLowerCase().trim(); }

        bool isBundleExtension (const juce::String& ext)
        {
            return ext.equalsIgnoreCase (".vst3") || ext.equalsIgnoreCase (".component");
        }

        // Writes a temporary file beside the target and swaps it in at the end, so a failed write
        // leaves the old target as it was. The parent folder is created when needed.
        bool replaceFile (const juce::File& target, const juce::String& text)
        {
            if (!target.getParentDirectory().createDirectory())
                return false;
            juce::TemporaryFile temp (target, juce::TemporaryFile::useHiddenFile);
            {
                // The inner scope closes the stream before the swap; the status is read after
                // flush so that a late write error counts too.
                juce::FileOutputStream out (temp.getFile(), 16384);
                if (!out.openedOk())
                    return false;
                out.writeText (text, false, false, "\r\n");
                out.flush();
                if (out.getStatus().failed())
                    return false;
            }
            if (!temp.getFile().existsAsFile())
                return false;
            // The target may be held open by another program for a moment, so the swap is tried
            // five times, 100 ms apart, before giving up after about half a second.
            for (int attempt = 0; attempt < 5; ++attempt)
            {
                if (temp.overwriteTargetFileWithTemporary())
                    return true;
                juce::Thread::sleep (100);
            }
            return false;
        }
    } // namespace

    PluginScanner::PluginScanner()
    {
        asyncState->owner = this;
        guidesAddress = AppSettings::instance().synthGuidesUrl;
        fillBuiltInGuides();
    }

    bool PluginScanner::replaceCacheFile (const juce::File& target, const juce::String& text) { return replaceFile (target, text); }

    // Any value other than 0 means column 1, so tiers 2 and 3 cannot result from an override.
    // userColumnText goes only into an empty text; reapplyGuides later recognises a moved row by
    // it.
    bool PluginScanner::applyColumnOverride (PluginEntry& entry, const std::map<juce::String, int>& overrides)
    {
        const auto it = overrides.find (entry.name.toLowerCase().trim());
        if (it == overrides.end())
            return false;
        entry.tier = it->second != 0 ? 1 : 0;
        if (entry.guideText.isEmpty())
            entry.guideText = userColumnText;
        return true;
    }

    // Stores the table and leaves the rows alone; they change at the next reapplyGuides or
    // applyGuidesToEntries.
    void PluginScanner::setColumnOverrides (std::map<juce::String, int> overrides)
    {
        const std::lock_guard<std::recursive_mutex> lock (listMutex);
        columnOverrides = std::move (overrides);
    }

    void PluginScanner::reapplyGuides()
    {
        const std::lock_guard<std::recursive_mutex> lock (listMutex);
        const auto remote = remoteGuides;
        for (auto& e : entries)
        {
            // A row the user had moved, and no longer has: its own rating again (guide, module
            // information or the effect cache), not the column it was moved to.
            const bool wasMoved = e.guideText == userColumnText;
            if (wasMoved)
                e.guideText = {};
            // The order of the tests matters: applyGuide runs for each row, and the slower
            // readModuleInfo, which reads files, only for a formerly moved row that no guide
            // matches and no override covers any more. The override comes last so that it wins
            // over the guide.
            if (!applyGuide (e, remote) && wasMoved && columnOverrides.count (keyOf (e.name)) == 0)
                readModuleInfo (e, remote);
            applyColumnOverride (e, columnOverrides);
        }
    }

    PluginScanner::~PluginScanner()
    {
        // The flag must be set before the joins, or a deep scan would walk its remaining folders
        // first. The threads are joined while the members they use still exist.
        stopFlag.store (true);
        if (deepScanThread.joinable())
            deepScanThread.join();
        if (quickScanThread.joinable())
            quickScanThread.join();
        {
            // Cancelling the download first keeps the join below from waiting for it, and the
            // block gives up the mutex before that join.
            const std::lock_guard<std::mutex> lock (asyncState->mutex);
            if (asyncState->activeDownload != nullptr)
                asyncState->activeDownload->cancel();
        }
        if (remoteGuideThread.joinable())
            remoteGuideThread.join();
        {
            // Clearing the owner comes after the join. alive turns false last, so a completion
            // callback still queued by startDeepScan finds it and does not call onFinished.
            const std::lock_guard<std::mutex> lock (asyncState->mutex);
            asyncState->owner = nullptr;
        }
        alive->store (false);
    }

    bool PluginScanner::hasResults() const
    {
        const std::lock_guard<std::recursive_mutex> lock (listMutex);
        return !entries.isEmpty();
    }

    // Also true after loadCachedList has read the cache of an earlier full scan; a list taken from
    // the quick scan cache does not count.
    bool PluginScanner::hasDeepScanResults() const
    {
        const std::lock_guard<std::recursive_mutex> lock (listMutex);
        return deepResultsLoaded;
    }

    // Returns a copy, so the caller can walk it without the lock while a scan replaces the list.
    PluginScanner::Entries PluginScanner::getEntries() const
    {
        const std::lock_guard<std::recursive_mutex> lock (listMutex);
        return entries;
    }

    PluginScanner::Entries PluginScanner::getEntriesForTier (int tier) const
    {
        const std::lock_guard<std::recursive_mutex> lock (listMutex);
        Entries out;
        for (const auto& e : entries)
            if (e.tier == tier)
                out.add (e);
        return out;
    }

    void PluginScanner::setListListener (std::function<void()> listener)
    {
        const std::lock_guard<std::recursive_mutex> lock (listMutex);
        listListener = std::move (listener);
    }

    PluginScanner::GuideMap PluginScanner::getRemoteGuides() const
    {
        const std::lock_guard<std::recursive_mutex> lock (listMutex);
        return remoteGuides;
    }

    void PluginScanner::sortAndDedupe (Entries& list)
    {
        // The sort is stable, so entries with equal names keep their input order; on a full tie
        // the earlier one stays. In mergeResults that is the entry already listed.
        std::stable_sort (list.begin(), list.end(),
                          [] (const PluginEntry& a, const PluginEntry& b) { return a.name.compareIgnoreCase (b.name) < 0; });
        Entries out;
        std::map<juce::String, int> slotOf;
        for (const auto& e : list)
        {
            const auto key = keyOf (e.name);
            const auto it = slotOf.find (key);
            if (it == slotOf.end())
            {
                slotOf[key] = out.size();
                out.add (e);
                continue;
            }
            auto& slot = out.getReference (it->second);
            // VST3 replaces an AU of the same name whatever the tiers, and an AU never replaces a
            // VST3. Within one format the lower tier wins: of two VST3 entries with tiers 2 and 1,
            // the second takes the slot.
            const bool vst3OverAu = slot.format == 1 && e.format == 0;
            const bool lowerTier = slot.format == e.format && e.tier < slot.tier;
            if (vst3OverAu || lowerTier)
                slot = e;
        }
        list.swapWith (out);
    }

    // Tries an exact match, then the longest table key the name starts with, then the longest key
    // that starts with the name. With keys "foo" and "foo bar", the name "foo bar 2" gets "foo
    // bar". The pointer refers into table, so it is valid only as long as that map is unchanged.
    const PluginScanner::Guide* PluginScanner::findGuide (const GuideMap& table, const juce::String& key)
    {
        if (const auto it = table.find (key); it != table.end())
            return &it->second;
        const Guide* best = nullptr;
        int bestLength = 0;
        for (const auto& [k, guide] : table) // the name carries a suffix
            if (k.isNotEmpty() && key.startsWith (k) && k.length() > bestLength)
            {
                best = &guide;
                bestLength = k.length();
            }
        if (best != nullptr)
            return best;
        // bestLength is still 0 here, because a match in the loop above has already returned.
        for (const auto& [k, guide] : table) // the name is a shortened one
            if (key.isNotEmpty() && k.startsWith (key) && k.length() > bestLength)
            {
                best = &guide;
                bestLength = k.length();
            }
        return best;
    }

    // Returns false and leaves the entry untouched when neither table matches, which is how
    // readModuleInfo knows to look further.
    bool PluginScanner::applyGuide (PluginEntry& entry, const GuideMap& remote) const
    {
        const auto key = keyOf (entry.name);
        if (key.isEmpty())
            return false;
        const auto* b = findGuide (builtInGuides, key);
        if (const auto* r = findGuide (remote, key))
        {
            // The remote guide comes first, but its gaps are filled from the built-in one: tier 3
            // and a blank text each fall back separately. Remote tier 3 without text over built-in
            // tier 1 with "Step A" gives tier 1 and "Step A".
            entry.tier = r->tier == 3 && b != nullptr ? b->tier : r->tier;
            entry.guideText = r->text.trim().isNotEmpty() ? r->text : b != nullptr ? b->text : juce::String();
            return true;
        }
        if (b != nullptr)
        {
            entry.tier = b->tier;
            entry.guideText = b->text;
            return true;
        }
        return false;
    }

    // Works on copies of the guides and overrides, so the matching runs without listMutex. The
    // list itself is not locked here: pass a local one, not entries.
    void PluginScanner::applyGuidesToEntries (Entries& list) const
    {
        const auto remote = getRemoteGuides();
        std::map<juce::String, int> overrides;
        {
            const std::lock_guard<std::recursive_mutex> lock (listMutex);
            overrides = columnOverrides;
        }
        for (auto& e : list)
        {
            applyGuide (e, remote);
            applyColumnOverride (e, overrides);
        }
    }

    void PluginScanner::mergeResults (const Entries& found)
    {
        // Merges are serialised so that two of them cannot lose each other's entries.
        static std::mutex mergeLock;
        const std::lock_guard<std::mutex> serial (mergeLock);
        // Existing entries go in front of the new ones, which decides ties in sortAndDedupe.
        // Guides are applied before that call because it compares tiers.
        auto copy = getEntries();
        copy.addArray (found);
        applyGuidesToEntries (copy);
        if (copy.size() > 1)
            sortAndDedupe (copy);
        const std::lock_guard<std::recursive_mutex> lock (listMutex);
        entries.swapWith (copy);
        listLoaded = true;
    }

    juce::File PluginScanner::getScanResultsCachePath() { return getAppDataFolder().getChildFile ("scan_results.cache"); }
    juce::File PluginScanner::getEffectCachePath() { return getAppDataFolder().getChildFile ("fx_cache.txt"); }

    juce::Array<juce::File> PluginScanner::getPluginScanFolders() const
    {
        // A scanFolders function replaces the default folders and the user's custom paths
        // together.
        if (scanFolders)
            return scanFolders();
        auto folders = getDefaultVst3Folders();
        for (const auto& path : AppSettings::instance().customScanPaths)
            folders.add (juce::File (path));
        return folders;
    }

    // One line per entry: tier, name, path, guide text, format, as in
    // "1|Foo|/p/Foo.vst3|Text|VST3". loadCachedList reads the fields by position, so the two must
    // change together.
    bool PluginScanner::saveScanResultsCache (const Entries& list)
    {
        // The fields are not encoded: an entry whose name, path or text holds "|" or a line break
        // would corrupt its line, so it stays out of the file (it is still listed, and the next
        // deep scan finds it again).
        const auto unsafe = [] (const juce::String& field) { return field.containsAnyOf ("|\r\n"); };
        juce::String text;
        for (const auto& e : list)
            if (!unsafe (e.name) && !unsafe (e.file.getFullPathName()) && !unsafe (e.guideText))
                text << e.tier << "|" << e.name << "|" << e.file.getFullPathName() << "|" << e.guideText << "|"
                 << (e.format == 1 ? "AU" : "VST3") << "\n";
        return replaceFile (getScanResultsCachePath(), text);
    }

    bool PluginScanner::loadCachedList()
    {
        // Does not wait: while a deep scan holds the mutex this returns false at once, and the
        // scan will deliver a newer list anyway.
        std::unique_lock<std::mutex> scan (scanMutex, std::try_to_lock);
        if (!scan.owns_lock() || stopFlag.load())
            return false;
        startRemoteGuides();
        const auto cache = getScanResultsCachePath();
        if (!cache.existsAsFile())
        {
            // No full scan yet: the quick scan's list, while its folders are unchanged.
            Entries quick;
            if (!loadQuickScanCache (makeQuickScanSignature (getPluginScanFolders()), quick, true))
                return false;
            applyGuidesToEntries (quick);
            sortAndDedupe (quick);
            const std::lock_guard<std::recursive_mutex> lock (listMutex);
            entries.swapWith (quick);
            listLoaded = true;
            return true;
        }
        juce::StringArray lines;
        lines.addLines (cache.loadFileAsString());
        Entries loaded;
        for (const auto& line : lines)
        {
            if (line.isEmpty())
                continue;
            juce::StringArray fields;
            fields.addTokens (line, "|", {});
            // Tier, name and path are required. A line without the last two fields still loads,
            // with an empty text and as VST3.
            if (fields.size() < 3)
                continue;
            PluginEntry e;
            e.tier = fields[0].getIntValue();
            e.name = fields[1];
            // juce::File expects an absolute path; anything else becomes a null file and the entry
            // stays listed by name.
            e.file = juce::File::isAbsolutePath (fields[2]) ? juce::File (fields[2]) : juce::File();
            e.guideText = fields.size() > 3 ? fields[3] : juce::String();
            e.format = fields.size() > 4 && fields[4] == "AU" ? 1 : 0;
            loaded.add (e);
        }
        // The guides and overrides of today replace the cached rating where they match; other rows
        // keep the tier and text from the file.
        applyGuidesToEntries (loaded);
        if (loaded.isEmpty())
            return false;
        sortAndDedupe (loaded);
        if (stopFlag.load())
            return false;
        const std::lock_guard<std::recursive_mutex> lock (listMutex);
        entries.swapWith (loaded);
        deepResultsLoaded = true;
        listLoaded = true;
        return true;
    }

    // Each source is asked only if the one before gave no answer: guides, moduleinfo.json, the
    // effect cache. With no answer at all the entry ends at tier 3 with an empty text.
    void PluginScanner::readModuleInfo (PluginEntry& entry, const GuideMap& remote) const
    {
        if (applyGuide (entry, remote))
            return;
        const auto markEffect = [&entry]
        {
            entry.tier = 2;
            entry.guideText = "Effect plugin";
        };
        auto info = entry.file.getChildFile ("Contents").getChildFile ("Resources").getChildFile ("moduleinfo.json");
        if (!info.existsAsFile())
            info = entry.file.getChildFile ("moduleinfo.json");
        if (info.existsAsFile())
        {
            // The file is searched as lower-case text, not parsed. The quotes around each word
            // demand a whole string, so "eq" is not found inside "sequencer".
            const auto text = info.loadFileAsString().toLowerCase();
            const auto any = [&text] (std::initializer_list<const char*> words)
            {
                for (const auto* w : words)
                    if (text.contains ("\"" + juce::String (w) + "\""))
                        return true;
                return false;
            };
            const bool effect = any ({"fx", "effect", "analyzer", "delay", "reverb", "eq", "dynamics", "distortion",
                                      "modulation", "pitch shift", "restoration", "mastering", "filter", "spatial"});
            const bool instrument = any ({"instrument", "synth", "sampler", "drum", "piano", "generator"});
            // A module that names both kinds, say "synth" and "reverb", is not marked as an effect
            // here and goes on to the effect cache.
            if (effect && !instrument)
                return markEffect();
        }
        const auto fxCache = getEffectCachePath();
        if (fxCache.existsAsFile())
        {
            // The separator belongs to the key, so a path that merely begins with this one does
            // not match. Lines in the file must hold the path in lower case, since startsWith is
            // case-sensitive.
            const auto key = entry.file.getFullPathName().toLowerCase() + "|";
            juce::StringArray lines;
            lines.addLines (fxCache.loadFileAsString());
            for (const auto& line : lines)
                if (line.startsWith (key))
                {
                    const auto value = line.fromFirstOccurrenceOf ("|", false, false).trim();
                    if (value == "fx")
                        return markEffect();
                    // A known instrument ends the search but has no rating of its own, so it gets
                    // tier 3 below.
                    if (value == "instrument")
                        break;
                }
        }
        entry.tier = 3;
        entry.guideText = {};
    }

    void PluginScanner::scanFolderForPlugins (const juce::File& folder, int depth, juce::StringArray& seen, Entries& found,
                                              const GuideMap& remote) const
    {
        // The scan folder itself is depth 0, so folders up to four levels below it are listed. The
        // limit also ends the recursion if links form a loop.
        if (depth > 4 || stopFlag.load())
            return;
        const auto children = folder.findChildFiles (juce::File::findFilesAndDirectories, false);
        for (const auto& child : children)
        {
            if (stopFlag.load())
                return;
            const auto ext = child.getFileExtension();
            // Bundles are usually directories themselves, so this test must precede isDirectory;
            // otherwise the scan would descend into them.
            if (isBundleExtension (ext))
            {
                const auto base = child.getFileNameWithoutExtension();
                if (base.equalsIgnoreCase ("Quillotone"))
                    continue; // never the program's own builds
                const bool au = ext.equalsIgnoreCase (".component");
                // seen is shared by all folders of one scan, so the first "Foo.vst3" wins over a
                // later one elsewhere. "foo_au" and "foo_vst3" are separate keys; sortAndDedupe
                // chooses between them afterwards.
                const auto key = base.toLowerCase() + (au ? "_au" : "_vst3");
                if (seen.contains (key))
                    continue;
                seen.add (key);
                PluginEntry e;
                e.name = base;
                e.file = child;
                e.format = au ? 1 : 0;
                readModuleInfo (e, remote);
                found.add (e);
            }
            else if (child.isDirectory())
                scanFolderForPlugins (child, depth + 1, seen, found, remote);
        }
    }

    void PluginScanner::runDeepScan()
    {
        // Waits for its turn, unlike loadCachedList, so the stop flag is checked again once the
        // mutex is held.
        const std::lock_guard<std::mutex> scan (scanMutex);
        if (stopFlag.load())
            return;
        startRemoteGuides();
        const auto remote = getRemoteGuides();
        juce::StringArray seen;
        Entries found;
        for (const auto& folder : getPluginScanFolders())
        {
            if (stopFlag.load())
                break;
            if (folder.isDirectory())
                scanFolderForPlugins (folder, 0, seen, found, remote);
        }
        // A stopped scan has seen just part of the folders, so it leaves the old list and the
        // cache file as they are.
        if (stopFlag.load())
            return;
        sortAndDedupe (found);
        {
            const std::lock_guard<std::recursive_mutex> lock (listMutex);
            // The list is replaced, not merged, so plug-ins removed from disk disappear. It is
            // copied because found is still needed for the cache file, which is written after the
            // lock is released.
            entries = found;
            deepResultsLoaded = true;
            listLoaded = true;
        }
        if (!stopFlag.load())
            saveScanResultsCache (found);
    }

    void PluginScanner::startDeepScan (std::function<void()> onFinished)
    {
        // Assigning to a std::thread that is still joinable ends the program, so the previous one
        // is joined first. If it is still scanning, the caller blocks here until it is done.
        if (deepScanThread.joinable())
            deepScanThread.join();
        // Set before the thread starts, so the scan counts as running as soon as this method
        // returns; it is cleared before the callback is posted.
        deepScanRunning.store (true);
        deepScanThread = std::thread (
            [this, onFinished = std::move (onFinished), alive = alive]
            {
                runDeepScan();
                deepScanRunning.store (false);
                // onFinished runs on the message thread. By then the scanner may be gone, so the
                // posted lambda holds its own copy of alive and does not touch this.
                juce::MessageManager::callAsync (
                    [onFinished, alive]
                    {
                        if (alive->load() && onFinished)
                            onFinished();
                    });
            });
    }
} // namespace quillotone
