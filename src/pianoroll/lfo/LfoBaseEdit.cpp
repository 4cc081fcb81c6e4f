/*
 * Edits the curve under an open LFO dialog's wave by working on the dialog's saved list of points.
 * rangeOf checks the dialog, its point range and its note, and most operations start from it and
 * do nothing when it gives none. A press deletes or grabs a point, places one, or arms a segment;
 * the drag entries then carry on from the flags and indices kept in gestures().later, and endDrag
 * clears them. After a change to the list, the range's last index and the further runs must be
 * brought up to date before pushToDialog, because that reads the range anew.
 */
#include "pianoroll/lfo/LfoBaseEdit.h"

#include "model/CurveEvaluation.h"
#include "pianoroll/mouse/DragChain.h"
#include "pianoroll/mouse/Gestures.h"
#include "pianoroll/mouse/ScaleLock.h"
#include "pianoroll/mouse/drags/LfoDialogLink.h"

#include <algorithm>
#include <cmath>

namespace quillotone::lfobase
{
    namespace
    {
        // The dialog's range on its note, when it is a usable one.
        struct Range
        {
            // link and saved refer to the dialog's own data, so writing through saved edits its
            // copy directly. first and last are plain numbers taken when the range was made: after
            // an insert or erase, last is out of date until rangeOf is called again.
            drag::LfoDialogLink& link;
            const NoteData& note;
            std::vector<PitchPoint>& saved;
            int first, last;

            double firstTime() const { return saved[(size_t) first].time; }
            double lastTime() const { return saved[(size_t) last].time; }
        };

        std::optional<Range> rangeOf (RollPointer& roll)
        {
            auto* link = roll.lfoDialog();
            if (link == nullptr || link->noteId() < 0)
                return std::nullopt;
            auto& saved = link->originalPoints();
            const int first = link->firstPoint(), last = link->lastPoint();
            // The index checks come first because the time comparison reads both end points. What
            // passes has at least one segment and a positive duration, so first 2 with last 2 is
            // refused.
            if (first < 0 || first >= last || last >= (int) saved.size() || saved[(size_t) last].time <= saved[(size_t) first].time)
                return std::nullopt;
            const auto* note = roll.findLocal (link->noteId());
            if (note == nullptr || note->lengthBeats <= 0.0)
                return std::nullopt;
            return Range {*link, *note, saved, first, last};
        }

        float noteX (const RollPointer& r, const NoteData& n) { return r.beatToX (n.startBeat); }
        float noteW (const RollPointer& r, const NoteData& n) { return r.pixelsPerBeat() * (float) n.lengthBeats; }
        // Half a row is added so that a value of 0 lies on the middle of the note's row.
        float centreY (const RollPointer& r, const NoteData& n) { return r.pitchToY (n.exactPitch()) + r.rowHeight() * 0.5f; }
        float yOf (const RollPointer& r, const NoteData& n, double value)
        {
            return centreY (r, n) + r.pitchSpanToPixels (n.exactPitch(), value);
        }
        // Point times are fractions of the note's length: with the note at x 100 and 200 px wide,
        // x 150 gives 0.25. The floor of 1 px prevents a division by zero, and the result may fall
        // outside 0..1.
        double timeAt (const RollPointer& r, const NoteData& n, float x) { return (x - noteX (r, n)) / std::max (1.0f, noteW (r, n)); }
        // The reverse of yOf, giving the pointer's distance from the note's centre as a pitch
        // offset.
        double valueAt (const RollPointer& r, const NoteData& n, float y) { return r.pixelsToPitchSpan (n.exactPitch(), y - centreY (r, n)); }

        // The pointer's offset onto the pitch grid and the locked scale, unless Ctrl.
        double snapValue (RollPointer& r, const NoteData& n, double v, bool ctrl)
        {
            if (ctrl)
                return v;
            // The grid comes first and the scale second, so the scale has the last word when both
            // apply.
            if (r.pitchSnapOn())
                v = r.snapPitchDelta (n.exactPitch(), v);
            const int divisions = r.pitchDivisions();
            // The scale step is left out in EDO mode unless the octave has 12 divisions; the grid
            // snap above still counts then.
            if (r.scaleLock().active && !(r.isEdoMode() && divisions != 12))
                v = scale::snapPitchOffsetToScale (r.scaleLock(), n.noteNumber, v);
            return v;
        }

