/*
 * Scales selected notes, and moves or scales selected pitch points, from the copies and bounds
 * held since the press. Both drags turn the pointer into new box edges or an offset, ask for the
 * undo step once something has really moved, and map each stored item from the old box to the new
 * one in a single batch. No position is computed from an earlier event's result, so rounding does
 * not build up over a long drag. The roll is resynced after the batch.
 */
#include "pianoroll/mouse/drags/BoxDrags.h"

#include "pianoroll/mouse/NotePress.h"
#include "pianoroll/mouse/drags/NoteDrags.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace quillotone::drag
{
    namespace
    {
        // Handles run clockwise from the top left corner: 0, 2, 4 and 6 are corners and pass two
        // of these tests, while 1, 3, 5 and 7 are single edges. Handle 8, the point box's centre,
        // passes none.
        bool leftEdge (int h) { return h == 0 || h == 6 || h == 7; }
        bool rightEdge (int h) { return h == 2 || h == 3 || h == 4; }
        bool topEdge (int h) { return h == 0 || h == 1 || h == 2; }
        bool bottomEdge (int h) { return h == 4 || h == 5 || h == 6; }

        // How far an edge must differ, in beats or semitones, to count as moved; anything smaller
        // is taken for floating-point rounding.
        constexpr double kChanged = 1e-9;
    } // namespace

    bool noteBoxScale (RollPointer& r, const PointerEvent& e)
    {
        auto& g = r.gestures();
        const auto& box = g.selectionBox;
        if (!box.active)
            return true;
        const int h = box.handle;

        // The offset kept from the press stops the edge from jumping to the pointer when the
        // handle was not hit exactly. It is added before snapping, so the edge itself lands on the
        // grid.
        double beat = r.xToBeat (e.x) + box.grabOffsetBeat;
        if (!e.ctrl)
            beat = r.snapBeat (beat);
        const double pitch = r.yToPitch (e.y) + box.grabOffsetPitch;
        const bool freePitch = e.ctrl || !r.pitchSnapOn();

        const double s0 = box.bounds.earliestBeat, e0 = box.bounds.latestBeat;
        const double l0 = box.bounds.lowestPitch, h0 = box.bounds.highestPitch;
        const double w0 = e0 - s0, d0 = h0 - l0;

        // A dragged edge stops kMinLength short of the opposite one, so the box cannot turn inside
        // out.
        const double left = leftEdge (h) ? std::min (beat, e0 - kMinLength) : s0;
        const double right = rightEdge (h) ? std::max (beat, s0 + kMinLength) : e0;
        // A box one row high has no spread to scale, so its notes keep their pitches and only time
        // changes; 1.001 leaves room for rounding.
        const bool oneRow = d0 <= 1.001;
        double top = h0, bottom = l0;
        if (!oneRow)
        {
            if (topEdge (h))
                top = std::max (pitch, l0 + 1.0);
            if (bottomEdge (h))
                bottom = std::min (pitch, h0 - 1.0);
        }
        // A handle on the top or bottom edge alone leaves the width as it was, even a box narrower
        // than the quarter-beat floor.
        const bool timeMoves = leftEdge (h) || rightEdge (h);
        const double width = timeMoves ? std::max (0.25, right - left) : w0;
        const double height = std::max (1.0, top - bottom);
        // Pitch curves grow with the box: a height going from 4 to 8 semitones gives 2, and a
        // point at +0.5 goes to +1.
        const double factor = d0 > 0.001 && !oneRow ? height / d0 : 1.0;

        const bool changed = std::abs (left - s0) > kChanged || std::abs (right - e0) > kChanged
                             || std::abs (top - h0) > kChanged || std::abs (bottom - l0) > kChanged;
        if (changed)
            press::ensureUndo (r);
        // Nothing is written while the undo step is still pending. Once it has been taken, an
        // event that finds the box back at its press size passes here too and writes the notes
        // again.
        if (g.undoPending)
            return true;

        auto& seq = r.sequence();
        seq.beginBatch();
        for (const auto& n0 : box.notes)
        {
            // With a box of beats 4 to 8 whose right edge goes to 12, a note at 6 lasting 1 beat
            // has rel 0.5 and lands at 8 with length 2. In a box without width the notes start on
            // the left edge.
            const double rel = w0 > 0.001 ? (n0.startBeat - s0) / w0 : 0.0;
            const double length = std::max (kMinLength, width / std::max (0.001, w0) * n0.lengthBeats);
            const double start = std::max (0.0, width * rel + left);
            int note = n0.noteNumber;
            double micro = n0.microPitch;
            if (!oneRow)
            {
                // The height above the box's bottom, as a share of the old height, is carried to
                // the new one: in a box of 60 to 64 pulled up to 68, a note at 62 goes to 64.
                const double p = (n0.noteNumber + n0.microPitch - l0) / d0 * height + bottom;
                if (freePitch || r.isEdoMode())
                {
                    const double q = freePitch ? p : r.snapPitchToDivision (p);
                    // The nearest semitone becomes the note and the remainder its fine pitch: 64.3
                    // is note 64 with 0.3.
                    note = (int) std::clamp (std::llround (q), 0LL, 127LL);
                    micro = q - note;
                }
                else
                {
                    // The fine offset is taken off before rounding because it is written back
                    // unchanged: a target of 64.6 with an offset of 0.25 rounds 64.35 to 64, where
                    // 64.6 itself would give 65.
                    note = (int) std::clamp (std::llround (p - n0.microPitch), 0LL, 127LL);
                }
            }
            seq.moveNote (n0.id, note, start);
            seq.setMicroPitch (n0.id, micro);
            seq.setNoteLengthOnly (n0.id, length); // point times are fractions: curves stretch
            if (!n0.pitchPoints.empty())
            {
                // Scaling starts from the press copy, so the factor applies once however many
                // events arrive. Handle X is left alone, being a fraction of the note's length.
                auto points = n0.pitchPoints;
                for (auto& p : points)
                {
                    p.value *= factor;
                    p.handleInY *= factor;
                    p.handleOutY *= factor;
                }
                seq.setPitchPoints (n0.id, std::move (points));
            }
        }
        seq.endBatch();
        r.resync();
        r.repaintRoll();
        return true;
    }

    bool pointBoxDrag (RollPointer& r, const PointerEvent& e)
    {
        auto& g = r.gestures();
        const auto& grab = g.pointBoxGrab;
        if (!grab.active)
            return true;
        const int h = grab.handle;
        const double s0 = grab.bounds.earliestBeat, e0 = grab.bounds.latestBeat;
        const double l0 = grab.bounds.lowestPitch, h0 = grab.bounds.highestPitch;
        const double w0 = e0 - s0, d0 = h0 - l0;
        const double beat = r.xToBeat (e.x), pitch = r.yToPitch (e.y);

        // Where each selected point goes, from its place at the press.
        double beatDelta = 0.0, pitchDelta = 0.0;
        double left = s0, right = e0, top = h0, bottom = l0;
        const bool move = h == 8;
        if (move)
        {
            const double centre = (s0 + e0) * 0.5;
            beatDelta = beat - centre;
            // Snapping acts on the box's centre and the points keep their distances: a centre at 5
            // with the pointer snapped to 7 moves each of them by 2 beats.
            if (!e.alt)
                beatDelta = r.snapBeat (centre + beatDelta) - centre;
            pitchDelta = pitch - (l0 + h0) * 0.5;
        }
        else
        {
            // Edges follow the pointer unsnapped here and stop just short of the opposite edge, so
            // the box cannot turn over.
            if (leftEdge (h))
                left = std::min (beat, e0 - 0.001);
            if (rightEdge (h))
                right = std::max (beat, s0 + 0.001);
            if (topEdge (h))
                top = std::max (pitch, l0 + 0.01);
            if (bottomEdge (h))
                bottom = std::min (pitch, h0 - 0.01);
        }
        const double width = right - left, height = top - bottom;
        // A box with no extent in time or pitch cannot be divided by, so place keeps that
        // coordinate as it was.
        const bool flatTime = w0 < 0.0001, flatPitch = d0 < 0.001;
        const auto place = [&] (double b, double p) -> std::pair<double, double>
        {
            if (move)
                return {b + beatDelta, p + pitchDelta};
            return {flatTime ? b : (b - s0) / w0 * width + left, flatPitch ? p : (p - l0) / d0 * height + bottom};
        };

        const bool changed = move ? std::abs (beatDelta) > kChanged || std::abs (pitchDelta) > kChanged
                                  : std::abs (left - s0) > kChanged || std::abs (right - e0) > kChanged
                                        || std::abs (top - h0) > kChanged || std::abs (bottom - l0) > kChanged;
        if (changed)
            press::ensureUndo (r);
        if (g.undoPending)
            return true;

        // Handles of selected points stretch with the box: 2 beats widened to 3 multiplies their X
        // by 1.5. A move leaves both scales at 1.
        const double timeScale = !move && !flatTime && w0 > 0.0001 ? width / w0 : 1.0;
        const double pitchScale = !move && !flatPitch && d0 > 0.001 ? height / d0 : 1.0;

        auto& seq = r.sequence();
        auto& selection = r.selectedPoints();
        seq.beginBatch();
        for (const auto& n : grab.notes)
        {
            const size_t count = n.all.size();
            std::vector<bool> selected (count, false);
            for (int i : n.points)
                if (i >= 0 && (size_t) i < count)
                    selected[(size_t) i] = true;

            // Point times are fractions of the note, so they are turned into beats first; an
            // unselected point can then stay put while the note's start or length changes.
            std::vector<std::pair<double, double>> at (count); // absolute (beat, pitch)
            double lowest = 1e9, highest = -1e9, lastAtPress = -1e9;
            for (size_t i = 0; i < count; ++i)
            {
                const auto& p = n.all[i];
                const double b = n.start + n.length * p.time, v = n.noteNumber + p.value;
                lastAtPress = std::max (lastAtPress, b);
                at[i] = selected[i] ? place (b, v) : std::pair{b, v};
                lowest = std::min (lowest, at[i].first);
                highest = std::max (highest, at[i].first);
            }
            // The end follows the points when the curve reached it; a curve that stopped short keeps
            // its note's end rather than cutting the note back to its last point.
            const double endAtPress = n.start + n.length;
            const bool curveReachedEnd = lastAtPress >= endAtPress - 1e-6;
            // The start only moves earlier, to take in a point dragged before it; points pulled to
            // the right leave it in place.
            const double newStart = std::min (lowest, n.start);
            // A note from 4 to 8 with its last point at 8 ends at 7 when that point is pulled
            // there. Had the curve stopped at 6, the end would stay at 8.
            const double newEnd = curveReachedEnd ? std::max (highest, n.start + kMinLength) : std::max (highest, endAtPress);
            const double newLength = std::max (kMinLength, newEnd - newStart);
            if (std::abs (newStart - n.start) > 1e-4 || std::abs (newEnd - endAtPress) > 1e-4)
                seq.resizeNote (n.id, newStart, newLength);

            std::vector<std::pair<PitchPoint, bool>> points;
            points.reserve (count);
            for (size_t i = 0; i < count; ++i)
            {
                auto p = n.all[i];
                // Back to fractions of the new span: with the start moved from 4 to 3 and the end
                // at 8, an unselected point on beat 6 goes from 0.5 to 0.6 and is still on beat 6.
                p.time = std::clamp ((at[i].first - newStart) / newLength, 0.0, 1.0);
                if (selected[i])
                {
                    p.value = at[i].second - n.noteNumber;
                    p.handleInX *= timeScale;
                    p.handleOutX *= timeScale;
                    p.handleInY *= pitchScale;
                    p.handleOutY *= pitchScale;
                }
                points.emplace_back (p, selected[i]);
            }
            // Dragged points may pass others, so the curve is put back in time order with each
            // point's selected flag travelling along; points at equal times keep their order.
            std::stable_sort (points.begin(), points.end(), [] (const auto& a, const auto& b) { return a.first.time < b.first.time; });
            std::vector<PitchPoint> sorted;
            sorted.reserve (count);
            // This note's old indices leave the selection before the new ones go in, and other
            // notes' entries stay. The loop continues from what erase returns, since the erased
            // iterator is no longer valid.
            for (auto it = selection.begin(); it != selection.end();)
                it = it->first == n.id ? selection.erase (it) : std::next (it);
            for (size_t i = 0; i < points.size(); ++i)
            {
                sorted.push_back (points[i].first);
                if (points[i].second)
                    selection.insert ({n.id, (int) i}); // the same points stay selected after the sort
            }
            seq.setPitchPoints (n.id, std::move (sorted));
        }
        seq.endBatch();
        for (const auto& n : grab.notes)
            r.rebuildNoteLfoPoints (n.id);
        r.resync();
        r.repaintRoll();
        return true;
    }
} // namespace quillotone::drag
