// The four effect slots with the real test bundles: gains and mix, bypass, MIDI, overtaken loads,
// the prepared block size, the audio thread's one lock try, faults, latency, the saved section, and
// plug-ins let go of while an editor of theirs still lives.

#include "HostFakes.h"
#include "TestBundles.h"

#include "hosting/FxChain.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "support/AllocationGuard.h"
#include "support/FakeProcessor.h"
#include "support/ForkedChild.h"
#include "support/MessagePump.h"
#include "support/PostedCalls.h"
#include "support/TestEnvironment.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <cstdlib>

using quillotone::FxChain;

namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;

    juce::String bundlePath (const char* name) { return testbundles::bundle (name).getFullPathName(); }

    // The format manager is declared before the chain, so it is destroyed after it: plug-ins still
    // in the slots at the end of a test go before the formats that made them. The chain is
    // prepared for the same 512 samples as the buffer holds, which makes the buffer an ordinary
    // block for it.
    struct ChainTest : ::testing::Test
    {
        juce::AudioPluginFormatManager formats;
        FxChain chain;
        juce::AudioBuffer<float> buffer{2, blockSize};
        juce::MidiBuffer midi;

        ChainTest()
        {
            // Registers the framework's built-in formats with the manager that the loads below use
            // to find a plug-in from its path.
            formats.addDefaultFormats();
            chain.prepareToPlay (rate, blockSize);
            // Room for events is reserved here, so adding a few notes in a test does not have to
            // grow the buffer.
            midi.ensureSize (4096);
        }

        // Loads through the chain and waits for its one report.
        bool load (int slot, const char* name, juce::String* message = nullptr)
        {
            // A count and not a flag: a load that never reports leaves 0 after the ten seconds and
            // one that reports twice by then leaves 2, and both fail the check for exactly 1. The
            // callback writes to these locals by reference, so the helper pumps messages until a
            // report has come.
            int reports = 0;
            bool ok = false;
            chain.loadSlot (slot, bundlePath (name), formats,
                            [&] (bool good, juce::String text)
                            {
                                ++reports;
                                ok = good;
                                if (message != nullptr)
                                    *message = text;
                            });
            testenv::pumpUntil ([&] { return reports > 0; }, 10000);
            EXPECT_EQ (reports, 1);
            return ok;
        }

        // Every sample of both channels holds v (what the chain is given).
        void fill (float v)
        {
            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (c), v, buffer.getNumSamples());
        }

        // Looks at samples 0, 37, 74 and so on up to 481, which is 14 in each channel of a
        // 512-sample block. An ASSERT that fails here ends this helper and not the test that
        // called it, so a test carries on to its next stage.
        void expectEverySample (float v, const char* what)
        {
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                for (int i = 0; i < buffer.getNumSamples(); i += 37)
                    ASSERT_NEAR (buffer.getSample (c, i), v, 1.0e-6f) << what << " channel " << c << " sample " << i;
        }

        static juce::AudioProcessorParameter& parameter (FxChain& chain, int slot, const char* name)
        {
            auto* p = testbundles::parameterNamed (*chain.getSlot (slot).plugin, name);
            EXPECT_NE (p, nullptr) << name;
            return *p;
        }
    };

    // A plug-in format whose creations the test completes itself, in any order.
    struct NamedFake : testenv::FakePluginInstance
    {
        explicit NamedFake (juce::String n) : label (std::move (n)) {}
        // The label is what the instance says of itself, apart from the name its format lists for
        // a file. A test can give the two different spellings, such as "Second" and "second", and
        // so see which one a holder took.
        void fillInPluginDescription (juce::PluginDescription& d) const override { d.name = label; }
        juce::String label;
    };
    // Describes whatever text it is asked about as one plug-in, so a test needs no bundle on disk.
    // A creation then either completes inside the call through `make` or is parked in `held`,
    // where the test completes it by calling the stored callback. The manager it is added to owns
    // it; tests keep a raw pointer to reach those two members.
    struct HeldFormat : juce::AudioPluginFormat
    {
        juce::String getName() const override { return "Held"; }
        void findAllTypesForFile (juce::OwnedArray<juce::PluginDescription>& out, const juce::String& file) override
        {
            // The array owns the new description. Its format name has to equal getName(), because
            // the manager picks the format for a creation by that name. The name and the
            // identifier are both the text that was asked for, so "first" comes back as a plug-in
            // called "first".
            auto* d = out.add (new juce::PluginDescription());
            d->pluginFormatName = "Held";
            d->name = d->fileOrIdentifier = file;
        }
        bool fileMightContainThisPluginType (const juce::String&) override { return true; }
        juce::String getNameOfPluginFromIdentifier (const juce::String& id) override { return id; }
        bool pluginNeedsRescanning (const juce::PluginDescription&) override { return false; }
        bool doesPluginStillExist (const juce::PluginDescription&) override { return true; }
        bool canScanForPlugins() const override { return false; }
        bool isTrivialToScan() const override { return true; }
        juce::StringArray searchPathsForPlugins (const juce::FileSearchPath&, bool, bool) override { return {}; }
        juce::FileSearchPath getDefaultLocationsToSearch() override { return {}; }
        bool requiresUnblockedMessageThreadDuringCreation (const juce::PluginDescription&) const override { return false; }
        // The rate and block size are ignored. Without `make` nothing is reported here: the
        // request stays pending until the test calls its callback, which is how a test holds a
        // load half done or finishes two loads in reverse order.
        void createPluginInstance (const juce::PluginDescription& d, double, int, PluginCreationCallback callback) override
        {
            if (make)
                callback (make (d.name), {});
            else
                held.push_back ({d.name, std::move (callback)});
        }
        // When set, creations complete at once with what it makes; otherwise they wait in `held`.
        std::function<std::unique_ptr<juce::AudioPluginInstance> (const juce::String&)> make;
        // Kept in the order of the requests, with the name asked for beside its callback.
        // Completing an entry does not remove it, so indexes stay good: held[1] can be completed
        // first and held[0] after it.
        std::vector<std::pair<juce::String, PluginCreationCallback>> held;
    };

    // Halves the block and counts the MIDI it gets, touching nothing else.
    struct HalvingFake : NamedFake
    {
        HalvingFake() : NamedFake ("Halving Fake") {}
        void processBlock (juce::AudioBuffer<float>& b, juce::MidiBuffer& m) override
        {
            // Scaling in place needs no memory, so an allocation seen while the chain runs this
            // fake is not the plug-in's.
            b.applyGain (0.5f);
            events += m.getNumEvents();
        }
        // Adds up over blocks and is not reset: two blocks with one event each leave 2.
        int events = 0;
    };

    // The plug-in's own state as it wrote it (the framework's VST3 host wraps it under "IComponent").
    std::unique_ptr<juce::XmlElement> pluginOwnState (juce::AudioPluginInstance& plugin)
    {
        // Two layers are unpacked: the host's XML, then the text of its "IComponent" child, which
        // holds the plug-in's own bytes in the framework's base64 form, and those bytes are again
        // XML in binary form. The result is null when the outer XML or that child is absent, or
        // when the inner bytes are not such XML.
        juce::MemoryBlock hostState;
        plugin.getStateInformation (hostState);
        const auto head = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int)hostState.getSize());
        if (head == nullptr || head->getChildByName ("IComponent") == nullptr)
            return nullptr;
        juce::MemoryBlock component;
        component.fromBase64Encoding (head->getChildByName ("IComponent")->getAllSubText());
        return juce::AudioProcessor::getXmlFromBinary (component.getData(), (int)component.getSize());
    }
} // namespace

