// The plug-in scanner: one row per name, the walk of the scan folders and its classification, the
// results cache, and the guide lookup. Bundles are empty folders in the test's temp folder.
#include "hosting/LoadBreadcrumbs.h"
#include "hosting/PluginScanner.h"
#include "settings/AppSettings.h"

#include "support/MessagePump.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <condition_variable>

using namespace quillotone;
using Entry = PluginScanner::PluginEntry;

namespace
{
    // An empty path text gives a default juce::File, so an entry that doesn't care about its
    // bundle names no file at all.
    Entry entry (const char* name, int tier, int format = 0, const char* file = "")
    {
        Entry e;
        e.name = name;
        e.tier = tier;
        e.format = format;
        e.file = juce::String (file).isEmpty() ? juce::File() : juce::File (file);
        return e;
    }

    // Renders each row as name/tier/format, so one comparison checks order, spelling, tier and
    // format together. Format 1 is AU; any other value prints as VST3. The bundle path and the
    // guide text are not in the result and need checks of their own.
    juce::StringArray names (const PluginScanner::Entries& list)
    {
        juce::StringArray out;
        for (const auto& e : list)
            out.add (e.name + "/" + juce::String (e.tier) + "/" + (e.format == 1 ? "AU" : "VST3"));
        return out;
    }

    // Creates the bundle as a folder with a binary folder but no binary in it, so nothing here can
    // be loaded. The relative path may contain subfolders, which are created on the way. A
    // moduleinfo.json is written only for non-empty text.
    juce::File makeBundle (const juce::File& folder, const juce::String& relative, const juce::String& moduleInfo = {})
    {
        const auto bundle = folder.getChildFile (relative);
        bundle.getChildFile ("Contents/x86_64-linux").createDirectory();
        if (moduleInfo.isNotEmpty())
        {
            bundle.getChildFile ("Contents/Resources").createDirectory();
            bundle.getChildFile ("Contents/Resources/moduleinfo.json").replaceWithText (moduleInfo);
        }
        return bundle;
    }

    // The scanner is a fresh member for each test, while the results cache has one fixed path that
    // all scanners share. State left on disk therefore has to be cleared in SetUp.
    struct ScannerTest : ::testing::Test
    {
        juce::File root {juce::String (testenv::makeTempSubfolder ("scan").string())};
        PluginScanner scanner;
        void SetUp() override
        {
            // Without this, a cache saved by an earlier test would be found by the tests that
            // expect none or that write their own.
            PluginScanner::getScanResultsCachePath().deleteFile();
            // The walk's own classification, without the program's advice for other makers' names.
            scanner.setBuiltInGuides ({});
            // The folder "missing" is never created, so each scan also has to cope with a scan
            // folder that isn't there. The folder "a" exists only once a test puts something into
            // it.
            scanner.scanFolders = [this] { return juce::Array<juce::File> {root.getChildFile ("a"), root.getChildFile ("missing")}; };
        }
    };
} // namespace

// Names count as equal after trimming and without regard to case. Among equal names the format
// decides first, then the lower tier, then the earlier position.
TEST (PluginScannerList, OneRowPerNameSortedIgnoringCase)
{
    struct Case
    {
        const char* what;
        PluginScanner::Entries in;
        juce::StringArray out;
    };
    // In the first case "Foo " is an AU with the better tier 1, yet "foo" wins with tier 3 because
    // VST3 outranks AU before tiers are compared. In the third case the paths don't show in the
    // result; the capital S tells which of the two rows stayed.
    const Case cases[] = {
        {"VST3 over AU, at the first one's place", {entry ("zeta", 3), entry ("Foo ", 1, 1), entry ("foo", 3, 0)}, {"foo/3/VST3", "zeta/3/VST3"}},
        {"the lower tier among equal formats", {entry ("Bar", 1), entry ("bar", 0), entry ("Alpha", 3)}, {"Alpha/3/VST3", "bar/0/VST3"}},
        {"on equal tiers the first stays", {entry ("Same", 2, 0, "/one"), entry ("same", 2, 0, "/two")}, {"Same/2/VST3"}},
        {"AU never replaces VST3", {entry ("Q", 3, 0), entry ("q", 0, 1)}, {"Q/3/VST3"}},
    };
    for (const auto& c : cases)
    {
        // sortAndDedupe changes the list in place and the table is const, so each case works on a
        // copy.
        auto list = c.in;
        PluginScanner::sortAndDedupe (list);
        EXPECT_EQ (names (list), c.out) << c.what;
    }
}

