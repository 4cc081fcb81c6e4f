// One full paint of the built-in synth panel at 1920 x 1512 with 14 voices sounding and 16 routes
// (rings, live dots and voice filter curves all drawn): within 8 ms. First argument 0 is the same
// panel with nothing sounding and no routes, for comparison. The second picks the target: 0 an
// ARGB image, 1 an opaque RGB one, as an opaque window's backing image is on Linux (there the
// kept faces are copied row by row instead of converted pixel by pixel).

#include "instrumentpanels/BuiltInPanels.h"
#include "instruments/synth/BuiltInSynth.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

namespace
{
    void SynthPanelFullPaint (benchmark::State& state)
    {
        juce::ScopedJuceInitialiser_GUI gui;
        BuiltInSynth synth;
        synth.prepareToPlay (48000.0);
        synth.setVoiceSeeds (3);
        synth.setFilterOn (true);
        synth.setFilterCutoff (800.0);
        synth.setUnison (7, 0);
        // 16 routes, three on each of the ring targets first, each moving the cutoff per voice.
        const bool busy = state.range (0) != 0;
        const int targets[] = {0, 1, 2, 3, 4, 5, 6, 7};
        for (int i = 0; busy && i < 16; ++i)
            synth.setModRoute (i % 7, targets[i / 2], 0.3 + 0.02 * i, i % 2 == 1);
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        for (int ch = 2; busy && ch <= 15; ++ch)
            midi.addEvent (juce::MidiMessage::noteOn (ch, 40 + 3 * ch, (juce::uint8) (30 + 6 * ch)), 0);
        synth.renderNextBlock (buffer, midi);
        for (int b = 0; b < 20; ++b)
            synth.renderNextBlock (buffer, {});

        BuiltInSynthPanel panel;
        panel.setSynth (&synth);
        panel.setSize (1920, 1512);
        juce::Image image (state.range (1) != 0 ? juce::Image::RGB : juce::Image::ARGB, 1920, 1512, true);
        for (auto _ : state)
        {
            juce::Graphics g (image);
            panel.paintEntireComponent (g, false);
        }
        // SYNTH_PANEL_BENCH_PNG=folder keeps the measured picture and the same state at two other
        // sizes (one of them a fractional scale), to look at or to compare.
        if (const char* folder = std::getenv ("SYNTH_PANEL_BENCH_PNG"))
        {
            const auto save = [&] (const juce::Image& picture, const juce::String& name) {
                juce::PNGImageFormat png;
                juce::FileOutputStream out (juce::File (folder).getChildFile (name));
                out.setPosition (0);
                out.truncate();
                png.writeImageToStream (picture, out);
            };
            const juce::String kind = juce::String (busy ? "busy" : "idle") + (state.range (1) != 0 ? "-rgb" : "");
            save (image, kind + "-1920.png");
            for (const int width : {960, 1440})
            {
                panel.setSize (width, width * 756 / 960);
                juce::Image other (image.getFormat(), panel.getWidth(), panel.getHeight(), true);
                juce::Graphics g (other);
                panel.paintEntireComponent (g, false);
                save (other, kind + "-" + juce::String (width) + ".png");
            }
        }
    }
    BENCHMARK (SynthPanelFullPaint)->Args ({1, 0})->Args ({0, 0})->Args ({1, 1})->Args ({0, 1})->Unit (benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
