/*
 * Evaluates a note's pitch and expression curves and repairs the anchors of its pitch LFOs and
 * chop. A beat is turned into a fraction of the note; an LFO whose span holds that fraction
 * supplies its generated curve, otherwise the lane's own points are evaluated. The queries leave
 * the note unchanged, and relinkLfoAnchors is the one method here that writes to it.
 */
#include "model/NoteData.h"

#include "model/CurveEvaluation.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr double kAnchorTolerance = 0.001;
    constexpr double kMinEvaluatedLength = 0.0001;

    int findPointNear (const std::vector<PitchPoint>& points, double time)
    {
        for (std::size_t i = 0; i < points.size(); ++i)
            if (std::abs (points[i].time - time) <= kAnchorTolerance)
                return static_cast<int> (i);
        return -1;
    }

    bool anchorMatches (const std::vector<PitchPoint>& points, int anchor, double time)
    {
        return anchor >= 0 && anchor < static_cast<int> (points.size()) &&
               std::abs (points[static_cast<std::size_t> (anchor)].time - time) <= kAnchorTolerance;
    }

    // One anchor pair: keeps valid matching anchors, searches stale ones again, and drops a pair
    // that does not come out as start < end. A pair that is unset on both sides stays unset.
    void relinkPair (const std::vector<PitchPoint>& points, int& startAnchor, int& endAnchor, double startTime,
                     double endTime)
    {
        if (!anchorMatches (points, startAnchor, startTime))
        {
            // An unset start never matches, so a fully unset pair always reaches this check and is
            // not given anchors by the search.
            if (startAnchor < 0 && endAnchor < 0)
                return;
            startAnchor = findPointNear (points, startTime);
        }
        if (!anchorMatches (points, endAnchor, endTime))
            endAnchor = findPointNear (points, endTime);

        // Both ends may find the same point: with start 2 and end 2 the pair covers nothing and is
        // dropped.
        if (!(startAnchor >= 0 && endAnchor > startAnchor))
        {
            startAnchor = -1;
            endAnchor = -1;
        }
    }

    double clampUnit (double u) noexcept
    {
        // NaN fails the comparison and becomes 0.
        if (!(u > 0.0))
            return 0.0;
        return u < 1.0 ? u : 1.0;
    }

    // Both ends are inclusive, so at a time where two spans touch, the LFO that comes first in the
    // list wins.
    bool contains (double startTime, double endTime, double u) noexcept
    {
        return startTime <= u && u <= endTime;
    }
} // namespace

void NoteData::relinkLfoAnchors()
{
    for (auto& lfo : pitchLfos)
        relinkPair (pitchPoints, lfo.startAnchor, lfo.endAnchor, lfo.startTime, lfo.endTime);

    if (chopOn)
        relinkPair (pitchPoints, chop.rangeStartAnchor, chop.rangeEndAnchor, chop.rangeStart, chop.rangeEnd);
}

double NoteData::fractionAt (double beat) const noexcept
{
    // With a start of 4 and a length of 2, beat 5 gives 0.5; with referenceStartBeat at 4.5 it
    // gives 0.25. The division is unguarded, so callers check the length first.
    const double reference = referenceStartBeat >= 0.0 ? referenceStartBeat : startBeat;
    return clampUnit ((beat - reference) / lengthBeats);
}

double NoteData::pitchOffsetAt (double beat) const noexcept
{
    // The negated test also catches a NaN length.
    if (!(lengthBeats >= kMinEvaluatedLength))
        return 0.0;
    return pitchOffsetAtFraction (fractionAt (beat));
}

double NoteData::pitchOffsetAtFraction (double u) const noexcept
{
    u = clampUnit (u);
    // An LFO without generated points is passed over, so the curve beneath it still counts.
    for (const auto& lfo : pitchLfos)
        if (contains (lfo.startTime, lfo.endTime, u) && !lfo.generatedPoints.empty())
            return evaluatePitchPoints (lfo.generatedPoints, u);
    return evaluatePitchPoints (pitchPoints, u);
}

double NoteData::expressionAt (int lane, const std::vector<PitchPoint>& points, double emptyValue,
                               double beat) const noexcept
{
    if (points.empty() && exprLfos.empty())
        return emptyValue;

    // A note too short to place a time in is read at its start rather than dividing by its length.
    const double u = lengthBeats >= kMinEvaluatedLength ? fractionAt (beat) : 0.0;
    for (const auto& lfo : exprLfos)
        if (lfo.lane == lane && contains (lfo.startTime, lfo.endTime, u) && !lfo.generatedPoints.empty())
            return evaluateUnitCurve (lfo.generatedPoints, u);
    return evaluateUnitCurve (points, u);
}

double NoteData::pressureAt (double beat) const noexcept
{
    return expressionAt (0, pressurePoints, 1.0, beat);
}

double NoteData::slideAt (double beat) const noexcept
{
    return expressionAt (1, slidePoints, 0.5, beat);
}

double NoteData::panAt (double beat) const noexcept
{
    return expressionAt (2, panPoints, 0.5, beat);
}

bool NoteData::isPitchSpanLinear (double t0, double t1, double tolerance) const noexcept
{
    // The comparisons are strict: an LFO that only touches t0 or t1 does not overlap the span.
    for (const auto& lfo : pitchLfos)
        if (!lfo.generatedPoints.empty() && t1 > lfo.startTime && lfo.endTime > t0)
            return false;

    if (pitchPoints.empty())
        return true;

    const double a = evaluatePitchPoints (pitchPoints, t0);
    const double b = evaluatePitchPoints (pitchPoints, t1);
    // Keeps the division below defined when t0 and t1 coincide.
    const double d = t1 > t0 + 1e-12 ? t1 - t0 : 1e-12;

    for (const auto& p : pitchPoints)
    {
        // Of a point at or before t0 only the outgoing handle can reach into the span, and of one
        // at or after t1 only the incoming handle.
        if (p.time <= t0 + 1e-9)
        {
            if (!(p.handleOutY == 0.0))
                return false;
        }
        else if (p.time >= t1 - 1e-9)
        {
            if (!(p.handleInY == 0.0))
                return false;
        }
        else
        {
            if (p.hasHandles())
                return false;
            // From 0 at t0 = 0 to 4 at t1 = 1, a point at 0.25 is expected at 1.
            const double expected = a + (p.time - t0) / d * (b - a);
            // Negated so that a NaN value counts as not linear.
            if (!(std::abs (p.value - expected) <= tolerance))
                return false;
        }
    }
    return true;
}

std::pair<double, double> NoteData::pitchOffsetRange() const noexcept
{
    // Starting from 0 makes values of 2 and 5 give 0..5, not 2..5.
    double low = 0.0, high = 0.0;
    const auto take = [&] (const std::vector<PitchPoint>& points)
    {
        for (const auto& p : points)
        {
            // With the running bound as first argument, std::min and std::max return it when
            // p.value is NaN, so such points are ignored.
            low = std::min (low, p.value);
            high = std::max (high, p.value);
        }
    };
    take (pitchPoints);
    for (const auto& l : pitchLfos)
        take (l.generatedPoints);
    return { low, high };
}
