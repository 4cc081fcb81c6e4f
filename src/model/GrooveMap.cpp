/*
 * Bends the beat line into grooved time and back. Each cell start is shifted by grooveCellOffset
 * and the space between two starts is filled through grooveCurve. applyGrooveToBeat computes this
 * directly, while removeGrooveFromBeat has to search for the cell and bisect inside it, so a
 * change to the forward formula must be repeated there. The two NoteSequence methods at the end
 * store and load the running groove fields.
 */
#include "model/GrooveMap.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{

bool GrooveSettings::isActive() const noexcept
{
    return running && strength > 0.0001f
           && (!offsets.empty() || std::abs (swing) > 0.0001f || std::abs (velocityAccent) > 0.0001f);
}

namespace
{
// Active yet moving no cell (only the accent is set): the time line stays straight, exactly.
bool movesTime (const GrooveSettings& g) noexcept
{
    return g.isActive() && (!g.offsets.empty() || std::abs (g.swing) > 0.0001f);
}

double cellWidth (const GrooveSettings& g) noexcept { return 1.0 / std::max (1, g.division); }
} // namespace

double grooveCellOffset (std::int64_t k, const GrooveSettings& g) noexcept
{
    // With 4 cells per beat and a cycle of 4 beats, cell -1 wraps to 15. A cycle without a whole
    // number of cells is not wrapped.
    const double cellsPerCycle = std::max (1, g.division) * g.cycleLength;
    const auto m = (std::int64_t) std::llround (cellsPerCycle);
    if (m >= 1 && std::abs (cellsPerCycle - (double) m) < 1e-9)
        k = ((k % m) + m) % m;
    if (!g.offsets.empty())
    {
        const auto n = (std::int64_t) g.offsets.size();
        return (double) g.offsets[(size_t) (((k % n) + n) % n)] * g.strength;
    }
    return (k % 2 != 0) ? g.swing / 3.0 * g.strength : 0.0;
}

double grooveCurve (double x, float amount) noexcept
{
    if (amount <= 0.0001f)
        return x;
    // Dividing by tanh(s / 2) pins the ends: x = 1 gives exactly 1, whatever the steepness s.
    const double s = 1.0 + 2.4 * std::clamp ((double) amount, 0.0, 1.0);
    const double t = std::tanh (s / 2.0);
    if (t < 1e-9)
        return x;
    return std::tanh ((x - 0.5) * s) * 0.5 / t + 0.5;
}

double applyGrooveToBeat (double beat, const GrooveSettings& g) noexcept
{
    if (!movesTime (g))
        return beat;
    const double c = cellWidth (g);
    const double x = beat / c;
    // floor, not truncation, keeps f in 0..1 for negative beats. With division 4, swing 1,
    // strength 1 and curve 0, beat 0.25 is cell 1 and lands on (1 + 1/3) * 0.25 = 0.333.
    const double kf = std::floor (x);
    const auto k = (std::int64_t) kf;
    const double f = x - kf;
    const double o0 = grooveCellOffset (k, g), o1 = grooveCellOffset (k + 1, g);
    return (kf + f + o0 + grooveCurve (f, g.curve) * (o1 - o0)) * c;
}

double removeGrooveFromBeat (double grooved, const GrooveSettings& g) noexcept
{
    if (!movesTime (g))
        return grooved;
    const double c = cellWidth (g);
    const double x = grooved / c;
    const auto k0 = (std::int64_t) std::floor (x);
    // Offsets can push a beat out of its own cell, so the neighbours are tried as well; cells
    // whose shifted ends meet or cross are skipped.
    for (std::int64_t k = k0 - 2; k <= k0 + 2; ++k)
    {
        const double o0 = grooveCellOffset (k, g), o1 = grooveCellOffset (k + 1, g);
        const double from = (double) k + o0, to = (double) k + 1.0 + o1;
        if (!(from < to) || x < from - 1e-9 || x > to + 1e-9)
            continue;
        double lo = 0.0, hi = 1.0;
        for (int i = 0; i < 24; ++i)
        {
            const double mid = (lo + hi) / 2.0;
            const double w = (double) k + mid + o0 + (o1 - o0) * grooveCurve (mid, g.curve);
            if (x > w)
                lo = mid;
            else
                hi = mid;
        }
        return ((double) k + (lo + hi) / 2.0) * c;
    }
    return grooved;
}

} // namespace quillotone

#include "model/NoteSequence.h"

void NoteSequence::setRunningGroove (const RunningGroove& g)
{
    // Keeps the four stores of one writer together; getRunningGroove loads them without this lock.
    std::lock_guard<std::mutex> lock (mutex);
    grooveSwing.store (g.swing);
    grooveCurve.store (g.curve);
    grooveDivision.store (g.division);
    grooveActive.store (g.active);
}

NoteSequence::RunningGroove NoteSequence::getRunningGroove() const noexcept
{
    return { grooveSwing.load(), grooveCurve.load(), grooveDivision.load(), grooveActive.load() };
}
