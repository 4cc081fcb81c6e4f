/*
 * Decides what the Pencil would act on under an idle pointer and shows it as a cursor, a status
 * line and a lit pitch point. A cheap scan of the notes first settles the empty grid; otherwise
 * the hit tests run from the most specific target to the least, and the first match answers. The
 * order matters because the targets overlap: a curve runs through its note's body, and edges lie
 * on it. The junction flags left in the shared hovering state record which of two touching edges
 * was chosen.
 */
#include "pianoroll/mouse/PencilHover.h"

#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/mouse/EdgeHits.h"
#include "settings/ToolCatalog.h"
#include "ui/StandardCursors.h"

#include <algorithm>
#include <cmath>

namespace quillotone::pencilhover
{
    namespace
    {
        // The pointer refers into the list passed in, so it holds only while that list is
        // unchanged. Null means that no note has the id.
        const NoteData* noteById (const NoteSequence::NoteList& notes, int id)
        {
            for (const auto& n : notes)
                if (n.id == id)
                    return &n;
            return nullptr;
        }

        // Whether any note, its curve or its handles could lie under the pointer: its span widened
        // by the reach of the edge and handle tests, and its rows widened by its curve's extent (a
        // note with an LFO by any amount). One pass, so the empty grid skips the hit tests.
        bool anyNoteNear (const RollPointer& roll, const NoteSequence::NoteList& notes, float x, float y)
        {
            // This has to be at least as wide as the hit tests in hover reach. A target further
            // out than this would be taken for empty grid and never tested.
            constexpr float reach = 32.0f;
            const float row = roll.rowHeight();
            for (const auto& n : notes)
            {
                const float x0 = roll.beatToX (n.startBeat), x1 = roll.beatToX (n.startBeat + n.lengthBeats);
                // Bezier handles may reach a note's width beyond it, in any direction.
                const bool handles = std::any_of (n.pitchPoints.begin(), n.pitchPoints.end(), [] (const PitchPoint& p) { return p.hasHandles(); });
                // A note with handles drawn from x 100 to 180 is widened by 32 + 80 = 112 and so
                // counts from -12 to 292; without handles it counts from 68 to 212.
                const float widen = reach + (handles ? x1 - x0 : 0.0f);
                if (x < x0 - widen || x > x1 + widen)
                    continue;
                // An LFO or handles can carry the drawing to any height, so being near in x is
                // enough and the row test is skipped.
                if (!n.pitchLfos.empty() || handles)
                    return true;
                // Starts at one row for a note without points. With points at -2 and 0.5 the span
                // becomes 3 rows, which at a row height of 20 accepts a pointer up to 3 * 20 + 32
                // = 92 px from the note's centre.
                double span = 1.0;
                for (const auto& p : n.pitchPoints)
                    span = std::max (span, std::abs (p.value) + 1.0);
                const float centre = roll.pitchToY (n.exactPitch()) + row * 0.5f;
                if (std::abs (y - centre) <= (float) span * row + reach)
                    return true;
            }
            return false;
        }

        // Cursor and line are set together, so an empty line also clears the hint left by the
        // previous target.
        void say (hoverchain::Target& t, const juce::MouseCursor& cursor, const juce::String& line)
        {
            t.ctx.component.setMouseCursor (cursor);
            t.mouse.hint = line;
        }
    } // namespace