        // The copy point at t takes value, or a new point goes in; its index, -1 when t is not inside.
        int setPointAt (RollPointer& roll, double t, double value)
        {
            auto range = rangeOf (roll);
            // The margin of 0.0001 keeps the range's end points from being overwritten or doubled.
            // Written as a negated test, it also turns away a time that is not a number.
            if (!range || !(range->firstTime() + 0.0001 < t && t < range->lastTime() - 0.0001))
                return -1;
            auto& saved = range->saved;
            for (int i = range->first + 1; i < range->last; ++i)
                if (std::abs (saved[(size_t) i].time - t) < 0.0001)
                {
                    // Only the value changes; the point keeps its own time and handles, and the
                    // list keeps its length.
                    saved[(size_t) i].value = value;
                    saved[(size_t) i].autoEndPoint = false;
                    pushToDialog (roll);
                    return i;
                }
            // Starting at last puts a point later than all inner ones just before the range's end.
            // With times 0.2, 0.5 and 0.8 at indices 1 to 3, a time of 0.6 goes in at 3 and the
            // end moves to 4.
            int at = range->last;
            for (int i = range->first + 1; i < range->last; ++i)
                if (saved[(size_t) i].time >= t)
                {
                    at = i;
                    break;
                }
            PitchPoint p;
            p.time = t;
            p.value = value;
            saved.insert (saved.begin() + at, p);
            // range->last still holds the index from before the insert, hence the + 1. This has to
            // happen before pushToDialog, which would otherwise take the wrong point as the end.
            range->link.setLastPoint (range->last + 1);
            // Index pairs of the further runs, if the dialog has them. Points from the insert
            // position on moved up by one, so a run (5, 8) becomes (6, 9) after an insert at 3.
            if (auto* runs = range->link.extraRanges())
                for (auto& [a, b] : *runs)
                {
                    a += a >= at ? 1 : 0;
                    b += b >= at ? 1 : 0;
                }
            pushToDialog (roll);
            return at;
        }

        // Clears the flags and indices of both gesture kinds at once, so it serves point drags and
        // bends alike. The dialog may already be gone, in which case there is no mark to remove.
        void dropGesture (RollPointer& roll)
        {
            auto& l = roll.gestures().later;
            l.lfoBasePointDragging = l.lfoBaseSegmentArmed = l.lfoBaseSegmentBending = false;
            l.lfoBasePointIndex = l.lfoBaseSegmentIndex = -1;
            roll.gestures().dragMode = DragMode::none;
            if (auto* link = roll.lfoDialog())
                link->markBasePoint (-1);
        }

        void afterChange (RollPointer& roll, const PointerEvent& e)
        {
            drags::autoScrollNearEdges (roll, e.x, e.y, false);
            roll.resync();
            roll.repaintRoll();
        }
    } // namespace

    int hitTestPoint (RollPointer& roll, float x, float y)
    {
        const auto range = rangeOf (roll);
        if (!range)
            return -1;
        int hit = -1;
        // Serves as both the limit and the running minimum: a point exactly 12 px away misses, and
        // of two equally near points the earlier one stays.
        float best = 12.0f;
        for (int i = range->first + 1; i < range->last; ++i)
        {
            const auto& p = range->saved[(size_t) i];
            const juce::Point<float> at (noteX (roll, range->note) + noteW (roll, range->note) * (float) p.time,
                                         yOf (roll, range->note, p.value));
            if (const float d = at.getDistanceFrom ({x, y}); d < best)
            {
                best = d;
                hit = i;
            }
        }
        return hit;
    }

