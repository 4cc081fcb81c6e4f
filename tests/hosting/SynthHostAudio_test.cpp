/*
 * Drives a synth host with fake plug-ins: each test loads one, pushes blocks through process() and
 * compares the output with what the fake recorded. The test shares a FakeRecord with the fake and
 * keeps its own reference, so the call count and the destroyed flag stay readable after the
 * plug-in is gone. The last two tests call process() from a second thread and cover the handover,
 * in which a release either destroys the plug-in at once or retires it for a later timer tick.
 */
#include "HostFakes.h"

#include "support/AllocationGuard.h"
#include "support/MessagePump.h"

#include <thread>

using namespace hostfakes;

TEST_F (HostTest, AnEmptyBlockIsSilentAndEntersNothing)
{
    auto record = std::make_shared<FakeRecord>();
    ASSERT_NE (load (record), nullptr);
    // A non-zero count is needed here: with no warm-up pending, the second check could not tell an
    // untouched counter from a finished one.
    host.warmupSamples.store (100);
    juce::AudioBuffer<float> empty (2, 0);
    host.process (empty, midi);
    EXPECT_EQ (record->calls.load(), 0);
    EXPECT_EQ (host.warmupSamples.load(), 100) << "an empty block shortens no warm-up";
}

TEST_F (HostTest, MemberCountsQueueTheMpeConfigurationMessage)
{
    quillotone::SynthHost empty;
    empty.setMpeMemberChannels (20);
    EXPECT_EQ (empty.pendingMpeMembers.load(), -1) << "nothing is queued without a plug-in";

    auto record = std::make_shared<FakeRecord>();
    auto* fake = load (record);
    ASSERT_NE (fake, nullptr);
    midi.addEvent (juce::MidiMessage::noteOn (2, 60, (juce::uint8)90), 0);
    // Requests are clamped to 0..15: 20 becomes 15, -3 becomes 0 and 7 passes unchanged.
    const std::pair<int, int> cases[] = {{20, 15}, {-3, 0}, {7, 7}};
    for (const auto& [asked, sent] : cases)
    {
        SCOPED_TRACE (asked);
        host.setMpeMemberChannels (asked);
        host.process (buffer, midi);
        // Five controllers plus the note from midi make six. The configuration has to come before
        // the note even though both fall at the start of the block, or the note would sound under
        // the old member count.
        ASSERT_EQ (fake->eventCount, 6);
        // On channel 1, controllers 101 and 100 select registered parameter 6, controller 6
        // carries the member count, and the closing 127 pair deselects the parameter so that later
        // data entry cannot change it.
        const int expected[5][2] = {{101, 0}, {100, 6}, {6, sent}, {101, 127}, {100, 127}};
        for (int i = 0; i < 5; ++i)
        {
            const auto& m = fake->firstEvents[(size_t)i];
            EXPECT_TRUE (m.isController() && m.getChannel() == 1) << i;
            EXPECT_EQ (m.getControllerNumber(), expected[i][0]) << i;
            EXPECT_EQ (m.getControllerValue(), expected[i][1]) << i;
        }
        EXPECT_TRUE (fake->firstEvents[5].isNoteOn());
        host.process (buffer, midi);
        // midi is not cleared between the two blocks, so a count of one also shows that the host
        // left its five messages out of the caller's buffer.
        EXPECT_EQ (fake->eventCount, 1) << "sent once";
    }
}

TEST_F (HostTest, TwoSecondsOfWarmupAreSilentAndEndOnce)
{
    // Two seconds depend on the sample rate: 2 * 48000 = 96000 and 2 * 44100 = 88200 samples.
    const std::pair<double, int> cases[] = {{48000.0, 96000}, {44100.0, 88200}};
    for (const auto& [sampleRate, samples] : cases)
    {
        SCOPED_TRACE (sampleRate);
        quillotone::SynthHost h;
        h.prepareToPlay (sampleRate, blockSize);
        auto record = std::make_shared<FakeRecord>();
        ASSERT_TRUE (insert (h, new FakeSynth (record), describe ("Warm")));
        EXPECT_EQ (h.warmupSamples.load(), samples);

        int silentBlocks = 0, doneSignals = 0;
        // The cap stops the loop if the done signal never comes. 400 blocks cover 96000 samples as
        // long as blockSize is at least 240.
        for (int block = 0; block < 400 && doneSignals == 0; ++block)
        {
            buffer.clear();
            buffer.setSample (0, 0, 1.0f); // whatever was in the buffer goes
            h.process (buffer, midi);
            if (isSilent (buffer))
                ++silentBlocks;
            // The exchange consumes the flag, so the check after the loop would catch a second
            // signal from the next block.
            doneSignals += h.warmupDone.exchange (false) ? 1 : 0;
        }
        EXPECT_EQ (doneSignals, 1);
        // Rounds up to whole blocks: with blocks of 512, 96000 samples would take 187.5 and so 188
        // silent ones. The plug-in is not called in any of them.
        EXPECT_EQ (silentBlocks, (samples + blockSize - 1) / blockSize) << "the block that ends it is silent too";
        EXPECT_EQ (record->calls.load(), 0);
        h.process (buffer, midi);
        EXPECT_FALSE (isSilent (buffer));
        EXPECT_FALSE (h.warmupDone.load());
    }
}

