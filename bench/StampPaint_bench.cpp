// The Stamp tool's ghost and palette painted over a sketch of 10,000 notes, the mouse over the
// grid: together within 4 ms a frame.

#include "pianoroll/PianoRollEditor.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    void StampGhostAndPalette (benchmark::State& state)
    {
        juce::ScopedJuceInitialiser_GUI gui;
        NoteSequence sequence;
        for (int i = 0; i < 10000; ++i)
            sequence.addNote (36 + i % 48, (double) i * 0.25, 0.5);
        PianoRollEditor roll (sequence, nullptr);
        roll.setSize (1400, 800);
        roll.resyncFromSequence();
        roll.setTool (5);
        auto& sel = roll.getChords().selection;
        sel.family = 3;
        sel.arpOn = state.range (0) != 0;
        sel.bassOn = true;
        roll.noteStampMouse ({ 500.0f, 400.0f });
        juce::Image image (juce::Image::ARGB, 1400, 800, true);
        for (auto _ : state)
        {
            juce::Graphics g (image);
            roll.drawStampPreview (g);
            roll.drawStampPanel (g);
        }
    }
    BENCHMARK (StampGhostAndPalette)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
