/*
 * Decides whether the program is hearing itself, by correlating its recent output with its input
 * at many offsets. FeedbackWatch counts ticks, calls feedbackScore on the 30th and holds back
 * repeat warnings. The score keeps no state, while the tick and cooldown counts belong to the
 * watch.
 */
#include "editor/loop/FeedbackCheck.h"

#include <array>
#include <cmath>

double feedbackScore (const FeedbackReadout& r)
{
    // The loop below reaches back 1924 entries (1024 + 900), so with a count of at least 1933 the
    // unsigned index stays at 9 or above and cannot wrap.
    if (r.count <= 1932)
        return 0.0;
    // Sample i is the i-th newest entry; the entries the sums read are copied out once.
    constexpr int window = 1024, maxLag = 900;
    std::array<double, window> out;
    std::array<double, window + maxLag> in;
    for (int i = 0; i < window + maxLag; ++i)
    {
        const auto entry = r.count - (std::uint32_t)i - 1u;
        in[(size_t)i] = (double)r.input (entry);
        if (i < window)
            out[(size_t)i] = (double)r.output (entry);
    }
    double eo = 0.0, ei = 0.0;
    for (int i = 0; i < window; ++i)
    {
        eo += out[(size_t)i] * out[(size_t)i];
        ei += in[(size_t)i] * in[(size_t)i];
    }
    if (eo <= 0.0001 || ei <= 0.0001)
        return 0.0;
    double best = 0.0;
    for (int lag = 0; lag <= maxLag; lag += 3)
    {
        double c = 0.0, e = 0.0;
        for (int i = 0; i <= window - 2; i += 2)
        {
            const double n = in[(size_t)(i + lag)];
            c += out[(size_t)i] * n;
            e += n * n;
        }
        // The sums take every second sample but eo covers the full window, hence the factor 0.5.
        // The absolute value lets an inverted copy score as high.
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
    // After a warning the next 19 looks bring the cooldown to 1, and the 20th can warn again.
    if (feedbackScore (rings) > threshold && cooldown == 0)
    {
        cooldown = 20;
        return true;
    }
    return false;
}
