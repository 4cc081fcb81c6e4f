/*
 * Carries a held press through its moves: run passes each event down a priority table, whose tests
 * read the state that the press armed in the roll's gestures. Most note drags here work from
 * positions stored at the press and the total travel since, so rounding does not build up and
 * going back to the start restores it. They write to the sequence only once the pending undo step
 * has been recorded, then resync, scroll near the edges and repaint. run also stores the last
 * position, which followToRelease compares with the release to decide on one final step.
 */
#include "pianoroll/mouse/DragChain.h"
#include "pianoroll/mouse/ExportDrag.h"
#include "pianoroll/menus/ExpressionLanes.h"
#include "pianoroll/mouse/PressChain.h"
#include "pianoroll/mouse/SelectionBoxes.h"
#include "pianoroll/mouse/Strokes.h"

#include "model/CurveEvaluation.h"
#include "pianoroll/lfo/LfoBaseEdit.h"

#include "pianoroll/mouse/HoldErase.h"
#include "pianoroll/mouse/Brush.h"
#include "pianoroll/mouse/GridPresses.h"
#include "pianoroll/mouse/NotePress.h"
#include "pianoroll/mouse/PointDrawing.h"
#include "pianoroll/mouse/ScanGestures.h"
#include "pianoroll/mouse/drags/BoxDrags.h"
#include "pianoroll/mouse/drags/CameraDrags.h"
#include "pianoroll/mouse/drags/CurveBends.h"
#include "pianoroll/mouse/drags/DrawingDrags.h"
#include "pianoroll/mouse/drags/EndPointMove.h"
#include "pianoroll/mouse/drags/GroupMove.h"
#include "pianoroll/mouse/drags/NoteDrags.h"
#include "pianoroll/mouse/drags/PointDrag.h"
#include "pianoroll/mouse/drags/ViewDrag.h"
#include "pianoroll/panels/TopBarPress.h"
#include "pianoroll/settings/ShortcutOverlay.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace quillotone::drags
{
    namespace
    {
        using G = MouseGestures;

        // Travel is measured per axis from the press. The const_cast is there to call gestures()
        // on a const roll; nothing is written through it.
        float travelX (const RollPointer& r, const PointerEvent& e) { return std::abs (e.x - const_cast<RollPointer&> (r).gestures().pressX); }
        float travelY (const RollPointer& r, const PointerEvent& e) { return std::abs (e.y - const_cast<RollPointer&> (r).gestures().pressY); }

        // ---- 3: scrub audition ----
        bool scrubTest (RollPointer& r, const PointerEvent&) { return r.gestures().scrubActive; }
        bool scrub (RollPointer& r, const PointerEvent& e)
        {
            presses::scrubAt (r, e.x, e.y);
            return true;
        }

        // ---- 13: a press that may still be a click gives it up beyond 4 px on either axis ----
        bool pendingClickTest (RollPointer& r, const PointerEvent&) { return r.gestures().pendingClickNoteId >= 0; }
        bool pendingClick (RollPointer& r, const PointerEvent& e)
        {
            // Judged per axis, so 3 px right and 3 px down is still a click although the distance
            // is 4.2 px. Returning false lets the drag entries below see the same event.
            if (travelX (r, e) > 4.0f || travelY (r, e) > 4.0f)
                r.gestures().pendingClickNoteId = -1;
            return false;
        }

        // ---- 20: members of a stack group follow a reshaped note while it happens (continues) ----
        bool stackFollowTest (RollPointer& r, const PointerEvent&)
        {
            const auto mode = r.gestures().dragMode;
            // Only modes that change a note's shape are listed; a plain move does not pass. A
            // stackGroup of 0 means the note is in no group.
            if (r.currentNoteId() < 0 || !(mode == DragMode::point || mode == DragMode::resize || mode == DragMode::handle))
                return false;
            const auto* n = r.findLocal (r.currentNoteId());
            return n != nullptr && n->stackGroup > 0;
        }
        bool stackFollow (RollPointer& r, const PointerEvent&)
        {
            // This entry stands ahead of the edge, handle and point drags, so what it hands to the
            // group is the shape left by the previous event.
            r.sequence().syncStackGroup (r.currentNoteId());
            r.resync();
            return false;
        }

        // ---- 32 and 34: an open modal blocks every later drag ----
        bool modalBlocks (RollPointer& r, const PointerEvent&) { return r.isAnyModalOpen(); }
        bool exportOrPitchPanels (RollPointer& r, const PointerEvent&)
        {
            // These three panels are let through by the modal entry 32 and stopped here, so that
            // the entry for dragging out of the export panel gets its turn first.
            return r.isPanelOpen (RollPanel::sketchExport) || r.isPanelOpen (RollPanel::tuningSnap)
                   || r.isPanelOpen (RollPanel::setPitch);
        }
        // For entries where the test alone decides: the event ends here and nothing changes.
        bool swallow (RollPointer&, const PointerEvent&) { return true; }

        // ---- 7: a press held on a handle waits within its 3 px ----
        bool holdWaits (RollPointer& r, const PointerEvent& e) { return r.checkHoldMovement (e.x, e.y); }

        // ---- 41: shaping the note just drawn ----
        bool newNoteTest (RollPointer& r, const PointerEvent&) { return r.gestures().newNoteActive; }

        // ---- 45 to 50: the slide, pan and pressure points drawn on notes ----
        template <int layer> bool erasePoints (RollPointer& r, const PointerEvent& e) { return eraseNotePoints (r, e, layer); }
        template <int layer> bool dragPoints (RollPointer& r, const PointerEvent& e) { return dragNotePoint (r, e, layer); }

        // ---- 68: the drag cursor while notes or points move (continues) ----
        bool dragCursorTest (RollPointer& r, const PointerEvent&)
        {
            const auto& g = r.gestures();
            return g.moveActive || g.pointDragActive || g.resizeActive || g.segmentDragActive;
        }
        bool dragCursor (RollPointer& r, const PointerEvent&)
        {
            // The resize cursor wins when several flags are set. Returning false leaves the event
            // to the drag that the cursor belongs to.
            const auto& g = r.gestures();
            r.setPointerCursor (g.resizeActive ? juce::MouseCursor::LeftRightResizeCursor
                                               : juce::MouseCursor::DraggingHandCursor);
            return false;
        }

        // ---- 96: erase stroke ----
        bool eraseTest (RollPointer& r, const PointerEvent&) { return r.gestures().erase.strokeActive || r.gestures().rightEraseActive; }
        bool eraseStroke (RollPointer& r, const PointerEvent& e)
        {
            eraseAlong (r, e.x, e.y);
            return true;
        }
    } // namespace

    // One step of an erase stroke, to the point given. The stroke's own state lives in g.erase and
    // lasts from event to event; the geometry is rebuilt each time because scroll and zoom may
    // have changed in between.
    void eraseAlong (RollPointer& r, float x, float y)
    {
        {
            auto& g = r.gestures();
            erase::Geometry geometry;
            // The eraser gets its view of the roll through these callbacks. They hold r by
            // reference, so geometry must not outlive the roll.
            geometry.findUnghostedNoteAt = [&r] (float x, float y) { return r.findNoteIdAt (x, y, false); };
            geometry.findUnghostedNoteAmong = [&r] (const NoteSequence::NoteList& among, float x, float y)
            { return r.findNoteIdAmong (among, x, y, false); };
            geometry.beatToX = [&r] (double b) { return r.beatToX (b); };
            geometry.pitchToY = [&r] (double p) { return r.pitchToY (p); };
            geometry.pixelsPerBeat = r.pixelsPerBeat();
            geometry.rowHeight = r.rowHeight();
            erase::eraseStrokeTo (g.erase, r.sequence(), r.notes(), geometry, x, y, g.erase.strokeUndo,
                                  [&r] (int id)
                                  {
                                      // Drops what the roll still holds on this note before the
                                      // resync. Point and segment selections are cleared whole,
                                      // including those on other notes.
                                      if (r.currentNoteId() == id)
                                          r.setCurrentNoteId (-1);
                                      r.selectedNoteIds().erase (id);
                                      r.selectedPoints().clear();
                                      r.selectedSegments().clear();
                                      r.resync();
                                  });
            r.repaintRoll();
        }
    }

    namespace
    {

        // ---- 97: middle-button pan ----
        bool panTest (RollPointer& r, const PointerEvent&) { return r.gestures().panActive; }
        bool pan (RollPointer& r, const PointerEvent& e)
        {
            // With a view state the pan is handed over to viewDrag; the scroll arithmetic below is
            // for the plain roll.
            if (r.viewState() != nullptr)
                return drag::viewDrag (r, e);
            const auto& g = r.gestures();
            // Taken from the scroll at the press, not from the last event: at 50 px per beat, 100
            // px to the right is 2 beats, so a scroll of 10 becomes 8. The lower limit of 1 keeps
            // the division sound at extreme zoom.
            const double beats = (e.x - g.panPressX) / std::max (1.0f, r.pixelsPerBeat());
            const double rows = (e.y - g.panPressY) / std::max (1.0f, r.rowHeight());
            r.setScroll (g.panScrollX - beats, g.panScrollY + rows); // the grid follows the hand
            r.repaintRoll();
            return true;
        }

        // ---- 98: box selection; 103: the razor line ----
        // 92: a press on a note's end edge becomes its edge drag past 4 px; the edge drag runs from
        // the next event.
        bool pendingEdge (RollPointer& r, const PointerEvent& e)
        {
            auto& l = r.gestures().later;
            if (e.distanceFromPress <= 4.0f)
                return false;
            // The id is taken out before anything else, so this entry no longer matches on later
            // events, whether or not the note still exists.
            const int id = std::exchange (l.pendingEdgeNoteId, -1);
            if (r.findLocal (id) != nullptr)
                press::armResize (r, id, false);
            return false;
        }

        bool boxTest (RollPointer& r, const PointerEvent&) { return r.gestures().boxActive; }
        bool box (RollPointer& r, const PointerEvent& e)
        {
            auto& g = r.gestures();
            g.boxX = e.x;
            g.boxY = e.y;
            // The start corner is kept in beats and pitches, so it stays on the content as the view scrolls.
            select::boxSelectNotes (r, r.beatToX (g.boxPressBeat), r.pitchToY (g.boxPressPitch) + r.rowHeight() * 0.5f, e.x, e.y,
                                    e.shift);
            autoScrollNearEdges (r, e.x, e.y, false);
            r.repaintRoll();
            return true;
        }
        bool razorTest (RollPointer& r, const PointerEvent&) { return r.gestures().razorActive; }
        bool razor (RollPointer& r, const PointerEvent& e)
        {
            auto& g = r.gestures();
            // Only the line's far end moves here and no note is changed. Its x snaps to the grid
            // unless Alt is held; its y is free.
            g.razorX1 = e.alt ? e.x : r.beatToX (r.snapBeat (r.xToBeat (e.x)));
            g.razorY1 = e.y;
            r.repaintRoll();
            return true;
        }

        // Shift duplicate: nothing until 5 px, then the copies (covered by the press's undo step).
        bool makeCopiesWhenDue (RollPointer& r, const PointerEvent& e)
        {
            // Returns true when the caller may go on to move notes, and false while the press is
            // still too short for a copy; the callers then take the event without moving anything.
            auto& g = r.gestures();
            if (!g.moveCopy || g.copiesMade)
                return true;
            // Exactly 5 px is enough: 3 px across and 4 px down makes the copies.
            if (std::hypot (e.x - g.pressX, e.y - g.pressY) < 5.0f)
                return false;
            // The undo state has to come before the insert, so that one undo removes the copies
            // together with their move.
            press::ensureUndo (r);
            const auto copies = drag::insertCopies (r.sequence(), r.notes(), r.selectedNoteIds());
            // The positions stored at the press are filed under the copies' ids. The drag then
            // moves the copies and the sources stay behind.
            g.moveSnapshot = drag::rekey (g.moveSnapshot, copies);
            auto& selected = r.selectedNoteIds();
            selected.clear();
            for (const auto& [source, copy] : copies)
                selected.insert (copy);
            // Must switch along with the snapshot, since the note drag looks up its start in it by
            // this id.
            if (const auto it = copies.find (g.moveNoteId); it != copies.end())
                g.moveNoteId = it->second;
            // A group makes the first id of the new selection current, a single note the copy
            // itself.
            r.setCurrentNoteId (g.moveSnapshot.size() > 1 && !selected.empty() ? *selected.begin() : g.moveNoteId);
            // Both flags change, so the next event passes the first test above and no second set
            // of copies is made.
            g.copiesMade = true;
            g.moveCopy = false;
            r.resync();
            return true;
        }

        // The shared second half of the group and single-note moves. dt is the whole shift in
        // beats since the press, not since the last event.
        void moveTo (RollPointer& r, const PointerEvent& e, double dt)
        {
            auto& g = r.gestures();
            // Rows are counted from the row of the press: pressed at pitch 60.3, which rounds to
            // 60, a pointer now in row 62 gives 2.
            const int rows = r.yToNoteNumber (e.y) - static_cast<int> (std::lround (g.movePressPitch));
            // The undo step is recorded at the first real change, so a press that moves nothing
            // leaves none.
            if (dt != 0.0 || rows != 0 || movesPitchFreely (r, e))
                press::ensureUndo (r);
            // Tests the undo state and not the shift itself: when a drag comes back to where it
            // began, dt and rows are 0 again and the notes still have to be put back.
            if (!g.undoPending)
                placeMovedNotes (r, e, dt, rows);
            r.resync();

            auto& audition = r.audition();
            // The sounding note follows only when fewer than two notes are selected.
            if (r.selectedNoteIds().size() < 2 && audition.auditionNote >= 0)
                if (const auto* n = r.findLocal (r.currentNoteId()))
                {
                    const double width = std::max (1.0, n->lengthBeats * r.pixelsPerBeat());
                    // The pitch heard is the curve's at the pointer: for a note from x 100 that is
                    // 200 px wide, a pointer at 150 gives t 0.25. The minimum width of 1 px avoids
                    // dividing by zero.
                    const double t = std::clamp ((e.x - r.beatToX (n->startBeat)) / width, 0.0, 1.0);
                    audition.bendAuditionToPitch (n->exactPitch() + n->pitchOffsetAtFraction (t), n->velocity);
                }
            // Comes after the placing because it moves the scroll that the conversions above rely
            // on; the next event converts against the new scroll.
            autoScrollNearEdges (r, e.x, e.y, false);
            r.repaintRoll();
        }

        // ---- 99: group move ----
        bool groupMoveTest (RollPointer& r, const PointerEvent&)
        {
            const auto& g = r.gestures();
            // One note in the snapshot is left to the note body entry further down, whose own test
            // would hold for a group as well.
            return g.moveActive && g.moveSnapshot.size() > 1;
        }
        bool groupMove (RollPointer& r, const PointerEvent& e)
        {
            if (!makeCopiesWhenDue (r, e))
                return true;
            const auto& g = r.gestures();
            // A group snaps the distance moved. The single-note drag in body snaps with snapBeat
            // and passes the pressed note's start too.
            const auto snap = [&r] (double d) { return r.snapBeatToGrid (d); };
            moveTo (r, e, drag::groupMoveTimeDelta (r.xToBeat (e.x) - g.movePressBeat, snap, e.alt));
            return true;
        }

        // The end of a curved note follows the pointer: one end point per curved note, added at the
        // first event and moved in place after; every note shifts with the pressed one.
        void followEndPitch (RollPointer& r, const PointerEvent& e)
        {
            // Works out the pressed note's new end offset, then adds the same change to the end
            // offset each other note had at the press.
            auto& g = r.gestures();
            const auto* pressed = r.findLocal (g.resizeNoteId);
            if (pressed == nullptr || pressed->pitchPoints.empty())
                return;
            const double exact = pressed->exactPitch();
            double p = r.yToPitch (e.y) - exact;
            // The absolute pitch is rounded, not the offset: with an exact pitch of 60.25 and the
            // pointer at 62.1 the target is 62, so p is 1.75.
            if (!e.ctrl && r.pitchSnapOn())
                p = std::round (exact + p) - exact;
            const auto own = g.edgeEndOffsets.find (g.resizeNoteId);
            // The change since the press: if the pressed note ended at offset 1 and now goes to 3,
            // the shift is 2, and a note that ended at -1 goes to 1.
            const double shift = p - (own != g.edgeEndOffsets.end() ? own->second : 0.0);
            const int range = r.bendRange();

            auto& seq = r.sequence();
            // No return may be put between here and endBatch; the notes that are skipped use
            // continue for that reason.
            seq.beginBatch();
            for (const auto& [id, offset] : g.edgeEndOffsets)
            {
                const auto* n = r.findLocal (id);
                if (n == nullptr || n->pitchPoints.empty())
                    continue;
                double value = id == g.resizeNoteId ? p : offset + shift;
                // First the resulting pitch is held within 0 to 127, then the offset within the
                // bend range: for note 120 with a range of 12, an offset of 10 is cut to 7.
                value = std::clamp (value, -(double) n->noteNumber, 127.0 - n->noteNumber);
                value = std::clamp (value, -(double) range, (double) range);
                // Looked up before the test for an existing end point below, because a point added
                // by this drag sits at 1.0 itself and would be passed over from then on.
                const auto added = g.edgeAddedEndPoints.find (id);
                const int count = (int) n->pitchPoints.size();
                if (added != g.edgeAddedEndPoints.end())
                {
                    const int i = added->second;
                    // The stored index is used only while it still exists and the point before it
                    // lies short of the end, so that no two points are stacked there.
                    if (i >= 0 && i < count && (i == 0 || n->pitchPoints[(size_t) i - 1].time < 0.999))
                        seq.movePitchPointInPlace (id, i, 1.0, value);
                    continue;
                }
                const auto& last = n->pitchPoints.back();
                if (std::abs (last.time - 1.0) <= 0.001)
                    continue; // the curve already ends at the note's end
                // An automatic end point gets the curve's own value at its time written into it
                // before a new last point goes in behind it.
                if (last.autoEndPoint)
                    seq.setPitchPointValue (id, count - 1, evaluatePitchPoints (n->pitchPoints, last.time));
                // The returned index is kept, so later events move this point instead of adding
                // more.
                g.edgeAddedEndPoints[id] = seq.insertPitchPoint (id, 1.0, value);
            }
            seq.endBatch();
            r.resync();
            for (const auto& moved : g.edgeEndOffsets)
                if (const auto* n = r.findLocal (moved.first); n != nullptr && !n->pitchLfos.empty())
                    r.rebuildNoteLfoPoints (moved.first);
        }

        // ---- 108: note edge ----
        bool edgeTest (RollPointer& r, const PointerEvent&) { return r.gestures().resizeActive && r.gestures().resizeNoteId >= 0; }
        bool edge (RollPointer& r, const PointerEvent& e)
        {
            auto& g = r.gestures();
            // Without the pressed note's position from the press there is nothing to measure from;
            // the event is still taken.
            const auto pressed = g.resizeSnapshot.find (g.resizeNoteId);
            if (pressed == g.resizeSnapshot.end())
                return true;
            const double beat = r.xToBeat (e.x);
            double delta;
            // The start edge gets a beat that is already snapped, while the end edge gets the raw
            // beat with the snap function and decides for itself.
            if (g.resizeFromStart)
                delta = drag::startEdgeDelta (pressed->second, e.alt ? beat : r.snapBeat (beat));
            else
                delta = drag::endEdgeDelta (pressed->second, beat, [&r] (double b) { return r.snapBeat (b); }, e.alt);
            if (std::abs (delta) > 1e-12)
                press::ensureUndo (r);
            // Read before the lengths below change, while the notes still have their pressed span.
            // Straight notes get no entry, so followEndPitch leaves them alone.
            if (!g.resizeFromStart && g.edgeEndOffsets.empty())
                for (const auto& [id, at] : g.resizeSnapshot)
                    if (const auto* n = r.findLocal (id); n != nullptr && !n->pitchPoints.empty())
                        g.edgeEndOffsets[id] = n->pitchOffsetAt (at.start + at.length);
            if (!g.undoPending)
            {
                // Both forms apply the total delta to the pressed positions, so repeated events do
                // not add up.
                if (g.resizeFromStart)
                    drag::applyStartEdge (r.sequence(), g.resizeSnapshot, delta);
                else
                {
                    drag::applyEndEdge (r.sequence(), g.resizeSnapshot, delta);
                    // Each note is rescaled to its own new length, since the same delta gives
                    // different lengths.
                    for (const auto& [id, at] : g.resizeSnapshot)
                        r.rescaleLfoEditToNoteLength (id, drag::endEdgeLength (at, delta));
                }
            }
            // The total since the press: replaced at each event, not summed.
            g.resizeAccumulated = delta;
            r.resync();
            // Runs after the resync because it reads the resized notes through findLocal.
            if (!g.resizeFromStart && !g.undoPending)
                followEndPitch (r, e);
            // Scrolls sideways only, as up and down already bends the end of curved notes.
            autoScrollNearEdges (r, e.x, e.y, true);
            r.repaintRoll();
            return true;
        }

        // ---- 109, segment form: both points of the grabbed segment move in time and pitch ----
        bool segmentTest (RollPointer& r, const PointerEvent&) { return r.gestures().segmentDragActive && r.gestures().segmentNoteId >= 0; }
        bool segmentDrag (RollPointer& r, const PointerEvent& e)
        {
            auto& g = r.gestures();
            // The segment hold stops once the pointer leaves 3 px on either axis: the bend goes on.
            if (g.segmentHoldActive && (travelX (r, e) > 3.0f || travelY (r, e) > 3.0f))
                g.segmentHoldActive = false;
            const auto* found = r.findLocal (g.segmentNoteId);
            // If points were added or removed since the press, the stored indexes no longer fit,
            // so the event is taken without an edit.
            if (found == nullptr || g.segmentPointsAtPress.size() != found->pitchPoints.size())
                return true;
            const NoteData note = *found;
            // The travel is rounded, not the resulting pitch, so both points keep their fractions:
            // 1.6 becomes 2, and a value of 0.3 goes to 2.3.
            double dp = r.yToPitch (e.y) - r.yToPitch (g.pressY);
            if (!e.ctrl && r.pitchSnapOn())
                dp = std::round (dp);
            double d = (e.x - g.pressX) / std::max (1.0f, r.pixelsPerBeat());
            if (!e.alt)
                d = r.snapBeatToGrid (d);

            const int range = r.bendRange();
            const int i0 = g.segmentIndex, i1 = g.segmentIndex + 1, last = (int) g.segmentPointsAtPress.size() - 1;
            double beats[2], values[2];
            bool limited = false;
            for (int k = 0; k < 2; ++k)
            {
                // Stored fractions become absolute beats before the shift: note start 4, length 2,
                // fraction 0.5 and d 0.25 give beat 5.25. Nothing goes before beat 0.
                beats[k] = std::max (0.0, g.segmentNoteStart + g.segmentNoteLength * g.segmentTimes[k] + d);
                // Each point is limited by itself, so at the limit one can stop while the other
                // goes on and the segment's slope changes.
                const auto v = drag::limitPointValue (note.noteNumber, g.segmentValues[k] + dp, range);
                values[k] = v.value;
                limited |= v.limited;
            }
            // The empty string clears the hint as soon as both points are back in range.
            r.setHint (limited ? "Max pitch bend range reached (+/-" + juce::String (range) + "st)" : juce::String());
            // The scale lock works on values that are already limited. Its last argument asks for
            // pitch snapping, which Ctrl or an EDO tuning turns off.
            for (auto& v : values)
                v = scale::snapSegmentValue (r.scaleLock(), note.noteNumber, v, !e.ctrl && r.pitchSnapOn() && !r.isEdoMode());

            // The note's span follows an end point of the segment and holds every point.
            double s = g.segmentNoteStart, end = g.segmentNoteStart + g.segmentNoteLength;
            // Dragging the curve's first point moves the note's start, and the last point its end,
            // inwards as well as outwards.
            if (i0 == 0)
                s = beats[0];
            if (i1 == last)
                end = beats[1];
            for (int k = 0; k <= last; ++k)
            {
                // Keeps the span from closing over a point: a first point dragged past the second
                // leaves the start at the second. A middle segment pulled beyond an edge widens
                // the note.
                const double b = k == i0 ? beats[0] : k == i1 ? beats[1] : g.segmentPointsAtPress[(size_t) k].first;
                s = std::min (s, b);
                end = std::max (end, b);
            }
            const double newStart = std::max (0.0, s);
            const double newLength = std::max (drag::kMinLength, end - newStart);

            const bool changed = std::abs (d) > 1e-12 || std::abs (dp) > 1e-12;
            if (changed)
                press::ensureUndo (r);
            if (!g.undoPending)
            {
                // Starts from the present points so that whatever else they carry is kept; only
                // time and value are replaced.
                std::vector<PitchPoint> points = note.pitchPoints;
                for (int k = 0; k <= last; ++k)
                {
                    const double b = k == i0 ? beats[0] : k == i1 ? beats[1] : g.segmentPointsAtPress[(size_t) k].first;
                    // Points that were not dragged stay on their beats, so their fractions change:
                    // in a note from 4 to 6 whose end goes to 7, the point at beat 5 moves from
                    // 0.5 to 1/3.
                    points[(size_t) k].time = std::clamp ((b - newStart) / newLength, 0.0, 1.0);
                    points[(size_t) k].value = k == i0 ? values[0] : k == i1 ? values[1] : g.segmentPointsAtPress[(size_t) k].second;
                }
                auto& seq = r.sequence();
                // Length and points go in as one batch because the new fractions are right only
                // for the new span.
                seq.beginBatch();
                seq.resizeNote (note.id, newStart, newLength);
                seq.setPitchPoints (note.id, points);
                seq.endBatch();
            }
            r.resync();
            // The sound follows the segment's left point, not the pointer.
            if (r.audition().auditionNote >= 0)
                r.audition().bendAuditionToPitch (note.exactPitch() + values[0], note.velocity);
            afterSegmentDrag (r, note.id, e.x, e.y);
            r.repaintRoll();
            return true;
        }

        // ---- 109: note body ----
        bool bodyTest (RollPointer& r, const PointerEvent&) { return r.gestures().moveActive && r.gestures().moveNoteId >= 0; }
        bool body (RollPointer& r, const PointerEvent& e)
        {
            if (!makeCopiesWhenDue (r, e))
                return true;
            const auto& g = r.gestures();
            // Looked up after the copies are made, as moveNoteId may by then name a copy. An
            // unknown note is measured from beat 0.
            const auto pressed = g.moveSnapshot.find (g.moveNoteId);
            const double start = pressed != g.moveSnapshot.end() ? pressed->second.start : 0.0;
            const auto snap = [&r] (double b) { return r.snapBeat (b); };
            moveTo (r, e, drag::bodyDragTimeDelta (r.xToBeat (e.x) - g.movePressBeat, start, r.gridStepBeats(), snap, e.alt));
            return true;
        }

        // ---- 110: pitch point ----
        bool pointTest (RollPointer& r, const PointerEvent&)
        {
            return r.gestures().pointDragActive && r.currentNoteId() >= 0 && r.gestures().pointIndex >= 0;
        }
        bool point (RollPointer& r, const PointerEvent& e)
        {
            auto& g = r.gestures();
            // An end point move in progress takes the whole event, and none of the single-point
            // code below runs.
            if (g.endPointMove.active)
                return endPointMoveDrag (r, e);
            const auto* found = r.findLocal (r.currentNoteId());
            if (found == nullptr)
                return true;
            // Copied because the old note number is still needed after the resync, for the
            // audition.
            const NoteData note = *found;
            // The length divides below, and the index may be stale if points have gone since the
            // press.
            if (note.lengthBeats <= 0.0 || g.pointIndex >= (int) note.pitchPoints.size())
                return true;

            const double width = r.pixelsPerBeat() * note.lengthBeats;
            // Not held to 0..1 here: a pointer beyond the note's edge reaches applySinglePointDrag
            // as a fraction outside that range.
            double t = (e.x - r.beatToX (note.startBeat)) / width;
            if (!e.alt)
                t = (r.snapBeat (note.startBeat + t * note.lengthBeats) - note.startBeat) / note.lengthBeats;
            // The pointer's travel is added to the value at the press, so a point grabbed off its
            // centre does not jump to the pointer.
            double v = g.pointPressValue + (r.yToPitch (e.y) - r.yToPitch (g.pressY));
            // Rounds the absolute pitch, so a detuned note's point lands on a whole pitch and not
            // on a whole offset.
            if (!e.ctrl && r.pitchSnapOn())
                v = std::round (note.exactPitch() + v) - note.exactPitch();
            const int range = r.bendRange();
            auto limited = drag::limitPointValue (note.noteNumber, v, range);
            if (g.lfoAnchorPointDrag)
                limited = {g.pointPressValue, false}; // an LFO's anchor moves in time only
            r.setHint (limited.limited ? drag::maxBendHint (range, r.noteName (note.noteNumber)) : juce::String());

            const auto& p = note.pitchPoints[(size_t) g.pointIndex];
            // Compared with the point as it is now. This only decides when the undo step is
            // recorded; the edit below then runs on each event.
            const bool changed = std::abs (p.value - limited.value) > 1e-9 || std::abs (p.time - t) > 1e-9;
            if (changed)
                press::ensureUndo (r);
            if (!g.undoPending)
            {
                const auto result = drag::applySinglePointDrag (r.sequence(), note, g.pointIndex, t, limited.value, e.alt, e.ctrl);
                // The edit can give the point another index; the drag must go on with that one.
                if (result.index >= 0)
                    g.pointIndex = result.index;
                // Offsets count from the note, so if the note number rises by 2, a press value of
                // 1 becomes -1 and still means the same pitch.
                g.pointPressValue -= result.noteNumberChange;
                // Needs the updated index, so it stays below that assignment.
                scale::applyToPressedPoint (r.sequence(), r.scaleLock(), note.id, g.pointIndex, g.lfoAnchorPointDrag);
            }
            r.resync();
            if (!g.undoPending)
                lfoAfterPointDrag (r, note.id, g.pointIndex, t, limited.value);

            auto& audition = r.audition();
            if (audition.auditionNote >= 0)
                if (const auto* n = r.findLocal (r.currentNoteId()))
                    audition.bendAuditionToPitch (n->exactPitch() + limited.value - (n->noteNumber - note.noteNumber), n->velocity);
            autoScrollNearEdges (r, e.x, e.y, false);
            r.repaintRoll();
            return true;
        }

        template <RollTool t> bool toolIs (RollPointer& r, const PointerEvent&) { return r.tool() == t; }

        // ---- Entries whose gestures other parts of the roll arm: tests on their states ----
        using D = DragStates;
        // These templates turn a state field into a test for the table. A bool field is armed when
        // true; for an int field 0 already counts as armed, and only negative values mean none.
        template <bool D::*f> bool flag (RollPointer& r, const PointerEvent&) { return r.gestures().later.*f; }
        template <int D::*f> bool index (RollPointer& r, const PointerEvent&) { return r.gestures().later.*f >= 0; }
        template <int i> bool notePoints (RollPointer& r, const PointerEvent&) { return r.gestures().later.notePointStates[i]; }
        template <int i> bool panelControl (RollPointer& r, const PointerEvent&) { return r.gestures().later.panelControlStates[i]; }
        // 69 to 84: the expression panel's lane gestures, each with its own drag step.
        template <int i> bool lane (RollPointer& r, const PointerEvent&) { return r.laneDragArmed (i); }
        // Passes on the roll's own answer, so a lane drag can decline the event.
        template <int i> bool laneDrag (RollPointer& r, const PointerEvent& e) { return r.laneDrag (i, e); }
        template <RollPanel p> bool panel (RollPointer& r, const PointerEvent&) { return r.isPanelOpen (p); }
        // The comma drops any result of the call: the panel takes the event whatever it did with
        // it. The other one-line panel drags below work the same way.
        template <RollPanel p> bool menuPanelDrag (RollPointer& r, const PointerEvent& e) { return r.dragMenuPanel (p, e), true; }
        // An entry whose handler another part brings: it ends the event.
        bool later (RollPointer&, const PointerEvent&) { return true; }

        // 5: the Adjust Timing panel follows its title strip; a press it took otherwise drags nothing.
        bool timingPanelMove (RollPointer& r, const PointerEvent& e) { return r.dragAdjustTimingPanel (e), true; }
        bool timingPanelPress (RollPointer& r, const PointerEvent&) { return r.adjustTimingTookPress(); }

        // 4 and 17: the shortcut overlay's card follows the pointer; its list follows the thumb.
        bool shortcutOverlayMove (RollPointer& r, const PointerEvent& e)
        {
            // Without an overlay object nothing moves, but the event is still taken.
            if (auto* o = r.shortcutOverlay())
                dragShortcutOverlayMove (*o, {e.x, e.y});
            r.repaintRoll();
            return true;
        }
        bool shortcutScrollTest (RollPointer& r, const PointerEvent&) { return r.gestures().shortcutsScrollDrag; }
        bool shortcutOverlayScroll (RollPointer& r, const PointerEvent& e)
        {
            if (auto* o = r.shortcutOverlay())
                dragShortcutOverlayScroll (*o, e.y);
            r.repaintRoll();
            return true;
        }
        // The table number is handed on, so the roll's one lfoDrag can tell which LFO gesture is
        // meant.
        template <int entry> bool lfoDragAt (RollPointer& r, const PointerEvent& e) { return r.lfoDrag (entry, e), true; }

        bool scanPanelDrag (RollPointer& r, const PointerEvent& e) { return r.scanPanelDrag (e), true; }
        // The note designer's control that its press took follows the pointer.
        bool designerDrag (RollPointer& r, const PointerEvent& e) { return r.dragNoteDesigner (e), true; }
        bool performDetail (RollPointer& r, const PointerEvent& e) { return r.dragPerformDetail (e), true; }
        bool linkPanelDrag (RollPointer& r, const PointerEvent& e) { return r.dragLinkPanel (e), true; }
        // 62 and 63: the IMAGE panel's slider the press took, position or look, follows the pointer.
        bool imageSliderDrag (RollPointer& r, const PointerEvent& e) { return r.dragReferenceImage (e), true; }
        bool scanAudioOpen (RollPointer& r, const PointerEvent&)
        {
            // Either sign of the panel being open is enough. The step then takes the event even
            // when no part of the section is held, so nothing behind the panel is dragged.
            return r.isPanelOpen (RollPanel::scanAudio) || r.gestures().later.scanAudioOpen;
        }
        bool scanSection (RollPointer& r, const PointerEvent& e)
        {
            dragScanSection (r.gestures().scanSection, e.x);
            r.repaintScanDialog();
            return true;
        }
        bool rightPress (RollPointer& r, const PointerEvent& e)
        {
            const auto& l = r.gestures().later;
            // A pending right press counts whatever the buttons; an armed hold counts only for an
            // event with the right button.
            return l.rightPressPending || (l.rightHoldArmed && e.right);
        }
        bool lfoDepthHandle (RollPointer& r, const PointerEvent&)
        {
            const auto& l = r.gestures().later;
            // Has to stand ahead of the plain depth point entry, whose test looks at the index
            // alone and would match a handle drag as well.
            return l.lfoDepthPointIndex >= 0 && l.lfoDepthHandleSide != 0;
        }
        bool exportMidiTab (RollPointer& r, const PointerEvent&)
        {
            // Placed before the entry that stops drags while the export panel is open; behind it,
            // this would not be reached.
            return r.isPanelOpen (RollPanel::sketchExport) && r.gestures().later.exportModalMidiTab;
        }
        bool designBandEdge (RollPointer& r, const PointerEvent&)
        {
            return r.gestures().later.designPitchBandEdge != 0 && r.isPanelOpen (RollPanel::noteDesign);
        }
        bool cameraPathPoint (RollPointer& r, const PointerEvent&)
        {
            const auto& l = r.gestures().later;
            const auto* path = r.cameraPath();
            // The index is checked against the path's present size, since the path may have become
            // shorter since the press.
            return r.tool() == RollTool::camera && path != nullptr && l.cameraPathDragIndex >= 0
                   && l.cameraPathDragIndex < (int) path->size();
        }
        bool pendingSegment (RollPointer& r, const PointerEvent&)
        {
            // Gives way once curveBendActive is set; from then on the segment bend entry takes
            // over.
            return r.gestures().pendingSegmentNoteId >= 0 && !r.gestures().curveBendActive;
        }
        bool segmentBend (RollPointer& r, const PointerEvent&)
        {
            const auto& g = r.gestures();
            return g.curveBendActive && g.bendNoteId >= 0 && g.bendSegmentIndex >= 0;
        }
        bool handleDrag (RollPointer& r, const PointerEvent&)
        {
            const auto& g = r.gestures();
            return g.handleDragActive && g.handleNoteId >= 0 && g.handlePointIndex >= 0;
        }

        // 9, 12, 27: overlays that take their own drags.
        bool freeTransformOrRepeat (RollPointer& r, const PointerEvent& e)
        {
            // The repeat span is asked only if free transform declines. The table holds no test
            // for these delegates: their return value decides.
            return r.delegateDrag (DragDelegate::freeTransform, e) || r.delegateDrag (DragDelegate::repeatSpan, e);
        }
        bool unisonOverlay (RollPointer& r, const PointerEvent& e) { return r.delegateDrag (DragDelegate::unison, e); }
        bool navigationStrip (RollPointer& r, const PointerEvent& e) { return r.delegateDrag (DragDelegate::navigator, e); }

        // 39: the Stamp tool's ghost follows the pointer through any later gesture.
        bool stampGhost (RollPointer& r, const PointerEvent& e) { return r.setStampGhost (e.x, e.y), false; }

        // 38: the expression panel's height.
        bool expressionPanel (RollPointer& r, const PointerEvent& e) { return r.expressionDrag (e); }

        // 32: a blocking panel without drags of its own (the modals with controls have entries below).
        bool blockingModal (RollPointer& r, const PointerEvent& e)
        {
            using P = RollPanel;
            // These panels have entries of their own further down the table. Stopping the event
            // here would freeze their sliders and the export drag.
            for (auto p : {P::mpeDefaults, P::preferences, P::camera, P::sketchExport, P::tuningSnap, P::setPitch})
                if (r.isPanelOpen (p))
                    return false;
            return modalBlocks (r, e);
        }

        // The order is the priority, so where an entry stands matters as much as its test: group
        // move comes before note body, and depth handle before depth point, because the later test
        // would match too. The number is what run reports, and a few neighbours share one, such as
        // 98 for both box selections, so it does not always name a single entry. A fourth value of
        // true marks steps that do their part and leave the event to the entries below.
        const Entry table[] = {
            {1, "exportDragStarted", flag<&D::exportDragStarted>, swallow}, // one drag-out per gesture
            {2, "exportDragPending", flag<&D::exportDragPending>, exportdrag::buttonDrag},
            {3, "scrubAudition", scrubTest, scrub},
            {4, "helpOverlayMoving", flag<&D::helpOverlayMoving>, shortcutOverlayMove},
            {4, "linkPanelMoving", flag<&D::linkPanelMoving>, linkPanelDrag},
            {5, "timingPanelMoving", flag<&D::timingPanelMoving>, timingPanelMove},
            {5, "timingPanelPress", timingPanelPress, swallow}, // the rest of a press the panel took
            {6, "themePanelMoving", panel<RollPanel::designPanel>, menuPanelDrag<RollPanel::designPanel>},
            {7, "holdMovement", holdWaits, swallow},
            {8, "scanAudioOpen", scanAudioOpen, scanSection},
            {9, "freeTransformOrRepeatSpan", nullptr, freeTransformOrRepeat},
            {10, "scanLayerDrag", flag<&D::scanLayerDragActive>, scanOffsetDrag},
            {11, "rightPressPending", rightPress, strokes::rightPressDelete},
            {12, "unisonOverlay", nullptr, unisonOverlay},
            {13, "pendingClick", pendingClickTest, pendingClick, true},
            {14, "lfoBasePoint", flag<&D::lfoBasePointDragging>, lfobase::dragPoint},
            {15, "lfoBaseSegmentArmed", flag<&D::lfoBaseSegmentArmed>, lfobase::armedSegment},
            {16, "lfoBaseSegmentBend", flag<&D::lfoBaseSegmentBending>, lfobase::bendSegment},
            {17, "helpScrollBar", shortcutScrollTest, shortcutOverlayScroll},
            {18, "recordModalSlider", index<&D::recordModalSlider>, menuPanelDrag<RollPanel::midiSettings>},
            {19, "recordModalMoving", flag<&D::recordModalMoving>, menuPanelDrag<RollPanel::midiSettings>},
            {20, "stackGroupFollow", stackFollowTest, stackFollow, true},
            {21, "newLfoDepth", index<&D::newLfoNoteId>, lfoDragAt<21>},
            {22, "keyColumnWidth", flag<&D::keyColumnResizing>, topbarpress::keyColumnDrag},
            {23, "lfoDepthHandle", lfoDepthHandle, lfoDragAt<23>},
            {24, "lfoSpeedPoint", index<&D::lfoSpeedPointIndex>, lfoDragAt<24>},
            {25, "lfoDepthPoint", index<&D::lfoDepthPointIndex>, lfoDragAt<25>},
            {26, "lfoBody", index<&D::hoveredLfoNoteId>, lfoDragAt<26>},
            {27, "navigationStrip", nullptr, navigationStrip},
            {28, "traceOverScan", flag<&D::traceActive>, traceDrag},
            {29, "pendingHandlePress", pendingPointDragTest, pendingPointDrag},
            {30, "linkDragPreview", flag<&D::linkDragActive>, linkPanelDrag},
            {31, "exportModalDragOut", exportMidiTab, exportdrag::modalDrag},
            {32, "modalBlocksDrag", blockingModal, swallow},
            {33, "designPitchBandEdge", designBandEdge, designerDrag},
            {34, "exportOrPitchPanelOpen", exportOrPitchPanels, swallow},
            {35, "mpeDefaultsSlider", panel<RollPanel::mpeDefaults>, menuPanelDrag<RollPanel::mpeDefaults>},
            {36, "preferencesControls", panel<RollPanel::preferences>, menuPanelDrag<RollPanel::preferences>},
            {37, "cameraSettingsSliders", panel<RollPanel::camera>, menuPanelDrag<RollPanel::camera>},
            {38, "expressionPanel", nullptr, expressionPanel},
            {39, "stampTool", toolIs<RollTool::stamp>, stampGhost},
            {40, "pianoKeyGlissando", index<&D::pianoKeyAuditionNote>, pianoKeyGlissando},
            {41, "newNoteLength", newNoteTest, shapeNewNote},
            {42, "brushPanelMoving", flag<&D::brushPanelMoving>, brushPanelMove},
            {43, "brushSlider", flag<&D::brushSliderDragging>, brushSlider},
            {43, "performDetailSlider", flag<&D::performDetailDragging>, performDetail},
            {44, "brushStroke", brushStrokeTest, brushStroke},
            {45, "slidePointsErase", notePoints<0>, erasePoints<lanes::slide>},
            {46, "slidePointsDrag", notePoints<1>, dragPoints<lanes::slide>},
            {47, "panPointsErase", notePoints<2>, erasePoints<lanes::pan>},
            {48, "panPointsDrag", notePoints<3>, dragPoints<lanes::pan>},
            {49, "pressurePointsErase", notePoints<4>, erasePoints<lanes::pressure>},
            {50, "pressurePointsDrag", notePoints<5>, dragPoints<lanes::pressure>},
            {51, "colourPicker", panelControl<0>, designerDrag},
            {52, "colourPickerHue", panelControl<1>, designerDrag},
            {53, "themeGradientStop", panelControl<2>, later},
            {54, "themeGradientBar", panelControl<3>, later},
            {55, "gridOpacitySlider", panelControl<4>, later},
            {56, "gridToneSlider", panelControl<5>, later},
            {57, "noteShadingSlider", panelControl<6>, later},
            {58, "noteLookSlider", panelControl<7>, later},
            {59, "noteCornerSlider", panelControl<8>, later},
            {60, "scanSettingsSlider", panelControl<9>, scanPanelDrag},
            {61, "scanSettingsMove", panelControl<10>, scanPanelDrag},
            {62, "imageOverlayMove", panelControl<11>, imageSliderDrag},
            {63, "imageOverlaySlider", panelControl<12>, imageSliderDrag},
            {64, "noteDesignMove", panelControl<13>, designerDrag},
            {65, "noteDesignSlider", panelControl<14>, designerDrag},
            {66, "noteDesignCurve", panelControl<15>, designerDrag},
            {67, "noteDesignGradient", panelControl<16>, designerDrag},
            {68, "dragCursor", dragCursorTest, dragCursor, true},
            {69, "velocityPaint", lane<0>, laneDrag<0>},
            {70, "ccHandle", lane<1>, laneDrag<1>},
            {71, "ccSegmentBend", lane<2>, laneDrag<2>},
            {72, "noteLaneSegmentBend", lane<3>, laneDrag<3>},
            {73, "ccPoint", lane<4>, laneDrag<4>},
            {74, "ccMultiDrag", lane<5>, laneDrag<5>},
            {75, "ccBox", lane<6>, laneDrag<6>},
            {76, "ccRange", lane<7>, laneDrag<7>},
            {77, "noteLaneRange", lane<8>, laneDrag<8>},
            {78, "noteLaneBox", lane<9>, laneDrag<9>},
            {79, "velocityOne", lane<10>, laneDrag<10>},
            {80, "noteLaneMultiDrag", lane<11>, laneDrag<11>},
            {81, "noteLanePoint", lane<12>, laneDrag<12>},
            {82, "noteLaneHandle", lane<13>, laneDrag<13>},
            {83, "ccPasteCursor", lane<14>, laneDrag<14>},
            {84, "noteLanePasteCursor", lane<15>, laneDrag<15>},
            {85, "rightHoldArmed", flag<&D::rightHoldArmed>, strokes::disarmRightHold},
            {86, "rightTargetDelete", strokes::targetDeleteTest, strokes::targetDelete, true},
            {87, "rightPressFirstTarget", flag<&D::rightPressFirstTarget>, strokes::disarmFirstTarget},
            {88, "rightPressSecondTarget", flag<&D::rightPressSecondTarget>, strokes::disarmSecondTarget},
            {89, "ghostStroke", flag<&D::ghostStrokeActive>, strokes::ghostStroke},
            {90, "editCursor", flag<&D::cursorDragActive>, topbarpress::rulerDrag},
            {91, "timeSelection", flag<&D::timeSelectionDragging>, topbarpress::rulerDrag},
            {92, "pendingEdge", index<&D::pendingEdgeNoteId>, pendingEdge},
            {93, "loopMarker", flag<&D::loopMarkerDragging>, topbarpress::rulerArmedDrag},
            {94, "endMarker", flag<&D::endMarkerDragging>, topbarpress::rulerArmedDrag},
            {95, "triggerCue", flag<&D::triggerCueDragging>, topbarpress::rulerArmedDrag},
            {96, "eraseStroke", eraseTest, eraseStroke},
            {97, "viewPan", panTest, pan},
            {98, "boxSelection", boxTest, box},
            {98, "pointBoxSelection", pointBoxTest, pointBox},
            {99, "groupMove", groupMoveTest, groupMove},
            {100, "noteBoxScale", flag<&D::noteBoxDragActive>, drag::noteBoxScale},
            {101, "pointBoxDrag", flag<&D::pointBoxDragActive>, drag::pointBoxDrag},
            {102, "cameraPathPoint", cameraPathPoint, drag::cameraPointDrag},
            {103, "razorLine", razorTest, razor},
            {104, "cameraPathHandle", flag<&D::cameraPathHandleDrag>, drag::cameraHandleDrag},
            {105, "pendingSegmentPress", pendingSegment, pendingSegmentPress},
            {106, "segmentBend", segmentBend, segmentBendDrag},
            {107, "bezierHandle", handleDrag, bezierHandleDrag},
            {108, "noteEdge", edgeTest, edge},
            {109, "segmentDrag", segmentTest, segmentDrag},
            {109, "noteBody", bodyTest, body},
            {110, "pitchPoint", pointTest, point},
        };
    } // namespace

    // The span points at a namespace-level table, so it stays valid for the whole run of the
    // program.
    std::span<const Entry> entries() { return table; }
} // namespace quillotone::drags