TEST_F (ChainTest, GainsMixAndBypass)
{
    // The stages build on each other: settings stay in the chain from one to the next, so each
    // stage resets what it does not want to measure. The block is processed in place and therefore
    // filled with 1 again before each run.
    ASSERT_TRUE (load (0, "Test Gain"));
    EXPECT_EQ (chain.getSlot (0).name, juce::String ("Test Gain"));
    chain.getSlot (0).mix.store (0.5f);
    fill (1.0f);
    chain.process (buffer, nullptr, nullptr);
    expectEverySample (0.75f, "gain 0.5 at mix 0.5: half of 0.5 plus half of the input");

    ASSERT_TRUE (load (1, "Test Gain"));
    // Slot 0 goes back to fully wet, so the expected 0.5 is its plug-in alone; if the second slot
    // ran too, the level would be 0.25.
    chain.getSlot (0).mix.store (1.0f);
    chain.getSlot (1).bypass.store (true);
    fill (1.0f);
    chain.process (buffer, nullptr, nullptr);
    expectEverySample (0.5f, "the bypassed second slot does not run");

    chain.getSlot (0).bypass.store (true);
    // With both slots bypassed, 1 x 0.5 x 0.8 leaves 0.4. If a bypassed plug-in still ran, it
    // would halve that to 0.2.
    chain.generatorGain.store (0.5f);
    chain.masterGain.store (0.8f);
    fill (1.0f);
    chain.process (buffer, nullptr, nullptr);
    expectEverySample (0.4f, "both bypassed: only the two chain gains");

    // Slot 1 is still bypassed and slot 0 is fully wet again, so the 0.25 is 0.5 from the plug-in
    // times 0.5 from the slot's gain, with both chain gains back at 1.
    chain.getSlot (0).bypass.store (false);
    chain.getSlot (0).gain.store (0.5f);
    chain.generatorGain.store (1.0f);
    chain.masterGain.store (1.0f);
    fill (1.0f);
    chain.process (buffer, nullptr, nullptr);
    expectEverySample (0.25f, "the slot's own gain after its plug-in");
}

TEST_F (ChainTest, OnlySlotsThatTakeMidiGetIt)
{
    // The same plug-in sits in both slots, so the MIDI option is the one thing that can make their
    // counts differ.
    ASSERT_TRUE (load (0, "Test Gain"));
    ASSERT_TRUE (load (1, "Test Gain"));
    EXPECT_FALSE (chain.anySlotReceivesMidi());
    chain.getSlot (0).recvMidi.store (true);
    EXPECT_TRUE (chain.anySlotReceivesMidi());
    for (int i = 0; i < 3; ++i)
        midi.addEvent (juce::MidiMessage::noteOn (1, 60 + i, 0.5f), i * 10);
    fill (1.0f);
    chain.process (buffer, nullptr, &midi);
    // The count is read out of the plug-in's saved state, since a plug-in from a bundle offers the
    // test no member to look at.
    EXPECT_EQ (pluginOwnState (*chain.getSlot (0).plugin)->getIntAttribute ("midiEvents"), 3);
    EXPECT_EQ (pluginOwnState (*chain.getSlot (1).plugin)->getIntAttribute ("midiEvents"), 0);
    // The slot's MIDI option is still on here, so the false answer comes from the bypass.
    chain.getSlot (0).bypass.store (true);
    EXPECT_FALSE (chain.anySlotReceivesMidi()) << "a bypassed slot takes nothing";
}

