/*
 * Turns each pointer event of a drawing stroke into edits of the sequence and, while a preview is
 * attached, into MIDI for it. The new-note and lane-point handlers find their target again by id
 * on each event, copy it, edit the sequence, then resync before the notes are read again. Shift
 * decides whether a new note gets a length or a place; placing it records the free pitch left on
 * its curve, which a later body drag reads. Every handler returns true, even when it finds nothing
 * to do.
 */
#include "pianoroll/mouse/drags/DrawingDrags.h"

#include "pianoroll/menus/ExpressionLanes.h"
#include "pianoroll/menus/RightPress.h"
#include "pianoroll/mouse/DragChain.h"
#include "pianoroll/mouse/NotePress.h"
#include "pianoroll/mouse/RollPointer.h"
#include "pianoroll/mouse/drags/NoteDrags.h"

#include <algorithm>
#include <cmath>

namespace quillotone::drags
{
    namespace
    {
        void setLength (RollPointer& r, const PointerEvent& e, const NoteData& note)
        {
            const auto snap = [&r] (double b) { return r.snapBeat (b); };
            const auto toGrid = [&r] (double d) { return r.snapBeatToGrid (d); };
            const double length = drag::drawnNoteLength (note.startBeat, r.xToBeat (e.x), snap, toGrid, r.gridStepBeats(), e.alt);
            auto& seq = r.sequence();
            seq.setNoteLength (note.id, length);
            if (!note.pitchPoints.empty())
                seq.normalisePitchEndpoints (note.id);
        }

        // Splits the pointer's pitch p into a whole row n and a rest p - n. With Ctrl the rest
        // goes onto the pitch curve, in EDO mode it goes into the micro-pitch, and otherwise the
        // row is snapped to the scale.
        void place (RollPointer& r, const PointerEvent& e, const NoteData& note)
        {
            auto& g = r.gestures();
            auto& seq = r.sequence();
            const bool edo = r.isEdoMode();
            double p;
            if (e.ctrl)
                p = r.yToPitch (e.y);
            else if (edo)
                p = r.snapPitchToDivision (r.yToPitch (e.y));
            else
                p = r.snapNoteToScale (r.yToNoteNumber (e.y));
            // Nearest row, so the rest can be negative: 60.7 becomes row 61 and -0.3.
            const int n = std::clamp ((int) std::lround (p), 0, 127);
            double start = r.xToBeat (e.x);
            if (!e.alt)
                start = r.snapBeat (start);
            seq.moveNote (note.id, n, std::max (0.0, start));

            // The free rest this gesture put on the note's curve, as a body drag keeps it, so a later
            // snapped drag of the note takes it out again.
            double& onCurve = g.pointsShiftApplied;
            if (e.ctrl)
            {
                // The free fraction rides on the curve, so the note number stays a whole row.
                if (note.pitchPoints.empty())
                    seq.normalisePitchEndpoints (note.id);
                // The offset is relative, so only the difference from what is already on the curve
                // is sent: with 0.3 applied and 0.4 wanted, 0.1. Sending the whole rest would add
                // it again on every event.
                seq.offsetPitchPoints (note.id, (p - n) - onCurve);
                onCurve = p - n;
                // An earlier snapped event may have left its rest here; it would sound on top of
                // the one now on the curve.
                if (edo)
                    seq.setMicroPitch (note.id, 0.0);
            }
            else
            {
                if (std::abs (onCurve) > 1e-6)
                {
                    // Ctrl was let go: exactly the shift this gesture added comes off, which
                    // leaves the curve's own shape alone.
                    seq.offsetPitchPoints (note.id, -onCurve);
                    onCurve = 0.0;
                }
                if (edo)
                    seq.setMicroPitch (note.id, p - n);
            }
            g.carriedNoteId = note.id;
            g.carriedFraction = onCurve;

            auto& audition = r.audition();
            if (!audition.isAttached() || !audition.isPreviewContextEnabled (PointerAudition::drawing))
                return;
            // Only a new row strikes again. Moving from 60.1 to 60.3 stays in row 60 and just
            // turns the wheel.
            if (audition.auditionNote != n)
                audition.startNote (n, p - n, PointerAudition::drawing, -1);
            else if (edo || e.ctrl)
                audition.send (juce::MidiMessage::pitchWheel (PointerAudition::auditionChannel, audition.wheelFor (p - n)));
        }

        const std::vector<PitchPoint>* pointsOf (const NoteData& n, int layer) { return lanes::lanePoints (n, layer); }
    } // namespace