    bool hitTestCurve (RollPointer& roll, float x, float y, int& segment, bool& onCurve)
    {
        // Both results are reset first, so the caller has defined values on the early returns too.
        segment = -1;
        onCurve = false;
        const auto range = rangeOf (roll);
        // At 1 px or less timeAt divides by its floor instead of the real width, so no usable time
        // could be read.
        if (!range || noteW (roll, range->note) <= 1.0f)
            return false;
        const auto& n = range->note;
        const double t = timeAt (roll, n, x);
        if (!(range->firstTime() + 0.0001 < t && t < range->lastTime() - 0.0001))
            return false;
        // A pitch point under the pointer can veto the hit: one of another note, or one of this
        // note outside the range, leaves the press to other handlers. This note's points inside
        // the range do not stand in the way.
        if (const auto [owner, index] = roll.hitTestPitchPoint (x, y); owner >= 0)
        {
            if (owner != n.id)
                return false;
            if (index >= 0 && index < (int) n.pitchPoints.size())
            {
                const double pt = n.pitchPoints[(size_t) index].time;
                if (!(range->firstTime() + 0.0001 < pt && pt < range->lastTime() - 0.0001))
                    return false;
            }
        }
        // The note's own points and the saved copy can describe different curves, as edits here go
        // into the copy only. Being near either one is enough.
        onCurve = std::abs (y - yOf (roll, n, evaluatePitchPoints (n.pitchPoints, t))) <= 12.0f
                  || std::abs (y - yOf (roll, n, evaluatePitchPoints (range->saved, t))) <= 12.0f;
        if (!onCurve && roll.findNoteIdAt (x, y, false) != n.id)
            return false;
        // The last start point at or before t wins. With times 0.2, 0.5 and 0.8, a t of 0.6 lies
        // in the segment that starts at 0.5.
        for (int k = range->first; k < range->last; ++k)
            if (range->saved[(size_t) k].time <= t)
                segment = k;
        return segment >= 0;
    }

    bool press (RollPointer& roll, const PointerEvent& e)
    {
        const auto range = rangeOf (roll);
        if (!range || (!e.left && !e.right))
            return false;
        auto& g = roll.gestures();
        // Points are tried before the curve, as a point also lies on the curve and would otherwise
        // be taken for a segment.
        if (const int hit = hitTestPoint (roll, e.x, e.y); hit >= 0)
        {
            if (e.right)
            {
                deletePoint (roll, hit);
                return true;
            }
            g.later.lfoBasePointDragging = true;
            g.later.lfoBasePointIndex = hit;
            roll.setCurrentNoteId (range->note.id);
            range->link.markBasePoint (hit);
            g.dragMode = DragMode::point;
            roll.repaintRoll();
            return true;
        }
        // From here on a right press is passed on, and so is a plain left press with a tool other
        // than the point tool.
        if (!e.left || !(e.alt || (roll.tool() == RollTool::point && !e.shift)))
            return false;
        int segment = -1;
        bool onCurve = false;
        if (!hitTestCurve (roll, e.x, e.y, segment, onCurve))
            return false;
        const int noteId = range->note.id;
        if (!onCurve)
        {
            // Over the note but away from both curves only Alt acts: it places a point there and
            // starts no drag.
            if (!e.alt)
                return false;
            placePoint (roll, e);
            return true;
        }
        roll.setCurrentNoteId (noteId);
        // Shift gets this far only together with Alt, and then the selected points and segments
        // are kept.
        if (!e.shift)
        {
            roll.selectedPoints().clear();
            roll.selectedSegments().clear();
        }
        g.pressX = e.x;
        g.pressY = e.y;
        if (e.alt)
        {
            // With Alt the press draws: a point goes in at the pointer and follows it until the release.
            placePoint (roll, e);
            // The insert moved the last index, so the range is read again. The point is looked up
            // by distance, since snapping may have put it more than 12 px from the pointer; then
            // no drag begins, yet the press is still taken.
            const auto after = rangeOf (roll);
            const int index = after ? hitTestPoint (roll, e.x, e.y) : -1;
            if (index >= 0)
            {
                g.later.lfoBasePointDragging = true;
                g.later.lfoBasePointIndex = index;
                after->link.markBasePoint (index);
                g.dragMode = DragMode::point;
            }
            roll.repaintRoll();
            return true;
        }
        // Nothing is bent yet: a click released within 4 px leaves the curve as it was.
        g.later.lfoBaseSegmentArmed = true;
        g.later.lfoBaseSegmentIndex = segment;
        g.later.lfoBaseSegmentPressX = e.x;
        g.later.lfoBaseSegmentPressY = e.y;
        g.dragMode = DragMode::point;
        roll.repaintRoll();
        return true;
    }