TEST_F (ChainTest, BadIndexesAndAnOvertakenLoad)
{
    // Valid slots are 0 to 3: 4 is the first index past the end and -1 the first before it.
    juce::String message;
    int reports = 0;
    for (const int slot : {4, -1})
    {
        chain.loadSlot (slot, bundlePath ("Test Gain"), formats, [&] (bool ok, juce::String text)
                        {
                            ++reports;
                            EXPECT_FALSE (ok);
                            message = text;
                        });
        // No messages are pumped between the call and this check, so a bad index has to be
        // reported before loadSlot returns.
        EXPECT_EQ (message, juce::String ("bad slot"));
        chain.clearSlot (slot); // nothing to do, nothing broken
    }
    EXPECT_EQ (reports, 2);
    // A refused load and a refused clear must not count as a change of the chain.
    EXPECT_EQ (chain.version.load(), 0);

    // Slot 2 asked for twice in quick succession: the slow first creation finishes first, finds
    // itself overtaken and goes without a word.
    setenv ("QUILLOTONE_TEST_FAULT", "slow", 1);
    // The faulty plug-in is told of this path through the environment, and the file's appearance
    // is the sign that its instance was destroyed. Both variables are set before the load that
    // needs them. The temporary string passed to setenv lasts until the call ends, and setenv
    // keeps a copy.
    const auto gone = juce::File (testenv::makeTempSubfolder ("overtaken-slot").string()).getChildFile ("gone");
    setenv ("QUILLOTONE_TEST_FAULT_MARKER", gone.getFullPathName().toRawUTF8(), 1);
    int firstReports = 0, secondReports = 0;
    chain.loadSlot (2, bundlePath ("Test Fault"), formats, [&] (bool, juce::String) { ++firstReports; });
    // A success adds 1 and a failure 100, so a final value of 1 means one good report and nothing
    // else; a success followed by a failure would show as 101.
    chain.loadSlot (2, bundlePath ("Test Gain"), formats, [&] (bool ok, juce::String) { secondReports += ok ? 1 : 100; });
    testenv::pumpUntil ([&] { return secondReports > 0; }, 15000);
    // The overtaken instance is destroyed once its creation has been looked at; a report it would
    // post comes before a call posted after that.
    EXPECT_TRUE (testenv::waitFor ([&gone] { return gone.existsAsFile(); })) << "the overtaken instance is destroyed";
    bool drained = false;
    juce::MessageManager::callAsync ([&drained] { drained = true; });
    EXPECT_TRUE (testenv::waitFor ([&drained] { return drained; }));
    // The environment belongs to the whole process, so both variables are removed before other
    // loads of the test bundles can see them.
    unsetenv ("QUILLOTONE_TEST_FAULT_MARKER");
    unsetenv ("QUILLOTONE_TEST_FAULT");
    EXPECT_EQ (firstReports, 0);
    EXPECT_EQ (secondReports, 1);
    EXPECT_EQ (chain.getSlot (2).name, juce::String ("Test Gain"));

    // Here too the message is checked without pumping: a path where no plug-in is found has to be
    // reported inside the call.
    chain.loadSlot (3, "/nowhere/Nothing.vst3", formats, [&] (bool ok, juce::String text)
                    {
                        EXPECT_FALSE (ok);
                        message = text;
                    });
    EXPECT_EQ (message, juce::String ("No plugin found in /nowhere/Nothing.vst3"));
}

TEST_F (ChainTest, BlockSizesAndTheBusyLock)
{
    ASSERT_TRUE (load (0, "Test Gain"));
    // Twice the prepared 512 samples. Had the plug-in run at sample 700, the 1 there would have
    // become 0.5.
    juce::AudioBuffer<float> longBlock (2, 1024);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (longBlock.getWritePointer (c), 1.0f, 1024);
    chain.process (longBlock, nullptr, nullptr);
    EXPECT_EQ (longBlock.getSample (0, 700), 1.0f) << "longer than prepared: passed through untouched";

    // A size of 8 is raised to 16. The plug-in already in the slot has to be told the raised size
    // and not the 8 that was asked for, or chain and plug-in would disagree on the longest block.
    chain.prepareToPlay (rate, 8);
    EXPECT_EQ (chain.getBlockSize(), 16);
    EXPECT_EQ (chain.getSlot (0).plugin->getBlockSize(), 16) << "the plug-in is prepared for 16 too";
    // Back to 512 before the lock is tested. Left at 16, the 512-sample block below would be too
    // long and would pass untouched for that reason, without the master gain.
    chain.prepareToPlay (rate, blockSize);

    // A message-thread holder of the lock: the block passes with the chain gains only.
    chain.masterGain.store (0.5f);
    // The test takes the lock on the very thread that calls process, so this works because the
    // lock does not let its holder in a second time. The block then comes out at 0.5 from the
    // master gain alone; with the effect run it would be 0.25. The unlock has to follow, since
    // later calls need the lock.
    ASSERT_TRUE (chain.chainLock.tryLock());
    fill (1.0f);
    chain.process (buffer, nullptr, nullptr);
    chain.chainLock.unlock();
    expectEverySample (0.5f, "lock busy: no effect, gains applied");

}

// The chain's own work allocates nothing: a plug-in that allocates nothing itself, with a dry/wet
// mix, a gain, MIDI and both chain gains.
TEST_F (ChainTest, ProcessAllocatesNothing)
{
    // A manager of its own, holding just the fake format, so that "halving" resolves to the fake
    // and not to a bundle whose allocations are not under the test's control.
    juce::AudioPluginFormatManager fakeFormats;
    auto* format = new HeldFormat();
    format->make = [] (const juce::String&) { return std::make_unique<HalvingFake>(); };
    fakeFormats.addFormat (format);
    bool done = false;
    // The flag is set by a success alone: a load that fails leaves it false, and the assertion
    // below fails once the pumping times out.
    chain.loadSlot (1, "halving", fakeFormats, [&] (bool ok, juce::String) { done = ok; });
    ASSERT_TRUE (testenv::pumpUntil ([&] { return done; }, 5000));
    auto& slot = chain.getSlot (1);
    // With an input of 1 the generator gain gives 0.5 and the plug-in makes that 0.25. The mix
    // gives 0.25 x 0.4 + 0.5 x 0.6 = 0.4, the slot gain 0.2 and the master gain 0.4. Every stage
    // has a value other than 1, so none can be skipped unseen.
    slot.mix.store (0.4f);
    slot.gain.store (0.5f);
    slot.recvMidi.store (true);
    chain.generatorGain.store (0.5f);
    chain.masterGain.store (2.0f);
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 3);
    chain.process (buffer, nullptr, &midi); // the thread's first guarded call sets its stack up
    fill (1.0f);
    EXPECT_NO_ALLOCATION (chain.process (buffer, nullptr, &midi));
    // 1 x 0.5 in, halved by the plug-in at 0.4 wet, 0.5 slot gain, 2 out.
    expectEverySample ((0.25f * 0.4f + 0.5f * 0.6f) * 0.5f * 2.0f, "the fake's chain");
    // Two blocks ran with one event each, the warm-up and the guarded one. The cast holds because
    // the format in this test makes nothing but this fake.
    EXPECT_EQ (static_cast<HalvingFake*> (slot.plugin.get())->events, 2);
}

