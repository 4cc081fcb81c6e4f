// The chop dialog recomputes its slice boundaries on every change of a setting, so the roll's
// preview stays live: 256 slices over a curved speed envelope, and a dense rhythm at the highest
// rate on a 256-beat note (where the 500-hit stop bounds the work), each within 50 microseconds.
#include "pianoroll/dialogs/ChopDialog.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    PitchPoint pt (double t, double v, double handle = 0.0)
    {
        PitchPoint p;
        p.time = t;
        p.value = v;
        p.handleInX = -handle;
        p.handleOutX = handle;
        p.handleOutY = handle;
        return p;
    }

    quillotone::ChopDialog& dialog()
    {
        static juce::ScopedJuceInitialiser_GUI gui;
        static quillotone::ChopDialog d;
        d.speed = { pt (0.0, 0.2), pt (0.3, 3.5, 0.1), pt (0.7, 0.6, 0.1), pt (1.0, 2.0) };
        return d;
    }

    void BM_SliceCuts256 (benchmark::State& state)
    {
        auto& d = dialog();
        d.mode = 0;
        d.setSlices (256);
        for (auto _ : state)
            benchmark::DoNotOptimize (d.computeSlicePositions());
    }
    BENCHMARK (BM_SliceCuts256)->Unit (benchmark::kMicrosecond);

    void BM_RhythmHitsRate8On256Beats (benchmark::State& state)
    {
        auto& d = dialog();
        d.mode = 1;
        if (d.rhythmNames.indexOf ("Dense") < 0)
        {
            // 128 hits a repeat: at rate 8 the 500 hits looked at end the expansion.
            quillotone::ChopDialog::Rhythm dense;
            dense.lengthBeats = 8.0;
            for (int i = 0; i < 128; ++i)
                dense.hits.push_back ({ i / 16.0, i / 16.0 + 0.04 });
            d.rhythmNames.add ("Dense");
            d.rhythms.push_back (dense);
        }
        d.rhythmIndex = d.rhythmNames.indexOf ("Dense");
        d.noteLengthBeats = 256.0;
        d.setRate (8.0);
        for (auto _ : state)
            benchmark::DoNotOptimize (d.computeRhythmEvents());
    }
    BENCHMARK (BM_RhythmHitsRate8On256Beats)->Unit (benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