TEST_F (HostTest, RenderingAllocatesNothing)
{
    for (int pairs : {1, 3})
    {
        SCOPED_TRACE (pairs);
        quillotone::SynthHost h;
        h.prepareToPlay (rate, blockSize);
        auto record = std::make_shared<FakeRecord>();
        auto* fake = new FakeSynth (record, pairs);
        ASSERT_TRUE (insert (h, fake, describe ("Alloc")));
        // Three blocks of warm-up followed by seventeen rendered ones put both paths, and the
        // change between them, under the allocation count.
        h.warmupSamples.store (3 * blockSize);
        for (int i = 0; i < 100; ++i)
            midi.addEvent (juce::MidiMessage::controllerEvent (3, 74, i), i);
        long allocations = 0;
        for (int block = 0; block < 20; ++block)
        {
            // Queues a configuration message for every block, so inserting it is measured too. The
            // call stands before the guard because only process() has to be free of allocations.
            h.setMpeMemberChannels (15);
            testenv::ScopedAllocationGuard guard;
            h.process (buffer, midi);
            allocations += guard.allocations();
        }
        EXPECT_EQ (allocations, 0);
        EXPECT_GT (record->calls.load(), 0);
        // The fixture's buffer outlives the iteration; without this the second pass would carry
        // 200 controllers instead of 100.
        midi.clear();
    }
}

TEST_F (HostTest, SixOutputsFoldDownIntoTheStereoBuffer)
{
    auto record = std::make_shared<FakeRecord>();
    ASSERT_NE (load (record, 3), nullptr);
    EXPECT_EQ (host.getPluginOutputs(), 6);
    EXPECT_EQ (host.getScratchChannels(), 6);
    EXPECT_EQ (host.getScratchSamples(), blockSize);
    // One view for each block length from 0 to blockSize, hence the extra one.
    EXPECT_EQ (host.getScratchViewCount(), (size_t)blockSize + 1);

    // A full block, a partial one and a single sample go through the same loaded plug-in, so
    // shorter blocks need no new preparation.
    for (int n : {blockSize, 100, 1})
    {
        SCOPED_TRACE (n);
        juce::AudioBuffer<float> out (2, n);
        host.process (out, midi);
        // Channels 0, 2, 4 into the left, 1, 3, 5 into the right, at unity gain.
        const float left = 0.01f + 0.03f + 0.05f, right = 0.02f + 0.04f + 0.06f;
        for (int s = 0; s < n; ++s)
        {
            ASSERT_NEAR (out.getSample (0, s), left, 1.0e-6f);
            ASSERT_NEAR (out.getSample (1, s), right, 1.0e-6f);
        }
    }
    juce::AudioBuffer<float> tooLong (2, blockSize + 1);
    // A non-zero sample makes the silence check prove that the host clears a block it cannot
    // render, rather than leaving it as it came.
    tooLong.setSample (0, 3, 1.0f);
    const int before = record->calls.load();
    host.process (tooLong, midi);
    EXPECT_TRUE (isSilent (tooLong)) << "no view is that long";
    EXPECT_EQ (record->calls.load(), before);
}

TEST_F (HostTest, InsertionTakesFreshNodeIdsAndTheProcessorsModes)
{
    host.setOutputModeSources (&outputMode, &multiChannelOut);
    struct Case
    {
        int mode;
        bool multi;
        int members;
    };
    // Only mode 0 without multi-channel output queues the 15 member channels; either of the other
    // settings queues 0.
    const Case cases[] = {{0, false, 15}, {1, false, 0}, {0, true, 0}};
    juce::uint32 expectedId = 101;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (expectedId);
        // The modes must be stored before the insertion, which reads them through the pointers
        // handed over above.
        outputMode.store (c.mode);
        multiChannelOut.store (c.multi);
        auto record = std::make_shared<FakeRecord>();
        ASSERT_TRUE (insert (host, new FakeSynth (record), describe ("Ids")));
        EXPECT_EQ (host.getPluginNodeId().uid, expectedId++);
        // Taking the value and putting back -1 keeps one case's result from satisfying the next.
        EXPECT_EQ (host.pendingMpeMembers.exchange (-1), c.members);
        EXPECT_TRUE (host.isReady());
        EXPECT_EQ (host.getTimerPeriod(), 200);
        EXPECT_EQ (host.getDescription().name, juce::String ("Ids"));
        host.releasePluginInstance();
        EXPECT_TRUE (record->destroyed.load()) << "released with the audio thread outside";
        EXPECT_FALSE (host.isReady());
        EXPECT_EQ (host.getPluginFilePath(), juce::String());
    }
}

