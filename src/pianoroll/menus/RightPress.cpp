#include "pianoroll/menus/RightPress.h"
#include "pianoroll/menus/PointDeletion.h"

#include "pianoroll/menus/ExpressionLanes.h"
#include "settings/AppSettings.h"

#include <algorithm>
#include <cmath>

namespace quillotone::rightpress
{
    void removeLanePoint (NoteSequence& s, int layer, int noteId, int index)
    {
        if (layer == lanes::pressure)
            s.deletePressurePoint (noteId, index);
        else if (layer == lanes::slide)
            s.deleteSlidePoint (noteId, index);
        else
            s.deletePanPoint (noteId, index);
    }

    lanes::Geometry laneGeometry (RollPointer& r)
    {
        return {[&r] (double b) { return r.beatToX (b); }, [&r] (double p) { return r.pitchToY (p); }, r.pixelsPerBeat(), r.rowHeight()};
    }

    namespace
    {

        void armErase (RollPointer& r)
        {
            auto& g = r.gestures();
            g.rightEraseArmed = true;
            g.rightEraseActive = false;
            r.setPointerCursor (juce::MouseCursor::CrosshairCursor); // the roll's erase cursor
        }

        void clearPoints (RollPointer& r)
        {
            r.selectedPoints().clear();
            r.selectedSegments().clear();
        }

        void disarmNoteClick (RollPointer& r)
        {
            auto& rec = r.gestures().right;
            rec.noteClick = {};
            r.gestures().later.rightPressPending = false;
        }

        // Step 3 and 10: a pitch point under the press is selected and a click or a hold armed.
        bool armPoint (RollPointer& r, const PointerEvent& e, int noteId, int index)
        {
            auto& rec = r.gestures().right;
            if (AppSettings::instance().rightClickPointsMode != 1)
            {
                if (r.selectedPoints().count ({noteId, index}) == 0)
                {
                    clearPoints (r);
                    r.selectedPoints().insert ({noteId, index});
                }
                r.setCurrentNoteId (noteId);
                rec.pointClick = {true, noteId, index, e.x, e.y, (std::int64_t) r.monotonicMs()};
            }
            else
                rec.pointHold = {true, noteId, index, e.x, e.y, (std::int64_t) r.monotonicMs()};
            r.repaintRoll();
            return true;
        }

        bool removeNote (RollPointer& r, int id)
        {
            if (r.findLocal (id) == nullptr)
                return false;
            r.sequence().pushUndoState();
            r.startDeleteFxForNote (id);
            r.sequence().removeNote (id);
            if (r.currentNoteId() == id)
                r.setCurrentNoteId (-1);
            r.selectedNoteIds().erase (id);
            r.resync();
            return true;
        }

        void deleteLanePoint (RollPointer& r, int layer, int noteId, int index)
        {
            r.sequence().pushUndoState();
            removeLanePoint (r.sequence(), layer, noteId, index);
            r.resync();
        }

        // The pitch LFO under a press: the selected one's start or end edge, else the LFO whose
        // span holds the press on an LFO-carrying part of a curve. (-1, -1) when none.
        std::pair<int, int> pitchLfoUnder (RollPointer& r, const PointerEvent& e)
        {
            if (const auto edge = r.hitTestLfoRangeHandle (e.x, e.y); edge.first >= 0 && edge.second >= 0)
                return edge;
            const int id = r.hitTestLfoCurve (e.x, e.y).first;
            const auto* n = id >= 0 ? r.findLocal (id) : nullptr;
            if (n == nullptr || n->lengthBeats <= 0.0)
                return {-1, -1};
            const double t = (r.xToBeat (e.x) - n->startBeat) / n->lengthBeats;
            for (int i = 0; i < (int) n->pitchLfos.size(); ++i)
                if (const auto& l = n->pitchLfos[(size_t) i]; t >= l.startTime - 1e-6 && t <= l.endTime + 1e-6)
                    return {id, i};
            return {-1, -1};
        }
    } // namespace

    int laneEraseFlag (int layer) noexcept
    {
        // (erase, drag) pairs for slide, pan and pressure.
        return layer == lanes::slide ? 0 : layer == lanes::pan ? 2 : 4;
    }

    juce::Rectangle<float> selectionBox (RollPointer& r)
    {
        bool any = false;
        double first = 0, last = 0, low = 0, high = 0;
        for (const auto& n : r.notes())
        {
            if (!r.isNoteSelected (n.id))
                continue;
            const double p = n.exactPitch();
            first = any ? std::min (first, n.startBeat) : n.startBeat;
            last = any ? std::max (last, n.endBeat()) : n.endBeat();
            low = any ? std::min (low, p) : p;
            high = any ? std::max (high, p) : p;
            any = true;
        }
        if (!any)
            return {};
        const float top = r.pitchToY (std::ceil (high)), bottom = r.pitchToY (std::floor (low)) + r.rowHeight();
        return juce::Rectangle<float>::leftTopRightBottom (r.beatToX (first), top, r.beatToX (last), bottom);
    }