namespace quillotone
{
    // Moves the part of the section that was grabbed: 1 the start, 2 the end, 3 the whole section.
    // Times are in seconds of the file.
    void dragScanSection (ScanSectionStrip& s, float x)
    {
        const double length = s.fileSeconds;
        const auto strip = s.strip;
        if (s.dragPart == 0 || length <= 0.0 || strip.getWidth() <= 0.0f || strip.getHeight() <= 0.0f)
            return;
        // The section stays at least 0.1 s long, or as long as the file if that is shorter, which
        // keeps the limits below in order.
        const double minLength = std::min (0.1, length);
        // The strip shows the whole file: on a strip 200 px wide for 10 s, 50 px in is 2.5 s.
        const double at = juce::jlimit (0.0, length, (double) (x - strip.getX()) / strip.getWidth() * length);
        // An edge stops short of the other instead of pushing it: with the end at 3.0 s the start
        // gets no further than 2.9 s.
        if (s.dragPart == 1)
            s.start = juce::jlimit (0.0, s.end - minLength, at);
        else if (s.dragPart == 2)
            s.end = juce::jlimit (s.start + minLength, length, at);
        else if (s.dragPart == 3)
        {
            // The length is taken before the start changes and put back after. In a 10 s file a 4
            // s section can start at 6 s at the latest; grabOffset keeps the grabbed spot under
            // the pointer.
            const double span = s.end - s.start;
            s.start = juce::jlimit (0.0, std::max (0.0, length - span),
                                    (double) (x - s.grabOffset - strip.getX()) / strip.getWidth() * length);
            s.end = s.start + span;
        }
    }
} // namespace quillotone

