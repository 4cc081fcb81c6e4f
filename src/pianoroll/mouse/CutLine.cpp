/*
 * Cuts notes along a straight line given in pixels and, depending on the mode, deletes one side of
 * each cut. finishCutLine pushes the undo state and hands the stroke to applyCutLine, which pushes
 * none itself. That first collects the cuts on the untouched notes, then splits them and repairs
 * selection, groups and curves, and removes unwanted pieces last.
 */
#include "pianoroll/mouse/CutLine.h"

#include "model/CurveEvaluation.h"
#include "pianoroll/expression/ExpressionPresses.h"
#include "pianoroll/mouse/NoteCreation.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace quillotone::cut
{
    namespace
    {
        // Start point and direction: s from 0 to 1 gives the point (x0 + s * dx, y0 + s * dy).
        // length must not be zero, as crossCurve divides by its square; applyCutLine turns away
        // lines shorter than 1 px.
        struct Line
        {
            float x0, y0, dx, dy, length;
        };

        // Where the line crosses a flat note's box (its row over its span): the x of the middle of the
        // part of the line inside the box.
        std::optional<float> crossFlat (const Line& l, float nx0, float nx1, float top, float rowH)
        {
            // lo..hi is the part of the line still inside the box, narrowed first by x and then by
            // y. A line from (0, 0) to (100, 50) and a box of x 20..60, y 10..20 give 0.2..0.6,
            // then 0.2..0.4; the middle, 0.3, returns x 30.
            double lo = 0.0, hi = 1.0;
            // A nearly vertical line would divide by almost zero, so it is only checked for lying
            // within the span. The y test does the same for a nearly level one.
            if (std::abs (l.dx) >= 0.001f)
            {
                double a = (nx0 - l.x0) / l.dx, b = (nx1 - l.x0) / l.dx;
                lo = std::max (lo, std::min (a, b));
                hi = std::min (hi, std::max (a, b));
            }
            else if (l.x0 < nx0 || l.x0 > nx1)
                return std::nullopt;
            if (std::abs (l.dy) >= 0.001f)
            {
                double a = (top - l.y0) / l.dy, b = (top + rowH - l.y0) / l.dy;
                lo = std::max (lo, std::min (a, b));
                hi = std::min (hi, std::max (a, b));
            }
            else if (l.y0 < top || l.y0 > top + rowH)
                return std::nullopt;
            if (lo > hi)
                return std::nullopt;
            return (float) ((lo + hi) * 0.5 * l.dx + l.x0);
        }

        // The curve value of a note at its note time, as drawn: a covering LFO's curve wins.
        double curveValue (const NoteData& n, double tt)
        {
            // Where several LFOs cover tt the first in the list wins; one without generated points
            // is passed over.
            for (const auto& lfo : n.pitchLfos)
                if (!lfo.generatedPoints.empty() && tt >= lfo.startTime && tt <= lfo.endTime)
                    return evaluatePitchPoints (lfo.generatedPoints, tt);
            return evaluatePitchPoints (n.pitchPoints, tt);
        }

        // Where the line meets a curved note's drawn curve: the sample closest to the line in y among
        // those within 3 px in x and half a row in y.
        std::optional<float> crossCurve (RollPointer& r, const Line& l, const NoteData& n, float nx0, float nx1, float top)
        {
            const float half = r.rowHeight() * 0.5f;
            // About one sample every 3 px, but at least 16: a 300 px note gets 100 steps, a 30 px
            // note 16.
            const int steps = std::max (16, (int) ((nx1 - nx0) / 3.0f));
            const double base = n.exactPitch();
            // Curve time runs from this reference, not always from the note's start; a negative
            // value falls back to the start. With start 5, reference 4 and length 4, the first
            // sample is at (5 - 4) / 4 = 0.25.
            const double ref = n.referenceStartBeat >= 0.0 ? n.referenceStartBeat : n.startBeat;
            std::optional<float> best;
            float bestDy = 0.0f;
            for (int k = 0; k <= steps; ++k)
            {
                const float sx = nx0 + (nx1 - nx0) * (float) k / (float) steps;
                double value = 0.0;
                // A note of almost no length would make the division below blow up, so its samples
                // stay at value 0.
                if (n.lengthBeats >= 0.0001)
                {
                    const double tt = std::clamp (((double) k / steps * n.lengthBeats + n.startBeat - ref) / n.lengthBeats, 0.0, 1.0);
                    value = curveValue (n, tt);
                }
                const float sy = top + half + (r.pitchToY (base + value) - r.pitchToY (base));
                // Projects the sample onto the line; the clamp keeps the nearest point between the
                // stroke's ends, so a curve beyond them is not cut by the line's extension.
                const float s = std::clamp (((sy - l.y0) * l.dy + (sx - l.x0) * l.dx) / (l.length * l.length), 0.0f, 1.0f);
                const float px = l.x0 + s * l.dx, py = l.y0 + s * l.dy;
                if (std::abs (px - sx) < 3.0f && std::abs (py - sy) < half && (!best || std::abs (py - sy) < bestDy))
                {
                    best = px;
                    bestDy = std::abs (py - sy);
                }
            }
            return best;
        }

        // A right piece starting on a bent part of its curve moves to the whole note nearest its start.
        void rebaseRightPiece (NoteSequence& seq, int id)
        {
            seq.editNote (id, [] (NoteData& n)
                          {
                              if (n.pitchPoints.empty())
                                  return;
                              // The sounding pitch stays the same: note 60 whose curve starts at
                              // 2.3 becomes note 62 with a curve starting at 0.3.
                              const int k = (int) std::lround (evaluatePitchPoints (n.pitchPoints, 0.0));
                              // A shift that would leave 0..127 is dropped, and the note keeps its
                              // number and curve.
                              if (k == 0 || n.noteNumber + k >= 128 || n.noteNumber + k < 0)
                                  return;
                              n.noteNumber += k;
                              for (auto& p : n.pitchPoints)
                                  p.value -= k;
                              for (auto& lfo : n.pitchLfos)
                              {
                                  // These values are offsets from the note number too, so they
                                  // must shift by the same k or the LFO would jump in pitch.
                                  for (auto& p : lfo.generatedPoints)
                                      p.value -= k;
                                  lfo.startValue -= k;
                                  lfo.endValue -= k;
                              }
                          });
        }

        // A group left with one member is no group.
        void freeLoneMember (NoteSequence& seq, int group)
        {
            // Counts the members at the time of the call, so the departing note must already be
            // out of the group.
            std::vector<int> rest;
            for (const auto& n : seq.getNotes())
                if (n.stackGroup == group)
                    rest.push_back (n.id);
            if (rest.size() == 1)
                seq.editNote (rest.front(), [] (NoteData& n) { n.stackGroup = 0; });
        }

        // A note leaving its stack group.
        void leaveGroup (NoteSequence& seq, int id)
        {
            const auto note = seq.findNote (id);
            if (!note || note->stackGroup <= 0)
                return;
            // Kept before the edit sets the field to 0, since the remaining members are searched
            // by it.
            const int group = note->stackGroup;
            seq.editNote (id, [] (NoteData& n) { n.stackGroup = 0; });
            freeLoneMember (seq, group);
        }
    } // namespace

    std::vector<Piece> applyCutLine (RollPointer& roll, float x0, float y0, float x1, float y1, int mode)
    {
        const Line line{x0, y0, x1 - x0, y1 - y0, std::hypot (x1 - x0, y1 - y0)};
        std::vector<Piece> pieces;
        if (line.length < 1.0f)
            return pieces;
        const float xmin = std::min (x0, x1), xmax = std::max (x0, x1), rowH = roll.rowHeight();

        // Collected before any split, because splitting changes the notes being walked; each
        // crossing is thus measured on an uncut note.
        std::vector<std::pair<int, double>> cuts;
        for (const auto& n : roll.notes())
        {
            const float nx0 = roll.beatToX (n.startBeat), nx1 = roll.beatToX (n.endBeat());
            if (nx1 < xmin - 2.0f || nx0 > xmax + 2.0f)
                continue;
            const float top = roll.pitchToY (n.exactPitch());
            const auto x = n.pitchPoints.empty() ? crossFlat (line, nx0, nx1, top, rowH) : crossCurve (roll, line, n, nx0, nx1, top);
            if (!x)
                continue;
            const double b = roll.xToBeat (*x);
            // The cut must lie more than 0.01 beats inside both ends, so notes of 0.02 beats or
            // less are never split.
            if (n.startBeat + 0.01 < b && b < n.endBeat() - 0.01)
                cuts.emplace_back (n.id, b);
        }

        auto& seq = roll.sequence();
        double lastLeftLength = -1.0;
        for (const auto& [id, beat] : cuts)
        {
            // Fetched before the split, as the source's stack group is needed once its id has
            // given way to the pieces.
            const auto source = seq.findNote (id);
            const auto [left, right] = seq.splitNoteAt (id, beat);
            if (left < 0)
                continue;
            pieces.push_back ({left, right});
            // The pieces take new ids and leave the source's stack group: the selection and the
            // current note follow them, and a group left with one member is no group.
            if (roll.selectedNoteIds().erase (id) > 0)
                roll.selectedNoteIds().insert ({left, right});
            if (roll.currentNoteId() == id)
                roll.setCurrentNoteId (left);
            if (source && source->stackGroup > 0)
                freeLoneMember (seq, source->stackGroup);
            // Comes before the LFO rebuild, so the curves are generated for the piece's final note
            // number and values.
            rebaseRightPiece (seq, right);
            // The split leaves the curves of LFOs that spanned the cut for us to generate.
            for (const int half : {left, right})
            {
                roll.rebuildNoteLfoPoints (half);
                expression::rebuildNoteExpressionLfos (seq, half);
            }
            if (const auto l = seq.findNote (left))
                lastLeftLength = l->lengthBeats;
        }
        // Still -1 when no split succeeded, which leaves the last used length alone.
        if (lastLeftLength > 0.0)
            roll.gestures().lastUsedLength = std::max (create::kShortestDrawnLength, lastLeftLength);

        if ((mode == deleteLeft || mode == deleteRight) && !pieces.empty())
        {
            std::vector<int> ids;
            for (const auto& p : pieces)
                ids.push_back (mode == deleteLeft ? p.left : p.right);
            roll.resync();
            // The fade needs the pieces while they still exist, so the snapshot precedes the
            // removal.
            roll.snapshotNotesForFade (ids);
            for (const int id : ids)
            {
                // leaveGroup looks the note up by id, so it must run before removeNote; afterwards
                // it would return early and a lone remaining member would keep its group.
                leaveGroup (seq, id);
                seq.removeNote (id);
                roll.selectedNoteIds().erase (id);
                if (roll.currentNoteId() == id)
                    roll.setCurrentNoteId (-1);
            }
        }
        roll.resync();
        roll.repaintRoll();
        return pieces;
    }

    bool finishCutLine (RollPointer& roll, const PointerEvent& e)
    {
        auto& g = roll.gestures();
        // A stroke of 5 px or less cuts nothing and adds no undo state.
        if (std::hypot (g.razorX1 - g.razorX0, g.razorY1 - g.razorY0) <= 5.0f)
            return false;
        roll.sequence().pushUndoState();
        // Ctrl is tested first, so with Ctrl and Shift both held the right pieces are deleted.
        applyCutLine (roll, g.razorX0, g.razorY0, g.razorX1, g.razorY1, e.ctrl ? deleteRight : e.shift ? deleteLeft : cutOnly);
        return true;
    }
} // namespace quillotone::cut
