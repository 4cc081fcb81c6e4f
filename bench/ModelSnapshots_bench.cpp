#include "model/NoteSequence.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <thread>
#include <vector>

// Publishing copies the whole note list on the message thread; acquiring a snapshot on the audio
// thread must stay a few atomic operations, whatever the number of notes.

namespace
{
    std::vector<NoteData> makeNotes (int count)
    {
        std::vector<NoteData> notes (static_cast<std::size_t> (count));
        for (int i = 0; i < count; ++i)
        {
            auto& n = notes[static_cast<std::size_t> (i)];
            n.id = i + 1;
            n.noteNumber = 36 + i % 60;
            n.startBeat = i * 0.25;
            n.lengthBeats = 0.5;
            n.pitchPoints = {PitchPoint{0.0, 0.0}, PitchPoint{1.0, 1.0}};
            n.pressurePoints = {PitchPoint{0.0, 1.0}, PitchPoint{1.0, 1.0}};
            n.slidePoints = {PitchPoint{0.0, 0.5}, PitchPoint{1.0, 0.5}};
            n.panPoints = {PitchPoint{0.0, 0.5}, PitchPoint{1.0, 0.5}};
        }
        return notes;
    }
} // namespace

// One publication of the whole list (the model's copy into a new snapshot, retire and reclaim).
static void BM_PublishNotes (benchmark::State& state)
{
    NoteSequence seq;
    seq.setNotes (makeNotes (static_cast<int> (state.range (0))));
    for (auto _ : state)
    {
        std::lock_guard<std::mutex> lock (seq.mutex);
        seq.publishNotes();
    }
    state.SetItemsProcessed (state.iterations() * state.range (0));
}
BENCHMARK (BM_PublishNotes)->Arg (1000)->Arg (10000)->Unit (benchmark::kMicrosecond);

// Replacing the notes through the locked whole-list operation, as the sketch loader does.
static void BM_SetNotes (benchmark::State& state)
{
    NoteSequence seq;
    const auto notes = makeNotes (static_cast<int> (state.range (0)));
    for (auto _ : state)
        seq.setNotes (notes);
}
BENCHMARK (BM_SetNotes)->Arg (10000)->Unit (benchmark::kMicrosecond);

// What the audio thread does per block: acquire, look at the notes, release.
static void BM_AcquireNotesSnapshot (benchmark::State& state)
{
    NoteSequence seq;
    seq.setNotes (makeNotes (static_cast<int> (state.range (0))));
    for (auto _ : state)
    {
        auto guard = seq.acquireNotesSnapshot();
        benchmark::DoNotOptimize (guard.notesToPlay().size());
        guard.release();
    }
}
BENCHMARK (BM_AcquireNotesSnapshot)->Arg (0)->Arg (100)->Arg (10000)->Arg (100000);

static void BM_AcquireCCLanesSnapshot (benchmark::State& state)
{
    NoteSequence seq;
    std::vector<CCAutomationLane> lanes (static_cast<std::size_t> (state.range (0)));
    for (std::size_t i = 0; i < lanes.size(); ++i)
        lanes[i].id = static_cast<int> (i) + 1;
    seq.setCCLanes (std::move (lanes));
    for (auto _ : state)
    {
        auto guard = seq.acquireCCLanesSnapshot();
        benchmark::DoNotOptimize (guard.lanes().size());
        guard.release();
    }
}
BENCHMARK (BM_AcquireCCLanesSnapshot)->Arg (0)->Arg (1000);

// Acquiring while another thread keeps publishing 10,000 notes: the reader never waits for the
// publisher, so this stays close to the uncontended time.
static void BM_AcquireWhilePublishing (benchmark::State& state)
{
    NoteSequence seq;
    seq.setNotes (makeNotes (10000));
    std::atomic<bool> stop{false};
    std::thread publisher (
        [&]
        {
            while (!stop.load())
            {
                std::lock_guard<std::mutex> lock (seq.mutex);
                seq.publishNotes();
            }
        });
    for (auto _ : state)
    {
        auto guard = seq.acquireNotesSnapshot();
        benchmark::DoNotOptimize (guard.version());
        guard.release();
    }
    stop = true;
    publisher.join();
}
BENCHMARK (BM_AcquireWhilePublishing);

BENCHMARK_MAIN();
