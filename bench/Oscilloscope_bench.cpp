// Six open Wave windows over the roll: one 16 ms frame (each window's tick, then the paint of each
// that asked for one) should cost at most 3 ms on one core. Idle windows (silence past the idle
// rule) ask for no paint at all, so their frame is the ticks alone.
#include "pianoroll/scope/OscilloscopeWindow.h"
#include "processor/QuillotoneAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>

namespace
{
    struct SixScopes
    {
        juce::ScopedJuceInitialiser_GUI gui;
        QuillotoneAudioProcessor processor;
        std::array<std::unique_ptr<quillotone::OscilloscopeWindow>, 6> windows;
        std::array<int, 6> asked {};
        juce::Image image { juce::Image::RGB, 420, 220, true };
        double phase = 0.0;

        SixScopes()
        {
            processor.setRateAndBufferSizeDetails (48000.0, 768);
            for (auto& w : windows)
            {
                w = std::make_unique<quillotone::OscilloscopeWindow> (processor);
                w->setSize (420, 220);
                w->setLockedNoteFrequency (220.0f);
                w->captureState().mode = quillotone::scope::TriggerMode::midi;
            }
        }

        // 16 ms of a 220 Hz sine (or silence), as the audio thread leaves it.
        void feed (bool sound)
        {
            juce::AudioBuffer<float> buffer (2, 768);
            for (int i = 0; i < 768; ++i)
            {
                const float v = sound ? 0.5f * (float) std::sin (phase) : 0.0f;
                phase += juce::MathConstants<double>::twoPi * 220.0 / 48000.0;
                buffer.setSample (0, i, v);
                buffer.setSample (1, i, v);
            }
            processor.getBlockDisplay().writeScope (buffer, 0.0, false, 120.0, 48000.0);
        }

        // One frame: every tick, then the paint of each window that asked for one.
        int frame()
        {
            int painted = 0;
            for (size_t i = 0; i < windows.size(); ++i)
            {
                const int before = windows[i]->getRepaintRequests();
                windows[i]->tickOnScreen();
                if (windows[i]->getRepaintRequests() != before)
                {
                    juce::Graphics g (image);
                    windows[i]->paintEntireComponent (g, false);
                    ++painted;
                }
            }
            return painted;
        }
    };
} // namespace

static void SixWaveWindowsOneFrame (benchmark::State& state)
{
    SixScopes s;
    for (auto _ : state)
    {
        s.feed (true);
        benchmark::DoNotOptimize (s.frame());
    }
}
BENCHMARK (SixWaveWindowsOneFrame)->Unit (benchmark::kMillisecond);

static void SixIdleWaveWindowsOneFrame (benchmark::State& state)
{
    SixScopes s;
    s.feed (true);
    for (int i = 0; i < 40; ++i) // past the idle rule and its one last repaint
    {
        s.feed (false);
        s.frame();
    }
    int painted = 0;
    for (auto _ : state)
    {
        s.feed (false);
        painted += s.frame();
    }
    state.counters["paints"] = painted; // stays 0
}
BENCHMARK (SixIdleWaveWindowsOneFrame)->Unit (benchmark::kMillisecond);
BENCHMARK_MAIN();
