/*
 * Decides what the pointer is over among the LFO handles, lines, panels and buttons, and sets the
 * cursor and status line for it. After the overlay's own hover update, hover runs through the
 * tests in a fixed order and the first hit returns true, so where targets overlap the earlier test
 * wins. A false result means that no target here claimed the move. Tests on the edited LFO depend
 * on one checked pointer and index, and the costly note walks are put off until a test needs them.
 * The status line and the action highlight live in the shared hover state and outlast the move.
 */
#include "pianoroll/mouse/LfoHover.h"

#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/lfo/LfoOverlay.h"
#include "pianoroll/paint/SelectionActionPair.h"
#include "ui/StandardCursors.h"

#include <optional>
#include <utility>

namespace quillotone::lfohover
{
    namespace
    {
        using C = juce::MouseCursor;

        // Returns true in every case, so a test can set the cursor and line and end the hover in
        // one statement. An empty line clears the previous hint.
        bool answer (hoverchain::Target& t, const juce::MouseCursor& cursor, const juce::String& line)
        {
            t.ctx.component.setMouseCursor (cursor);
            t.mouse.hovering.hoverStatusHint = line;
            return true;
        }
        bool answer (hoverchain::Target& t, C::StandardCursorType cursor, const juce::String& line)
        {
            return answer (t, standardCursor (cursor), line);
        }
        // A position the geometry couldn't give counts as a miss; the reach itself still counts as
        // a hit.
        bool near (std::optional<juce::Point<float>> p, juce::Point<float> at, float reach) { return p && p->getDistanceFrom (at) <= reach; }
        // Emptiness is tested on the rectangle before growing: an unset one at 0,0 grown by 3
        // would be 6 by 6 and catch the pointer in the roll's corner.
        bool within (juce::Rectangle<float> r, float grow, juce::Point<float> at) { return hoverchain::holds (r.expanded (grow), at) && !r.isEmpty(); }
    } // namespace

