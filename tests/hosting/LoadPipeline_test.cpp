// Loading plug-in files into the host: the pipeline's breadcrumbs and reports, the dead-man file,
// the description cache and the crash-safe scans.

#include "TestBundles.h"

#include "hosting/DescriptionCache.h"
#include "hosting/LoadBreadcrumbs.h"
#include "hosting/LoadDeadman.h"
#include "hosting/SynthHost.h"
#include "support/ChildProgram.h"
#include "support/MessagePump.h"
#include "support/PostedCalls.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

namespace
{
    // Returns the texts of the whole log, so a test that loads twice sees the lines of both loads.
    // The indent of the numbered steps survives the cut, which is why expected texts such as "
    // [1] " begin with two spaces.
    juce::StringArray breadcrumbTexts()
    {
        juce::StringArray lines;
        lines.addLines (quillotone::getLoadBreadcrumbsFile().loadFileAsString());
        lines.removeEmptyStrings();
        for (auto& line : lines)
            line = line.substring (14); // after "HH:MM:SS.mmm  "
        return lines;
    }

    // Records what a load reported. The callback captures this, so a Report must stay at its
    // address until the load can no longer call it. The count tells a missing report (0) and a
    // repeated one (2) from the single one expected.
    struct Report
    {
        int calls = 0;
        bool ok = false;
        juce::String message;
        quillotone::SynthHost::LoadCallback callback()
        {
            return [this] (bool success, const juce::String& text)
            {
                ++calls;
                ok = success;
                message = text;
            };
        }
    };

    // Gives each test a new host, an empty description cache and an empty log, so the first load
    // of a bundle has to scan it. Scans run in the separate scan program unless a test sets the
    // variable to "none".
    struct LoadTest : ::testing::Test
    {
        std::unique_ptr<quillotone::SynthHost> host = std::make_unique<quillotone::SynthHost>();

        void SetUp() override
        {
            setenv ("QUILLOTONE_PLUGIN_SCAN_PROGRAM", QUILLOTONE_SCAN_PROGRAM, 1);
            quillotone::getPluginCacheFolder().deleteRecursively();
            quillotone::getLoadBreadcrumbsFile().deleteFile();
            quillotone::breadcrumbs::restartRun();
            host->prepareToPlay (48000.0, 512);
        }
        void TearDown() override
        {
            // The host goes first, while the variables its loads were started under are still set.
            host = nullptr;
            // Environment variables belong to the whole process, so a fault mode left set here
            // would leak into the tests that follow.
            for (const char* name : {"QUILLOTONE_PLUGIN_SCAN_PROGRAM", "QUILLOTONE_TEST_FAULT", "QUILLOTONE_TEST_FAULT_MARKER",
                                     "QUILLOTONE_PLUGIN_SCAN_TIMEOUT_MS"})
                unsetenv (name);
        }

        static juce::String path (const char* name) { return testbundles::bundle (name).getFullPathName(); }

        // Returns at the first report, or false once the limit has passed. It does not notice a
        // second report; a test that rules one out has to run the posted calls afterwards and look
        // at the count.
        bool waitFor (Report& r, int limitMs = 20000)
        {
            return testenv::pumpUntil ([&] { return r.calls > 0; }, limitMs);
        }
    };
} // namespace

TEST (LoadPipeline, ThePendingNameIsTheFileNameWithoutItsLastExtension)
{
    // Both separators count on every platform, and a dot matters only after the last one: "Synth
    // 2.0.vst3" loses just ".vst3", while the dot in "my.plugins" belongs to a folder and "Synth"
    // stays whole.
    const std::pair<const char*, const char*> cases[] = {{"C:\\Plugins\\Synth 2.0.vst3", "Synth 2.0"},
                                                         {"/p/Synth 2.0.vst3", "Synth 2.0"},
                                                         {"C:\\my.plugins\\Synth", "Synth"},
                                                         {"/a.b/c", "c"},
                                                         {"Plain", "Plain"}};
    for (const auto& [path, name] : cases)
        EXPECT_EQ (quillotone::SynthHost::pluginNameFromPath (path), juce::String (name)) << path;
}

