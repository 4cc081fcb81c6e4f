/*
 * Moves one pitch point in several notes with a single drag. The press records an undo step, picks
 * the points and keeps copies of the affected notes in the gesture's endPointMove; each drag event
 * puts those copies back and applies the whole movement since the press, so nothing adds up from
 * event to event, and letting go of Shift undoes its stretch. Notes without a curve, and curved
 * ones under Shift, go through stretchEndPointNotes; the other curved notes are handled in the
 * drag's second batch. A resync follows each batch, because lookups read the pointer's own notes.
 */
#include "pianoroll/mouse/drags/EndPointMove.h"

#include "model/CurveEvaluation.h"
#include "pianoroll/mouse/DragChain.h"
#include "pianoroll/mouse/RollPointer.h"

#include <algorithm>
#include <cmath>

namespace quillotone::press
{
    // Every test that can refuse the press comes before the undo step and the clearing of the
    // selections, so a false return leaves the state as it was.
    bool beginEndPointMove (RollPointer& roll, const PointerEvent& e)
    {
        const auto [noteId, index] = roll.hitTestPitchPoint (e.x, e.y);
        if (noteId < 0 || !(noteId == roll.currentNoteId() || roll.isNoteSelected (noteId)))
            return false;
        const auto* pressed = roll.findLocal (noteId);
        if (pressed == nullptr || pressed->pitchPoints.empty() || index < 0 || index >= (int) pressed->pitchPoints.size())
            return false;
        const int count = (int) pressed->pitchPoints.size();
        // The first test wins, so the only point of a one-point curve counts as a first point
        // (kind 1). In a curve of four, index 0 is kind 1, index 3 is kind 2, and 1 and 2 are kind
        // 3.
        const int kind = index == 0 ? 1 : index == count - 1 ? 2 : 3;

        auto& g = roll.gestures();
        auto& m = g.endPointMove;
        roll.sequence().pushUndoState();
        roll.selectedPoints().clear();
        roll.selectedSegments().clear();
        m.clear();

        const auto affected = [&] (const NoteData& n) { return n.id == roll.currentNoteId() || roll.isNoteSelected (n.id); };
        for (const auto& n : roll.notes())
        {
            if (!affected (n))
                continue;
            const int c = (int) n.pitchPoints.size();
            if (c == 0)
            {
                // With no point to grab, such a note has its start or end moved instead; a middle
                // point has no counterpart in it, so kind 3 leaves it out.
                if (kind != 3)
                    m.bareNotes.insert (n.id);
                continue;
            }
            // Index 2 of a five-point curve, for instance, also picks index 2 in other five-point
            // notes and skips a six-point one.
            if (kind == 1)
                roll.selectedPoints().insert ({n.id, 0});
            else if (kind == 2)
                roll.selectedPoints().insert ({n.id, c - 1});
            else if (c == count)
                roll.selectedPoints().insert ({n.id, index});
        }

        // A grabbed automatic end point keeps the value it showed, as an ordinary point.
        bool pinned = false;
        for (const auto& [id, i] : roll.selectedPoints())
            if (const auto* n = roll.findLocal (id); n != nullptr && n->pitchPoints[(size_t) i].autoEndPoint)
            {
                roll.sequence().setPitchPointValue (id, i, evaluatePitchPoints (n->pitchPoints, n->pitchPoints[(size_t) i].time));
                pinned = true;
            }
        // The copies taken next must hold the pinned values: each drag event restores them and
        // would otherwise bring the automatic points back.
        if (pinned)
            roll.resync();

        for (const auto& n : roll.notes())
        {
            bool has = m.bareNotes.count (n.id) != 0;
            for (const auto& [id, i] : roll.selectedPoints())
                if (id == n.id)
                {
                    m.pointsAtPress[{id, i}] = {n.pitchPoints[(size_t) i].time, n.pitchPoints[(size_t) i].value};
                    has = true;
                }
            // Only notes with a chosen point or in bareNotes are kept, so the drag leaves other
            // selected notes alone.
            if (has)
                m.originals[n.id] = n;
            if (n.id == noteId)
                m.pressedPoint = {n.pitchPoints[(size_t) index].time, n.pitchPoints[(size_t) index].value};
        }

        // Changed only now: the test for affected notes reads the current note, and an unselected
        // note that was current until this press belongs to the move too.
        roll.setCurrentNoteId (noteId);
        m.active = true;
        m.kind = kind;
        m.pressedNoteId = noteId;
        g.pointDragActive = true;
        g.pointIndex = index;
        g.pointPressT = m.pressedPoint.first;
        g.pointPressValue = m.pressedPoint.second;
        g.dragMode = DragMode::point;
        g.undoPending = false; // recorded above
        if (kind == 1)
            roll.showStatus ("Moving the first point of every selected note  -  Shift: stretch the notes", 2500);
        else if (kind == 2)
            roll.showStatus ("Moving the last point of every selected note  -  Shift: stretch the notes", 2500);
        roll.setPointerCursor (juce::MouseCursor::DraggingHandCursor);
        roll.repaintRoll();
        return true;
    }
} // namespace quillotone::press