    bool press (RollPointer& r, const PointerEvent& e)
    {
        auto& g = r.gestures();
        auto& rec = g.right;
        rec.clearPending();
        rec.clearedSelection = false; // set again below when this press clears one
        g.later.rightPressPending = g.later.rightHoldArmed = false;

        // 1. A brush stroke owns the pointer.
        if (g.brushActive || g.later.brushStrokeActive)
            return true;
        // A point of the LFO dialog's range: the right button deletes it from the dialog's copy.
        if (r.lfoDialogPointPress (e))
            return true;

        // 2. The Stamp tool erases with the right button, except on its palette, where a press
        // never reaches the notes below it (a pattern card opens its menu).
        if (r.tool() == RollTool::stamp && r.buttonBounds (RollButton::stampPanel).contains (e.x, e.y))
            return r.stampPanelMenuPress (e), true;
        if (r.tool() == RollTool::stamp)
        {
            if (const int id = r.findNoteIdAt (e.x, e.y, false); id >= 0)
                removeNote (r, id);
            armErase (r);
            rec.stampErase = true;
            r.repaintRoll();
            return true;
        }

        // 3. The Point tool on a pitch point.
        if (r.tool() == RollTool::point)
            if (const auto [id, index] = r.hitTestPitchPoint (e.x, e.y); id >= 0 && index >= 0)
                return armPoint (r, e, id, index);

        // A pitch LFO under the press opens its menu (Edit, Bake, Delete), as the lanes' LFOs do.
        if (const auto [lfoNote, lfoIndex] = pitchLfoUnder (r, e); lfoIndex >= 0)
        {
            r.showPitchLfoMenu (lfoNote, lfoIndex, {e.x, e.y});
            return true;
        }

        // 4. The note under the press, or the note of an LFO-carrying curve there.
        int noteId = r.findNoteIdAt (e.x, e.y, false);
        if (noteId < 0)
            noteId = r.hitTestLfoCurve (e.x, e.y).first;

        // 5. A ghosted note gets its own menu.
        if (noteId < 0)
            if (const int ghost = r.findNoteIdAt (e.x, e.y, true); ghost >= 0)
                if (const auto* n = r.findLocal (ghost); n != nullptr && n->ghosted)
                {
                    r.showGhostNoteMenu (ghost);
                    return true;
                }

        auto& selection = r.selectedNoteIds();
        // 6. Empty grid with a selection: the selection goes and a right-drag erase starts.
        if (noteId < 0 && !selection.empty())
        {
            // Inside a selection of two or more the menu opens for the selection (step 7) instead.
            if (selection.size() < 2 || !selectionBox (r).contains (e.x, e.y))
            {
                rec.clearedSelection = true;
                selection.clear();
                r.setCurrentNoteId (-1);
                clearPoints (r);
                disarmNoteClick (r);
                armErase (r);
                r.repaintRoll();
                return true;
            }
        }

        // 7. Inside a selection of two or more notes: the selection context menu.
        if (selection.size() >= 2)
        {
            int menuNote = -1;
            if (noteId >= 0 && selection.count (noteId) != 0)
                menuNote = noteId;
            else if (selectionBox (r).contains (e.x, e.y))
                menuNote = *selection.begin();
            if (menuNote >= 0)
            {
                r.showNoteMenu (menuNote);
                return true;
            }
        }

        // 8. The expression layer drawn on the notes: a right press removes a point (never the first)
        // and arms the lane's right-drag.
        if (const int layer = r.curveLayer(); layer >= lanes::pan && layer <= lanes::slide)
        {
            const auto [id, index] = lanes::hitTestLanePoint (r.notes(), laneGeometry (r), layer, e.x, e.y);
            const bool removed = id >= 0 && index > 0;
            if (removed)
                deleteLanePoint (r, layer, id, index);
            const int flag = laneEraseFlag (layer);
            g.later.notePointStates[flag] = true;
            g.later.notePointStates[flag + 1] = false;
            g.undoPending = !removed; // the stroke's first removal records its step, unless this one did
            r.repaintRoll();
            return true;
        }

        // 9. The Cut tool: every selection goes.
        const auto tool = r.tool();
        if (tool == RollTool::cut || tool == RollTool::camera)
        {
            r.setCurrentNoteId (-1);
            selection.clear();
            clearPoints (r);
            r.repaintRoll();
            return true;
        }

        // 10. Pencil, Point, Highlight, Brush and Perform.
        auto point = r.curveLayer() != 0 ? std::pair<int, int> {-1, -1} : r.hitTestPitchPoint (e.x, e.y);
        if (point.first >= 0 && point.second >= 0)
            return armPoint (r, e, point.first, point.second);
        if (noteId < 0)
        {
            const bool nothingSelected = r.currentNoteId() < 0 && selection.empty() && r.selectedPoints().empty() && r.selectedSegments().empty();
            if (!nothingSelected)
                rec.clearedSelection = true;
            else
                rec.canvas = {true, -1, -1, e.x, e.y, (std::int64_t) r.monotonicMs()};
            r.setCurrentNoteId (-1);
            selection.clear();
            clearPoints (r);
            disarmNoteClick (r);
            armErase (r);
            r.repaintRoll();
            return true;
        }
        if (selection.count (noteId) == 0)
        {
            selection.clear();
            selection.insert (noteId);
            r.setCurrentNoteId (noteId);
        }
        if (AppSettings::instance().rightClickMode != 1)
        {
            rec.noteClick = {true, noteId, -1, e.x, e.y, (std::int64_t) r.monotonicMs()};
            g.later.rightPressPending = true;
        }
        else
        {
            rec.noteHold = {true, noteId, -1, e.x, e.y, (std::int64_t) r.monotonicMs()};
            g.later.rightHoldArmed = true;
        }
        r.repaintRoll();
        return true;
    }

