// The roll's editing keys on 10,000 notes (Ctrl+A, Right, Delete, Ctrl+Z), each well within one
// 60 Hz frame: key handling, model edits, one publish and the roll's copy, without painting.

#include "pianoroll/PianoRollEditor.h"
#include "settings/ToolCatalog.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace
{
struct KeysRig
{
    juce::ScopedJuceInitialiser_GUI gui;
    NoteSequence sequence;
    std::unique_ptr<PianoRollEditor> roll;

    KeysRig()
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
    }

    bool press (const juce::KeyPress& k) { return roll->keyPressed (k); }
};

const juce::KeyPress ctrlA ('A', juce::ModifierKeys::ctrlModifier, 1);
const juce::KeyPress ctrlZ ('Z', juce::ModifierKeys::ctrlModifier, 26);
const juce::KeyPress right (juce::KeyPress::rightKey);
const juce::KeyPress del (juce::KeyPress::deleteKey);

void BM_SelectAll (benchmark::State& state)
{
    KeysRig rig;
    for (auto _ : state)
        benchmark::DoNotOptimize (rig.press (ctrlA));
}

void BM_NudgeAllRight (benchmark::State& state)
{
    KeysRig rig;
    rig.press (ctrlA);
    for (auto _ : state)
        benchmark::DoNotOptimize (rig.press (right));
}

// Delete every note, then undo it: the pair is measured, as neither can repeat alone.
void BM_DeleteAllThenUndo (benchmark::State& state)
{
    KeysRig rig;
    for (auto _ : state)
    {
        rig.press (ctrlA);
        benchmark::DoNotOptimize (rig.press (del));
        benchmark::DoNotOptimize (rig.press (ctrlZ));
    }
}
} // namespace

BENCHMARK (BM_SelectAll)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_NudgeAllRight)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_DeleteAllThenUndo)->Unit (benchmark::kMillisecond);
BENCHMARK_MAIN();