namespace quillotone::drags
{
    namespace
    {
        // v is an offset in semitones from noteNumber. It is held to the bend range, then to
        // pitches 0..127, and last snapped to the scale unless free. With note 120 and a bend
        // range of 12, an offset of 10 becomes 7.
        double clampValue (RollPointer& roll, int noteNumber, double v, bool free)
        {
            const double range = std::max (1, roll.bendRange());
            v = std::clamp (v, -range, range);
            v = std::clamp (v, -(double) noteNumber, 127.0 - noteNumber);
            if (!free && !roll.isEdoMode() && roll.scaleLock().active)
                v = scale::snapPitchOffsetToScale (roll.scaleLock(), noteNumber, v);
            return v;
        }
    } // namespace

    // Expects the notes to be back as they were at the press: a bare note of kind 2 has only its
    // length set, so its start is whatever the sequence holds.
    void stretchEndPointNotes (RollPointer& roll, bool stretch, double deltaBeats, double deltaPitch, bool free)
    {
        const auto& m = roll.gestures().endPointMove;
        auto& seq = roll.sequence();
        seq.beginBatch();
        for (const auto& [id, saved] : m.originals)
        {
            const bool bare = m.bareNotes.count (id) != 0;
            if (!bare && !stretch)
                continue;
            const double s = saved.startBeat, L = saved.lengthBeats, end = s + L;
            double newStart = s, newLength = L;
            if (m.kind == 2)
                newLength = std::max (L + deltaBeats, drag::kMinLength);
            else
            {
                // The end stays put while the start moves: start 2, length 4 and a delta of 1 give
                // start 3, length 3. If the end lies before kMinLength, the clamp's upper bound
                // would fall below its lower one, so the start goes to 0.
                newStart = end < drag::kMinLength ? 0.0 : std::clamp (s + deltaBeats, 0.0, end - drag::kMinLength);
                newLength = end - newStart;
            }
            if (bare)
            {
                if (m.kind == 2)
                    seq.setNoteLength (id, newLength);
                else
                    seq.resizeNote (id, newStart, newLength);
                continue;
            }
            // Point times are fractions of the length, so a new start and length stretch the whole
            // curve: a point at 0.5 stays halfway. Only the end point takes the pitch change.
            NoteData copy = saved;
            copy.startBeat = newStart;
            copy.lengthBeats = newLength;
            if (!copy.pitchPoints.empty())
            {
                auto& p = m.kind == 2 ? copy.pitchPoints.back() : copy.pitchPoints.front();
                p.value = clampValue (roll, copy.noteNumber, p.value + deltaPitch, free);
            }
            seq.replaceNote (id, copy);
        }
        seq.endBatch();
        roll.resync();
    }

