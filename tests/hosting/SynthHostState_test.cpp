// The hosted synth's sketch section: its XML, moved bundles, the crash-loop refusal and a round
// trip of a real plug-in's state through the processor.

#include "HostFakes.h"
#include "TestBundles.h"

#include "hosting/LoadBreadcrumbs.h"
#include "hosting/LoadDeadman.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "support/ChildProgram.h"
#include "support/ForkedChild.h"
#include "support/TestEnvironment.h"

#include <cstdlib>
#include "support/MessagePump.h"
#include "support/WaitFor.h"

using quillotone::SynthHost;

namespace
{
    // The texts in the section's list of recent paths, in file order; a section without the list
    // gives an empty array.
    juce::StringArray paths (const juce::XmlElement& e)
    {
        juce::StringArray out;
        if (const auto* list = e.getChildByName ("RecentPaths"))
            for (const auto* p : list->getChildIterator())
                out.add (p->getAllSubText());
        return out;
    }

    // Counts the log lines whose message begins with the given text. The first 14 characters of
    // each line are a prefix and are skipped; a shorter line becomes empty and does not match. The
    // whole log is read, so entries left by earlier loads in the same file count as well.
    int countLines (const juce::String& start)
    {
        juce::StringArray lines;
        lines.addLines (quillotone::getLoadBreadcrumbsFile().loadFileAsString());
        int n = 0;
        for (const auto& line : lines)
            n += line.substring (14).startsWith (start) ? 1 : 0;
        return n;
    }

    // The smallest section that names a plug-in: its description and file path, with no saved
    // state. The element takes ownership of the released description XML. Returns null when the
    // bundle can't be described, so callers check before they use it.
    std::unique_ptr<juce::XmlElement> sineElement()
    {
        juce::PluginDescription d;
        if (!testbundles::describe ("Test MPE Sine", d))
            return nullptr;
        auto e = std::make_unique<juce::XmlElement> ("HostedPlugin");
        e->addChildElement (d.createXml().release());
        e->setAttribute ("filePath", d.fileOrIdentifier);
        return e;
    }

    // Writes a dead-man file as an interrupted load would leave it: four parts divided by CR LF,
    // the key last with no line end after it, which is why a test can look for the key with
    // endsWith. The folder is created first, since no load may have made it yet.
    void writeStaleDeadman (const juce::String& name, const juce::String& file, const juce::String& key)
    {
        quillotone::getLoadDeadmanFile().getParentDirectory().createDirectory();
        quillotone::getLoadDeadmanFile().replaceWithText (name + "\r\n" + file + "\r\n1700000000000\r\n" + key);
    }
} // namespace

TEST (HostedPluginState, TheSectionCarriesRecentPathsWithoutAPlugin)
{
    SynthHost host;
    host.addRecentPath ("/a/One.vst3");
    host.addRecentPath ("/b/Two.vst3");
    const auto e = host.writeState();
    EXPECT_TRUE (e->hasTagName ("HostedPlugin"));
    EXPECT_FALSE (e->hasAttribute ("filePath"));
    // The list is the one child: with no plug-in hosted there is neither a description nor a saved
    // state.
    EXPECT_EQ (e->getNumChildElements(), 1);
    EXPECT_EQ (paths (*e), juce::StringArray ("/b/Two.vst3", "/a/One.vst3"));

    juce::XmlElement read ("HostedPlugin");
    // The tag is in lower case, the first entry is empty and the second has spaces around it. The
    // result below shows that the case is ignored, empty entries are skipped and paths are
    // trimmed.
    auto* list = read.createNewChildElement ("recentpaths");
    list->createNewChildElement ("Path");
    list->createNewChildElement ("Path")->addTextElement ("   /x/Y.vst3  ");
    host.restoreState (read);
    EXPECT_EQ (host.recentPaths, juce::StringArray ("/x/Y.vst3"));
    EXPECT_FALSE (host.loadPending.load()) << "no plug-in named: nothing to load";

    host.restoreState (juce::XmlElement ("HostedPlugin"));
    EXPECT_EQ (host.recentPaths, juce::StringArray ("/x/Y.vst3")) << "no list keeps the list";
    // An element with another tag is not a plug-in section and must leave the host unchanged.
    host.restoreState (juce::XmlElement ("SomethingElse"));
    EXPECT_EQ (host.recentPaths.size(), 1);
}