namespace quillotone::drags
{

    chain::Taker run (RollPointer& roll, const PointerEvent& e)
    {
        auto& g = roll.gestures();
        // Updated before the table is asked, so it counts whichever entry takes the event. It
        // never shrinks when the pointer comes back, and it is rounded: 4.4 px counts as 4 and
        // does not pass the 4 px limit below, 4.5 counts as 5.
        g.maxTravel = std::max (g.maxTravel, std::round (std::hypot (e.x - g.pressX, e.y - g.pressY)));
        // A press on the export button that leaves it no longer opens the export on release.
        if (roll.isExportButtonArmed() && !roll.exportButtonBounds().contains (e.x, e.y))
            g.later.exportButtonDraggedOff = true;
        // A right press on a pitch point that moves on is no click: neither its menu nor its quick
        // delete comes of it.
        if ((g.right.pointClick.active || g.right.pointHold.active) && g.maxTravel > 4.0f)
            g.right.pointClick = g.right.pointHold = {};
        const auto taker = chain::run<RollPointer, PointerEvent> (entries(), roll, e);
        g.lastDragTaker = taker.number;
        // followToRelease compares the release with this position, so it is stored even if no
        // entry took the event.
        g.lastDragX = e.x;
        g.lastDragY = e.y;
        return taker;
    }