// The lookup tries three steps in order: the exact key, the longest table key that the name starts
// with, and the longest table key that itself starts with the name.
TEST (PluginScannerGuides, ExactThenLongestPrefixThenLongestExtension)
{
    const PluginScanner::GuideMap table = {
        {"serum", {0, "serum", {}}}, {"serum2", {0, "serum2", {}}}, {"omnisphere 2", {1, "o2", {}}}, {"omnisphere 3", {1, "o3", {}}},
    };
    struct Case
    {
        const char* key;
        const char* found; // null: none
    };
    // For "serum2 fx edition" both "serum" and "serum2" are prefixes, and the six-letter one wins.
    // "omni" is a prefix of two keys of equal length, and the tie goes to "omnisphere 2". "zebra"
    // matches in no direction and gives null.
    const Case cases[] = {
        {"serum2", "serum2"},
        {"serum2 fx edition", "serum2"},
        {"serum x", "serum"},
        {"omni", "o2"},
        {"zebra", nullptr},
    };
    for (const auto& c : cases)
    {
        const auto* g = PluginScanner::findGuide (table, c.key);
        if (c.found == nullptr)
            EXPECT_EQ (g, nullptr) << c.key;
        else
        {
            ASSERT_NE (g, nullptr) << c.key;
            EXPECT_EQ (g->text, juce::String (c.found)) << c.key;
        }
    }

    // The second half covers how two tables combine: the scanner's built-in one and the remote one
    // handed to applyGuide. Tier and text fall back separately, tier 3 counting as unrated and a
    // text of blanks as no text.
    PluginScanner scanner;
    scanner.setBuiltInGuides ({{"vital", {0, "Turn on MPE in Vital", {}}}});
    Entry e = entry ("Vital", 3);
    EXPECT_TRUE (scanner.applyGuide (e, {{"vital", {3, "   ", {}}}}));
    EXPECT_EQ (e.tier, 0) << "a remote unrated guide takes the built-in tier";
    EXPECT_EQ (e.guideText, juce::String ("Turn on MPE in Vital")) << "a blank remote text gives the built-in steps";
    Entry unknown = entry ("Zebra", 1);
    unknown.guideText = "kept";
    // With no guide in either table the call returns false and must leave the entry's own tier and
    // text alone.
    EXPECT_FALSE (scanner.applyGuide (unknown, {}));
    EXPECT_EQ (unknown.tier, 1);
    EXPECT_EQ (unknown.guideText, juce::String ("kept"));
}

