/*
 * Keeps the times and values stored in LFOs and in the chop range in step with the points they
 * hang on. Anchors are plain indices into a point list, so a changed list needs either
 * remapAnchorIndices, when the caller knows where each point went, or reanchorLfos, which searches
 * by time. syncLfosToAnchors then pulls spans and generated curves onto the anchored points.
 * remapCurveTimes re-times the points before the LFOs, because an anchored span reads the new time
 * of its point. Pinned lane ends are counted before a re-timing and written back after it, as the
 * count reads times that the re-timing overwrites.
 */
#include "model/NoteData.h"

#include <algorithm>
#include <cmath>

// Curve upkeep of a note: the anchoring that keeps every LFO span and the chop range on the points
// they were drawn on while points are inserted, moved, re-sorted or re-timed.

namespace
{
    constexpr double kReanchorReach = 0.02;   // how far a replaced point may be from an LFO end
    constexpr double kChopAnchorReach = 1e-6; // chop ends must sit on their points
    // How close to 0 or 1 a lane point or an LFO end must be to count as lying on the note's edge.
    constexpr double kEdgeTolerance = 1e-6;
    // Doubles as the shortest span that is divided by and as the smallest value change that tilts
    // a curve.
    constexpr double kSpanEpsilon = 1e-9;

    double clampUnit (double t) noexcept
    {
        // NaN fails the comparison, so the negated form sends it to 0 instead of letting it
        // through.
        if (!(t > 0.0))
            return 0.0;
        return t < 1.0 ? t : 1.0;
    }

    bool isValidIndex (const std::vector<PitchPoint>& points, int index) noexcept
    {
        return index >= 0 && index < static_cast<int> (points.size());
    }

    // Folds lane numbers the way expressionLane does: an LFO with lane 7 counts as a pan LFO.
    int laneNumber (int lane) noexcept
    {
        return lane == 0 || lane == 1 ? lane : 2;
    }

    // Nearest point within reach of time; ties go to the earlier point.
    int nearestPointWithin (const std::vector<PitchPoint>& points, double time, double reach)
    {
        int best = -1;
        double bestDistance = 0.0;
        for (std::size_t i = 0; i < points.size(); ++i)
        {
            const double d = std::abs (points[i].time - time);
            if (d < reach && (best < 0 || d < bestDistance))
            {
                best = static_cast<int> (i);
                bestDistance = d;
            }
        }
        return best;
    }

    // Takes the first hit in list order rather than the nearest, and a distance equal to reach
    // still counts, unlike in nearestPointWithin.
    int firstPointWithin (const std::vector<PitchPoint>& points, double time, double reach)
    {
        for (std::size_t i = 0; i < points.size(); ++i)
            if (std::abs (points[i].time - time) <= reach)
                return static_cast<int> (i);
        return -1;
    }

    // Fallback after a failed search by time: the old index survives as long as it still falls
    // inside the list.
    int keepIfValid (const std::vector<PitchPoint>& points, int anchor) noexcept
    {
        return isValidIndex (points, anchor) ? anchor : -1;
    }

    // Handle x values are distances, so they take the scale alone, while times go through map with
    // its offset and clamp.
    template <typename Fn> void retimePoints (std::vector<PitchPoint>& points, double handleScale, Fn&& map)
    {
        for (auto& p : points)
        {
            p.time = map (p.time);
            p.handleInX *= handleScale;
            p.handleOutX *= handleScale;
        }
    }

    // Moves an LFO's span onto its anchor points and stretches its generated curve to the new span.
    // Returns nothing; the value follow-up is the pitch LFO's alone.
    template <typename Lfo> void syncSpanToAnchors (Lfo& lfo, const std::vector<PitchPoint>& points)
    {
        // Each end is resolved separately; one without a valid anchor keeps its stored time.
        const double newStart = isValidIndex (points, lfo.startAnchor)
                                    ? points[static_cast<std::size_t> (lfo.startAnchor)].time
                                    : lfo.startTime;
        const double newEnd =
            isValidIndex (points, lfo.endAnchor) ? points[static_cast<std::size_t> (lfo.endAnchor)].time : lfo.endTime;

        if (newStart != lfo.startTime || newEnd != lfo.endTime)
        {
            // With a span going from 0.2..0.6 to 0.4..0.6, a generated point at 0.3 lands on 0.1 *
            // 0.2 / 0.4 + 0.4 = 0.45. Without a usable old and new span there is no ratio, and the
            // points keep their times.
            const double oldSpan = lfo.endTime - lfo.startTime;
            const double newSpan = newEnd - newStart;
            if (oldSpan > kSpanEpsilon && newSpan > kSpanEpsilon)
                for (auto& g : lfo.generatedPoints)
                    g.time = (g.time - lfo.startTime) * newSpan / oldSpan + newStart;
            // Stored after the loop, which still needs the old start.
            lfo.startTime = newStart;
            lfo.endTime = newEnd;
        }
    }
} // namespace

