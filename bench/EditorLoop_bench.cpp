// The editor's loop: an idle tick should stay within 0.2 ms and a feedback check within 1 ms; a live
// resize step with its layout within 1 ms; the performance trace's tick within 0.01 ms (0.2 ms
// with its once-a-second line) and the performance box within 0.5 ms.
#include "editor/QuillotoneAudioProcessorEditor.h"
#include "editor/loop/FeedbackCheck.h"
#include "editor/loop/PerfTrace.h"
#include "processor/QuillotoneAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
    struct LoopFixture
    {
        juce::ScopedJuceInitialiser_GUI gui;
        QuillotoneAudioProcessor processor;
        std::unique_ptr<QuillotoneAudioProcessorEditor> editor;

        LoopFixture()
        {
            editor = std::make_unique<QuillotoneAudioProcessorEditor> (processor);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
            editor->setSize (1400, 850);
            for (int i = 0; i < 3; ++i)
                editor->runLoopTickForTests();
        }
    };

    LoopFixture& fixture()
    {
        static LoopFixture f;
        return f;
    }

    // Nothing changes between ticks: every step compares and leaves.
    void BM_EditorIdleTick (benchmark::State& state)
    {
        auto& f = fixture();
        for (auto _ : state)
            f.editor->runLoopTickForTests();
    }
    BENCHMARK (BM_EditorIdleTick)->Unit (benchmark::kMicrosecond);

    // One full correlation over rings of 4096 entries, the input hearing the output 30 entries on.
    void BM_FeedbackCheck (benchmark::State& state)
    {
        std::vector<float> out (4096), in (4096, 0.0f);
        juce::Random random (3);
        for (auto& v : out)
            v = random.nextFloat() - 0.5f;
        for (size_t i = 30; i < out.size(); ++i)
            in[i - 30] = 0.7f * out[i];
        FeedbackReadout r;
        r.count = 4096 * 3;
        r.output = [&out] (std::uint32_t e) { return out[e & 4095u]; };
        r.input = [&in] (std::uint32_t e) { return in[e & 4095u]; };
        for (auto _ : state)
            benchmark::DoNotOptimize (feedbackScore (r));
    }
    BENCHMARK (BM_FeedbackCheck)->Unit (benchmark::kMicrosecond);

    // One move of a corner drag, applied at once, with the editor's layout that follows.
    void BM_DragWindowResize (benchmark::State& state)
    {
        auto& f = fixture();
        f.editor->setSize (1400, 850);
        f.editor->beginWindowResize();
        int step = 0;
        for (auto _ : state)
            f.editor->dragWindowResize (++step % 2 == 0 ? 40 : 20, 10);
        f.editor->endWindowResize();
        f.editor->setSize (1400, 850);
    }
    BENCHMARK (BM_DragWindowResize)->Unit (benchmark::kMicrosecond);

    // The trace's tick: in the middle of a second (arg 0), and the tick that writes the line (arg 1).
    void BM_PerfTraceTick (benchmark::State& state)
    {
        const bool line = state.range (0) != 0;
        double now = 1000.0;
        quillotone::PerfTrace::Source source;
        source.nowMs = [&now] { return now; };
        source.sketchVersion = [] { return std::uint64_t (7); };
        source.takeSecond = [] { quillotone::PerfSecond s; s.blocks = 187; s.smallestBlock = 256; return s; };
        source.sampleRate = [] { return 48000.0; };
        source.playing = [] { return true; };
        source.timeOfDay = [] { return juce::String ("12:00:00"); };
        const auto file = juce::File::createTempFile (".txt");
        quillotone::PerfTrace trace (source, file);
        trace.switchOn ("bench\n");
        trace.tick();
        for (auto _ : state)
        {
            now += line ? 1000.0 : 0.001;
            trace.tick();
        }
        file.deleteFile();
    }
    BENCHMARK (BM_PerfTraceTick)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);

    // The performance box over the roll, painted into an image.
    void BM_PerfOverlayPaint (benchmark::State& state)
    {
        auto& f = fixture();
        f.editor->setPerfOverlay (true);
        juce::Image image (juce::Image::ARGB, 1400, 850, true);
        juce::Graphics g (image);
        for (auto _ : state)
            f.editor->paintPerfOverlay (g);
        f.editor->setPerfOverlay (false);
    }
    BENCHMARK (BM_PerfOverlayPaint)->Unit (benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
