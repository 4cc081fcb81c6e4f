#pragma once

#include <cmath>
#include <cstdint>

namespace quillotone::extract
{
    // The level's step (dB) from the span of samples before a moment to the span after it; 0 where
    // either span runs off the take. An attack's step, for the passes that leave starts at attacks.
    inline double levelStepDb (const float* x, int64_t count, int64_t at, int64_t span)
    {
        if (at - span < 0 || at + span > count || span < 1)
            return 0.0;
        double before = 0.0, after = 0.0;
        for (int64_t j = 0; j < span; ++j)
        {
            before += (double)x[at - span + j] * x[at - span + j];
            after += (double)x[at + j] * x[at + j];
        }
        return 10.0 * std::log10 ((after + 1e-20) / (before + 1e-20));
    }

    // levelStepDb at atSec seconds from sample 0, over spans of spanSec, each to the nearest sample.
    inline double levelStepDbAt (const float* x, int64_t count, double sampleRate, double atSec, double spanSec)
    {
        return levelStepDb (x, count, (int64_t)std::llround (atSec * sampleRate),
                            (int64_t)std::llround (spanSec * sampleRate));
    }
} // namespace quillotone::extract
