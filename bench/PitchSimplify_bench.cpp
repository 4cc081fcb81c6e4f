#include "transforms/PitchSimplify.h"
#include "transforms/Simplify.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

// The pitch simplify panel re-simplifies every kept curve on each change of its settings, and the
// point-budget panel reduces a lane on each slider step. Targets: one 4,000-point curve in musical
// mode with the curve fit within 5 ms, a preview over 20 such notes within 100 ms; a 10,000-point
// lane to a budget within 5 ms.

namespace
{
    using namespace quillotone;

    // A sung line: held pitches joined by glides, with vibrato and a little noise.
    std::vector<PitchPoint> sungCurve (int count)
    {
        std::vector<PitchPoint> points;
        points.reserve ((size_t) count);
        for (int i = 0; i < count; ++i)
        {
            const double t = i / (double) (count - 1);
            const double level = std::round (std::sin (t * 7.0) * 3.0);
            PitchPoint p;
            p.time = t;
            p.value = level + 0.15 * std::sin (t * 220.0) + 0.01 * std::sin (i * 12.9898);
            points.push_back (p);
        }
        return points;
    }

    NoteData sungNote()
    {
        NoteData n;
        n.noteNumber = 62;
        n.startBeat = 1.0;
        n.lengthBeats = 8.0;
        n.pitchPoints = sungCurve (4000);
        return n;
    }

    void BM_SimplifyOneMusicalCurve (benchmark::State& state)
    {
        const auto note = sungNote();
        PitchSimplifySettings settings;
        settings.curveFit = true;
        for (auto _ : state)
        {
            PitchSimplifyStats stats;
            benchmark::DoNotOptimize (simplifyNotes (note, settings, &stats));
        }
    }

    void BM_SimplifyPreviewOverTwentyNotes (benchmark::State& state)
    {
        std::vector<NoteData> notes (20, sungNote());
        PitchSimplifySettings settings;
        for (auto _ : state)
            for (const auto& n : notes)
            {
                PitchSimplifyStats stats;
                benchmark::DoNotOptimize (simplifyNotes (n, settings, &stats));
            }
    }

    void BM_ReduceTenThousandPointsToABudget (benchmark::State& state)
    {
        const auto points = sungCurve (10000);
        for (auto _ : state)
            benchmark::DoNotOptimize (reducePointsToBudget (points, 500, false, false));
    }
} // namespace

BENCHMARK (BM_SimplifyOneMusicalCurve)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_SimplifyPreviewOverTwentyNotes)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ReduceTenThousandPointsToABudget)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
