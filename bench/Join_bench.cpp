#include "model/NoteSequence.h"
#include "pianoroll/core/DialogOriginals.h"
#include "pianoroll/core/NoteJoin.h"

#include <benchmark/benchmark.h>

#include <vector>

// A Smart join of a long chord run (64 chords of six tones) and the Join Settings preview of the
// same (the kept notes put back, then joined again) run on one key press or one chip click.
// Targets: the join within 10 ms, the preview within 16 ms.

namespace
{
    using namespace quillotone;

    std::vector<int> chordRun (NoteSequence& sequence)
    {
        std::vector<int> ids;
        static constexpr int shape[] = { 0, 4, 7, 11, 14, 17 };
        for (int c = 0; c < 64; ++c)
            for (int v = 0; v < 6; ++v)
                ids.push_back (sequence.addNote (40 + (c * 5) % 12 + shape[v], c * 1.0, 1.0));
        return ids;
    }
} // namespace

static void BM_SmartJoinOf64ChordsOfSix (benchmark::State& state)
{
    NoteSequence sequence;
    const auto ids = chordRun (sequence);
    std::vector<NoteData> kept;
    for (int id : ids)
        kept.push_back (*sequence.findNote (id));
    JoinSettings settings;
    for (auto _ : state)
    {
        state.PauseTiming();
        NoteSequence fresh;
        for (const auto& n : kept)
            fresh.addNote (n.noteNumber, n.startBeat, n.lengthBeats);
        const auto freshIds = [&fresh] { std::vector<int> out; for (const auto& n : fresh.getNotes()) out.push_back (n.id); return out; }();
        state.ResumeTiming();
        benchmark::DoNotOptimize (joinNotesBySettings (fresh, freshIds, settings));
    }
}
BENCHMARK (BM_SmartJoinOf64ChordsOfSix)->Unit (benchmark::kMillisecond);

static void BM_JoinSettingsPreviewOf64ChordsOfSix (benchmark::State& state)
{
    NoteSequence sequence;
    const auto ids = chordRun (sequence);
    std::vector<NoteData> kept;
    for (int id : ids)
        kept.push_back (*sequence.findNote (id));
    JoinSettings settings;
    settings.randomize = true;
    std::vector<int> previewIds;
    for (auto _ : state)
    {
        sequence.beginBatch();
        restoreReplaced (sequence, kept, previewIds);
        previewIds = joinNotesBySettings (sequence, ids, settings);
        sequence.endBatch();
    }
}
BENCHMARK (BM_JoinSettingsPreviewOf64ChordsOfSix)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