TEST (HostedPluginState, RecentPathsMoveToTheFrontAndKeepTen)
{
    SynthHost host;
    for (int i = 0; i < 10; ++i)
        host.addRecentPath ("/p/" + juce::String (i));
    // Each path goes in at the front, so after 0 to 9 the list runs from 9 down to 0 and index 5
    // holds "/p/4".
    ASSERT_EQ (host.recentPaths[5], juce::String ("/p/4"));
    host.addRecentPath ("/p/4");
    EXPECT_EQ (host.recentPaths[0], juce::String ("/p/4"));
    EXPECT_EQ (host.recentPaths.size(), 10);
    // The search begins at index 1, past the entry just moved to the front, so any hit would be a
    // second copy.
    EXPECT_EQ (host.recentPaths.indexOf ("/p/4", false, 1), -1) << "no duplicate";
    // The list is full and now ends in "/p/0", the path added first, so one more path pushes that
    // one out.
    host.addRecentPath ("/p/new");
    EXPECT_EQ (host.recentPaths.size(), 10);
    EXPECT_EQ (host.recentPaths[0], juce::String ("/p/new"));
    EXPECT_FALSE (host.recentPaths.contains ("/p/0")) << "the oldest went";
}

TEST (HostedPluginState, AMovedBundleIsFoundInTheVst3Folders)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3");
    const auto moved = folder.getChildFile ("Moved Synth.vst3");
    // An empty folder is enough, because the bundle is found by its name and its contents aren't
    // read at this point.
    ASSERT_TRUE (moved.createDirectory());
    EXPECT_EQ (SynthHost::getDefaultVst3Folders()[0], folder);
    // The first two rows are found by their last path part, with either kind of separator. The
    // others must come back unchanged: a bundle that is in no folder, an identifier that is no
    // file path, and a .clap file, although a .vst3 of the same name exists.
    const std::pair<const char*, juce::String> cases[] = {
        {"/gone/away/Moved Synth.vst3", moved.getFullPathName()},
        {"C:\\Program Files\\Common Files\\VST3\\Moved Synth.vst3", moved.getFullPathName()},
        {"/gone/Missing.vst3", "/gone/Missing.vst3"},
        {"AudioUnit:Synths/aumu,abcd,efgh", "AudioUnit:Synths/aumu,abcd,efgh"},
        {"/gone/Moved Synth.clap", "/gone/Moved Synth.clap"}};
    for (const auto& [saved, resolved] : cases)
        EXPECT_EQ (SynthHost::resolvePluginFile (saved), resolved) << saved;
    // A path that still exists is kept as it is, without looking in the default folders.
    const auto here = testbundles::bundle ("Test Gain").getFullPathName();
    EXPECT_EQ (SynthHost::resolvePluginFile (here), here);
    // The folder lies in the home directory's .vst3 folder, where a later search would find it, so
    // it is removed.
    moved.deleteRecursively();
}

TEST (HostedPluginState, APluginThatCrashedItsLastLoadIsRefusedOnce)
{
    auto element = sineElement();
    ASSERT_NE (element, nullptr);
    SynthHost host;
    host.prepareToPlay (48000.0, 512);
    // The new key belongs to no load running in this process, which marks the file as left by one
    // that died. The file path differs from the bundle's, so the refusal has to come from the
    // name.
    writeStaleDeadman ("Test MPE Sine", "/elsewhere", juce::Uuid().toString());
    const auto generation = host.loadGeneration.load();
    host.restoreState (*element);
    EXPECT_EQ (countLines ("RESTORE REFUSED: 'Test MPE Sine' crashed the process during its previous load - auto-reload "
                           "skipped to break the crash loop. Load it manually to retry."),
               1);
    // The refusal uses up the file. Without that every later restore of this plug-in would be
    // refused too.
    EXPECT_FALSE (quillotone::getLoadDeadmanFile().exists());
    EXPECT_EQ (host.loadGeneration.load(), generation) << "nothing posted";
    EXPECT_FALSE (host.loadPending.load());

    // A dead-man file of a load running in this process is left alone, and does not refuse.
    const auto liveKey = juce::Uuid().toString();
    // The key is registered before the file is written, so that restoreState takes the file for
    // that of a running load.
    quillotone::addInFlightKey (liveKey);
    writeStaleDeadman ("Test MPE Sine", "/elsewhere", liveKey);
    host.restoreState (*element);
    EXPECT_TRUE (quillotone::getLoadDeadmanFile().loadFileAsString().endsWith (liveKey));
    EXPECT_TRUE (host.loadPending.load());
    EXPECT_TRUE (host.restoringState);
    ASSERT_TRUE (testenv::pumpUntil ([&] { return host.isReady() && !host.loadPending.load(); }, 10000));
    // The key was registered by hand with no load behind it, so the test clears it itself.
    quillotone::clearLoadDeadman (liveKey);
    EXPECT_EQ (host.getDescription().name, juce::String ("Test MPE Sine"));
}