TEST_F (LoadTest, AFileLoadScansOnceThenUsesItsCachedDescription)
{
    const auto before = host->loadSerial.load();
    Report first;
    host->loadPluginFromFile (path ("Test MPE Sine"), first.callback());
    // No message has been pumped yet, so the pending flag and name must be set before
    // loadPluginFromFile returns.
    EXPECT_TRUE (host->loadPending.load());
    EXPECT_EQ (host->pendingPluginName, juce::String ("Test MPE Sine"));
    ASSERT_TRUE (waitFor (first));
    ASSERT_TRUE (testenv::runPostedCalls()); // whatever the load posted before its report has run
    EXPECT_EQ (first.calls, 1);
    EXPECT_TRUE (first.ok) << first.message;
    EXPECT_EQ (first.message, juce::String());
    EXPECT_EQ (host->loadSerial.load(), before + 1);
    EXPECT_TRUE (host->isReady());
    EXPECT_FALSE (host->loadPending.load());
    EXPECT_FALSE (quillotone::getLoadDeadmanFile().exists());
    EXPECT_EQ (host->recentPaths[0], path ("Test MPE Sine"));

    // Prefixes of the lines a first load writes, in order. The space after the bracket matters: "
    // [2] " does not match a "  [2c] " line, so a step that is missing or out of place shows up.
    const char* order[] = {"[0] Load-from-file requested: ", "[0b] No cached description - scanning binary in a child process: ",
                           "[0c] Binary scan survived - 1 description(s)", "========== Loading plugin: 'Test MPE Sine' ==========",
                           "  [1] Plugin instance created OK (1 output buses, 0 input buses)", "  [2] ", "  [2c] ", "  [3] ",
                           "  [4] ", "  [5] ", "  [6] ", "  [7] ", "  [8] ", "  [8a] Calling success callback...",
                           "  [8c] Success callback returned OK"};
    auto lines = breadcrumbTexts();
    // The equal count rules out extra lines, and as an assertion it keeps the loop below within
    // the array.
    ASSERT_EQ (lines.size(), (int)std::size (order));
    for (int i = 0; i < lines.size(); ++i)
        EXPECT_TRUE (lines[i].startsWith (order[i])) << i << ": " << lines[i];

    // The instance renders after its warm-up.
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (2, 69, (juce::uint8)100), 0);
    // Ends the warm-up at once, so that the single block below, 512 samples or about 10.7 ms at 48
    // kHz, can already carry the note.
    host->warmupSamples.store (0);
    host->process (buffer, midi);
    EXPECT_GT (buffer.getMagnitude (0, 0, 512), 0.01f);

    const auto threads = host->loaderThreads.size();
    Report second;
    host->loadPluginFromFile (path ("Test MPE Sine"), second.callback());
    ASSERT_TRUE (waitFor (second));
    EXPECT_TRUE (second.ok);
    EXPECT_EQ (host->loaderThreads.size(), threads) << "no scan thread for a cached file";
    lines = breadcrumbTexts();
    // The log still holds the first load's lines, so these are dropped. Index 0 is then the second
    // load's request line and index 1 the cache hit.
    lines.removeRange (0, (int)std::size (order));
    EXPECT_TRUE (lines[1].startsWith ("[0a] Cached description hit ('Test MPE Sine') - binary scan skipped")) << lines[1];
    for (const auto& line : lines)
        EXPECT_FALSE (line.startsWith ("[0b]") || line.startsWith ("[0c]")) << line;
}