    bool endPointMoveDrag (RollPointer& roll, const PointerEvent& e)
    {
        auto& g = roll.gestures();
        const auto& m = g.endPointMove;
        auto& seq = roll.sequence();

        // G1: the time delta, snapped through the pressed point.
        double d = (e.x - g.pressX) / std::max (1.0f, roll.pixelsPerBeat());
        if (const auto it = m.originals.find (m.pressedNoteId); it != m.originals.end() && !e.alt)
        {
            // a is the pressed point's beat at the press. With a = 4.1 and d = 0.8, beat 4.9 snaps
            // to 5 and d becomes 0.9. The pressed point meets the grid; the others move by the
            // same amount and keep their distance from it.
            const double a = it->second.startBeat + it->second.lengthBeats * m.pressedPoint.first;
            d = roll.snapBeat (a + d) - a;
        }
        // G2: the pitch delta in whole steps unless Ctrl.
        double dp = roll.yToPitch (e.y) - roll.yToPitch (g.pressY);
        // With 19 divisions a step is about 0.632 semitones. The movement is rounded, not the
        // value, so a point at 0.3 moved by one semitone aims for 1.3.
        const double step = roll.isEdoMode() ? 12.0 / std::max (1, roll.pitchDivisions()) : 1.0;
        if (!e.ctrl && roll.pitchSnapOn())
            dp = step * std::round (dp / step);

        // G4: back to the press, then the stretch.
        seq.beginBatch();
        // Everything goes back, bare notes included, since what follows counts from the press.
        for (const auto& [id, saved] : m.originals)
            seq.replaceNote (id, saved);
        seq.endBatch();
        roll.resync();
        if (m.kind != 3)
            stretchEndPointNotes (roll, e.shift, d, dp, e.ctrl);

        // After a Shift stretch this part is skipped, as it would write the unstretched curves
        // over the result. A middle point comes here with or without Shift.
        if (!(e.shift && m.kind != 3))
        {
            // G5: the selected points of each note.
            seq.beginBatch();
            for (const auto& [id, saved] : m.originals)
            {
                if (m.bareNotes.count (id) != 0 || saved.pitchPoints.empty())
                    continue;
                const int n = (int) saved.pitchPoints.size();
                std::set<int> chosen;
                for (const auto& [key, at] : m.pointsAtPress)
                    if (key.first == id)
                        chosen.insert (key.second);
                if (chosen.empty())
                    continue;
                const double start0 = saved.startBeat, length0 = saved.lengthBeats, end0 = start0 + length0;
                const bool first = chosen.count (0) != 0, last = chosen.count (n - 1) != 0;
                auto points = saved.pitchPoints;
                for (const int i : chosen)
                    points[(size_t) i].value = clampValue (roll, saved.noteNumber, m.pointsAtPress.at ({id, i}).second + dp, e.ctrl);

                double newStart = start0, newLength = length0;
                const bool moving = std::abs (d) > 0.001;
                // Both are true only for a curve of one point; then the whole note slides and
                // keeps its length.
                if (moving && first && last)
                    newStart = std::max (0.0, start0 + d);
                else if (moving && first)
                {
                    double limit = end0 - drag::kMinLength;
                    for (int i = 0; i < n; ++i)
                        if (chosen.count (i) == 0)
                        {
                            // q is the distance from the first unchosen point to the note's end.
                            // The new length must exceed it by 1/128 beat and keep q within 0.998
                            // of it, so the start cannot reach that point. For a note from 0 to 4
                            // with that point at beat 1, q is 3 and the start stops near 0.992.
                            const double q = end0 - (start0 + saved.pitchPoints[(size_t) i].time * length0);
                            limit = std::min (limit, end0 - std::max (q / 0.998, q + 1.0 / 128.0));
                            break;
                        }
                    newStart = std::min (std::max (0.0, start0 + d), limit);
                    newLength = std::max (drag::kMinLength, end0 - newStart);
                }
                else if (moving && last)
                {
                    double shortest = drag::kMinLength;
                    for (int i = n - 1; i >= 0; --i)
                        if (chosen.count (i) == 0)
                        {
                            // The same limit from the other side: the end stays past the last
                            // unchosen point.
                            const double p = saved.pitchPoints[(size_t) i].time * length0;
                            shortest = std::max (shortest, std::max (p / 0.998, p + 1.0 / 128.0));
                            break;
                        }
                    newLength = std::max (shortest, length0 + d);
                }

                if (moving && (first || last) && !(first && last))
                {
                    for (int i = 0; i < n; ++i)
                    {
                        // The length changed, so every time is worked out anew from its beat:
                        // unchosen points keep their beat, chosen ones move by d. If a note from 0
                        // to 4 now starts at 1, a point at beat 2 goes from 0.5 to about 0.333.
                        const double beat = start0 + saved.pitchPoints[(size_t) i].time * length0 + (chosen.count (i) ? d : 0.0);
                        points[(size_t) i].time = std::clamp ((beat - newStart) / newLength, 0.0, 1.0);
                    }
                    // Limits or clamping may have stopped the edge short of d, so the moved end
                    // point is set exactly on it.
                    if (first)
                        points.front().time = 0.0;
                    if (last)
                        points.back().time = 1.0;
                }
                else if (!(moving && first && last))
                {
                    for (const int i : chosen)
                        points[(size_t) i].time = std::clamp (saved.pitchPoints[(size_t) i].time + d / std::max (1e-9, length0), 0.0, 1.0);
                }
                // Resized before the points are written, because their times already refer to the
                // new length.
                if (newStart != start0 || newLength != length0)
                    seq.resizeNote (id, newStart, newLength);
                seq.setPitchPoints (id, points);
            }
            seq.endBatch();
            roll.resync();
            for (const auto& [id, saved] : m.originals)
                if (!saved.pitchLfos.empty())
                    roll.rebuildNoteLfoPoints (id);
        }

        autoScrollNearEdges (roll, e.x, e.y, false);
        roll.repaintRoll();
        return true;
    }
} // namespace quillotone::drags
