#include "model/NoteSplit.h"

#include "model/CurveEvaluation.h"
#include "model/LfoGeneration.h"
#include "model/NoteSequence.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace
{
    constexpr double kMinInside = 0.01;      // beats a cut keeps from either edge of the note
    constexpr double kNearCut = 0.001;       // points and spans this close to the cut count as on it
    constexpr double kSeamTolerance = 1e-6;  // a rotated shape's seam joins when its values meet
    constexpr int kPhaseSamples = 2048;      // speed samples for the phase travelled before a cut

    double frac (double x) noexcept { return x - std::floor (x); }

    // Index of a point inserted at t without changing the curve's shape; outside the points (or
    // with fewer than two) a plain point is put in time order instead. `subdivided` tells whether
    // the point came from cutting a segment, so that it already carries the curve's exact value.
    int pointAt (std::vector<PitchPoint>& points, double t, bool& subdivided)
    {
        const auto before = points.size();
        const int i = splitPitchCurveAt (points, t);
        subdivided = i >= 0 && points.size() > before;
        if (i >= 0)
            return i;
        PitchPoint plain;
        plain.time = t;
        const auto at = std::find_if (points.begin(), points.end(), [t] (const PitchPoint& p) { return p.time > t; });
        return static_cast<int> (points.insert (at, plain) - points.begin());
    }

    // `valueAtCut` is the curve's value at s as the play evaluator gives it. A point cut out of a
    // segment keeps its own value instead where `trustSubdivision` says the segment is the curve
    // there: the evaluator solves Beziers only to 1e-4 of a segment, and its error would put a kink
    // into both halves.
    void shareOut (std::vector<PitchPoint> points, double s, double valueAtCut, bool trustSubdivision,
                   std::vector<PitchPoint>& left, std::vector<PitchPoint>& right)
    {
        left.clear();
        right.clear();
        if (points.empty())
            return;
        const double ls = 1.0 / s, rs = 1.0 / (1.0 - s);
        bool subdivided = false;
        const int cut = pointAt (points, s, subdivided);
        PitchPoint split = points[static_cast<std::size_t> (cut)];
        if (!(subdivided && trustSubdivision && std::abs (split.value - valueAtCut) < 0.01))
            split.value = valueAtCut;
        split.autoEndPoint = false;

        for (int i = 0; i < static_cast<int> (points.size()); ++i)
        {
            if (i == cut)
                continue;
            PitchPoint p = points[static_cast<std::size_t> (i)];
            if (p.time < s - kNearCut)
            {
                p.time *= ls;
                p.handleInX *= ls;
                p.handleOutX *= ls;
                left.push_back (p);
            }
            else if (p.time > s + kNearCut)
            {
                p.time = (p.time - s) * rs;
                p.handleInX *= rs;
                p.handleOutX *= rs;
                right.push_back (p);
            }
        }

        PitchPoint end = split;
        end.time = 1.0;
        end.handleInX = split.handleInX * ls;
        end.handleOutX = end.handleOutY = 0.0;
        left.push_back (end);

        PitchPoint start = split;
        start.time = 0.0;
        start.handleInX = start.handleInY = 0.0;
        start.handleOutX = split.handleOutX * rs;
        right.insert (right.begin(), start);
    }

    // Re-times a whole generated curve by t -> (t - offset) * scale.
    void retime (std::vector<PitchPoint>& points, double offset, double scale)
    {
        for (auto& p : points)
        {
            p.time = (p.time - offset) * scale;
            p.handleInX *= scale;
            p.handleOutX *= scale;
        }
    }

    // Phase travel before u of the LFO span, in span units: the speed curve's integral over 0..u.
    double travelBefore (const std::vector<PitchPoint>& speedPoints, double u)
    {
        if (speedPoints.empty())
            return u;
        const int n = std::max (static_cast<int> (std::ceil (kPhaseSamples * u)), 1);
        double w = 0.0;
        for (int i = 0; i < n; ++i)
            w += std::clamp (evaluateEnvelopeCurve (speedPoints, (i + 0.5) * u / n), 0.01, 4.0) * u / n;
        return w;
    }

    // Inserts a shape point at phase d unless d sits on the period's ends.
    void markPhase (std::vector<PitchPoint>& shape, double d)
    {
        if (d > kNearCut && d < 1.0 - kNearCut)
            splitPitchCurveAt (shape, d);
    }

    // The division shared by both LFO kinds. `mode` is the source's speed mode (0 for expression LFOs).
    template <typename Lfo>
    std::pair<Lfo, Lfo> divide (const Lfo& lfo, int mode, double s, double leftScale, double rightScale)
    {
        const double t0 = lfo.startTime, t1 = lfo.endTime;
        const double u = std::clamp ((s - t0) / std::max (t1 - t0, 1e-9), 0.0, 1.0);
        const double w = travelBefore (lfo.speedPoints, u);
        const LfoCycles c = computeLfoCycles (lfo.cycles, mode, lfo.speedPoints);

        std::pair<Lfo, Lfo> halves { lfo, lfo };
        auto& [l, r] = halves;
        l.startTime = t0 * leftScale;
        l.endTime = 1.0;
        r.startTime = 0.0;
        r.endTime = (t1 - s) * rightScale;
        // The line the LFO rides on is cut where the cut falls, so a half regenerated on its own line
        // meets the other half.
        const double lineAtCut = lfo.startValue + (lfo.endValue - lfo.startValue) * u;
        l.endValue = r.startValue = lineAtCut;
        l.extended = r.extended = true;
        l.generatedPoints.clear();
        r.generatedPoints.clear();
        l.cycles = c.cycles * u;
        r.cycles = c.cycles * (1.0 - u);
        l.depthPoints = cropCurveToRange (lfo.depthPoints, 0.0, u);
        r.depthPoints = cropCurveToRange (lfo.depthPoints, u, 1.0);
        l.speedPoints = cropCurveToRange (lfo.speedPoints, 0.0, u);
        r.speedPoints = cropCurveToRange (lfo.speedPoints, u, 1.0);

        // The left half starts where the whole did and ends on the phase reached at the cut, which
        // is where the right half starts.
        const double phaseAtCut = c.cycles * w + c.phase;
        l.shapePoints = rotatePeriodicShape (lfo.shapePoints, frac (c.phase));
        markPhase (l.shapePoints, frac (phaseAtCut - c.phase));
        r.shapePoints = rotatePeriodicShape (lfo.shapePoints, frac (phaseAtCut));
        if (mode == 1 || mode == 2)
            markPhase (r.shapePoints, frac (c.total + c.phase - phaseAtCut));
        return halves;
    }

    template <typename Lfo>
    void shareOutLfos (const std::vector<Lfo>& lfos, double s, double ls, double rs, std::vector<Lfo>& left,
                       std::vector<Lfo>& right)
    {
        for (const auto& lfo : lfos)
        {
            if (s + kNearCut >= lfo.endTime)
            {
                Lfo l = lfo;
                l.startTime = std::min (lfo.startTime * ls, 1.0);
                l.endTime = std::min (lfo.endTime * ls, 1.0);
                retime (l.generatedPoints, 0.0, ls);
                left.push_back (std::move (l));
            }
            else if (lfo.startTime >= s - kNearCut)
            {
                Lfo r = lfo;
                r.startTime = std::max ((lfo.startTime - s) * rs, 0.0);
                r.endTime = std::max ((lfo.endTime - s) * rs, 0.0);
                retime (r.generatedPoints, s, rs);
                right.push_back (std::move (r));
            }
            else if (lfo.endTime - lfo.startTime > 1e-6)
            {
                auto [l, r] = lfo.splitAt (s, ls, rs);
                left.push_back (std::move (l));
                right.push_back (std::move (r));
            }
        }
    }

    // Chop range shared out: it stays with the half it lies in, or with the left half (up to the
    // cut) when it spans the cut.
    void shareOutChop (const NoteData& source, double s, NoteData& left, NoteData& right)
    {
        left.chopOn = right.chopOn = false;
        if (!source.chopOn)
            return;
        const double rs = source.chop.rangeStart, re = source.chop.rangeEnd;
        if (s + kNearCut >= re)
        {
            left.chopOn = true;
            left.chop.rangeStart = rs / s;
            left.chop.rangeEnd = std::min (re / s, 1.0);
        }
        else if (rs >= s - kNearCut)
        {
            right.chopOn = true;
            right.chop.rangeStart = std::max ((rs - s) / (1.0 - s), 0.0);
            right.chop.rangeEnd = (re - s) / (1.0 - s);
        }
        else
        {
            left.chopOn = true;
            left.chop.rangeStart = rs / s;
            left.chop.rangeEnd = 1.0;
        }
    }
} // namespace

