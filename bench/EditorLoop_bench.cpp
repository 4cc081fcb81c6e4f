// The editor's loop: an idle tick should stay within 0.2 ms and a feedback check within 1 ms.
#include "editor/QuillotoneAudioProcessorEditor.h"
#include "editor/loop/FeedbackCheck.h"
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
} // namespace

BENCHMARK_MAIN();