TEST_F (HostTest, VitalsMpeSwitchIsRaisedOnlyInMpeModeOutsideRestores)
{
    struct Case
    {
        const char* name;
        int mode;
        bool restoring;
        bool raised;
    };
    // The name match ignores case and accepts a part of a word, which is why "Revitalised Pad"
    // counts. Mode 1, a restore in progress or an unrelated name each leave the switch down.
    const Case cases[] = {{"Vital", 0, false, true},
                          {"Revitalised Pad", 0, false, true},
                          {"Vital", 1, false, false},
                          {"Vital", 0, true, false},
                          {"Other Synth", 0, false, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name + juce::String (c.mode) + juce::String ((int)c.restoring));
        outputMode.store (c.mode);
        multiChannelOut.store (false);
        host.setOutputModeSources (&outputMode, &multiChannelOut);
        auto* fake = new FakeSynth (std::make_shared<FakeRecord>());
        // A second switch shows that the parameter is picked by its name and not by being the
        // first one.
        auto* other = fake->addSwitch ("Other Enable");
        auto* mpe = fake->addSwitch ("MPE Enabled");
        host.restoringState = c.restoring;
        ASSERT_TRUE (insert (host, fake, describe (c.name)));
        EXPECT_EQ (mpe->getValue(), c.raised ? 1.0f : 0.0f);
        EXPECT_EQ (other->getValue(), 0.0f);
        // Insertion clears the flag itself, so each case has to set it again beforehand.
        EXPECT_FALSE (host.restoringState);
        // Comes after the checks on mpe and other, because releasing destroys the fake they belong
        // to.
        host.releasePluginInstance();
    }
}

TEST_F (HostTest, ReleasingWhileTheAudioThreadIsStuckRetiresTheNode)
{
    auto record = std::make_shared<FakeRecord>();
    ASSERT_NE (load (record, 3), nullptr);
    record->hold.store (true);
    std::thread audio ([&] {
        juce::AudioBuffer<float> out (2, blockSize);
        juce::MidiBuffer none;
        host.process (out, none);
    });
    // The release must not start until the audio thread is inside the plug-in; otherwise it could
    // finish at once and nothing would be retired.
    while (!record->inside.load())
        std::this_thread::yield();

    const auto start = juce::Time::getMillisecondCounterHiRes();
    host.releasePluginInstance();
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;
    // The release waits about half a second for the audio thread, then gives up and keeps the node
    // alive instead of blocking for good. The timer drops to 50 ms to poll for the moment it can
    // be freed.
    EXPECT_GE (elapsed, 450.0);
    EXPECT_LT (elapsed, 2000.0);
    EXPECT_EQ (host.getRetiredCount(), 1u);
    EXPECT_EQ (host.getTimerPeriod(), 50);
    EXPECT_FALSE (record->destroyed.load());

    // A new, wider plug-in resizes the render storage; the stuck block still writes into the old.
    auto wider = std::make_shared<FakeRecord>();
    ASSERT_NE (load (wider, 4), nullptr);
    EXPECT_EQ (host.getScratchChannels(), 8);
    EXPECT_EQ (host.getRetiredScratchCount(), 1u);

    // A tick must not free anything while the held block is still running in the old node.
    host.runTimerTick();
    EXPECT_EQ (host.getRetiredCount(), 1u) << "still inside";
    record->hold.store (false);
    audio.join();
    // Pumping messages lets the host's own timer do the clean-up; 1000 ms leaves room for many 50
    // ms ticks.
    EXPECT_TRUE (testenv::pumpUntil ([&] { return record->destroyed.load(); }, 1000));
    EXPECT_EQ (host.getRetiredCount(), 0u);
    EXPECT_EQ (host.getRetiredScratchCount(), 0u);
    EXPECT_FALSE (wider->destroyed.load());
}

TEST_F (HostTest, PublicationSurvivesConcurrentLoadsAndReleases)
{
    std::atomic<bool> stop{false};
    std::thread audio ([&] {
        juce::AudioBuffer<float> out (2, blockSize);
        juce::MidiBuffer none;
        while (!stop.load())
            host.process (out, none);
    });
    std::vector<std::shared_ptr<FakeRecord>> records;
    for (int i = 0; i < 30; ++i)
    {
        records.push_back (std::make_shared<FakeRecord>());
        // The output pairs cycle through 1, 2, 3, so the render storage keeps changing size while
        // blocks are running.
        ASSERT_NE (load (records.back(), 1 + i % 3), nullptr);
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
        host.releasePluginInstance();
    }
    stop.store (true);
    audio.join();
    // With the audio thread joined, nothing can still be inside a node, so one tick is enough to
    // free whatever a release had retired.
    host.runTimerTick();
    for (const auto& r : records)
        EXPECT_TRUE (r->destroyed.load());
    EXPECT_EQ (host.getRetiredCount(), 0u);
}
