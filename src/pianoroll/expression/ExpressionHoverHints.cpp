/*
 * Picks the cursor, the hint line and, for the toggles, the hint card for a pointer move over the
 * expression panel. hover() is the entry: it tests the rectangles held in the note pass's
 * expression state from the top edge down to the lane body, and the first match ends the search.
 * The closed panel answers for the mode pills alone. Over the lane body, laneBody() first writes a
 * general line built by laneBodyLine(), then replaces it when a handle, a point or a segment lies
 * under the pointer. Results go into t.mouse.hint and the component's cursor; a false return means
 * that nothing here claimed the move.
 */
#include "pianoroll/expression/ExpressionHoverHints.h"

#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/expression/ExpressionLayout.h"
#include "pianoroll/expression/ExpressionPresses.h"
#include "pianoroll/mouse/RollPointerAdapter.h"
#include "pianoroll/paint/HeaderTipPaint.h"
#include "pianoroll/paint/ModePills.h"
#include "ui/StandardCursors.h"

#include <array>
#include <cmath>

namespace quillotone::expressionhover
{
    using hoverchain::holds;
    using C = juce::MouseCursor;

    // The index follows the order of the toggles and states arrays in hover(). For the first three
    // toggles the texts depend on the state, so toggleCard (1, true) offers to unlock and
    // toggleCard (1, false) to lock. The default branch takes 3 and every other number, and
    // ignores `on`.
    Card toggleCard (int toggle, bool on)
    {
        switch (toggle)
        {
            case 0:
                return {"Snap expression points to beat grid", "Snap", "Expression points land on the beat grid as you draw and drag them.",
                        on ? "TIP: Click to draw freely, off the grid." : "TIP: Click to snap points to the grid."};
            case 1:
                return {on ? "Locked: CC points move with notes  |  Click to unlock" : "Lock CC points to move with notes when dragged",
                        "Lock to notes", "CC points travel with their notes when the notes move. Unlocked, the automation stays put in time.",
                        on ? "TIP: Click to unlock." : "TIP: Click to lock."};
            case 2:
                return {on ? "Recording armed  |  Press Record on transport + Play to capture  |  Click to disarm"
                           : "Arm recording for this lane  |  Also enable Record on transport bar to capture",
                        "Record arm",
                        "Arms this lane for recording. With it armed, press Record on the transport and Play to capture incoming expression here.",
                        on ? "TIP: Click to disarm." : "TIP: Only armed lanes are written to."};
            default:
                return {"Simplify  |  Reduce automation points while preserving shape  |  Ctrl+Q", "Simplify",
                        "Thins out the automation points in this lane while keeping its shape, so the curve is easier to edit.",
                        "TIP: Ctrl+Q does the same."};
        }
    }

    // The cases run from the most to the least restrictive, and the first that fits wins: with 3
    // points and 2 notes selected the line reads "3 pts selected" and the notes go unmentioned.
    // The velocity lane returns before the current note is looked at, so its line is the same with
    // or without one.
    juce::String laneBodyLine (int lane, const juce::String& automationLabel, bool currentNote, int selectedLanePoints,
                               int selectedNotes)
    {
        if (lane == 0)
            return "Velocity  |  Click/Drag: Set velocity  |  Ctrl+A: Select all";
        // The automation label is used only for a lane outside 1 to 3 and only when it isn't
        // empty; an empty label falls back to the Pan name.
        const juce::String name = lane == 1   ? juce::String ("Pressure / Z (Aftertouch)")
                                  : lane == 2 ? juce::String ("Slide / Y (CC74)")
                                  : lane == 3 || automationLabel.isEmpty() ? juce::String ("Pan / X (CC10)")
                                              : automationLabel;
        if (!currentNote)
            return name + "  |  Select a note to edit expression";
        if (selectedLanePoints >= 2)
            return name + "  |  " + juce::String (selectedLanePoints)
                   + " pts selected  |  RClick: Add LFO  |  Del: Delete  |  Ctrl+C: Copy  |  Drag: Move";
        if (selectedNotes >= 2)
            return name + "  |  " + juce::String (selectedNotes)
                   + " notes selected  |  Click + drag: paint the point onto ALL of them (one Undo)  |  Select one note to edit it alone";
        return name + "  |  Click: Add point  |  Drag point: Move  |  Ctrl+Click: Select multi  |  RClick: Add LFO (2+ pts)  |  Ruler: Time select";
    }

    namespace
    {
        // Null marks a kind without a line. hover() skips such a pill, so a new kind stays silent
        // until it gets a case here.
        const char* pillLine (int kind)
        {
            switch (kind)
            {
                case modepills::tuning: return "Pitch Division  |  Click to open Tuning Snap (EDO, tunings, reference)";
                case modepills::timeDivision: return "Grid  |  Click to pick the snap division (straight, triplet, dotted)";
                case modepills::timeSnap: return "Time Snap  |  Click to toggle snapping options";
                case modepills::pitchSnap: return "Pitch Snap  |  Click to toggle snapping options";
                case modepills::tuningName: return "Tuning  |  Click: tuning settings";
                case modepills::scaleLock: return "Scale Lock  |  Click: key & scale settings";
                case modepills::points: return "Points  |  Click: show or hide the pitch point dots";
                default: return nullptr;
            }
        }