TEST_F (ScannerTest, TheDeepScanWalksFiveLevelsClassifiesAndSavesItsCache)
{
    const auto a = root.getChildFile ("a");
    makeBundle (a, "Top Synth.vst3");
    makeBundle (a, "1/2/3/4/Deep Five.vst3"); // five levels below the scan folder
    makeBundle (a, "1/2/3/4/5/Too Deep.vst3"); // six
    // A bundle of this name is left out of the list: the expected rows below have none for it.
    makeBundle (a, "quillotone.vst3");
    // The VST3 and the AU share the name Twin, so the one-row rule leaves a single row, the VST3.
    makeBundle (a, "Twin.vst3");
    makeBundle (a, "sub/Twin.component");
    makeBundle (a, "Top Synth.vst3/Contents/Inside.vst3"); // a bundle is never entered
    // The subcategories sit inside a Classes array here. "Fx" without "Instrument" makes the entry
    // an effect, tier 2, with the text "Effect plugin".
    makeBundle (a, "Echo.vst3", R"({"Classes": [{"Sub Categories": ["Fx", "Delay"]}]})");
    // "Instrument" outweighs "Fx", so a plug-in that names both stays in tier 3 with the unrated
    // instruments.
    makeBundle (a, "Both.vst3", R"({"Sub Categories": ["Fx", "Instrument"]})");
    makeBundle (a, "Keys.vst3", R"({"Sub Categories": ["Instrument", "Synth"]})");

    // Has to come before the scan, because the scan writes the cache file.
    EXPECT_FALSE (scanner.loadCachedList()) << "no cache yet";
    EXPECT_FALSE (scanner.hasResults());
    // Runs on the calling thread and returns with the list filled and the cache saved, so the
    // checks can follow without pumping messages.
    scanner.runDeepScan();
    const juce::StringArray expected {"Both/3/VST3", "Deep Five/3/VST3", "Echo/2/VST3", "Keys/3/VST3", "Top Synth/3/VST3", "Twin/3/VST3"};
    EXPECT_EQ (names (scanner.getEntries()).joinIntoString (","), expected.joinIntoString (","));
    EXPECT_TRUE (scanner.hasDeepScanResults());
    EXPECT_EQ (scanner.getEntriesForTier (2).size(), 1);
    EXPECT_EQ (scanner.getEntriesForTier (2)[0].guideText, juce::String ("Effect plugin"));
    EXPECT_EQ (scanner.getEntriesForTier (0).size(), 0);

    const auto cache = PluginScanner::getScanResultsCachePath();
    ASSERT_TRUE (cache.existsAsFile());
    // A cache line is tier, name, full path, guide text and format, separated by bars and ended
    // with CR LF.
    EXPECT_TRUE (cache.loadFileAsString().contains ("2|Echo|" + a.getChildFile ("Echo.vst3").getFullPathName() + "|Effect plugin|VST3\r\n"));

    // A second scanner stands for the next start of the program: it has walked nothing and knows
    // only what the file holds. Its built-in table is emptied like the fixture's, so both lists
    // rest on the same guides.
    PluginScanner later;
    later.setBuiltInGuides ({});
    EXPECT_FALSE (later.hasDeepScanResults());
    ASSERT_TRUE (later.loadCachedList());
    EXPECT_EQ (names (later.getEntries()), names (scanner.getEntries()));
    EXPECT_EQ (later.getEntries()[0].file, a.getChildFile ("Both.vst3"));
    // The flag turns true through loading alone, so it tells that full scan results are present,
    // not that this scanner did the walk.
    EXPECT_TRUE (later.hasDeepScanResults());
}

// Three fields are enough for a row: the guide text is then empty and the format VST3. Blank lines
// and lines with two fields are skipped without spoiling their neighbours.
TEST_F (ScannerTest, TheCacheReadsShortLinesAndIgnoresBrokenOnes)
{
    const auto cache = PluginScanner::getScanResultsCachePath();
    // No scan has run in this test, so the cache's folder may not exist yet.
    cache.getParentDirectory().createDirectory();
    cache.replaceWithText ("3|Short|/p/Short.vst3\r\nbroken|line\r\n\r\n0|Ready|/p/Ready.vst3|MPE ready|VST3\r\n1|Mac|/p/Mac.component||AU\r\n");
    ASSERT_TRUE (scanner.loadCachedList());
    const auto list = scanner.getEntries();
    // The file lists Short, Ready, Mac; the loaded list is sorted, which is why Ready is at index
    // 1 and Short at index 2 below.
    EXPECT_EQ (names (list), (juce::StringArray {"Mac/1/AU", "Ready/0/VST3", "Short/3/VST3"}));
    EXPECT_TRUE (list[2].guideText.isEmpty());
    EXPECT_EQ (list[1].guideText, juce::String ("MPE ready"));

    // A file without one usable line counts as no cache: the load returns false and the scanner
    // stays without results.
    cache.replaceWithText ("nothing|here\r\n");
    PluginScanner empty;
    EXPECT_FALSE (empty.loadCachedList());
    EXPECT_FALSE (empty.hasResults());
}