    void placePoint (RollPointer& roll, const PointerEvent& e)
    {
        const auto range = rangeOf (roll);
        if (!range)
            return;
        const auto& n = range->note;
        const double raw = std::clamp (timeAt (roll, n, e.x), 0.0, 1.0);
        double t = raw;
        if (!e.shift)
        {
            // Snapping works in beats, so the time is converted there and back. For a note at beat
            // 4 with a length of 2, a raw time of 0.3 is beat 4.6; if that snaps to 4.5, t becomes
            // 0.25.
            t = std::clamp ((roll.snapBeat (n.startBeat + raw * n.lengthBeats) - n.startBeat) / n.lengthBeats, 0.0, 1.0);
            // A snapped time on or past the range's ends would add nothing: the pointer's own time then.
            if (!(range->firstTime() + 0.0001 < t && t < range->lastTime() - 0.0001))
                t = raw;
        }
        setPoint (roll, t, snapValue (roll, n, valueAt (roll, n, e.y), e.ctrl));
    }

    void setPoint (RollPointer& roll, double t, double value)
    {
        // A refused time changed nothing, so there is nothing to redraw.
        if (setPointAt (roll, t, value) >= 0)
        {
            roll.resync();
            roll.repaintRoll();
        }
    }

    void deletePoint (RollPointer& roll, int index)
    {
        const auto range = rangeOf (roll);
        // The range's end points cannot be deleted; without them the range would lose its start or
        // its end.
        if (!range || index <= range->first || index >= range->last)
            return;
        range->saved.erase (range->saved.begin() + index);
        // range->last dates from before the erase. Both it and the runs below are corrected before
        // the push: deleting index 3 turns a run (5, 8) into (4, 7).
        range->link.setLastPoint (range->last - 1);
        if (auto* runs = range->link.extraRanges())
            for (auto& [a, b] : *runs)
            {
                a -= a > index ? 1 : 0;
                b -= b > index ? 1 : 0;
            }
        pushToDialog (roll);
        roll.resync();
        roll.repaintRoll();
    }

    void pushToDialog (RollPointer& roll)
    {
        const auto range = rangeOf (roll);
        if (!range)
            return;
        const auto& a = range->saved[(size_t) range->first];
        const auto& b = range->saved[(size_t) range->last];
        range->link.setBaseCurve (range->saved);
        range->link.setRangeEndPoints (a.time, a.value, b.time, b.value);
    }

    bool dragPoint (RollPointer& roll, const PointerEvent& e)
    {
        auto& l = roll.gestures().later;
        auto* link = roll.lfoDialog();
        const int i = l.lfoBasePointIndex;
        // Besides noticing a closed dialog, this makes sure that i has a neighbour on both sides,
        // which the limits below read.
        if (link == nullptr || link->noteId() < 0 || i <= link->firstPoint() || i >= link->lastPoint()
            || link->lastPoint() >= (int) link->originalPoints().size())
        {
            dropGesture (roll); // the dialog or its range went: the event is for whatever comes next
            return false;
        }
        const auto range = rangeOf (roll);
        // The range is unusable for some other reason, such as a missing note: the event is taken
        // without any change and the gesture stays.
        if (!range)
            return true;
        const auto& n = range->note;
        double t = timeAt (roll, n, e.x);
        // Alt turns time snapping off here as well, so a point drawn with an Alt press follows the
        // pointer freely while Alt is held.
        if (!e.alt && !e.shift)
            t = (roll.snapBeat (n.startBeat + t * n.lengthBeats) - n.startBeat) / n.lengthBeats;
        auto& saved = range->saved;
        // The 0.001 gap to both neighbours keeps the points in time order, so index i stays right
        // during the drag. Between neighbours at 0.25 and 0.5 the point can move from 0.251 to
        // 0.499.
        const double lo = saved[(size_t) i - 1].time + 0.001, hi = saved[(size_t) i + 1].time - 0.001;
        // The neighbours leave no room between them; std::clamp also requires its low limit not to
        // exceed the high one.
        if (lo >= hi)
            return true;
        t = std::clamp (t, lo, hi);
        const double v = snapValue (roll, n, valueAt (roll, n, e.y), e.ctrl);
        auto& p = saved[(size_t) i];
        // An unchanged position ends here and spares the dialog a needless rebuild.
        if (std::abs (p.time - t) < 1.0e-9 && std::abs (p.value - v) < 1.0e-9)
            return true;
        p.time = t;
        p.value = v;
        p.autoEndPoint = false;
        pushToDialog (roll);
        afterChange (roll, e);
        return true;
    }

