// Note services that run often: the duplicate scan before every note paint (a rescan after a
// change within 2 ms over 10,000 notes, an unchanged key within a microsecond) and quantizing
// 10,000 notes (within 20 ms).

#include "pianoroll/core/DuplicateNotes.h"
#include "transforms/Quantize.h"

#include <benchmark/benchmark.h>

#include <random>

namespace
{
std::vector<NoteData> manyNotes (int count)
{
    // The fixed seed gives the same notes on every run, so two timings compare the code and not
    // the luck of the draw.
    std::mt19937 rng (5);
    std::uniform_real_distribution<double> start (0.0, 400.0), len (0.1, 2.0);
    std::uniform_int_distribution<int> pitch (36, 96);
    std::vector<NoteData> notes;
    for (int i = 0; i < count; ++i)
    {
        NoteData n;
        n.id = i + 1;
        n.noteNumber = pitch (rng);
        n.startBeat = start (rng);
        n.lengthBeats = len (rng);
        if (i % 4 == 0)
            n.pitchPoints = { { 0.0, 0.0 }, { 0.5, 0.8 }, { 1.0, 0.0 } };
        notes.push_back (std::move (n));
    }
    // For 10,000 notes this appends 200 copies, of notes 0, 7, 14 up to 1393, so the list holds
    // 10,200. A twin keeps its source's pitch, start and length, and only its id changes, to 10001
    // and on, past the ids already used.
    for (int i = 0; i < count / 50; ++i) // a few stacked twins
        notes.push_back (notes[(size_t) i * 7]), notes.back().id = count + i + 1;
    return notes;
}

void DuplicateRescan (benchmark::State& state)
{
    const auto notes = manyNotes (10000);
    quillotone::DuplicateNotes d;
    std::uint64_t version = 1;
    // The version goes up on every pass, so no call repeats the key of the one before it.
    for (auto _ : state)
        benchmark::DoNotOptimize (d.find (notes, ++version, {}, -1));
    state.counters["duplicates"] = (double) d.duplicateNoteIds.size();
}
BENCHMARK (DuplicateRescan)->Unit (benchmark::kMillisecond);

void DuplicateUnchanged (benchmark::State& state)
{
    const auto notes = manyNotes (10000);
    quillotone::DuplicateNotes d;
    const std::set<int> selected { 3, 40, 900 };
    // This first call, outside the timing, stores the key that the timed calls repeat. Their
    // arguments must stay identical to it.
    d.find (notes, 1, selected, 40);
    for (auto _ : state)
        benchmark::DoNotOptimize (d.find (notes, 1, selected, 40));
}
BENCHMARK (DuplicateUnchanged)->Unit (benchmark::kMicrosecond);

void Quantize10k (benchmark::State& state)
{
    const auto notes = manyNotes (10000);
    quillotone::QuantizeSettings s;
    s.humanizeOn = state.range (0) != 0;
    // The seed is computed from the notes inside the timed expression, so its cost counts too.
    for (auto _ : state)
        benchmark::DoNotOptimize (quillotone::quantizeNotes (notes, s, 120.0, quillotone::quantizeSeedOf (notes)));
}
BENCHMARK (Quantize10k)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
} // namespace
BENCHMARK_MAIN();
