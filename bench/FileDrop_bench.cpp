// Files dropped on the roll: a 10,000-note MIDI file read and inserted (one undo step), aiming
// within 50 ms; and one drag move of a preview, aiming within a frame (16 ms).

#include "export/MidiFileExport.h"
#include "pianoroll/PianoRollEditor.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    // Times a generated MIDI file being dropped on a piano roll and being dragged across it. Both
    // benchmarks write the file to the temp directory, pass its path to a roll over a new
    // sequence, and delete it at the end. The drop case empties the roll before each drop, outside
    // the timed part; the drag case enters once, times only the moves, then exits. The main
    // function holds the JUCE initialiser, which the rolls need for as long as the benchmarks run.
    juce::File writeTenThousand()
    {
        std::vector<NoteData> notes;
        for (int i = 0; i < 10000; ++i)
        {
            NoteData n;
            // Pitches climb from 48 to 83 and start over; with a quarter beat each, the 10,000
            // notes lie end to end over 2500 beats.
            n.noteNumber = 48 + i % 36;
            n.startBeat = i * 0.25;
            n.lengthBeats = 0.25;
            notes.push_back (n);
        }
        MidiExportOptions o;
        o.layout = (int) MidiExportLayout::notesOnly;
        const auto bytes = midiFileToBytes (buildExportMidiFile (notes, o));
        auto f = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("quillotone-drop-bench.mid");
        f.replaceWithData (bytes.getData(), bytes.getSize());
        return f;
    }

    void BM_DropTenThousandNoteMidi (benchmark::State& state)
    {
        const auto file = writeTenThousand();
        NoteSequence sequence;
        PianoRollEditor roll (sequence, nullptr);
        roll.setSize (1200, 600);
        for (auto _ : state)
        {
            // Clearing the previous drop's notes is not part of the measurement, but without it
            // the sequence would grow with each iteration.
            state.PauseTiming();
            sequence.setNotesRenumbered ({});
            roll.resyncFromSequence();
            state.ResumeTiming();
            roll.filesDropped ({ file.getFullPathName() }, 300, 300);
        }
        // The last drop is not cleared, so this shows how many notes it really inserted.
        state.counters["notes"] = (double) sequence.getNoteCount();
        file.deleteFile();
    }

    void BM_DragMoveWithPreview (benchmark::State& state)
    {
        const auto file = writeTenThousand();
        NoteSequence sequence;
        PianoRollEditor roll (sequence, nullptr);
        roll.setSize (1200, 600);
        const juce::StringArray paths { file.getFullPathName() };
        roll.fileDragEnter (paths, 300, 300);
        int x = 300;
        for (auto _ : state)
        {
            // Steps 7 pixels from 300 up to 902, then jumps back, so no two moves in a row have
            // the same position.
            x = x >= 900 ? 300 : x + 7;
            roll.fileDragMove (paths, x, 320);
        }
        roll.fileDragExit (paths);
        file.deleteFile();
    }
} // namespace

BENCHMARK (BM_DropTenThousandNoteMidi)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_DragMoveWithPreview)->Unit (benchmark::kMicrosecond);

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
