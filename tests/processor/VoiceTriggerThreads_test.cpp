// The voice panel replaces trigger sounds while the audio thread plays them.

#include "processor/QuillotoneAudioProcessor.h"
#include "processor/triggers/VoiceTriggerSamples.h"
#include "support/TestEnvironment.h"
#include "support/WaitFor.h"
#include "voice/TriggerTeaching.h"
#include "voice/VoiceEngine.h"

#include <juce_audio_formats/juce_audio_formats.h>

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

    // Sample files decoded on the message thread go into the processor's slots while its audio
    // block plays the slots' sounds: the panel's sample loading against the processor's real block.
    TEST (VoiceTriggerThreads, SamplesInstalledWhileTheProcessorBlockPlaysThem)
    {
        constexpr double rate = 48000.0;
        constexpr int blockSize = 256;
        const juce::File folder (juce::String (testenv::makeTempSubfolder ("trigger-sample-threads").string()));
        std::vector<juce::File> files;
        for (int i = 0; i < 4; ++i)
        {
            // Mono and stereo, 22.05 to 48 kHz, a constant 0.1 so that a mixed block has a known ceiling.
            const int channels = 1 + i % 2;
            const double fileRate = i < 2 ? 22050.0 : 48000.0;
            const auto f = folder.getChildFile ("pad" + juce::String (i) + ".wav");
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> w (
                wav.createWriterFor (f.createOutputStream().release(), fileRate, (unsigned)channels, 24, {}, 0));
            ASSERT_NE (w, nullptr);
            juce::AudioBuffer<float> b (channels, 400 + 900 * i);
            for (int ch = 0; ch < channels; ++ch)
                juce::FloatVectorOperations::fill (b.getWritePointer (ch), 0.1f, b.getNumSamples());
            w->writeFromAudioSampleBuffer (b, 0, b.getNumSamples());
            files.push_back (f);
        }

        QuillotoneAudioProcessor processor;
        processor.setRequestedInstrumentKind (0); // only the trigger sounds
        processor.prepareToPlay (rate, blockSize);
        auto& engine = processor.getVoiceEngine();
        auto& samples = processor.getVoiceTriggerSamples();
        std::atomic<bool> stop{false};
        std::atomic<int> blocks{0};
        std::atomic<float> worst{0.0f};
        std::thread audio ([&] {
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            while (!stop.load())
            {
                buffer.clear();
                midi.clear();
                processor.processBlock (buffer, midi);
                worst.store (std::max (worst.load(), buffer.getMagnitude (0, blockSize)));
                blocks.fetch_add (1);
            }
        });
        int heardBlocks = 0;
        for (int i = 0; i < 120; ++i)
        {
            juce::AudioBuffer<float> sound;
            std::array<float, 48> overview{};
            ASSERT_TRUE (quillotone::decodeTriggerSample (files[(size_t)(i % 4)], rate, sound, overview));
            samples.setSlotSample (i % quillotone::VoiceTriggerSamples::numPads, sound);
            // A hit on that pad, as the voice engine's fire publishes it.
            engine.triggerPadIndex.store (i % quillotone::VoiceTriggerSamples::numPads);
            engine.triggerVelocity.store (127);
            engine.triggerChoke.store (0);
            engine.triggerEventCounter.fetch_add (1, std::memory_order_release);
            // Each install meets the block at a different point: the next one waits for a block.
            const int seen = blocks.load();
            ASSERT_TRUE (testenv::waitFor ([&] { return blocks.load() > seen; }));
            heardBlocks += worst.load() > 0.0f ? 1 : 0;
        }
        stop = true;
        audio.join();
        EXPECT_GT (heardBlocks, 0) << "the installed sounds played";
        // At most every voice playing a 0.1 sound at full gain: nothing torn or doubled.
        EXPECT_LE (worst.load(), 0.1f * quillotone::VoiceTriggerSamples::numVoices + 1e-4f);
    }
} // namespace