std::vector<PitchPoint>& NoteData::expressionLane (int lane) noexcept
{
    switch (laneNumber (lane))
    {
        case 0:
            return pressurePoints;
        case 1:
            return slidePoints;
        default:
            return panPoints;
    }
}

const std::vector<PitchPoint>& NoteData::expressionLane (int lane) const noexcept
{
    // The non-const overload only selects a member and writes nothing, so the cast is harmless and
    // the lane mapping stays in one place.
    return const_cast<NoteData*> (this)->expressionLane (lane);
}

// Changes indices only; the times follow in syncLfosToAnchors. Pitch LFOs are searched even when
// unanchored, so one with a point close to an end gains an anchor there, while a chop end is
// searched only if it already had one.
void NoteData::reanchorLfos()
{
    for (auto& lfo : pitchLfos)
    {
        const int s = nearestPointWithin (pitchPoints, lfo.startTime, kReanchorReach);
        const int e = nearestPointWithin (pitchPoints, lfo.endTime, kReanchorReach);
        lfo.startAnchor = s >= 0 ? s : keepIfValid (pitchPoints, lfo.startAnchor);
        lfo.endAnchor = e >= 0 ? e : keepIfValid (pitchPoints, lfo.endAnchor);
    }

    if (!chopOn)
        return;
    if (chop.rangeStartAnchor >= 0)
    {
        const int s = firstPointWithin (pitchPoints, chop.rangeStart, kChopAnchorReach);
        chop.rangeStartAnchor = s >= 0 ? s : keepIfValid (pitchPoints, chop.rangeStartAnchor);
    }
    if (chop.rangeEndAnchor >= 0)
    {
        const int e = firstPointWithin (pitchPoints, chop.rangeEnd, kChopAnchorReach);
        chop.rangeEndAnchor = e >= 0 ? e : keepIfValid (pitchPoints, chop.rangeEndAnchor);
    }
}

void NoteData::syncLfosToAnchors()
{
    for (auto& lfo : pitchLfos)
    {
        double d0 = 0.0, d1 = 0.0;
        bool valueChanged = false;
        // The tilt needs both anchors. With just one of them valid the span may still move, but
        // the values stay.
        if (isValidIndex (pitchPoints, lfo.startAnchor) && isValidIndex (pitchPoints, lfo.endAnchor))
        {
            d0 = pitchPoints[static_cast<std::size_t> (lfo.startAnchor)].value - lfo.startValue;
            d1 = pitchPoints[static_cast<std::size_t> (lfo.endAnchor)].value - lfo.endValue;
            valueChanged = std::abs (d0) > kSpanEpsilon || std::abs (d1) > kSpanEpsilon;
            if (!valueChanged)
                d0 = d1 = 0.0;
        }

        // The span moves before the tilt, since the tilt reads the new generated times and divides
        // by the new span.
        syncSpanToAnchors (lfo, pitchPoints);

        if (valueChanged)
        {
            // The curve tilts with its anchors: the start moves by d0, the end by d1, linearly between.
            const double span = lfo.endTime - lfo.startTime;
            // With d0 = 1, d1 = 3 and a span of 0.2..0.6, a point at 0.3 lies a quarter of the way
            // along and rises by 1 + 2 * 0.25 = 1.5.
            for (auto& g : lfo.generatedPoints)
                g.value += span > kSpanEpsilon ? d0 + (d1 - d0) * clampUnit ((g.time - lfo.startTime) / span) : d0;
            // Recording the shift lets the next call find no difference and leave the curve alone.
            lfo.startValue += d0;
            lfo.endValue += d1;
        }
    }

    // Expression LFOs follow their anchors in time only; their values are not tilted.
    for (auto& lfo : exprLfos)
        syncSpanToAnchors (lfo, expressionLane (lfo.lane));

    if (chopOn)
    {
        if (isValidIndex (pitchPoints, chop.rangeStartAnchor))
            chop.rangeStart = pitchPoints[static_cast<std::size_t> (chop.rangeStartAnchor)].time;
        if (isValidIndex (pitchPoints, chop.rangeEndAnchor))
            chop.rangeEnd = pitchPoints[static_cast<std::size_t> (chop.rangeEndAnchor)].time;
    }
}

void NoteData::fixAutoEndPoints()
{
    // Walks back over the auto end points at the tail. An empty list, or one made up of auto end
    // points alone, has no value to copy and is left as it is.
    int lastOrdinary = static_cast<int> (pitchPoints.size()) - 1;
    while (lastOrdinary >= 0 && pitchPoints[static_cast<std::size_t> (lastOrdinary)].autoEndPoint)
        --lastOrdinary;
    if (lastOrdinary < 0)
        return;

    const double value = pitchPoints[static_cast<std::size_t> (lastOrdinary)].value;
    for (std::size_t i = static_cast<std::size_t> (lastOrdinary) + 1; i < pitchPoints.size(); ++i)
    {
        pitchPoints[i].value = value;
        pitchPoints[i].time = 1.0;
    }
}

