#include "instruments/synth/BuiltInSynth.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

// Setters run on the message thread while the audio thread renders. The parameter record is handed
// over whole at block starts, so the renderer only ever sees complete records; ThreadSanitizer runs
// this program to show the hand-over is free of data races.
TEST (BuiltInSynthThreads, SettersWhileRenderingHandOverWholeRecords)
{
    BuiltInSynth synth;
    synth.prepareToPlay (48000.0);
    std::atomic<bool> writerDone{false};

    std::thread writer (
        [&]
        {
            for (int i = 0; i < 2000; ++i)
            {
                // Each edit keeps detune and cutoff in lock step; a torn record would break the pairing.
                const double v = (i % 100) / 100.0;
                synth.editParams (
                    [v] (SynthParams& p)
                    {
                        p.osc[0].detune = 10.0 + 50.0 * v;
                        p.cutoff = 1000.0 + 5000.0 * v;
                        p.filterOn = true;
                        ++p.osc[0].unisonGeneration;
                    });
                synth.setUnison (1 + i % 16, 0);
                synth.setLevelDb ((float)(-12.0 + 6.0 * v));
                synth.setOscWave ((uint32_t)(i % 5), 0);
            }
            synth.setFilterCutoff (4321.0);
            writerDone = true;
        });

    juce::AudioBuffer<float> buffer (2, 128);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (2, 60, (juce::uint8)100), 0);
    midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8)100), 5);
    bool finite = true;
    float peak = 0.0f;
    for (int b = 0; !writerDone.load() || b < 50; ++b)
    {
        synth.renderNextBlock (buffer, b == 0 ? midi : juce::MidiBuffer());
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 128; ++i)
            {
                const float x = buffer.getSample (c, i);
                finite = finite && std::isfinite (x);
                peak = std::max (peak, std::abs (x));
            }
    }
    writer.join();
    EXPECT_TRUE (finite);
    EXPECT_LE (peak, 1.0f);

    // The last published record is the one the audio side picks up next.
    // After enough blocks for the cutoff smoothing to settle, the voices run on it.
    EXPECT_DOUBLE_EQ (synth.getParams().cutoff, 4321.0);
    for (int b = 0; b < 100; ++b)
        synth.renderNextBlock (buffer, juce::MidiBuffer());
    EXPECT_TRUE (synth.getVoice (0).isActive());
    EXPECT_NEAR (synth.getVoice (0).getSmoothedCutoff(), 4321.0, 1.0);
}