    bool release (RollPointer& r, const PointerEvent&, bool click)
    {
        auto& g = r.gestures();
        auto& rec = g.right;
        const auto hold = rec.noteHold, pending = rec.noteClick, pointHold = rec.pointHold, pointClick = rec.pointClick;
        const auto canvas = rec.canvas;
        const bool erased = g.rightEraseActive;
        const bool lane = std::any_of (std::begin (g.later.notePointStates), std::end (g.later.notePointStates), [] (bool b) { return b; });
        rec.clearPending();
        g.later.rightPressPending = g.later.rightHoldArmed = false;
        if (g.rightEraseArmed || g.rightEraseActive || rec.stampErase || lane)
        {
            g.rightEraseArmed = g.rightEraseActive = false;
            rec.stampErase = false;
            std::fill (std::begin (g.later.notePointStates), std::end (g.later.notePointStates), false);
            // A right click on empty grid that erased nothing opens the canvas menu (after a hold in
            // the mode where a quick right click erases).
            const bool held = (std::int64_t) r.monotonicMs() - canvas.timeMs >= holdMs;
            if (canvas.active && click && !erased && (AppSettings::instance().rightClickMode != 1 || held))
                r.showCanvasMenu();
            return true;
        }
        if (hold.active)
        {
            if (click && (std::int64_t) r.monotonicMs() - hold.timeMs < holdMs)
            {
                // The quick right click of this mode deletes the note.
                removeNote (r, hold.noteId);
                r.repaintRoll();
            }
            else if (click && r.findLocal (hold.noteId) != nullptr)
                r.showNoteMenu (hold.noteId);
            return true;
        }
        if (pending.active)
        {
            if (click && r.findLocal (pending.noteId) != nullptr)
                r.showNoteMenu (pending.noteId);
            return true;
        }
        // A right click on a pitch point: in the quick-delete mode a release before the hold's time
        // deletes it (a held press opened the menu from the tick); otherwise the release opens the menu.
        if (pointHold.active)
        {
            if (click && (std::int64_t) r.monotonicMs() - pointHold.timeMs < holdMs)
                pointdelete::deletePitchPoints (r, pointHold.noteId, pointHold.pointIndex);
            return true;
        }
        if (pointClick.active)
        {
            if (click && r.findLocal (pointClick.noteId) != nullptr)
                r.showPitchPointMenu (pointClick.noteId, pointClick.pointIndex, pointClick.x, pointClick.y);
            return true;
        }
        return false;
    }

    bool lanePressApplies (RollPointer& r, const PointerEvent& e)
    {
        const int layer = r.curveLayer();
        return layer >= lanes::pan && layer <= lanes::slide && r.tool() == RollTool::pencil && !e.right && !e.middle;
    }

    bool lanePointUnder (RollPointer& r, const PointerEvent& e)
    {
        return lanePressApplies (r, e) && lanes::hitTestLanePoint (r.notes(), laneGeometry (r), r.curveLayer(), e.x, e.y).first >= 0;
    }

