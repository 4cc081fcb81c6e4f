// The theme's note design reaching 10,000 notes that follow it: one model batch (one published
// snapshot), aiming well under 50 ms. Removing 2,000 stacked duplicates from a 20,000-note sketch,
// below 20 ms.

#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/menus/NoteDesign.h"
#include "pianoroll/menus/NoteEdits.h"
#include "pianoroll/menus/NoteMenu.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    void BM_ApplyThemeNoteDesign10k (benchmark::State& state)
    {
        // Declared before the editor that refers to it, so it is destroyed after it.
        NoteSequence sequence;
        NoteSequence::NoteList notes;
        for (int i = 0; i < 10000; ++i)
        {
            NoteData n;
            n.noteNumber = 48 + i % 36;
            n.startBeat = i * 0.25;
            n.lengthBeats = 0.25;
            n.designDefault = true; // every note follows the theme
            notes.push_back (n);
        }
        sequence.setNotesRenumbered (notes);
        PianoRollEditor roll (sequence, nullptr);
        auto target = quillotone::menus::menuTargetOf (roll);
        quillotone::design::ThemeDesign a, b;
        // The two designs differ in colours and in stop count, so switching between them gives the
        // notes a real change.
        a.stops = {{0.0f, 0xFF22C55E}, {1.0f, 0xFF16A34A}};
        b.stops = {{0.0f, 0xFFEF4444}, {0.5f, 0xFFF59E0B}, {1.0f, 0xFF3B82F6}};
        bool flip = false;
        std::uint64_t publishes = 0;
        for (auto _ : state)
        {
            // The version's growth across the call is added up; divided by the iterations, a
            // result of 1 means one publish per call.
            const auto before = sequence.getVersion();
            // flip starts false, so b goes first and then a. Applying the same design twice
            // running could leave nothing to change.
            quillotone::design::applyThemeNoteDesign (target, flip ? a : b, 0, 0);
            publishes += sequence.getVersion() - before;
            flip = !flip;
        }
        state.counters["publishes_per_call"] = (double) publishes / (double) state.iterations();
    }

    void BM_RemoveDuplicates20k (benchmark::State& state)
    {
        NoteSequence::NoteList notes;
        for (int i = 0; i < 18000; ++i)
        {
            NoteData n;
            n.noteNumber = 36 + (i * 7) % 60;
            // Six notes share a start, and their pitch steps of 7 modulo 60 keep them on different
            // rows. So the only notes equal in pitch and start are the copies added below: 18,000
            // / 9 = 2,000.
            n.startBeat = (i / 6) * 0.25;
            n.lengthBeats = 0.25;
            notes.push_back (n);
            if (i % 9 == 0) // 2,000 copies laid on their originals
                notes.push_back (n);
        }
        NoteSequence sequence;
        PianoRollEditor roll (sequence, nullptr);
        auto target = quillotone::menus::menuTargetOf (roll);
        int removed = 0;
        for (auto _ : state)
        {
            state.PauseTiming();
            // The previous pass removed the copies, so the full list is put back and the roll
            // brought in step with it, both outside the timing.
            sequence.setNotesRenumbered (notes);
            roll.resyncFromSequence();
            state.ResumeTiming();
            removed = quillotone::edits::removeDuplicateNotes (target, {});
        }
        // Holds the last pass's result, not a sum over passes.
        state.counters["removed"] = removed;
    }
} // namespace

BENCHMARK (BM_ApplyThemeNoteDesign10k)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_RemoveDuplicates20k)->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    // JUCE must be up before a benchmark builds an editor and stay up until the last one is gone,
    // hence a main of its own with this object at its top.
    juce::ScopedJuceInitialiser_GUI gui;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