    bool hover (hoverchain::Target& t, const hoverchain::Event& e)
    {
        auto& roll = t.pointer;
        auto& h = t.mouse.hovering;
        auto& st = t.ctx.state;
        auto& cursors = t.roll.getCursors();
        const auto move = cursors.fourWayMove().cursor;
        const float x = e.p.x, y = e.p.y;
        const auto key = "(" + ToolCatalog::instance().getToolKeyLabel (0).toUpperCase() + ") Pencil  |  ";

        // The play start marker can stand on empty grid, so it must be ruled out before this
        // shortcut. The cursor and line here match those at the end of the function; change both
        // together, or the text will differ between grid near a note and grid far from one.
        if (!anyNoteNear (roll, roll.notes(), x, y) && !t.roll.hitTestPlayStartMarker (x, y))
        {
            if (st.hoveredPointNote >= 0)
            {
                st.hoveredPointNote = st.hoveredPointIndex = -1;
                hoverchain::repaint (t);
            }
            h.edgeAtJunction = false;
            say (t, cursors.cursorForTool (0), key + "Click: Place note  |  DblClick note: Add pitch point");
            return true;
        }

        // The pitch point a press would take, drawn lit.
        const auto [pointNote, pointIndex] = roll.hitTestPitchPoint (x, y);
        // Repaints only when the lit point changes, not on every move. This runs before any early
        // return below, so the highlight stays in step with the pointer.
        if (pointNote != st.hoveredPointNote || pointIndex != st.hoveredPointIndex)
        {
            st.hoveredPointNote = pointNote;
            st.hoveredPointIndex = pointIndex;
            hoverchain::repaint (t);
        }
        const bool onPoint = pointNote >= 0;
        // A pitch point wins over the grip, and likewise over the Bezier handles further down.
        if (!onPoint && roll.hitTestNoteMoveHandle (x, y) >= 0)
            return say (t, move, {}), true;

        const auto& notes = roll.notes();
        const auto geometry = edges::geometryOf (roll);
        // Only the notes near the pointer can put their end under it.
        const int endNote = edges::endEdgeCandidate (roll.notesNearX (x), geometry, x, y);
        // On a curve layer other than 0 the start edge is not offered, so only the end edge can
        // answer there.
        int startNote = roll.curveLayer() == 0 ? roll.hitTestNoteStartEdge (x, y) : -1;
        h.edgeAtJunction = false;

        // Shared by the junction case and the plain start edge. A Bezier handle of the current
        // note can lie on the start edge, so it is asked before the trim.
        const auto startEdge = [&]
        {
            if (!onPoint && roll.currentNoteId() >= 0 && roll.hitTestBezierHandle (roll.currentNoteId(), x, y).index >= 0)
                return say (t, standardCursor (juce::MouseCursor::PointingHandCursor),
                            "Drag to adjust bezier handle  |  Alt+Click point: reset handles");
            say (t, cursors.getToolCursor (false, !h.edgeAtJunction), "Drag: Trim start  |  Alt+Drag: Unsnapped");
        };

        if (endNote >= 0 && startNote >= 0 && endNote != startNote)
        {
            const auto* ending = noteById (notes, endNote);
            const auto* starting = noteById (notes, startNote);
            if (ending != nullptr && starting != nullptr)
            {
                const float endX = roll.beatToX (ending->startBeat + ending->lengthBeats), startX = roll.beatToX (starting->startBeat);
                if (std::abs (endX - startX) < 3.0f)
                {
                    // Two notes meet: each half of the gap belongs to the edge on its side.
                    h.edgeAtJunction = true;
                    // With one note ending at x 200 and the next starting at 202, the middle is
                    // 201: a pointer at 200.5 takes the end edge, and one at exactly 201 takes the
                    // start edge.
                    h.edgeIsEnd = x < (endX + startX) * 0.5f;
                    if (!h.edgeIsEnd)
                        return startEdge(), true;
                }
                else
                    h.edgeIsEnd = true; // apart: the end edge answers
            }
        }
        // Asked before the start edge, so where both are hit the end edge answers, unless the
        // junction test above has already chosen the start.
        if (endNote >= 0)
        {
            if (startNote < 0)
                h.edgeIsEnd = true;
            say (t, cursors.getToolCursor (true, !h.edgeAtJunction),
                 h.edgeIsEnd ? "Drag: Extend/shorten end  |  Alt+Drag: Unsnapped" : "Drag: Extend/shorten  |  Alt+Drag: Unsnapped");
            return true;
        }
        if (startNote >= 0)
        {
            h.edgeIsEnd = false;
            return startEdge(), true;
        }
        if (!onPoint && roll.currentNoteId() >= 0 && roll.hitTestBezierHandle (roll.currentNoteId(), x, y).index >= 0)
            return say (t, standardCursor (juce::MouseCursor::PointingHandCursor),
                        "Drag to adjust bezier handle  |  Alt+Click point: reset handles"),
                   true;
        if (t.roll.hitTestPlayStartMarker (x, y))
            return say (t, move, {}), true;
        // The curve is asked before the body: it crosses the note, and a body hit first would hide
        // the segment's own line.
        if (roll.hitTestPitchCurve (x, y).first >= 0)
            return say (t, move, key + "Segment: Hold+Drag to move note  |  Alt/MidBtn+Drag: Bend curve"), true;
        if (roll.findNoteIdAt (x, y, false) >= 0)
            return say (t, move, key + "Note: Drag to move  |  Shift+Drag: Duplicate  |  DblClick: Add pitch point"), true;
        say (t, cursors.cursorForTool (0), key + "Click: Place note  |  DblClick note: Add pitch point");
        return true;
    }
} // namespace quillotone::pencilhover
