// One captured note carried through the Free Transform mesh: its frame, pitch curve, lanes, LFOs,
// chop ranges and reference beats.
#include "transforms/FreeTransform.h"

#include "model/NoteMirror.h"
#include "model/PointOrder.h"
#include "transforms/Simplify.h"

#include "model/CurveEvaluation.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace quillotone
{
using Pos = FreeTransformState::Pos;

// Rebuilds a captured note from its source after it has passed through the mesh, and thins the
// resulting pitch curve. transformNote turns the pitch points, plus curve samples when refitting,
// into absolute beat and pitch, warps them, puts them in time order and derives the new start,
// length and row from the ends. The kept samples become the new points, and indexMap records where
// each source point went. Lanes, LFOs, chop and reference beats come last, because they need that
// finished frame, the new points and the index map. The source note is only read, so repeated
// changes to the mesh do not add up errors.
void douglasPeuckerKeepMask (const std::vector<double>& times, const std::vector<double>& values,
                             const std::vector<bool>& forced, double tolerance, std::vector<bool>& keep,
                             ChordDistance distance)
{
    const size_t n = times.size();
    keep.assign (n, false);
    if (n == 0)
        return;
    keep.front() = keep.back() = true;
    // The forced list may be shorter than the samples; those beyond its end are simply not forced.
    for (size_t i = 0; i < n && i < forced.size(); ++i)
        if (forced[i])
            keep[i] = true;
    // The project's one Douglas-Peucker, by the chosen distance to the chord, between each pair of
    // points that must stay.
    std::vector<TimeValue> span;
    size_t previous = 0;
    for (size_t i = 1; i < n; ++i)
    {
        if (!keep[i])
            continue;
        // Neighbouring kept samples have nothing between them to test.
        if (i - previous >= 2)
        {
            span.clear();
            for (size_t k = previous; k <= i; ++k)
                span.emplace_back (times[k], values[k]);
            // The indices count from the start of the span, so they are shifted by previous. The
            // bits set here lie behind i, which the loop has already passed, so they do not open
            // spans of their own.
            for (const int k : douglasPeuckerIndices (span, tolerance, distance))
                keep[previous + (size_t) k] = true;
        }
        previous = i;
    }
}

namespace
{
    struct Sample
    {
        // t is the fraction of the source note; x and y are the absolute beat and pitch before the
        // warp.
        double t = 0.0, x = 0.0, y = 0.0;
        PitchPoint point; // the source point, or zeros
        bool isPoint = false;
        // Position in the source's point list, used as the key of indexMap; -1 for a sample taken
        // from the curve.
        int index = -1;
        bool keep = false;
        // How much of the warp applies: 1 moves fully, 0 stays in place.
        double weight = 1.0;
        // Beat and pitch after the warp.
        double X = 0.0, Y = 0.0;
        Pos warpedIn, warpedOut; // handle offsets after the warp, beats and semitones
    };

    // Round half away from zero.
    int nearestInt (double v) { return (int) (v < 0.0 ? -std::floor (-v + 0.5) : std::floor (v + 0.5)); }

    // Where the note's times go: through the mesh along the note's own pitch, or (with a selection,
    // where only chosen points move) by the new frame alone.
    struct TimeRemap
    {
        // The lanes and expression LFOs have no pitch of their own to look up in the mesh, so
        // their times follow the line at the note's pitch.
        const FreeTransformState& mesh;
        double sourceStart, len, notePitch, newStart, newLen;
        bool selection, mirrored;

        double beatOf (double beat) const
        {
            if (selection)
                return beat;
            return mesh.warp (mesh.toU (beat), mesh.toV (notePitch)).beat;
        }
        double operator() (double t) const
        {
            double r = (beatOf (t * len + sourceStart) - newStart) / newLen;
            // Under a mirror the flip is undone, so the result still runs in the source's
            // direction: in a full mirror source time 0 lands on the new end, r = 1, and 0 is
            // returned. Callers that want the real place flip it again.
            if (!selection && mirrored)
                r = 1.0 - r;
            return std::clamp (r, 0.0, 1.0);
        }
    };

    void remapLaneTimes (std::vector<PitchPoint>& lane, bool edited, const TimeRemap& remap)
    {
        // A lane that was not edited keeps its points as they are.
        if (!edited)
            return;
        // A mirror in time reverses the lane as it reverses the pitch samples: mirrored first, each
        // point then lands where the mesh carries its source time (the remap gives that mirrored).
        const bool mirror = remap.mirrored && !remap.selection;
        if (mirror)
            mirrorPointsInTime (lane);
        for (auto& p : lane)
        {
            // After the mirror, 1.0 - p.time is the point's source time. In an even mirror a
            // source time of 0.25 stands at 0.75 here, remap (0.25) gives 0.25, and the point
            // stays at 0.75.
            p.time = mirror ? 1.0 - remap (1.0 - p.time) : remap (p.time);
            // The offsets belong to the old spacing of the points, so they are cleared rather than
            // stretched.
            p.handleInX = p.handleInY = p.handleOutX = p.handleOutY = 0.0;
        }
        sortPointsByTime (lane);
    }

    std::pair<double, double> ordered (double a, double b) { return a <= b ? std::pair {a, b} : std::pair {b, a}; }
} // namespace

NoteData FreeTransformState::transformNote (const NoteData& source, std::map<int, int>& indexMap) const
{
    indexMap.clear();
    const double len = std::max (source.lengthBeats, 1e-6);
    const double notePitch = source.noteNumber + source.microPitch;
    const std::set<int>* selection = nullptr;
    // A note without an entry, or with an empty set, is transformed as a whole.
    if (const auto it = selectedPoints.find (source.id); it != selectedPoints.end() && !it->second.empty())
        selection = &it->second;
    const bool refitting = transformMode == refit;
    const auto& pts = source.pitchPoints;
    const int count = (int) pts.size();

    // Points that the refit must not drop: both ends, and the anchors that LFOs and the chop refer
    // to by index. Unset anchors fall outside the range and are ignored.
    std::set<int> protectedIndices;
    if (count > 0)
        protectedIndices = {0, count - 1};
    const auto protectIndex = [&] (int i)
    {
        if (i >= 0 && i < count)
            protectedIndices.insert (i);
    };
    for (const auto& lfo : source.pitchLfos)
    {
        protectIndex (lfo.startAnchor);
        protectIndex (lfo.endAnchor);
    }
    if (source.chopOn)
    {
        protectIndex (source.chop.rangeStartAnchor);
        protectIndex (source.chop.rangeEndAnchor);
    }
    const auto selected = [&] (int i) { return selection != nullptr && selection->count (i) > 0; };

    // 1. Samples: the points, and in REFIT mode the curve between them.
    std::vector<Sample> samples;
    const auto added = [&] (double t, double value, bool keep, double weight)
    {
        Sample s;
        s.t = t;
        s.x = t * len + source.startBeat;
        s.y = notePitch + value;
        s.keep = keep;
        s.weight = weight;
        samples.push_back (s);
    };
    if (count > 0)
    {
        for (int i = 0; i < count; ++i)
        {
            Sample s;
            s.t = pts[(size_t) i].time;
            s.x = s.t * len + source.startBeat;
            s.y = notePitch + pts[(size_t) i].value;
            s.point = pts[(size_t) i];
            s.isPoint = true;
            s.index = i;
            // With a selection every source point is kept, so only the added curve samples can be
            // thinned out.
            s.keep = protectedIndices.count (i) > 0 || selection != nullptr;
            s.weight = selection == nullptr || selected (i) ? 1.0 : 0.0;
            samples.push_back (s);
            if (!refitting || i + 1 >= count)
                continue;
            const bool si = selected (i), sj = selected (i + 1);
            // Neither end moves, so the curve between them needs no samples.
            if (selection != nullptr && !si && !sj)
                continue;
            const double t0 = pts[(size_t) i].time, t1 = pts[(size_t) i + 1].time;
            // Sixteen samples to the beat: points a quarter apart in a 4 beat note span one beat,
            // so n = 16 and 15 inner samples are added. Points at the same time give n = 0 and the
            // loop does not run.
            int n = (int) std::ceil ((t1 - t0) * len * 16.0);
            if (n >= 1)
                n = std::min (n, 64);
            for (int k = 1; k < n; ++k)
            {
                const double sk = (double) k / n;
                // Smoothstep fades the movement between a selected and an unselected point without
                // a kink at either end. A quarter of the way along smooth is 0.15625, so with only
                // the first point selected the weight is 0.84375.
                const double smooth = (3.0 - 2.0 * sk) * sk * sk;
                const double w = selection == nullptr || (si && sj) ? 1.0 : (si ? 1.0 - smooth : smooth);
                const double t = t0 + sk * (t1 - t0);
                added (t, evaluatePitchPoints (pts, t), false, w);
            }
        }
        // A lone point has no pair to sample between, so the whole length is sampled, up to and
        // including time 1.
        if (refitting && selection == nullptr && count == 1)
        {
            const int n = std::clamp ((int) std::ceil (len * 16.0), 1, 64);
            for (int k = 1; k <= n; ++k)
            {
                const double t = std::min ((double) k / n, 1.0);
                added (t, evaluatePitchPoints (pts, t), false, 1.0);
            }
        }
    }
    else
    {
        // A note without points is carried by its two ends at the note's pitch, so that the mesh
        // can still tilt it.
        added (0.0, 0.0, true, 1.0);
        if (refitting && selection == nullptr)
        {
            const int n = std::min ((int) std::ceil (len * 16.0), 64);
            for (int k = 1; n >= 2 && k < n; ++k)
                added ((double) k / n, evaluatePitchPoints (pts, (double) k / n), false, 1.0);
        }
        added (1.0, 0.0, true, 1.0);
    }

    // 2-3. Order by time, then warp.
    std::stable_sort (samples.begin(), samples.end(), [] (const Sample& a, const Sample& b) { return a.t < b.t; });
    for (auto& s : samples)
    {
        const auto& p = s.point;
        const bool handled = s.isPoint && p.hasHandles();
        // Unselected points skip the mesh; their handles only change to beats, the unit in which
        // the result step reads them.
        if (s.weight <= 0.0)
        {
            s.X = s.x;
            s.Y = s.y;
            if (handled)
            {
                s.warpedIn = {p.handleInX * len, p.handleInY};
                s.warpedOut = {p.handleOutX * len, p.handleOutY};
            }
            continue;
        }
        const Pos w = warp (toU (s.x), toV (s.y));
        // Partial weights move part of the way: where the warp shifts the pitch by 2 semitones, a
        // weight of 0.5 shifts it by 1.
        if (s.weight < 1.0)
        {
            s.X = s.x + s.weight * (w.beat - s.x);
            s.Y = s.y + s.weight * (w.pitch - s.y);
        }
        else
        {
            s.X = w.beat;
            s.Y = w.pitch;
        }
        if (handled)
        {
            const Pos here {s.X, s.Y};
            // Each handle tip is warped as a point of its own and then measured from the moved
            // point, so the handles turn and stretch with the mesh around them.
            s.warpedIn = warp (toU (s.x + p.handleInX * len), toV (s.y + p.handleInY)) - here;
            s.warpedOut = warp (toU (s.x + p.handleOutX * len), toV (s.y + p.handleOutY)) - here;
        }
    }

    // 4. A mirror in time reverses the samples.
    bool mirrored = false;
    // Whole notes only: the first sample landing after the last means the mesh has turned the note
    // around in time.
    if (selection == nullptr && samples.size() >= 2 && samples.front().X > samples.back().X)
    {
        mirrored = true;
        std::reverse (samples.begin(), samples.end());
        // Read backwards, the handle that led into a point now leads out of it.
        for (auto& s : samples)
            std::swap (s.warpedIn, s.warpedOut);
    }

    // 5. With a selection, moved samples stay between their unmoved neighbours.
    if (selection != nullptr)
    {
        for (size_t i = 0; i < samples.size(); ++i)
        {
            if (samples[i].weight <= 0.0)
                continue;
            // Looks for the nearest unmoved sample on each side, and keeps a margin of 0.001 beat
            // from it.
            double lo = -1e9, hi = 1e9;
            for (size_t k = i; k-- > 0;)
                if (samples[k].weight <= 0.0)
                {
                    lo = samples[k].X + 0.001;
                    break;
                }
            for (size_t k = i + 1; k < samples.size(); ++k)
                if (samples[k].weight <= 0.0)
                {
                    hi = samples[k].X - 0.001;
                    break;
                }
            // If the neighbours are too close to fit both margins, the position is left to the
            // next step.
            if (hi >= lo)
                samples[i].X = samples[i].X < lo ? lo : std::min (samples[i].X, hi);
        }
    }
    // 6. Strictly increasing times.
    for (size_t i = 1; i < samples.size(); ++i)
        samples[i].X = std::max (samples[i].X, samples[i - 1].X + 0.0001);

    // 7. The new frame.
    const double firstX = samples.front().X;
    const double newStart = std::max (firstX, 0.0);
    // The minimum keeps the length above zero, as the times and handles below are divided by it.
    const double newLen = std::max (samples.back().X - firstX, NoteData::kMinLengthBeats);
    // The row comes from the first sample, after any reversal, and what rounding leaves goes into
    // the point values. A first pitch of 61.3 with a microPitch of 0.1 gives row 61 and a first
    // value of 0.2.
    const int newNote = std::clamp (nearestInt (samples.front().Y - source.microPitch), 0, 127);

    // 8-9. Which samples become points.
    std::vector<bool> keep (samples.size(), true);
    // Without a refit every sample stays a point, as the mask starts out all true.
    if (refitting)
    {
        std::vector<double> times, values;
        std::vector<bool> forced;
        for (const auto& s : samples)
        {
            times.push_back ((s.X - newStart) / newLen);
            values.push_back (s.Y);
            forced.push_back (s.keep);
        }
        // The distance is the vertical one, so the tolerance is 0.02 semitones.
        douglasPeuckerKeepMask (times, values, forced, 0.02, keep);
    }

    // 10. The result points.
    std::vector<PitchPoint> result;
    for (size_t i = 0; i < samples.size(); ++i)
    {
        if (!keep[i])
            continue;
        const auto& s = samples[i];
        PitchPoint p;
        p.time = std::clamp ((s.X - newStart) / newLen, 0.0, 1.0);
        // Measured from the new row and the unchanged microPitch, so a row clamped at 0 or 127
        // still leaves the absolute pitch intact.
        p.value = s.Y - newNote - source.microPitch;
        if (s.isPoint && s.point.hasHandles())
        {
            // Beats go back to fractions of the new length; the pitch offsets stay in semitones.
            p.handleInX = s.warpedIn.beat / newLen;
            p.handleInY = s.warpedIn.pitch;
            p.handleOutX = s.warpedOut.beat / newLen;
            p.handleOutY = s.warpedOut.pitch;
        }
        if (s.isPoint)
        {
            p.handlesBroken = s.point.handlesBroken;
            p.autoEndPoint = s.point.autoEndPoint;
            // Taken before push_back, so the size is the index this point is about to get.
            indexMap[s.index] = (int) result.size();
        }
        result.push_back (p);
    }
    if (!result.empty())
    {
        // The ends are set exactly, because rounding or the clamped frame could leave them
        // slightly off.
        result.front().time = 0.0;
        result.back().time = 1.0;
    }
    // 11. A closing point that no longer sits on the curve is a real point now.
    for (size_t i = result.size(); i-- > 1 && result[i].autoEndPoint;)
        if (std::abs (evaluatePitchPoints (result, result[i].time) - result[i].value) > 0.001)
        {
            // One flag is cleared per call; closing points before this one keep theirs.
            result[i].autoEndPoint = false;
            break;
        }
    // 12. A flat note stays without points.
    if (pts.empty() && std::all_of (result.begin(), result.end(), [] (const PitchPoint& p) { return std::abs (p.value) <= 1e-6; }))
        result.clear();

    // Starts as a full copy, so whatever is not rewritten below carries over unchanged.
    NoteData out = source;
    out.startBeat = newStart;
    out.lengthBeats = newLen;
    out.noteNumber = newNote;
    out.pitchPoints = std::move (result);

    const TimeRemap remap {*this, source.startBeat, len, notePitch, newStart, newLen, selection != nullptr, mirrored};
    // 14. The lanes that were edited follow the time map.
    remapLaneTimes (out.pressurePoints, source.pressureEdited, remap);
    remapLaneTimes (out.slidePoints, source.slideEdited, remap);
    remapLaneTimes (out.panPoints, source.panEdited, remap);

    // Gives -1 both for an unset anchor and for a point that did not survive, so callers need a
    // single test.
    const auto mapped = [&indexMap] (int i)
    {
        const auto it = i >= 0 ? indexMap.find (i) : indexMap.end();
        return it != indexMap.end() ? it->second : -1;
    };
    // Where a time inside the note lands: with a mirror in time too, so the LFOs and the chop run
    // backwards with the pitch curve and the lanes (remap alone gives the time as written).
    const auto place = [&remap, mirrored] (double t) { return mirrored ? 1.0 - remap (t) : remap (t); };
    const auto reverseLists = [mirrored] (auto& lfo)
    {
        if (!mirrored)
            return;
        mirrorPointsInTime (lfo.shapePoints);
        mirrorPointsInTime (lfo.depthPoints);
        mirrorPointsInTime (lfo.speedPoints);
    };
    // 15. Pitch LFOs keep their anchors where the points survive, else their times follow the map.
    for (auto& lfo : out.pitchLfos)
    {
        int a0 = mapped (lfo.startAnchor), a1 = mapped (lfo.endAnchor);
        if (mirrored)
        {
            // The point order was reversed, so the anchors change ends: among five unthinned
            // points, anchors 1 and 3 map to 3 and 1 and are swapped back into ascending order.
            std::swap (a0, a1);
            reverseLists (lfo);
            // Modes 0 and 1 trade places when time is reversed; other modes stay as they are.
            if (lfo.speedMode == 0 || lfo.speedMode == 1)
                lfo.speedMode = 1 - lfo.speedMode;
        }
        // Both anchors must survive and still span something; otherwise the range is kept by time
        // alone.
        if (a0 >= 0 && a1 >= 0 && a0 < a1)
        {
            lfo.startAnchor = a0;
            lfo.endAnchor = a1;
            lfo.startTime = out.pitchPoints[(size_t) a0].time;
            lfo.endTime = out.pitchPoints[(size_t) a1].time;
            lfo.startValue = out.pitchPoints[(size_t) a0].value;
            lfo.endValue = out.pitchPoints[(size_t) a1].value;
        }
        else
        {
            lfo.startAnchor = lfo.endAnchor = -1;
            // A mirror makes the start land after the end, so the pair is put in order before the
            // values are read from the new curve at those times.
            std::tie (lfo.startTime, lfo.endTime) = ordered (place (lfo.startTime), place (lfo.endTime));
            lfo.startValue = evaluatePitchPoints (out.pitchPoints, lfo.startTime);
            lfo.endValue = evaluatePitchPoints (out.pitchPoints, lfo.endTime);
        }
        lfo.generatedPoints.clear(); // rendered again by the roll
    }
    // 16. Expression LFOs follow the time map, reversed with their lane under a mirror.
    for (auto& lfo : out.exprLfos)
    {
        std::tie (lfo.startTime, lfo.endTime) = ordered (place (lfo.startTime), place (lfo.endTime));
        // Expression LFOs are held by time alone after a transform.
        lfo.startAnchor = lfo.endAnchor = -1;
        if (mirrored)
        {
            std::swap (lfo.startValue, lfo.endValue);
            reverseLists (lfo);
        }
        // Unlike the pitch LFOs' points, these are kept and moved one by one; the sort below
        // restores their order after a mirror.
        for (auto& p : lfo.generatedPoints)
            p.time = place (p.time);
        std::stable_sort (lfo.generatedPoints.begin(), lfo.generatedPoints.end(),
                          [] (const PitchPoint& a, const PitchPoint& b) { return a.time < b.time; });
    }
    // 17. The chop's range and slices.
    if (out.chopOn)
    {
        auto& c = out.chop;
        int a0 = mapped (c.rangeStartAnchor), a1 = mapped (c.rangeEndAnchor);
        if (mirrored)
        {
            std::swap (a0, a1);
            mirrorPointsInTime (c.speedPoints);
            mirrorPointsInTime (c.velocityPoints);
            mirrorPointsInTime (c.gapPoints);
        }
        // The same rule as for the pitch LFOs: surviving anchors set the range, otherwise the
        // mapped times do.
        if (a0 >= 0 && a1 >= 0 && a0 < a1)
        {
            c.rangeStartAnchor = a0;
            c.rangeEndAnchor = a1;
            c.rangeStart = out.pitchPoints[(size_t) a0].time;
            c.rangeEnd = out.pitchPoints[(size_t) a1].time;
        }
        else
        {
            c.rangeStartAnchor = c.rangeEndAnchor = -1;
            std::tie (c.rangeStart, c.rangeEnd) = ordered (place (c.rangeStart), place (c.rangeEnd));
        }
        for (auto& cut : c.cutPositions)
            cut = place (cut);
        // A mirror leaves the cuts in descending order.
        std::sort (c.cutPositions.begin(), c.cutPositions.end());
        // Each slice is put in order on its own before the list is sorted by start: in an even
        // mirror 0.1..0.3 lands on 0.9 and 0.7 and becomes 0.7..0.9.
        for (auto& r : c.sliceRanges)
            std::tie (r.start, r.end) = ordered (place (r.start), place (r.end));
        std::sort (c.sliceRanges.begin(), c.sliceRanges.end(),
                   [] (const ChopSettings::SliceRange& a, const ChopSettings::SliceRange& b) { return a.start < b.start; });
    }
    // 18. The reference beats ride the mesh along the note's pitch.
    if (source.referenceEndBeat > 0.0)
        out.referenceEndBeat = std::clamp (remap.beatOf (source.referenceEndBeat), newStart, newStart + newLen);
    // A negative start is left as copied. beatOf gives an absolute beat, and with a selection it
    // returns the beat unchanged.
    if (source.referenceStartBeat >= 0.0)
        out.referenceStartBeat = remap.beatOf (source.referenceStartBeat);
    return out;
}

} // namespace quillotone
