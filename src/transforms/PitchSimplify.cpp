/*
 * Reduces a note's pitch curve in stages: simplifyNotes copies the anchor points, reduces the
 * curve in one of two modes, rounds values, puts lost anchors back, pins the end times and tidies
 * handles. The order matters. Anchors return after the rounding, so a reinserted one has its input
 * value, and handles are tidied last because new points and pinned times change segment widths.
 * The note itself is only read, and the statistics compare the finished curve with the input.
 */
#include "transforms/PitchSimplify.h"

#include "model/CurveEvaluation.h"
#include "transforms/FreeTransform.h"
#include "transforms/TakePolish.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{

namespace
{
void clearHandles (PitchPoint& p) noexcept
{
    p.handleInX = p.handleInY = p.handleOutX = p.handleOutY = 0.0;
}

// Only the two handles facing the segment matter. A segment without width counts as straight,
// which keeps it out of the sampling.
bool isBezierSegment (const PitchPoint& a, const PitchPoint& b) noexcept
{
    return b.time - a.time > 1e-9 && (a.handleOutX != 0.0 || a.handleOutY != 0.0 || b.handleInX != 0.0 || b.handleInY != 0.0);
}

// The points Douglas-Peucker keeps on their (time, value) pairs, in order.
std::vector<PitchPoint> keptByMask (const std::vector<PitchPoint>& points, double tolerance)
{
    std::vector<double> times, values;
    times.reserve (points.size());
    values.reserve (points.size());
    for (const auto& p : points)
    {
        times.push_back (p.time);
        values.push_back (p.value);
    }
    std::vector<bool> keep;
    douglasPeuckerKeepMask (times, values, {}, tolerance, keep);
    std::vector<PitchPoint> out;
    // The size test covers a mask shorter than the point list; points beyond it are dropped.
    for (size_t i = 0; i < points.size(); ++i)
        if (i < keep.size() && keep[i])
            out.push_back (points[i]);
    return out;
}

// The input with every Bezier segment flattened into samples: 2000 subdivisions over the note
// shared out by span, at least 8 and at most 2000 a segment. Straight-only curves pass as they are.
std::vector<PitchPoint> workPoints (const std::vector<PitchPoint>& points)
{
    const size_t n = points.size();
    size_t m = n;
    // Trailing automatic end points take no part in the sampling, though the loop below still
    // copies them.
    while (m > 1 && points[m - 1].autoEndPoint)
        --m;
    double total = 0.0;
    for (size_t i = 0; i + 1 < m; ++i)
        if (isBezierSegment (points[i], points[i + 1]))
            total += points[i + 1].time - points[i].time;
    std::vector<PitchPoint> work;
    if (m < 2 || total <= 0.0)
        work = points;
    else
        for (size_t i = 0; i < n; ++i)
        {
            // The samples carry the shape from here on, so handles left on the copied points would
            // bend it a second time.
            auto p = points[i];
            clearHandles (p);
            p.handlesBroken = false;
            work.push_back (p);
            if (i + 1 < m && isBezierSegment (points[i], points[i + 1]))
            {
                const double t0 = points[i].time, dt = points[i + 1].time - t0;
                // Bezier spans of 0.1 and 0.3 total 0.4 and get 500 and 1500 subdivisions; a span
                // of 0.001 would get 5 and is raised to 8.
                const int k = std::clamp ((int) std::ceil (dt * 2000.0 / total), 8, 2000);
                // Starts at 1 and stops before k because both ends of the segment are points
                // already in the list.
                for (int j = 1; j < k; ++j)
                {
                    PitchPoint s = p;
                    s.time = t0 + j * dt / k;
                    // Evaluates the untouched input, as the copies in work have lost their
                    // handles.
                    s.value = evaluatePitchPoints (points, s.time);
                    work.push_back (s);
                }
            }
        }
    // A dense list goes to the take simplifier thinned first, as long as a span stays.
    if (work.size() > 4000)
        if (auto reduced = keptByMask (work, 0.002); reduced.size() >= 2)
            work = std::move (reduced);
    return work;
}

// The interior points moved onto the beat grid when within reach, each only between its
// neighbours (the one before already moved) with 0.0001 to spare.
void snapTimes (std::vector<PitchPoint>& points, const NoteData& note, double grid, double reach)
{
    const double start = note.startBeat, length = note.lengthBeats;
    // The length is a divisor below, and with two points or fewer there is no interior point to
    // move.
    if (reach <= 0.0 || length <= 1e-6 || points.size() <= 2 || grid <= 0.0)
        return;
    for (size_t i = 1; i + 1 < points.size(); ++i)
    {
        const double beat = points[i].time * length + start;
        // Point times are fractions of the note while the grid lies on absolute beats. A point at
        // 0.26 in a note from beat 1 with length 2 is at 1.52; on a 0.25 grid it goes to 1.5,
        // which is 0.25 as a fraction.
        const double g = std::round (beat / grid) * grid;
        if (std::abs (g - beat) > reach)
            continue;
        const double t = std::clamp ((g - start) / length, 0.0, 1.0);
        // A point that does not fit keeps its time, so two points drawn to the same grid line
        // cannot merge or swap.
        if (t > points[i - 1].time + 0.0001 && t < points[i + 1].time - 0.0001)
            points[i].time = t;
    }
}

// Handles that point backwards turn flat, and a pair that would overlap within its segment shrinks
// to fit it.
void tidyHandles (std::vector<PitchPoint>& points)
{
    for (size_t i = 0; i + 1 < points.size(); ++i)
    {
        auto& a = points[i];
        auto& b = points[i + 1];
        const double dt = b.time - a.time;
        if (dt > 1e-9)
        {
            if (a.handleOutX < 0.0)
                a.handleOutX = 0.0;
            if (b.handleInX > 0.0)
                b.handleInX = 0.0;
            // After the two clamps neither term can be negative, so this is the combined length of
            // both handles.
            const double reach = a.handleOutX - b.handleInX;
            if (reach > dt)
            {
                // With dt 0.2 and handles of 0.2 each, f is 0.5 and they meet at the middle.
                // Scaling the vertical part too keeps each handle's slope.
                const double f = dt / reach;
                a.handleOutX *= f, a.handleOutY *= f;
                b.handleInX *= f, b.handleInY *= f;
            }
        }
        else
        {
            a.handleOutX = a.handleOutY = 0.0;
            b.handleInX = b.handleInY = 0.0;
        }
    }
}
} // namespace