    bool shapeNewNote (RollPointer& r, const PointerEvent& e)
    {
        auto& g = r.gestures();
        if (g.maxTravel < 4.0f)
            return true; // still a click: the note stays as drawn
        const auto* found = r.findLocal (g.newNoteId);
        if (found == nullptr)
            return true;
        // A copy, so the values read below stay those from before this event's edits.
        const NoteData note = *found;
        if (e.shift)
            setLength (r, e, note);
        else
            place (r, e, note);
        r.resync();
        autoScrollNearEdges (r, e.x, e.y, e.shift);
        r.repaintRoll();
        return true;
    }

    // Horizontal position becomes t, the fraction of the note's length from 0 to 1, and height
    // becomes a value measured from the base of the note's lane band.
    bool dragNotePoint (RollPointer& r, const PointerEvent& e, int layer)
    {
        // The lane press leaves the point it took in the (inactive) point-click record.
        const auto& held = r.gestures().right.pointClick;
        const int index = held.pointIndex;
        const auto* found = r.findLocal (held.noteId);
        if (found == nullptr)
            return true;
        const NoteData note = *found;
        const auto* points = pointsOf (note, layer);
        // The index was stored at the press, so it is checked against the curve as it is now; the
        // length is a divisor below.
        if (points == nullptr || index < 0 || index >= (int) points->size() || note.lengthBeats <= 0.0)
            return true;
        const auto geometry = rightpress::laneGeometry (r);
        const float noteX = r.beatToX (note.startBeat);
        const float noteW = std::max (1e-6f, r.pixelsPerBeat() * (float) note.lengthBeats);
        double t = std::clamp ((double) ((e.x - noteX) / noteW), 0.0, 1.0);
        // Snapping works on the song's beat, not on t, so a point meets the grid even in a note
        // that starts off it: start 4.1, length 2, snapped beat 5 gives t = 0.45. Snapping can
        // also leave the note (beat 4 gives -0.05), hence the second clamp.
        if (!e.alt)
            t = std::clamp ((r.snapBeat (note.startBeat + t * note.lengthBeats) - note.startBeat) / note.lengthBeats, 0.0, 1.0);
        const double value = lanes::valueFromOffset (e.y - lanes::bandBaseY (note, geometry), r.rowHeight());
        auto& seq = r.sequence();
        if (layer == lanes::pressure)
            seq.movePressurePoint (note.id, index, t, value);
        else if (layer == lanes::slide)
            seq.moveSlidePoint (note.id, index, t, value);
        else
            seq.movePanPoint (note.id, index, t, value);
        r.resync();
        auto& audition = r.audition();
        // The copy still holds the old curve, so the preview looks the note up again.
        if (audition.isAttached() && audition.auditionNote >= 0)
            if (const auto* after = r.findLocal (note.id))
                audition.sendPreviewExpressionAt (*after, t);
        r.repaintRoll();
        return true;
    }

    bool eraseNotePoints (RollPointer& r, const PointerEvent& e, int layer)
    {
        const auto [id, index] = lanes::hitTestLanePoint (r.notes(), rightpress::laneGeometry (r), layer, e.x, e.y);
        if (id >= 0 && index >= 1) // a lane keeps its first point
        {
            press::ensureUndo (r); // the stroke's one step, unless its press took it
            rightpress::removeLanePoint (r.sequence(), layer, id, index);
            // Removing a point shifts the indices after it, so the next hit test needs the updated
            // notes.
            r.resync();
        }
        r.repaintRoll();
        return true;
    }

    bool pianoKeyGlissando (RollPointer& r, const PointerEvent& e)
    {
        auto& l = r.gestures().later;
        auto& audition = r.audition();
        if (!audition.isAttached() || e.x >= r.keyColumnWidth())
            return true; // right of the keys the last key keeps sounding
        const int n = r.yToNoteNumber (e.y);
        // The key already sounding is skipped, so a key strikes once on entry however many events
        // fall on it.
        if (n < 0 || n > 127 || n == l.pianoKeyAuditionNote)
            return true;
        constexpr int channel = PointerAudition::auditionChannel;
        // The mask keeps the note number within 0..127, even for a negative one (-1 gives 127).
        audition.send (juce::MidiMessage::noteOff (channel, l.pianoKeyAuditionNote & 127, (juce::uint8) 0));
        l.pianoKeyAuditionNote = n;
        audition.auditionNote = audition.auditionLastPitch = n; // the release ends the key sounding now
        // The wheel goes out before the note-on, so the key starts at its row's tuning instead of
        // sliding to it.
        audition.send (juce::MidiMessage::pitchWheel (channel, std::clamp (r.rowTuningBend (n), 0, 16383)));
        if (audition.isPreviewContextEnabled (PointerAudition::pianoKeys))
            audition.send (juce::MidiMessage::noteOn (channel, n, (juce::uint8) 100));
        r.repaintRoll();
        return true;
    }
} // namespace quillotone::drags
