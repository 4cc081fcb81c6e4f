#include "pianoroll/mouse/DragChain.h"

#include "model/CurveEvaluation.h"

#include "pianoroll/mouse/HoldErase.h"
#include "pianoroll/mouse/Brush.h"
#include "pianoroll/mouse/GridPresses.h"
#include "pianoroll/mouse/NotePress.h"
#include "pianoroll/mouse/PointDrawing.h"
#include "pianoroll/mouse/drags/EndPointMove.h"
#include "pianoroll/mouse/drags/GroupMove.h"
#include "pianoroll/mouse/drags/NoteDrags.h"
#include "pianoroll/mouse/drags/PointDrag.h"

#include <algorithm>
#include <cmath>

namespace quillotone::drags
{
    namespace
    {
        using G = MouseGestures;

        float travelX (const RollPointer& r, const PointerEvent& e) { return std::abs (e.x - const_cast<RollPointer&> (r).gestures().pressX); }
        float travelY (const RollPointer& r, const PointerEvent& e) { return std::abs (e.y - const_cast<RollPointer&> (r).gestures().pressY); }

        // ---- 3: scrub audition ----
        bool scrubTest (RollPointer& r, const PointerEvent&) { return r.gestures().scrubActive; }
        bool scrub (RollPointer& r, const PointerEvent& e)
        {
            r.gestures().scrubX = e.x;
            r.audition().scrubAuditionAt (std::max (0.0, r.xToBeat (e.x)), r.notes());
            r.repaintRoll();
            return true;
        }

        // ---- 13: a press that may still be a click gives it up beyond 4 px on either axis ----
        bool pendingClickTest (RollPointer& r, const PointerEvent&) { return r.gestures().pendingClickNoteId >= 0; }
        bool pendingClick (RollPointer& r, const PointerEvent& e)
        {
            if (travelX (r, e) > 4.0f || travelY (r, e) > 4.0f)
                r.gestures().pendingClickNoteId = -1;
            return false;
        }

        // ---- 20: members of a stack group follow a reshaped note while it happens (continues) ----
        bool stackFollowTest (RollPointer& r, const PointerEvent&)
        {
            const auto mode = r.gestures().dragMode;
            if (r.currentNoteId() < 0 || !(mode == DragMode::point || mode == DragMode::resize || mode == DragMode::handle))
                return false;
            const auto* n = r.findLocal (r.currentNoteId());
            return n != nullptr && n->stackGroup > 0;
        }
        bool stackFollow (RollPointer& r, const PointerEvent&)
        {
            r.sequence().syncStackGroup (r.currentNoteId());
            r.resync();
            return false;
        }

        // ---- 32 and 34: an open modal blocks every later drag ----
        bool modalBlocks (RollPointer& r, const PointerEvent&) { return r.isAnyModalOpen(); }
        bool exportOrPitchPanels (RollPointer& r, const PointerEvent&)
        {
            return r.isPanelOpen (RollPanel::sketchExport) || r.isPanelOpen (RollPanel::tuningSnap)
                   || r.isPanelOpen (RollPanel::setPitch);
        }
        bool swallow (RollPointer&, const PointerEvent&) { return true; }

        // ---- 41: shaping the note just drawn ----
        bool newNoteTest (RollPointer& r, const PointerEvent&) { return r.gestures().newNoteActive; }
        bool newNote (RollPointer& r, const PointerEvent& e)
        {
            auto& g = r.gestures();
            if (g.maxTravel < 4.0f)
                return true; // still a click: the note keeps its drawn length
            const auto snap = [&r] (double b) { return r.snapBeat (b); };
            const double length = drag::drawnNoteLength (g.newNoteStart, r.xToBeat (e.x), snap, e.alt);
            r.sequence().setNoteLength (g.newNoteId, length);
            r.resync();
            autoScrollNearEdges (r, e.x, e.y, true);
            r.repaintRoll();
            return true;
        }

