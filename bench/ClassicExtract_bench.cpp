// The classic engine over a whole layer's grid, and one trace along a stroke (it runs on every
// drag event, so it has one 60 Hz frame).
#include "extraction/ClassicExtractor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
    using namespace quillotone::extract;
    constexpr int rows = 348;

    // A melody of harmonic tones with short rests, one note every 40 columns, over a faint floor.
    std::vector<float> melodyGrid (int columns)
    {
        std::vector<float> g ((size_t)columns * rows, 0.001f);
        for (int c = 0; c < columns; ++c)
        {
            if (c % 40 >= 34)
                continue;
            const double pitch = 55.0 + ((c / 40) * 7) % 19 + 0.1 * std::sin (c * 0.3);
            for (int h = 1; h <= 6; ++h)
            {
                const double centre = (pitch + 12.0 * std::log2 ((double)h) - 21.0) * 4.0;
                for (int r = std::max (0, (int)centre - 4); r <= std::min (rows - 1, (int)centre + 5); ++r)
                {
                    const double d = (r - centre) / 0.8;
                    g[(size_t)c * rows + (size_t)r] += (float)(0.6 / h * std::exp (-0.5 * d * d));
                }
            }
        }
        return g;
    }

    SpectralGridView viewOf (const std::vector<float>& g, int columns)
    {
        SpectralGridView v;
        v.data = g.data();
        v.columns = columns;
        v.endBeat = columns * 0.02;
        return v;
    }

    // Each column's absolute level, as a layer's analysis gives it: the rests drop away, so the
    // attack search runs too.
    std::vector<float> melodyLevels (int columns)
    {
        std::vector<float> levels ((size_t)columns);
        for (int c = 0; c < columns; ++c)
            levels[(size_t)c] = c % 40 >= 34 ? 0.02f : 0.5f;
        return levels;
    }

    void extractWholeGrid (benchmark::State& state)
    {
        const int columns = (int)state.range (0);
        const auto g = melodyGrid (columns);
        const auto levels = melodyLevels (columns);
        auto view = viewOf (g, columns);
        view.columnLevels = levels.data();
        size_t notes = 0;
        for (auto _ : state)
        {
            const auto out = extractClassicNotes (view, {}, nullptr);
            notes = out.size();
            benchmark::DoNotOptimize (out.data());
        }
        state.counters["notes"] = (double)notes;
    }
    BENCHMARK (extractWholeGrid)->Arg (8192)->Unit (benchmark::kMillisecond);

    void traceTwoThousandColumns (benchmark::State& state)
    {
        const int columns = 2000;
        const auto g = melodyGrid (columns);
        std::vector<StrokePoint> stroke;
        for (int i = 0; i <= 40; ++i)
            stroke.push_back ({i * 50.0, 55.0 + ((i * 50 / 40) * 7) % 19});
        for (auto _ : state)
        {
            auto notes = traceExtractAlongStroke (viewOf (g, columns), {}, stroke, 1.5);
            benchmark::DoNotOptimize (notes.data());
        }
    }
    BENCHMARK (traceTwoThousandColumns)->Unit (benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