TEST_F (LoadTest, ANewerLoadOvertakesAnOlderOne)
{
    // Both descriptions are put in the cache beforehand, so neither load scans and the overlap
    // happens while the instances are being created, not during a scan.
    juce::PluginDescription slow, sine;
    ASSERT_TRUE (testbundles::describe ("Test MPE Sine", sine));
    setenv ("QUILLOTONE_TEST_FAULT", "slow", 1);
    ASSERT_TRUE (testbundles::describe ("Test Fault", slow));
    quillotone::saveCachedDescription (path ("Test Fault"), slow);
    quillotone::saveCachedDescription (path ("Test MPE Sine"), sine);
    const auto marker = juce::File (testenv::makeTempSubfolder ("overtaken").string()).getChildFile ("gone");
    // Set only after both bundles have been described, so an instance made for describing does not
    // get this marker path. The file then stands for the destruction of the overtaken instance.
    setenv ("QUILLOTONE_TEST_FAULT_MARKER", marker.getFullPathName().toRawUTF8(), 1);

    Report first, second;
    host->loadPluginFromFile (path ("Test Fault"), first.callback());
    // The second request arrives after the first began creating its instance.
    juce::MessageManager::callAsync ([&] { host->loadPluginFromFile (path ("Test MPE Sine"), second.callback()); });
    ASSERT_TRUE (waitFor (second));
    // The overtaken instance is destroyed where its report would have been made; a report posted
    // from there comes before a call posted after that.
    EXPECT_TRUE (testenv::waitFor ([&marker] { return marker.existsAsFile(); })) << "the overtaken instance was destroyed";
    ASSERT_TRUE (testenv::runPostedCalls());
    // An overtaken load makes no report at all, not even a failed one; the newer load's report is
    // the only one.
    EXPECT_EQ (first.calls, 0);
    EXPECT_TRUE (second.ok) << second.message;
    EXPECT_EQ (host->getDescription().name, juce::String ("Test MPE Sine"));
    // Shows that the first load had really begun creating its instance. Without this line the test
    // would also pass if the first request had been dropped at once.
    EXPECT_TRUE (breadcrumbTexts().contains ("========== Loading plugin: 'Test Fault' =========="));
    EXPECT_FALSE (quillotone::getLoadDeadmanFile().exists());
    EXPECT_FALSE (quillotone::isInFlightKey (host->inFlightKey));
}

TEST_F (LoadTest, CrashesAndHangsOfTheScanAreContained)
{
    struct Case
    {
        const char* mode;
        const char* crumb;
    };
    // One host and one bundle serve both cases, so the second depends on the first having cleaned
    // up. Signal 11 is SIGSEGV on Linux.
    for (const auto& c : {Case{"construct", "[0!] Scan process died by signal 11 - the crash was contained: "},
                          Case{"hang", "[0!] Scan process timed out and was killed - contained: "}})
    {
        SCOPED_TRACE (c.mode);
        setenv ("QUILLOTONE_TEST_FAULT", c.mode, 1);
        // Cuts the scan's time limit to 1.5 s, far below the 20 s that waitFor allows, so the hang
        // case ends through the scan's own timeout and not through the test's.
        setenv ("QUILLOTONE_PLUGIN_SCAN_TIMEOUT_MS", "1500", 1);
        Report report;
        host->loadPluginFromFile (path ("Test Fault"), report.callback());
        ASSERT_TRUE (waitFor (report));
        EXPECT_FALSE (report.ok);
        EXPECT_TRUE (report.message.contains ("The crash was contained")) << report.message;
        EXPECT_TRUE (breadcrumbTexts().contains (c.crumb + path ("Test Fault")));
        // A failed scan must not leave a description behind, or the next load would skip the scan
        // and create the faulty plug-in inside the host.
        EXPECT_EQ (quillotone::loadCachedDescription (path ("Test Fault")), nullptr);
        // The host outlived the scan, so it has to remove the sentinel itself. One left here would
        // make the next request for this path look like a scan that had crashed earlier.
        EXPECT_FALSE (quillotone::getScanSentinelFile (path ("Test Fault")).exists());
        EXPECT_FALSE (host->loadPending.load());
        EXPECT_FALSE (quillotone::getLoadDeadmanFile().exists());
    }
}

