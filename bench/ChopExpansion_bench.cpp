#include "model/ChopNotes.h"

#include <benchmark/benchmark.h>
#include <vector>

// The play engine expands the snapshot's chopped notes every audio block, so one expansion of a
// busy pattern has to stay well inside a block's time budget.

namespace
{
    PitchPoint pt (double t, double v)
    {
        PitchPoint p;
        p.time = t;
        p.value = v;
        return p;
    }

    std::vector<NoteData> choppedNotes (int count, bool curved)
    {
        std::vector<NoteData> notes (static_cast<std::size_t> (count));
        for (int i = 0; i < count; ++i)
        {
            auto& n = notes[static_cast<std::size_t> (i)];
            n.id = i + 1;
            n.noteNumber = 36 + i % 48;
            n.startBeat = i * 0.5;
            n.lengthBeats = 2.0;
            n.pitchPoints = {pt (0.0, 0.0), pt (0.5, 2.0), pt (1.0, 0.0)};
            if (curved)
            {
                n.pitchPoints[1].handleInX = -0.1;
                n.pitchPoints[1].handleOutX = 0.1;
                n.pitchPoints[1].handleOutY = 1.0;
            }
            n.pressurePoints = {pt (0.0, 0.3), pt (0.4, 1.0), pt (1.0, 0.5)};
            n.slidePoints = {pt (0.0, 0.5), pt (1.0, 0.5)};
            n.panPoints = {pt (0.0, 0.5), pt (1.0, 0.5)};
            n.chopOn = true;
            n.chop.gap = 0.15;
            n.chop.rangeStart = 0.1;
            n.chop.rangeEnd = 0.9;
            n.chop.cutPositions = {0.0, 0.125, 0.25, 0.375, 0.5, 0.625, 0.75, 0.875, 1.0};
            n.chop.velocityPoints = {pt (0.0, 0.4), pt (1.0, 1.0)};
        }
        return notes;
    }
} // namespace

// Steady blocks: the same snapshot expanded into the engine's reused buffer. Arg 1 bends the pitch
// so every slice is sampled.
static void BM_ChopExpansion (benchmark::State& state)
{
    const auto input = choppedNotes (static_cast<int> (state.range (0)), state.range (1) != 0);
    std::vector<NoteData> out;
    prepareExpansionBuffer (input, out);
    for (auto _ : state)
    {
        expandNotesForPlayback (input, out);
        benchmark::DoNotOptimize (out.data());
    }
    state.counters["pieces"] = static_cast<double> (out.size());
}
BENCHMARK (BM_ChopExpansion)->Args ({1000, 0})->Args ({1000, 1})->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
