#pragma once

// The sounds that percussion triggers taught from the voice play, mixed into the audio block: eight
// pad slots and an audition slot into which the voice panel copies a sound it wants to preview.
//
// Threads: setSlotSample and requestPad are the voice panel's (message thread); render is the audio
// block's. The slots and the voices are guarded by a spin lock (0 free, 1 taken): the panel takes it,
// the audio thread tries once and leaves the whole step for the next block when it is busy, so a
// request or a trigger event is never lost and the audio thread never waits.

#include "processor/TrySpinLock.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>

class VoiceEngine;

namespace quillotone
{
    class VoiceTriggerSamples
    {
    public:
        static constexpr int numPads = 8;
        static constexpr int auditionSlot = 8;
        static constexpr int numSlots = 9;
        static constexpr int numVoices = 8;

        // Message thread: replaces a slot's sound (0 samples or no channels empties it). Voices
        // playing the slot are freed first, so none reads the old sound.
        void setSlotSample (int slot, const juce::AudioBuffer<float>& sound);
        // Message thread: asks the next block to start the slot's sound (the audition slot for 8 and
        // above) at gain 0.9, choking the slot's running voices.
        void requestPad (int slot) noexcept { padRequest.exchange (slot); }

        // Audio thread: starts what was requested or triggered since the last block and mixes every
        // active voice into the buffer. Never allocates or waits.
        void render (juce::AudioBuffer<float>& buffer, VoiceEngine& engine) noexcept;

        // For tests and the panel.
        int activeVoices() const noexcept;
        int slotLength (int slot) const noexcept;
        bool isLocked() const noexcept { return slotLock.isLocked(); }
        // Message thread or tests: holds the spin lock as the panel does while it copies a sound.
        bool tryLock() noexcept { return slotLock.tryLock(); }
        void unlock() noexcept { slotLock.unlock(); }

    private:
        struct Voice
        {
            int slot = -1; // -1: free
            int position = 0;
            float gain = 0.0f;
            uint64_t started = 0;
        };
        struct Slot
        {
            juce::AudioBuffer<float> audio;
            int length = 0;
        };

        void start (int slot, float gain, bool choke) noexcept;

        std::array<Slot, numSlots> slots;
        std::array<Voice, numVoices> voices;
        TrySpinLock slotLock;
        std::atomic<int> padRequest{-1};
        uint32_t lastTriggerCounter = 0;
        uint64_t startCounter = 0;
    };
} // namespace quillotone
