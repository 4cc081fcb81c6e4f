// The transport's hot paths: the display-refresh move of the playhead with its strip repaint
// (within 0.1 ms), flattening a playlist of 64 clips of 500 notes (within 5 ms), and draining 48
// recorded notes of 400 pitch points each in one tick (within 8 ms); the most simultaneous notes
// of 20,000 for the hosted synth check (within 5 ms).
#include "editor/transport/EditorTransport.h"
#include "editor/panels/HostedSynthCheck.h"
#include "pianoroll/PianoRollEditor.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "processor/midi/RecordedNoteDrain.h"
#include "processor/playlist/PlaylistFlattening.h"

#include <benchmark/benchmark.h>

namespace
{
    // A static inside a function starts JUCE on the first call, not during static initialisation,
    // and keeps it running until the program ends.
    juce::ScopedJuceInitialiser_GUI& gui()
    {
        static juce::ScopedJuceInitialiser_GUI g;
        return g;
    }

    // Drives the playhead from a hand-set clock, so its movement depends on the iteration count
    // and not on how fast the machine runs.
    void BM_ExtrapolatePlayhead (benchmark::State& state)
    {
        gui();
        QuillotoneAudioProcessor processor;
        PianoRollEditor roll (processor.getLiveSequence(), &processor);
        roll.setBounds (0, 0, 1400, 700);
        // The hook reads this variable by reference, so it is declared before the transport and
        // outlives it.
        double clock = 10.0;
        quillotone::EditorTransport::Hooks hooks;
        hooks.nowSeconds = [&clock] { return clock; };
        quillotone::EditorTransport transport (processor, roll, hooks);
        processor.prepareToPlay (48000.0, 512);
        transport.play (0.0);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        // Play has been requested by now, but the processor must run a block before the tick for
        // the transport to be seen running.
        processor.processBlock (buffer, midi);
        transport.tick();
        transport.repaintPlayhead();
        transport.repaintPlayhead();
        for (auto _ : state)
        {
            clock += 1.0 / 120.0; // a display refresh
            transport.extrapolatePlayhead();
            // Renews the motion once it is more than 0.4 s old, which at 120 refreshes a second is
            // about every 48 iterations. The timer is paused so that the audio block and the tick
            // are not counted.
            if (transport.getMotion().lastSeconds + 0.4 < clock)
            {
                // The next tick stamps the motion again (a block first, so the transport runs).
                state.PauseTiming();
                processor.processBlock (buffer, midi);
                transport.tick();
                state.ResumeTiming();
            }
        }
        // Guards the result: a playhead standing still would still give a time, but not one for
        // the move being measured.
        if (transport.getMotion().beatsPerSecond <= 0.0)
            state.SkipWithError ("the playhead did not move");
        processor.stopInternalTransport();
    }
    BENCHMARK (BM_ExtrapolatePlayhead)->Unit (benchmark::kMicrosecond);

    // Flattens 64 clips of one 500-note pattern, which comes to 32,000 notes per call.
    void BM_FlattenPlaylist (benchmark::State& state)
    {
        PatternBank bank;
        auto* pattern = bank.addPattern ("P", 16.0);
        NoteSequence::NoteList notes;
        for (int i = 0; i < 500; ++i)
        {
            NoteData n;
            n.noteNumber = 40 + i % 40;
            // Notes share 64 start positions, 0 to 15.75, with seven or eight on each. Those at
            // 15.75 last half a beat and so reach 0.25 past the pattern's 16 beats.
            n.startBeat = (i % 64) * 0.25;
            n.lengthBeats = 0.5;
            notes.push_back (n);
        }
        pattern->sequence->setNotesRenumbered (notes);
        auto& track = bank.addTrack ("T");
        for (int c = 0; c < 64; ++c)
        {
            auto& clip = bank.addClip (track, c + 1, pattern->id);
            // Clips lie end to end without gaps: clip 0 covers beats 0 to 16, and the last ends at
            // 1,024.
            clip.startBeat = c * 16.0;
            clip.lengthBeats = 16.0;
        }
        // The output and the id map live across iterations, so from the second one on,
        // flattenPlaylist is handed what the earlier calls left in them.
        NoteSequence out;
        quillotone::PlaylistIdMap ids;
        for (auto _ : state)
            benchmark::DoNotOptimize (quillotone::flattenPlaylist (ids, bank, out, false));
    }
    BENCHMARK (BM_FlattenPlaylist)->Unit (benchmark::kMillisecond);

    // Offers the drain a full tick's worth of copies of one long take, each still marked for
    // simplifying.
    void BM_DrainFortyEightTakes (benchmark::State& state)
    {
        NoteData take;
        take.pendingSimplify = true;
        take.lengthBeats = 2.0;
        for (int i = 0; i < 400; ++i)
            take.pitchPoints.push_back ({i / 399.0, 0.3 * std::sin (i * 0.2)});
        take.pressurePoints = take.pitchPoints;
        quillotone::RecordedNoteDrain drain;
        quillotone::DrainSettings settings;
        for (auto _ : state)
        {
            // A drained queue would leave the next iteration nothing to do, so the sketch and the
            // queue are made anew each time, with the timer stopped.
            state.PauseTiming();
            NoteSequence sketch;
            int left = quillotone::RecordedNoteDrain::maxPerTick;
            quillotone::DrainTarget target;
            target.sketch = &sketch;
            // Stands in for the recorder's queue: it hands out a copy of the take until the count
            // is used up, then returns false and leaves n alone.
            target.pop = [&] (NoteData& n)
            {
                if (left == 0)
                    return false;
                --left;
                n = take;
                return true;
            };
            state.ResumeTiming();
            benchmark::DoNotOptimize (drain.run (target, settings).notes);
        }
    }
    BENCHMARK (BM_DrainFortyEightTakes)->Unit (benchmark::kMillisecond);

    // The hosted synth check's count of simultaneous notes over a 20,000-note sketch (within 5 ms),
    // counted afresh as after every edit.
    void BM_MaxPolyphony (benchmark::State& state)
    {
        NoteSequence::NoteList notes;
        juce::Random random (7);
        for (int i = 0; i < 20000; ++i)
        {
            NoteData n;
            n.id = i + 1;
            n.noteNumber = 36 + random.nextInt (60);
            // Five starts per beat and a mean length of 2.25 beats give about eleven notes
            // sounding at once, so the count has real overlaps to follow.
            n.startBeat = random.nextDouble() * 4000.0;
            n.lengthBeats = 0.25 + random.nextDouble() * 4.0;
            notes.push_back (n);
        }
        for (auto _ : state)
            benchmark::DoNotOptimize (quillotone::maxPolyphony (notes));
    }
    BENCHMARK (BM_MaxPolyphony)->Unit (benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
