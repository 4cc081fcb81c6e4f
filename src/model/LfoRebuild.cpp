/*
 * Brings stored LFO curves up to date with the points beneath them. The pitch and expression paths
 * settle the time range first, because the end values are sampled there and the generator receives
 * the record with both already written. The CC path keeps each segment's stored range and replaces
 * its points alone.
 */
#include "model/LfoRebuild.h"

#include "model/NoteSequence.h"

#include "model/CurveEvaluation.h"
#include "model/LfoGeneration.h"

#include <cmath>

namespace quillotone
{

std::pair<double, double> resolveLfoRange (std::span<const PitchPoint> points, int a0, int a1, double t0,
                                           double t1) noexcept
{
    const int n = (int) points.size();
    double r0 = t0, r1 = t1;
    if (a0 >= 0 && a0 < n && a1 >= 0 && a1 < n)
    {
        r0 = points[(size_t) a0].time;
        r1 = points[(size_t) a1].time;
    }
    else
    {
        const auto nearest = [&] (double t)
        {
            // With no points best stays at 1.0e9, so t comes back unchanged.
            double best = 1.0e9, time = t;
            for (const auto& p : points)
                if (const double d = std::abs (p.time - t); d < best)
                    best = d, time = p.time;
            return best > 0.05 ? t : time;
        };
        r0 = nearest (t0);
        r1 = nearest (t1);
    }
    // Both ends can snap to one point: 1.00 and 1.04 each move to a lone point at 1.02, and the
    // stored range is returned instead.
    if (r0 >= r1)
        return { t0, t1 };
    return { r0, r1 };
}

void rebuildPitchLfo (PitchLfo& lfo, const std::vector<PitchPoint>& pitch)
{
    const auto [t0, t1] = resolveLfoRange (pitch, lfo.startAnchor, lfo.endAnchor, lfo.startTime, lfo.endTime);
    lfo.startTime = t0;
    lfo.endTime = t1;
    lfo.startValue = evaluatePitchPoints (pitch, t0);
    lfo.endValue = evaluatePitchPoints (pitch, t1);
    // The closure owns a copy of the points, so it does not depend on the caller's vector.
    lfo.generatedPoints = generatePitchLfoPoints (lfo, [points = pitch] (double t) { return evaluatePitchPoints (points, t); });
}

bool rebuildExprLfo (ExprLfo& lfo, const std::vector<PitchPoint>& lane)
{
    if (lane.empty())
        return false;
    const auto [t0, t1] = resolveLfoRange (lane, lfo.startAnchor, lfo.endAnchor, lfo.startTime, lfo.endTime);
    lfo.startTime = t0;
    lfo.endTime = t1;
    lfo.startValue = evaluateUnitCurve (lane, t0);
    lfo.endValue = evaluateUnitCurve (lane, t1);
    lfo.generatedPoints = generateExprLfoPoints (lfo, lane);
    return true;
}

void rebuildCcLaneLfos (CCAutomationLane& lane)
{
    for (auto& lfo : lane.lfos)
        if (!lfo.generatedPoints.empty() && lfo.endTime - lfo.startTime > 0.001)
            lfo.generatedPoints = generateCCLaneLfoPoints (lfo, lane);
}

void rebuildCcLaneLfoPoints (NoteSequence& sequence, int laneId)
{
    if (laneId < 0)
        return;
    // Checked before editing, so a lane without LFOs causes no edit.
    const auto lane = sequence.findCCLane (laneId);
    if (!lane || lane->lfos.empty())
        return;
    sequence.editCCLane (laneId, [] (CCAutomationLane& l) { rebuildCcLaneLfos (l); });
}

} // namespace quillotone
