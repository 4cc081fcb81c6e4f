// The voice's percussion-trigger sounds and the voice panel's audition slot, played by the audio block.

#include "processor/QuillotoneAudioProcessor.h"

#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;
    using Samples = quillotone::VoiceTriggerSamples;

    // A negative right level, the default, makes a mono buffer; a right level of 0 still makes a
    // stereo one with a silent second channel.
    juce::AudioBuffer<float> constantSound (int length, float left, float right = -1.0f)
    {
        juce::AudioBuffer<float> b (right < 0.0f ? 1 : 2, length);
        juce::FloatVectorOperations::fill (b.getWritePointer (0), left, length);
        if (right >= 0.0f)
            juce::FloatVectorOperations::fill (b.getWritePointer (1), right, length);
        return b;
    }

    // The references point into the processor, so it has to stay declared before them. Each test
    // gets a fresh fixture, with empty slots and no voices left from another test.
    struct VoiceTriggerTest : ::testing::Test
    {
        QuillotoneAudioProcessor processor;
        Samples& samples = processor.getVoiceTriggerSamples();
        VoiceEngine& engine = processor.getVoiceEngine();
        juce::AudioBuffer<float> buffer{2, blockSize};
        juce::MidiBuffer midi;
        long allocations = 0;

        void SetUp() override
        {
            processor.setRequestedInstrumentKind (0); // nothing else sounds
            processor.prepareToPlay (rate, blockSize);
        }
        // Only allocations inside processBlock are summed, so a test may build and install sounds
        // between blocks.
        void TearDown() override { EXPECT_EQ (allocations, 0) << "the audio block allocated"; }

        // Renders one block without MIDI. The buffer is not cleared here, so a check for silence
        // also shows that the processor does not leave or add to the samples of the block before.
        void block()
        {
            midi.clear();
            testenv::ScopedAllocationGuard guard;
            processor.processBlock (buffer, midi);
            allocations += guard.allocations();
        }

        void fire (int pad, int velocity, bool choke)
        {
            engine.triggerPadIndex.store (pad);
            engine.triggerVelocity.store (velocity);
            engine.triggerChoke.store (choke ? 1 : 0);
            // The counter goes last because its change announces the event: a block that sees the
            // new count must find pad, velocity and choke already stored.
            engine.triggerEventCounter.fetch_add (1);
        }

        float at (int channel, int i) const { return buffer.getSample (channel, i); }
    };

    TEST_F (VoiceTriggerTest, AuditionSlotPlaysItsSoundOnceAtNinetyPercent)
    {
        samples.setSlotSample (Samples::auditionSlot, constantSound (700, 0.5f));
        block();
        EXPECT_EQ (at (0, 0), 0.0f) << "nothing plays before the request";

        samples.requestPad (12); // beyond the pads: the audition slot
        block();
        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_FLOAT_EQ (at (ch, 0), 0.45f) << "a mono sound reaches every channel";
            EXPECT_FLOAT_EQ (at (ch, blockSize - 1), 0.45f);
        }
        block();
        // The 700 samples fill the first block of 512 and 188 of the second, so index 187 is the
        // last that sounds and 188 the first silent one.
        EXPECT_FLOAT_EQ (at (0, 700 - blockSize - 1), 0.45f);
        EXPECT_EQ (at (0, 700 - blockSize), 0.0f) << "the sound ends where it ends";
        EXPECT_EQ (samples.activeVoices(), 0);

        // Replacing the slot's sound frees the voices that play it.
        samples.requestPad (8);
        block();
        ASSERT_EQ (samples.activeVoices(), 1);
        samples.setSlotSample (Samples::auditionSlot, constantSound (100, 0.1f));
        // The voice is gone as soon as the slot is replaced, before another block runs; otherwise
        // it could go on reading a sound that no longer exists.
        EXPECT_EQ (samples.activeVoices(), 0);
        block();
        EXPECT_EQ (at (0, 0), 0.0f);
    }

    TEST_F (VoiceTriggerTest, TriggerEventsPlayTheirPadAtTheirVelocity)
    {
        samples.setSlotSample (3, constantSound (4000, 0.2f, 0.4f));
        samples.setSlotSample (7, constantSound (4000, 0.1f));
        struct Case
        {
            int pad, velocity;
            float gain, left, right;
        };
        // Velocity 0 still sounds, at a quarter of the level. An event for pad 12 is clamped to
        // pad 7 and does not reach the audition slot, unlike requestPad (12).
        const Case cases[] = {
            {3, 127, 1.0f, 0.2f, 0.4f},
            {3, 0, 0.25f, 0.2f, 0.4f},
            {12, 127, 1.0f, 0.1f, 0.1f}, // clamped to the last pad
            {5, 127, 0.0f, 0.0f, 0.0f},  // a pad without a sound plays nothing
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << "pad " << c.pad << " velocity " << c.velocity);
            fire (c.pad, c.velocity, true);
            block();
            EXPECT_NEAR (at (0, 10), c.gain * c.left, 1e-6);
            EXPECT_NEAR (at (1, 10), c.gain * c.right, 1e-6);
            // The same event is not played twice.
            samples.setSlotSample (3, constantSound (4000, 0.2f, 0.4f));
            // A sound of 4000 samples lasts almost eight blocks and would still be heard in the
            // next one. Installing both again frees its voices, so any output there could come
            // only from a second start of the same event.
            samples.setSlotSample (7, constantSound (4000, 0.1f));
            block();
            EXPECT_EQ (at (0, 10), 0.0f);
        }
    }

    TEST_F (VoiceTriggerTest, ChokeStopsThePadsVoicesAndAFullSetGivesUpTheOldest)
    {
        // One second of sound outlasts the 13 blocks of this test, so a voice can disappear only
        // through choke or through being taken over.
        samples.setSlotSample (0, constantSound (48000, 0.1f));
        fire (0, 127, false);
        block();
        fire (0, 127, false);
        block();
        EXPECT_EQ (samples.activeVoices(), 2) << "repeated hits overlap without choke";
        EXPECT_NEAR (at (0, 0), 0.2f, 1e-6);

        fire (0, 127, true);
        block();
        // Choke stops both running voices before the new hit starts, which leaves one voice at 0.1
        // instead of three at 0.3.
        EXPECT_EQ (samples.activeVoices(), 1);
        EXPECT_NEAR (at (0, 0), 0.1f, 1e-6);

        for (int i = 0; i < 10; ++i)
        {
            fire (0, 127, false);
            block();
        }
        // Eleven hits have been started since the choke, counting the choking one, but the level
        // stays at eight voices of 0.1.
        EXPECT_EQ (samples.activeVoices(), Samples::numVoices);
        EXPECT_NEAR (at (0, 0), 0.8f, 1e-5);
    }

    TEST_F (VoiceTriggerTest, ABusyLockSkipsTheBlockButLosesNothing)
    {
        samples.setSlotSample (2, constantSound (2000, 0.3f));
        samples.setSlotSample (Samples::auditionSlot, constantSound (2000, 0.2f));
        // The test holds the lock on the same thread that renders, so the block has to give up at
        // once; waiting for the lock would hang here.
        ASSERT_TRUE (samples.tryLock()); // the panel is copying a sound
        samples.requestPad (8);
        fire (2, 127, false);
        block();
        EXPECT_EQ (at (0, 0), 0.0f);
        samples.unlock();

        block();
        // Both start at their first sample: 0.2 * 0.9 = 0.18 from the audition slot plus 0.3 from
        // the pad at full velocity gives 0.48.
        EXPECT_NEAR (at (0, 0), 0.2f * 0.9f + 0.3f, 1e-6) << "the request and the event waited for this block";
        EXPECT_EQ (samples.activeVoices(), 2);
    }
} // namespace

