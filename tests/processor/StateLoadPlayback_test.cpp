#include "processor/QuillotoneAudioProcessor.h"

#include "support/AllocationGuard.h"
#include "support/ProcessorRig.h"

#include <gtest/gtest.h>

// A sketch set while the processor is prepared sounds from the first block after the call, in real
// time and offline, with no message-thread timer in between (the tests never pump the message loop).

namespace
{
    juce::MemoryBlock sketchWithNoteAtBeatZero (int noteNumber)
    {
        QuillotoneAudioProcessor source;
        source.getLiveSequence().addNote (noteNumber, 0.0, 2.0);
        juce::MemoryBlock state;
        source.getStateInformation (state);
        return state;
    }

    int firstNoteOnSample (const juce::MidiBuffer& midi, int noteNumber)
    {
        for (const auto meta : midi)
        {
            const auto m = meta.getMessage();
            if (m.isNoteOn() && m.getNoteNumber() == noteNumber)
                return meta.samplePosition;
        }
        return -1;
    }

    struct StateLoadPlayback : ::testing::Test
    {
        static constexpr double rate = 48000.0;
        static constexpr int blockSize = 512;
        QuillotoneAudioProcessor processor;
        testenv::FakePlayHead head;
        juce::AudioBuffer<float> buffer{2, blockSize};
        juce::MidiBuffer midi;
        int blocksRun = 0;

        void SetUp() override
        {
            head.present = true;
            head.playing = true;
            head.ppq = 0.0;
            processor.setPlayHead (&head);
            midi.ensureSize (65536);
        }

        void TearDown() override { processor.setPlayHead (nullptr); }

        // One host block: the host's position moves with it.
        void block()
        {
            midi.clear();
            buffer.clear();
            processor.processBlock (buffer, midi);
            head.ppq += blockSize / rate * head.bpm / 60.0;
            ++blocksRun;
        }
    };

    TEST_F (StateLoadPlayback, ALoadedSketchSoundsFromTheFirstBlock)
    {
        struct Case
        {
            const char* name;
            bool offline;
            int blocksBeforeLoad; // > 0: the state is set during playback
        };
        const Case cases[] = {
            {"real time, before playing", false, 0},
            {"offline, before rendering", true, 0},
            {"real time, during playback", false, 6},
            {"offline, during the render", true, 6},
        };
        const auto state = sketchWithNoteAtBeatZero (64);
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            processor.setNonRealtime (c.offline);
            processor.prepareToPlay (rate, blockSize);
            processor.getLiveSequence().clearNotes();
            processor.prepareNotePlayback();
            head.ppq = 0.0;
            for (int b = 0; b < c.blocksBeforeLoad; ++b)
                block();
            // During playback the host starts the loaded sketch from its beginning.
            head.ppq = 0.0;
            processor.setStateInformation (state.getData(), (int)state.getSize());

            block();
            const int onset = firstNoteOnSample (midi, 64);
            EXPECT_GE (onset, 0) << "the note leaves in the first block";
            EXPECT_LT (onset, 8) << "at its place, the start of the block";
            float peak = buffer.getMagnitude (0, blockSize);
            if (peak == 0.0f)
            {
                block(); // an attack may start quietly; within one block of the start it sounds
                peak = buffer.getMagnitude (0, blockSize);
            }
            EXPECT_GT (peak, 0.0f) << "the note sounds";
        }
    }

    // Offline the block brings the played notes up to date itself; in real time it keeps playing the
    // prepared list until the message thread prepares the new one.
    TEST_F (StateLoadPlayback, OfflineBlocksPlayEditsThatWereNeverPrepared)
    {
        for (const bool offline : {false, true})
        {
            SCOPED_TRACE (offline ? "offline" : "real time");
            processor.setNonRealtime (offline);
            processor.prepareToPlay (rate, blockSize);
            processor.getLiveSequence().clearNotes();
            processor.prepareNotePlayback();
            head.ppq = 0.0;
            block();
            head.ppq = 0.0;
            processor.getLiveSequence().addNote (67, 0.0, 2.0); // no preparation follows
            testenv::ScopedAllocationGuard guard;
            block();
            if (!offline)
            {
                EXPECT_EQ (guard.allocations(), 0);
            }
            EXPECT_EQ (firstNoteOnSample (midi, 67) >= 0, offline);
        }
    }
} // namespace