// The scan is held inside its scanFolders callback, which runs on the scan's own thread, so the
// test can look at the scanner at a moment when the walk is certainly under way.
TEST_F (ScannerTest, LoadingTheCacheDuringADeepScanChangesNothing)
{
    // A loadable cache has to exist; otherwise the false from loadCachedList below would prove
    // only that there was no file.
    PluginScanner::saveScanResultsCache ({entry ("Cached", 0, 0, "/p/Cached.vst3")});
    std::mutex m;
    std::condition_variable cv;
    bool walking = false, release = false;
    scanner.scanFolders = [&]
    {
        std::unique_lock<std::mutex> lock (m);
        walking = true;
        cv.notify_all();
        // The wait gives up the mutex, which lets the test thread see "walking" and later set
        // "release". The predicate covers spurious wake-ups.
        cv.wait (lock, [&] { return release; });
        return juce::Array<juce::File>();
    };
    bool finished = false;
    scanner.startDeepScan ([&] { finished = true; });
    {
        // Waiting with a predicate also works when the scan thread set "walking" and notified
        // before this thread got here.
        std::unique_lock<std::mutex> lock (m);
        ASSERT_TRUE (cv.wait_for (lock, std::chrono::seconds (10), [&] { return walking; }));
    }
    EXPECT_TRUE (scanner.isDeepScanRunning());
    EXPECT_FALSE (scanner.loadCachedList());
    EXPECT_FALSE (scanner.hasResults());
    {
        // Set under the mutex, so the change can't fall between the scan thread's test of the
        // predicate and its going to sleep, where the notification would be lost.
        const std::lock_guard<std::mutex> lock (m);
        release = true;
    }
    cv.notify_all();
    EXPECT_TRUE (testenv::pumpUntil ([&] { return finished; }, 10000)) << "the completion reaches the message thread";
    // A walk over no folders still counts as a finished deep scan. Having deep scan results and
    // having rows are therefore two different questions.
    EXPECT_TRUE (scanner.hasDeepScanResults());
    EXPECT_FALSE (scanner.hasResults()) << "the walk found nothing and replaced the list";
}

// Merging gives the new rows their guides and then applies the one-row rule to old and new rows
// together. Vital goes from tier 3 to 0 through its guide, and the AU "vital" of the second call
// doesn't displace the VST3.
TEST_F (ScannerTest, MergedResultsJoinTheListWithTheirGuides)
{
    scanner.setBuiltInGuides ({{"vital", {0, "MPE on", {}}}});
    scanner.mergeResults ({entry ("Zed", 3), entry ("Vital", 3)});
    scanner.mergeResults ({entry ("vital", 3, 1)});
    EXPECT_EQ (names (scanner.getEntries()), (juce::StringArray {"Vital/0/VST3", "Zed/3/VST3"}));
    // Merged rows don't count as a deep scan, even though the list now has content.
    EXPECT_FALSE (scanner.hasDeepScanResults());
}

TEST (BuiltInGuides, TheTableHoldsEveryColumnAndFindsNamesAsThePluginsGiveThem)
{
    PluginScanner scanner;
    const auto table = scanner.getBuiltInGuides();
    int perTier[4] = {};
    int named = 0;
    for (const auto& [key, guide] : table)
    {
        // Stops the test before a tier outside 0 to 3 could index past the end of perTier.
        ASSERT_TRUE (juce::isPositiveAndBelow (guide.tier, 4)) << key;
        ++perTier[guide.tier];
        EXPECT_EQ (key, key.toLowerCase().trim()) << "keys are the lower-cased names";
        named += guide.displayName.isNotEmpty() ? 1 : 0;
    }
    // The four counts below add up to this total: 108 + 98 + 33 + 8 = 247. Adding a guide changes
    // the total and one count; moving a guide to another tier changes two counts and leaves the
    // total.
    EXPECT_EQ (table.size(), 247u);
    EXPECT_EQ (perTier[0], 108);
    EXPECT_EQ (perTier[1], 98);
    EXPECT_EQ (perTier[2], 33);
    EXPECT_EQ (perTier[3], 8);
    EXPECT_EQ (named, 1);
    EXPECT_EQ (table.at ("synplant").displayName, "Synplant 2");

    struct Case
    {
        const char* name;
        int tier;
        const char* steps; // null: not checked
    };
    // The names are given with capitals and, for Serum 2, with surrounding blanks, while the keys
    // are lower-cased and trimmed, so applyGuide has to normalise the name first. Nexus has a
    // guide with tier 3 and no text: the call still returns true.
    const Case cases[] = {
        {"  Serum 2  ", 0, "Menu > MPE Enabled - ticked, Menu > MPE bend range: 48 (match the MPE pill), Make it the default: Global settings > MPE > tick 'MPE enabled by default'"},
        {"Ultra Analog VA-3", 1, "No MPE support -- basic MIDI only"}, // the longest key the name starts with
        {"Vital", 0, "Advanced Tab > MPE Enabled (bottom-left checkbox), Voices: 16+, Pitch Bend Range: 48"},
        {"Xfer Cthulhu", 2, "MIDI chord/arp generator -- not a synth"},
        {"Nexus", 3, ""},
        {"Kontakt 8", 1, "No native MPE  --  requires multi-channel routing, library must support per-channel pitch bend"},
        {"FabFilter Pro-Q 3", 2, "Effect plugin"},
    };
    for (const auto& c : cases)
    {
        // Each entry starts unrated, so a result of 0, 1 or 2 must have come from the guide.
        Entry e = entry (c.name, 3);
        EXPECT_TRUE (scanner.applyGuide (e, {})) << c.name;
        EXPECT_EQ (e.tier, c.tier) << c.name;
        if (c.steps != nullptr)
        {
            EXPECT_EQ (e.guideText, juce::String (c.steps)) << c.name;
        }
    }
}

