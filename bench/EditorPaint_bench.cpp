// The editor window's paint and layout: a whole paint at 1400 x 850 should stay within 2 ms and a
// layout pass within 0.2 ms.
#include "editor/QuillotoneAudioProcessorEditor.h"
#include "processor/QuillotoneAudioProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
    struct EditorFixture
    {
        juce::ScopedJuceInitialiser_GUI gui;
        QuillotoneAudioProcessor processor;
        std::unique_ptr<QuillotoneAudioProcessorEditor> editor;
        juce::Image image {juce::Image::ARGB, 1400, 850, true};

        EditorFixture()
        {
            editor = std::make_unique<QuillotoneAudioProcessorEditor> (processor);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
            editor->setSize (1400, 850);
            paintOnce();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
        }

        void paintOnce()
        {
            juce::Graphics g (image);
            editor->paintEntireComponent (g, true);
        }
    };

    EditorFixture& fixture()
    {
        static EditorFixture f;
        return f;
    }

    void BM_EditorPaint (benchmark::State& state)
    {
        auto& f = fixture();
        for (auto _ : state)
        {
            f.paintOnce();
            benchmark::DoNotOptimize (f.image.getPixelAt (1, 1));
        }
    }
    BENCHMARK (BM_EditorPaint)->Unit (benchmark::kMillisecond);

    // The editor's own drawing (background, header, brand, status, frame) without its children.
    void BM_EditorOwnPaint (benchmark::State& state)
    {
        auto& f = fixture();
        for (auto _ : state)
        {
            juce::Graphics g (f.image);
            f.editor->paint (g);
            f.editor->paintOverChildren (g);
            benchmark::DoNotOptimize (f.image.getPixelAt (1, 1));
        }
    }
    BENCHMARK (BM_EditorOwnPaint)->Unit (benchmark::kMillisecond);

    // The editor's share of a whole paint: the header and the frame, everything but the roll.
    void BM_EditorPaintWithoutRoll (benchmark::State& state)
    {
        auto& f = fixture();
        const int headerBottom = f.editor->getPianoRoll().getY();
        for (auto _ : state)
        {
            juce::Graphics g (f.image);
            g.reduceClipRegion (0, 0, f.image.getWidth(), headerBottom);
            f.editor->paintEntireComponent (g, true);
            benchmark::DoNotOptimize (f.image.getPixelAt (1, 1));
        }
    }
    BENCHMARK (BM_EditorPaintWithoutRoll)->Unit (benchmark::kMillisecond);

    void BM_EditorResized (benchmark::State& state)
    {
        auto& f = fixture();
        for (auto _ : state)
            f.editor->resized();
    }
    BENCHMARK (BM_EditorResized)->Unit (benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