TEST_F (LoadTest, AnInProcessScanThatDiedLeavesItsSentinelForOneSkippedAttempt)
{
    // "none" turns the scan program off and makes the host scan in its own process. The sentinel
    // is then the only trace that remains if a plug-in takes that process down.
    setenv ("QUILLOTONE_PLUGIN_SCAN_PROGRAM", "none", 1);
    const auto target = path ("Test Fault");
    const auto sentinel = quillotone::getScanSentinelFile (target);
    // A child run of this program scans the hanging file in-process, in this HOME, and is killed
    // mid-scan, as if the plug-in had taken it down.
    setenv ("QUILLOTONE_HELPER_HOME", testenv::homeFolder().string().c_str(), 1);
    const auto self = testenv::thisProgram();
    {
        // The child is this same test program, filtered to the one helper test. It inherits the
        // environment, so it sees QUILLOTONE_HELPER_HOME and does not skip.
        testenv::ChildProgram child (self.getFullPathName().toRawUTF8(), {"--gtest_filter=LoadHelper.ScansInProcessUntilKilled"},
                                     juce::File (testenv::makeTempSubfolder ("helper").string()).getChildFile ("log.txt"));
        ASSERT_TRUE (child.started());
        // The kill has to wait for the sentinel, otherwise the child could die before its scan
        // began and leave nothing to find. As an expectation, not an assertion, a timeout here
        // still lets the child be killed below.
        EXPECT_TRUE (testenv::pumpUntil ([&] { return sentinel.existsAsFile(); }, 20000));
        // SIGKILL cannot be caught, so the child gets no chance to remove its sentinel, just as in
        // a real crash.
        child.signal (SIGKILL);
        child.waitForExit (5000);
    }
    unsetenv ("QUILLOTONE_HELPER_HOME");
    ASSERT_TRUE (sentinel.existsAsFile()) << "the scan that took its process down leaves its sentinel";

    Report second;
    host->loadPluginFromFile (target, second.callback());
    ASSERT_TRUE (waitFor (second));
    EXPECT_FALSE (second.ok);
    EXPECT_TRUE (second.message.startsWith ("This plugin crashed while being scanned last time.")) << second.message;
    // The refused attempt uses up the sentinel. That is what limits the block to one attempt and
    // lets the third request scan again.
    EXPECT_FALSE (sentinel.exists());

    Report third;
    host->loadPluginFromFile (target, third.callback());
    ASSERT_TRUE (waitFor (third));
    // The "hang" mode was set only inside the child, so in this process the same bundle scans and
    // loads normally.
    EXPECT_TRUE (third.ok) << third.message;
    EXPECT_TRUE (breadcrumbTexts().contains ("[0b] No cached description - scanning binary IN-PROCESS (guarded): " + target));
}

TEST_F (LoadTest, ARequestDuringARunningScanWaitsForItInsteadOfCallingItACrash)
{
    // A sentinel on disk looks the same whether its scan is still running or has died. The slow
    // mode keeps the first scan running long enough for a second request to meet its sentinel.
    setenv ("QUILLOTONE_TEST_FAULT", "slow", 1);
    Report first, second;
    host->loadPluginFromFile (path ("Test Fault"), first.callback());
    // The sentinel's appearance proves that the first scan is under way before the second request
    // is made.
    ASSERT_TRUE (testenv::pumpUntil ([&] { return quillotone::getScanSentinelFile (path ("Test Fault")).existsAsFile(); }, 5000));
    host->loadPluginFromFile (path ("Test Fault"), second.callback());
    ASSERT_TRUE (waitFor (second, 30000));
    EXPECT_TRUE (second.ok) << second.message;
    // The second request replaced the first, so the first stays without a report although its scan
    // went on to finish.
    EXPECT_EQ (first.calls, 0);
    for (const auto& line : breadcrumbTexts())
        EXPECT_FALSE (line.startsWith ("[0!]")) << line;
}