//==================================================================================================
namespace
{
    struct RoundTrip : ::testing::Test
    {
        // Two processors in one process: the tests save from one and restore into the other, so a
        // value found in the target must have travelled through the saved state or come from its
        // own load.
        QuillotoneAudioProcessor source, target;
        void SetUp() override
        {
            source.prepareToPlay (48000.0, 512);
            target.prepareToPlay (48000.0, 512);
        }

        // The reference points into the instance hosted at the time of the call. After a load or a
        // restore it has to be fetched again.
        static juce::AudioProcessorParameter& parameter (SynthHost& host, const char* name)
        {
            auto* p = testbundles::parameterNamed (*host.getPluginInstance(), name);
            EXPECT_NE (p, nullptr) << name;
            return *p;
        }

        // Saves a processor whose synth holds values that neither a fresh load nor the plug-in's
        // defaults would give. A fresh load raises "MPE Enabled" and the bend range starts at 48,
        // so finding 0 and 24 in the target later shows that the state was applied and not
        // overwritten by the set-up.
        juce::MemoryBlock savedSourceWithRevitalise()
        {
            juce::PluginDescription d;
            auto instance = testbundles::create ("Test Revitalise Sine", d);
            EXPECT_NE (instance, nullptr);
            EXPECT_TRUE (hostfakes::insert (source.getSynthHost(), instance.release(), d));
            auto& host = source.getSynthHost();
            EXPECT_GE (parameter (host, "MPE Enabled").getValue(), 0.5f) << "a fresh load raises it";
            parameter (host, "MPE Enabled").setValue (0.0f);
            // 1..96 in whole steps: 24 is (24 - 1) / 95 of the way.
            parameter (host, "Pitch Bend Range").setValue (23.0f / 95.0f);
            juce::MemoryBlock state;
            source.getStateInformation (state);
            return state;
        }
    };
} // namespace

TEST_F (RoundTrip, TheSavedPluginComesBackWithItsOwnState)
{
    const auto state = savedSourceWithRevitalise();
    target.setStateInformation (state.getData(), (int)state.getSize());
    auto& host = target.getSynthHost();
    // setStateInformation returns with the load still waiting; the instance appears once the
    // message loop runs, which is why the test pumps before it looks at any parameter.
    EXPECT_TRUE (host.loadPending.load());
    EXPECT_EQ (host.pendingPluginName, juce::String ("Test Revitalise Sine"));
    ASSERT_TRUE (testenv::pumpUntil ([&] { return host.isReady() && !host.loadPending.load(); }, 10000));
    EXPECT_EQ (parameter (host, "MPE Enabled").getValue(), 0.0f) << "a restore skips the known-synth set-up";
    EXPECT_EQ (parameter (host, "Pitch Bend Range").getCurrentValueAsText(), juce::String ("24"));
    EXPECT_FALSE (host.restoringState);
    EXPECT_FALSE (quillotone::getLoadDeadmanFile().exists());
}