// Gains and mixes from a file come back in range: not-a-number and infinities as the default,
// a negative gain as silence, a huge one as the most a file may ask (+12 dB), a mix within 0..1;
// what the faders give is kept as it is.
TEST_F (ChainTest, SavedGainsAndMixesFromOutsideAreReadIntoRange)
{
    // One text goes into both chain gains and into the slot's gain and mix, so each case needs two
    // results: the gains share one range, and the mix has a narrower one.
    struct Case
    {
        const char* text;
        float gain, mix;
    };
    // Infinity and a huge number are treated differently: "inf" falls back to 1, while "1e30" is
    // finite and is cut to 4. In the same way "-inf" gives 1 but "-3" gives 0. "1.99" shows the
    // two ranges apart: it is kept as a gain and cut to 1 as a mix.
    for (const auto& c : { Case { "nan", 1.0f, 1.0f }, Case { "inf", 1.0f, 1.0f }, Case { "-inf", 1.0f, 1.0f },
                           Case { "1e30", 4.0f, 1.0f }, Case { "-3", 0.0f, 0.0f }, Case { "0.5", 0.5f, 0.5f },
                           Case { "1.99", 1.99f, 1.0f }, Case { "0", 0.0f, 0.0f } })
    {
        SCOPED_TRACE (c.text);
        juce::XmlElement e ("FxChain");
        e.setAttribute ("masterGain", c.text);
        e.setAttribute ("generatorGain", c.text);
        auto* slot = e.createNewChildElement ("Slot");
        slot->setAttribute ("index", 1);
        // The path leads nowhere, so no plug-in has to load: the slot's numbers are read and kept
        // for a missing entry as well.
        slot->setAttribute ("file", "/gone/Away Fx.vst3");
        slot->setAttribute ("name", "Away Fx");
        slot->setAttribute ("mix", c.text);
        slot->setAttribute ("gain", c.text);
        // A new chain for each case, so a value left from the case before cannot pass for one that
        // was read.
        FxChain read;
        read.readState (e, formats, nullptr);
        EXPECT_FLOAT_EQ (read.masterGain.load(), c.gain);
        EXPECT_FLOAT_EQ (read.generatorGain.load(), c.gain);
        EXPECT_FLOAT_EQ (read.getSlot (1).gain.load(), c.gain);
        EXPECT_FLOAT_EQ (read.getSlot (1).mix.load(), c.mix);
    }
}

TEST_F (ChainTest, TheSavedSectionKeepsWhatIsNotHere)
{
    ASSERT_TRUE (load (0, "Test Gain"));
    ASSERT_TRUE (load (2, "Test Gain"));
    chain.getSlot (2).bypass.store (true);
    chain.getSlot (2).mix.store (0.25f);
    // Empty slots write nothing, so a child's position is not its slot number: the second child
    // here carries index 2. A reader has to go by the attribute.
    auto written = chain.writeState();
    ASSERT_EQ (written->getNumChildElements(), 2);
    EXPECT_EQ (written->getChildElement (0)->getIntAttribute ("index"), 0);
    EXPECT_EQ (written->getChildElement (1)->getIntAttribute ("index"), 2);
    EXPECT_TRUE (written->getChildElement (1)->getStringAttribute ("state").isNotEmpty());

    // Read back into another chain.
    FxChain other;
    other.prepareToPlay (rate, blockSize);
    int restored = 0;
    // The attribute is taken out and the target set to 0.3 beforehand, so a result of 1.0 shows
    // that an absent gain resets the chain and does not leave the old value standing.
    written->removeAttribute ("masterGain");
    other.masterGain.store (0.3f);
    other.readState (*written, formats, [&] { ++restored; });
    EXPECT_FLOAT_EQ (other.masterGain.load(), 1.0f) << "absent: 1.0";
    // The entry's settings are in place while the plug-in loads (a save meanwhile keeps them) and
    // stay once it has loaded.
    EXPECT_TRUE (other.getSlot (2).bypass.load());
    // Checked before any pumping, while the loads are still under way, and again after both have
    // reported. Completing a load must not put the settings back to defaults.
    EXPECT_FLOAT_EQ (other.getSlot (2).mix.load(), 0.25f);
    ASSERT_TRUE (testenv::pumpUntil ([&] { return restored == 2; }, 10000));
    EXPECT_TRUE (other.getSlot (2).bypass.load());
    EXPECT_FLOAT_EQ (other.getSlot (2).mix.load(), 0.25f);

    // A gain whose exponent is too long for an int reads as any out-of-range gain does, not as
    // the value its digits wrap round to.
    const auto gainsOf = [&] (const char* text)
    {
        // The numbers go in as text, as they would stand in a file. The section has no slots, so
        // the reading is over when the call returns and the gains can be taken at once.
        juce::XmlElement e ("FxChain");
        e.setAttribute ("masterGain", text);
        e.setAttribute ("generatorGain", text);
        FxChain numbers;
        numbers.readState (e, formats, [] {});
        return std::pair { numbers.masterGain.load(), numbers.generatorGain.load() };
    };
    // 4294967297 is 2^32 + 1: cut to 32 bits it would be 1, and the text would read as 20.
    // 4294967295 is 2^32 - 1 and would become -1, which turns 5e-4294967295 into 50. The short
    // forms are just as far outside a double's range but have exponents that fit an int, so each
    // pair has to agree.
    for (const auto& [longText, shortText] : { std::pair { "2e4294967297", "2e400" }, std::pair { "5e-4294967295", "5e-400" } })
        EXPECT_EQ (gainsOf (longText), gainsOf (shortText)) << longText;

    // A plug-in that is not on this machine, saved on Linux or on Windows, and one whose bundle is
    // there but holds nothing: each keeps its entry, is reported by its name, and is written back.
    const juce::File folder (juce::String (testenv::makeTempSubfolder ("fx-state").string()));
    // A VST3 bundle can be a folder, so this empty one exists and looks like a plug-in until it is
    // opened. It takes the path of a load that fails later, unlike the two files that are not
    // there at all.
    const auto empty = folder.getChildFile ("Broken Fx.vst3");
    ASSERT_TRUE (empty.createDirectory());
    juce::XmlElement saved ("FxChain");
    const juce::String states[] = {"12.AbCdEfGh", "3.xyz", "7.QQQ"};
    // The expected names are the last part of each path without its extension. For the second path
    // that means splitting at backslashes on a system whose own separator is a slash.
    const juce::String files[] = {"/gone/Foo Bar.vst3", "C:\\Plugins\\Win Fx.vst3", empty.getFullPathName()};
    for (int i = 0; i < 3; ++i)
    {
        auto* slot = saved.createNewChildElement ("Slot");
        // The entries take slots 1 to 3. Slot 0 is left out on purpose: it still holds a plug-in
        // from the section read before, and the new section has to empty it.
        slot->setAttribute ("index", i + 1);
        slot->setAttribute ("file", files[i]);
        slot->setAttribute ("name", "");
        slot->setAttribute ("bypass", 0);
        slot->setAttribute ("recvMidi", 1);
        slot->setAttribute ("mix", 0.5);
        slot->setAttribute ("gain", 1.0);
        slot->setAttribute ("state", states[i]);
    }
    saved.createNewChildElement ("slot")->setAttribute ("index", "7"); // outside 0..3: ignored
    juce::StringArray reported;
    other.onSlotMissing = [&] (int slot, const juce::String& name) { reported.add (juce::String (slot) + ":" + name); };
    // Reads over a chain that is in use, with plug-ins in slots 0 and 2, so this covers replacing
    // and emptying slots as well as filling them.
    other.readState (saved, formats, nullptr);
    // The first two are reported at once, the empty bundle once its load has failed.
    ASSERT_TRUE (testenv::waitFor ([&reported] { return reported.size() >= 3; }));
    ASSERT_TRUE (testenv::runPostedCalls()); // and no report after those
    EXPECT_EQ (reported, juce::StringArray ({"1:Foo Bar", "2:Win Fx", "3:Broken Fx"}));
    EXPECT_EQ (other.getSlot (0).plugin, nullptr) << "what the new section does not name is gone";
    const auto again = other.writeState();
    // Three children and not four: the entry with index 7 was dropped on reading and must not come
    // back in a save.
    ASSERT_EQ (again->getNumChildElements(), 3);
    for (int i = 0; i < 3; ++i)
    {
        const auto* slot = again->getChildElement (i);
        EXPECT_EQ (slot->getIntAttribute ("index"), i + 1);
        EXPECT_EQ (slot->getStringAttribute ("file"), files[i]);
        EXPECT_EQ (slot->getStringAttribute ("state"), states[i]) << "byte for byte";
        EXPECT_EQ (slot->getIntAttribute ("recvMidi"), 1);
        EXPECT_DOUBLE_EQ (slot->getDoubleAttribute ("mix"), 0.5);
    }

    // A section without slots empties loaded and missing slots alike.
    ASSERT_TRUE (load (0, "Test Gain"));
    chain.readState (juce::XmlElement ("FxChain"), formats, nullptr);
    other.readState (juce::XmlElement ("FxChain"), formats, nullptr);
    EXPECT_EQ (chain.writeState()->getNumChildElements(), 0);
    EXPECT_EQ (other.writeState()->getNumChildElements(), 0);
}