void splitPitchPointsAt (const std::vector<PitchPoint>& source, double s, double valueAtCut,
                         std::vector<PitchPoint>& left, std::vector<PitchPoint>& right)
{
    // A trailing run of automatic end points is no part of the curve, so a segment into one is not.
    auto last = source.size();
    while (last > 1 && source[last - 1].autoEndPoint)
        --last;
    shareOut (source, s, valueAtCut, last > 0 && s < source[last - 1].time, left, right);
}

void splitLanePointsAt (const std::vector<PitchPoint>& source, double s, std::vector<PitchPoint>& left,
                        std::vector<PitchPoint>& right)
{
    shareOut (source, s, evaluateUnitCurve (source, s), true, left, right);
}

std::pair<PitchLfo, PitchLfo> PitchLfo::splitAt (double s, double leftScale, double rightScale) const
{
    auto halves = divide (*this, std::clamp (speedMode, 0, 2), s, leftScale, rightScale);
    halves.first.speedMode = halves.second.speedMode = 0;
    return halves;
}

std::pair<ExprLfo, ExprLfo> ExprLfo::splitAt (double s, double leftScale, double rightScale) const
{
    return divide (*this, 0, s, leftScale, rightScale);
}

void splitPitchLfos (const std::vector<PitchLfo>& lfos, double s, double leftScale, double rightScale,
                     std::vector<PitchLfo>& left, std::vector<PitchLfo>& right)
{
    shareOutLfos (lfos, s, leftScale, rightScale, left, right);
}

