#include "sketch/CCLaneXml.h"
#include "sketch/SequenceStatesXml.h"

#include <benchmark/benchmark.h>
#include <vector>

// Every save, autosave and host state request writes the whole note list and hashes its notes
// clip on the message thread; loading reads it back. These follow how that cost grows with the
// number of notes (the digest is taken for up to 20000 notes).

namespace
{
    std::vector<NoteData> makeNotes (int count)
    {
        std::vector<NoteData> notes (static_cast<std::size_t> (count));
        for (int i = 0; i < count; ++i)
        {
            auto& n = notes[static_cast<std::size_t> (i)];
            n.noteNumber = 36 + i % 60;
            n.startBeat = i * 0.25;
            n.lengthBeats = 0.5;
            n.pitchPoints = {PitchPoint{0.0, 0.0}, PitchPoint{0.5, 1.5}, PitchPoint{1.0, 1.0}};
            n.pressurePoints = {PitchPoint{0.0, 1.0}, PitchPoint{1.0, 0.75}};
            n.slidePoints = {PitchPoint{0.0, 0.5}, PitchPoint{1.0, 0.5}};
            n.panPoints = {PitchPoint{0.0, 0.5}, PitchPoint{1.0, 0.5}};
        }
        return notes;
    }
} // namespace

static void BM_WriteNotesSection (benchmark::State& state)
{
    const auto notes = makeNotes (static_cast<int> (state.range (0)));
    for (auto _ : state)
        benchmark::DoNotOptimize (quillotone::notesSectionToXml (notes));
    state.SetItemsProcessed (state.iterations() * state.range (0));
}
BENCHMARK (BM_WriteNotesSection)->Arg (1000)->Arg (20000)->Unit (benchmark::kMillisecond);

static void BM_ReadNotesSection (benchmark::State& state)
{
    const auto section = quillotone::notesSectionToXml (makeNotes (static_cast<int> (state.range (0))));
    for (auto _ : state)
        benchmark::DoNotOptimize (quillotone::notesFromSection (*section));
    state.SetItemsProcessed (state.iterations() * state.range (0));
}
BENCHMARK (BM_ReadNotesSection)->Arg (1000)->Arg (20000)->Unit (benchmark::kMillisecond);

static void BM_NotesClipDigest (benchmark::State& state)
{
    const auto notes = makeNotes (static_cast<int> (state.range (0)));
    const quillotone::NotesClipInfo info;
    for (auto _ : state)
        benchmark::DoNotOptimize (quillotone::sha256Hex (quillotone::writeNotesClip (notes, info)));
    state.SetItemsProcessed (state.iterations() * state.range (0));
}
BENCHMARK (BM_NotesClipDigest)->Arg (1000)->Arg (20000)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
