// The quick scan: the synth list within moments, without walking the disk. For every instrument
// the built-in advice names it probes a few bundle names in each scan folder; the result is kept
// with a signature of the folders, so later starts read it back until a folder changes.
#include "hosting/PluginScanner.h"

#include "hosting/LoadBreadcrumbs.h"
#include "settings/AppSettings.h"

#include <juce_events/juce_events.h>

#include <condition_variable>
#include <filesystem>
#include <map>
#include <unordered_map>

namespace quillotone
{
    namespace
    {
        // First line of the cache file. A file that begins otherwise is ignored and rebuilt, so
        // this text must change whenever the field layout does.
        constexpr const char* magicLine = "QUILLOTONE_QUICK_V2";

        // One quick result per process, shared by every scanner in it (several plug-in instances
        // in one host); a scan that decides or probes holds it busy.
        struct QuickScanShared
        {
            // Guards the fields below and is held only briefly. While a scan runs, busy stands in
            // for it, and the other scanners sleep on changed.
            std::mutex mutex;
            std::condition_variable changed;
            bool busy = false, hasResult = false;
            juce::String signature;
            PluginScanner::Entries results;

            static QuickScanShared& get()
            {
                static auto* shared = new QuickScanShared(); // lives until the process ends
                return *shared;
            }
            // Called by the scanner that holds busy. Signature and list change together under the
            // mutex, so a reader cannot pair one scan's signature with another's entries.
            void publish (const juce::String& s, const PluginScanner::Entries& r)
            {
                const std::lock_guard<std::mutex> lock (mutex);
                signature = s;
                results = r;
                hasResult = true;
            }
        };

        // Ends the busy state on every way out of runQuickScan once it is set, early returns
        // included; otherwise the waiting scanners would sleep forever. The mutex is released
        // before the notification, so a woken thread can take it at once.
        struct BusyGuard
        {
            QuickScanShared& shared;
            ~BusyGuard()
            {
                {
                    const std::lock_guard<std::mutex> lock (shared.mutex);
                    shared.busy = false;
                }
                shared.changed.notify_all();
            }
        };

        // Names, paths and guide texts may hold "|" or line breaks, which separate the cache's
        // fields and rows; Base64 text has neither.
        juce::String toBase64 (const juce::String& text)
        {
            const auto utf8 = text.toStdString();
            return juce::Base64::toBase64 (utf8.data(), utf8.size());
        }

        // Undecodable text gives an empty string. For a path, that makes loadQuickScanCache skip
        // the row.
        juce::String fromBase64 (const juce::String& text)
        {
            juce::MemoryOutputStream out;
            if (!juce::Base64::convertFromBase64 (out, text))
                return {};
            return out.toUTF8();
        }
    } // namespace

    // Raises a letter at the start and after each space or hyphen and leaves the rest as it is:
    // "ab-cd 2e" becomes "Ab-Cd 2e". The digit uses up the word start, so the "e" after it stays
    // small.
    juce::String PluginScanner::titleCaseKey (const juce::String& key)
    {
        juce::String out;
        bool start = true;
        for (auto p = key.getCharPointer(); !p.isEmpty(); ++p)
        {
            const auto c = *p;
            out << juce::String::charToString (start && juce::CharacterFunctions::isLetter (c) ? juce::CharacterFunctions::toUpperCase (c) : c);
            start = c == ' ' || c == '-';
        }
        return out;
    }

    // One line per folder, in the order given, with its lower-cased path and its own modification
    // time. A folder that does not exist counts as time 0, so creating it later changes the
    // signature, as does reordering the folders.
    juce::String PluginScanner::makeQuickScanSignature (const juce::Array<juce::File>& folders)
    {
        juce::String s ("quick-v2");
        for (const auto& f : folders)
        {
            const juce::int64 written = f.exists() ? f.getLastModificationTime().toMilliseconds() : 0;
            s << "\n" << f.getFullPathName().toLowerCase() << "@" << juce::String (written);
        }
        return s;
    }

    juce::File PluginScanner::getQuickScanCachePath() { return getAppDataFolder().getChildFile ("quick_scan.cache"); }

    void PluginScanner::appendScanBreadcrumb (const juce::String& text) { appendTaggedBreadcrumb ("scan", text); }

