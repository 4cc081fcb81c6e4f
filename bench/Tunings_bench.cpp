/*
 * Times a cents lookup and a pitch snap against four kinds of tuning. The benchmark argument picks
 * the tuning through tuningFor, and both cases pass their call as a lambda to the shared run
 * template. That template builds the tuning before the timed loop, so the vectors filled there
 * stay out of the allocation count. Results are summed into one value that is handed to the
 * benchmark library, which keeps the compiler from dropping the calls.
 */
#include "support/AllocationGuard.h"
#include "transforms/TuningCatalogue.h"
#include "transforms/Tunings.h"

#include <benchmark/benchmark.h>

#include <cmath>

// The tuning maths run for every note and pitch point of a retune and every row the roll draws:
// 128 keys x 1,000 pitch points per iteration, each call well below a microsecond, with no
// allocation. Reported per call; an allocation fails the run.

namespace
{
    using quillotone::TuningPreset;

    // Holds each degree's distance from its equal-tempered place: 5/4 is 386.31 cents, and less
    // 400 for the fourth semitone that leaves -13.69.
    TuningPreset justOffsets()
    {
        TuningPreset t;
        const double ratios[12] = { 1.0, 16.0 / 15, 9.0 / 8, 6.0 / 5, 5.0 / 4, 4.0 / 3, 45.0 / 32, 3.0 / 2, 8.0 / 5, 5.0 / 3, 16.0 / 9, 15.0 / 8 };
        for (int i = 0; i < 12; ++i)
            t.centOffsets.push_back (1200.0 * std::log2 (ratios[i]) - 100.0 * i);
        return t;
    }

    // Unlike the offsets above, these are full distances from the root, so 3/2 is stored as about
    // 701.96. numIntervals has to match the number of ratios.
    TuningPreset shruti()
    {
        TuningPreset t;
        const double ratios[22] = { 1.0, 256.0 / 243, 16.0 / 15, 10.0 / 9, 9.0 / 8, 32.0 / 27, 6.0 / 5, 5.0 / 4, 81.0 / 64, 4.0 / 3, 27.0 / 20,
                                    45.0 / 32, 729.0 / 512, 3.0 / 2, 128.0 / 81, 8.0 / 5, 5.0 / 3, 27.0 / 16, 16.0 / 9, 9.0 / 5, 15.0 / 8, 243.0 / 128 };
        for (const double r : ratios)
            t.scaleCents.push_back (1200.0 * std::log2 (r));
        t.numIntervals = 22;
        return t;
    }

    // Gives each of the 128 keys its own value within 30 cents either way, with no pattern that
    // repeats by octave.
    TuningPreset keyTable()
    {
        TuningPreset t;
        for (int k = 0; k < 128; ++k)
            t.keyboardCents.push_back (std::sin (k * 0.7) * 30.0);
        return t;
    }

    TuningPreset tuningFor (int which)
    {
        switch (which)
        {
            case 0: return justOffsets();
            case 1: return quillotone::makeEdoTuning (19);
            case 2: return shruti();
            default: return keyTable();
        }
    }

    constexpr int keys = 128, points = 1000;

    template <typename Call>
    void run (benchmark::State& state, Call&& call)
    {
        const auto tuning = tuningFor ((int) state.range (0));
        long allocations = 0;
        double sink = 0.0;
        for (auto _ : state)
        {
            // A new guard for each iteration; its count must be read before the scope closes.
            testenv::ScopedAllocationGuard guard;
            for (int key = 0; key < keys; ++key)
                for (int p = 0; p < points; ++p)
                    sink += call (tuning, key, key + (p - points / 2) * 0.001);
            allocations += guard.allocations();
            benchmark::DoNotOptimize (sink);
        }
        state.SetItemsProcessed (state.iterations() * keys * points);
        // The rate counts calls per second and kInvert turns it into seconds per call: an
        // iteration of 1.28 ms over 128,000 calls reads as 10 ns.
        state.counters["ns_per_call"] = benchmark::Counter ((double) (keys * points),
                                                            benchmark::Counter::kIsIterationInvariantRate
                                                                | benchmark::Counter::kInvert);
        state.counters["allocations"] = (double) allocations;
        if (allocations != 0)
            state.SkipWithError ("the tuning maths allocated");
    }

    void centsForNote (benchmark::State& state)
    {
        run (state, [] (const TuningPreset& t, int key, double pitch)
             { return quillotone::tuningCentsForNote (t, (int) std::lround (pitch), key % 12, 442.0); });
    }

    void snapPitch (benchmark::State& state)
    {
        run (state, [] (const TuningPreset& t, int key, double pitch)
             { return quillotone::snapPitchToTuning (t, key, pitch, key % 12, 442.0); });
    }

    // 0 offsets (5-limit), 1 an equal division from C, 2 a 22-degree scale, 3 a key table.
    BENCHMARK (centsForNote)->DenseRange (0, 3)->Unit (benchmark::kMillisecond);
    // DenseRange includes both ends, so 0 to 3 runs all four tunings.
    BENCHMARK (snapPitch)->DenseRange (0, 3)->Unit (benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