// A sketch's effect that is still loading: a save meanwhile writes its entry whole, and a sketch
// opened before the load completes gets nothing of the earlier one.
TEST (FxChainRestore, AnEffectStillLoadingIsSavedWholeAndALaterSketchDropsIt)
{
    juce::AudioPluginFormatManager formats;
    // The manager takes ownership when the format is added; the raw pointer stays good for as long
    // as the manager lives, which is to the end of the test.
    auto* held = new HeldFormat();
    formats.addFormat (held);
    FxChain chain;
    chain.prepareToPlay (rate, blockSize);
    const juce::File folder (juce::String (testenv::makeTempSubfolder ("fx-restoring").string()));
    const auto bundle = folder.getChildFile ("Slow Fx.vst3");
    // The folder has to exist. An entry whose file is not there is reported missing at once and
    // would never reach the format, so there would be no load to hold open.
    ASSERT_TRUE (bundle.createDirectory());

    juce::XmlElement saved ("FxChain");
    auto* entry = saved.createNewChildElement ("Slot");
    entry->setAttribute ("index", 2);
    entry->setAttribute ("file", bundle.getFullPathName());
    entry->setAttribute ("name", "Slow Fx");
    entry->setAttribute ("bypass", 1);
    entry->setAttribute ("recvMidi", 1);
    entry->setAttribute ("mix", 0.25);
    entry->setAttribute ("gain", 0.5);
    entry->setAttribute ("state", "9.KeepMe");
    int restored = 0;
    chain.readState (saved, formats, [&] { ++restored; });
    // From here the load is half done: the request has reached the format, and the chain waits for
    // a callback that the test alone can call.
    ASSERT_TRUE (testenv::pumpUntil ([&] { return held->held.size() == 1; }, 5000));

    const auto early = chain.writeState();
    ASSERT_EQ (early->getNumChildElements(), 1) << early->toString();
    const auto* slot = early->getChildElement (0);
    // Compared as text, so a number also has to be written in the form it was read in: "0.25" and
    // not "0.250".
    for (const char* key : {"index", "file", "name", "bypass", "recvMidi", "mix", "gain", "state"})
        EXPECT_EQ (slot->getStringAttribute (key), entry->getStringAttribute (key)) << key;

    // Another sketch without effects opens before the plug-in is made: the late plug-in is dropped.
    chain.readState (juce::XmlElement ("FxChain"), formats, nullptr);
    // The creation completes after the section that asked for it was replaced. The chain has to
    // notice that, drop the instance it is handed and leave slot 2 empty.
    held->held[0].second (std::make_unique<NamedFake> ("Slow Fx"), {});
    ASSERT_TRUE (testenv::runPostedCalls());
    EXPECT_EQ (chain.getSlot (2).plugin, nullptr);
    // The callback of the first section stays silent: an overtaken load reports neither success
    // nor failure.
    EXPECT_EQ (restored, 0);
    EXPECT_EQ (chain.writeState()->getNumChildElements(), 0);
}

