#include "editor/loop/FeedbackCheck.h"

#include <cmath>

double feedbackScore (const FeedbackReadout& r)
{
    if (r.count <= 1932)
        return 0.0;
    // Sample i is the i-th newest entry.
    auto out = [&] (int i) { return (double)r.output (r.count - (std::uint32_t)i - 1u); };
    auto in = [&] (int i) { return (double)r.input (r.count - (std::uint32_t)i - 1u); };
    double eo = 0.0, ei = 0.0;
    for (int i = 0; i < 1024; ++i)
    {
        eo += out (i) * out (i);
        ei += in (i) * in (i);
    }
    if (eo <= 0.0001 || ei <= 0.0001)
        return 0.0;
    double best = 0.0;
    for (int lag = 0; lag <= 900; lag += 3)
    {
        double c = 0.0, e = 0.0;
        for (int i = 0; i <= 1022; i += 2)
        {
            const double n = in (i + lag);
            c += out (i) * n;
            e += n * n;
        }
        if (e > 1e-9)
            best = std::max (best, std::abs (c / std::sqrt (0.5 * eo * e)));
    }
    return best;
}

bool FeedbackWatch::tick (const FeedbackReadout& rings)
{
    if (++tickCounter < 30)
        return false;
    tickCounter = 0;
    if (cooldown > 0)
        --cooldown;
    if (feedbackScore (rings) > threshold && cooldown == 0)
    {
        cooldown = 20;
        return true;
    }
    return false;
}
