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