TEST_F (ChainTest, AnEffectThatCrashesIsTakenOutAndTheChainFlowsOn)
{
    if (testenv::sanitizerOwnsFaultSignals())
        GTEST_SKIP() << "a sanitizer's own fault handling holds the fault signals here";
    // The crash happens in a forked child, so a process that does not survive it takes no other
    // test along. Failed expectations in the child do not reach the parent's test result, so the
    // outcome comes back as a number: 0 for success, and 2 to 6 for the step that went wrong.
    const int result = testenv::runInForkedChild (
        [this]
        {
            // Set inside the child, so the parent's environment stays clean and nothing has to be
            // unset.
            setenv ("QUILLOTONE_TEST_FAULT", "process", 1);
            setenv ("QUILLOTONE_TEST_FAULT_BLOCKS", "1", 1);
            if (!load (0, "Test Gain") || !load (1, "Test Fault") || !load (2, "Test Gain") || !load (3, "Test Gain"))
                return 2;
            juce::StringArray missing;
            chain.onSlotMissing = [&] (int slot, const juce::String& name) { missing.add (juce::String (slot) + ":" + name); };
            // The crash comes in one of these blocks. The input is filled again each time, as the
            // chain works in place.
            for (int b = 0; b < 4; ++b)
            {
                fill (1.0f);
                chain.process (buffer, nullptr, nullptr);
            }
            // Reporting is a separate step after the audio blocks: this call takes the crashed
            // plug-in out of its slot and names it through onSlotMissing. The instance is then
            // counted as faulted and kept, not destroyed.
            chain.collectFaultedSlots();
            if (missing != juce::StringArray ("1:Test Fault") || chain.getFaultedCount() != 1)
                return 3;
            fill (1.0f);
            chain.process (buffer, nullptr, nullptr);
            // 0.5 x 0.5 x 0.5 = 0.125. The emptied slot 1 passes its input on unchanged; silence
            // or 0.0625 would mean that it still took part.
            if (std::abs (buffer.getSample (0, 100) - 0.125f) > 1.0e-6f)
                return 4; // three halvings: slots 0, 2 and 3 still run
            const auto saved = chain.writeState();
            // The crashed effect keeps its entry and its name in the saved section, so saving
            // after a crash does not lose it from the sketch.
            if (saved->getNumChildElements() != 4 || saved->getChildElement (1)->getStringAttribute ("name") != "Test Fault")
                return 5;
            // The kept instance's code stays loaded through the framework's unload at exit.
            if (!testbundles::staysLoadedThroughCloses ("Test Fault"))
                return 6;
            return 0;
        },
        30000);
    EXPECT_EQ (result, 0);
}

//==================================================================================================
// The chain and the generator in the processor.
namespace
{
    struct ProcessorChain : ::testing::Test
    {
        QuillotoneAudioProcessor processor;
        void SetUp() override { processor.prepareToPlay (rate, blockSize); }

        // Two flags, so a load that fails ends the wait at once and does not run into the timeout.
        // The processor is a parameter, and its own synth host supplies the format manager.
        bool loadFx (QuillotoneAudioProcessor& p, int slot, const char* name)
        {
            bool done = false, ok = false;
            p.getFxChain().loadSlot (slot, bundlePath (name), p.getSynthHost().getFormatManager(),
                                     [&] (bool good, juce::String)
                                     {
                                         done = true;
                                         ok = good;
                                     });
            testenv::pumpUntil ([&] { return done; }, 10000);
            return ok;
        }

        bool loadGenerator (QuillotoneAudioProcessor& p, const char* name)
        {
            bool done = false, ok = false;
            p.getMidiGenerator().loadPluginFile (bundlePath (name), p.getSynthHost().getFormatManager(),
                                                 [&] (bool good, juce::String)
                                                 {
                                                     done = true;
                                                     ok = good;
                                                 });
            testenv::pumpUntil ([&] { return done; }, 10000);
            return ok;
        }
    };
} // namespace

TEST_F (ProcessorChain, TheLatencyOfUnbypassedSlotsIsReported)
{
    setenv ("QUILLOTONE_TEST_GAIN_LATENCY", "64", 1);
    // The second load runs only if the first succeeded. The variable is unset before the
    // assertion, so a failed load cannot leave it behind for later tests.
    const bool loaded = loadFx (processor, 0, "Test Gain") && loadFx (processor, 2, "Test Gain");
    unsetenv ("QUILLOTONE_TEST_GAIN_LATENCY");
    ASSERT_TRUE (loaded);
    processor.getFxChain().getSlot (2).bypass.store (true);
    // The bypass is a plain atomic flag and storing it starts nothing, so the latency is summed
    // again by this call. The slots run one after the other, so their delays add up: 64 with one
    // active, 64 + 64 = 128 with both.
    processor.updateFxChainLatency();
    EXPECT_EQ (processor.getLatencySamples(), 64);
    processor.getFxChain().getSlot (2).bypass.store (false);
    processor.updateFxChainLatency();
    EXPECT_EQ (processor.getLatencySamples(), 128);
}

TEST_F (ProcessorChain, TheGeneratorRewritesIncomingMidiBeforeAnythingPlaysIt)
{
    ASSERT_TRUE (loadGenerator (processor, "Test Transpose"));
    EXPECT_EQ (processor.getMidiGenerator().name, juce::String ("Test Transpose"));
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (65536);
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
    processor.processBlock (buffer, midi);
    // Two 64-bit masks cover the 128 notes: the first holds notes 0 to 63, the second 64 to 127.
    // Note 72 is therefore bit 72 - 64 = 8 of the second mask. The shift binds tighter than the &,
    // so no inner brackets are needed.
    const auto masks = processor.getHeldInputMasks();
    EXPECT_TRUE ((masks.first >> 60 & 1u) == 0 && (masks.second >> (72 - 64) & 1u) == 1)
        << "held input shows 72, not 60";
    EXPECT_NE (processor.getMidiGenerator().lastActivityTime.load(), 0u);

    // Bypassed: the MIDI and the activity time stay as they were.
    processor.getMidiGenerator().bypassed.store (true);
    // Set to 0 after the first block had made it non-zero, so that a generator that still ran
    // would show.
    processor.getMidiGenerator().lastActivityTime.store (0);
    midi.clear();
    // The note is released as 72, the number under which it was held, because a bypassed generator
    // no longer turns 60 into 72. The new note 62 has to show up as 62 for the same reason.
    midi.addEvent (juce::MidiMessage::noteOff (1, 72), 0);
    midi.addEvent (juce::MidiMessage::noteOn (1, 62, 0.8f), 0);
    processor.processBlock (buffer, midi);
    EXPECT_EQ (processor.getMidiGenerator().lastActivityTime.load(), 0u);
    EXPECT_EQ (processor.getHeldInputMasks().first >> 62 & 1u, 1u);
}

