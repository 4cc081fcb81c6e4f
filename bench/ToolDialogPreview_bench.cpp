// One Quantize dialog preview as the roll runs it on every change: 2,000 selected notes of a
// 20,000-note sketch restored, quantized, written by id and copied back into the roll, within
// 16 ms (a 60 Hz frame), one published snapshot each.

#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/dialogs/QuantizeDialog.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <random>

namespace
{
void BM_QuantizeDialogPreview2kOf20k (benchmark::State& state)
{
    NoteSequence sequence;
    NoteSequence::NoteList notes;
    std::mt19937 rng (5);
    std::uniform_real_distribution<double> jitter (-0.1, 0.1);
    for (int i = 0; i < 20000; ++i)
    {
        NoteData n;
        n.noteNumber = 36 + (i * 5) % 60;
        n.startBeat = std::max (0.0, i * 0.125 + jitter (rng));
        n.lengthBeats = 0.2;
        notes.push_back (n);
    }
    sequence.setNotesRenumbered (notes);
    PianoRollEditor roll (sequence, nullptr);
    roll.setSize (1400, 800);
    roll.resyncFromSequence();
    auto& selection = roll.getState().selection;
    for (size_t i = 0; i < roll.getLocalNotes().size(); i += 10)
        selection.noteIds.insert (roll.getLocalNotes()[i].id);
    roll.openQuantizeDialog();
    auto* dialog = roll.getQuantizeDialog();
    if (dialog == nullptr)
        return state.SkipWithError ("no dialog");
    auto q = dialog->settings;
    q.inferStartDivision = false;
    float strength = 0.5f;
    std::uint64_t publishes = 0;
    for (auto _ : state)
    {
        q.startStrength = (strength += 0.01f) > 1.0f ? (strength = 0.5f) : strength;
        const auto before = sequence.getVersion();
        roll.previewQuantize (q);
        publishes += sequence.getVersion() - before;
    }
    state.counters["publishes_per_preview"] = (double) publishes / (double) state.iterations();
    roll.cancelQuantizeDialog();
}
} // namespace

BENCHMARK (BM_QuantizeDialogPreview2kOf20k)->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
