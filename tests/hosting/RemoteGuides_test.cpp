// Downloaded synth guides: the guide file's parser, the kept copy, and the download from a server
// the test starts on this machine's loopback address.
#include "hosting/PluginScanner.h"
#include "settings/AppSettings.h"

#include "support/ChildProgram.h"
#include "support/MessagePump.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace quillotone;

namespace
{
    // The character that the parser puts between the steps of a guide.
    const juce::String sep = juce::String::charToString ((juce::juce_wchar) 0x1f);

    // Writes each guide as key=tier:text, with the step separator made visible, so a whole table
    // can be compared as one string. Aliases show up as entries of their own.
    juce::String describe (const PluginScanner::GuideMap& guides)
    {
        juce::StringArray out;
        for (const auto& [key, g] : guides)
            out.add (key + "=" + juce::String (g.tier) + ":" + g.text.replace (sep, "<US>"));
        return out.joinIntoString (",");
    }

    // Runs every message posted before this call.
    void drainMessages()
    {
        // The flag is shared with the posted message, so it still exists if the wait times out and
        // the message runs later. Messages are delivered in order: once this one has run, the
        // earlier ones have too.
        auto done = std::make_shared<std::atomic<bool>> (false);
        juce::MessageManager::callAsync ([done] { done->store (true); });
        ASSERT_TRUE (testenv::pumpUntil ([done] { return done->load(); }, 5000));
    }

    // The path is the same for every scanner, so a copy left behind would become the guides of the
    // next test's scanner.
    juce::File keptCopy() { return PluginScanner::remoteGuidesFile(); }

    // python3's http.server over a folder, on 127.0.0.1 and a port the system picks.
    struct FixtureServer
    {
        juce::File folder, log;
        std::unique_ptr<testenv::ChildProgram> program;
        int port = 0;

        // The log is placed beside the served folder, not in it. After construction the port is
        // either the real one or 0 when the server didn't report in time, which the tests check
        // before using url().
        explicit FixtureServer (const juce::File& dir) : folder (dir), log (dir.getSiblingFile (dir.getFileName() + ".log"))
        {
            // Port 0 lets the system choose a free one. The -u switch turns off Python's
            // buffering, so the start-up line with the port reaches the log at once.
            program = std::make_unique<testenv::ChildProgram> (
                "/usr/bin/python3",
                juce::StringArray {"-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", folder.getFullPathName()},
                log);
            // The awaited text comes after the port number in the server's start-up line, so the
            // digits are complete when they are read. getIntValue stops at the blank behind them.
            if (testenv::waitForFileText (log, "(http://", 10000))
                port = log.loadFileAsString().fromFirstOccurrenceOf (" port ", false, false).getIntValue();
        }
        juce::String url (const juce::String& file) const { return "http://127.0.0.1:" + juce::String (port) + "/" + file; }
    };

    struct DownloadTest : ::testing::Test
    {
        juce::File root {juce::String (testenv::makeTempSubfolder ("guides").string())};
        // Built from root, so it has to stay declared after it.
        juce::File site = root.getChildFile ("site");
        void SetUp() override
        {
            site.createDirectory();
            keptCopy().deleteFile();
            // These tests build their lists by scan or merge, and rows of an earlier scan must not
            // mix in.
            PluginScanner::getScanResultsCachePath().deleteFile();
        }
        void TearDown() override { keptCopy().deleteFile(); }
    };
} // namespace

