// The period fits measured side by side give each period's fit exactly as measured alone, spans
// that reach past either end of the samples included.

#include "extraction/PitchChangeRefine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace quillotone::extract;

TEST (PeriodMisfits, EachPeriodsFitIsThatMeasuredAlone)
{
    std::mt19937 rng (3);
    std::normal_distribution<float> noise (0.0f, 0.01f);
    std::vector<float> x (20000);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = (float)(0.3 * std::sin (2.0 * M_PI * 220.0 * (double)i / 48000.0)) + noise (rng);
    const std::vector<double> periods{218.18, 205.9, 194.3, 183.4, 173.1, 163.4, 154.2, 145.5, 137.4};
    struct Span
    {
        int64_t from;
        int length;
    };
    // Inside, up against the end (the longer periods reach past it), before the start, and spans
    // too short for the tones.
    for (const Span span : {Span{1000, 600}, Span{19200, 600}, Span{-5, 600}, Span{4000, 1}, Span{7000, 37}})
        for (int n = 1; n <= (int)periods.size(); ++n)
        {
            std::vector<double> together ((size_t)n, -1.0);
            periodMisfits (x.data(), (int64_t)x.size(), span.from, span.length, periods.data(), n, together.data());
            for (int k = 0; k < n; ++k)
            {
                double energy = 0.0;
                const double alone = periodMisfit (x.data(), (int64_t)x.size(), span.from, span.length, periods[(size_t)k], energy);
                EXPECT_EQ (together[(size_t)k], alone) << "span at " << span.from << ", " << n << " periods, period " << k;
            }
        }
}

TEST (PeriodMisfits, SpansOverOneWorkedOutStretchGiveTheSameFits)
{
    std::mt19937 rng (4);
    std::normal_distribution<float> noise (0.0f, 0.01f);
    std::vector<float> x (12000);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = (float)(0.3 * std::sin (2.0 * M_PI * 196.0 * (double)i / 48000.0)) + noise (rng);
    const std::vector<double> periods{261.2, 246.5, 232.7, 219.6, 207.3, 195.7, 184.7, 174.3, 164.5};
    constexpr int length = 576, hop = 96;
    // A stretch inside the samples, one starting before them and one running past their end (the
    // longer periods reach past it first).
    for (const int64_t start : {int64_t{2000}, int64_t{-300}, int64_t{11000}})
    {
        PeriodShifts shifts;
        const int64_t end = start + 31 * hop + length;
        shifts.build (x.data(), (int64_t)x.size(), start, end, periods.data(), (int)periods.size());
        for (int64_t from = start; from + length <= end; from += hop)
        {
            std::vector<double> fromStretch (periods.size()), direct (periods.size());
            shifts.misfits (from, length, fromStretch.data());
            periodMisfits (x.data(), (int64_t)x.size(), from, length, periods.data(), (int)periods.size(), direct.data());
            for (size_t k = 0; k < periods.size(); ++k)
                EXPECT_EQ (fromStretch[k], direct[k]) << "span at " << from << ", period " << k;
        }
    }
}
