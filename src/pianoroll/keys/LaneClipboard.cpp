/*
 * Copies, pastes and deletes curve points on the CC and note expression lanes. laneCopy stores a
 * range as points with times from 0 to 1 plus the original span, and lanePaste stretches them over
 * the target through pasteInto. The span is in beats for a CC lane and a fraction of the note's
 * length for a note lane. Edits work on copied point lists, push an undo state and only then write
 * back through the sequence's setters. Point selections are indices into the old list, so each
 * edit clears the one it makes stale.
 */
#include "pianoroll/keys/LaneClipboard.h"
#include "model/LfoRebuild.h"

#include "model/CurveEvaluation.h"
#include "model/NoteSequence.h"
#include "model/PointOrder.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{
namespace
{
    // Any kind other than pressure or slide means pan, here and in setNoteLane, so the two must be
    // changed together. The reference points into the given note and lasts only as long as it
    // does.
    std::vector<PitchPoint>& noteLane (NoteData& n, int kind)
    {
        return kind == RollLanes::pressure ? n.pressurePoints : kind == RollLanes::slide ? n.slidePoints : n.panPoints;
    }

    void setNoteLane (NoteSequence& s, int id, int kind, std::vector<PitchPoint> points)
    {
        if (kind == RollLanes::pressure)
            s.setPressurePoints (id, std::move (points));
        else if (kind == RollLanes::slide)
            s.setSlidePoints (id, std::move (points));
        else
            s.setPanPoints (id, std::move (points));
    }

    PitchPoint plainPoint (double time, double value)
    {
        PitchPoint p;
        p.time = time;
        p.value = value;
        return p;
    }

    // A copied end point: the lane's own point at t when there is one (handle widths rescaled),
    // else the curve's value there.
    PitchPoint noteEndPoint (const std::vector<PitchPoint>& lane, double t, double clipTime, double scale)
    {
        for (const auto& p : lane)
            if (std::abs (p.time - t) <= 1e-6)
            {
                auto q = p;
                q.time = clipTime;
                q.handleInX *= scale;
                q.handleOutX *= scale;
                return q;
            }
        return plainPoint (clipTime, evaluateUnitCurve (lane, t));
    }

    // Keeps the points outside [start, end] and places the clip inside, nudging a new point that
    // lands next to a kept one inwards.
    std::vector<PitchPoint> pasteInto (const std::vector<PitchPoint>& existing, const std::vector<PitchPoint>& clip,
                                       double start, double end, double nudge, double lo, double hi)
    {
        std::vector<PitchPoint> kept;
        // Points lying on either edge are kept, so the curve outside the range keeps its own end
        // points.
        for (const auto& p : existing)
            if (p.time <= start + 1e-6 || p.time >= end - 1e-6)
                kept.push_back (p);
        const double length = end - start, middle = start + length * 0.5;
        std::vector<PitchPoint> out = kept;
        for (const auto& c : clip)
        {
            auto p = c;
            // Maps clip time to lane time: for a paste from 2 to 6, a clip time of 0.25 lands at 2
            // + 4 x 0.25 = 3.
            p.time = std::clamp (start + length * c.time, lo, hi);
            if (p.hasHandles())
            {
                p.handleInX *= length;
                p.handleOutX *= length;
            }
            // The clip's first and last points usually meet a kept edge point. With a kept point
            // at 2 and a nudge of 0.002, the new one moves to 2.002; at the far edge of 6 it moves
            // to 5.998. The nudge has to exceed the 0.001 tolerance to clear the kept point, and
            // it is applied at most once per point.
            for (const auto& k : kept)
                if (std::abs (k.time - p.time) < 0.001)
                {
                    p.time = std::clamp (p.time + (p.time < middle ? nudge : -nudge), lo, hi);
                    break;
                }
            out.push_back (p);
        }
        sortPointsByTime (out);
        return out;
    }

    std::vector<PitchPoint> withoutIndices (std::vector<PitchPoint> points, const std::set<int>& indices)
    {
        // Erases from the highest index down, so the lower indices stay valid. It stops at two
        // points: with four points and 1, 2 and 3 selected, 3 and 2 go and 1 stays. Indices
        // outside the list are skipped.
        for (auto it = indices.rbegin(); it != indices.rend() && points.size() > 2; ++it)
            if (*it >= 0 && *it < (int) points.size())
                points.erase (points.begin() + *it);
        return points;
    }
} // namespace

