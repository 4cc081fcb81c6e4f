// The key guess runs each time the Scale Highlight panel opens: over 20,000 notes within 2 ms.

#include "transforms/KeyGuess.h"

#include <benchmark/benchmark.h>

#include <random>

namespace
{
void KeyGuess20k (benchmark::State& state)
{
    std::mt19937 rng (5);
    std::uniform_int_distribution<int> pitch (24, 108);
    std::uniform_real_distribution<double> start (0.0, 2000.0), length (0.05, 2.0);
    std::vector<NoteData> notes (20000);
    for (auto& n : notes)
    {
        n.noteNumber = pitch (rng);
        n.startBeat = start (rng);
        n.lengthBeats = length (rng);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize (quillotone::guessKeyFromNotes (notes));
}
BENCHMARK (KeyGuess20k)->Unit (benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