    bool hover (hoverchain::Target& t, const hoverchain::Event& e)
    {
        t.pointer.lfoHover (PointerEvent::from (e.e)); // the overlay's own highlights
        auto& o = t.roll.getNotePass().lfo;
        auto& roll = t.pointer;
        const auto at = e.p;
        const float x = at.x, y = at.y;
        const auto move = t.roll.getCursors().fourWayMove().cursor;
        // The note tests walk every note: asked only where a handle makes them matter.
        std::optional<bool> overNoteSeen, onPitchPointSeen;
        // The optional tells "not asked yet" from "no", so the walk runs at most once per move
        // however many tests use it.
        const auto overNote = [&] {
            if (!overNoteSeen)
                overNoteSeen = roll.findNoteIdAt (x, y, false) >= 0;
            return *overNoteSeen;
        };
        const auto onPitchPoint = [&] {
            if (!onPitchPointSeen)
                onPitchPointSeen = roll.hitTestPitchPoint (x, y).first >= 0;
            return *onPitchPointSeen;
        };

        // A bracket over a point range: a drag up from it adds an LFO there.
        if (o.hoveredRangeButton >= 0 && !overNote())
            return answer (t, C::UpDownResizeCursor, "LFO  |  Drag up: add modulation (sine)  -  release tiny to cancel");
        if (roll.hitTestSmartCopyBadge (x, y) >= 0)
            return answer (t, C::PointingHandCursor, "Smart copy link  |  Click: unlink");

        const LfoGeometry geo {t.ctx.view, o, t.ctx.state.defaultLineWidthFraction, &o.speedPanel};
        const int editedId = t.ctx.state.selectedLfoNote, editedIndex = t.ctx.state.selectedLfoIndex;
        const NoteData* edited = roll.findLocal (editedId);
        // The selected index may no longer fit the note's LFO list. Dropping the note here is what
        // lets every later pitchLfos[editedIndex] go unchecked, as long as it stays behind a test
        // for edited.
        if (edited != nullptr && (editedIndex < 0 || editedIndex >= (int) edited->pitchLfos.size()))
            edited = nullptr;
        // Handles show only on the edited LFO, the current and selected notes' LFOs and a hovered
        // or segment-selected one: with none of those the walks over every note are skipped.
        const auto& sel = t.ctx.state.selection;
        const bool handlesMayShow = editedId >= 0 || sel.primaryNoteId >= 0 || !sel.noteIds.empty();
        const bool linesMayShow = editedId >= 0 || o.hoveredLfoNote >= 0 || !t.mouse.selectedSegments.empty();
        // The pair -1, -1 stands for no hit, the same as when the walk is skipped.
        const auto speedHandle = handlesMayShow ? roll.hitTestLfoSpeedHandle (x, y) : std::make_pair (-1, -1);

        if (edited != nullptr)
        {
            const auto& l = edited->pitchLfos[(size_t) editedIndex];
            const int count = (int) l.depthPoints.size();
            // What a press grabs to move: a pitch point, a depth point or one of its inner handles.
            bool grabs = onPitchPoint();
            for (int k = 0; k < count && !grabs; ++k)
            {
                grabs = near (geo.depthPointPosition (*edited, editedIndex, k), at, 12.0f);
                // The first point's left handle and the last point's right handle are left out:
                // with three points, point 0 offers only its right one, point 1 both and point 2
                // only its left.
                if (l.depthPoints[(size_t) k].hasHandles())
                    grabs = grabs || (k > 0 && near (geo.depthHandlePosition (*edited, editedIndex, k, -1), at, 9.0f))
                            || (k + 1 < count && near (geo.depthHandlePosition (*edited, editedIndex, k, 1), at, 9.0f));
            }
            // Comes before the locks, chips and edges, so a point lying under one of them still
            // shows the move cursor. The empty line removes any older hint.
            if (grabs)
                return answer (t, move, {});
            if (within (o.leftLock, 3.0f, at))
                return answer (t, C::PointingHandCursor,
                               "Speed lock: START  |  Locked: the wave leaves the start cleanly  |  Both locked: keep the cycle count");
            if (within (o.rightLock, 3.0f, at))
                return answer (t, C::PointingHandCursor,
                               "Speed lock: END  |  Locked: the wave arrives cleanly at the end  |  Both locked: keep the cycle count");
            if (within (o.upDownChip, 3.0f, at))
                return answer (t, C::PointingHandCursor, "LFO phase  |  Click: flip the waveform vertically");
            if (within (o.shapeChip, 3.0f, at))
                return answer (t, C::PointingHandCursor, "LFO shape  |  Click: advanced settings");
            if (within (o.startEdge, 3.0f, at) || within (o.endEdge, 3.0f, at))
                return answer (t, C::LeftRightResizeCursor, "LFO bound  |  Drag: move start/end point in time");
            // While an LFO is being edited, a speed handle wins even over a note or pitch point;
            // without one, the test below lets those go first.
            if (speedHandle.first >= 0)
                return answer (t, C::LeftRightResizeCursor, "LFO Speed  |  Drag: cycles (Alt = free)  -  Dbl-click: window");
        }
        if (speedHandle.first >= 0 && !onPitchPoint() && !overNote())
            return answer (t, C::LeftRightResizeCursor, "LFO Speed  |  Drag: cycles (Alt = free)  -  Tap: edit on note  -  Dbl-click: window");

        // The edited LFO's speed panel: its points, else a click adds one.
        if (edited != nullptr && !o.speedPanel.isEmpty() && hoverchain::holds (o.speedPanel.expanded (0.0f, 3.0f), at))
        {
            const auto& panel = o.speedPanel;
            for (const auto& p : edited->pitchLfos[(size_t) editedIndex].speedPoints)
            {
                // Time runs 0 to 1 across the panel and value upwards, against screen y: with the
                // bottom at 140 and a height of 40, value 0.25 lies at y 130. The clamp keeps
                // points with values outside 0 to 1 on the panel's edge, where they can be
                // reached.
                const juce::Point<float> pos (panel.getX() + (float) p.time * panel.getWidth(),
                                              panel.getBottom() - (float) std::clamp (p.value, 0.0, 1.0) * panel.getHeight());
                if (pos.getDistanceFrom (at) <= 12.0f)
                    return answer (t, C::PointingHandCursor, "Speed point  |  Drag: move (Alt = no snap)  -  RClick: delete");
            }
            return answer (t, C::PointingHandCursor, "LFO Speed  |  Click: add point (Alt = no snap)  -  Dbl-click: window");
        }

        // A depth line: its drag sets the depth (sideways the rate); with Alt on the edited LFO a
        // click adds an envelope point.
        const bool depthDrag = o.draggedNote >= 0 && o.draggedPart == 0;
        // A depth drag passing over a note keeps its resize cursor, and the status line stays as
        // it was.
        if (depthDrag && (onPitchPoint() || overNote()))
        {
            t.ctx.component.setMouseCursor (standardCursor (C::UpDownResizeCursor));
            return true;
        }
        const auto depthLine = linesMayShow ? roll.hitTestLfoLine (x, y) : std::make_pair (-1, -1);
        if (depthLine.first >= 0 || depthDrag)
        {
            // Alt means adding a point only on the edited LFO's own line and not during a drag; on
            // any other line the depth text is shown.
            if (e.e.mods.isAltDown() && !depthDrag && edited != nullptr && depthLine == std::make_pair (editedId, editedIndex))
                return answer (t, C::PointingHandCursor, "LFO envelope  |  Alt+Click: add point with handles");
            return answer (t, C::UpDownResizeCursor, "LFO Depth  |  Drag up/down: depth  -  sideways: rate (Alt = free)");
        }

        // The selection's LFO and Chop pair, where a frame recorded it.
        using namespace selectionactions;
        const auto pair = buttonRects (t.ctx.zones);
        const int action = hoverchain::holds (pair[lfoButton], at) ? lfoButton : hoverchain::holds (pair[chopButton], at) ? chopButton : -1;
        // Stores the new button and compares it with the old, so the whole roll is repainted only
        // on a change: -1 to 0 repaints, staying on 0 doesn't. Storing -1 as well takes the
        // highlight off once the pointer is beside the pair.
        if (std::exchange (t.mouse.hovering.selectionActionHover, action) != action)
            hoverchain::repaint (t);
        if (action >= 0)
            return answer (t, C::PointingHandCursor, action == lfoButton ? "LFO  |  Add an LFO to this selection" : "Chop  |  Slice this selection");

        if (edited == nullptr)
            return false;
        // The edited LFO's envelope: its points and, on an LFO wider than a pixel, their handles.
        const auto& l = edited->pitchLfos[(size_t) editedIndex];
        const auto span = geo.spanAnchor (*edited, editedIndex);
        // A missing span counts as narrow, and then no handles are tested.
        const bool wide = span && span->x1 - span->x0 > 1.0f;
        for (int k = 0; k < (int) l.depthPoints.size(); ++k)
        {
            bool on = near (geo.depthPointPosition (*edited, editedIndex, k), at, 11.0f);
            // Unlike the grab test above, this also asks for the outer handles of the first and
            // last points.
            if (wide && l.depthPoints[(size_t) k].hasHandles())
                on = on || near (geo.depthHandlePosition (*edited, editedIndex, k, -1), at, 8.0f)
                     || near (geo.depthHandlePosition (*edited, editedIndex, k, 1), at, 8.0f);
            if (on)
                return answer (t, C::PointingHandCursor, "Drag to shape  |  Alt: detach pair  -  Right: reset");
        }
        auto& line = t.mouse.hovering.hoverStatusHint;
        // Only a fallback: a line that is already there is kept, and the false result leaves the
        // cursor and the move to others.
        if (line.isEmpty())
            line = "LFO envelope edit  |  Drag: height  -  Dbl-click: add  -  Mid/Alt: bezier  -  Click away: done";
        return false;
    }
} // namespace quillotone::lfohover
