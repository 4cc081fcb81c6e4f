#pragma once

#include "model/PitchPoint.h"
#include "transforms/Simplify.h"

#include <functional>
#include <utility>
#include <vector>

// A freehand brush stroke turned into notes: the stroke is cut where it turns back in time, and each
// sweep's wobble is reduced to a few pitch points with fitted Bezier handles. Pure functions, no GUI
// types; the roll's release calls them on the message thread.
namespace quillotone
{

// One recorded pointer position: beat, and fractional MIDI pitch (a row's centre is the whole note).
struct BrushSample
{
    double beat = 0.0;
    double pitch = 0.0;
};

// The fit of one span between two kept points. Handles are relative to their point, in note-time and
// semitones; worstIndex is -1 when no inner sample misses the curve.
struct SpanFit
{
    double outHandle[2] = {0.0, 0.0};
    double inHandle[2] = {0.0, 0.0};
    double maxError = 0.0;
    int worstIndex = -1;
};

// The stroke cut at its turns in beat: a turn is a step back of more than reverseThreshold beats from
// the sweep's extreme, which both sweeps share. With two or more sweeps, end sweeps narrower than
// 2.5 thresholds and inner ones narrower than one are dropped (the first is kept when all would be).
std::vector<std::vector<BrushSample>> splitStrokeIntoSweeps (const std::vector<BrushSample>& samples, double reverseThreshold);

// Sets the keep bits of the points between first and last that a Douglas-Peucker reduction with the
// Euclidean distance to the chord segment retains (first and last themselves are left as they are).
void markDouglasPeucker (const std::vector<TimeValue>& points, int first, int last, double tolerance,
                         std::vector<bool>& keepMask);

// Largest |curve - value| over the inner samples a < i < b of the curve from point a to point b with
// those handles, and the first sample reaching it (-1 when all lie on it).
std::pair<double, int> measureSpanError (const std::vector<TimeValue>& points, int a, int b,
                                         const double (&outHandle)[2], const double (&inHandle)[2]);

// Least-squares cubic between kept points a and b, handles clamped within the span's time and the
// samples' value range; the straight line when it is close enough (half of threshold) or fits better.
SpanFit fitSpanBezier (const std::vector<TimeValue>& points, double threshold, int a, int b);

// A sweep's normalised (t, v) points reduced and fitted with tolerance s: the pitch points of its note.
std::vector<PitchPoint> fitBrushCurve (const std::vector<TimeValue>& points, double tolerance);

// One note a sweep becomes.
struct BrushNote
{
    int noteNumber = 60;
    double start = 0.0, length = 0.25;
    std::vector<PitchPoint> points;
};

// Every sweep of two or more samples as a note: row = rounded mean pitch, start snapped (for the first
// sweep only, when snapFirstStart is given) and never before 0, length at least 0.25 beat for a lone
// sweep or 1/64 beat among several, the curve from fitBrushCurve.
std::vector<BrushNote> brushStrokeToNotes (const std::vector<BrushSample>& stroke, double pixelsPerBeat, double tolerance,
                                           const std::function<double (double)>& snapFirstStart);

} // namespace quillotone
