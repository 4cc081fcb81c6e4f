/*
 * Turns a drawn stroke of beat and pitch samples into notes with Bezier pitch curves.
 * brushStrokeToNotes cuts the stroke into sweeps where its direction in time reverses, and
 * rescales each sweep to times from 0 to 1 and pitches relative to its note. fitBrushCurve then
 * keeps the samples that shape the line, fits a cubic span between neighbouring ones by least
 * squares and splits the spans that still miss. The functions share no state, but the fitting
 * relies on samples sorted by time, which brushStrokeToNotes ensures before it calls.
 */
#include "transforms/BrushFit.h"

#include "model/CurveEvaluation.h"
#include "transforms/FreeTransform.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{

// The direction is settled once the stroke has moved more than r from its start. After that,
// extreme marks the furthest sample, and only a retreat of more than r from it counts as a turn,
// so smaller jitter does not cut. With r = 0.1, beats 0, 0.5, 1.0, 0.95, 0.8 turn at 0.8 and are
// cut at 1.0.
std::vector<std::vector<BrushSample>> splitStrokeIntoSweeps (const std::vector<BrushSample>& samples, double r)
{
    std::vector<std::vector<BrushSample>> sweeps;
    if (samples.empty())
        return sweeps;
    std::vector<BrushSample> current {samples.front()};
    int direction = 0;
    size_t extreme = 0;
    for (size_t s = 1; s < samples.size(); ++s)
    {
        const double beat = samples[s].beat;
        current.push_back (samples[s]);
        const size_t here = current.size() - 1;
        bool turned = false;
        if (direction == 0)
        {
            if (std::abs (beat - current.front().beat) > r)
            {
                direction = beat > current.front().beat ? 1 : -1;
                extreme = here;
            }
        }
        else if (direction > 0)
        {
            if (beat > current[extreme].beat)
                extreme = here;
            else if (current[extreme].beat - beat > r)
                turned = true;
        }
        else
        {
            if (beat < current[extreme].beat)
                extreme = here;
            else if (beat - current[extreme].beat > r)
                turned = true;
        }
        if (!turned)
            continue;
        // The extreme sample ends this sweep and also begins the next, so the two meet without a
        // gap.
        sweeps.emplace_back (current.begin(), current.begin() + (std::ptrdiff_t) extreme + 1);
        current.erase (current.begin(), current.begin() + (std::ptrdiff_t) extreme);
        direction = -direction;
        extreme = 0;
        // The samples left over already run the new way, so their own furthest one has to be found
        // before the walk goes on.
        for (size_t i = 1; i < current.size(); ++i)
            if (direction > 0 ? current[i].beat > current[extreme].beat : current[i].beat < current[extreme].beat)
                extreme = i;
    }
    sweeps.push_back (std::move (current));

    // A lone sweep is returned however narrow it is; the width test below applies only when there
    // are several.
    if (sweeps.size() < 2)
        return sweeps;
    std::vector<std::vector<BrushSample>> kept;
    for (size_t i = 0; i < sweeps.size(); ++i)
    {
        const auto [lo, hi] = std::minmax_element (sweeps[i].begin(), sweeps[i].end(),
                                                   [] (const BrushSample& a, const BrushSample& b) { return a.beat < b.beat; });
        // The first and last sweeps must be wider than the inner ones, which drops small hooks
        // where the stroke begins or ends: with r = 0.1 they need 0.25 beat.
        const bool end = i == 0 || i + 1 == sweeps.size();
        if (hi->beat - lo->beat >= (end ? 2.5 * r : r))
            kept.push_back (sweeps[i]);
    }
    if (kept.empty())
        kept.push_back (std::move (sweeps.front()));
    return kept;
}