// A user's choice is looked up by the exact lower-cased name, without the prefix steps that
// findGuide has. It replaces the tier and touches the text only when the guide left it empty.
TEST (BuiltInGuides, TheUsersColumnChoiceWinsForTheTierOnlyAndMatchesExactly)
{
    PluginScanner scanner;
    scanner.setColumnOverrides ({{"nexus", 0}, {"ozone", 1}, {"serum", 1}});
    PluginScanner::Entries list;
    list.add (entry ("Nexus", 3));
    list.add (entry ("Ozone", 3));
    list.add (entry ("Serum 2", 3));
    // Works in place and keeps the order, so the indexes below follow the order of the add calls.
    scanner.applyGuidesToEntries (list);
    EXPECT_EQ (list[0].tier, 0);
    EXPECT_EQ (list[0].guideText, juce::String ("Column set by you (right-click to change)")) << "an empty text says who chose";
    EXPECT_EQ (list[1].tier, 1);
    EXPECT_EQ (list[1].guideText, juce::String ("Effect plugin")) << "a guide's text is kept";
    EXPECT_EQ (list[2].tier, 0) << "the choice for \"serum\" is not one for \"Serum 2\"";
}

//==================================================================================================
namespace
{
    // Adds the quick scan's own cache and its log lines to the fixture. Which branch a quick scan
    // took can be told from those "[scan]" lines, so tests clear the log just before the call they
    // examine.
    struct QuickScanTest : ScannerTest
    {
        void SetUp() override
        {
            // Must come first: the base class empties the built-in table, which would undo the
            // small table set below.
            ScannerTest::SetUp();
            PluginScanner::getQuickScanCachePath().deleteFile();
            getLoadBreadcrumbsFile().deleteFile();
            // This table decides what the quick scan probes for. It covers a two-word key, an
            // effect in tier 2, a guide with a display name and a key with a hyphen.
            scanner.setBuiltInGuides ({{"surge xt", {0, "Surge steps", {}}},
                                       {"vital", {0, "Vital steps", {}}},
                                       {"ozone", {2, "Effect plugin", {}}},
                                       {"synplant", {0, "Synplant steps", "Synplant 2"}},
                                       {"repro-1", {0, "Repro steps", {}}}});
        }
        // Keeps the log lines with the scan mark and cuts off all that precedes the text, so lines
        // can be compared whole.
        static juce::StringArray scanLines()
        {
            juce::StringArray lines, out;
            lines.addLines (getLoadBreadcrumbsFile().loadFileAsString());
            for (const auto& l : lines)
                if (l.contains ("  [scan] "))
                    out.add (l.fromFirstOccurrenceOf ("  [scan] ", false, false));
            return out;
        }
        // Shows the file name and guide text as well, so it is visible which bundle on disk a
        // probed name led to.
        static juce::StringArray namesAndFiles (const PluginScanner::Entries& list)
        {
            juce::StringArray out;
            for (const auto& e : list)
                out.add (e.name + "/" + juce::String (e.tier) + "/" + e.file.getFileName() + "/" + e.guideText);
            return out;
        }
    };
} // namespace