// A sketch set on a processor that hosts a synth already: the old one stops at the call, the new
// one comes from the posted load as a restore; a sketch naming none leaves no synth behind.
TEST_F (RoundTrip, TheStateSwitchReplacesTheHostedSynth)
{
    // Saved before the target gets its own synth, so both the old and the new plug-in are known
    // when the switch is made.
    const auto state = savedSourceWithRevitalise();
    auto& host = target.getSynthHost();
    juce::PluginDescription d;
    auto instance = testbundles::create ("Test MPE Sine", d);
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (hostfakes::insert (host, instance.release(), d));

    target.setStateInformation (state.getData(), (int)state.getSize());
    EXPECT_FALSE (host.isReady()) << "the synth playing before is unloaded at once";
    EXPECT_TRUE (host.loadPending.load());
    EXPECT_TRUE (host.restoringState);
    ASSERT_TRUE (testenv::pumpUntil ([&] { return host.isReady() && !host.loadPending.load(); }, 10000));
    EXPECT_EQ (host.getPluginName(), juce::String ("Test Revitalise Sine"));
    EXPECT_EQ (parameter (host, "MPE Enabled").getValue(), 0.0f) << "restored, not set up as a fresh load";
    EXPECT_EQ (parameter (host, "Pitch Bend Range").getCurrentValueAsText(), juce::String ("24"));

    // A processor that never hosted a synth, so its saved section names none.
    QuillotoneAudioProcessor empty;
    juce::MemoryBlock none;
    empty.getStateInformation (none);
    target.setStateInformation (none.getData(), (int)none.getSize());
    EXPECT_FALSE (host.isReady());
    EXPECT_FALSE (host.loadPending.load());
    EXPECT_FALSE (host.restoringState);
    // Anything the restore posted runs before a call posted after it.
    bool drained = false;
    // Calls posted to the message thread run in order, so once this one has run, a load posted by
    // the restore would have run too. A check without the wait could pass just because the load
    // had not started yet.
    juce::MessageManager::callAsync ([&drained] { drained = true; });
    ASSERT_TRUE (testenv::waitFor ([&drained] { return drained; }));
    EXPECT_FALSE (host.isReady()) << "nothing was posted";
}

TEST_F (RoundTrip, AnUnreadableSavedStateStillLoadsThePlugin)
{
    auto state = savedSourceWithRevitalise();
    auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int)state.getSize());
    ASSERT_NE (xml, nullptr);
    auto* hosted = xml->getChildByName ("HostedPlugin");
    ASSERT_NE (hosted, nullptr);
    auto* pluginState = hosted->getChildByName ("PluginState");
    ASSERT_NE (pluginState, nullptr);
    // The text is replaced while the element stays, so the section still says that it has a saved
    // state. JUCE's base64 form for a memory block needs a dot after the size; this text has none
    // and can't be decoded.
    pluginState->deleteAllChildElements();
    pluginState->addTextElement ("not a block");
    auto& host = target.getSynthHost();
    host.restoreState (*hosted);
    ASSERT_TRUE (testenv::pumpUntil ([&] { return host.isReady() && !host.loadPending.load(); }, 10000));
    // 0 shows that this still counts as a restore, since a fresh load would have raised it. The 48
    // below shows that the saved 24 was not applied.
    EXPECT_EQ (parameter (host, "MPE Enabled").getValue(), 0.0f) << "the plug-in's own default";
    EXPECT_EQ (parameter (host, "Pitch Bend Range").getCurrentValueAsText(), juce::String ("48"));
}