// Adds marks for the inner samples of the range and clears none. The two ends are left to the
// caller, and a range without inner samples changes nothing.
void markDouglasPeucker (const std::vector<TimeValue>& points, int first, int last, double tolerance, std::vector<bool>& keepMask)
{
    if (first < 0 || last >= (int) points.size() || last - first < 2)
        return;
    std::vector<double> times, values;
    times.reserve ((size_t) (last - first + 1));
    values.reserve (times.capacity());
    for (int i = first; i <= last; ++i)
    {
        times.push_back (points[(size_t) i].first);
        values.push_back (points[(size_t) i].second);
    }
    std::vector<bool> keep;
    douglasPeuckerKeepMask (times, values, {}, tolerance, keep, ChordDistance::euclidean);
    if (keepMask.size() < points.size())
        keepMask.resize (points.size(), false);
    // keep is indexed from first, keepMask from the start of points.
    for (int i = first + 1; i < last; ++i)
        if (keep[(size_t) (i - first)])
            keepMask[(size_t) i] = true;
}

// Returns the largest value difference at the inner samples, taken at equal time and not as a
// distance to the curve. Without inner samples, or with an exact match, the result is 0 and index
// -1.
std::pair<double, int> measureSpanError (const std::vector<TimeValue>& points, int a, int b,
                                         const double (&outHandle)[2], const double (&inHandle)[2])
{
    PitchPoint span[2];
    span[0].time = points[(size_t) a].first;
    span[0].value = points[(size_t) a].second;
    span[0].handleOutX = outHandle[0];
    span[0].handleOutY = outHandle[1];
    span[1].time = points[(size_t) b].first;
    span[1].value = points[(size_t) b].second;
    span[1].handleInX = inHandle[0];
    span[1].handleInY = inHandle[1];
    double worst = 0.0;
    int index = -1;
    for (int i = a + 1; i < b; ++i)
    {
        const double e = std::abs (evaluatePitchPoints (span, points[(size_t) i].first) - points[(size_t) i].second);
        if (e > worst)
        {
            worst = e;
            index = i;
        }
    }
    return {worst, index};
}

// Handles are set only when they beat the span without handles. The error and worst index are
// reported either way, so that fitBrushCurve can decide on a split.
SpanFit fitSpanBezier (const std::vector<TimeValue>& points, double threshold, int a, int b)
{
    SpanFit fit;
    const double t0 = points[(size_t) a].first, y0 = points[(size_t) a].second;
    const double t3 = points[(size_t) b].first, y3 = points[(size_t) b].second;
    const double dt = t3 - t0;
    if (b - a < 2 || dt < 1e-9)
        return fit;
    static constexpr double none[2] = {0.0, 0.0};
    const auto [e0, i0] = measureSpanError (points, a, b, none, none);
    fit.maxError = e0;
    fit.worstIndex = i0;
    // A span that is good enough without handles stays plain, at half the error that would cause a
    // split.
    if (e0 <= 0.5 * threshold)
        return fit;

    // Sums of the least squares equations. The end points are fixed, so only the two inner control
    // points are unknown; rx and ry are what remains of a sample once the ends' share is taken
    // out.
    double c11 = 0, c22 = 0, c12 = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    double lo = y0, hi = y0;
    for (int i = a; i <= b; ++i)
    {
        const double t = points[(size_t) i].first, y = points[(size_t) i].second;
        lo = std::min (lo, y);
        hi = std::max (hi, y);
        // Assumes that the curve parameter runs evenly with time: from 0.2 to 0.6, time 0.3 gives
        // u = 0.25. The real curve may differ, which is why the result is measured again below.
        const double u = (t - t0) / dt, w = 1.0 - u;
        const double b0 = w * w * w, b1 = 3.0 * w * w * u, b2 = 3.0 * w * u * u, b3 = u * u * u;
        const double rx = t - (b0 * t0 + b3 * t3), ry = y - (b0 * y0 + b3 * y3);
        c11 += b1 * b1;
        c22 += b2 * b2;
        c12 += b1 * b2;
        x1 += rx * b1;
        x2 += rx * b2;
        y1 += ry * b1;
        y2 += ry * b2;
    }
    const double det = c11 * c22 - c12 * c12;
    // A single inner sample makes the determinant zero, because many handle pairs pass through it.
    // The span then keeps no handles.
    if (std::abs (det) < 1e-12)
        return fit;
    const double p1t = (x1 * c22 - x2 * c12) / det, p1y = (y1 * c22 - y2 * c12) / det;
    const double p2t = (x2 * c11 - x1 * c12) / det, p2y = (y2 * c11 - y1 * c12) / det;

    // Handles are offsets from their own end point. The outgoing one may only point forward and
    // the incoming one only backward, each by at most the span's length.
    double out[2] = {std::clamp (p1t - t0, 0.0, dt), p1y - y0};
    double in[2] = {std::clamp (p2t - t3, -dt, 0.0), p2y - y3};
    // Handles that overlap in time are shortened together so the curve cannot run back in time:
    // with dt 0.4, lengths 0.3 and 0.2 are scaled by 0.8 to 0.24 and 0.16.
    if (out[0] - in[0] > dt)
    {
        const double k = dt / (out[0] - in[0]);
        out[0] *= k;
        in[0] *= k;
    }
    // Control points inside the drawn value range: the curve adds no humps the hand did not draw.
    out[1] = std::clamp (out[1], lo - y0, hi - y0);
    in[1] = std::clamp (in[1], lo - y3, hi - y3);

    const auto [e1, i1] = measureSpanError (points, a, b, out, in);
    // The clamping above can spoil the solution, so it is taken only if its measured error is
    // really smaller.
    if (e1 < e0)
    {
        fit.outHandle[0] = out[0], fit.outHandle[1] = out[1];
        fit.inHandle[0] = in[0], fit.inHandle[1] = in[1];
        fit.maxError = e1;
        fit.worstIndex = i1;
    }
    return fit;
}