// Strength 0 gives 0.008, 0.5 about 0.025 and 1 gives 0.08; values outside that range are clamped.
double pitchSimplifyTolerance (double strength) { return 0.008 * std::pow (10.0, std::clamp (strength, 0.0, 1.0)); }

MusicalReduceParams pitchSimplifyReduceParams (const PitchSimplifySettings& settings, const NoteData& note)
{
    // Strength enters the linear formulas unclamped; only the tolerance limits it. At 0.5 the
    // level spread is 0.07 and the prominence 0.21.
    const double s = settings.strength;
    MusicalReduceParams p;
    p.levelSpread = 0.06 * s + 0.04;
    p.minLevelBeats = 0.1;
    p.minProminence = 0.3 * s + 0.06;
    p.tolerance = pitchSimplifyTolerance (s);
    p.gridBeats = settings.snapGridBeats;
    p.minGapBeats = 0.05 * s + 0.015;
    p.gridCaptureBeats = 0.045;
    p.noteStart = note.startBeat;
    p.noteLength = note.lengthBeats;
    p.lineStepLimit = 0.3;
    return p;
}

TakePolishParams pitchSimplifyPolishParams (const PitchSimplifySettings& settings)
{
    const double s = settings.strength;
    // This condition and the rounding in simplifyNotes exclude each other through levelsOnly, so a
    // quantize step is never applied twice.
    const bool levels = settings.quantizeStep > 0.0 && settings.levelsOnly;
    TakePolishParams p;
    p.snapFraction = levels ? 0.5 : 0.0;
    p.pitchStep = levels ? settings.quantizeStep : 1.0;
    p.pitchOffset = levels ? settings.quantizeOffset : 0.0;
    p.fitRmsFloor = 0.24 * s + 0.08;
    p.fitRmsPerSemitone = 0.06 * s + 0.03;
    p.glideMinStep = 0.3;
    // Runs against the other strength terms: 1.25 at strength 0, down to 0.35 at strength 1.
    p.peakProminence = (1.0 - s) * 0.9 + 0.35;
    p.flatStep = 0.02;
    p.cornerFlatness = 0.08 * s + 0.06;
    p.fitMaxError = 0.32 * s + 0.12;
    p.blipMaxBeats = 0.3;
    p.blipMinSideBeats = 0.03;
    p.onsetSnapMaxBeats = settings.snapReachBeats;
    return p;
}

// A valid index wins even if its point lies at another time; the time is only the fallback.
void appendAnchorPoint (const std::vector<PitchPoint>& points, int index, double time, std::vector<PitchPoint>& out)
{
    if (index >= 0 && (size_t) index < points.size())
        return out.push_back (points[(size_t) index]);
    for (const auto& p : points)
        if (std::abs (p.time - time) <= 1e-9)
            return out.push_back (p);
}