// The parser takes a bare array or an object with an "entries" array. The result says whether such
// a list was found, so an empty list is a success with no guides.
TEST (RemoteGuideParser, EntriesStepsNotesAndAliases)
{
    struct Case
    {
        const char* what;
        juce::String json;
        bool ok;
        juce::String expected;
    };
    // The tier words verified, compatible and not_synth give 0, 1 and 2; an unknown or absent word
    // gives 3. A single step keeps a trailing separator, which tells it from a free note. Bars
    // become slashes, and CR and LF one blank each, so "one", CR LF, "two" ends up with two
    // blanks. Steps are trimmed, notes are not.
    const Case cases[] = {
        {"an empty entry list", R"({"entries": []})", true, ""},
        {"an object without entries", R"({"list": []})", false, ""},
        {"a string", R"("entries")", false, ""},
        {"a number", "42", false, ""},
        {"not JSON at all", "{entries: [", false, ""},
        {"name and tier trimmed and lower-cased", R"([{"name": "  Vital ", "tier": "Verified "}])", true, "vital=0:"},
        {"the other tier words", R"([{"name": "a", "tier": "compatible"}, {"name": "b", "tier": "NOT_SYNTH"}, {"name": "c", "tier": "great"}, {"name": "d"}])",
         true, "a=1:,b=2:,c=3:,d=3:"},
        {"an entry without a name is skipped", R"([{"tier": "verified"}, {"name": "  "}, 7, "x"])", true, ""},
        {"steps joined, empty ones dropped", R"([{"name": "s", "steps": ["A", "", " B "]}])", true, "s=3:A<US>B"},
        {"one step keeps a separator", R"([{"name": "s", "steps": ["A"]}])", true, "s=3:A<US>"},
        {"bars and line breaks cleaned", "[{\"name\": \"s\", \"steps\": [\"a|b\", \"one\\r\\ntwo\"]}]", true, "s=3:a/b<US>one  two"},
        {"steps as a string fall back to the notes", R"([{"name": "n", "steps": "ignored", "notes": " free|note "}])", true, "n=3: free/note "},
        {"no notes: empty text", R"([{"name": "n", "steps": "ignored"}])", true, "n=3:"},
        {"aliases, blank ones skipped", R"([{"name": "Serum", "tier": "verified", "steps": ["x"], "aliases": ["Serum2", " "]}])", true,
         "serum=0:x<US>,serum2=0:x<US>"},
        {"a later entry wins over an earlier alias", R"({"entries": [{"name": "one", "tier": "verified", "aliases": ["two"]}, {"name": "Two", "tier": "compatible"}]})",
         true, "one=0:,two=1:"},
    };
    for (const auto& c : cases)
    {
        PluginScanner::GuideMap guides;
        EXPECT_EQ (PluginScanner::parseSynthGuides (c.json, guides), c.ok) << c.what;
        EXPECT_EQ (describe (guides), c.expected) << c.what;
    }
}

// Plain http is accepted for this machine only, by address or name. The host is compared as a
// whole, so one that merely begins with the loopback address is refused, as are other schemes, a
// missing host and a host with a blank in it.
TEST (RemoteGuideAddress, OnlyHttpsOrThisMachine)
{
    const std::pair<const char*, bool> cases[] = {
        {"https://guides.example.org/synths.json", true},
        {"http://127.0.0.1:8123/g.json", true},
        {"http://localhost:8123/g.json", true},
        {"http://[::1]:8123/g.json", true},
        {"http://guides.example.org/synths.json", false},
        {"http://127.0.0.1.example.org/g.json", false},
        {"file:///etc/passwd", false},
        {"ftp://example.org/g.json", false},
        {"", false},
        {"https://", false},
        {"https://exa mple.org/x", false},
    };
    for (const auto& [address, accepted] : cases)
        EXPECT_EQ (PluginScanner::isAcceptedGuidesAddress (address), accepted) << address;

    // The constructor takes the address from the settings, so it has to be set before the scanner
    // is made.
    AppSettings::instance().synthGuidesUrl = "https://guides.example.org/synths.json";
    PluginScanner configured;
    EXPECT_EQ (configured.guidesAddress, juce::String ("https://guides.example.org/synths.json"));
    // Also puts the shared settings object back, so scanners in later tests don't get this
    // address.
    AppSettings::instance().synthGuidesUrl = {};
    PluginScanner unset;
    EXPECT_TRUE (unset.guidesAddress.isEmpty()) << "empty by default: no download";
}

TEST_F (DownloadTest, TheKeptCopyIsReadOnTheFirstCallOnly)
{
    keptCopy().getParentDirectory().createDirectory();
    keptCopy().replaceWithText (R"([{"name": "Kept", "tier": "verified"}])");
    // Its address is empty, so the kept copy is the only source of guides here.
    PluginScanner scanner;
    scanner.startRemoteGuides();
    // Checked without pumping messages: the kept copy is read within the call itself.
    EXPECT_EQ (describe (scanner.getRemoteGuides()), "kept=0:");
    keptCopy().replaceWithText (R"([{"name": "Later", "tier": "compatible"}])");
    scanner.startRemoteGuides();
    EXPECT_EQ (describe (scanner.getRemoteGuides()), "kept=0:") << "a second call does nothing";

    // A broken kept copy leaves the guides as they were; an empty list replaces them.
    keptCopy().replaceWithText ("not json");
    // A new scanner is needed because the first one has used up its one read. It starts without
    // guides, so leaving them as they were means an empty table.
    PluginScanner broken;
    broken.startRemoteGuides();
    EXPECT_TRUE (broken.getRemoteGuides().empty());
}