// Inserting a point at index 1 of a three-point list gives oldToNew = {0, 2, 3}, so an LFO on 1
// and 2 moves to 2 and 3. An entry of -1 unsets the anchor; an index outside the table stays
// unchanged.
void NoteData::remapAnchorIndices (const std::vector<int>& oldToNew)
{
    const auto remap = [&oldToNew] (int& anchor)
    {
        if (anchor >= 0 && anchor < static_cast<int> (oldToNew.size()))
            anchor = oldToNew[static_cast<std::size_t> (anchor)];
    };
    for (auto& lfo : pitchLfos)
    {
        remap (lfo.startAnchor);
        remap (lfo.endAnchor);
    }
    if (chopOn)
    {
        remap (chop.rangeStartAnchor);
        remap (chop.rangeEndAnchor);
    }
}

void NoteData::remapChopRange (double offset, double scale)
{
    // An anchored end takes its time from its point in syncLfosToAnchors instead.
    if (!chopOn || chop.rangeStartAnchor >= 0 || chop.rangeEndAnchor >= 0)
        return;
    chop.rangeStart = clampUnit ((chop.rangeStart - offset) * scale);
    chop.rangeEnd = clampUnit ((chop.rangeEnd - offset) * scale);
}

void NoteData::remapCurveTimes (double offset, double scale)
{
    // An identity mapping returns before the clamp and the sync, leaving the note untouched.
    if (std::abs (scale - 1.0) < 1e-12 && std::abs (offset) < 1e-12)
        return;

    const auto map = [offset, scale] (double t) { return clampUnit ((t - offset) * scale); };
    retimePoints (pitchPoints, scale, map);
    retimePoints (pressurePoints, scale, map);
    retimePoints (slidePoints, scale, map);
    retimePoints (panPoints, scale, map);

    remapChopRange (offset, scale);

    const auto retimeLfo = [&] (auto& lfo, const std::vector<PitchPoint>& points)
    {
        // Copies the time of the anchor point, which has been mapped by now; only a free end is
        // mapped here.
        lfo.startTime = isValidIndex (points, lfo.startAnchor) ? points[static_cast<std::size_t> (lfo.startAnchor)].time
                                                               : map (lfo.startTime);
        lfo.endTime = isValidIndex (points, lfo.endAnchor) ? points[static_cast<std::size_t> (lfo.endAnchor)].time
                                                           : map (lfo.endTime);
        retimePoints (lfo.generatedPoints, scale, map);
    };
    for (auto& lfo : pitchLfos)
        retimeLfo (lfo, pitchPoints);
    for (auto& lfo : exprLfos)
        retimeLfo (lfo, expressionLane (lfo.lane));

    // Anchored LFO times already match, so what this adds is the value follow-up of the pitch LFOs
    // and the anchored chop ends.
    syncLfosToAnchors();
}

NoteData::PinnedLaneEnds NoteData::countPinnedLaneEnds() const
{
    PinnedLaneEnds pinned;
    for (int lane = 0; lane < 3; ++lane)
    {
        const auto& points = expressionLane (lane);
        if (points.size() < 2)
            continue;

        int start = 0;
        // Several points may share an edge, so the whole run is counted, up to the first point off
        // the edge.
        while (start < static_cast<int> (points.size()) &&
               points[static_cast<std::size_t> (start)].time <= kEdgeTolerance)
            ++start;
        int end = 0;
        while (end < static_cast<int> (points.size()) &&
               points[points.size() - 1 - static_cast<std::size_t> (end)].time >= 1.0 - kEdgeTolerance)
            ++end;

        // An LFO that reaches an edge owns it: its lane points are not held there.
        for (const auto& lfo : exprLfos)
        {
            if (laneNumber (lfo.lane) != lane)
                continue;
            if (lfo.startTime <= kEdgeTolerance)
                start = 0;
            if (lfo.endTime >= 1.0 - kEdgeTolerance)
                end = 0;
        }
        pinned.startCount[lane] = start;
        pinned.endCount[lane] = end;
    }
    return pinned;
}

// The counts are positions from either end of a lane, so they fit only while its points keep their
// order.
void NoteData::restorePinnedLaneEnds (const PinnedLaneEnds& pinned)
{
    for (int lane = 0; lane < 3; ++lane)
    {
        auto& points = expressionLane (lane);
        if (points.size() < 2)
            continue;
        const std::size_t n = points.size();
        // Limiting the counts to 0..n keeps the index n - 1 - i below from wrapping around.
        const std::size_t start =
            std::min<std::size_t> (static_cast<std::size_t> (std::max (pinned.startCount[lane], 0)), n);
        const std::size_t end =
            std::min<std::size_t> (static_cast<std::size_t> (std::max (pinned.endCount[lane], 0)), n);
        for (std::size_t i = 0; i < start; ++i)
            points[i].time = 0.0;
        // Runs second, so a point counted from both sides ends at 1.
        for (std::size_t i = 0; i < end; ++i)
            points[n - 1 - i].time = 1.0;
    }
}
