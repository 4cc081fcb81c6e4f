// The offline render of a 16-bar sketch (a four-note chord per bar, a melody of eighths) through
// the built-in synth into a 24-bit WAV, as the export runs it: its own play engine, instrument copy
// and play head. Target: at least 20 times real time on one core.
// Counter: realtime_factor (seconds of audio rendered per second of wall time).

#include "editor/panels/AudioExportRender.h"
#include "editor/panels/RenderInstrument.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
    std::vector<NoteData> sixteenBars()
    {
        std::vector<NoteData> notes;
        int id = 1;
        const auto add = [&] (int pitch, double start, double length)
        {
            NoteData n;
            n.id = id++;
            n.noteNumber = pitch;
            n.startBeat = start;
            n.lengthBeats = length;
            n.velocity = 100;
            notes.push_back (n);
        };
        for (int bar = 0; bar < 16; ++bar)
        {
            for (const int p : {48, 55, 60, 64})
                add (p + (bar % 4) * 2, bar * 4.0, 3.9);
            for (int e = 0; e < 8; ++e)
                add (72 + (e * 3) % 12, bar * 4.0 + e * 0.5, 0.45);
        }
        return notes;
    }

    void renderSixteenBars (benchmark::State& state)
    {
        const auto notes = sixteenBars();
        const auto out = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("offline-render-bench.wav");
        quillotone::RenderSettings settings;
        settings.sampleRate = 48000.0;
        settings.bpm = 120.0;
        settings.startBeat = 0.0;
        settings.endBeat = 64.0;
        settings.tailSeconds = 2.0;
        settings.bitDepth = 24;
        double audioSeconds = 0.0, wallSeconds = 0.0;
        for (auto _ : state)
        {
            quillotone::RenderInstrumentSetup setup;
            setup.tempo = settings.bpm;
            quillotone::RenderInstrument instrument (setup);
            auto run = settings;
            run.blockMidi = [&instrument] (double start, double length, int n, bool inRange, juce::MidiBuffer& midi)
            { instrument.generateMidi (start, length, n, inRange, midi); };
            const auto t0 = std::chrono::steady_clock::now();
            instrument.prepare (run.sampleRate, run.blockSize);
            const bool ok = quillotone::exportAudio (
                out, [&instrument] (juce::AudioBuffer<float>& b, juce::MidiBuffer& m) { instrument.render (b, m); }, notes, run, nullptr);
            wallSeconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count();
            audioSeconds += (double) quillotone::renderLengthSamples (run) / run.sampleRate;
            if (!ok)
                state.SkipWithError ("the render failed");
        }
        out.deleteFile();
        state.counters["realtime_factor"] = wallSeconds > 0.0 ? audioSeconds / wallSeconds : 0.0;
    }
} // namespace

BENCHMARK (renderSixteenBars)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK_MAIN();
