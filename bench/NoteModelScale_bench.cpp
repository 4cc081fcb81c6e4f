#include "model/NoteSequence.h"
#include "processor/QuillotoneAudioProcessor.h"

#include <benchmark/benchmark.h>
#include <unordered_set>

// The note model at the size of a long recorded MPE take: every note carries 16 pitch and 16
// pressure points. An undoable edit, the memory of the undo history and the audio block after an
// edit must cost what changed, not the size of the sketch.

namespace
{
    std::vector<PitchPoint> curve (double base, double step)
    {
        std::vector<PitchPoint> points;
        for (int k = 0; k < 16; ++k)
            points.push_back (PitchPoint{k / 15.0, base + step * (k % 4)});
        return points;
    }

    std::vector<NoteData> recordedTake (int count)
    {
        std::vector<NoteData> notes ((std::size_t)count);
        for (int i = 0; i < count; ++i)
        {
            auto& n = notes[(std::size_t)i];
            n.id = i + 1;
            n.noteNumber = 40 + i % 40;
            n.startBeat = i * 0.125;
            n.lengthBeats = 0.25;
            n.pitchPoints = curve (0.0, 0.1);
            n.pressurePoints = curve (0.5, 0.1);
            n.slidePoints = {PitchPoint{0.0, 0.5}, PitchPoint{1.0, 0.5}};
            n.panPoints = {PitchPoint{0.0, 0.5}, PitchPoint{1.0, 0.5}};
            n.pressureEdited = true;
        }
        return notes;
    }

    // One gesture: push undo, change one note, publish (the edit publishes).
    void undoableEdit (NoteSequence& seq, int id, int k)
    {
        seq.pushUndoState();
        seq.setVelocity (id, 1 + k % 127);
    }
} // namespace

static void BM_UndoableSingleNoteEdit (benchmark::State& state)
{
    const int count = (int)state.range (0);
    NoteSequence seq;
    seq.setNotes (recordedTake (count));
    int k = 0;
    for (auto _ : state)
    {
        undoableEdit (seq, 1 + (k * 7919) % count, k);
        ++k;
    }
}
BENCHMARK (BM_UndoableSingleNoteEdit)->Arg (1000)->Arg (20000)->Arg (100000)->Unit (benchmark::kMicrosecond);

// Bytes the model holds for its notes after 100 undoable single-note edits, against the live notes'
// own bytes (a list that shares nothing with anything).
static void BM_MemoryAfterUndoableEdits (benchmark::State& state)
{
    const int count = (int)state.range (0);
    double ratio = 0.0, total = 0.0, live = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        NoteSequence seq;
        seq.setNotes (recordedTake (count));
        state.ResumeTiming();
        for (int k = 0; k < NoteSequence::kMaxUndoSteps; ++k)
            undoableEdit (seq, 1 + (k * 7919) % count, k);
        state.PauseTiming();
        {
            NoteSequence alone;
            alone.setNotes (seq.getNotes());
            std::lock_guard<std::mutex> lock (alone.mutex);
            std::unordered_set<const void*> counted;
            live = (double)alone.notes.view().countBytes (counted);
        }
        total = (double)seq.noteMemoryBytes();
        ratio = total / live;
        state.ResumeTiming();
    }
    state.counters["live_bytes"] = live;
    state.counters["model_bytes"] = total;
    state.counters["model_over_live"] = ratio;
}
BENCHMARK (BM_MemoryAfterUndoableEdits)->Arg (1000)->Arg (20000)->Arg (100000)->Iterations (1)->Unit (benchmark::kMillisecond);

// The audio thread's hold on the newest notes, at any note count.
static void BM_AcquireSnapshotAtScale (benchmark::State& state)
{
    NoteSequence seq;
    seq.setNotes (recordedTake ((int)state.range (0)));
    for (auto _ : state)
    {
        auto guard = seq.acquireNotesSnapshot();
        benchmark::DoNotOptimize (guard.notesToPlay().size());
        guard.release();
    }
}
BENCHMARK (BM_AcquireSnapshotAtScale)->Arg (1000)->Arg (20000)->Arg (100000);

