/*
 * Turns pointer movement into edits of a note's pitch LFO: its depth, cycle count, envelope points
 * and handles. Each handler looks the note up again on every event, checks the stored index, works
 * out new values and writes them through the sequence before the roll is refreshed. Envelopes are
 * copied, changed and handed back as whole lists. Which point or handle is being dragged is read
 * from the gesture state or the overlay, so those must be filled in before a drag arrives here.
 */
#include "pianoroll/lfo/LfoDrags.h"

#include "model/CurveEvaluation.h"
#include "pianoroll/lfo/LfoPresses.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace quillotone
{
    // Pulls a value to the nearest whole number within 0.12, but not to zero: 2.9 becomes 3 and
    // 2.8 stays, while 0.05 stays because it would round to 0. The drags below also use it on
    // depths in semitones.
    double snapToWholeCycles (double value) noexcept
    {
        const double r = std::round (value);
        return r >= 1.0 && std::abs (value - r) <= 0.12 ? r : value;
    }

    // Limits the horizontal reach and shrinks the height by the same factor, so the handle keeps
    // its direction: (0.4, 0.2) with a reach of 0.1 becomes (0.1, 0.05). A purely vertical handle
    // passes unchanged, and the tiny floor prevents a division by zero.
    void clampHandleReach (double& hx, double& hy, double reach) noexcept
    {
        const double limit = std::max (reach, 0.0);
        const double magnitude = std::abs (hx);
        if (magnitude <= std::max (limit, 1.0e-12))
            return;
        const double scale = limit / magnitude;
        hx *= scale;
        hy *= scale;
    }

    namespace
    {
        struct Selected
        {
            // A copy, so the reference from lfo() stays valid while the sequence is being edited,
            // for as long as this Selected exists.
            NoteData note;
            int index = -1;
            const PitchLfo& lfo() const { return note.pitchLfos[(size_t) index]; }
        };

        std::optional<Selected> selectedLfo (RollPointer& roll, const RollState& state)
        {
            const auto* n = roll.findLocal (state.selectedLfoNote);
            if (n == nullptr || state.selectedLfoIndex < 0 || state.selectedLfoIndex >= (int) n->pitchLfos.size())
                return std::nullopt;
            return Selected {*n, state.selectedLfoIndex};
        }

        // Rebuilds the LFO's points from its changed settings before the roll resyncs and
        // repaints. The depth branch of body() must not use this, since it writes the curve
        // itself.
        void afterEdit (RollPointer& roll, int noteId)
        {
            roll.rebuildNoteLfoPoints (noteId);
            roll.resync();
            roll.repaintRoll();
        }

        // Screen y grows downwards, hence the sign: 30 pixels up with rows 20 pixels high gives
        // 1.5.
        double semitones (const RollPointer& roll, float dy) { return -dy / roll.rowHeight(); }

        // The gesture's one undo step, when its press left it to the first change.
        void undoStepOnce (RollPointer& roll)
        {
            // The exchange clears the flag as it reads it, so later events of the drag add no
            // further step. Call this before writing to the sequence, or the snapshot would
            // already contain the edit.
            if (std::exchange (roll.gestures().later.lfoUndoPending, false))
                roll.sequence().pushUndoState();
        }
    } // namespace

    bool LfoDrag::newDepth (const PointerEvent& e)
    {
        const auto& l = roll.gestures().later;
        const int id = l.newLfoNoteId, index = l.newLfoIndex;
        const auto* n = roll.findLocal (id);
        if (n == nullptr || index < 0 || index >= (int) n->pitchLfos.size())
            return true;
        // Only the distance from the press counts, so two rows up or down both give a depth of 2.
        // The minimum keeps the depth above zero.
        const double depth = std::max (0.001, snapToWholeCycles (std::abs (semitones (roll, roll.gestures().pressY - e.y))));
        roll.sequence().setPitchLfoDepth (id, index, depth);
        afterEdit (roll, id);
        return true;
    }

    bool LfoDrag::depthHandle (const PointerEvent& e)
    {
        roll.setPointerCursor (juce::MouseCursor::DraggingHandCursor);
        const auto sel = selectedLfo (roll, state);
        if (!sel)
            return true;
        const auto& l = roll.gestures().later;
        const auto& lfo = sel->lfo();
        const int k = l.lfoDepthPointIndex;
        // LFO times are fractions of the note: from 0.25 to 0.75 of a two-beat note at 100 pixels
        // per beat is 100 pixels. The width and the depth are checked next because both are
        // divided by below.
        const float spanPx = view.getPixelsPerBeat() * (float) ((lfo.endTime - lfo.startTime) * sel->note.lengthBeats);
        if (k < 0 || k >= (int) lfo.depthPoints.size() || spanPx <= 1.0f || lfo.depth <= 1.0e-6)
            return true;
        const LfoGeometry geo {view, overlay, state.defaultLineWidthFraction, &overlay.speedPanel};
        const auto anchor = geo.depthPointPosition (sel->note, sel->index, k);
        if (!anchor)
            return true;
        auto points = lfo.depthPoints;
        auto& p = points[(size_t) k];
        // The handle is stored relative to its point, as a fraction of the LFO's length across and
        // of its depth upwards. At depth 4, two rows up gives 0.5.
        const double dx = (e.x - anchor->x) / spanPx, dy = semitones (roll, e.y - anchor->y) / lfo.depth;
        const bool first = k == 0, last = k + 1 == (int) points.size();
        if (l.lfoDepthHandleSide > 0)
        {
            p.handleOutX = std::max (0.0, dx);
            p.handleOutY = dy;
            clampHandleReach (p.handleOutX, p.handleOutY, 1.0 - p.time);
            // An unbroken point mirrors the dragged handle, then limits the mirror to the room on
            // its own side. At time 0.2 an outgoing reach of 0.5 gives an incoming one of only
            // 0.2, with its height cut to match.
            if (!p.handlesBroken)
            {
                p.handleInX = first ? 0.0 : -p.handleOutX;
                p.handleInY = first ? 0.0 : -p.handleOutY;
                clampHandleReach (p.handleInX, p.handleInY, p.time);
            }
        }
        else
        {
            p.handleInX = std::min (0.0, dx);
            p.handleInY = dy;
            clampHandleReach (p.handleInX, p.handleInY, p.time);
            if (!p.handlesBroken)
            {
                p.handleOutX = last ? 0.0 : -p.handleInX;
                p.handleOutY = last ? 0.0 : -p.handleInY;
                clampHandleReach (p.handleOutX, p.handleOutY, 1.0 - p.time);
            }
        }
        if (first)
            p.handleInX = p.handleInY = 0.0; // nothing comes before the first point
        if (last)
            p.handleOutX = p.handleOutY = 0.0;
        roll.sequence().setPitchLfoDepthPoints (sel->note.id, sel->index, std::move (points));
        afterEdit (roll, sel->note.id);
        return true;
    }

    bool LfoDrag::speedPoint (const PointerEvent& e)
    {
        const auto sel = selectedLfo (roll, state);
        const auto strip = overlay.speedPanel;
        if (!sel || strip.isEmpty())
            return true;
        const auto& lfo = sel->lfo();
        const int k = roll.gestures().later.lfoSpeedPointIndex;
        auto points = lfo.speedPoints;
        if (k < 0 || k >= (int) points.size())
            return true;
        const double fx = (e.x - strip.getX()) / strip.getWidth();
        double t = fx;
        const double span = lfo.endTime - lfo.startTime;
        const auto& n = sel->note;
        // The end points stay pinned to 0 and 1, so dragging them changes only their value.
        if (k == 0)
            t = 0.0;
        else if (k + 1 == (int) points.size())
            t = 1.0;
        else
        {
            if (span > 1e-9 && n.lengthBeats > 1e-9)
            {
                // Snapping works on song beats, so the strip fraction is converted to a beat and
                // back. For a two-beat note at beat 4 with an LFO over its whole length, 0.3 is
                // beat 4.6; snapped to 4.5 it returns as 0.25.
                double beat = n.startBeat + n.lengthBeats * (lfo.startTime + span * fx);
                if (!e.alt)
                    beat = roll.snapBeat (beat);
                t = ((beat - n.startBeat) / n.lengthBeats - lfo.startTime) / span;
            }
            // Keeps a gap of 0.01 to both neighbours. When they are too close for that the bounds
            // cross, which std::clamp does not allow.
            const double lo = points[(size_t) k - 1].time + 0.01, hi = points[(size_t) k + 1].time - 0.01;
            t = std::max (lo, std::min (hi, t)); // the lower bound wins when they cross
        }
        points[(size_t) k].time = t;
        points[(size_t) k].value = std::clamp ((double) ((strip.getBottom() - e.y) / strip.getHeight()), 0.0, 1.0);
        undoStepOnce (roll);
        roll.sequence().setPitchLfoSpeedPoints (n.id, sel->index, std::move (points));
        afterEdit (roll, n.id);
        return true;
    }

    bool LfoDrag::depthPoint (const PointerEvent& e)
    {
        const auto sel = selectedLfo (roll, state);
        if (!sel)
            return true;
        const auto& n = sel->note;
        const auto& lfo = sel->lfo();
        const int k = roll.gestures().later.lfoDepthPointIndex;
        const float x0 = view.beatToX (n.startBeat), w = view.getPixelsPerBeat() * (float) n.lengthBeats;
        if (w <= 1.0f || lfo.depth <= 1.0e-6 || k < 0 || k >= (int) lfo.depthPoints.size())
            return true;
        double tn = (e.x - x0) / w;
        // Alt turns off only this time snapping; Ctrl turns it off together with the depth
        // snapping further down.
        if (n.lengthBeats > 1e-9 && !e.alt && !e.ctrl)
            tn = (roll.snapBeat (n.startBeat + tn * n.lengthBeats) - n.startBeat) / n.lengthBeats;
        const double span = std::max (1e-9, lfo.endTime - lfo.startTime);
        auto points = lfo.depthPoints;
        double u = 0.0;
        if (k + 1 == (int) points.size())
            u = 1.0;
        else if (k > 0)
        {
            const double lo = points[(size_t) k - 1].time + 0.01, hi = points[(size_t) k + 1].time - 0.01;
            u = std::max (lo, std::min (hi, (tn - lfo.startTime) / span));
        }
        // The envelope is measured from the note's own pitch curve at this time, so a bend under
        // the LFO does not count as depth.
        const double base = evaluatePitchPoints (n.pitchPoints, lfo.startTime + span * u);
        const double pitch = n.exactPitch();
        const float baseY = view.pitchToY (pitch) + view.getRowHeight() * 0.5f;
        // Left unclamped because the depth test below needs the overshoot. With a pointer offset
        // of 2.0, a base of 0.5 and a depth of 2, it is 0.75.
        const double ratio = (view.pixelsToPitchSpan (pitch, e.y - baseY) - base) / lfo.depth;
        double v = std::clamp (ratio, 0.0, 1.0);
        // Snaps the resulting semitones and not the fraction: 0.64 of depth 3 is 1.92, which
        // becomes 2 and is stored as about 0.667.
        if (!e.ctrl)
            v = std::clamp (snapToWholeCycles (v * lfo.depth) / lfo.depth, 0.0, 1.0);
        points[(size_t) k].time = u;
        points[(size_t) k].value = v;
        undoStepOnce (roll);
        auto& seq = roll.sequence();
        seq.setPitchLfoDepthPoints (n.id, sel->index, std::move (points));
        // Pulling a point past the top raises the depth of the whole LFO: a ratio of 1.5 at depth
        // 2 sets depth 3 while the point stays at 1. The margin of 0.02 stops small overshoots
        // from doing so.
        if (ratio > 1.02)
            seq.setPitchLfoDepth (n.id, sel->index, std::max (0.01, ratio * lfo.depth));
        afterEdit (roll, n.id);
        return true;
    }

    // Axis 0 is undecided, 1 changes the depth and 2 the cycle count. New values are worked out
    // from the LFO as it was at the press, so repeated events do not build on each other.
    bool LfoDrag::body (const PointerEvent& e)
    {
        const int id = overlay.draggedNote, index = overlay.draggedIndex;
        const auto* n = roll.findLocal (id);
        if (n == nullptr || index < 0 || index >= (int) n->pitchLfos.size())
            return true;
        const auto& at = overlay.bodyAtPress;
        if (overlay.bodyAxis == 0)
        {
            // Nothing is edited, and no undo step taken, until the pointer is more than 5 pixels
            // from the press.
            if (juce::Point<float> (e.x, e.y).getDistanceFrom (overlay.bodyPress) <= 5.0f)
                return true;
            overlay.bodyAxis = 1;
        }
        auto& seq = roll.sequence();
        if (overlay.bodyAxis == 2)
        {
            // Alt as held now: it can be pressed or let go in the middle of the drag.
            double cycles = at.cycles + (e.x - overlay.bodyPress.x) / 24.0;
            // Every 24 pixels to the right add one cycle: from 4 cycles, 30 pixels give 5.25,
            // which is rounded to 5 unless Alt is held.
            if (!juce::ModifierKeys::currentModifiers.isAltDown())
                cycles = std::round (cycles);
            cycles = std::clamp (cycles, 0.25, 1000.0);
            // Leaves before the undo step, so an event that changes nothing does not use it up.
            if (std::abs (cycles - n->pitchLfos[(size_t) index].cycles) < 1.0e-12)
                return true;
            undoStepOnce (roll);
            seq.setPitchLfoCycles (id, index, cycles);
            afterEdit (roll, id);
            return true;
        }

        // Depth: the wave's highest rise over its base (its deepest fall when it never rises) follows
        // the pointer; the curve is scaled as it stands, not generated again.
        const auto& basePoints = overlay.bodyNotePointsAtPress;
        const auto base = [&] (double t) { return evaluatePitchPoints (basePoints, t); };
        double peak = 0.0;
        // Lets the first difference count even when it is negative; starting from 0 alone would
        // hide a wave lying wholly below its base.
        bool found = false;
        for (const auto& p : at.generatedPoints)
            if (const double d = p.value - base (p.time); !found || d > peak)
            {
                peak = d;
                found = true;
            }
        // Without a rise, the largest difference in either direction is used: for -0.5 and -2 the
        // peak becomes -2.
        if (peak < 1.0e-6)
        {
            peak = 0.0;
            for (const auto& p : at.generatedPoints)
                if (const double d = p.value - base (p.time); std::abs (d) > std::abs (peak))
                    peak = d;
        }
        // A curve lying on its base has nothing to scale, and the peak is the divisor below.
        if (std::abs (peak) < 1.0e-6)
            return true;
        // With a peak of 2, one semitone up gives 1.5; with a peak of -2, one semitone down gives
        // the same. The lower limit keeps the wave from collapsing or turning over.
        double scale = std::clamp ((semitones (roll, e.y - overlay.bodyPress.y) + peak) / peak, 0.02, 8.0);
        // Snaps the depth this would produce: 1.45 times a depth of 2 is 2.9, which becomes 3, so
        // the scale ends at 1.5.
        if (at.depth > 1.0e-6)
            scale = std::clamp (snapToWholeCycles (at.depth * scale) / at.depth, 0.02, 8.0);
        auto curve = at.generatedPoints;
        for (auto& p : curve)
        {
            // Only the distance from the base is scaled, leaving the note's own pitch curve
            // intact. Handle heights are offsets already, and their horizontal parts keep the
            // timing.
            const double b = base (p.time);
            p.value = b + (p.value - b) * scale;
            p.handleInY *= scale;
            p.handleOutY *= scale;
        }
        undoStepOnce (roll);
        seq.setPitchLfoCurve (id, index, std::move (curve));
        seq.setPitchLfoDepth (id, index, std::max (0.01, scale * at.depth));
        roll.resync();
        roll.repaintRoll();
        return true;
    }
} // namespace quillotone