void splitExprLfos (const std::vector<ExprLfo>& lfos, double s, double leftScale, double rightScale,
                    std::vector<ExprLfo>& left, std::vector<ExprLfo>& right)
{
    shareOutLfos (lfos, s, leftScale, rightScale, left, right);
}

std::vector<PitchPoint> cropCurveToRange (const std::vector<PitchPoint>& points, double a, double b)
{
    if (points.size() < 2 || b - a < 1e-9)
        return points;
    std::vector<PitchPoint> marked = points;
    splitPitchCurveAt (marked, a);
    splitPitchCurveAt (marked, b);
    const double span = b - a;
    std::vector<PitchPoint> kept;
    for (auto p : marked)
        if (p.time >= a - 1e-9 && p.time <= b + 1e-9)
        {
            p.time = std::clamp ((p.time - a) / span, 0.0, 1.0);
            p.handleInX /= span;
            p.handleOutX /= span;
            kept.push_back (p);
        }
    if (kept.size() < 2)
        return marked;
    kept.front().handleInX = kept.front().handleInY = 0.0;
    kept.back().handleOutX = kept.back().handleOutY = 0.0;
    return kept;
}

std::vector<PitchPoint> rotatePeriodicShape (const std::vector<PitchPoint>& points, double phase)
{
    if (points.size() < 2 || phase < 0.0001 || phase > 0.9999 || points.front().time > 1e-6 || points.back().time < 0.999999)
        return points;
    std::vector<PitchPoint> shape = points;
    if (splitPitchCurveAt (shape, phase) < 0)
        return points;

    std::vector<PitchPoint> a, b;
    for (auto p : shape)
    {
        if (p.time >= phase - 1e-9)
        {
            PitchPoint q = p;
            q.time -= phase;
            a.push_back (q);
        }
        if (p.time <= phase + 1e-9)
        {
            p.time += 1.0 - phase;
            b.push_back (p);
        }
    }
    if (!a.empty() && !b.empty())
    {
        // The old period end meets the old period start in the middle of the new period.
        if (std::abs (a.back().value - b.front().value) < kSeamTolerance)
        {
            b.front().handleInX = a.back().handleInX;
            b.front().handleInY = a.back().handleInY;
            b.front().handlesBroken = true;
            a.pop_back();
        }
        else
        {
            const double before = a.size() >= 2 ? a[a.size() - 2].time + 1e-6 : a.back().time - 0.0001;
            a.back().time = std::max (a.back().time - 0.0001, before);
        }
    }
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

void relinkExprLfoAnchors (NoteData& note)
{
    const auto firstNear = [] (const std::vector<PitchPoint>& points, double t)
    {
        for (std::size_t i = 0; i < points.size(); ++i)
            if (std::abs (points[i].time - t) <= kNearCut)
                return static_cast<int> (i);
        return -1;
    };
    for (auto& lfo : note.exprLfos)
    {
        const auto& points = note.expressionLane (lfo.lane);
        lfo.startAnchor = firstNear (points, lfo.startTime);
        lfo.endAnchor = firstNear (points, lfo.endTime);
        if (lfo.startAnchor < 0 || lfo.endAnchor <= lfo.startAnchor)
            lfo.startAnchor = lfo.endAnchor = -1;
    }
}

std::pair<int, int> NoteSequence::splitNoteAt (int id, double beat)
{
    std::lock_guard<std::mutex> lock (mutex);
    const auto index = indexOfLocked (id);
    if (index < 0)
        return {-1, -1};
    const NoteData& source = notes[static_cast<std::size_t> (index)];
    const double start = source.startBeat, end = source.endBeat();
    if (!(start + kMinInside < beat && beat < end - kMinInside))
        return {-1, -1};

    const double s = (beat - start) / source.lengthBeats;
    const double ls = 1.0 / s, rs = 1.0 / (1.0 - s);
    NoteData left = source, right = source;
    left.id = nextNoteId++;
    right.id = nextNoteId++;
    left.lengthBeats = beat - start;
    right.startBeat = beat;
    right.lengthBeats = end - beat;
    left.stackGroup = right.stackGroup = 0;

    if (!source.pitchPoints.empty())
        splitPitchPointsAt (source.pitchPoints, s, evaluatePitchPoints (source.pitchPoints, s), left.pitchPoints, right.pitchPoints);
    splitLanePointsAt (source.pressurePoints, s, left.pressurePoints, right.pressurePoints);
    splitLanePointsAt (source.slidePoints, s, left.slidePoints, right.slidePoints);
    splitLanePointsAt (source.panPoints, s, left.panPoints, right.panPoints);
    shareOutChop (source, s, left, right);

    left.pitchLfos.clear();
    right.pitchLfos.clear();
    left.exprLfos.clear();
    right.exprLfos.clear();
    splitPitchLfos (source.pitchLfos, s, ls, rs, left.pitchLfos, right.pitchLfos);
    splitExprLfos (source.exprLfos, s, ls, rs, left.exprLfos, right.exprLfos);

    const double cutOff = source.referenceEndBeat;
    left.referenceEndBeat = cutOff > 0.0 && beat > cutOff ? cutOff : -1.0;
    right.referenceEndBeat = cutOff > beat ? cutOff : -1.0;
    if (source.referenceStartBeat >= 0.0)
        right.referenceStartBeat = source.referenceStartBeat + (beat - start);

    for (auto* half : { &left, &right })
    {
        half->relinkLfoAnchors();
        relinkExprLfoAnchors (*half);
    }

    const std::pair<int, int> ids { left.id, right.id };
    notes.erase (static_cast<std::size_t> (index));
    notes.push_back (std::move (left));
    notes.push_back (std::move (right));
    publishNotes();
    return ids;
}