namespace
{
    TEST_F (VoiceTriggerTest, ControlKeyIsLearnedThenHeldAndToggledByItsNote)
    {
        auto& key = processor.getVoiceControlKey();
        auto played = [&] (std::initializer_list<juce::MidiMessage> messages)
        {
            midi.clear();
            int at = 0;
            // The messages get rising sample positions 0, 1, 2, so their order within the block is
            // certain.
            for (const auto& m : messages)
                midi.addEvent (m, at++);
            testenv::ScopedAllocationGuard guard;
            processor.processBlock (buffer, midi);
            allocations += guard.allocations();
        };
        played ({juce::MidiMessage::noteOn (2, 64, 0.8f)});
        EXPECT_EQ (key.learnedKey(), -1) << "nothing is learned unless asked";

        key.startLearning();
        // The controller is passed over, the first note-on is learned and ends the learning, and
        // so 65 in the same block cannot replace 62.
        played ({juce::MidiMessage::controllerEvent (2, 1, 3), juce::MidiMessage::noteOn (3, 62, 0.8f),
                 juce::MidiMessage::noteOn (3, 65, 0.8f)});
        EXPECT_EQ (key.learnedKey(), 62);
        EXPECT_FALSE (key.isLearning());
        EXPECT_FALSE (key.isHeld()) << "the learning press does not count as a press";
        EXPECT_FALSE (key.toggleState());

        struct Step
        {
            juce::MidiMessage message;
            bool held, toggled;
        };
        // The channel does not matter, only the note number. Held follows press and release, while
        // the toggle flips on each press and ignores releases: on at the first press, off at the
        // second. Note 61 changes neither, and a note-on with velocity 0 is a release.
        const Step steps[] = {
            {juce::MidiMessage::noteOn (5, 62, 0.8f), true, true},
            {juce::MidiMessage::noteOn (5, 61, 0.8f), true, true},
            {juce::MidiMessage::noteOff (5, 62), false, true},
            {juce::MidiMessage::noteOn (1, 62, 0.5f), true, false},
            {juce::MidiMessage::noteOn (1, 62, (juce::uint8)0), false, false},
        };
        for (const auto& s : steps)
        {
            SCOPED_TRACE (s.message.getDescription());
            played ({s.message});
            EXPECT_EQ (key.isHeld(), s.held);
            EXPECT_EQ (key.toggleState(), s.toggled);
        }

        // Live input from the piano roll's perform mode counts as played.
        processor.pushLiveInputMidi (juce::MidiMessage::noteOn (16, 62, 0.8f));
        // The steps above end with the key released and this block carries no MIDI of its own, so
        // the held state can come only from the pushed message.
        played ({});
        EXPECT_TRUE (key.isHeld());
    }
} // namespace
