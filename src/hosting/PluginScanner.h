#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace quillotone
{
    // The display form of a setup text: downloaded step lists are joined by U+001F, shown as "; "
    // (trailing separators dropped); a built-in text comes back unchanged.
    juce::String formatGuideSteps (const juce::String& text);

    // The installed plug-ins the synth menus list: one sorted, de-duplicated list of bundles, each
    // with its column (tier) and its MPE setup text. A deep scan walks the scan folders and keeps
    // its result in "scan_results.cache", which later starts load instead of walking the disk.
    // Plug-in binaries are never loaded here: a bundle is classified from its guide or its
    // "moduleinfo.json".
    class PluginScanner
    {
    public:
        // Tiers: 0 MPE works, 1 plays but MPE is missing or partial, 2 not an instrument, 3 unrated.
        struct PluginEntry
        {
            juce::String name;
            juce::File file;
            int tier = 3;
            juce::String guideText;
            int format = 0; // 0 VST3, 1 AU (".component")
        };
        using Entries = juce::Array<PluginEntry>;

        struct Guide
        {
            int tier = 3;
            juce::String text;
            juce::String displayName;
        };
        using GuideMap = std::map<juce::String, Guide>; // by lower-cased name

        // Shared with the guide download, which may outlive its view of the scanner: the owner is
        // cleared by the destructor, and the download in flight is reachable to be cancelled.
        struct AsyncCallbackState
        {
            std::mutex mutex;
            PluginScanner* owner = nullptr;
            juce::WebInputStream* activeDownload = nullptr;
        };

        PluginScanner();
        ~PluginScanner();
        PluginScanner (const PluginScanner&) = delete;
        PluginScanner& operator= (const PluginScanner&) = delete;

        bool hasResults() const;
        bool hasDeepScanResults() const;
        Entries getEntries() const;
        Entries getEntriesForTier (int tier) const;
        // Told on the message thread when downloaded guides changed the list.
        void setListListener (std::function<void()> listener);
        // Adds entries (guides applied again, sorted, de-duplicated); tells no listener.
        void mergeResults (const Entries& found);
        // Guards the list; recursive, so a holder may call the readers above.
        std::recursive_mutex& getListMutex() const noexcept { return listMutex; }

        // Fills the list from "scan_results.cache" without waiting for a running scan; false when
        // a scan runs, the cache is missing or lists nothing.
        bool loadCachedList();
        // Walks every scan folder (five levels), classifies each bundle, replaces the list and
        // saves the cache. Waits for a running scan first; a scanner being destroyed stops it.
        void runDeepScan();
        // runDeepScan on the scanner's thread (after the previous one ended); onFinished is posted
        // to the message thread afterwards, also when the scan stopped early.
        void startDeepScan (std::function<void()> onFinished);
        bool isDeepScanRunning() const noexcept { return deepScanRunning.load(); }

        // The quick scan (PluginQuickScan.cpp): no walk of the folders, only a few probed names per
        // guide of the built-in advice in each scan folder, kept in "quick_scan.cache" with the
        // folders' signature; one result shared by every scanner of the process. Returns at once
        // while another scan of this scanner runs.
        void runQuickScan (bool forced);
        // runQuickScan on the scanner's quick-scan thread; onFinished is posted to the message
        // thread afterwards.
        void startQuickScan (bool forced, std::function<void()> onFinished);
        bool isQuickScanRunning() const noexcept { return quickScanRunning.load(); }
        static juce::String makeQuickScanSignature (const juce::Array<juce::File>& folders);
        static juce::File getQuickScanCachePath();
        bool loadQuickScanCache (const juce::String& signature, Entries& out, bool checkSignature) const;
        static bool saveQuickScanCache (const juce::String& signature, const Entries& list);
        // "HH:MM:SS  [scan] " + text + CR LF in the plug-in breadcrumb log.
        static void appendScanBreadcrumb (const juce::String& text);
        // The guide key with a capital at the start and after every blank or hyphen.
        static juce::String titleCaseKey (const juce::String& key);

        // Sorted by name ignoring case; one row per lower-cased, trimmed name: VST3 over AU, then
        // the lower tier, else the first.
        static void sortAndDedupe (Entries& entries);
        // The exact key, else the longest key the name starts with, else the longest key that
        // starts with the name (first in key order on equal length).
        static const Guide* findGuide (const GuideMap& table, const juce::String& key);
        // The entry's tier and text from its guide (downloaded over built-in); false without one.
        bool applyGuide (PluginEntry& entry, const GuideMap& remote) const;
        void applyGuidesToEntries (Entries& entries) const;
        // A deep-scan entry's classification: its guide, else an effect by its module information
        // or the effect cache, else unrated.
        void readModuleInfo (PluginEntry& entry, const GuideMap& remote) const;

        // The built-in advice (BuiltInGuides.cpp) and the user's column choices ("synthTierOverrides");
        // filled once, by the constructor.
        void fillBuiltInGuides();
        // The user's column for the entry (exact lower-cased, trimmed name): tier 1 for a non-zero
        // choice, else 0; an empty guide text says the user set it. False when none applies.
        static bool applyColumnOverride (PluginEntry& entry, const std::map<juce::String, int>& overrides);
        void setColumnOverrides (std::map<juce::String, int> overrides);
        // The setup text of a row the user moved to a column of their choosing.
        static constexpr const char* userColumnText = "Column set by you (right-click to change)";
        // Classifies the listed entries again (after the column choices changed).
        void reapplyGuides();
        GuideMap getBuiltInGuides() const { return builtInGuides; }
        GuideMap getRemoteGuides() const;
        void setBuiltInGuides (GuideMap guides) { builtInGuides = std::move (guides); }

        // Downloaded guides (RemoteGuides.cpp). The guide file: an array of entries, or an object
        // whose "entries" is one; false only when no such array is found.
        static bool parseSynthGuides (const juce::String& jsonText, GuideMap& guides);
        // The last download that parsed, "synth_guides_remote.json" in the app-data folder.
        static juce::File remoteGuidesFile();
        // Only https, or plain http to this machine's loopback address (a server a test starts).
        static bool isAcceptedGuidesAddress (const juce::String& address);
        static constexpr int maxGuideDownloadBytes = 4 * 1024 * 1024;
        // First call only: reads the kept copy, then downloads from guidesAddress in the background.
        void startRemoteGuides();
        // From the download's start until its thread has done (delivery posted or given up).
        bool isRemoteGuideDownloadRunning() const noexcept { return remoteGuideRunning.load(); }
        // Copied from the setting "synthGuidesUrl" at construction; empty means no download.
        juce::String guidesAddress;

        // The default VST3 folders, then the setting "customScanPaths"; tests put their own here.
        std::function<juce::Array<juce::File>()> scanFolders;
        juce::Array<juce::File> getPluginScanFolders() const;
        static juce::File getScanResultsCachePath();
        static juce::File getEffectCachePath();
        static bool saveScanResultsCache (const Entries& entries);
        // Replaces the file whole through a temporary beside it (CR LF line ends).
        static bool replaceCacheFile (const juce::File& target, const juce::String& text);

    private:
        static void fetchSynthGuides (PluginScanner* scanner, std::shared_ptr<AsyncCallbackState> state, juce::String address);
        static void deliverRemoteGuides (const std::shared_ptr<AsyncCallbackState>& state, GuideMap guides);
        void scanFolderForPlugins (const juce::File& folder, int depth, juce::StringArray& seen, Entries& found,
                                   const GuideMap& remote) const;

        std::atomic<bool> stopFlag{false};
        std::atomic<bool> deepScanRunning{false};
        std::thread deepScanThread, quickScanThread;
        std::atomic<bool> quickScanRunning{false};
        std::atomic<bool> remoteGuidesRequested{false}, remoteGuideRunning{false};
        std::thread remoteGuideThread;
        std::shared_ptr<AsyncCallbackState> asyncState = std::make_shared<AsyncCallbackState>();
        std::mutex scanMutex;
        mutable std::recursive_mutex listMutex;
        Entries entries;
        std::function<void()> listListener;
        bool deepResultsLoaded = false;
        bool listLoaded = false;
        GuideMap builtInGuides, remoteGuides;
        std::map<juce::String, int> columnOverrides;
        // Late completion messages find no owner once this is cleared.
        std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);
    };
} // namespace quillotone