// Expects points sorted by time and holds the end values outside them. Between (0, 0.2) and (4,
// 0.6), beat 1 gives 0.2 + 0.4 x 1 / 4 = 0.3.
double ccLaneValueAt (const std::vector<AutomationPoint>& points, double beat) noexcept
{
    if (points.empty())
        return 0.5;
    if (beat <= points.front().time)
        return points.front().value;
    if (beat >= points.back().time)
        return points.back().value;
    for (size_t i = 1; i < points.size(); ++i)
        if (beat <= points[i].time)
        {
            const auto& a = points[i - 1];
            const auto& b = points[i];
            const double span = b.time - a.time;
            return span <= 0.0 ? a.value : a.value + (b.value - a.value) * (beat - a.time) / span;
        }
    return points.back().value;
}

bool laneCopy (KeyTarget& t)
{
    const auto& lanes = t.keys.lanes;
    if (lanes.ccRangeActive && lanes.showsCCLane())
    {
        // The two range ends can be in either order, so they are sorted before use.
        const double a = std::min (lanes.ccRangeA, lanes.ccRangeB), b = std::max (lanes.ccRangeA, lanes.ccRangeB);
        const auto lane = t.roll.sequence.findCCLane (lanes.shownCCLane);
        if (!lane || !(a < b) || lane->points.empty())
            return false;
        const double span = b - a;
        // The ends are sampled from the curve, so the clip always covers 0 to 1 even where the
        // lane has no point at the range's edges. The loop below takes only points strictly
        // inside, which avoids doubling the ends. For a range from 4 to 8, a point at 5 is stored
        // at 0.25.
        std::vector<PitchPoint> clip { plainPoint (0.0, ccLaneValueAt (lane->points, a)) };
        for (const auto& p : lane->points)
            if (p.time > a && p.time < b)
            {
                auto q = p;
                q.time = (p.time - a) / span;
                clip.push_back (q);
            }
        clip.push_back (plainPoint (1.0, ccLaneValueAt (lane->points, b)));
        t.keys.ccClip = { clip, lanes.shownCCLane, span };
        t.keys.noteClip = { clip, RollLanes::cc, span };
        return true;
    }
    if (lanes.noteRangeActive && lanes.showsNoteLane())
    {
        const double a = std::min (lanes.noteRangeA, lanes.noteRangeB), b = std::max (lanes.noteRangeA, lanes.noteRangeB);
        auto note = t.roll.sequence.findNote (lanes.noteRangeNote);
        if (!note || !(a < b))
            return false;
        const auto& lane = noteLane (*note, lanes.shownKind);
        if (lane.empty())
            return false;
        const double span = b - a, scale = span > 1e-9 ? 1.0 / span : 1.0;
        std::vector<PitchPoint> clip { noteEndPoint (lane, a, 0.0, scale) };
        for (const auto& p : lane)
            if (p.time > a && p.time < b)
            {
                auto q = p;
                q.time = (p.time - a) / span;
                q.handleInX *= scale;
                q.handleOutX *= scale;
                clip.push_back (q);
            }
        clip.push_back (noteEndPoint (lane, b, 1.0, scale));
        t.keys.noteClip = { clip, lanes.shownKind, span };
        // Lane number -1 marks a clip that came from a note and not from a CC lane.
        t.keys.ccClip = { clip, -1, span };
        return true;
    }
    return false;
}