    bool lanePress (RollPointer& r, const PointerEvent& e)
    {
        const int layer = r.curveLayer();
        const auto geometry = laneGeometry (r);
        auto& s = r.sequence();
        auto& selection = r.selectedNoteIds();
        auto makeCurrent = [&] (int id)
        {
            r.setCurrentNoteId (id);
            selection.insert (id);
            r.repaintRoll();
            return true;
        };
        auto startDrag = [&] (int noteId, int index)
        {
            auto& g = r.gestures();
            g.later.notePointStates[laneEraseFlag (layer) + 1] = true;
            g.right.pointClick = {false, noteId, index, e.x, e.y, (std::int64_t) r.monotonicMs()};
            r.setPointerCursor (juce::MouseCursor::PointingHandCursor);
        };

        // 1. A point of the layer.
        if (const auto [id, index] = lanes::hitTestLanePoint (r.notes(), geometry, layer, e.x, e.y); id >= 0)
        {
            if (id != r.currentNoteId())
                return makeCurrent (id);
            const auto* n = r.findLocal (id);
            const auto* points = n != nullptr ? lanes::lanePoints (*n, layer) : nullptr;
            if (e.clicks >= 2 && index > 0 && points != nullptr && points->size() > 2)
            {
                deleteLanePoint (r, layer, id, index);
                r.repaintRoll();
                return true;
            }
            s.pushUndoState();
            startDrag (id, index);
            if (n != nullptr)
            {
                r.audition().startNote (n->noteNumber, 0.0, 2, n->velocity);
                if (points != nullptr && index < (int) points->size())
                    r.audition().sendPreviewExpressionAt (*n, (*points)[(size_t) index].time);
            }
            r.repaintRoll();
            return true;
        }

        // 2. A note body, single click, no Shift: it becomes current.
        if (const int id = r.findNoteIdAt (e.x, e.y, true); id >= 0 && e.clicks == 1 && !e.shift)
            return makeCurrent (id);

        // 3 to 5. The band of a note: on the current note a point is added.
        if (const int id = lanes::findBandNote (r.notes(), geometry, e.x, e.y); id >= 0)
        {
            if (id != r.currentNoteId())
                return makeCurrent (id);
            const auto* n = r.findLocal (id);
            const float x0 = r.beatToX (n->startBeat), w = std::max (1e-6f, r.pixelsPerBeat() * (float) n->lengthBeats);
            double t = juce::jlimit (0.0, 1.0, (double) ((e.x - x0) / w));
            if (!e.alt && n->lengthBeats > 0.0)
                t = juce::jlimit (0.0, 1.0, (r.snapBeat (n->startBeat + t * n->lengthBeats) - n->startBeat) / n->lengthBeats);
            const double value = lanes::valueFromOffset (e.y - lanes::bandBaseY (*n, geometry), r.rowHeight());
            s.pushUndoState();
            if (layer == lanes::pressure)
                s.addPressurePoint (id, t, value);
            else if (layer == lanes::slide)
                s.addSlidePoint (id, t, value);
            else
                s.addPanPoint (id, t, value);
            r.resync();
            if (const auto* after = r.findLocal (id))
                if (const auto* points = lanes::lanePoints (*after, layer))
                    for (int i = 0; i < (int) points->size(); ++i)
                        if (std::abs ((*points)[(size_t) i].time - t) <= 0.002)
                        {
                            startDrag (id, i);
                            break;
                        }
            r.repaintRoll();
            return true;
        }

        // 6. Nothing of the layer here: notes are placed on the pitch layer.
        r.showToast ("Switch to Pitch mode to place notes", "Press Alt+1 or click the Pitch lane button");
        return true;
    }
    bool openHeldPressMenus (RollPointer& r)
    {
        auto& g = r.gestures();
        auto& rec = g.right;
        const auto now = (std::int64_t) r.monotonicMs();
        bool opened = false;
        if (rec.noteHold.active && rec.noteHold.noteId >= 0 && now - rec.noteHold.timeMs >= holdMs)
        {
            const auto held = rec.noteHold;
            rec.noteMenuRequest = {true, held.noteId, held.x, held.y};
            rec.noteHold = {};
            g.later.rightHoldArmed = false;
            if (r.findLocal (held.noteId) != nullptr)
                r.showNoteMenu (held.noteId);
            rec.noteMenuRequest = {};
            opened = true;
        }
        for (auto* pending : {&rec.pointHold, &rec.pointClick})
            if (pending->active && pending->noteId >= 0 && now - pending->timeMs >= holdMs)
            {
                const auto held = *pending;
                *pending = {};
                r.showPitchPointMenu (held.noteId, held.pointIndex, held.x, held.y);
                opened = true;
            }
        return opened;
    }
} // namespace quillotone::rightpress