// Follows one guide the whole way: served file, download, parser, new tiers for rows already
// listed, the listener's call and the kept copy.
TEST_F (DownloadTest, AGuideFromTheServerMovesItsSynthAndIsKept)
{
    site.getChildFile ("guides.json")
        .replaceWithText ("{\"entries\": [\n  {\"name\": \"Fixture Synth\", \"tier\": \"verified\", \"steps\": [\"Open settings\", \"Turn MPE on\"]},\n"
                          "  {\"name\": \"Blank Builtin\", \"tier\": \"whatever\"}\n]}\n");
    FixtureServer server (site);
    ASSERT_GT (server.port, 0) << server.log.loadFileAsString();

    const auto folder = root.getChildFile ("vst3");
    for (const auto* name : {"Fixture Synth.vst3", "Blank Builtin.vst3", "Other.vst3"})
        folder.getChildFile (name).getChildFile ("Contents").createDirectory();

    PluginScanner scanner;
    // The downloaded entry of the same name has an unknown tier word and no text, so both its tier
    // and its steps must come from here.
    scanner.setBuiltInGuides ({{"blank builtin", {0, "Built-in step", {}}}});
    scanner.scanFolders = [folder] { return juce::Array<juce::File> {folder}; };
    scanner.guidesAddress = server.url ("guides.json");
    int told = 0;
    // In place before the scan starts, so the single call expected below covers the scan and the
    // download together.
    scanner.setListListener ([&told] { ++told; });

    scanner.runDeepScan(); // starts the download
    // Fetches the list anew on each call, since the download changes it after the scan. A missing
    // row gives -1, which is no tier.
    const auto tierOf = [&scanner] (const char* name)
    {
        for (const auto& e : scanner.getEntries())
            if (e.name == name)
                return e.tier;
        return -1;
    };
    ASSERT_TRUE (testenv::pumpUntil ([&] { return told > 0; }, 15000));
    // The wait above ends at the first call; this lets a second one arrive, which the exact count
    // would show.
    drainMessages();
    EXPECT_EQ (told, 1);
    EXPECT_EQ (tierOf ("Fixture Synth"), 0);
    EXPECT_EQ (tierOf ("Other"), 3);
    EXPECT_EQ (tierOf ("Blank Builtin"), 0) << "an unrated downloaded guide takes the built-in tier";
    // The loop passes over names that aren't there; the tier checks above have already shown that
    // both rows exist.
    for (const auto& e : scanner.getEntries())
    {
        if (e.name == "Fixture Synth")
        {
            EXPECT_EQ (formatGuideSteps (e.guideText), juce::String ("Open settings; Turn MPE on"));
        }
        if (e.name == "Blank Builtin")
        {
            EXPECT_EQ (e.guideText, juce::String ("Built-in step")) << "a blank downloaded text gives the built-in steps";
        }
    }

    // The kept copy: the body as UTF-8 without a byte order mark, CR LF line ends.
    juce::MemoryBlock bytes;
    // Read as bytes, because a byte order mark or the kind of line end could be lost in reading
    // the file as text.
    ASSERT_TRUE (keptCopy().loadFileAsData (bytes));
    const auto raw = bytes.toString();
    EXPECT_TRUE (raw.startsWith ("{\"entries\": [\r\n"));
    // With every CR LF taken out, an LF that remains must have stood alone.
    EXPECT_EQ (raw.replace ("\r\n", "").indexOfChar ('\n'), -1) << "every line ends with CR LF";
    // 0xEF is the first byte of the UTF-8 byte order mark.
    EXPECT_NE ((unsigned char) bytes[0], 0xEF);
    PluginScanner::GuideMap reread;
    EXPECT_TRUE (PluginScanner::parseSynthGuides (raw, reread));
    EXPECT_EQ (reread.size(), 2u);
}