    bool PluginScanner::saveQuickScanCache (const juce::String& signature, const Entries& list)
    {
        // The signature spans several lines, so it is encoded to fit on the file's second line.
        juce::StringArray lines {magicLine, toBase64 (signature)};
        // Each row has five fields: tier, name, path, guide text, format. An empty guide text
        // still leaves its separators in place, so the count stays five.
        for (const auto& e : list)
            lines.add (juce::String (e.tier) + "|" + toBase64 (e.name) + "|" + toBase64 (e.file.getFullPathName()) + "|"
                       + (e.guideText.isEmpty() ? juce::String() : toBase64 (e.guideText)) + "|" + (e.format == 1 ? "AU" : "VST3"));
        return replaceCacheFile (getQuickScanCachePath(), lines.joinIntoString ("\n") + "\n");
    }

    // Without checkSignature the list is accepted even if the folders have changed, which suits a
    // provisional display. out is assigned only on success, so a caller keeps its old value after
    // false.
    bool PluginScanner::loadQuickScanCache (const juce::String& signature, Entries& out, bool checkSignature) const
    {
        const auto cache = getQuickScanCachePath();
        if (cache.getFullPathName().isEmpty() || !cache.existsAsFile())
        {
            if (checkSignature)
                appendScanBreadcrumb ("no cache file yet");
            return false;
        }
        juce::StringArray lines;
        lines.addTokens (cache.loadFileAsString().replace ("\r\n", "\n"), "\n", {});
        if (lines.size() < 2 || lines[0] != magicLine)
        {
            appendScanBreadcrumb ("cache file unreadable / old format");
            return false;
        }
        if (checkSignature && lines[1] != toBase64 (signature))
        {
            appendScanBreadcrumb ("cache signature differs (a scan folder changed since it was written)");
            return false;
        }
        Entries taken;
        int dropped = 0;
        for (int i = 2; i < lines.size(); ++i)
        {
            juce::StringArray fields;
            fields.addTokens (lines[i], "|", {});
            // Also skips the empty row that the file's final line break produces.
            if (fields.size() < 5)
                continue;
            PluginEntry e;
            e.tier = fields[0].getIntValue();
            e.name = fromBase64 (fields[1]);
            const auto path = fromBase64 (fields[2]);
            e.guideText = fromBase64 (fields[3]);
            e.format = fields[4] == "AU" ? 1 : 0;
            if (path.isEmpty() || !juce::File::isAbsolutePath (path))
                continue;
            e.file = juce::File (path);
            // The signature covers the folders' own times only, so each path is checked as well,
            // and entries that are gone are left out.
            if (!e.file.exists())
            {
                ++dropped;
                continue;
            }
            taken.add (e);
        }
        // An empty result counts as a miss, so the caller goes on to a real scan.
        if (taken.isEmpty())
        {
            appendScanBreadcrumb ("cache listed no plugin that still exists");
            return false;
        }
        if (checkSignature && dropped > 0)
            appendScanBreadcrumb (juce::String (dropped) + " cached entries dropped: their files no longer exist");
        out = taken;
        return true;
    }

