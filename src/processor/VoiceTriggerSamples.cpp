/*
 * Message-thread calls store sounds in slots under a spin lock, while the audio thread starts
 * voices on them and mixes those voices into the output. Voices name a slot by index rather than
 * by pointer, so a sound can be swapped between blocks while a voice is playing it. The slot
 * lengths are mirrored in atomics, which lets a start be decided without the lock. The mixing step
 * takes the lock and checks the real sample again. Voice state needs no lock, because it is
 * touched only from process.
 */
#include "processor/VoiceTriggerSamples.h"

#include "voice/VoiceEngine.h"

#include <thread>

namespace quillotone
{
    VoiceTriggerSamples::~VoiceTriggerSamples() = default;

    void VoiceTriggerSamples::takeLock() noexcept
    {
        // The audio thread holds it for one block's mixing at most.
        for (;;)
        {
            // Set afresh on each attempt: a failed exchange writes the value it found into
            // expected. With 1 left in it, the next attempt would swap 1 for 1 and appear to gain
            // a lock that someone else holds.
            int expected = 0;
            if (lock.compare_exchange_strong (expected, 1))
                return;
            std::this_thread::yield();
        }
    }

    bool VoiceTriggerSamples::tryLock() noexcept
    {
        int expected = 0;
        return lock.compare_exchange_strong (expected, 1);
    }

    void VoiceTriggerSamples::setSlotSample (int slot, juce::AudioBuffer<float> sample)
    {
        if (slot < 0 || slot >= numSlots)
            return;
        // Stays null for an empty buffer, which is how a slot is cleared. The allocation happens
        // before the lock is taken, so the audio thread is shut out only for a pointer swap and
        // one store.
        std::unique_ptr<juce::AudioBuffer<float>> incoming;
        if (sample.getNumChannels() > 0 && sample.getNumSamples() > 0)
            incoming = std::make_unique<juce::AudioBuffer<float>> (std::move (sample));
        const int length = incoming != nullptr ? incoming->getNumSamples() : 0;

        takeLock();
        std::swap (slots[(size_t)slot], incoming);
        slotLengths[(size_t)slot].store (length);
        releaseLock();
        // `incoming` now holds the replaced sound and goes here, on the message thread.
    }

    int VoiceTriggerSamples::getSlotLength (int slot) const noexcept
    {
        return slot >= 0 && slot < numSlots ? slotLengths[(size_t)slot].load() : 0;
    }

    int VoiceTriggerSamples::getNumActiveVoices() const noexcept
    {
        return activeVoices.load();
    }

    // Drops the request when the slot is empty. With choke, voices already sounding on the same
    // slot are stopped first, so a repeated hit replaces itself instead of layering.
    void VoiceTriggerSamples::start (int slot, float gain, bool choke) noexcept
    {
        if (slotLengths[(size_t)slot].load() <= 0)
            return;
        if (choke)
            for (auto& v : voices)
                if (v.active && v.slot == slot)
                    v.active = false;

        Voice* chosen = nullptr;
        for (auto& v : voices)
            if (!v.active)
            {
                chosen = &v;
                break;
            }
        if (chosen == nullptr)
        {
            // With all voices busy, the one with the lowest start number is taken over, so the
            // longest-running sound is cut.
            chosen = &voices[0];
            for (auto& v : voices)
                if (v.started < chosen->started)
                    chosen = &v;
        }
        chosen->active = true;
        chosen->slot = slot;
        chosen->position = 0;
        chosen->gain = gain;
        chosen->started = ++startCounter;
    }

    void VoiceTriggerSamples::process (VoiceEngine& engine, juce::AudioBuffer<float>& output, int numSamples) noexcept
    {
        // Taking the request by exchange plays it once. Only the last slot asked for since the
        // previous block survives, and -1 means none.
        const int request = padRequest.exchange (-1);
        if (request >= 0)
            start (juce::jmin (auditionSlot, request), requestGain, true);

        const auto event = engine.triggerEventCounter.load (std::memory_order_acquire);
        // Compares for inequality rather than order, so a counter wrap still registers. Several
        // events within one block start one pad, using the latest values.
        if (event != lastTriggerEvent)
        {
            lastTriggerEvent = event;
            const int pad = juce::jlimit (0, numPads - 1, (int)engine.triggerPadIndex.load());
            // Maps velocity to a gain from 0.25 to 1: velocity 0 gives 0.25, 64 gives about 0.63
            // and 127 gives 1.
            const float gain = (float)engine.triggerVelocity.load() * 0.75f / 127.0f + 0.25f;
            start (pad, gain, engine.triggerChoke.load() != 0);
        }

        int running = 0;
        if (tryLock())
        {
            const int outChannels = output.getNumChannels();
            const int blockLength = juce::jmin (numSamples, output.getNumSamples());
            for (auto& v : voices)
            {
                if (!v.active)
                    continue;
                const auto* sample = slots[(size_t)v.slot].get();
                const int length = sample != nullptr ? sample->getNumSamples() : 0;
                // The slot may have been refilled or cleared since the voice started. A cleared
                // slot gives length 0, so the test below ends the voice before the null sample is
                // dereferenced.
                const int remaining = length - v.position;
                if (remaining <= 0 || sample->getNumChannels() < 1)
                {
                    v.active = false;
                    continue;
                }
                // A sound of 1000 samples in blocks of 480 is mixed as 480, 480 and 40, and its
                // voice is freed in the third block.
                const int count = juce::jmin (blockLength, remaining);
                for (int ch = 0; ch < outChannels; ++ch)
                {
                    // Outputs beyond the sample's channels repeat its last one, so a mono sound
                    // reaches both sides of a stereo output.
                    const int source = juce::jmin (ch, sample->getNumChannels() - 1);
                    output.addFrom (ch, 0, *sample, source, v.position, count, v.gain);
                }
                v.position += count;
                if (v.position >= length)
                    v.active = false;
            }
            releaseLock();
        }
        // Counted outside the lock so the figure is also refreshed in a block that could not mix.
        // Waiting voices keep their position and count as running.
        for (const auto& v : voices)
            running += v.active ? 1 : 0;
        activeVoices.store (running);
    }
} // namespace quillotone