TEST_F (ProcessorChain, ASavedChainAndGeneratorComeBackInAFreshProcessor)
{
    ASSERT_TRUE (loadFx (processor, 1, "Test Gain"));
    ASSERT_TRUE (loadGenerator (processor, "Test Transpose"));
    auto& chain = processor.getFxChain();
    chain.getSlot (1).mix.store (0.3f);
    // Values other than those a newly loaded plug-in is expected to have, given on the parameter's
    // 0 to 1 scale, so that finding them in the second processor proves the plug-in's own state
    // was carried over.
    testbundles::parameterNamed (*chain.getSlot (1).plugin, "Gain")->setValueNotifyingHost (0.25f);
    testbundles::parameterNamed (*processor.getMidiGenerator().generator, "Semitones")->setValueNotifyingHost (0.75f);
    const auto semitonesText = testbundles::parameterNamed (*processor.getMidiGenerator().generator, "Semitones")->getCurrentValueAsText();
    juce::MemoryBlock state;
    processor.getStateInformation (state);

    QuillotoneAudioProcessor fresh;
    fresh.prepareToPlay (rate, blockSize);
    fresh.setStateInformation (state.getData(), (int)state.getSize());
    auto& slot = fresh.getFxChain().getSlot (1);
    // Restoring goes on after setStateInformation has returned, so the test pumps until both
    // plug-ins are in. The slot reference may be taken earlier: the slot itself stays, and only
    // its content changes.
    ASSERT_TRUE (testenv::pumpUntil ([&] { return slot.plugin != nullptr && fresh.getMidiGenerator().generator != nullptr
                                                  && fresh.getMidiGenerator().changeCount.load() > 0; },
                                     10000));
    EXPECT_EQ (slot.name, juce::String ("Test Gain"));
    EXPECT_FLOAT_EQ (slot.mix.load(), 0.3f);
    EXPECT_NEAR (testbundles::parameterNamed (*slot.plugin, "Gain")->getValue(), 0.25f, 1.0e-6f);
    EXPECT_EQ (fresh.getMidiGenerator().name, juce::String ("Test Transpose"));
    EXPECT_EQ (testbundles::parameterNamed (*fresh.getMidiGenerator().generator, "Semitones")->getCurrentValueAsText(), semitonesText);
}

TEST_F (ProcessorChain, TheGeneratorKeepsWhatIsMissingAndTheNewestLoadWins)
{
    auto& generator = processor.getMidiGenerator();
    // Whoever watches this count takes a new value for a change, so clearing an empty generator
    // must leave it alone.
    const int before = generator.changeCount.load();
    generator.clear();
    EXPECT_EQ (generator.changeCount.load(), before) << "nothing to clear";

    juce::XmlElement saved ("MidiGenerator");
    saved.setAttribute ("bypass", 1);
    saved.setAttribute ("file", "/gone/Arp Thing.vst3");
    saved.setAttribute ("name", "Arp Thing");
    saved.setAttribute ("state", "5.abcde");
    generator.readState (saved, processor.getSynthHost().getFormatManager(), nullptr);
    const auto written = generator.writeState();
    // With false as the second argument the comparison also heeds the order of attributes, so the
    // section has to be written as bypass, file, name, state, as it was read.
    EXPECT_TRUE (written->isEquivalentTo (&saved, false)) << written->toString();

    // Two loads at once, the newer one's plug-in made first: the newer request stays in the slot and
    // the older completion destroys its instance without a report (a format that holds creations).
    juce::AudioPluginFormatManager heldFormats;
    auto* format = new HeldFormat();
    heldFormats.addFormat (format);
    int older = 0, newer = 0;
    generator.loadPluginFile ("first", heldFormats, [&] (bool, juce::String) { ++older; });
    generator.loadPluginFile ("second", heldFormats, [&] (bool ok, juce::String) { newer += ok ? 1 : 100; });
    // Both creations have to be parked before either is completed; otherwise the reversed order
    // below could not be forced.
    ASSERT_TRUE (testenv::pumpUntil ([&] { return format->held.size() == 2; }, 5000));
    format->held[1].second (std::make_unique<NamedFake> ("Second"), {});
    format->held[0].second (std::make_unique<NamedFake> ("First"), {});
    EXPECT_EQ (older, 0);
    EXPECT_EQ (newer, 1);
    // The two spellings show where each value comes from: the name is the one the instance gives,
    // the file is the text that was requested.
    EXPECT_EQ (generator.name, juce::String ("Second"));
    EXPECT_EQ (generator.file, juce::String ("second"));
}

TEST_F (ProcessorChain, AGeneratorThatCrashesIsTakenOutAndKeptInTheSketch)
{
    if (testenv::sanitizerOwnsFaultSignals())
        GTEST_SKIP() << "a sanitizer's own fault handling holds the fault signals here";
    const int result = testenv::runInForkedChild (
        [this]
        {
            setenv ("QUILLOTONE_TEST_FAULT", "process", 1);
            setenv ("QUILLOTONE_TEST_FAULT_BLOCKS", "1", 1);
            if (!loadGenerator (processor, "Test Fault"))
                return 2;
            auto& generator = processor.getMidiGenerator();
            int changing = 0;
            generator.onPluginChanging = [&] { ++changing; };
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            midi.ensureSize (4096);
            // The MIDI is rebuilt for each block, because the processor works on the buffer in
            // place and may leave other events in it.
            for (int b = 0; b < 4; ++b)
            {
                midi.clear();
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 0);
                processor.processBlock (buffer, midi);
            }
            // The audio side only raises this flag. Taking the plug-in out waits for collectFault
            // below, which moves the instance to faultedInstances and calls onPluginChanging once.
            if (!generator.faulted.load())
                return 3;
            generator.collectFault();
            if (generator.generator != nullptr || generator.faultedInstances.size() != 1 || changing != 1)
                return 4;
            // The slot is empty by now, so the name and file in this section come from what the
            // generator remembered of the crashed plug-in.
            const auto saved = generator.writeState();
            if (saved->getStringAttribute ("name") != "Test Fault" || saved->getStringAttribute ("file").isEmpty())
                return 5;
            if (!testbundles::staysLoadedThroughCloses ("Test Fault"))
                return 6;
            return 0;
        },
        30000);
    EXPECT_EQ (result, 0);
}