// Expects times sorted within 0 to 1, and s in the unit of the values. The result is empty for no
// samples, otherwise it has at least two points.
std::vector<PitchPoint> fitBrushCurve (const std::vector<TimeValue>& points, double s)
{
    const int n = (int) points.size();
    if (n == 0)
        return {};
    std::vector<bool> mask ((size_t) n, false);
    mask.front() = mask.back() = true;
    markDouglasPeucker (points, 0, n - 1, s, mask);
    std::vector<int> kept;
    for (int i = 0; i < n; ++i)
        if (mask[(size_t) i])
            kept.push_back (i);

    // Refinement: a span that misses its samples by more than 0.4 s is split at its worst sample.
    const double threshold = 0.4 * s;
    std::vector<SpanFit> fits;
    bool fitsMatch = false;
    // Each round splits a span at most once, and the limit of eight bounds the work even if some
    // spans still miss.
    for (int round = 0; round < 8; ++round)
    {
        std::vector<int> next;
        fits.clear();
        bool changed = false;
        for (size_t k = 0; k + 1 < kept.size(); ++k)
        {
            const int a = kept[k], b = kept[k + 1];
            const SpanFit fit = fitSpanBezier (points, threshold, a, b);
            fits.push_back (fit);
            next.push_back (a);
            // The strict bounds refuse index -1 and the span's own ends, so kept stays rising
            // without duplicates: 0, 10 with the worst sample at 4 becomes 0, 4, 10.
            if (fit.maxError > threshold && a < fit.worstIndex && fit.worstIndex < b)
            {
                next.push_back (fit.worstIndex);
                changed = true;
            }
        }
        next.push_back (kept.back());
        kept = std::move (next);
        fitsMatch = !changed;
        if (!changed)
            break;
    }
    // When the last round still split something, fits describes the older, shorter list. The point
    // loop needs exactly one fit per span of kept.
    if (!fitsMatch)
    {
        fits.clear();
        for (size_t k = 0; k + 1 < kept.size(); ++k)
            fits.push_back (fitSpanBezier (points, threshold, kept[k], kept[k + 1]));
    }

    std::vector<PitchPoint> out;
    out.reserve (kept.size());
    for (size_t k = 0; k < kept.size(); ++k)
    {
        PitchPoint p;
        p.time = std::clamp (points[(size_t) kept[k]].first, 0.0, 1.0);
        p.value = points[(size_t) kept[k]].second;
        // Point k takes its incoming handle from the span before it and its outgoing one from the
        // span after.
        if (k > 0)
            p.handleInX = fits[k - 1].inHandle[0], p.handleInY = fits[k - 1].inHandle[1];
        if (k + 1 < kept.size())
            p.handleOutX = fits[k].outHandle[0], p.handleOutY = fits[k].outHandle[1];
        if (k > 0 && k + 1 < kept.size())
        {
            const double inLen = std::hypot (p.handleInX, p.handleInY), outLen = std::hypot (p.handleOutX, p.handleOutY);
            const double dot = p.handleInX * p.handleOutX + p.handleInY * p.handleOutY;
            const double cross = p.handleInX * p.handleOutY - p.handleInY * p.handleOutX;
            // Handles that are not opposite within about three degrees move on their own.
            p.handlesBroken = inLen > 1e-9 && outLen > 1e-9 && (dot >= 0.0 || std::abs (cross) > 0.05 * inLen * outLen);
        }
        out.push_back (p);
    }
    // Only a single sample leads here; its value is repeated to give a flat curve.
    if (out.size() < 2)
    {
        PitchPoint first, last;
        first.value = points.front().second;
        last.time = 1.0;
        last.value = points.back().second;
        return {first, last};
    }
    // The samples may stop short of the note's ends, for example when the minimum length exceeds
    // the drawn width, so the outer points are moved there.
    out.front().time = 0.0;
    out.back().time = 1.0;
    return out;
}

