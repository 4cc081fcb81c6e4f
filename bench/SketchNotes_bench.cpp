/*
 * Builds synthetic notes outside the timed loops, then times one route per benchmark: notes to
 * XML, XML back to notes, or notes to a SHA-256 digest. The tree and text routes start from the
 * same makeNotes list, so their figures can be compared directly. The text encoders append to a
 * string the benchmark owns, and the cached route goes through a NotesTextCache::Pass as well.
 * Items processed are iterations times notes, so the reported rate is notes per second.
 */
#include "model/NoteSequence.h"
#include "sketch/CCLaneXml.h"
#include "sketch/NoteText.h"
#include "sketch/NotesTextCache.h"
#include "sketch/SequenceStatesXml.h"
#include "sketch/SketchText.h"
#include "sketch/XmlTextReader.h"

#include <benchmark/benchmark.h>
#include <vector>

// The notes section on its own at 1,000, 20,000 and 100,000 curved notes: the element tree and its
// reader (what clips, patterns read from older paths and the fallback reader still use), the text
// encoding every save uses, the run cache's reuse, and the notes clip digest.

namespace
{
    // The list depends on count alone, so every run encodes the same data. Note 61 gets pitch 36 +
    // 1 = 37 and spans beats 15.25 to 15.75, overlapping the next note by a quarter beat. Ids keep
    // their default.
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

    void counts (benchmark::internal::Benchmark* b)
    {
        b->Arg (1000)->Arg (20000)->Arg (100000)->Unit (benchmark::kMillisecond);
    }
} // namespace

// The returned tree is a temporary that dies at the end of the statement, so the timing covers its
// destruction as well as its construction.
static void BM_WriteNotesSectionTree (benchmark::State& state)
{
    const auto notes = makeNotes (static_cast<int> (state.range (0)));
    for (auto _ : state)
        benchmark::DoNotOptimize (quillotone::notesSectionToXml (notes));
    state.SetItemsProcessed (state.iterations() * state.range (0));
}
BENCHMARK (BM_WriteNotesSectionTree)->Apply (counts);

static void BM_WriteNotesSectionText (benchmark::State& state)
{
    const auto notes = makeNotes (static_cast<int> (state.range (0)));
    std::string text;
    for (auto _ : state)
    {
        // The string is reused between iterations and must be emptied first, or the next section
        // would be appended to the last one.
        text.clear();
        quillotone::xmltext::ElementWriter writer (text);
        quillotone::writeNotesSectionText (notes, writer);
        benchmark::DoNotOptimize (text.data());
    }
    // Every iteration writes the same notes, so the final length is the size of one section, not a
    // total.
    state.counters["bytes"] = (double)text.size();
    state.SetItemsProcessed (state.iterations() * state.range (0));
}
BENCHMARK (BM_WriteNotesSectionText)->Apply (counts);

// A save after a one-note edit: every run but one is copied from the cache.
static void BM_WriteEditedNotesSectionCached (benchmark::State& state)
{
    NoteSequence sequence;
    // moveNote finds its note by id, and makeNotes sets none, so the notes are renumbered on the
    // way in.
    sequence.setNotesRenumbered (makeNotes (static_cast<int> (state.range (0))));
    // Lives across iterations so that later passes can reuse runs; the first iteration starts with
    // it empty and has to encode everything.
    quillotone::NotesTextCache cache;
    std::string text;
    int step = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        const auto notes = sequence.getSharedNotes();
        // The pitch steps through 41 to 59 and then 40, so successive edits never repeat a pitch.
        // Passing the note's own start beat leaves its position alone.
        sequence.moveNote (notes[notes.size() / 2].id, 40 + (++step % 20), notes[notes.size() / 2].startBeat);
        // Taken after the move, so the timed pass writes the edited list and not the one read
        // above.
        const auto edited = sequence.getSharedNotes();
        state.ResumeTiming();
        text.clear();
        quillotone::xmltext::ElementWriter writer (text);
        quillotone::NotesTextCache::Pass pass (cache);
        pass.writeSection (edited, writer);
        benchmark::DoNotOptimize (text.data());
    }
    state.SetItemsProcessed (state.iterations() * state.range (0));
}
BENCHMARK (BM_WriteEditedNotesSectionCached)->Apply (counts);

static void BM_ReadNotesSection (benchmark::State& state)
{
    const auto section = quillotone::notesSectionToXml (makeNotes (static_cast<int> (state.range (0))));
    for (auto _ : state)
        benchmark::DoNotOptimize (quillotone::notesFromSection (*section));
    state.SetItemsProcessed (state.iterations() * state.range (0));
}
BENCHMARK (BM_ReadNotesSection)->Apply (counts);

// What a load does with the notes section instead: read straight from the document's text.
static void BM_ReadNotesSectionText (benchmark::State& state)
{
    const auto notes = makeNotes (static_cast<int> (state.range (0)));
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Quillotone>";
    // The writer starts on a string that already holds the declaration and the opening root tag,
    // so the section lands inside the root; the closing tag can be added only after it.
    quillotone::xmltext::ElementWriter writer (text);
    quillotone::writeNotesSectionText (notes, writer);
    text += "</Quillotone>";
    for (auto _ : state)
        benchmark::DoNotOptimize (quillotone::xmltext::readRootNotesSection (text.data(), text.size()));
    state.SetItemsProcessed (state.iterations() * state.range (0));
}
BENCHMARK (BM_ReadNotesSectionText)->Apply (counts);

static void BM_NotesClipDigestTree (benchmark::State& state)
{
    const auto notes = makeNotes (static_cast<int> (state.range (0)));
    const quillotone::NotesClipInfo info;
    for (auto _ : state)
        benchmark::DoNotOptimize (quillotone::sha256Hex (quillotone::writeNotesClip (notes, info)));
    state.SetItemsProcessed (state.iterations() * state.range (0));
}
BENCHMARK (BM_NotesClipDigestTree)->Arg (1000)->Arg (20000)->Unit (benchmark::kMillisecond);

static void BM_NotesClipDigestText (benchmark::State& state)
{
    const SharedNoteList notes (makeNotes (static_cast<int> (state.range (0))));
    const quillotone::NotesClipInfo info;
    for (auto _ : state)
    {
        // A new cache for each iteration keeps the digest cold: no run encoded earlier can be
        // reused.
        quillotone::NotesTextCache cache;
        std::string clip;
        {
            // The inner scope ends the pass before the finished clip is hashed.
            quillotone::NotesTextCache::Pass pass (cache);
            quillotone::writeNotesClipText (notes, info, pass, clip);
        }
        benchmark::DoNotOptimize (quillotone::sha256Hex (clip.data(), clip.size()));
    }
    state.SetItemsProcessed (state.iterations() * state.range (0));
}
BENCHMARK (BM_NotesClipDigestText)->Arg (1000)->Arg (20000)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
