#include "TestAudioFiles.h"
#include "instruments/sampler/BuiltInSampler.h"
#include "instruments/sampler/DrumKit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// The message thread republishes zones, samples and snapshots while an audio thread renders; run
// under ThreadSanitizer this shows the hand-over is free of races, and the retire lists stay small
// because every publish collects what two started blocks have made safe.
TEST (SamplerThreads, EditsWhileRenderingHandOverSafely)
{
    const auto folder = sampletest::makeFolder ("threads");
    const auto wav = folder.getChildFile ("tone.wav");
    ASSERT_TRUE (sampletest::writeAudioFile (wav, {sampletest::sine (330.0, 44100.0, 20000)}, 44100.0));

    BuiltInSampler sampler;
    sampler.prepareToPlay (44100.0, 256);
    ASSERT_TRUE (sampler.loadSampleFile (wav.getFullPathName()));
    DrumKit kit;
    kit.prepareToPlay (44100.0, 256);
    ASSERT_TRUE (kit.loadPadSample (0, wav));
    ASSERT_TRUE (kit.loadPadSample (1, wav));

    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            int k = 0;
            while (!stop.load())
            {
                midi.clear();
                midi.addEvent (juce::MidiMessage::noteOn (2 + k % 15, 48 + k % 24, (juce::uint8)100), k % 200);
                midi.addEvent (juce::MidiMessage::noteOn (1, k % 2 == 0 ? 36 : 37, (juce::uint8)100), k % 100);
                sampler.renderNextBlock (buffer, midi);
                kit.renderNextBlock (buffer, midi);
                ++k;
                blocks.fetch_add (1);
            }
        });

    size_t worstSampler = 0, worstKit = 0;
    for (int i = 0; i < 300; ++i)
    {
        sampler.setRootNote (50 + i % 20);
        sampler.setLoopPoints (100 + i, 15000 - i);
        sampler.setLoopMode (1 + i % 2);
        sampler.setLoopCrossfade (64 + i);
        sampler.setAttack (0.001 * (i % 5));
        sampler.setFilterCutoff (200.0 + 50.0 * i);
        kit.pad (0).level = -(float)(i % 12);
        kit.pad (1).playMode = i % 3;
        kit.pad (1).fine = (float)(i % 50);
        kit.rebuildRenderSnapshot();
        kit.setMasterLevelDb (-(float)(i % 6));
        if (i % 50 == 0)
        {
            ASSERT_TRUE (kit.loadPadSample (2, wav));
        }
        kit.queuePreview (i % 3, i % 2 == 0);
        worstSampler = std::max (worstSampler, sampler.retiredCount());
        worstKit = std::max (worstKit, kit.retiredCount());
        // Give the audio thread a chance to start blocks, as a real device would.
        const int target = blocks.load() + 1;
        while (blocks.load() < target)
            std::this_thread::yield();
    }
    stop.store (true);
    audio.join();

    EXPECT_LT (worstSampler, 60u) << "retired zones are freed while rendering goes on";
    EXPECT_LT (worstKit, 60u);
    sampler.advanceRenderGeneration();
    sampler.advanceRenderGeneration();
    sampler.collectRetired();
    EXPECT_EQ (sampler.retiredCount(), 0u);
}