bool lanePaste (KeyTarget& t)
{
    auto& lanes = t.keys.lanes;
    auto& sequence = t.roll.sequence;
    const bool haveClip = !t.keys.ccClip.points.empty() || !t.keys.noteClip.points.empty();
    if (lanes.showsCCLane() && haveClip)
    {
        const auto lane = sequence.findCCLane (lanes.shownCCLane);
        if (!lane)
            return false;
        // The CC clip is preferred and the note clip stands in when it is empty. In that case a
        // span of 0.01 or less is replaced by one beat.
        const auto& clip = t.keys.ccClip.points.empty() ? t.keys.noteClip.points : t.keys.ccClip.points;
        const double clipSpan = t.keys.ccClip.points.empty() ? (t.keys.noteClip.span > 0.01 ? t.keys.noteClip.span : 1.0)
                                                             : t.keys.ccClip.span;
        double start = 0.0, end = 0.0;
        // An active range sets both ends, so the clip is stretched or squeezed to fit. Otherwise
        // the paste starts at the lane's marker, or failing that at the play marker, and keeps the
        // clip's own span.
        if (lanes.ccRangeActive)
        {
            start = std::min (lanes.ccRangeA, lanes.ccRangeB);
            end = std::max (lanes.ccRangeA, lanes.ccRangeB);
        }
        else
        {
            start = lanes.ccMarkerActive ? lanes.ccMarkerBeat : t.roll.state.playMarkerBeat;
            end = start + clipSpan;
        }
        // Only the start is moved to beat 0: a paste from -1 to 3 is squeezed into 0 to 3. A range
        // that is then shorter than 0.001 takes the clip's span, so 5 to 5 with a span of 4
        // becomes 5 to 9.
        start = std::max (0.0, start);
        if (end - start < 0.001)
            end = start + clipSpan;
        sequence.pushUndoState();
        sequence.setCCLanePoints (lanes.shownCCLane, pasteInto (lane->points, clip, start, end, 0.002, 0.0, 1e300));
        quillotone::rebuildCcLaneLfoPoints (sequence, lanes.shownCCLane);
        lanes.selectedCCPoints.clear();
        t.roll.resync();
        t.roll.repaint();
        return true;
    }
    const int current = t.roll.state.selection.primaryNoteId;
    if (lanes.showsNoteLane() && !t.keys.noteClip.points.empty() && current >= 0)
    {
        const auto note = sequence.findNote (current);
        if (!note)
            return false;
        double start = 0.0, end = 0.0;
        // A range or marker counts only if it was set on the note now selected; one left on
        // another note is ignored.
        if (lanes.noteRangeActive && lanes.noteRangeNote == current)
        {
            start = std::min (lanes.noteRangeA, lanes.noteRangeB);
            end = std::max (lanes.noteRangeA, lanes.noteRangeB);
        }
        else
        {
            if (lanes.noteMarkerActive && lanes.noteMarkerNote == current)
                start = lanes.noteMarkerTime;
            else
                start = note->lengthBeats > 0.0 ? (t.roll.state.playMarkerBeat - note->startBeat) / note->lengthBeats : 0.0;
            start = std::clamp (start, 0.0, 1.0);
            const double span = t.keys.noteClip.span > 0.01 ? t.keys.noteClip.span : 0.2;
            // The end stops at the note's end and the clip is squeezed to fit. A clip copied from
            // four beats of a CC lane has a span of 4, so it fills the rest of the note.
            end = std::min (1.0, start + span);
        }
        auto copy = *note;
        sequence.pushUndoState();
        setNoteLane (sequence, current, lanes.shownKind,
                     pasteInto (noteLane (copy, lanes.shownKind), t.keys.noteClip.points, start, end, 0.0015, 0.0, 1.0));
        lanes.selectedNotePoints.clear();
        t.roll.resync();
        t.roll.repaint();
        return true;
    }
    return false;
}

bool laneDelete (KeyTarget& t)
{
    auto& lanes = t.keys.lanes;
    auto& sequence = t.roll.sequence;
    // The selection must belong to the lane on show, since its indices mean nothing in another
    // lane's list.
    if (lanes.showsCCLane() && lanes.selectedCCLane == lanes.shownCCLane && !lanes.selectedCCPoints.empty())
    {
        const auto lane = sequence.findCCLane (lanes.shownCCLane);
        // Checked before the undo state is pushed, so a lane already down to two points adds no
        // empty undo step.
        if (lane && lane->points.size() > 2)
        {
            sequence.pushUndoState();
            sequence.setCCLanePoints (lanes.shownCCLane, withoutIndices (lane->points, lanes.selectedCCPoints));
            quillotone::rebuildCcLaneLfoPoints (sequence, lanes.shownCCLane);
            lanes.selectedCCPoints.clear();
            t.roll.resync();
            t.roll.repaint();
            return true;
        }
    }
    // Works on the note that owns the selected points, which need not be the primary selected
    // note.
    if (lanes.showsNoteLane() && !lanes.selectedNotePoints.empty() && lanes.selectedNotePointsNote >= 0)
    {
        auto note = sequence.findNote (lanes.selectedNotePointsNote);
        if (note && noteLane (*note, lanes.shownKind).size() > 2)
        {
            sequence.pushUndoState();
            setNoteLane (sequence, note->id, lanes.shownKind,
                         withoutIndices (noteLane (*note, lanes.shownKind), lanes.selectedNotePoints));
            lanes.selectedNotePoints.clear();
            t.roll.resync();
            t.roll.repaint();
            return true;
        }
    }
    return false;
}

} // namespace quillotone