std::vector<PitchPoint> simplifyNotes (const NoteData& note, const PitchSimplifySettings& settings, PitchSimplifyStats* stats,
                                       const TakeCurveReducer& reduce)
{
    const auto& input = note.pitchPoints;
    const int n = (int) input.size();
    // Both counts are set before the early return, so an unchanged short curve still reports them.
    if (stats != nullptr)
        stats->pointsBefore = stats->pointsAfter = n;
    if (n < 3)
        return input;

    std::vector<PitchPoint> anchors;
    for (const auto& lfo : note.pitchLfos)
    {
        appendAnchorPoint (input, lfo.startAnchor, lfo.startTime, anchors);
        appendAnchorPoint (input, lfo.endAnchor, lfo.endTime, anchors);
    }
    if (note.chopOn)
    {
        appendAnchorPoint (input, note.chop.rangeStartAnchor, note.chop.rangeStart, anchors);
        appendAnchorPoint (input, note.chop.rangeEndAnchor, note.chop.rangeEnd, anchors);
    }
    const double tol = pitchSimplifyTolerance (settings.strength);

    std::vector<PitchPoint> result;
    if (settings.mode == 0)
    {
        const auto work = workPoints (input);
        const auto params = pitchSimplifyReduceParams (settings, note);
        result = reduce ? reduce (work, params) : reduceCurveMusically (work, params);
        bool fitted = false;
        if (settings.curveFit && result.size() >= 3)
        {
            // The polisher edits a whole note in place, so it is given a copy holding the reduced
            // curve. If one point comes back, the reduced curve is kept instead.
            NoteData copy = note;
            copy.pitchPoints = result;
            polishTake (copy, settings.snapGridBeats, pitchSimplifyPolishParams (settings));
            fitted = true;
            if (copy.pitchPoints.size() >= 2)
                result = std::move (copy.pitchPoints);
            else if (copy.pitchPoints.empty())
            {
                // Polished away as flat: a flat line on the note's pitch across the input's span.
                PitchPoint first = input.front(), last = input.back();
                for (auto* p : { &first, &last })
                {
                    clearHandles (*p);
                    p->value = 0.0;
                }
                result = { first, last };
            }
        }
        // The polisher receives the grid and the snap reach itself, so the separate time snap runs
        // only when the fit was skipped.
        if (!fitted)
        {
            for (auto& p : result)
            {
                clearHandles (p);
                p.handlesBroken = false;
            }
            snapTimes (result, note, settings.snapGridBeats, settings.snapReachBeats);
        }
    }
    else
    {
        result = keptByMask (input, tol);
        for (auto& p : result)
        {
            clearHandles (p);
            p.handlesBroken = false;
        }
    }

    // The offset shifts the grid: with step 1 and offset 0.3, a value of 1.9 becomes 2.2, rounds
    // to 2 and ends at 1.7.
    if (const double step = settings.quantizeStep; step > 0.0 && !settings.levelsOnly)
        for (auto& p : result)
            p.value = std::round ((p.value + settings.quantizeOffset) / step) * step - settings.quantizeOffset;

    std::vector<double> reinserted;
    for (auto a : anchors)
    {
        // Anchors already put back are in result too, so one shared by two LFOs is inserted once.
        // A surviving point keeps its rounded value.
        const bool present = std::any_of (result.begin(), result.end(), [&a] (const PitchPoint& p) { return std::abs (p.time - a.time) <= 1e-6; });
        if (present)
            continue;
        clearHandles (a);
        result.push_back (a);
        reinserted.push_back (a.time);
    }
    std::stable_sort (result.begin(), result.end(), [] (const PitchPoint& a, const PitchPoint& b) { return a.time < b.time; });
    for (const double t : reinserted)
    {
        // Exact comparison works because the time was copied from the anchor and the sort does not
        // alter it.
        const auto at = std::find_if (result.begin(), result.end(), [t] (const PitchPoint& p) { return p.time == t; });
        if (at == result.end() || at == result.begin() || at + 1 == result.end())
            continue;
        auto& prev = *(at - 1);
        auto& next = *(at + 1);
        const double span = next.time - prev.time;
        if (span <= 1e-9)
            continue;
        // The segment the anchor splits keeps about its shape.
        const double before = (t - prev.time) / span, after = (next.time - t) / span;
        // An anchor at 0.3 between points at 0.2 and 0.6 leaves a quarter of the span before it
        // and three quarters after, and the outer handles shrink to those shares.
        prev.handleOutX *= before, prev.handleOutY *= before;
        next.handleInX *= after, next.handleInY *= after;
    }
    if (!result.empty())
    {
        // A reduction may have dropped or moved an end point; pinning the times makes the curve
        // cover the input's span again.
        result.front().time = input.front().time;
        result.back().time = input.back().time;
    }
    tidyHandles (result);

    if (stats != nullptr)
    {
        stats->pointsAfter = (int) result.size();
        double largest = 0.0, squares = 0.0;
        // Both ends are included, hence 513 samples and the divisor below. Values are semitones,
        // so 100 turns them into cents.
        for (int k = 0; k <= 512; ++k)
        {
            const double t = k / 512.0;
            const double e = std::abs (evaluatePitchPoints (input, t) - evaluatePitchPoints (result, t));
            largest = std::max (largest, e);
            squares += e * e;
        }
        stats->maxErrorCents = 100.0 * largest;
        stats->rmsErrorCents = 100.0 * std::sqrt (squares / 513.0);
    }
    return result;
}

} // namespace quillotone
