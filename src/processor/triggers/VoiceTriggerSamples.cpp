#include "processor/triggers/VoiceTriggerSamples.h"

#include "voice/VoiceEngine.h"

#include <thread>

namespace quillotone
{
    void VoiceTriggerSamples::setSlotSample (int slot, const juce::AudioBuffer<float>& sound)
    {
        if (slot < 0 || slot >= numSlots)
            return;
        // The audio thread holds the lock for one block at most.
        slotLock.lockSpinningThenYielding();
        for (auto& v : voices)
            if (v.slot == slot)
                v.slot = -1;
        auto& s = slots[(size_t)slot];
        const int channels = sound.getNumChannels();
        const int length = channels > 0 ? sound.getNumSamples() : 0;
        if (length > 0)
            s.audio.makeCopyOf (sound);
        else
            s.audio.setSize (0, 0);
        s.length = length;
        unlock();
    }

    int VoiceTriggerSamples::slotLength (int slot) const noexcept
    {
        return slot >= 0 && slot < numSlots ? slots[(size_t)slot].length : 0;
    }

    int VoiceTriggerSamples::activeVoices() const noexcept
    {
        int n = 0;
        for (const auto& v : voices)
            n += v.slot >= 0 ? 1 : 0;
        return n;
    }

    void VoiceTriggerSamples::start (int slot, float gain, bool choke) noexcept
    {
        if (slots[(size_t)slot].length <= 0)
            return;
        if (choke)
            for (auto& v : voices)
                if (v.slot == slot)
                    v.slot = -1;
        Voice* target = nullptr;
        for (auto& v : voices)
            if (v.slot < 0)
            {
                target = &v;
                break;
            }
        if (target == nullptr)
        {
            // Every voice plays: the one that started first gives way.
            target = &voices[0];
            for (auto& v : voices)
                if (v.started < target->started)
                    target = &v;
        }
        target->slot = slot;
        target->position = 0;
        target->gain = gain;
        target->started = ++startCounter;
    }

    void VoiceTriggerSamples::render (juce::AudioBuffer<float>& buffer, VoiceEngine& engine) noexcept
    {
        // A busy lock leaves the request and the trigger event waiting for the next block.
        if (!tryLock())
            return;

        const int request = padRequest.exchange (-1);
        if (request >= 0)
            start (std::min (auditionSlot, request), 0.9f, true);

        const uint32_t counter = engine.triggerEventCounter.load (std::memory_order_acquire);
        if (counter != lastTriggerCounter)
        {
            lastTriggerCounter = counter;
            const int pad = juce::jlimit (0, numPads - 1, (int)engine.triggerPadIndex.load());
            const float velocity = (float)engine.triggerVelocity.load();
            start (pad, velocity * 0.75f / 127.0f + 0.25f, engine.triggerChoke.load() != 0);
        }

        const int numSamples = buffer.getNumSamples();
        const int outChannels = buffer.getNumChannels();
        for (auto& v : voices)
        {
            if (v.slot < 0)
                continue;
            const auto& s = slots[(size_t)v.slot];
            const int count = std::min (numSamples, s.length - v.position);
            const int sourceChannels = s.audio.getNumChannels();
            if (count > 0 && sourceChannels > 0)
                for (int ch = 0; ch < outChannels; ++ch)
                    buffer.addFrom (ch, 0, s.audio, std::min (ch, sourceChannels - 1), v.position, count, v.gain);
            v.position += std::max (0, count);
            if (v.position >= s.length)
                v.slot = -1;
        }
        unlock();
    }
} // namespace quillotone
