// The voice input and the voice trigger samples as the processor's audio block runs them.

#include "processor/QuillotoneAudioProcessor.h"
#include "processor/triggers/VoiceTriggerSamples.h"
#include "support/AllocationGuard.h"

#include "support/ProcessorRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <numeric>
#include <thread>
#include <vector>

using namespace quillotone;

namespace
{
    constexpr double rate = 48000.0;
    // A multiple of 16, so one block fills a whole number of feedback ring entries: 256 / 16 = 16.
    constexpr int n = 256;

    // The input recorder's side, as the block feeds it.
    struct FakeRecorder : VoiceCaptureTarget
    {
        bool acceptsVoiceInput() const noexcept override { return capturing.load(); }
        void pushTimelinePosition (double beat) noexcept override
        {
            lastBeat = beat;
            ++positions;
        }
        void feedVoiceInput (const float* const* channels, int numChannels, int numSamples) noexcept override
        {
            ++feeds;
            lastChannels = numChannels;
            lastSamples = numSamples;
            // An empty feed must not touch the channel data: with numSamples 0 the last sample's
            // index would be -1.
            first = numSamples > 0 ? channels[0][0] : 0.0f;
            last = numSamples > 0 ? channels[0][numSamples - 1] : 0.0f;
        }
        void skipVoiceInput (int count) noexcept override { skipped += count; }

        std::atomic<bool> capturing{true};
        // Plain numbers, unlike capturing: the thread that runs the blocks writes them, so a test
        // reads them on that same thread or after joining it.
        int feeds = 0, lastChannels = 0, lastSamples = 0, skipped = 0, positions = 0;
        float first = 0.0f, last = 0.0f;
        double lastBeat = -1.0;
    };

    // Drives a whole processor block by block. A test prepares it, lets the writer put audio on
    // the same voice bus the processor reads, runs blocks, then checks what reached the recorder
    // and what was left in the buffer.
    struct VoiceWiringTest : ::testing::Test
    {
        // The trigger sample tests compare output samples with exact values, so no instrument may
        // add sound of its own to the block.
        void SetUp() override { processor.setRequestedInstrumentKind (instrumentKindNone); }
        void TearDown() override
        {
            // The recorder is declared after the processor and so is destroyed before it. Clearing
            // the target here keeps the processor from holding a pointer to a recorder that is
            // gone.
            processor.setVoiceCaptureTarget (nullptr);
            EXPECT_EQ (allocations, 0) << "the audio block allocated";
        }

        // The writer opens the bus index that the processor's reader reports, so both ends share
        // one bus. A failed ASSERT returns from this helper, not from the test that called it.
        void prepare()
        {
            processor.prepareToPlay (rate, n);
            processor.setVoiceCaptureTarget (&recorder);
            ASSERT_TRUE (writer.open (processor.getVoiceBusReader().getBus().getBusIndex()));
        }

        // The samples are a ramp that runs on across deliveries, so a value tells where in the
        // stream it came from. With n = 256 the first call writes 1 to 256 and the second 257 to
        // 512.
        void writerDelivers (int count)
        {
            std::vector<float> samples ((size_t)count);
            std::iota (samples.begin(), samples.end(), next);
            next += (float)count;
            writer.write (samples.data(), count, rate);
        }

