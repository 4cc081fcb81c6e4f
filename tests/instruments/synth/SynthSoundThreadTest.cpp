#include "instruments/synth/BuiltInSynth.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

// Routes, drawn tables, effect snapshots and wavetables are rewritten on the message thread while the
// audio thread renders: the output must stay finite and nothing may race (run under ThreadSanitizer).
TEST (BuiltInSynthSoundThreads, EditsWhileRendering)
{
    BuiltInSynth synth;
    synth.prepareToPlay (48000.0);
    synth.addEffect (0, 0);
    synth.addEffect (1, 0);
    synth.addEffect (1, 4);
    synth.publishEffects();

    std::atomic<bool> stop{false};
    std::atomic<bool> finite{true};
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buf (2, 128);
            juce::MidiBuffer notes;
            for (int ch = 2; ch <= 6; ++ch)
                notes.addEvent (juce::MidiMessage::noteOn (ch, 48 + 4 * ch, (juce::uint8)100), 0);
            const juce::MidiBuffer none;
            synth.renderNextBlock (buf, notes);
            while (!stop.load())
            {
                synth.renderNextBlock (buf, none);
                for (int i = 0; i < buf.getNumSamples(); ++i)
                    if (!std::isfinite (buf.getSample (0, i)))
                        finite = false;
            }
        });

    for (int i = 0; i < 60; ++i)
    {
        synth.clearModRoutes();
        synth.setModRoute (8, fxModTarget (0, 0), 0.5, true);
        synth.setModRoute (0, fxModTarget (7, 5), 0.3, false);
        synth.setMacro (0, (i % 10) / 10.0);
        PitchPoint a, b;
        a.value = -1.0;
        b.time = 1.0;
        b.value = (i % 3) / 3.0;
        synth.setLfoCustomShape ({a, b}, i % 4);
        synth.setExpressionCurve (i % 4, {a, b});
        auto slot = synth.getEffectSlots (1)[1];
        slot.subMode = i % 4;
        synth.setEffectSlot (1, 1, slot);
        synth.publishEffects();
        synth.publishEffects(); // twice within one block on purpose
        if (i % 20 == 0)
            synth.loadFactoryWavetable (i / 20, 0);
        synth.setOscWave ((uint32_t)(i % 5), 1);
    }
    stop = true;
    audio.join();
    EXPECT_TRUE (finite.load());
}
