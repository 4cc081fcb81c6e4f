#pragma once

// What the tests that drive the processor's audio block directly share: a host transport moved by
// hand, a fixture holding the processor prepared at 48 kHz with a block of 512 samples, and a lock
// held from another thread for as long as a test needs it.

#include "processor/QuillotoneAudioProcessor.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace testenv
{
    // A host transport the test moves by hand. Without a position the processor runs on its own.
    struct FakePlayHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            if (!present)
                return {};
            PositionInfo info;
            info.setPpqPosition (ppq);
            info.setBpm (bpm);
            info.setIsPlaying (playing);
            info.setTimeSignature (juce::AudioPlayHead::TimeSignature{num, den});
            return info;
        }

        bool present = false;
        double ppq = 0.0;
        double bpm = 120.0;
        bool playing = false;
        int num = 4, den = 4;
    };

    // The processor with the fake host attached and prepared; what the audio block allocated in the
    // blocks a test counted in `allocations` must be nothing.
    struct ProcessorBlockTest : ::testing::Test
    {
        static constexpr double rate = 48000.0;
        static constexpr int blockSize = 512;

        QuillotoneAudioProcessor processor;
        FakePlayHead head;
        juce::AudioBuffer<float> buffer{2, blockSize};
        juce::MidiBuffer midi;
        long allocations = 0;

        void SetUp() override
        {
            processor.setPlayHead (&head);
            processor.prepareToPlay (rate, blockSize);
            midi.ensureSize (65536);
        }

        void TearDown() override
        {
            processor.setPlayHead (nullptr);
            EXPECT_EQ (allocations, 0) << "the audio block allocated";
        }

        // One block of the buffer and MIDI as they stand, counted by the allocation guard.
        void guardedBlock (bool bypassed = false)
        {
            testenv::ScopedAllocationGuard guard;
            if (bypassed)
                processor.processBlockBypassed (buffer, midi);
            else
                processor.processBlock (buffer, midi);
            allocations += guard.allocations();
        }
    };

    // Holds a lock on a thread of its own from construction until release (or destruction).
    class HeldLock
    {
    public:
        explicit HeldLock (const juce::CriticalSection& lock)
            : holder (
                  [this, &lock]
                  {
                      const juce::ScopedLock sl (lock);
                      held = true;
                      while (!released)
                          std::this_thread::yield();
                  })
        {
            while (!held)
                std::this_thread::yield();
        }

        ~HeldLock() { release(); }

        void release()
        {
            released = true;
            if (holder.joinable())
                holder.join();
        }

    private:
        std::atomic<bool> held{false}, released{false};
        std::thread holder;
    };
} // namespace testenv