TEST_F (QuickScanTest, ProbesTheAdvisedNamesAndKeepsTheResultForTheNextStart)
{
    const auto a = root.getChildFile ("a");
    makeBundle (a, "Surge XT.vst3");           // the disk's letter case differs from the probe's
    makeBundle (a, "Vendor/vital.vst3");       // one subfolder down
    makeBundle (a, "Ozone.vst3");              // an effect: never probed
    makeBundle (a, "Synplant.vst3");           // listed under its display name
    makeBundle (a, "Repro-1/Repro-1.vst3");    // in a folder of its own name
    makeBundle (a, "Deep/er/Unlisted.vst3");   // nothing walks down to it

    // False allows a cached result. None exists yet, so the scan reports the missing file, then
    // the miss, and then probes.
    scanner.runQuickScan (false);
    // The listed names come from the guide keys, not from the disk: "surge xt" becomes "Surge Xt"
    // although the bundle is called "Surge XT.vst3". Synplant shows its display name instead.
    const juce::StringArray expected {"Repro-1/0/Repro-1.vst3/Repro steps", "Surge Xt/0/Surge XT.vst3/Surge steps",
                                      "Synplant 2/0/Synplant.vst3/Synplant steps", "Vital/0/vital.vst3/Vital steps"};
    EXPECT_EQ (namesAndFiles (scanner.getEntries()).joinIntoString (","), expected.joinIntoString (","));
    const auto lines = scanLines();
    ASSERT_EQ (lines.size(), 3) << lines.joinIntoString ("\n");
    EXPECT_EQ (lines[0], "no cache file yet");
    EXPECT_EQ (lines[1], "cache miss - quick scan runs");
    EXPECT_TRUE (lines[2].startsWith ("quick scan done: 4 entries, cache saved -> ")) << lines[2];
    const auto cacheText = PluginScanner::getQuickScanCachePath().loadFileAsString();
    EXPECT_TRUE (cacheText.startsWith ("QUILLOTONE_QUICK_V2\r\n"));
    EXPECT_TRUE (cacheText.endsWith ("|VST3\r\n"));

    // A forced scan of another scanner probes again even with the same folders.
    PluginScanner forcedScanner;
    forcedScanner.scanFolders = scanner.scanFolders;
    forcedScanner.setBuiltInGuides (scanner.getBuiltInGuides());
    getLoadBreadcrumbsFile().deleteFile();
    forcedScanner.runQuickScan (true);
    EXPECT_EQ (scanLines()[0], "forced quick scan");
    EXPECT_EQ (namesAndFiles (forcedScanner.getEntries()).joinIntoString (","), expected.joinIntoString (","));

    // The cache read back with its signature: the list without probing; a bundle gone is dropped.
    a.getChildFile ("Vendor/vital.vst3").deleteRecursively();
    PluginScanner::Entries back;
    getLoadBreadcrumbsFile().deleteFile();
    // The deleted bundle lay in the subfolder Vendor, so the modification time of "a" itself did
    // not change and the signature still matches the saved one. Deleting a bundle directly in "a"
    // would have made the cache stale as a whole.
    const auto signature = PluginScanner::makeQuickScanSignature (scanner.getPluginScanFolders());
    ASSERT_TRUE (scanner.loadQuickScanCache (signature, back, true));
    EXPECT_EQ (back.size(), 3);
    EXPECT_EQ (scanLines(), juce::StringArray ({"1 cached entries dropped: their files no longer exist"}));
    EXPECT_FALSE (scanner.loadQuickScanCache (signature + "x", back, true)) << "another folder signature";
    EXPECT_EQ (scanLines().strings.getLast(), "cache signature differs (a scan folder changed since it was written)");
}

