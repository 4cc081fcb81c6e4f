#include "processor/playengine/PlayEngine.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

// One audio block of the play engine (512 samples at 48 kHz, 120 BPM) over sketches of 100, 1,000
// and 10,000 notes that all carry pitch, pressure, slide and pan curves, in MPE and MonoBend output.
// The "changed" runs hand the engine a different snapshot every block (as after every edit while
// playing), so every lookup walks a list whose notes differ from the ones the channels recorded.
// rt_budget_pct is the share of the block's real-time budget (10.67 ms) one block takes.

namespace
{
    constexpr int blockSamples = 512;
    constexpr double sampleRate = 48000.0;
    constexpr double beatsPerBlock = blockSamples / sampleRate * 2.0; // 120 BPM

    std::vector<NoteData> makeNotes (int count, double lengthScale)
    {
        std::vector<NoteData> notes ((size_t)count);
        for (int i = 0; i < count; ++i)
        {
            auto& n = notes[(size_t)i];
            n.id = i + 1;
            n.noteNumber = 36 + i % 60;
            // About eight notes sound at any time, whatever the sketch's size.
            n.startBeat = i * 0.125;
            n.lengthBeats = 1.0 * lengthScale;
            n.pitchPoints = {{0.0, 0.0}, {0.3, 1.5, -0.1, 0.0, 0.1, 0.4}, {1.0, -0.5}};
            n.pressurePoints = {{0.0, 0.2}, {0.5, 0.9}, {1.0, 0.4}};
            n.slidePoints = {{0.0, 0.8}, {1.0, 0.1}};
            n.panPoints = {{0.0, 0.2}, {1.0, 0.8}};
            n.pressureEdited = n.slideEdited = n.panEdited = true;
        }
        return notes;
    }

    void renderBlocks (benchmark::State& state, int mode, bool changeEachBlock)
    {
        const int count = (int)state.range (0);
        const auto first = makeNotes (count, 1.0);
        const auto second = makeNotes (count, 1.001);
        const double sketchEnd = count * 0.125;

        quillotone::PlayEngine engine;
        engine.setOutputMode (mode);
        juce::MidiBuffer out;
        out.ensureSize (1 << 16);

        // Play through the middle of the sketch, wrapping back (with its resync) only rarely.
        const double loopStart = sketchEnd * 0.25;
        const double loopEnd = loopStart + 400 * beatsPerBlock;
        double position = loopStart;
        long block = 0;
        double events = 0.0;
        const auto began = std::chrono::steady_clock::now();
        for (auto _ : state)
        {
            out.clear();
            const auto& notes = changeEachBlock && (block & 1) != 0 ? second : first;
            engine.renderPlaybackEvents (out, notes, position, position + beatsPerBlock, blockSamples, true);
            benchmark::DoNotOptimize (out);
            events += out.getNumEvents();
            position += beatsPerBlock;
            if (position >= loopEnd)
                position = loopStart;
            ++block;
        }

        state.counters["events_per_block"] =
            events / (double)std::max<benchmark::IterationCount> (state.iterations(), 1);
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - began;
        const double budgetSeconds = blockSamples / sampleRate;
        const double perBlock = elapsed.count() / (double)std::max<benchmark::IterationCount> (state.iterations(), 1);
        state.counters["rt_budget_pct"] = perBlock / budgetSeconds * 100.0;
    }
} // namespace

static void BM_PlayEngineMpe (benchmark::State& state)
{
    renderBlocks (state, 0, false);
}
static void BM_PlayEngineMpeChanged (benchmark::State& state)
{
    renderBlocks (state, 0, true);
}
static void BM_PlayEngineMonoBend (benchmark::State& state)
{
    renderBlocks (state, 1, false);
}
static void BM_PlayEngineMonoBendChanged (benchmark::State& state)
{
    renderBlocks (state, 1, true);
}

BENCHMARK (BM_PlayEngineMpe)->Arg (100)->Arg (1000)->Arg (10000);
BENCHMARK (BM_PlayEngineMpeChanged)->Arg (100)->Arg (1000)->Arg (10000);
BENCHMARK (BM_PlayEngineMonoBend)->Arg (100)->Arg (1000)->Arg (10000);
BENCHMARK (BM_PlayEngineMonoBendChanged)->Arg (100)->Arg (1000)->Arg (10000);

BENCHMARK_MAIN();