    // The button can come up at a place no drag event reported. One more drag step then brings the
    // note or point there; the result tells whether that step ran.
    bool followToRelease (RollPointer& roll, const PointerEvent& release)
    {
        const auto& g = roll.gestures();
        const bool follows = g.moveActive || g.resizeActive || g.newNoteActive || g.pointDragActive || g.segmentDragActive;
        // An exact comparison is meant here: the same coordinates have already been through run.
        if (!follows || (release.x == g.lastDragX && release.y == g.lastDragY))
            return false;
        // The release's buttons are the ones let go; the drag steps read them as held.
        run (roll, release);
        return true;
    }

    // Gives the scroll for one event in beats and rows and changes nothing itself. Both are 0
    // unless the pointer is within 60 px of an edge or beyond it.
    std::pair<double, double> autoScrollStep (juce::Rectangle<float> area, float x, float y, bool horizontalOnly) noexcept
    {
        // Grows with the square of the depth into the border and stops growing at 60 px: 30 px
        // deep gives 0.25, so 0.0875 beats sideways.
        const auto step = [] (float depth) { return std::pow (std::clamp (depth, 0.0f, 60.0f) / 60.0f, 2.0f); };
        double beats = 0.0, rows = 0.0;
        // In an area narrower than 120 px the two borders overlap, and the left one wins because
        // it is tested first.
        if (x < area.getX() + 60.0f)
            beats = -step (area.getX() + 60.0f - x) * 0.35;
        else if (x > area.getRight() - 60.0f)
            beats = step (x - (area.getRight() - 60.0f)) * 0.35;
        if (!horizontalOnly)
        {
            if (y < area.getY() + 60.0f)
                rows = step (area.getY() + 60.0f - y) * 0.3; // up the screen: higher rows
            else if (y > area.getBottom() - 60.0f)
                rows = -step (y - (area.getBottom() - 60.0f)) * 0.3;
        }
        return {beats, rows};
    }

    void autoScrollNearEdges (RollPointer& roll, float x, float y, bool horizontalOnly)
    {
        const auto [beats, rows] = autoScrollStep (roll.noteArea(), x, y, horizontalOnly);
        // Adds to the present scroll, so a pointer kept near an edge scrolls on with every further
        // event. Away from the edges setScroll is not called at all.
        if (beats != 0.0 || rows != 0.0)
            roll.setScroll (roll.scrollBeats() + beats, roll.scrollRows() + rows);
    }
} // namespace quillotone::drags