// The chain is the mapping's FX target: host parameters reach a slot's plug-in and its mix, and an
// FX learn hears the first gesture over all slots.
TEST_F (ProcessorChain, HostParametersReachTheEffectsAndLearnHearsTheirGestures)
{
    ASSERT_TRUE (loadFx (processor, 2, "Test Gain"));
    auto& chain = processor.getFxChain();
    auto* gain = testbundles::parameterNamed (*chain.getSlot (2).plugin, "Gain");
    ASSERT_NE (gain, nullptr);
    // Host parameter 7 is tied to the plug-in's own parameter index in slot 2. Setting the host
    // parameter has to reach the plug-in before the call returns, as the next line reads it
    // without waiting.
    processor.mapParameter (7, gain->getParameterIndex(), "Gain", 2);
    processor.getMappableParameter (7)->setValueNotifyingHost (0.2f);
    EXPECT_NEAR (gain->getValue(), 0.2f, 1.0e-6f);

    // The mapping chooses the host parameter itself and returns its index; a negative result would
    // mean that none was assigned, so it is checked before use.
    const int mixSlot = processor.mapFxMix (2, "Test Gain");
    ASSERT_GE (mixSlot, 0);
    processor.getMappableParameter (mixSlot)->setValueNotifyingHost (0.3f);
    EXPECT_FLOAT_EQ (chain.getSlot (2).mix.load(), 0.3f);

    chain.startLearn();
    gain->beginChangeGesture();
    gain->endChangeGesture();
    // Slot and parameter travel in one number: slot x 100000 + parameter index, so parameter 3 of
    // slot 2 would be 200003. Taking the gesture also clears it, and the second call gets -1.
    EXPECT_EQ (chain.takeLearnGesture(), 2 * 100000 + gain->getParameterIndex());
    EXPECT_EQ (chain.takeLearnGesture(), -1);
    chain.stopLearn();
    gain->beginChangeGesture();
    gain->endChangeGesture();
    EXPECT_EQ (chain.takeLearnGesture(), -1) << "no learn, no listener";
}

// A plug-in let go of (its slot cleared or loaded again, the generator cleared, the hosted synth
// unloaded) while an editor of it has not been deleted yet, as when that editor's deletion waits
// behind calls its window posted: the instance is kept until the editor goes, then freed.
TEST_F (ProcessorChain, APluginLetGoOfWhileItsEditorLivesIsFreedOnlyAfterTheEditor)
{
    // Every test plug-in with an editor.
    setenv ("QUILLOTONE_TEST_EDITOR", "generic", 1);
    auto& chain = processor.getFxChain();
    auto& generator = processor.getMidiGenerator();
    auto& host = processor.getSynthHost();
    // A case is a pair of steps and a count: install returns the instance or null, letGo makes its
    // owner give it up, and held asks that owner how many instances it keeps for their editors.
    struct Case
    {
        const char* what;
        std::function<juce::AudioPluginInstance*()> install;
        std::function<void()> letGo;
        std::function<size_t()> held;
    };
    const Case cases[] = {
        {"effect slot cleared", [&] { return loadFx (processor, 1, "Test Gain") ? chain.getSlot (1).plugin.get() : nullptr; },
         [&] { chain.clearSlot (1); }, [&] { return chain.getEditorHeldCount(); }},
        {"effect slot loaded again", [&] { return loadFx (processor, 1, "Test Gain") ? chain.getSlot (1).plugin.get() : nullptr; },
         [&] { EXPECT_TRUE (loadFx (processor, 1, "Test Gain")); }, [&] { return chain.getEditorHeldCount(); }},
        {"generator cleared", [&] { return loadGenerator (processor, "Test Transpose") ? generator.generator.get() : nullptr; },
         [&] { generator.clear(); }, [&] { return generator.getEditorHeldCount(); }},
        {"hosted synth unloaded",
         [&]() -> juce::AudioPluginInstance*
         {
             juce::PluginDescription d;
             auto instance = testbundles::create ("Test MPE Sine", d);
             // The release hands the instance to the host, so it is the host that is asked for the
             // pointer afterwards.
             return instance != nullptr && hostfakes::insert (host, instance.release(), d) ? host.getPluginInstance() : nullptr;
         },
         [&] { host.unloadPlugin(); }, [&] { return host.getEditorHeldCount(); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto* instance = c.install();
        ASSERT_NE (instance, nullptr);
        // The test owns the editor, which lets it outlive the plug-in's place in the slot. The
        // framework records the editor as the instance's active one, and that is what the owner
        // can go by when it lets go.
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        c.letGo();
        // Exactly 1 holds for each case, although two of them share the chain, because the case
        // before waited until its count was back at 0.
        EXPECT_EQ (c.held(), 1u) << "kept while its editor lives";
        EXPECT_EQ (&editor->processor, instance);
        EXPECT_EQ (instance->getActiveEditor(), editor.get()) << "the instance is still there to ask";
        // Deleting the editor is what allows the instance to go. That may happen only when posted
        // messages run, hence the wait and not a direct check.
        editor = nullptr;
        EXPECT_TRUE (testenv::waitFor ([&] { return c.held() == 0; })) << "freed once the editor went";
    }
    // The case that loads the slot again leaves its second plug-in there; it has no editor and can
    // go at once.
    chain.clearSlot (1);
    unsetenv ("QUILLOTONE_TEST_EDITOR");
}