// Runs in a child run of this program (the crash is caught, but what it leaves behind in the
// framework's hosting code stays out of the suite's process).
TEST (HostedPluginStateHelper, RestoreOfACrashingStateIsQuarantined)
{
    // The variable is set by the test that starts the helper. In an ordinary run of the suite this
    // test skips itself.
    if (std::getenv ("QUILLOTONE_HELPER_RESTORE") == nullptr)
        GTEST_SKIP() << "runs only as a helper process";
    // A real saved state of the plug-in, taken before it is told to crash on one.
    juce::PluginDescription d;
    auto healthy = testbundles::create ("Test Fault", d);
    ASSERT_NE (healthy, nullptr);
    juce::MemoryBlock state;
    healthy->getStateInformation (state);
    // The healthy instance goes before the variable is set, so the fault is meant for the one that
    // the host loads.
    healthy = nullptr;
    setenv ("QUILLOTONE_TEST_FAULT", "state", 1);
    juce::XmlElement element ("HostedPlugin");
    element.addChildElement (d.createXml().release());
    element.setAttribute ("filePath", d.fileOrIdentifier);
    // Written in JUCE's own base64 form, so the state can be decoded and reaches the plug-in,
    // which is where the crash has to happen.
    element.createNewChildElement ("PluginState")->addTextElement (state.toBase64Encoding());

    SynthHost host;
    host.prepareToPlay (48000.0, 512);
    juce::String faulted;
    host.onAudioFault = [&] (const juce::String& name) { faulted = name; };
    host.restoreState (element);
    // The wait is for the fault report and not for isReady, because a quarantined plug-in does not
    // stay loaded.
    ASSERT_TRUE (testenv::pumpUntil ([&] { return faulted.isNotEmpty(); }, 10000));
    EXPECT_EQ (faulted, juce::String ("Test Fault"));
    EXPECT_EQ (host.getPluginInstance(), nullptr);
    EXPECT_EQ (host.getFaultedCount(), 1u);
    // The load reported after the state was handed over, so its dead-man file is gone.
    EXPECT_FALSE (quillotone::getLoadDeadmanFile().exists());
    EXPECT_EQ (countLines ("[STATE-AV] 'Test Fault' faulted inside setStateInformation at Test Fault.so+0x"), 1);
}

TEST (HostedPluginState, APluginThatCrashesTakingItsSavedStateIsQuarantined)
{
    if (testenv::sanitizerOwnsFaultSignals())
        GTEST_SKIP() << "a sanitizer's own fault handling holds the fault signals here";
    // The child takes a copy of the environment when it starts, so the variable must be set before
    // and can be removed right after. It is removed ahead of the first assertion, so that a failed
    // start does not leave it set for later tests.
    setenv ("QUILLOTONE_HELPER_RESTORE", "1", 1);
    const auto log = juce::File (testenv::makeTempSubfolder ("restore").string()).getChildFile ("log.txt");
    testenv::ChildProgram child (testenv::thisProgram().getFullPathName().toRawUTF8(),
                                 {"--gtest_filter=HostedPluginStateHelper.*"}, log);
    unsetenv ("QUILLOTONE_HELPER_RESTORE");
    ASSERT_TRUE (child.started());
    // The limit is longer than the helper's own wait of 10 seconds, so a helper that gives up can
    // still write its reason to the log shown here.
    EXPECT_EQ (child.waitForExit (30000), 0) << log.loadFileAsString();
    // An exit code of 0 is not enough: a helper that skipped its test ends with 0 as well, but
    // then reports no passed test.
    EXPECT_TRUE (log.loadFileAsString().contains ("[  PASSED  ] 1 test")) << log.loadFileAsString();
}

TEST (HostedPluginState, ASynthLinkBorrowsTheHostedSynthAndGivesItBack)
{
    QuillotoneAudioProcessor source, borrower;
    source.prepareToPlay (48000.0, 512);
    borrower.prepareToPlay (48000.0, 512);
    juce::PluginDescription d;
    auto instance = testbundles::create ("Test MPE Sine", d);
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (hostfakes::insert (source.getSynthHost(), instance.release(), d));
    source.setRequestedInstrumentKind (0); // the hosted synth is what it plays

    auto& host = borrower.getSynthHost();
    // The source is named by the key of its links. As with a restore, the borrowed synth arrives
    // through a load, so the message loop has to run before the host is ready.
    ASSERT_TRUE (borrower.getLinks().borrowSynthFrom (source.getLinks().getKey()));
    ASSERT_TRUE (testenv::pumpUntil ([&] { return host.isReady() && !host.loadPending.load(); }, 10000));
    EXPECT_EQ (host.getPluginName(), juce::String ("Test MPE Sine"));

    borrower.getLinks().restoreOwnSynth();
    bool drained = false; // runs after anything the restore posted
    juce::MessageManager::callAsync ([&drained] { drained = true; });
    ASSERT_TRUE (testenv::waitFor ([&drained] { return drained; }));
    EXPECT_FALSE (host.isReady()) << "its own section named no plug-in";
    // Both the borrowing and the giving back must leave the source's own synth loaded.
    EXPECT_TRUE (source.getSynthHost().isReady());
}