std::vector<BrushNote> brushStrokeToNotes (const std::vector<BrushSample>& stroke, double pixelsPerBeat, double tolerance,
                                           const std::function<double (double)>& snapFirstStart)
{
    std::vector<BrushNote> notes;
    // Ten pixels expressed in beats: 0.25 at 40 pixels per beat.
    const double r = 10.0 / std::max (pixelsPerBeat, 1.0);
    const auto sweeps = splitStrokeIntoSweeps (stroke, r);
    const double minLength = sweeps.size() == 1 ? 0.25 : 1.0 / 64.0;
    for (size_t w = 0; w < sweeps.size(); ++w)
    {
        auto sweep = sweeps[w];
        if (sweep.size() < 2)
            continue;
        double lo = sweep.front().beat, hi = lo, sum = 0.0;
        for (const auto& s : sweep)
        {
            lo = std::min (lo, s.beat);
            hi = std::max (hi, s.beat);
            sum += s.pitch;
        }
        BrushNote note;
        // The rounded mean pitch becomes the note, which keeps the curve's offsets around zero.
        note.noteNumber = (int) std::clamp (std::lround (sum / (double) sweep.size()), 0L, 127L);
        note.start = lo;
        if (w == 0 && snapFirstStart)
            note.start = snapFirstStart (lo);
        // Must come before the sample times are worked out, since those are relative to the final
        // start.
        note.start = std::max (note.start, 0.0);
        // Uses the drawn width and not the snapped start, so snapping moves the note without
        // resizing it.
        note.length = std::max (hi - lo, minLength);

        // A leftward sweep arrives with falling beats, while the fit needs rising times.
        std::stable_sort (sweep.begin(), sweep.end(), [] (const BrushSample& a, const BrushSample& b) { return a.beat < b.beat; });
        std::vector<TimeValue> points;
        points.reserve (sweep.size());
        for (const auto& s : sweep)
            points.emplace_back (std::clamp ((s.beat - note.start) / note.length, 0.0, 1.0), s.pitch - note.noteNumber);
        note.points = fitBrushCurve (points, tolerance);
        notes.push_back (std::move (note));
    }
    return notes;
}

} // namespace quillotone
