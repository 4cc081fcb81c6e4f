// The header's controls: painting every control once should stay within 1 ms; one scope step plus
// its paint within 0.3 ms; a status-bar animation step plus its paint within 0.1 ms.
#include "editor/QuillotoneAudioProcessorEditor.h"
#include "processor/QuillotoneAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
    // Times the header's controls, its scope and the status bar, painting each into an off-screen
    // image. A shared fixture keeps JUCE, the processor and a laid-out editor alive; the first
    // benchmark paints the editor's own controls, while the other two create a separate scope and
    // status bar. The scope case feeds a new block of sound to the processor before each step,
    // outside the timed part. The status bar case uses the fixture only to have the framework
    // running.
    struct HeaderFixture
    {
        juce::ScopedJuceInitialiser_GUI gui;
        QuillotoneAudioProcessor processor;
        std::unique_ptr<QuillotoneAudioProcessorEditor> editor;
        juce::Image image {juce::Image::ARGB, 1400, 60, true};
        double phase = 0.0;

        HeaderFixture()
        {
            // Set before the editor is created; 768 samples at 48 kHz are the 16 ms block that
            // feedScope writes.
            processor.setRateAndBufferSizeDetails (48000.0, 768);
            editor = std::make_unique<QuillotoneAudioProcessorEditor> (processor);
            // Runs the message loop briefly so that work posted by the constructor is done before
            // the resize; the second run does the same for the resize, leaving none of it to the
            // first timed paint.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
            editor->setSize (1400, 850);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
        }

        // A 16 ms block of a 220 Hz sine with its note, as the audio thread would leave it.
        void feedScope()
        {
            juce::AudioBuffer<float> buffer (2, 768);
            for (int i = 0; i < 768; ++i)
            {
                const float v = 0.5f * (float)std::sin (phase);
                // The phase is a member and carries over between calls, so consecutive blocks join
                // into one unbroken sine.
                phase += juce::MathConstants<double>::twoPi * 220.0 / 48000.0;
                buffer.setSample (0, i, v);
                buffer.setSample (1, i, v);
            }
            processor.getBlockDisplay().writeScope (buffer, 0.0, false, 120.0, 48000.0);
        }
    };

    // Built on first use and shared by the benchmarks, so the editor's construction is paid for
    // once, before a timed loop.
    HeaderFixture& fixture()
    {
        static HeaderFixture f;
        return f;
    }

    // Draws the control at its place in its parent, without its children. The saved state undoes
    // the origin shift; otherwise the offsets would add up from one control to the next.
    void paintControl (juce::Graphics& g, juce::Component& c)
    {
        juce::Graphics::ScopedSaveState save (g);
        g.setOrigin (c.getPosition());
        c.paint (g);
    }

    void BM_HeaderControlsPaint (benchmark::State& state)
    {
        auto& f = fixture();
        auto b = f.editor->headerButtons();
        juce::Component* controls[] = {&b.file, &b.undo, &b.redo, &b.settings, &b.fullscreen, &b.mixer, &b.playlist, &b.follow,
                                        &b.reveal, &b.record, &b.mic, &b.play, &b.sound, &b.bpm, &b.metronome, &b.loop, &b.pill};
        for (auto _ : state)
        {
            juce::Graphics g (f.image);
            for (auto* c : controls)
                paintControl (g, *c);
            benchmark::DoNotOptimize (f.image.getPixelAt (1, 1));
        }
    }
    BENCHMARK (BM_HeaderControlsPaint)->Unit (benchmark::kMillisecond);

    void BM_HeaderScopeTickAndPaint (benchmark::State& state)
    {
        auto& f = fixture();
        HeaderScope scope;
        scope.setProcessor (&f.processor);
        scope.setSize (120, 24);
        juce::MidiBuffer midi;
        // Note 57 is 220 Hz, the frequency of the sine in feedScope, so the tracked pitch and the
        // sound agree.
        midi.addEvent (juce::MidiMessage::noteOn (2, 57, 0.8f), 0);
        f.processor.getBlockDisplay().trackPitch (midi, 0.0, 2.0, 48.0);
        juce::Image img (juce::Image::ARGB, 120, 24, true);
        for (auto _ : state)
        {
            // Generating the sine is left out of the time, but has to happen on each iteration so
            // that acquire finds new samples.
            state.PauseTiming();
            f.feedScope();
            state.ResumeTiming();
            scope.acquire();
            juce::Graphics g (img);
            scope.paint (g);
            benchmark::DoNotOptimize (img.getPixelAt (1, 1));
        }
    }
    BENCHMARK (BM_HeaderScopeTickAndPaint)->Unit (benchmark::kMicrosecond);

    void BM_StatusBarAnimateAndPaint (benchmark::State& state)
    {
        auto& f = fixture();
        // The call above matters even though its result is unused: it starts the JUCE framework
        // that the bar and its fonts need.
        juce::ignoreUnused (f);
        StatusBar bar;
        bar.setSize (600, 44);
        juce::Image img (juce::Image::ARGB, 600, 44, true);
        int n = 0;
        // The message changes every 40 steps: at 40 the keyed hint, at 80 the chord card, at 120
        // the hint again. The steps between animate the message already set, and the first 39 run
        // with none.
        for (auto _ : state)
        {
            // Alternating between a keyed hint and a chord card keeps both paths busy.
            if (++n % 40 == 0)
                bar.setMessage (n % 80 == 0 ? juce::String::charToString (0x266B) : juce::String(),
                                n % 80 == 0 ? "Am7 | Key C major" : "Shift|Fine step|Alt|Snap off");
            bar.animate();
            juce::Graphics g (img);
            bar.paint (g);
            benchmark::DoNotOptimize (img.getPixelAt (1, 1));
        }
    }
    BENCHMARK (BM_StatusBarAnimateAndPaint)->Unit (benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
