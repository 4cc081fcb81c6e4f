#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

class VoiceEngine;

namespace quillotone
{
    // The percussion sounds taught from the voice: eight pad slots and an audition slot, played by
    // eight sample voices on the audio thread. The voice panel fills the slots and asks for a pad; a
    // taught trigger firing in the voice analysis starts its pad as well.
    class VoiceTriggerSamples
    {
    public:
        static constexpr int numPads = 8;
        static constexpr int auditionSlot = 8;
        static constexpr int numSlots = 9;
        static constexpr int numVoices = 8;
        static constexpr float requestGain = 0.9f;

        VoiceTriggerSamples() = default;
        ~VoiceTriggerSamples();

        // Message thread. Replaces a slot's sound (an empty buffer clears it). Waits for the audio
        // thread to leave the slots; the replaced sound is freed here, after the lock is given back.
        void setSlotSample (int slot, juce::AudioBuffer<float> sample);
        void clearSlot (int slot) { setSlotSample (slot, {}); }
        int getSlotLength (int slot) const noexcept;
        // Message thread. Plays a slot at the next block (8 after filling the audition slot).
        void requestPad (int slot) noexcept { padRequest.store (slot); }

        // Audio thread, once per block: takes the pending request and a new trigger event of the
        // voice engine, then mixes the running voices into every output channel. When the voice
        // panel holds the slots at this moment, the voices wait for the next block.
        void process (VoiceEngine& engine, juce::AudioBuffer<float>& output, int numSamples) noexcept;

        // Running voices (for the panel and tests).
        int getNumActiveVoices() const noexcept;

    private:
        struct Voice
        {
            bool active = false;
            int slot = 0;
            int position = 0;
            float gain = 0.0f;
            std::uint64_t started = 0; // start order: the lowest has played longest
        };

        void start (int slot, float gain, bool choke) noexcept;
        void takeLock() noexcept;
        bool tryLock() noexcept;
        void releaseLock() noexcept { lock.exchange (0); }

        std::array<std::unique_ptr<juce::AudioBuffer<float>>, numSlots> slots;
        std::array<std::atomic<int>, numSlots> slotLengths{};
        std::atomic<int> lock{0};
        std::atomic<int> padRequest{-1};

        // Audio thread only.
        std::array<Voice, numVoices> voices{};
        std::uint64_t startCounter = 0;
        std::uint32_t lastTriggerEvent = 0;
        std::atomic<int> activeVoices{0};
    };
} // namespace quillotone
