// The equation language: compiling a 4000-byte text within 1 ms (the dialog compiles on every
// keystroke), and one sample of each preset (ns per sample, the generator takes up to ~200,000 of
// them per run). Links only the GUI-free transforms library.

#include "transforms/equation/EquationGen.h"

#include <benchmark/benchmark.h>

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
} // namespace

BENCHMARK_MAIN();