// The signature is a version line, then each folder's lower-cased path, an @ and its modification
// time. A cache is usable only for the signature it was written with.
TEST_F (QuickScanTest, AForeignCacheIsUnreadableAndAFolderChangeChangesTheSignature)
{
    const auto a = root.getChildFile ("a");
    a.createDirectory();
    const auto before = PluginScanner::makeQuickScanSignature ({a, root.getChildFile ("missing")});
    EXPECT_TRUE (before.startsWith ("quick-v2\n" + a.getFullPathName().toLowerCase() + "@"));
    EXPECT_TRUE (before.endsWith ("missing@0")) << "a folder that is not there enters with the time 0";
    // The time is set back by a whole minute, so the difference doesn't depend on how finely the
    // file system stores times.
    a.setLastModificationTime (juce::Time (a.getLastModificationTime().toMilliseconds() - 60000));
    EXPECT_NE (PluginScanner::makeQuickScanSignature ({a, root.getChildFile ("missing")}), before);

    // The first line names the format version. Another version is refused as unreadable, whatever
    // the rest holds.
    PluginScanner::getQuickScanCachePath().replaceWithText ("QUILLOTONE_QUICK_V1\r\nxx\r\n");
    PluginScanner::Entries out;
    EXPECT_FALSE (scanner.loadQuickScanCache (before, out, false));
    EXPECT_EQ (scanLines(), juce::StringArray ({"cache file unreadable / old format"}));
    // A capital follows the start, each space and each hyphen, and the rest stays as in the key.
    // The maker's own spelling can't be recovered this way.
    EXPECT_EQ (PluginScanner::titleCaseKey ("surge xt"), "Surge Xt");
    EXPECT_EQ (PluginScanner::titleCaseKey ("repro-1"), "Repro-1");
    EXPECT_EQ (PluginScanner::titleCaseKey ("tal-u-no-lx"), "Tal-U-No-Lx");
}

// A quick result has two ways to reach another scanner: the copy shared within the process, and
// the cache file.
TEST_F (QuickScanTest, ASecondScannerTakesTheSharedResultAndTheListFromTheCache)
{
    makeBundle (root.getChildFile ("a"), "Vital.vst3");
    scanner.runQuickScan (true); // publishes for the process
    PluginScanner other;
    other.scanFolders = scanner.scanFolders;
    getLoadBreadcrumbsFile().deleteFile();
    other.runQuickScan (false);
    EXPECT_EQ (scanLines(), juce::StringArray ({"another instance's quick results: 1 entries, no scan"}));
    ASSERT_EQ (other.getEntries().size(), 1);
    EXPECT_EQ (other.getEntries()[0].name, "Vital");

    // Without a full scan, the picker's list comes from the quick cache.
    PluginScanner third;
    third.scanFolders = scanner.scanFolders;
    // SetUp removed the full scan's cache and no deep scan has run, so loadCachedList falls back
    // to the quick cache, with the same scan folders as when it was written.
    EXPECT_TRUE (third.loadCachedList());
    EXPECT_EQ (third.getEntries().size(), 1);
}

//==================================================================================================
namespace
{
    // Every line break in the file is CR LF, and the text ends with one.
    bool allLinesEndWithCrLf (const juce::File& file)
    {
        // Read as raw bytes, so no text conversion can hide a lone LF. An unreadable or empty file
        // fails, which also keeps the index of the last byte valid.
        juce::MemoryBlock bytes;
        if (!file.loadFileAsData (bytes) || bytes.isEmpty())
            return false;
        const auto* p = static_cast<const char*> (bytes.getData());
        for (size_t i = 0; i < bytes.getSize(); ++i)
            if (p[i] == '\n' && (i == 0 || p[i - 1] != '\r'))
                return false;
        // The loop has already shown that each LF follows a CR, so looking at the last byte is
        // enough.
        return p[bytes.getSize() - 1] == '\n';
    }

    // Returns what the script printed. If the interpreter can't be started, the returned text
    // takes the place of the output and appears in the caller's failure message.
    juce::String runPython (const juce::String& script, const juce::File& argument)
    {
        juce::ChildProcess python;
        // Passing an argument list avoids a shell, so the script needs no quoting. It sees the
        // file's path as sys.argv[1].
        if (!python.start (juce::StringArray {"/usr/bin/python3", "-c", script, argument.getFullPathName()}))
            return "(python3 did not start)";
        // The output is read to its end before the wait; a child with more output than the pipe
        // holds would otherwise block and not finish.
        auto out = python.readAllProcessOutput();
        python.waitForProcessToFinish (10000);
        return out;
    }
} // namespace