// The audio thread swapping in a prepared played list, at any note count.
static void BM_AcquirePlayedListAtScale (benchmark::State& state)
{
    NoteSequence seq;
    seq.setNotes (recordedTake ((int)state.range (0)));
    quillotone::PlayedNotesExchange exchange;
    int k = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        seq.setVelocity (1 + k++ % (int)state.range (0), 1 + k % 127);
        exchange.prepare (seq);
        state.ResumeTiming();
        benchmark::DoNotOptimize (exchange.acquire().notes.size());
    }
}
BENCHMARK (BM_AcquirePlayedListAtScale)->Arg (1000)->Arg (20000)->Arg (100000)->Iterations (2000);

// Preparing the played list off the audio thread after one edit (what the message thread pays).
static void BM_PreparePlayedListAfterEdit (benchmark::State& state)
{
    const int count = (int)state.range (0);
    NoteSequence seq;
    seq.setNotes (recordedTake (count));
    quillotone::PlayedNotesExchange exchange;
    // Both lists built once before timing, as a running processor has them.
    for (int warm = 0; warm < 2; ++warm)
    {
        seq.setVelocity (1, 50 + warm);
        exchange.prepare (seq);
        exchange.acquire();
    }
    int k = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        seq.setVelocity (1 + (k * 7919) % count, 1 + k % 127);
        ++k;
        state.ResumeTiming();
        exchange.prepare (seq);
        state.PauseTiming();
        exchange.acquire();
        state.ResumeTiming();
    }
}
BENCHMARK (BM_PreparePlayedListAfterEdit)->Arg (1000)->Arg (20000)->Arg (100000)->Iterations (500)->Unit (benchmark::kMicrosecond);

// The processor's audio block with a sketch of recorded notes, 512 samples at 48 kHz: an unchanged
// block, and the first block after an undoable edit whose played list the message thread prepared.
// rt_budget_pct is the block's share of its real-time budget; the two must stay within 1 % of it.
namespace
{
    void audioBlockWithNotes (benchmark::State& state, bool editEveryBlock)
    {
        constexpr int samples = 512;
        constexpr double rate = 48000.0;
        const int count = (int)state.range (0);
        QuillotoneAudioProcessor processor;
        processor.prepareToPlay (rate, samples);
        juce::AudioBuffer<float> buffer (2, samples);
        juce::MidiBuffer midi;
        midi.ensureSize (65536);
        auto& seq = processor.getLiveSequence();
        seq.setNotes (recordedTake (count));
        processor.startInternalTransport();
        // Both played lists built once before timing, as in a processor that has been running.
        for (int warm = 0; warm < 2; ++warm)
        {
            seq.setVelocity (1, 50 + warm);
            processor.prepareNotePlayback();
            midi.clear();
            processor.processBlock (buffer, midi);
        }
        int k = 0;
        for (auto _ : state)
        {
            if (editEveryBlock)
            {
                state.PauseTiming();
                undoableEdit (seq, 1 + (k * 7919) % count, k);
                processor.prepareNotePlayback();
                state.ResumeTiming();
            }
            ++k;
            // Keep the transport inside the first notes so both variants play the same material.
            if (k % 64 == 0)
            {
                state.PauseTiming();
                processor.setInternalPosition (0.0);
                state.ResumeTiming();
            }
            midi.clear();
            processor.processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
        state.counters["rt_budget_pct"] = benchmark::Counter ((double)state.iterations() * (samples / rate) / 100.0,
                                                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
} // namespace

static void BM_AudioBlockUnchanged (benchmark::State& state)
{
    audioBlockWithNotes (state, false);
}
static void BM_AudioBlockFirstAfterEdit (benchmark::State& state)
{
    audioBlockWithNotes (state, true);
}
BENCHMARK (BM_AudioBlockUnchanged)->Arg (1000)->Arg (20000)->Iterations (3000)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_AudioBlockFirstAfterEdit)->Arg (1000)->Arg (20000)->Iterations (3000)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