        void answer (hoverchain::Target& t, const juce::String& line, C::StandardCursorType c = C::PointingHandCursor)
        {
            t.ctx.component.setMouseCursor (standardCursor (c));
            t.mouse.hint = line;
            hoverchain::repaint (t);
        }

        // Indexed with the same i as x.laneTabRects in hover(), so both must keep the same order
        // and length.
        const std::array<const char*, 4> laneTabLines {
            "Velocity  |  Note strike intensity (MIDI velocity 0-127)",
            "Pressure / MPE Z  |  Aftertouch per note (channel pressure or MPE Z-axis)",
            "Slide / MPE Y  |  Timbre control per note (CC74 or MPE Y-axis)",
            "Pan / MPE X  |  Left-right stereo position (CC10 or MPE X-axis)"};
    } // namespace

    namespace
    {
        const char* const handleLine = "Drag: mirrored handle  |  Alt+Drag: independent handle  |  Alt+Click: remove it";
        const char* const pointLine = "Drag to move  |  Alt+Click: bezier handles  |  RClick: menu";

        // Does the same as answer() for a ready-made cursor, such as the four-way move cursor, and
        // returns true so that laneBody() can answer and leave in one statement.
        bool say (hoverchain::Target& t, const juce::MouseCursor& cursor, const juce::String& line)
        {
            t.ctx.component.setMouseCursor (cursor);
            t.mouse.hint = line;
            hoverchain::repaint (t);
            return true;
        }

        // The lane's line, then what a press there would take: a selected point's handle, a point
        // or a segment; the Pencil elsewhere.
        bool laneBody (hoverchain::Target& t, const hoverchain::Event& e)
        {
            const auto& x = t.roll.getNotePass().expression;
            const auto& st = t.ctx.state;
            const auto& view = t.ctx.view;
            const int current = st.selection.primaryNoteId;
            // Stays null on the velocity and note lanes, and also when no lane in the model
            // carries the shown id. Everything below that concerns automation depends on this
            // pointer.
            const CCAutomationLane* cc = nullptr;
            if (x.lane == expression::automation)
                for (const auto& lane : t.ctx.model.localCcLanes)
                    if (lane.id == x.ccLaneId)
                        cc = &lane;
            // A point selection belongs to one automation lane. If it was made in another lane it
            // counts as 0 here, and its handles aren't offered.
            const bool ccSelection = cc != nullptr && x.ccPointSelectionLaneId == cc->id;
            const int selectedPoints = x.lane == expression::automation ? (ccSelection ? (int) x.ccPointSelection.size() : 0)
                                                                        : (int) x.lanePointSelection.size();
            t.mouse.hint = laneBodyLine (x.lane, cc != nullptr ? expression::automationTabLabel (*cc) : juce::String(), current >= 0,
                                         selectedPoints, (int) st.selection.noteIds.size());
            const auto move = t.roll.getCursors().fourWayMove().cursor, hand = standardCursor (C::PointingHandCursor);
            if (cc != nullptr)
            {
                // Handles are tested before the curve, so where a handle lies close to a point or
                // segment the handle's line wins. Only handles of selected points are asked for.
                if (ccSelection && expression::ccLaneHandleNear (view, *cc, x.ccPointSelection, x.laneRect, e.p))
                    return say (t, hand, handleLine);
                switch (expression::ccLaneCurveSpot (view, *cc, x.laneRect, e.p))
                {
                    case expression::CurveSpot::point: return say (t, move, pointLine);
                    case expression::CurveSpot::segment:
                        return say (t, move, "Segment  |  Alt+Drag: Bend curve  |  Alt+Click: clear its handles  |  RClick: Add LFO  |  Click: Add point");
                    case expression::CurveSpot::none: break;
                }
            }
            if (x.lane >= expression::pressure && x.lane <= expression::pan)
            {
                const auto* cur = t.pointer.findLocal (current);
                // The selected indices refer to the points of one note, so they are used only when
                // that note is the current one. On another note the same indices would pick
                // unrelated points.
                if (cur != nullptr && x.lanePointSelectionNoteId == current
                    && expression::noteLaneHandleNear (view, *cur, x.lane, x.lanePointSelection, x.laneRect, e.p))
                    return say (t, hand, handleLine);
                // The current note's curve first, then every other note's.
                const auto curveOf = [&] (const NoteData& n) {
                    // Returns true only after it has set the cursor and hint; `none` leaves both
                    // alone so that the next note can be tried.
                    switch (expression::noteLaneCurveSpot (view, n, x.lane, x.laneRect, e.p))
                    {
                        case expression::CurveSpot::point: return say (t, move, pointLine);
                        case expression::CurveSpot::segment:
                            return say (t, move, "Segment  |  Alt+Drag: Bend curve  |  Alt+Click: clear its handles  |  Click: Add point");
                        case expression::CurveSpot::none: break;
                    }
                    return false;
                };
                if (cur != nullptr && curveOf (*cur))
                    return true;
                // The current note has already been tried, so it is left out here. Among the
                // others the first hit in list order answers.
                for (const auto& n : t.ctx.model.localNotes)
                    if (n.id != current && curveOf (n))
                        return true;
            }
            // Passes the hint back to itself: the general line written at the top stays, and only
            // the cursor changes and a repaint follows.
            return say (t, t.roll.getCursors().cursorForTool (0), t.mouse.hint);
        }
    } // namespace