TEST_F (QuickScanTest, AnyBase64ReaderDecodesTheQuickCacheAndBothCachesEndLinesWithCrLf)
{
    const auto a = root.getChildFile ("a");
    makeBundle (a, "Vital.vst3");
    makeBundle (a, "Surge XT.vst3");
    scanner.runQuickScan (true);
    const auto quick = PluginScanner::getQuickScanCachePath();
    ASSERT_TRUE (quick.existsAsFile());
    EXPECT_TRUE (allLinesEndWithCrLf (quick));

    // Decoded by a reader that is not ours: the signature, then tier, name, path, text, format.
    const char* script = R"(import base64, sys
lines = open(sys.argv[1], 'rb').read().decode('ascii').split('\r\n')
d = lambda s: base64.b64decode(s, validate=True).decode('utf-8')
print(lines[0])
print(d(lines[1]).replace('\n', '\\n'))
for line in lines[2:]:
    if line:
        t, n, p, g, f = line.split('|')
        print(t, d(n), d(p), d(g) if g else '', f, sep='|')
)";
    juce::StringArray decoded;
    decoded.addLines (runPython (script, quick).trimEnd());
    const auto signature = PluginScanner::makeQuickScanSignature (scanner.getPluginScanFolders());
    // Four lines: the format name, the signature and one for each of the two bundles.
    ASSERT_EQ (decoded.size(), 4) << decoded.joinIntoString ("\n");
    EXPECT_EQ (decoded[0], "QUILLOTONE_QUICK_V2");
    EXPECT_EQ (decoded[1], signature.replace ("\n", "\\n"));
    EXPECT_EQ (decoded[2], "0|Surge Xt|" + a.getChildFile ("Surge XT.vst3").getFullPathName() + "|Surge steps|VST3");
    EXPECT_EQ (decoded[3], "0|Vital|" + a.getChildFile ("Vital.vst3").getFullPathName() + "|Vital steps|VST3");

    scanner.runDeepScan();
    EXPECT_TRUE (allLinesEndWithCrLf (PluginScanner::getScanResultsCachePath()));
}

// The full scan's cache stores its fields as plain text, so a bar or a line break in a name or
// path would shift fields or split the row. Such an entry stays in the list and is left out of the
// file.
TEST_F (ScannerTest, AnEntryThatWouldBreakItsCacheLineIsListedButNotSaved)
{
    const auto a = root.getChildFile ("a");
    makeBundle (a, "a|b.vst3");
    makeBundle (a, "line\nbreak.vst3");
    makeBundle (a, "Fine.vst3");
    makeBundle (a, "odd|folder/Inside.vst3"); // the path holds the bar
    scanner.runDeepScan();
    EXPECT_EQ (names (scanner.getEntries()), (juce::StringArray {"a|b/3/VST3", "Fine/3/VST3", "Inside/3/VST3", "line\nbreak/3/VST3"}));

    const auto text = PluginScanner::getScanResultsCachePath().loadFileAsString();
    // Compared whole, so none of the other three entries may leave even part of a line. The empty
    // guide text shows as two bars in a row.
    EXPECT_EQ (text, "3|Fine|" + a.getChildFile ("Fine.vst3").getFullPathName() + "||VST3\r\n");
    PluginScanner later;
    later.setBuiltInGuides ({});
    ASSERT_TRUE (later.loadCachedList());
    // The entries left out come back only with another scan.
    EXPECT_EQ (names (later.getEntries()), (juce::StringArray {"Fine/3/VST3"}));
}

// The link sub/up leads back to the scan folder, so the same bundles can be reached by longer and
// longer paths. The test passes only if the walk ends and each bundle still has one row.
TEST_F (ScannerTest, ALinkToAFolderAboveDoesNotMakeTheWalkEndless)
{
    const auto a = root.getChildFile ("a");
    makeBundle (a, "Top.vst3");
    makeBundle (a, "sub/Below.vst3");
    ASSERT_TRUE (a.createSymbolicLink (a.getChildFile ("sub/up"), true));
    // Goes round the loop twice, to make sure that the link really works before the scan is judged
    // by it.
    ASSERT_TRUE (a.getChildFile ("sub/up/sub/up/Top.vst3").isDirectory()) << "the link loops";
    scanner.runDeepScan();
    EXPECT_EQ (names (scanner.getEntries()), (juce::StringArray {"Below/3/VST3", "Top/3/VST3"}));
}
