// The Strum tool over 5,000 selected notes (chords of five), and one arpeggio over 64 held notes
// for 32 bars: each within 16 ms, a 60 Hz frame.

#include "transforms/Arpeggiator.h"
#include "transforms/Strum.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace quillotone;

// Integer division puts five notes on each whole beat, making 1,000 chords. Note index 7 falls in
// the second chord, at beat 1.0 with pitch 48 + 2 * 4 = 56.
void BM_StrumNotes5k (benchmark::State& state)
{
    std::vector<NoteData> notes;
    std::set<int> selection;
    for (int i = 0; i < 5000; ++i)
    {
        NoteData n;
        n.id = i + 1;
        n.noteNumber = 48 + (i % 5) * 4;
        n.startBeat = (i / 5) * 1.0;
        n.lengthBeats = 0.9;
        notes.push_back (n);
        // The selection holds ids, not indices, and here covers every note.
        selection.insert (n.id);
    }
    StrumSettings s;
    s.amountBeats = 0.25;
    PitchPoint a, b;
    a.value = -1.0;
    b.time = 1.0;
    s.curve = { a, b };
    int direction = 0;
    for (auto _ : state)
    {
        // Cycles through 1, 2, 0, so the reported time is an average over three directions.
        s.direction = (direction = (direction + 1) % 3);
        benchmark::DoNotOptimize (strumNotes (notes, selection, s));
    }
}
BENCHMARK (BM_StrumNotes5k)->Unit (benchmark::kMillisecond);

// The held notes are 64 adjacent pitches, 36 to 99, all starting at beat 0.
void BM_ArpPreview64Held32Bars (benchmark::State& state)
{
    std::vector<NoteData> held;
    for (int i = 0; i < 64; ++i)
    {
        NoteData n;
        n.id = i + 1;
        n.noteNumber = 36 + i;
        n.startBeat = 0.0;
        n.lengthBeats = 128.0; // 32 bars of 4/4
        held.push_back (n);
    }
    ArpSettings s;
    s.rate = 0.125;
    s.octaves = 2;
    int pattern = 0;
    for (auto _ : state)
    {
        // Runs through 1 to 5 and then 0, averaging the cost of six patterns.
        s.pattern = (pattern = (pattern + 1) % 6);
        benchmark::DoNotOptimize (generateArpeggio (held, s));
    }
}
BENCHMARK (BM_ArpPreview64Held32Bars)->Unit (benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
