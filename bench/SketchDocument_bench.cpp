#include "processor/QuillotoneAudioProcessor.h"

#include <benchmark/benchmark.h>

// Saving and loading a whole sketch of 20,000 notes with pitch and expression curves: what a host's
// project save and project load cost with a large sketch. The first save renders and hashes the
// notes clip; later saves of unchanged notes reuse the digest, so both cases are measured.

namespace
{
    void fill (QuillotoneAudioProcessor& p, int count)
    {
        NoteSequence::NoteList notes ((size_t)count);
        for (int i = 0; i < count; ++i)
        {
            auto& n = notes[(size_t)i];
            n.noteNumber = 36 + i % 60;
            n.startBeat = i * 0.25;
            n.lengthBeats = 0.5;
            n.pitchPoints = {PitchPoint{0.0, 0.0}, PitchPoint{0.3, 0.75}, PitchPoint{0.6, -0.5}, PitchPoint{1.0, 1.0}};
            n.pressurePoints = {PitchPoint{0.0, 1.0}, PitchPoint{0.5, 0.5}, PitchPoint{1.0, 0.75}};
            n.slidePoints = {PitchPoint{0.0, 0.5}, PitchPoint{1.0, 0.25}};
            n.panPoints = {PitchPoint{0.0, 0.5}, PitchPoint{1.0, 0.5}};
        }
        p.getLiveSequence().setNotesRenumbered (notes);
    }

    struct Sketch
    {
        Sketch()
        {
            fill (processor, 20000);
            processor.getStateInformation (state);
        }
        juce::ScopedJuceInitialiser_GUI messages;
        QuillotoneAudioProcessor processor;
        juce::MemoryBlock state;
    };

    Sketch& sketch()
    {
        static Sketch s;
        return s;
    }

    void BM_SaveChangedSketch (benchmark::State& st)
    {
        auto& s = sketch();
        for (auto _ : st)
        {
            // A one-note edit makes the digest stale, as after any edit.
            st.PauseTiming();
            auto notes = s.processor.getLiveSequence().getNotes();
            s.processor.getLiveSequence().moveNote (notes.front().id, 40 + (int)(st.iterations() % 20), 0.0);
            st.ResumeTiming();
            juce::MemoryBlock block;
            s.processor.getStateInformation (block);
            benchmark::DoNotOptimize (block.getData());
        }
        st.counters["bytes"] = (double)s.state.getSize();
    }
    BENCHMARK (BM_SaveChangedSketch)->Unit (benchmark::kMillisecond);

    void BM_SaveUnchangedSketch (benchmark::State& st)
    {
        auto& s = sketch();
        juce::MemoryBlock block;
        s.processor.getStateInformation (block);
        for (auto _ : st)
        {
            s.processor.getStateInformation (block);
            benchmark::DoNotOptimize (block.getData());
        }
    }
    BENCHMARK (BM_SaveUnchangedSketch)->Unit (benchmark::kMillisecond);

    void BM_LoadSketch (benchmark::State& st)
    {
        auto& s = sketch();
        QuillotoneAudioProcessor target;
        for (auto _ : st)
        {
            target.setStateInformation (s.state.getData(), (int)s.state.getSize());
            juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
        }
        st.counters["notes"] = (double)target.getLiveSequence().getNoteCount();
    }
    BENCHMARK (BM_LoadSketch)->Unit (benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