    bool hover (hoverchain::Target& t, const hoverchain::Event& e)
    {
        const auto& x = t.roll.getNotePass().expression;
        const auto& st = t.ctx.state;
        const bool open = st.expressionPanelOpen;
        const int current = st.selection.primaryNoteId;

        // The grab zone reaches just under 3 px to both sides of the ruler's top edge: with the
        // edge at y = 400, 397.5 hits and 403 doesn't. It has to come before the ruler test,
        // because its lower half lies on the ruler. The x position isn't checked, and the hint
        // line is left as it was.
        if (open && !x.rulerRect.isEmpty() && std::abs (e.p.y - x.rulerRect.getY()) < 3.0f)
        {
            t.ctx.component.setMouseCursor (standardCursor (C::UpDownResizeCursor));
            return true;
        }
        // On the velocity lane, or without a current note, the ruler gives no answer and the move
        // goes on to the tests below.
        if (open && x.lane != expression::velocity && current >= 0 && holds (x.rulerRect, e.p))
        {
            answer (t, "Ruler  |  LClick: Set paste cursor  |  RDrag: Select range  |  Ctrl+C: Copy selection");
            return true;
        }
        if (!open)
        {
            const auto& pills = t.ctx.panels.modePills;
            for (int kind = 0; kind < (int) pills.size(); ++kind)
                if (const auto* line = pillLine (kind); line != nullptr && holds (pills[(size_t) kind], e.p))
                {
                    answer (t, line);
                    return true;
                }
            return false;
        }
        // Only the open panel gets this far. A point in the strip that hits no tab or button isn't
        // the end: it can still match the scroll hint or one of the toggles below.
        if (holds (x.laneTabStripRect, e.p))
        {
            for (int i = 0; i < (int) x.laneTabRects.size(); ++i)
                if (holds (x.laneTabRects[(size_t) i], e.p))
                    return answer (t, laneTabLines[(size_t) i]), true;
            for (const auto& r : x.ccTabRects)
                if (holds (r, e.p))
                    return answer (t, "Automation lane  |  LClick: Show  |  RClick: Lane options"), true;
            if (holds (x.addLaneButtonRect, e.p))
                return answer (t, "Add an automation lane  |  MIDI CC, or Learn a synth parameter"), true;
            if (x.lane == expression::velocity)
            {
                if (holds (x.velocityModeRects[0], e.p))
                    return answer (t, "Strike  |  Edit note-on velocity (how hard the note is hit)"), true;
                if (holds (x.velocityModeRects[1], e.p))
                    return answer (t, "Release  |  Edit note-off velocity (how fast the key is released)"), true;
            }
            // Reached only between the tabs and buttons, when the row can scroll by more than half
            // a pixel. The cursor isn't touched here.
            if (x.laneTabMaxScroll > 0.5f)
            {
                t.mouse.hint = "Lane tabs  |  Wheel: scroll the row (more lanes than fit)";
                hoverchain::repaint (t);
                return true;
            }
        }
        // The position in this array is the number that toggleCard() expects, and `states` has to
        // run in the same order. The fourth state is a fixed false, since the Simplify card
        // doesn't depend on it.
        const std::array<juce::Rectangle<float>, 4> toggles {x.snapToggleRect, x.lockToggleRect, x.recToggleRect, x.simplifyToggleRect};
        const std::array<bool, 4> states {x.snap, x.lockToNotes, x.isArmed (st.ccLanesArmed), false};
        for (int i = 0; i < 4; ++i)
            if (holds (toggles[(size_t) i], e.p))
            {
                const auto card = toggleCard (i, states[(size_t) i]);
                hoverchain::setHoverHint (t, toggles[(size_t) i], card.title, card.body, card.tip);
                answer (t, card.statusLine);
                return true;
            }
        if (holds (x.laneRect, e.p))
            return laneBody (t, e);
        return false;
    }
} // namespace quillotone::expressionhover