        // Runs one audio block in place: the buffer goes in holding the fill value and comes back
        // holding the output, which the tests then read.
        void block (float fill = 0.0f)
        {
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), fill, n);
            // The guard starts after the buffer is filled, so the count covers processBlock alone.
            // It is summed over the blocks and checked in TearDown.
            testenv::ScopedAllocationGuard guard;
            processor.processBlock (buffer, midi);
            allocations += guard.allocations();
        }

        QuillotoneAudioProcessor processor;
        FakeRecorder recorder;
        VoiceBus writer{defaultVoiceBusNamePrefix()};
        juce::AudioBuffer<float> buffer{2, n};
        juce::MidiBuffer midi;
        // Starts at 1, so no delivered sample can be mistaken for the 0 that the recorder's fields
        // hold before a feed.
        float next = 1.0f;
        long allocations = 0;
    };

    TEST_F (VoiceWiringTest, VoiceBusFeedsTheRecorderFromItsNewestAudio)
    {
        prepare();
        writerDelivers (n);
        block();
        EXPECT_EQ (processor.getVoiceBusReader().getSource(), VoiceBusReader::sourceVoiceBus);
        EXPECT_EQ (recorder.feeds, 0) << "the first bus block starts at the newest audio, so nothing is old";

        writerDelivers (n);
        block();
        EXPECT_EQ (recorder.feeds, 1);
        EXPECT_EQ (recorder.lastChannels, 1);
        EXPECT_EQ (recorder.lastSamples, n);
        EXPECT_FLOAT_EQ (recorder.first, (float)n + 1.0f) << "the second delivery, not the first";
        EXPECT_FLOAT_EQ (recorder.last, 2.0f * (float)n);
        EXPECT_TRUE (processor.getVoiceBusReader().isBusLive());

        // The recorder's time line and the voice engine follow the block's transport.
        EXPECT_EQ (recorder.positions, 2);
        // Both blocks pushed a position although just one fed audio: the time line advances even
        // when there is no voice input to hand over.
        EXPECT_DOUBLE_EQ (recorder.lastBeat, processor.getInternalPosition());
        EXPECT_DOUBLE_EQ (processor.getVoiceEngine().hostBpm.load(), 120.0);
        EXPECT_EQ (processor.getVoiceEngine().hostPlaying.load(), false);

        // A recorder that does not capture gets nothing, and the bus is left to fill.
        recorder.capturing = false;
        writerDelivers (n);
        block();
        EXPECT_EQ (recorder.feeds, 1);
        EXPECT_EQ (processor.getVoiceBusReader().getBus().available(), (std::uint32_t)n);
    }

    TEST_F (VoiceWiringTest, EngineGetsThePlayingTransport)
    {
        prepare();
        processor.startInternalTransport();
        // Two blocks let the transport move before its position is compared with zero. At 120 bpm
        // and 48000 Hz a beat is 24000 samples, so a block of 256 is about 0.0107 beats.
        block();
        block();
        EXPECT_EQ (processor.getVoiceEngine().hostPlaying.load(), true);
        EXPECT_GT (processor.getVoiceEngine().hostPpq.load(), 0.0);
        EXPECT_DOUBLE_EQ (recorder.lastBeat, processor.getVoiceEngine().hostPpq.load());
    }

    TEST_F (VoiceWiringTest, SidechainSignalWinsOverTheBus)
    {
        // JUCE expects the bus layout to be settled before prepareToPlay, so the sidechain is
        // enabled first.
        processor.enableAllBuses();
        prepare();
        writerDelivers (n);
        block (0.25f);
        EXPECT_EQ (processor.getVoiceBusReader().getSource(), VoiceBusReader::sourceSidechain);
        // The sidechain reaches the recorder in the very first block. The bus, by contrast, needs
        // one block to find its starting point before it feeds anything.
        EXPECT_EQ (recorder.feeds, 1);
        EXPECT_EQ (recorder.lastChannels, 2) << "the whole stereo sidechain";
        EXPECT_FLOAT_EQ (recorder.first, 0.25f);
        EXPECT_EQ (processor.getVoiceBusReader().getBus().available(), 0u) << "stale bus audio is dropped";
    }

    TEST_F (VoiceWiringTest, HeldProcessorLockSkipsTheVoiceInputAndSilencesTheBlock)
    {
        prepare();
        writerDelivers (n);
        block();
        // This delivery is the one at stake: the block above has already started the bus, so
        // without the lock the next block would feed it.
        writerDelivers (n);

        testenv::HeldLock held (processor.getProcessorLock());
        // The non-zero fill matters: a block that returned early without clearing the buffer would
        // leave 0.5 in it, and the magnitude check would fail.
        block (0.5f);
        held.release();

        EXPECT_EQ (recorder.feeds, 0) << "the bus is not read while someone may be remapping it";
        EXPECT_EQ (buffer.getMagnitude (0, n), 0.0f);
        block();
        // Nothing was written after the lock was taken, so this feed comes from the delivery that
        // waited in the bus while the block was skipped.
        EXPECT_EQ (recorder.feeds, 1);
    }

    // Bus switches on the message thread while blocks read the bus: each switch waits for the lock,
    // so the block never reads a view that is being unmapped.
    TEST_F (VoiceWiringTest, SwitchingBusesWhileBlocksRun)
    {
        prepare();
        std::atomic<bool> stop{false};
        std::atomic<int> blocks{0};
        std::thread audio (
            [&]
            {
                // The thread has its own buffer, MIDI and writer and calls processBlock directly,
                // so it shares none of the fixture's unsynchronised block state. These blocks are
                // not counted in allocations.
                juce::AudioBuffer<float> b (2, n);
                juce::MidiBuffer m;
                std::vector<float> samples ((size_t)n, 0.1f);
                VoiceBus w (defaultVoiceBusNamePrefix());
                int index = -1;
                while (!stop)
                {
                    const int now = processor.getVoiceBusReader().getBusIndex();
                    // The index is remembered after a successful open, so a failed one is tried
                    // again on the next round.
                    if (now != index && w.open (now))
                        index = now;
                    w.write (samples.data(), n, rate);
                    b.clear();
                    processor.processBlock (b, m);
                    ++blocks;
                }
            });
        for (int i = 0; i < 40; ++i)
        {
            processor.setVoiceBusIndex (i % 3);
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        // The switching may be over before the audio thread has done much. Waiting for 50 blocks
        // gives the reader time to be fed, since the writer follows it to the last chosen bus.
        while (blocks < 50)
            std::this_thread::yield();
        stop = true;
        audio.join();
        // The last switch is i = 39, which selects bus 39 % 3 = 0.
        EXPECT_EQ (processor.getVoiceBusReader().getBus().getBusIndex(), 39 % 3);
        EXPECT_GT (recorder.feeds, 0);
    }

    TEST_F (VoiceWiringTest, TriggerSamplesPlayInTheBlock)
    {
        prepare();
        auto& samples = processor.getVoiceTriggerSamples();
        juce::AudioBuffer<float> sound (1, 100);
        juce::FloatVectorOperations::fill (sound.getWritePointer (0), 0.5f, 100);
        samples.setSlotSample (2, sound);

        samples.requestPad (2);
        block();
        for (int ch = 0; ch < 2; ++ch)
        {
            // A requested pad plays at a gain of 0.9: 0.5 * 0.9 = 0.45. The one-channel sound goes
            // to both outputs, and index 99 is its last sample.
            EXPECT_FLOAT_EQ (buffer.getSample (ch, 0), 0.45f) << ch;
            EXPECT_FLOAT_EQ (buffer.getSample (ch, 99), 0.45f) << ch;
            EXPECT_FLOAT_EQ (buffer.getSample (ch, 100), 0.0f) << ch;
        }
        EXPECT_EQ (samples.activeVoices(), 0);

        // A taught trigger firing in the voice analysis plays its pad at its velocity.
        auto& engine = processor.getVoiceEngine();
        engine.triggerPadIndex = 2;
        engine.triggerVelocity = 127;
        // The counter announces the event, so it is raised after the pad and velocity are in
        // place. Velocity 127 plays at full gain, hence 0.5 below rather than the 0.45 of a
        // request.
        engine.triggerEventCounter.fetch_add (1);
        block();
        EXPECT_FLOAT_EQ (buffer.getSample (1, 50), 0.5f);
        block();
        // The sound is 100 samples long and ended inside the previous block, so a value of 0.5
        // here could come only from a second start.
        EXPECT_FLOAT_EQ (buffer.getSample (1, 50), 0.0f) << "an event plays once";
    }

    // Output and voice-bus input, decimated by 16 into one pair of rings for the feedback check.
    TEST_F (VoiceWiringTest, FeedbackRingsPairTheOutputWithTheBusInput)
    {
        prepare();
        // 10000 samples outlast the two blocks of 256, so the output stays at 1.0 * 0.9 = 0.9 for
        // each ring entry.
        juce::AudioBuffer<float> sound (1, 10000);
        juce::FloatVectorOperations::fill (sound.getWritePointer (0), 1.0f, 10000);
        processor.getVoiceTriggerSamples().setSlotSample (0, sound);
        processor.getVoiceTriggerSamples().requestPad (0);

        // A constant instead of the ramp makes the expected ring value the same whichever sample
        // of a group of 16 ends up in it.
        std::vector<float> half ((size_t)n, 0.5f);
        writer.write (half.data(), n, rate);
        block(); // the bus starts here, at its newest audio
        writer.write (half.data(), n, rate);
        block();

        const auto& rings = processor.getFeedbackRings();
        // Two blocks of 256 give 512 / 16 = 32 entries: 0 to 15 from the first block, in which the
        // bus is merely started, and 16 to 31 from the second.
        ASSERT_EQ (rings.getWriteCount(), 2u * n / 16);
        for (std::uint32_t e = 0; e < rings.getWriteCount(); ++e)
            EXPECT_NEAR (rings.getOutput (e), 0.9f, 1e-6f) << e;
        EXPECT_FLOAT_EQ (rings.getInput (n / 16), 0.5f) << "the first group after the bus read";
        EXPECT_FLOAT_EQ (rings.getInput (n / 16 + 1), 0.0f) << "nothing arrived since";
        EXPECT_FLOAT_EQ (rings.getInput (0), 0.0f);
    }

    // The CC-lane mask names only the slots a lane drives in the current block, so a host move of
    // that slot later on is not taken for a lane's own move.
    TEST_F (VoiceWiringTest, CcLaneMaskIsClearedEveryBlockAndValuesReachTheMapping)
    {
        struct Mapping : SlotChangeListener
        {
            void mappableSlotChanged (int slot, float value) noexcept override
            {
                lastSlot = slot;
                lastValue = value;
                ++calls;
            }
            int lastSlot = -1, calls = 0;
            float lastValue = -1.0f;
        } mapping;
        processor.setParameterMappingTarget (&mapping);
        processor.prepareToPlay (rate, n);
        CCAutomationLane lane;
        lane.id = 1;
        // This number makes the lane drive slot 3, as the checks below expect. The lane is given
        // no points, so it plays its default value.
        lane.ccNumber = -1003;
        lane.channel = 1;
        lane.defaultValue = 0.25;
        processor.getLiveSequence().setCCLanes ({lane});

        processor.startInternalTransport();
        block();
        EXPECT_TRUE (processor.getCcLaneSlotMask().isMarked (3)) << "the lane moved slot 3 in this block";
        EXPECT_EQ (mapping.calls, 1);
        EXPECT_EQ (mapping.lastSlot, 3);
        EXPECT_FLOAT_EQ (mapping.lastValue, 0.25f);
        block();
        EXPECT_FALSE (processor.getCcLaneSlotMask().isMarked (3)) << "an unchanged value moves nothing";

        lane.defaultValue = 0.5;
        processor.getLiveSequence().setCCLanes ({lane});
        block();
        EXPECT_TRUE (processor.getCcLaneSlotMask().isMarked (3));
        processor.stopInternalTransport();
        block();
        block();
        EXPECT_FALSE (processor.getCcLaneSlotMask().isMarked (3)) << "stopped: no lane plays";
        // One call for 0.25 and one for 0.5: neither the block with the unchanged value nor the
        // two after the stop reached the mapping.
        EXPECT_EQ (mapping.calls, 2);
        EXPECT_FLOAT_EQ (mapping.lastValue, 0.5f);
        // The mapping is a local of this test and dies before the processor does, so it has to be
        // detached here.
        processor.setParameterMappingTarget (nullptr);
    }

    //==============================================================================================
    struct TriggerSamplesTest : ::testing::Test
    {
        // Channel ch holds value * (ch + 1), which makes channels distinguishable: 0.1 over two
        // channels gives 0.1 and 0.2.
        static juce::AudioBuffer<float> constant (int channels, int length, float value)
        {
            juce::AudioBuffer<float> b (channels, length);
            for (int ch = 0; ch < channels; ++ch)
                juce::FloatVectorOperations::fill (b.getWritePointer (ch), value * (float)(ch + 1), length);
            return b;
        }

        void run (VoiceTriggerSamples& s, int samplesInBlock)
        {
            // Three outputs are one more than the widest sample used here. The resize sits outside
            // the allocation check, and because it leaves the contents undefined, the buffer is
            // cleared before rendering.
            out.setSize (3, samplesInBlock, false, false, true);
            out.clear();
            EXPECT_NO_ALLOCATION (s.render (out, engine));
        }

        // Plays the voice analysis' part. The counter goes up last, once the fields that describe
        // the event are set; the next run() picks the event up.
        void fire (int pad, int velocity, bool choke)
        {
            engine.triggerPadIndex = pad;
            engine.triggerVelocity = velocity;
            engine.triggerChoke = choke ? 1 : 0;
            engine.triggerEventCounter.fetch_add (1);
        }

        VoiceEngine engine;
        VoiceTriggerSamples samples;
        juce::AudioBuffer<float> out;
    };

    TEST_F (TriggerSamplesTest, GainsChannelsAndSlots)
    {
        struct Case
        {
            const char* what;
            // A request or pad of -1 leaves that way of starting a voice out of the case.
            int request, pad, velocity;
            float expected[3];
        };
        // The expected values are sample times gain. A request has gain 0.9, so 0.1 and 0.2 become
        // 0.09 and 0.18. An event has gain 0.25 at velocity 0 (0.1 becomes 0.025) and 1 at
        // velocity 127.
        const Case cases[] = {
            {"request of a two-channel pad: the third output repeats the last channel",
             0,
             -1,
             0,
             {0.09f, 0.18f, 0.18f}},
            {"request above 8 plays the audition slot", 12, -1, 0, {0.09f, 0.09f, 0.09f}},
            {"velocity 0 event", -1, 7, 0, {0.025f, 0.025f, 0.025f}},
            {"velocity 127 event, pad clamped to 7", -1, 11, 127, {0.1f, 0.1f, 0.1f}},
            {"event for the audition slot's number is clamped to pad 7", -1, 8, 127, {0.1f, 0.1f, 0.1f}},
            {"empty slot plays nothing", 3, -1, 0, {0.0f, 0.0f, 0.0f}},
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            engine.triggerEventCounter = 0; // a fresh engine and player, as a new processor has
            VoiceTriggerSamples s;
            s.setSlotSample (0, constant (2, 1000, 0.1f));
            s.setSlotSample (7, constant (1, 1000, 0.1f));
            s.setSlotSample (8, constant (1, 1000, 0.1f));
            if (c.request >= 0)
                s.requestPad (c.request);
            if (c.pad >= 0)
                fire (c.pad, c.velocity, false);
            run (s, 64);
            for (int ch = 0; ch < 3; ++ch)
                EXPECT_NEAR (out.getSample (ch, 10), c.expected[ch], 1e-6f) << ch;
        }
    }

    TEST_F (TriggerSamplesTest, ChokingAndTheSampleEnd)
    {
        samples.setSlotSample (1, constant (1, 100, 0.1f));
        samples.setSlotSample (2, constant (1, 1000, 0.1f));

        // A request chokes the slot's running voices: one voice, not two.
        samples.requestPad (1);
        run (samples, 10);
        samples.requestPad (1);
        run (samples, 10);
        EXPECT_EQ (samples.activeVoices(), 1);
        // Two layered voices would give 0.18 here.
        EXPECT_NEAR (out.getSample (0, 0), 0.09f, 1e-6f);

        // Events without choke layer up; with choke they replace the pad's voices.
        fire (2, 127, false);
        run (samples, 10);
        fire (2, 127, false);
        run (samples, 10);
        EXPECT_EQ (samples.activeVoices(), 3);
        // The requested voice at 0.09 plus two layered events at 0.1 each.
        EXPECT_NEAR (out.getSample (0, 0), 0.09f + 0.2f, 1e-6f);
        fire (2, 127, true);
        run (samples, 10);
        // The choke replaced both voices of pad 2 with one and left the voice of pad 1 alone: 3 -
        // 2 + 1 = 2.
        EXPECT_EQ (samples.activeVoices(), 2);

        // A voice ends at its sample's end, even inside a block (slot 1 has 60 samples left).
        run (samples, 100);
        EXPECT_EQ (samples.activeVoices(), 1);
        // Since its restart the voice of slot 1 has played four runs of 10 samples, so 100 - 40 =
        // 60 remain and index 59 is its last.
        EXPECT_NEAR (out.getSample (0, 59), 0.09f + 0.1f, 1e-6f);
        EXPECT_NEAR (out.getSample (0, 60), 0.1f, 1e-6f);
    }

    TEST_F (TriggerSamplesTest, NinthStartTakesTheVoiceThatPlayedLongest)
    {
        samples.setSlotSample (3, constant (1, 10000, 0.01f));
        samples.setSlotSample (2, constant (1, 10000, 0.1f));
        fire (3, 127, false);
        // Running one sample after each start gives the voices different ages, so which one has
        // played longest is unambiguous.
        run (samples, 1);
        for (int i = 0; i < 7; ++i)
        {
            fire (2, 127, false);
            run (samples, 1);
        }
        EXPECT_EQ (samples.activeVoices(), 8);
        EXPECT_NEAR (out.getSample (0, 0), 0.01f + 0.7f, 1e-5f);
        fire (2, 127, false);
        run (samples, 1);
        EXPECT_EQ (samples.activeVoices(), 8);
        // Pad 3 is quieter so that the sum shows which voice went: eight voices at 0.1 make 0.8,
        // whereas giving up one of pad 2 would have left 0.01 + 0.7 = 0.71.
        EXPECT_NEAR (out.getSample (0, 0), 0.8f, 1e-5f) << "the oldest voice (pad 3) gave way";
    }

    // Replaces a slot's sample on one thread while another keeps starting and rendering it. The
    // lengths run from 32 to 231 samples, so voices end both inside a 64-sample block and several
    // blocks later.
    TEST_F (TriggerSamplesTest, SlotsChangeWhileTheAudioThreadPlays)
    {
        std::atomic<bool> stop{false};
        std::thread audio (
            [&]
            {
                juce::AudioBuffer<float> b (2, 64);
                while (!stop)
                {
                    samples.requestPad (4);
                    samples.render (b, engine);
                }
            });
        for (int i = 0; i < 300; ++i)
            samples.setSlotSample (4, constant (1, 32 + i % 200, 0.1f));
        // An empty buffer empties the slot. This happens before stop is set, so the audio thread
        // may still be playing the sample that is taken away.
        samples.setSlotSample (4, juce::AudioBuffer<float>());
        stop = true;
        audio.join();
        EXPECT_EQ (samples.slotLength (4), 0);
    }
} // namespace
