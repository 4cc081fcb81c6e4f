#include "transforms/Tunings.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{

double tuningReferenceOffsetSemitones (const TuningPreset& t, double referenceHz) noexcept
{
    if (t.hasFullKeyboard())
        return 0.0;
    if (t.kbmMiddleNote >= 0)
        return t.kbmShiftCents / 100.0;
    if (std::abs (referenceHz - 440.0) < 0.01 || !(referenceHz > 0.0))
        return 0.0;
    return 12.0 * std::log2 (referenceHz / 440.0);
}

int tuningRootNote (const TuningPreset& t, int keyPitchClass) noexcept
{
    if (t.kbmMiddleNote >= 0)
        return t.kbmMiddleNote;
    if (!t.rootDependent)
        return 60;
    return 60 + ((keyPitchClass % 12) + 12) % 12;
}

double tuningCentsForNote (const TuningPreset& t, int note, int keyPitchClass, double referenceHz) noexcept
{
    const double reference = tuningReferenceOffsetSemitones (t, referenceHz) * 100.0;
    if (t.hasFullKeyboard())
        return t.keyboardCents[(size_t) std::clamp (note, 0, 127)];
    const int root = tuningRootNote (t, keyPitchClass);
    if (t.scaleCents.empty())
    {
        if (t.centOffsets.empty())
            return reference;
        const int n = (int) t.centOffsets.size();
        const int pc = t.rootDependent ? (((note - root) % n) + n) % n : ((note % n) + n) % n;
        return t.centOffsets[(size_t) pc] + reference;
    }
    const int degrees = (int) t.scaleCents.size();
    const int steps = note - root;
    const int period = (int) std::floor ((double) steps / degrees);
    const int degree = steps - period * degrees;
    const double tuned = period * t.period() + t.scaleCents[(size_t) degree];
    return tuned - steps * 100.0 + reference;
}

double snapCentsToTuning (const TuningPreset& t, double cents) noexcept
{
    if (t.scaleCents.empty())
        return cents;
    const double period = t.period();
    const double m0 = std::floor (cents / period);
    double best = cents, bestDistance = 1e300;
    for (int dm = -1; dm <= 1; ++dm)
        for (double degree : t.scaleCents)
        {
            const double candidate = (m0 + dm) * period + degree;
            if (std::abs (candidate - cents) < bestDistance)
            {
                bestDistance = std::abs (candidate - cents);
                best = candidate;
            }
        }
    return best;
}

std::vector<double> tuningStepCents (const TuningPreset& t, int n)
{
    if (n < 2 || t.hasFullKeyboard())
        return {};
    if (!t.scaleCents.empty())
    {
        if ((int) t.scaleCents.size() == n && std::abs (t.periodCents - 1200.0) <= 0.01)
            return t.scaleCents;
        return {};
    }
    if (t.numIntervals != n || (int) t.centOffsets.size() != n)
        return {};
    std::vector<double> steps;
    for (int i = 0; i < n; ++i)
        steps.push_back (n == 12 ? i * 100.0 + t.centOffsets[(size_t) i] : i * 1200.0 / n);
    return steps;
}

bool tuningHasStepCount (const TuningPreset& t, int n) { return (int) tuningStepCents (t, n).size() == n; }

} // namespace quillotone
