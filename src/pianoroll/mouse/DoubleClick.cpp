/*
 * Tries a fixed list of targets for a double click on the roll and stops at the first that claims
 * it. The helpers return true to claim the click, even where they then change nothing, and run
 * turns that into a step number. An edit takes its undo state first, then changes the sequence,
 * then resyncs and repaints. The point adder leaves a time stamp in the shared gestures, which the
 * point deleter reads on a later double click.
 */
#include "pianoroll/mouse/DoubleClick.h"

#include "model/CurveEvaluation.h"
#include "model/PointOrder.h"
#include "pianoroll/mouse/RollPointer.h"
#include "pianoroll/mouse/SelectionBoxes.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace quillotone::doubleclick
{
    namespace
    {
        float noteX (const RollPointer& r, const NoteData& n) { return r.beatToX (n.startBeat); }
        float noteW (const RollPointer& r, const NoteData& n) { return r.pixelsPerBeat() * (float) n.lengthBeats; }

        // 5: a depth point added to the selected LFO's envelope, when the pointer is over its band.
        bool lfoDepthPoint (RollPointer& r, const PointerEvent& e)
        {
            // Alt leaves the click to the straighten step further down. The index is checked
            // against the note's present LFO list, and a note one pixel wide or less is refused
            // because the width divides the pointer's x below.
            const int id = r.selectedLfoNoteId(), index = r.selectedLfoIndex();
            const auto* n = r.findLocal (id);
            if (e.alt || n == nullptr || index < 0 || index >= (int) n->pitchLfos.size() || noteW (r, *n) <= 1.0f)
                return false;
            if (!r.hitTestSelectedLfoBand (e.x, e.y))
                return false;
            const auto& lfo = n->pitchLfos[(size_t) index];
            const float x0 = noteX (r, *n), w = noteW (r, *n);
            // Times are fractions of the note. The 0.0001 inset keeps the new point off the LFO's
            // two ends, and the max keeps lo <= hi for a very short LFO, which std::clamp
            // requires.
            const double lo = lfo.startTime + 0.0001, hi = std::max (lo, lfo.endTime - 0.0001);
            double t = std::clamp ((double) ((e.x - x0) / w), lo, hi);
            // Snapping works on absolute beats: a note at beat 4 of length 2 with t 0.3 means beat
            // 4.6, which a half-beat snap turns into 4.5, so t becomes 0.25. The second clamp is
            // for a snap that lands outside the LFO.
            if (n->lengthBeats > 1e-9 && !e.ctrl)
                t = std::clamp ((r.snapBeat (n->startBeat + n->lengthBeats * t) - n->startBeat) / n->lengthBeats, lo, hi);
            // From a fraction of the note to a fraction of the LFO: with an LFO from 0.25 to 0.75,
            // t 0.375 gives u 0.25.
            const double u = (t - lfo.startTime) / std::max (lfo.endTime - lfo.startTime, 1e-9);

            auto& seq = r.sequence();
            seq.pushUndoState();
            auto envelope = lfo.depthPoints;
            if (envelope.empty())
            {
                // An empty envelope is written out as a flat line at 1, so there is a curve to
                // evaluate and the new point has a neighbour on both sides.
                PitchPoint a, b;
                a.value = b.value = 1.0;
                b.time = 1.0;
                envelope = {a, b};
            }
            PitchPoint added;
            added.time = u;
            // Evaluated before the point joins the list, so the point starts on the envelope as it
            // was.
            added.value = std::clamp (evaluatePitchPoints (envelope, u), 0.0, 1.0);
            envelope.push_back (added);
            sortPointsByTime (envelope);
            seq.setPitchLfoDepthPoints (id, index, std::move (envelope));
            r.rebuildNoteLfoPoints (id);
            r.resync();
            r.repaintRoll();
            return true;
        }

        // 9: a double click on an LFO's depth line or speed handle opens its dialog on the points
        // it is anchored to.
        bool lfoOnGrid (RollPointer& r, const PointerEvent& e)
        {
            // The depth line wins; the speed handle is asked only when the line was missed.
            auto [id, lfoIndex] = r.hitTestLfoLine (e.x, e.y);
            if (id < 0)
                std::tie (id, lfoIndex) = r.hitTestLfoSpeedHandle (e.x, e.y);
            if (id < 0)
                return false;
            const auto* n = r.findLocal (id);
            if (n == nullptr || lfoIndex < 0 || lfoIndex >= (int) n->pitchLfos.size())
                return true; // gone since the paint: nothing
            const auto& lfo = n->pitchLfos[(size_t) lfoIndex];
            const int count = (int) n->pitchPoints.size();
            int first = lfo.startAnchor, last = lfo.endAnchor;
            // The anchors must satisfy 0 <= first < last < count, or the dialog opens on the whole
            // curve: with 4 points, anchors 2 and 5 become 0 and 3.
            if (first < 0 || last <= first || last >= count)
                first = 0, last = count - 1;
            r.openLfoOnPointRange (id, first, last, lfoIndex);
            return true;
        }

        // 10: Alt on a segment makes it straight again.
        bool straighten (RollPointer& r, const PointerEvent& e)
        {
            if (!e.alt || r.curveLayer() != 0)
                return false;
            const auto [id, s] = r.hitTestPitchCurve (e.x, e.y);
            const auto* n = r.findLocal (id);
            if (n == nullptr || s < 0 || s + 1 >= (int) n->pitchPoints.size())
                return false;
            auto& seq = r.sequence();
            seq.pushUndoState();
            // The segment between points s and s + 1 is shaped by one handle of each, picked by
            // the bool: false at its first point, true at its second. Both have to be zeroed.
            seq.setPitchPointHandle (id, s, false, 0.0, 0.0);
            seq.setPitchPointHandle (id, s + 1, true, 0.0, 0.0);
            r.rebuildNoteLfoPoints (id);
            r.resync();
            r.repaintRoll();
            return true;
        }

        // 11: the note under the pointer, or the current note within 4 px of it.
        int noteUnder (RollPointer& r, const PointerEvent& e)
        {
            // A direct hit may be any note. The eight probes 4 px around the pointer count only
            // for the current note, so 3 px left of its start the +4 probe lands 1 px inside it.
            if (const int id = r.findNoteIdAt (e.x, e.y, false); id >= 0)
                return id;
            const int current = r.currentNoteId();
            if (current < 0)
                return -1;
            for (const float dx : {-4.0f, 0.0f, 4.0f})
                for (const float dy : {-4.0f, 0.0f, 4.0f})
                    if ((dx != 0.0f || dy != 0.0f) && r.findNoteIdAt (e.x + dx, e.y + dy, false) == current)
                        return current;
            return -1;
        }

        // 13: a pitch point added where the pointer is.
        bool addPoint (RollPointer& r, const PointerEvent& e, int id)
        {
            auto& g = r.gestures();
            // Refusing comes before the selection is touched, so a refused click leaves it as it
            // was.
            if ((!r.isNoteSelected (id) && r.currentNoteId() != id) || g.pressSelectedNewNote || e.alt)
                return false;
            r.setCurrentNoteId (id);
            r.selectedNoteIds() = {id};
            // Selected points are kept as note and index pairs, and an inserted point can shift
            // indexes, so these selections are dropped first.
            r.selectedPoints().clear();
            r.selectedSegments().clear();
            const auto* found = r.findLocal (id);
            // The length divides below. The selection has already changed, so the click counts as
            // taken, with no undo step and no point.
            if (found == nullptr || found->lengthBeats <= 0.0)
            {
                r.repaintRoll();
                return true;
            }
            const NoteData n = *found;
            double t = std::clamp ((double) ((e.x - noteX (r, n)) / std::max (1.0e-6f, noteW (r, n))), 0.0, 1.0);
            // Ctrl frees the pitch below but not this time snap.
            t = std::clamp ((r.snapBeat (n.startBeat + n.lengthBeats * t) - n.startBeat) / n.lengthBeats, 0.0, 1.0);
            const double pitch = n.exactPitch();
            // The value is an offset from the note's exact pitch, measured from the middle of its
            // row.
            double value = r.pixelsToPitchSpan (pitch, e.y - (r.pitchToY (pitch) + r.rowHeight() * 0.5f));
            // With pitch snap on, the point sits on the existing curve at that time and the
            // pointer's height is ignored.
            if (r.pitchSnapOn() && !e.ctrl)
                value = n.pitchOffsetAt (n.startBeat + n.lengthBeats * t);
            const auto lock = r.scaleLock();
            const int divisions = r.pitchDivisions();
            // The scale lock comes last and overrides both values above: on note 60 an offset of
            // 1.4 rounds to 61, and if the scale moves that to 62 the offset becomes 2.
            if (lock.active && (divisions < 2 || divisions == 12) && !e.ctrl)
                value = r.snapNoteToScale (n.noteNumber + (int) std::round (value)) - n.noteNumber;
            r.sequence().pushUndoState();
            select::addPitchPointWithEnds (r, id, t, value);
            // Read by step 12 of run, so that clicking on does not delete the point just added.
            g.lastPointAddMs = r.millisecondCounter();
            g.pointAddedByDoubleClick = true;
            r.resync();
            r.repaintRoll();
            return true;
        }
    } // namespace

    int run (RollPointer& r, const PointerEvent& e)
    {
        // 1. A double click ends any press-and-hold.
        r.cancelHold();
        // 2. The audition key held: the click is for listening.
        if (r.isAuditionKeyHeld())
            return 0;
        // 3. The Scan Audio panel takes every double click; on its strip the section becomes the file.
        if (r.isPanelOpen (RollPanel::scanAudio) || r.gestures().later.scanAudioOpen)
        {
            auto& s = r.gestures().scanSection;
            if (s.strip.getWidth() > 0.0f && s.strip.getHeight() > 0.0f && s.strip.contains (e.x, e.y) && s.fileSeconds > 0.0)
            {
                s.start = 0.0;
                s.end = s.fileSeconds;
                // With part 0, dragScanSection returns at once, so moving on before the release
                // leaves the section alone.
                s.dragPart = 0;
                r.repaintScanDialog();
                return 3;
            }
            return 0;
        }
        // 4. Another modal panel.
        if (r.isAnyModalOpen())
            return 0;
        if (lfoDepthPoint (r, e))
            return 5;
        // 6. The Link panel's name row.
        if (r.beginLinkRenameAt (e.x, e.y))
            return 6;
        // 7 and 8: above the grid the time selection is cleared; elsewhere outside it nothing.
        const auto area = r.noteArea();
        // clearTimeSelection stands last because it acts: it must not run unless the position
        // fits. If it returns false, the next test ends the click.
        if (e.y < area.getY() && e.y >= r.topBarBounds().getBottom() && e.x >= area.getX() && r.clearTimeSelection())
            return 7;
        if (e.x < area.getX() || e.y < area.getY())
            return 0;
        if (lfoOnGrid (r, e))
            return 9;
        if (straighten (r, e))
            return 10;
        // Steps 12 and 13 both need a note here, though the point deleted may belong to another
        // note than this one.
        const int id = noteUnder (r, e);
        if (id < 0)
            return 0;
        // 12. A pitch point deleted, unless a double click just added one or this is a triple click.
        if (r.curveLayer() == 0)
            if (const auto [pointNote, index] = r.hitTestPitchPoint (e.x, e.y); pointNote >= 0 && index >= 0)
            {
                auto& g = r.gestures();
                // A point added at 1000 ms survives a double click at 1400 ms and can be deleted
                // by one at 1600 ms.
                const bool justAdded = g.pointAddedByDoubleClick && r.millisecondCounter() - g.lastPointAddMs < addDeleteGuardMs;
                if (e.clicks > 2 || justAdded)
                    return 0;
                r.sequence().pushUndoState();
                r.sequence().deletePitchPoint (pointNote, index);
                r.rebuildNoteLfoPoints (pointNote);
                r.selectedPoints().erase ({pointNote, index});
                r.resync();
                r.repaintRoll();
                return 12;
            }
        return addPoint (r, e, id) ? 13 : 0;
    }
} // namespace quillotone::doubleclick