    bool armedSegment (RollPointer& roll, const PointerEvent& e)
    {
        auto& l = roll.gestures().later;
        // The chain goes on either way: under 4 px nothing is armed here yet, past it the bend entry
        // right after this one takes the same event.
        if (juce::Point<float> (e.x, e.y).getDistanceFrom ({l.lfoBaseSegmentPressX, l.lfoBaseSegmentPressY}) > 4.0f)
        {
            l.lfoBaseSegmentArmed = false;
            l.lfoBaseSegmentBending = true;
        }
        return false;
    }

    bool bendSegment (RollPointer& roll, const PointerEvent& e)
    {
        auto& l = roll.gestures().later;
        auto* link = roll.lfoDialog();
        const int k = l.lfoBaseSegmentIndex;
        if (link == nullptr || link->noteId() < 0 || k < 0 || k + 1 >= (int) link->originalPoints().size())
        {
            dropGesture (roll); // the dialog or its range went: the event is for whatever comes next
            return false;
        }
        auto& saved = link->originalPoints();
        const auto* note = roll.findLocal (link->noteId());
        // span is a divisor below, so a segment shorter than 0.001 cannot be bent; the event is
        // still taken.
        if (note == nullptr || note->lengthBeats <= 0.0 || saved[(size_t) k + 1].time - saved[(size_t) k].time < 0.001)
            return true;
        const NoteData n = *note;
        // An automatic end point is frozen where the curve has it before its handle can turn.
        for (const int i : {k, k + 1})
            if (saved[(size_t) i].autoEndPoint)
            {
                saved[(size_t) i].value = evaluatePitchPoints (saved, saved[(size_t) i].time);
                saved[(size_t) i].autoEndPoint = false;
            }
        auto& a = saved[(size_t) k];
        auto& b = saved[(size_t) k + 1];
        const double span = b.time - a.time;
        // The pointer's place within the segment, from 0 to 1. Stopping at 0.05 and 0.95 leaves
        // both handles some length along the time axis.
        const double u = std::clamp (((roll.xToBeat (e.x) - n.startBeat) / n.lengthBeats - a.time) / span, 0.05, 0.95);
        const double target = valueAt (roll, n, e.y);
        a.handlesBroken = b.handlesBroken = true;
        // Handles are offsets from their own point, and both are aimed at the same spot. In a
        // segment from 0.2 to 0.6 with the pointer at 0.3, u is 0.25: the out handle gets 0.1 and
        // the in handle -0.3. Only the two handles facing this segment are written.
        a.handleOutX = u * span;
        a.handleOutY = target - a.value;
        b.handleInX = -(1.0 - u) * span;
        b.handleInY = target - b.value;
        pushToDialog (roll);

        // The press point moves with the view, so a scroll does not bend the segment by itself.
        const double beats = roll.scrollBeats(), rows = roll.scrollRows();
        drags::autoScrollNearEdges (roll, e.x, e.y, false);
        l.lfoBaseSegmentPressX -= (float) (roll.scrollBeats() - beats) * roll.pixelsPerBeat();
        l.lfoBaseSegmentPressY -= (float) (roll.scrollRows() - rows) * roll.rowHeight();
        roll.resync();
        roll.repaintRoll();
        return true;
    }

    bool isDragging (RollPointer& roll)
    {
        const auto& l = roll.gestures().later;
        return l.lfoBasePointDragging || l.lfoBaseSegmentArmed || l.lfoBaseSegmentBending;
    }

    // setPoint must come before dropGesture, which resets the index. It finds the dragged point at
    // its own time and writes the same value again, so the release pushes and redraws once more
    // without adding a point.
    void endDrag (RollPointer& roll)
    {
        auto& l = roll.gestures().later;
        if (l.lfoBasePointDragging)
            if (auto* link = roll.lfoDialog(); link != nullptr)
            {
                const auto& saved = link->originalPoints();
                const int i = l.lfoBasePointIndex;
                if (i > link->firstPoint() && i < link->lastPoint() && i < (int) saved.size())
                    setPoint (roll, saved[(size_t) i].time, saved[(size_t) i].value);
            }
        dropGesture (roll);
        roll.repaintRoll();
    }
} // namespace quillotone::lfobase
