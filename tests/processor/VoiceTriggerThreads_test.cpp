// The voice panel replaces trigger sounds while the audio thread plays them.

#include "processor/triggers/VoiceTriggerSamples.h"
#include "voice/VoiceEngine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
    TEST (VoiceTriggerThreads, SoundsAreReplacedWhileTheyPlay)
    {
        quillotone::VoiceTriggerSamples samples;
        VoiceEngine engine;
        std::atomic<bool> stop{false};
        std::atomic<int> blocks{0};
        float worst = 0.0f;
        std::thread audio (
            [&]
            {
                juce::AudioBuffer<float> buffer (2, 256);
                while (!stop.load())
                {
                    buffer.clear();
                    samples.render (buffer, engine);
                    worst = std::max (worst, buffer.getMagnitude (0, 256));
                    blocks.fetch_add (1);
                }
            });
        for (int i = 0; i < 400; ++i)
        {
            juce::AudioBuffer<float> sound (1 + i % 2, 64 + 97 * (i % 13));
            for (int ch = 0; ch < sound.getNumChannels(); ++ch)
                juce::FloatVectorOperations::fill (sound.getWritePointer (ch), 0.1f, sound.getNumSamples());
            samples.setSlotSample (i % quillotone::VoiceTriggerSamples::numSlots, sound);
            samples.requestPad (i % 10);
            engine.triggerPadIndex.store (i % 8);
            engine.triggerEventCounter.fetch_add (1);
            if (i % 50 == 0)
                std::this_thread::yield();
        }
        while (blocks.load() < 50)
            std::this_thread::yield();
        stop = true;
        audio.join();
        // At most every voice playing a 0.1 sound at gain 1: nothing torn or doubled.
        EXPECT_LE (worst, 0.1f * quillotone::VoiceTriggerSamples::numVoices + 1e-5f);
    }
} // namespace
