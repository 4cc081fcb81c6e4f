// Tuning snap after a drag: 500 moved notes of a 10,000-note sketch retuned to "5-Limit Major"
// with their neighbours, well within a frame (target: below 8 ms).

#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/tuning/TuningSnap.h"
#include "transforms/TuningCatalogue.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <set>

namespace
{
struct SnapRig
{
    juce::ScopedJuceInitialiser_GUI gui;
    NoteSequence sequence;
    std::unique_ptr<PianoRollEditor> roll;
    std::set<int> moved;

    SnapRig()
    {
        NoteSequence::NoteList notes;
        for (int i = 0; i < 10000; ++i)
        {
            NoteData n;
            n.noteNumber = 36 + i % 48;
            n.startBeat = 1.0 + (i / 48) * 0.5;
            n.lengthBeats = 0.5;
            notes.push_back (n);
        }
        sequence.setNotes (notes);
        roll = std::make_unique<PianoRollEditor> (sequence, nullptr);
        roll->setSize (1600, 900);
        roll->resyncFromSequence();
        const auto catalogue = quillotone::buildTuningCatalogue();
        auto& state = roll->getState();
        for (size_t i = 0; i < catalogue.size(); ++i)
            if (catalogue[i].name == "5-Limit Major")
                state.tuningId = (int) i;
        state.tuningSnapOn = true;
        roll->loadSelectedTuning();
        const auto all = sequence.getNotes();
        for (size_t i = 4000; i < 4500; ++i)
            moved.insert (all[i].id);
    }

    // The moved notes as a drag leaves them: back on plain keys, their offsets gone.
    void untune()
    {
        for (const int id : moved)
            sequence.setPitchPoints (id, {});
    }
};

void BM_SnapFiveHundredMovedNotes (benchmark::State& state)
{
    SnapRig rig;
    for (auto _ : state)
    {
        state.PauseTiming();
        rig.untune();
        state.ResumeTiming();
        quillotone::applyTuningSnapToNotes (*rig.roll, rig.moved);
    }
}
} // namespace

BENCHMARK (BM_SnapFiveHundredMovedNotes)->Unit (benchmark::kMillisecond);
BENCHMARK_MAIN();