TEST_F (LoadTest, FilesWithoutAnyVst3AndOtherFormatsFailWithTheirTexts)
{
    const auto folder = juce::File (testenv::makeTempSubfolder ("empty").string()).getChildFile ("Empty.vst3");
    ASSERT_TRUE (folder.createDirectory());
    Report empty;
    host->loadPluginFromFile (folder.getFullPathName(), empty.callback());
    ASSERT_TRUE (waitFor (empty));
    EXPECT_FALSE (empty.ok);
    EXPECT_TRUE (empty.message.startsWith ("No plugins found in the selected file.\n\nFile: " + folder.getFullPathName()));
    EXPECT_TRUE (empty.message.contains (" It may be an AU/AAX plugin (Quillotone supports VST3 plug-ins)\n"));
    // An empty result is not cached, so a bundle that is filled or repaired later gets scanned at
    // the next request.
    EXPECT_FALSE (quillotone::getPluginCacheFile (folder.getFullPathName()).exists());

    juce::PluginDescription au;
    au.name = "Some AU";
    au.pluginFormatName = "AudioUnit";
    au.fileOrIdentifier = "AudioUnit:Synths/aumu,abcd,efgh";
    // This file is never created. The load gets its description from the cache entry saved under
    // the path and so reaches instance creation with a format the host does not offer, without any
    // scan.
    const auto file = folder.getParentDirectory().getChildFile ("Some.component");
    quillotone::saveCachedDescription (file.getFullPathName(), au);
    Report other;
    host->loadPluginFromFile (file.getFullPathName(), other.callback());
    ASSERT_TRUE (waitFor (other));
    EXPECT_FALSE (other.ok);
    EXPECT_EQ (other.message, juce::String ("No compatible plug-in format exists for this plug-in"));
    EXPECT_TRUE (breadcrumbTexts().contains (
        "  [FAIL] createPluginInstanceAsync returned nullptr: No compatible plug-in format exists for this plug-in"));
    // The dead-man file has to go after a failed creation too, because the process survived it.
    EXPECT_FALSE (quillotone::getLoadDeadmanFile().exists());
}

// Run only as the child of the test above.
TEST (LoadHelper, ScansInProcessUntilKilled)
{
    const char* home = std::getenv ("QUILLOTONE_HELPER_HOME");
    // An ordinary run of the whole program has no such variable and skips here; otherwise it would
    // sit in a hanging scan.
    if (home == nullptr)
        GTEST_SKIP() << "runs only as a helper process";
    // HOME has to change before the host exists and any path is worked out, so that the sentinel
    // lands where the parent is looking for it.
    setenv ("HOME", home, 1);
    setenv ("QUILLOTONE_PLUGIN_SCAN_PROGRAM", "none", 1);
    setenv ("QUILLOTONE_TEST_FAULT", "hang", 1);
    quillotone::SynthHost host;
    host.loadPluginFromFile (testbundles::bundle ("Test Fault").getFullPathName(), nullptr);
    // Keeps the process alive while the scan hangs. The parent normally kills it long before; the
    // two minutes bound its life if the parent does not.
    testenv::pumpFor (120000);
}

//==================================================================================================
TEST (LoadDeadman, HoldsFourLinesAndIsClearedOnlyByItsOwnKey)
{
    juce::PluginDescription d;
    d.name = "Synth";
    d.fileOrIdentifier = "/p/Synth.vst3";
    const auto key = juce::Uuid().toString();
    quillotone::writeLoadDeadman (d, key);
    const auto file = quillotone::getLoadDeadmanFile();
    const auto text = file.loadFileAsString();
    juce::StringArray lines;
    lines.addLines (text);
    ASSERT_EQ (lines.size(), 4) << text;
    // The exact comparison matters because joining puts CR LF between lines only; a line end after
    // the key would make the texts differ.
    EXPECT_EQ (text, lines.joinIntoString ("\r\n")) << "CR LF between the lines, nothing after the key";
    EXPECT_EQ (lines[0], juce::String ("Synth"));
    EXPECT_EQ (lines[1], juce::String ("/p/Synth.vst3"));
    EXPECT_NEAR ((double)lines[2].getLargeIntValue(), (double)juce::Time::currentTimeMillis(), 60000.0);
    EXPECT_EQ (lines[3], key);
    EXPECT_EQ (key.length(), 32);
    // Writing the file also registers the key as in flight; no separate addInFlightKey call was
    // made for it.
    EXPECT_TRUE (quillotone::isInFlightKey (key));
    EXPECT_FALSE (quillotone::isInFlightKey (""));

    const auto other = juce::Uuid().toString();
    quillotone::addInFlightKey (other);
    // Clearing does two separate things: it takes the given key out of the in-flight set, and it
    // deletes the file only if the file carries that key. Here the first happens and the second
    // does not, so a finished load cannot remove the record of one still running.
    quillotone::clearLoadDeadman (other);
    EXPECT_FALSE (quillotone::isInFlightKey (other));
    EXPECT_TRUE (file.existsAsFile()) << "another load's file stays";
    quillotone::clearLoadDeadman (key);
    EXPECT_FALSE (file.exists());
    EXPECT_FALSE (quillotone::isInFlightKey (key));

    // The time line is left out, so the right key stands on the third line. A match on the key
    // alone is not enough for the file to be deleted.
    file.replaceWithText ("Synth\r\n/p/Synth.vst3\r\n" + key);
    quillotone::clearLoadDeadman (key);
    EXPECT_TRUE (file.existsAsFile()) << "a file of fewer than four lines stays";
    file.deleteFile();
}