    // Tries the cheapest source first: another scanner's result in this process, then the cache
    // file, then the folders themselves. forced skips the first two. A stop request during the
    // folder passes leaves the shared result and the cache file as they were.
    void PluginScanner::runQuickScan (bool forced)
    {
        // A second scan on the same scanner returns at once instead of queueing.
        std::unique_lock<std::mutex> scan (scanMutex, std::try_to_lock);
        if (!scan.owns_lock() || stopFlag.load())
            return;
        // The scan adds to the list already present, and the file names in known keep it from
        // adding those plug-ins again.
        Entries working = getEntries();
        juce::StringArray known;
        for (const auto& e : working)
            known.add (e.file.getFileNameWithoutExtension().toLowerCase());
        startRemoteGuides();
        const auto folders = getPluginScanFolders();
        const auto signature = makeQuickScanSignature (folders);

        auto& shared = QuickScanShared::get();
        {
            std::unique_lock<std::mutex> lock (shared.mutex);
            // Waits out a scan by another scanner, whose result may then be usable as it is.
            shared.changed.wait (lock, [&shared] { return !shared.busy; });
            if (!forced && shared.hasResult && shared.signature == signature)
            {
                // Copied under the mutex and merged after the unlock, so neither the log write nor
                // the merge holds up other scanners.
                const auto copied = shared.results;
                lock.unlock();
                appendScanBreadcrumb ("another instance's quick results: " + juce::String (copied.size()) + " entries, no scan");
                mergeResults (copied);
                return;
            }
            shared.busy = true;
        }
        // Created only after busy is set and the block above has released the mutex, because its
        // destructor takes that mutex again.
        const BusyGuard guard {shared};

        Entries cached;
        if (!forced && loadQuickScanCache (signature, cached, true))
        {
            appendScanBreadcrumb ("cache hit (signature matches): " + juce::String (cached.size()) + " entries, no scan");
            shared.publish (signature, cached);
            mergeResults (cached);
            return;
        }
        appendScanBreadcrumb (forced ? "forced quick scan" : "cache miss - quick scan runs");
        // The signature no longer matches, so this list only fills the display until the scan
        // ends. It is not published as the shared result.
        if (!forced && loadQuickScanCache (signature, cached, false) && !cached.isEmpty())
        {
            appendScanBreadcrumb ("showing last session's list meanwhile: " + juce::String (cached.size()) + " entries");
            mergeResults (cached);
        }

        // Listing pass: each folder's direct children (hidden ones too), by lower-cased name, so a
        // probed name finds its bundle whatever the letter case on disk.
        // The directory walk takes each entry's kind from the listing itself (no stat per entry).
        struct Listed
        {
            juce::File file;
            bool folder = false;
        };
        using Listing = std::map<juce::String, Listed>;
        std::unordered_map<juce::String, Listing> listings; // by full path: hashed, paths share long prefixes
        // Reads a folder on first request and returns the stored listing afterwards, so the passes
        // below share one disk read per folder. The references handed out stay valid while more
        // folders are added, because unordered_map does not move its elements. A folder that
        // cannot be read is remembered as empty.
        const auto listingOf = [&listings] (const juce::File& dir) -> const Listing&
        {
            auto [it, fresh] = listings.try_emplace (dir.getFullPathName());
            if (!fresh)
                return it->second;
            std::error_code error;
            // The error_code forms end the walk on a failure instead of throwing out of the scan
            // thread.
            std::filesystem::directory_iterator walk (dir.getFullPathName().toStdString(),
                                                      std::filesystem::directory_options::skip_permission_denied, error);
            for (; !error && walk != std::filesystem::directory_iterator(); walk.increment (error))
            {
                std::error_code kindError;
                const bool folder = walk->is_directory (kindError);
                const auto path = juce::String (walk->path().string());
                // Where names differ only in letter case, the first one listed is kept. An entry
                // whose kind cannot be read counts as no folder.
                it->second.emplace (juce::File (path).getFileName().toLowerCase(), Listed {juce::File (path), folder && !kindError});
            }
            return it->second;
        };
        const auto probe = [&listingOf] (const juce::File& dir, const juce::String& name) -> juce::File
        {
            const auto& listing = listingOf (dir);
            const auto it = listing.find (name.toLowerCase());
            return it != listing.end() ? it->second.file : juce::File();
        };
        // subfolders[f] and nested[f] belong to folders[f], so every folder adds an element, even
        // an empty one.
        std::vector<juce::Array<juce::File>> subfolders;
        for (const auto& folder : folders)
        {
            if (stopFlag.load())
                return;
            juce::Array<juce::File> subs;
            for (const auto& [name, child] : listingOf (folder))
                if (child.folder)
                    subs.add (child.file);
            subfolders.push_back (subs);
        }
        // Every name one level into each subfolder, with the first subfolder (in listing order)
        // that holds it: one listing per subfolder instead of one probe per guide and subfolder.
        std::vector<std::map<juce::String, std::pair<int, juce::File>>> nested (subfolders.size());
        for (size_t f = 0; f < subfolders.size(); ++f)
            for (int i = 0; i < subfolders[f].size(); ++i)
            {
                if (stopFlag.load())
                    return;
                const auto& sub = subfolders[f].getReference (i);
                // A folder with this extension is itself a plug-in bundle, so its contents are not
                // candidates.
                if (sub.getFileExtension().equalsIgnoreCase (".vst3"))
                    continue;
                // try_emplace keeps the first entry and i only rises: a name found in subfolders 1
                // and 3 stays with 1.
                for (const auto& [name, child] : listingOf (sub))
                    nested[f].try_emplace (name, i, child.file);
            }

        // Probing pass over the advice in key order, instruments only.
        for (const auto& [key, guide] : builtInGuides)
        {
            if (guide.tier == 2)
                continue;
            const auto title = titleCaseKey (key);
            juce::File hit;
            juce::String base;
            bool inSubfolder = false;
            // Only the first find counts, so the order of the calls below sets the precedence.
            // base records the name that matched.
            const auto tryProbe = [&hit, &base] (const juce::File& found, const juce::String& probedName)
            {
                if (hit == juce::File() && found != juce::File())
                {
                    hit = found;
                    base = probedName;
                }
            };
            // Folders are tried in their given order, and the first one with a hit ends the
            // search.
            for (size_t f = 0; f < (size_t) folders.size() && hit == juce::File(); ++f)
            {
                if (stopFlag.load())
                    return;
                const auto& folder = folders.getReference ((int) f);
                if (!folder.isDirectory())
                    continue;
                tryProbe (probe (folder, title + ".vst3"), title);
                tryProbe (probe (folder, key + ".vst3"), key);
                // A folder named after the plug-in is tried before the general index. A hit here
                // leaves inSubfolder false, so the entry can still take the guide's display name.
                if (const auto inner = probe (folder, title); inner != juce::File() && inner.isDirectory())
                    tryProbe (probe (inner, title + ".vst3"), title);
                if (hit == juce::File())
                {
                    // The first subfolder holding either name; in it the title-cased name first.
                    const auto& index = nested[f];
                    const auto byTitle = index.find ((title + ".vst3").toLowerCase());
                    const auto byKey = index.find ((key + ".vst3").toLowerCase());
                    const bool titleFirst = byTitle != index.end() && (byKey == index.end() || byTitle->second.first <= byKey->second.first);
                    if (titleFirst)
                        tryProbe (byTitle->second.second, title);
                    else if (byKey != index.end())
                        tryProbe (byKey->second.second, key);
                    // Set only for hits from the index; such an entry is named after base rather
                    // than the guide's display name.
                    inSubfolder = hit != juce::File();
                }
            }
            if (hit == juce::File())
                continue;
            // Skips a plug-in that was listed before the scan or added for an earlier guide.
            if (known.contains (base.toLowerCase()))
                continue;
            known.add (base.toLowerCase());
            PluginEntry e;
            e.name = !inSubfolder && guide.displayName.isNotEmpty() ? guide.displayName : base;
            e.file = hit;
            e.tier = guide.tier;
            e.guideText = guide.text;
            e.format = 0;
            working.add (e);
        }
        // Nothing has been published or saved yet, so a stopped scan cannot leave a partial list
        // behind under a matching signature.
        if (stopFlag.load())
        {
            appendScanBreadcrumb ("quick scan ABORTED before it could save");
            return;
        }
        // Done before the list is handed on, so the shared result, the cache file and this
        // scanner's entries all get the same order.
        sortAndDedupe (working);
        // Comes before the guard ends the busy state, so the scanners waiting for it wake up to a
        // finished result. It does not depend on the cache file being written.
        shared.publish (signature, working);
        const bool saved = saveQuickScanCache (signature, working);
        appendScanBreadcrumb ("quick scan done: " + juce::String (working.size()) + " entries, cache "
                              + (saved ? juce::String ("saved") : juce::String ("NOT SAVED (write failed) - the list will be rebuilt next time"))
                              + " -> " + getQuickScanCachePath().getFullPathName());
        const std::lock_guard<std::recursive_mutex> lock (listMutex);
        entries = working;
        listLoaded = true;
    }

    void PluginScanner::startQuickScan (bool forced, std::function<void()> onFinished)
    {
        // A request during a running scan is dropped, and its onFinished is not called.
        if (quickScanRunning.load())
            return;
        // The earlier scan has ended, but its thread still has to be joined: assigning to a
        // joinable std::thread terminates the program.
        if (quickScanThread.joinable())
            quickScanThread.join();
        // Set before the thread starts; set afterwards, it could overwrite the false of a scan
        // that had already finished and block later ones.
        quickScanRunning.store (true);
        quickScanThread = std::thread (
            [this, forced, onFinished = std::move (onFinished), alive = alive]
            {
                runQuickScan (forced);
                quickScanRunning.store (false);
                // Posted after every scan, even one that returned early. The lambda holds its own
                // copies of onFinished and the alive flag and does not use this, so it can run
                // after the scanner is gone and then does nothing once the flag is false.
                juce::MessageManager::callAsync (
                    [onFinished, alive]
                    {
                        if (alive->load() && onFinished)
                            onFinished();
                    });
            });
    }
} // namespace quillotone