// The five bodies fail in different ways: no such file, nothing in it, broken JSON, JSON without a
// list, and too much data.
TEST_F (DownloadTest, AFailedDownloadChangesNothing)
{
    site.getChildFile ("empty.json").create();
    site.getChildFile ("invalid.json").replaceWithText ("{\"entries\": [ {\"name\": ");
    site.getChildFile ("object.json").replaceWithText ("{\"list\": []}");
    {
        // Valid JSON, a guide in it, but longer than the limit.
        juce::String big ("{\"entries\": [{\"name\": \"Fixture Synth\", \"tier\": \"verified\"}], \"pad\": \"");
        // Five mebibytes of padding, 5,242,880 characters. The guide in front of it says verified,
        // so an accepted download would show as tier 0 instead of the kept copy's 1.
        big << juce::String::repeatedString ("x", 5 * 1024 * 1024) << "\"}";
        site.getChildFile ("big.json").replaceWithText (big);
    }
    FixtureServer server (site);
    ASSERT_GT (server.port, 0) << server.log.loadFileAsString();
    const juce::String kept (R"([{"name": "Fixture Synth", "tier": "compatible"}])");

    for (const auto* file : {"missing.json", "empty.json", "invalid.json", "object.json", "big.json"})
    {
        keptCopy().getParentDirectory().createDirectory();
        keptCopy().replaceWithText (kept);
        // Each file needs a new scanner, because startRemoteGuides does its work only on a
        // scanner's first call.
        PluginScanner scanner;
        scanner.guidesAddress = server.url (file);
        // Gives the list a row of the guide's name, so a wrongly accepted guide would have
        // something to move.
        scanner.mergeResults ({[] { PluginScanner::PluginEntry e; e.name = "Fixture Synth"; return e; }()});
        int told = 0;
        scanner.setListListener ([&told] { ++told; });
        scanner.startRemoteGuides();
        // A failure calls no listener, so the end of the download is the only thing to wait for.
        // Draining afterwards lets through a message posted just before that end.
        ASSERT_TRUE (testenv::pumpUntil ([&] { return !scanner.isRemoteGuideDownloadRunning(); }, 15000)) << file;
        drainMessages();
        // Without this, a download that was never tried would pass all the checks below.
        EXPECT_TRUE (server.log.loadFileAsString().contains ("GET /" + juce::String (file))) << file << ": the server was asked";
        // The kept copy did give its guides to the scanner, so this also shows that reading it
        // doesn't call the listener.
        EXPECT_EQ (told, 0) << file;
        EXPECT_EQ (describe (scanner.getRemoteGuides()), "fixture synth=1:") << file << ": the kept copy's guides stay";
        EXPECT_TRUE (keptCopy().loadFileAsString() == kept) << file << ": the kept copy stays";
    }
}

TEST_F (DownloadTest, DestroyingTheScannerCancelsADownloadThatNeverAnswers)
{
    juce::StreamingSocket listener;
    ASSERT_TRUE (listener.createListener (0, "127.0.0.1"));
    const int port = listener.getBoundPort();
    std::atomic<bool> accepted {false};
    // Holds the accepted connection open. Closing it would end the download by itself and leave
    // the destructor nothing to cancel.
    std::unique_ptr<juce::StreamingSocket> held;
    // Accepting blocks, so it needs its own thread while the test thread pumps messages. The flag
    // is set after the socket is stored.
    std::thread acceptor (
        [&]
        {
            held.reset (listener.waitForNextConnection()); // accepted and never answered
            accepted.store (true);
        });

    auto scanner = std::make_unique<PluginScanner>();
    scanner->guidesAddress = "http://127.0.0.1:" + juce::String (port) + "/guides.json";
    scanner->startRemoteGuides();
    const bool connected = testenv::pumpUntil ([&] { return accepted.load(); }, 10000);
    if (!connected)
        listener.close(); // lets the acceptor return
    // Joined before the assertion that may leave the test: destroying a std::thread that is still
    // joinable ends the program.
    acceptor.join();
    ASSERT_TRUE (connected);
    // Confirms that the download is still waiting for its answer, so the time measured next is
    // that of a real cancellation.
    ASSERT_TRUE (scanner->isRemoteGuideDownloadRunning());

    const auto start = std::chrono::steady_clock::now();
    scanner.reset();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - start).count();
    EXPECT_LT (took, 1000) << "the destructor cancels the download before joining its thread";
    // Runs messages the download may have posted, now that the scanner is gone; none of them may
    // reach into it.
    drainMessages();
}
