// The equation language: compiling a 4000-byte text within 1 ms (the dialog compiles on every
// keystroke), and one sample of each preset (ns per sample, the generator takes up to ~200,000 of
// them per run). Whole runs: "Trance Arp" bending over 4096 beats and "sin(x)" one note per 1/64
// beat over 4096 beats within 100 ms each, each preset over its own 16 beats within 2 ms (a
// keystroke's preview fits in a frame), and a worst-case run stopped within 50 ms of its flag.
// Links only the GUI-free transforms library.

#include "transforms/equation/EquationGen.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
using namespace quillotone;

juce::String longText (int which)
{
    switch (which)
    {
        case 0: return "x" + juce::String::repeatedString ("+x", 1999);            // a 2000-term sum
        case 1: return juce::String::repeatedString ("x", 4000);                   // 4000 implicit factors
        case 2: return juce::String::repeatedString ("sin ", 999) + "x";           // bare built-ins
        default: return juce::String::repeatedString ("(", 199) + "x" + juce::String::repeatedString ("+x", 1800)
                        + juce::String::repeatedString (")", 199);                  // deep groups around a sum
    }
}

void Compile4000Bytes (benchmark::State& state)
{
    const auto text = longText ((int) state.range (0));
    for (auto _ : state)
    {
        auto eq = equation::compileEquation (text);
        benchmark::DoNotOptimize (eq.nodes.data());
    }
    state.SetLabel (juce::String (text.getNumBytesAsUTF8()).toStdString() + " bytes");
}
BENCHMARK (Compile4000Bytes)->DenseRange (0, 3)->Unit (benchmark::kMicrosecond);

void OneSampleOfEachPreset (benchmark::State& state)
{
    const auto& preset = equation::equationPresets()[(size_t) state.range (0)];
    const auto eq = equation::compileEquation (preset.equation);
    double x = preset.xFrom;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize (equation::equationValueAt (eq, x, preset.a, preset.b, 1.0, 1.0));
        x += 1.0 / 48.0;
    }
    state.SetLabel (preset.name);
}
BENCHMARK (OneSampleOfEachPreset)->DenseRange (0, 13)->Unit (benchmark::kNanosecond);

equation::Settings presetRun (const equation::EquationPreset& p)
{
    equation::Settings s;
    s.equation = p.equation;
    s.a = p.a;
    s.b = p.b;
    s.xFrom = p.xFrom;
    s.xTo = p.xTo;
    s.xIsBeats = p.inBeats;
    s.fitSpan = !p.inBeats;
    s.semitonesPerY = 12.0;
    s.clipSemitones = 60.0;
    s.notePerStep = p.notePerStep;
    s.lengthBeats = p.lengthBeats > 0.0 ? p.lengthBeats : 16.0;
    return s;
}

void TranceArpBendingOver4096Beats (benchmark::State& state)
{
    auto s = presetRun (equation::equationPresets()[11]);
    s.notePerStep = false;
    s.lengthBeats = 4096.0;
    for (auto _ : state)
    {
        auto r = equation::equationToNotes (s);
        benchmark::DoNotOptimize (r.notes.data());
    }
    state.SetLabel ("196,609 samples, target 100 ms");
}
BENCHMARK (TranceArpBendingOver4096Beats)->Unit (benchmark::kMillisecond);

void SinePerStepOver4096Beats (benchmark::State& state)
{
    equation::Settings s;
    s.equation = "sin(x)";
    s.notePerStep = true;
    s.stepBeats = 1.0 / 64.0;
    s.lengthBeats = 4096.0;
    for (auto _ : state)
    {
        auto r = equation::equationToNotes (s);
        benchmark::DoNotOptimize (r.notes.data());
    }
    state.SetLabel ("262,144 samples, target 100 ms");
}
BENCHMARK (SinePerStepOver4096Beats)->Unit (benchmark::kMillisecond);

void EachPresetOverItsOwnLength (benchmark::State& state)
{
    const auto& preset = equation::equationPresets()[(size_t) state.range (0)];
    const auto s = presetRun (preset);
    for (auto _ : state)
    {
        auto r = equation::equationToNotes (s);
        benchmark::DoNotOptimize (r.notes.data());
    }
    state.SetLabel (std::string (preset.name) + ", target 2 ms");
}
BENCHMARK (EachPresetOverItsOwnLength)->DenseRange (0, 13)->Unit (benchmark::kMicrosecond);

// From the flag being set to the worst-case run returning (every sample spends the whole budget).
void WorstCaseRunStoppedAfterItsFlag (benchmark::State& state)
{
    // Functions, not named values: a value met again in a sample is not walked again.
    juce::String text = "y = d16(x)\nd0(p) = p";
    for (int k = 1; k <= 16; ++k)
        text << "\nd" << k << "(p) = d" << (k - 1) << "(p) + d" << (k - 1) << "(p)";
    equation::Settings s;
    s.equation = text;
    s.lengthBeats = 4096.0;
    for (auto _ : state)
    {
        std::atomic<bool> stop {false};
        std::atomic<bool> started {false};
        std::chrono::steady_clock::time_point stopped;
        std::thread run ([&] {
            started = true;
            benchmark::DoNotOptimize (equation::equationToNotes (s, {}, &stop).stopped);
            stopped = std::chrono::steady_clock::now();
        });
        while (!started)
            std::this_thread::yield();
        std::this_thread::sleep_for (std::chrono::milliseconds (5)); // well inside the run
        const auto asked = std::chrono::steady_clock::now();
        stop = true;
        run.join();
        state.SetIterationTime (std::chrono::duration<double> (stopped - asked).count());
    }
    state.SetLabel ("target 50 ms");
}
BENCHMARK (WorstCaseRunStoppedAfterItsFlag)->UseManualTime()->Unit (benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
