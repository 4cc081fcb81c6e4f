/*
 * Evaluates a CC lane at a beat, with LFO curves taking precedence over drawn points, and supplies
 * lane colours.
 */
#include "model/CCAutomationLane.h"

#include "model/CurveEvaluation.h"

double CCAutomationLane::valueAt (double t) const noexcept
{
    for (const auto& lfo : lfos)
        if (lfo.startTime <= t && t <= lfo.endTime && !lfo.generatedPoints.empty())
            return evaluateUnitCurve (lfo.generatedPoints, t);

    if (points.empty())
        return defaultValue;
    return evaluateUnitCurve (points, t);
}

std::uint32_t ccLaneColour (int index) noexcept
{
    static constexpr std::uint32_t palette[8] = {0xFF22C55E, 0xFFF59E0B, 0xFF8B5CF6, 0xFFEC4899,
                                                 0xFF06B6D4, 0xFFEF4444, 0xFF3B82F6, 0xFFA3E635};
    // The sign test keeps a negative remainder from indexing before the array; index 10 gives
    // entry 2.
    return palette[index > 0 ? index % 8 : 0];
}
