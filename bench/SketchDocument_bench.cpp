#include "processor/QuillotoneAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

// Saving and loading a whole sketch of 1,000, 20,000 and 100,000 notes with pitch and expression
// curves: what a host's project save, an autosave and a project load cost. Targets at 20,000 notes
// on one core: first save 60 ms at most, a save with nothing changed 10 ms, a load 150 ms; every case
// linear in the note count. The first save encodes every note and renders and hashes the notes clip
// (sketches up to 20,000 notes carry its digest); later saves reuse the text of unchanged notes.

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
        explicit Sketch (int count)
        {
            fill (processor, count);
            processor.getStateInformation (state);
        }
        QuillotoneAudioProcessor processor;
        juce::MemoryBlock state;
    };

    // The processors go before main returns: at exit the program-wide instance registry they leave
    // on destruction is already gone.
    std::map<int, std::unique_ptr<Sketch>>& sketches()
    {
        static std::map<int, std::unique_ptr<Sketch>> made;
        return made;
    }

    Sketch& sketch (int count)
    {
        static juce::ScopedJuceInitialiser_GUI messages;
        auto& s = sketches()[count];
        if (s == nullptr)
            s = std::make_unique<Sketch> (count);
        return *s;
    }

    void forgetEncodings (QuillotoneAudioProcessor& p)
    {
        auto& d = p.getSketchDocument();
        d.documentText.clear();
        d.clipText.clear();
        const std::lock_guard<std::mutex> l (d.digestLock);
        d.digestCache = {};
    }

    void BM_FirstSaveSketch (benchmark::State& st)
    {
        auto& s = sketch ((int)st.range (0));
        for (auto _ : st)
        {
            st.PauseTiming();
            forgetEncodings (s.processor);
            st.ResumeTiming();
            juce::MemoryBlock block;
            s.processor.getStateInformation (block);
            benchmark::DoNotOptimize (block.getData());
        }
        st.counters["bytes"] = (double)s.state.getSize();
        st.SetItemsProcessed (st.iterations() * st.range (0));
    }
    BENCHMARK (BM_FirstSaveSketch)->Arg (1000)->Arg (20000)->Arg (100000)->Unit (benchmark::kMillisecond);

    void BM_SaveChangedSketch (benchmark::State& st)
    {
        auto& s = sketch ((int)st.range (0));
        for (auto _ : st)
        {
            // A one-note edit makes the digest stale and replaces one run of notes, as after any edit.
            st.PauseTiming();
            const auto id = s.processor.getLiveSequence().getSharedNotes().front().id;
            s.processor.getLiveSequence().moveNote (id, 40 + (int)(st.iterations() % 20), 0.0);
            st.ResumeTiming();
            juce::MemoryBlock block;
            s.processor.getStateInformation (block);
            benchmark::DoNotOptimize (block.getData());
        }
        st.SetItemsProcessed (st.iterations() * st.range (0));
    }
    BENCHMARK (BM_SaveChangedSketch)->Arg (1000)->Arg (20000)->Arg (100000)->Unit (benchmark::kMillisecond);

    void BM_SaveUnchangedSketch (benchmark::State& st)
    {
        auto& s = sketch ((int)st.range (0));
        juce::MemoryBlock block;
        s.processor.getStateInformation (block);
        for (auto _ : st)
        {
            s.processor.getStateInformation (block);
            benchmark::DoNotOptimize (block.getData());
        }
        st.SetItemsProcessed (st.iterations() * st.range (0));
    }
    BENCHMARK (BM_SaveUnchangedSketch)->Arg (1000)->Arg (20000)->Arg (100000)->Unit (benchmark::kMillisecond);

    // The message thread's share of an autosave: the snapshot the background encoding starts from.
    void BM_SnapshotSketch (benchmark::State& st)
    {
        auto& s = sketch ((int)st.range (0));
        for (auto _ : st)
            benchmark::DoNotOptimize (s.processor.takeSketchSnapshot());
        st.SetItemsProcessed (st.iterations() * st.range (0));
    }
    BENCHMARK (BM_SnapshotSketch)->Arg (1000)->Arg (20000)->Arg (100000)->Unit (benchmark::kMillisecond);

    void BM_LoadSketch (benchmark::State& st)
    {
        auto& s = sketch ((int)st.range (0));
        QuillotoneAudioProcessor target;
        for (auto _ : st)
        {
            target.setStateInformation (s.state.getData(), (int)s.state.getSize());
            juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
        }
        st.counters["notes"] = (double)target.getLiveSequence().getNoteCount();
        st.SetItemsProcessed (st.iterations() * st.range (0));
    }
    BENCHMARK (BM_LoadSketch)->Arg (1000)->Arg (20000)->Arg (100000)->Unit (benchmark::kMillisecond);
} // namespace

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    sketches().clear();
    return 0;
}