TEST (DescriptionCache, EntriesMatchTheirOwnPathAndModuleSize)
{
    quillotone::getPluginCacheFolder().deleteRecursively();
    juce::PluginDescription d;
    ASSERT_TRUE (testbundles::describe ("Test Gain", d));

    // A copied bundle whose module binary grows is scanned again.
    const auto copy = juce::File (testenv::makeTempSubfolder ("cache").string()).getChildFile ("Test Gain.vst3");
    ASSERT_TRUE (testbundles::bundle ("Test Gain").copyDirectoryTo (copy));
    quillotone::saveCachedDescription (copy.getFullPathName(), d);
    auto hit = quillotone::loadCachedDescription (copy.getFullPathName());
    ASSERT_NE (hit, nullptr);
    EXPECT_EQ (hit->name, d.name);
    const auto binary = copy.getChildFile ("Contents/x86_64-linux/Test Gain.so");
    ASSERT_TRUE (binary.existsAsFile());
    // The recorded size is that of the module binary inside the bundle, not of the folder, so
    // replacing the binary by one of another size is noticed.
    EXPECT_EQ (quillotone::cachedSizeOf (copy.getFullPathName()), (int)binary.getSize());
    {
        // FileOutputStream starts at the end of an existing file, so this appends four bytes. The
        // block closes the stream, and with it flushes the bytes, before the size is read again.
        juce::FileOutputStream grow (binary);
        grow.writeText ("more", false, false, nullptr);
    }
    EXPECT_EQ (quillotone::loadCachedDescription (copy.getFullPathName()), nullptr);
    EXPECT_FALSE (quillotone::getPluginCacheFile (copy.getFullPathName()).exists()) << "a stale entry is deleted";

    // An entry without a recorded size never matches and goes at the next load.
    quillotone::saveCachedDescription (copy.getFullPathName(), d);
    const auto entry = quillotone::getPluginCacheFile (copy.getFullPathName());
    auto xml = juce::parseXML (entry);
    ASSERT_NE (xml, nullptr);
    // The entry stores the full path because its file name alone does not identify the plug-in;
    // the colliding paths below rely on it.
    EXPECT_EQ (xml->getStringAttribute ("_cachedFilePath"), copy.getFullPathName());
    xml->removeAttribute ("_cachedFileSize");
    entry.replaceWithText (xml->toString());
    EXPECT_EQ (quillotone::loadCachedDescription (copy.getFullPathName()), nullptr);
    EXPECT_FALSE (entry.exists());

    // Two paths with one hash share a file but never each other's description.
    const auto a = juce::String::fromUTF8 ("a\xc4\x9b"), b = juce::String::fromUTF8 ("b\xc2\xb6");
    ASSERT_EQ (a.hashCode64(), b.hashCode64());
    auto da = d, db = d;
    da.name = "Plugin A";
    db.name = "Plugin B";
    quillotone::saveCachedDescription (a, da);
    ASSERT_NE (quillotone::loadCachedDescription (a), nullptr);
    // Overwrites the shared file, so a's description is gone and its next load has to scan again:
    // a collision costs a scan but never yields the wrong plug-in.
    quillotone::saveCachedDescription (b, db);
    EXPECT_EQ (quillotone::loadCachedDescription (a), nullptr) << "b's entry is not a's";
    // This hit comes after a's miss on the same file, so a path mismatch must leave the entry in
    // place, unlike a size mismatch, which deletes it.
    auto forB = quillotone::loadCachedDescription (b);
    ASSERT_NE (forB, nullptr);
    EXPECT_EQ (forB->name, juce::String ("Plugin B"));
}