        // ---- 68: the drag cursor while notes or points move (continues) ----
        bool dragCursorTest (RollPointer& r, const PointerEvent&)
        {
            const auto& g = r.gestures();
            return g.moveActive || g.pointDragActive || g.resizeActive || g.segmentDragActive;
        }
        bool dragCursor (RollPointer& r, const PointerEvent&)
        {
            const auto& g = r.gestures();
            r.setPointerCursor (g.resizeActive ? juce::MouseCursor::LeftRightResizeCursor
                                               : juce::MouseCursor::DraggingHandCursor);
            return false;
        }

        // ---- 96: erase stroke ----
        bool eraseTest (RollPointer& r, const PointerEvent&) { return r.gestures().erase.strokeActive; }
        bool eraseStroke (RollPointer& r, const PointerEvent& e)
        {
            eraseAlong (r, e.x, e.y);
            return true;
        }
    } // namespace

    void eraseAlong (RollPointer& r, float x, float y)
    {
        {
            auto& g = r.gestures();
            erase::Geometry geometry;
            geometry.findUnghostedNoteAt = [&r] (float x, float y) { return r.findNoteIdAt (x, y, false); };
            geometry.beatToX = [&r] (double b) { return r.beatToX (b); };
            geometry.pitchToY = [&r] (double p) { return r.pitchToY (p); };
            geometry.pixelsPerBeat = r.pixelsPerBeat();
            geometry.rowHeight = r.rowHeight();
            erase::eraseStrokeTo (g.erase, r.sequence(), r.notes(), geometry, x, y, g.erase.strokeUndo,
                                  [&r] (int id)
                                  {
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
            const auto& g = r.gestures();
            const double beats = (e.x - g.panPressX) / std::max (1.0f, r.pixelsPerBeat());
            const double rows = (e.y - g.panPressY) / std::max (1.0f, r.rowHeight());
            r.setScroll (g.panScrollX - beats, g.panScrollY + rows); // the grid follows the hand
            r.repaintRoll();
            return true;
        }

        // ---- 98: box selection; 103: the razor line ----
        bool boxTest (RollPointer& r, const PointerEvent&) { return r.gestures().boxActive; }
        bool box (RollPointer& r, const PointerEvent& e)
        {
            r.gestures().boxX = e.x;
            r.gestures().boxY = e.y;
            autoScrollNearEdges (r, e.x, e.y, false);
            r.repaintRoll();
            return true;
        }
        bool razorTest (RollPointer& r, const PointerEvent&) { return r.gestures().razorActive; }
        bool razor (RollPointer& r, const PointerEvent& e)
        {
            auto& g = r.gestures();
            g.razorX1 = e.alt ? e.x : r.beatToX (r.snapBeat (r.xToBeat (e.x)));
            g.razorY1 = e.y;
            r.repaintRoll();
            return true;
        }

        // Shift duplicate: nothing until 5 px, then the copies (covered by the press's undo step).
        bool makeCopiesWhenDue (RollPointer& r, const PointerEvent& e)
        {
            auto& g = r.gestures();
            if (!g.moveCopy || g.copiesMade)
                return true;
            if (std::hypot (e.x - g.pressX, e.y - g.pressY) < 5.0f)
                return false;
            press::ensureUndo (r);
            const auto copies = drag::insertCopies (r.sequence(), r.notes(), r.selectedNoteIds());
            g.moveSnapshot = drag::rekey (g.moveSnapshot, copies);
            auto& selected = r.selectedNoteIds();
            selected.clear();
            for (const auto& [source, copy] : copies)
                selected.insert (copy);
            if (const auto it = copies.find (g.moveNoteId); it != copies.end())
                g.moveNoteId = it->second;
            r.setCurrentNoteId (g.moveSnapshot.size() > 1 && !selected.empty() ? *selected.begin() : g.moveNoteId);
            g.copiesMade = true;
            g.moveCopy = false;
            r.resync();
            return true;
        }

        void moveTo (RollPointer& r, const PointerEvent& e, double dt)
        {
            auto& g = r.gestures();
            const int rows = r.yToNoteNumber (e.y) - static_cast<int> (std::lround (g.movePressPitch));
            if (dt != 0.0 || rows != 0 || movesPitchFreely (r, e))
                press::ensureUndo (r);
            if (!g.undoPending)
                placeMovedNotes (r, e, dt, rows);
            r.resync();

            auto& audition = r.audition();
            if (r.selectedNoteIds().size() < 2 && audition.auditionNote >= 0)
                if (const auto* n = r.findLocal (r.currentNoteId()))
                {
                    const double width = std::max (1.0, n->lengthBeats * r.pixelsPerBeat());
                    const double t = std::clamp ((e.x - r.beatToX (n->startBeat)) / width, 0.0, 1.0);
                    audition.bendAuditionToPitch (n->exactPitch() + n->pitchOffsetAtFraction (t), n->velocity);
                }
            autoScrollNearEdges (r, e.x, e.y, false);
            r.repaintRoll();
        }

        // ---- 99: group move ----
        bool groupMoveTest (RollPointer& r, const PointerEvent&)
        {
            const auto& g = r.gestures();
            return g.moveActive && g.moveSnapshot.size() > 1;
        }
        bool groupMove (RollPointer& r, const PointerEvent& e)
        {
            if (!makeCopiesWhenDue (r, e))
                return true;
            const auto& g = r.gestures();
            const auto snap = [&r] (double d) { return r.snapBeatToGrid (d); };
            moveTo (r, e, drag::groupMoveTimeDelta (r.xToBeat (e.x) - g.movePressBeat, snap, e.alt));
            return true;
        }

        // The end of a curved note follows the pointer: one end point per curved note, added at the
        // first event and moved in place after; every note shifts with the pressed one.
        void followEndPitch (RollPointer& r, const PointerEvent& e)
        {
            auto& g = r.gestures();
            const auto* pressed = r.findLocal (g.resizeNoteId);
            if (pressed == nullptr || pressed->pitchPoints.empty())
                return;
            const double exact = pressed->exactPitch();
            double p = r.yToPitch (e.y) - exact;
            if (!e.ctrl && r.pitchSnapOn())
                p = std::round (exact + p) - exact;
            const auto own = g.edgeEndOffsets.find (g.resizeNoteId);
            const double shift = p - (own != g.edgeEndOffsets.end() ? own->second : 0.0);
            const int range = r.bendRange();

            auto& seq = r.sequence();
            seq.beginBatch();
            for (const auto& [id, offset] : g.edgeEndOffsets)
            {
                const auto* n = r.findLocal (id);
                if (n == nullptr || n->pitchPoints.empty())
                    continue;
                double value = id == g.resizeNoteId ? p : offset + shift;
                value = std::clamp (value, -(double) n->noteNumber, 127.0 - n->noteNumber);
                value = std::clamp (value, -(double) range, (double) range);
                const auto added = g.edgeAddedEndPoints.find (id);
                const int count = (int) n->pitchPoints.size();
                if (added != g.edgeAddedEndPoints.end())
                {
                    const int i = added->second;
                    if (i >= 0 && i < count && (i == 0 || n->pitchPoints[(size_t) i - 1].time < 0.999))
                        seq.movePitchPointInPlace (id, i, 1.0, value);
                    continue;
                }
                const auto& last = n->pitchPoints.back();
                if (std::abs (last.time - 1.0) <= 0.001)
                    continue; // the curve already ends at the note's end
                if (last.autoEndPoint)
                    seq.setPitchPointValue (id, count - 1, evaluatePitchPoints (n->pitchPoints, last.time));
                g.edgeAddedEndPoints[id] = seq.insertPitchPoint (id, 1.0, value);
            }
            seq.endBatch();
            r.resync();
        }

        // ---- 108: note edge ----
        bool edgeTest (RollPointer& r, const PointerEvent&) { return r.gestures().resizeActive && r.gestures().resizeNoteId >= 0; }
        bool edge (RollPointer& r, const PointerEvent& e)
        {
            auto& g = r.gestures();
            const auto pressed = g.resizeSnapshot.find (g.resizeNoteId);
            if (pressed == g.resizeSnapshot.end())
                return true;
            const double beat = r.xToBeat (e.x);
            double delta;
            if (g.resizeFromStart)
                delta = drag::startEdgeDelta (pressed->second, e.alt ? beat : r.snapBeat (beat));
            else
                delta = drag::endEdgeDelta (pressed->second, beat, [&r] (double b) { return r.snapBeat (b); }, e.alt);
            if (std::abs (delta) > 1e-12)
                press::ensureUndo (r);
            if (!g.resizeFromStart && g.edgeEndOffsets.empty())
                for (const auto& [id, at] : g.resizeSnapshot)
                    if (const auto* n = r.findLocal (id); n != nullptr && !n->pitchPoints.empty())
                        g.edgeEndOffsets[id] = n->pitchOffsetAt (at.start + at.length);
            if (!g.undoPending)
            {
                if (g.resizeFromStart)
                    drag::applyStartEdge (r.sequence(), g.resizeSnapshot, delta);
                else
                    drag::applyEndEdge (r.sequence(), g.resizeSnapshot, delta);
            }
            g.resizeAccumulated = delta;
            r.resync();
            if (!g.resizeFromStart && !g.undoPending)
                followEndPitch (r, e);
            autoScrollNearEdges (r, e.x, e.y, true);
            r.repaintRoll();
            return true;
        }

        // ---- 109, segment form: both points of the grabbed segment move in time and pitch ----
        bool segmentTest (RollPointer& r, const PointerEvent&) { return r.gestures().segmentDragActive && r.gestures().segmentNoteId >= 0; }
        bool segmentDrag (RollPointer& r, const PointerEvent& e)
        {
            auto& g = r.gestures();
            const auto* found = r.findLocal (g.segmentNoteId);
            if (found == nullptr || g.segmentPointsAtPress.size() != found->pitchPoints.size())
                return true;
            const NoteData note = *found;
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
                beats[k] = std::max (0.0, g.segmentNoteStart + g.segmentNoteLength * g.segmentTimes[k] + d);
                const auto v = drag::limitPointValue (note.noteNumber, g.segmentValues[k] + dp, range);
                values[k] = v.value;
                limited |= v.limited;
            }
            r.setHint (limited ? "Max pitch bend range reached (+/-" + juce::String (range) + "st)" : juce::String());

            // The note's span follows an end point of the segment and holds every point.
            double s = g.segmentNoteStart, end = g.segmentNoteStart + g.segmentNoteLength;
            if (i0 == 0)
                s = beats[0];
            if (i1 == last)
                end = beats[1];
            for (int k = 0; k <= last; ++k)
            {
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
                std::vector<PitchPoint> points = note.pitchPoints;
                for (int k = 0; k <= last; ++k)
                {
                    const double b = k == i0 ? beats[0] : k == i1 ? beats[1] : g.segmentPointsAtPress[(size_t) k].first;
                    points[(size_t) k].time = std::clamp ((b - newStart) / newLength, 0.0, 1.0);
                    points[(size_t) k].value = k == i0 ? values[0] : k == i1 ? values[1] : g.segmentPointsAtPress[(size_t) k].second;
                }
                auto& seq = r.sequence();
                seq.beginBatch();
                seq.resizeNote (note.id, newStart, newLength);
                seq.setPitchPoints (note.id, points);
                seq.endBatch();
            }
            r.resync();
            if (r.audition().auditionNote >= 0)
                r.audition().bendAuditionToPitch (note.exactPitch() + values[0], note.velocity);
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
            if (g.endPointMove.active)
                return endPointMoveDrag (r, e);
            const auto* found = r.findLocal (r.currentNoteId());
            if (found == nullptr)
                return true;
            const NoteData note = *found;
            if (note.lengthBeats <= 0.0 || g.pointIndex >= (int) note.pitchPoints.size())
                return true;

            const double width = r.pixelsPerBeat() * note.lengthBeats;
            double t = (e.x - r.beatToX (note.startBeat)) / width;
            if (!e.alt)
                t = (r.snapBeat (note.startBeat + t * note.lengthBeats) - note.startBeat) / note.lengthBeats;
            double v = g.pointPressValue + (r.yToPitch (e.y) - r.yToPitch (g.pressY));
            if (!e.ctrl && r.pitchSnapOn())
                v = std::round (note.exactPitch() + v) - note.exactPitch();
            const int range = r.bendRange();
            const auto limited = drag::limitPointValue (note.noteNumber, v, range);
            r.setHint (limited.limited ? drag::maxBendHint (range, r.noteName (note.noteNumber)) : juce::String());

            const auto& p = note.pitchPoints[(size_t) g.pointIndex];
            const bool changed = std::abs (p.value - limited.value) > 1e-9 || std::abs (p.time - t) > 1e-9;
            if (changed)
                press::ensureUndo (r);
            if (!g.undoPending)
            {
                const auto result = drag::applySinglePointDrag (r.sequence(), note, g.pointIndex, t, limited.value, e.alt, e.ctrl);
                if (result.index >= 0)
                    g.pointIndex = result.index;
                g.pointPressValue -= result.noteNumberChange;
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

        bool never (RollPointer&, const PointerEvent&) { return false; }

        const Entry table[] = {
            {3, "scrubAudition", scrubTest, scrub},
            {13, "pendingClick", pendingClickTest, pendingClick, true},
            {20, "stackGroupFollow", stackFollowTest, stackFollow, true},
            {29, "pendingHandlePress", pendingPointDragTest, pendingPointDrag},
            {32, "modalBlocksDrag", modalBlocks, swallow},
            {34, "exportOrPitchPanelOpen", exportOrPitchPanels, swallow},
            {41, "newNoteLength", newNoteTest, newNote},
            {44, "brushStroke", brushStrokeTest, brushStroke},
            {68, "dragCursor", dragCursorTest, dragCursor, true},
            {96, "eraseStroke", eraseTest, eraseStroke},
            {97, "viewPan", panTest, pan},
            {98, "boxSelection", boxTest, box},
            {98, "pointBoxSelection", pointBoxTest, pointBox},
            {99, "groupMove", groupMoveTest, groupMove},
            {103, "razorLine", razorTest, razor},
            {108, "noteEdge", edgeTest, edge},
            {109, "segmentDrag", segmentTest, segmentDrag},
            {109, "noteBody", bodyTest, body},
            {110, "pitchPoint", pointTest, point},
            {0, "end", never, nullptr},
        };
    } // namespace

    std::span<const Entry> entries() { return table; }

    chain::Taker run (RollPointer& roll, const PointerEvent& e)
    {
        auto& g = roll.gestures();
        g.maxTravel = std::max (g.maxTravel, std::round (std::hypot (e.x - g.pressX, e.y - g.pressY)));
        const auto taker = chain::run<RollPointer, PointerEvent> (entries(), roll, e);
        g.lastDragTaker = taker.number;
        return taker;
    }

    std::pair<double, double> autoScrollStep (juce::Rectangle<float> area, float x, float y, bool horizontalOnly) noexcept
    {
        const auto step = [] (float depth) { return std::pow (std::clamp (depth, 0.0f, 60.0f) / 60.0f, 2.0f); };
        double beats = 0.0, rows = 0.0;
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
        if (beats != 0.0 || rows != 0.0)
            roll.setScroll (roll.scrollBeats() + beats, roll.scrollRows() + rows);
    }
} // namespace quillotone::drags
