// The Stamp tool's ghost and palette painted over a sketch of 10,000 notes, the mouse over the
// grid: together within 4 ms a frame. The chord a click would build on a hovered note, painted
// over the same sketch: within 2 ms a frame.

#include "pianoroll/PianoRollEditor.h"

#include <benchmark/benchmark.h>
#include <algorithm>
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

    // Arg 0 a flat note, 1 a bent note (its outline follows the curve).
    void StampHoverOnANote (benchmark::State& state)
    {
        juce::ScopedJuceInitialiser_GUI gui;
        NoteSequence sequence;
        for (int i = 0; i < 10000; ++i)
            sequence.addNote (36 + i % 48, (double) i * 0.25, 0.5);
        PianoRollEditor roll (sequence, nullptr);
        roll.setSize (1400, 800);
        roll.resyncFromSequence();
        roll.setTool (5);
        roll.getChords().selection.family = 3; // 7ths: three tones around the note
        auto& view = roll.getView();
        // A long note of its own under the mouse, in the middle of the view.
        const double beat = view.xToBeat (600.0f);
        const int pitch = std::clamp (view.yToNoteNumber (400.0f), 0, 127);
        const int id = sequence.addNote (pitch, beat - 1.0, 4.0);
        if (state.range (0) != 0)
            sequence.setPitchPoints (id, { { 0.0, 0.0 }, { 0.5, 1.0 }, { 1.0, -0.5 } });
        roll.resyncFromSequence();
        roll.noteStampMouse ({ 600.0f, view.pitchToY (pitch) + view.getRowHeight() * 0.5f });
        juce::Image image (juce::Image::ARGB, 1400, 800, true);
        bool drew = false;
        for (auto _ : state)
        {
            juce::Graphics g (image);
            drew = roll.drawChordBuildHover (g);
        }
        if (!drew)
            state.SkipWithError ("the hover drew nothing");
    }
    BENCHMARK (StampHoverOnANote)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
