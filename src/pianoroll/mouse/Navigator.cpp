/*
 * Scrolls and zooms the roll from a small map of the whole canvas, shown either docked as a bar or
 * floating as a popup. mouseDown sends the press to the handler of the current form, which acts at
 * once or sets a flag and start values in the drag state. mouseDrag reads those on each move, and
 * mouseUp clears the flags. Both forms share the view window, the edge mode numbers and the drag
 * code; activeMap picks the rectangle that pixels are measured against. While the view follows
 * playback, jumps and window drags do nothing, but the arrows still scroll.
 */
#include "pianoroll/mouse/Navigator.h"

#include <algorithm>
#include <cmath>

namespace quillotone::navigator
{
    namespace
    {
        using Cursor = juce::MouseCursor::StandardCursorType;

        // A rectangle without area is never hit, so a control that has no place in the current
        // layout is passed over.
        bool usable (juce::Rectangle<float> r) { return r.getWidth() > 0.0f && r.getHeight() > 0.0f; }
        bool inside (juce::Rectangle<float> r, juce::Point<float> p) { return usable (r) && r.contains (p); }

        void repaint (Target& t)
        {
            if (t.repaint)
                t.repaint();
        }

        // The last scroll position that still ends the view at the scroll end: end 64 with 16
        // beats visible gives 48. A view longer than that, say 80 beats, gives 0 and not a
        // negative limit.
        float maxScrollX (const Target& t) { return std::max (0.0f, t.scrollEndBeat - t.view.getVisibleBeats()); }
        void setScrollX (Target& t, float x) { t.view.scrollX = t.view.clampHorizontalScroll (x, maxScrollX (t)); }

        // The arrows scroll four beats, also while the view follows playback.
        void scrollBy (Target& t, float beats)
        {
            setScrollX (t, t.view.scrollX + beats);
            repaint (t);
        }

        juce::Rectangle<float> activeMap (const Target& t) { return t.floating ? t.nav.overviewArea : t.nav.bar; }

        // The row directly below the navigation bar. Its lower border is excluded, and a height of
        // 0 means there is no band, so docked presses all pass on.
        bool inBarBand (const Target& t, juce::Point<float> p)
        {
            const float top = (float) t.view.navBarHeight, height = (float) t.view.optionalRowHeight;
            return height > 0.0f && p.y >= top && p.y < top + height;
        }

        // The part of the view window under p with 5 px bands: 0 inside, else the edge mode.
        int floatingEdgeAt (juce::Rectangle<float> w, juce::Point<float> p)
        {
            constexpr float band = 5.0f;
            const bool left = p.x < w.getX() + band, right = p.x >= w.getRight() - band;
            const bool top = p.y < w.getY() + band, bottom = p.y >= w.getBottom() - band;
            // Corners come before sides, since a corner point also lies in two side bands. The
            // modes are 1 left, 2 right, 3 top, 4 bottom, then 5 to 8 for top left, top right,
            // bottom left and bottom right; dragEdge and windowCursor rely on these numbers. In a
            // window under 10 px wide or high, where opposite bands overlap, left wins over right
            // and top over bottom.
            if (top && left)
                return 5;
            if (top && right)
                return 6;
            if (bottom && left)
                return 7;
            if (bottom && right)
                return 8;
            if (left)
                return 1;
            if (right)
                return 2;
            if (top)
                return 3;
            if (bottom)
                return 4;
            return 0;
        }

        // Docked: 4 px from either side of the window grab that edge.
        int dockedEdgeAt (juce::Rectangle<float> w, juce::Point<float> p)
        {
            // Callers check first that the point is inside the window. The bar has no pitch axis,
            // so just modes 1 and 2 come back and dragEdge stops after its horizontal half.
            if (std::abs (p.x - w.getX()) <= 4.0f)
                return 1;
            if (std::abs (p.x - w.getRight()) <= 4.0f)
                return 2;
            return 0;
        }

        juce::Rectangle<float> gripOf (juce::Rectangle<float> popup)
        {
            return { popup.getRight() - 15.0f, popup.getBottom() - 15.0f, 15.0f, 15.0f };
        }

        // Keeps the press point and both scroll positions, because dragViewport works out each
        // move from these and not from the previous move. A drag pushed past a limit therefore
        // comes back in step with the pointer.
        void startViewportDrag (Target& t, juce::Point<float> p)
        {
            t.drag.viewportDragging = true;
            t.drag.viewportPress = p;
            t.drag.startScrollX = t.view.scrollX;
            t.drag.startScrollY = t.view.scrollY;
        }

        void startEdgeDrag (Target& t, int mode)
        {
            t.drag.edgeDragging = true;
            t.drag.edgeMode = mode;
        }

        // Allows a quarter of the visible rows as empty space past either end: 128 rows with 40
        // visible give -10 to 98. When the view is more than twice as high as the content the
        // limits cross, as with 10 rows and 40 visible (-10 and -20). Both then become their
        // middle, -15, which centres the rows and keeps std::clamp's need for ordered limits.
        float clampRows (const RollView& v, float target)
        {
            const float rows = v.getVisibleRows();
            float lower = -rows / 4.0f, upper = (float) v.getRowCount() - rows + rows / 4.0f;
            if (upper < lower)
                lower = upper = (lower + upper) / 2.0f;
            return std::clamp (target, lower, upper);
        }

        bool pressDocked (Target& t, juce::Point<float> p)
        {
            auto& nav = t.nav;
            if (inside (nav.undockButton, p))
            {
                t.floating = true;
                if (t.relayout)
                    t.relayout();
                const auto area = t.view.getNoteArea();
                // Placed after the relayout, so it uses the note area as it stands then: 8 px in
                // from its top right corner.
                nav.popupBounds.setPosition (area[0] + area[2] - nav.popupBounds.getWidth() - 8.0f, area[1] + 8.0f);
                repaint (t);
                return true;
            }
            if (inside (nav.tuningSnapButton, p))
            {
                if (t.openTuningSnap)
                    t.openTuningSnap();
                repaint (t);
                return true;
            }
            if (inside (nav.snapButton, p))
            {
                if (t.showSnapMenu)
                    t.showSnapMenu (nav.snapButton);
                return true;
            }
            if (inside (nav.leftArrow, p) || inside (nav.rightArrow, p))
            {
                scrollBy (t, inside (nav.leftArrow, p) ? -4.0f : 4.0f);
                return true;
            }
            // Tested before the bar that surrounds it, so a press on the window drags it and does
            // not jump the view.
            if (inside (nav.viewWindow, p))
            {
                if (const int edge = dockedEdgeAt (nav.viewWindow, p); edge != 0)
                    startEdgeDrag (t, edge);
                else
                    startViewportDrag (t, p);
                repaint (t);
                return true;
            }
            if (inside (nav.bar, p))
            {
                if (!t.following)
                {
                    const auto& m = nav.bar;
                    // The canvas is spread over the bar less 18 px at each end. On a bar 236 px
                    // wide a press 118 px in gives 0.5; with a canvas of 64 beats and 16 visible
                    // that is beat 32, less half the view, so the scroll becomes 24.
                    const float f = std::clamp ((p.x - (m.getX() + 18.0f)) / (m.getWidth() - 36.0f), 0.0f, 1.0f);
                    setScrollX (t, f * (float) t.view.canvasLengthBeats - t.view.getVisibleBeats() / 2.0f);
                }
                // The press is taken while following as well, although the view did not move.
                repaint (t);
                return true;
            }
            return false;
        }

        bool pressFloating (Target& t, juce::Point<float> p)
        {
            auto& nav = t.nav;
            const auto popup = nav.popupBounds;
            if (inside (nav.dockButton, p))
            {
                t.floating = false;
                if (t.relayout)
                    t.relayout();
                repaint (t);
                return true;
            }
            if (inside (nav.popupButtonA, p) || inside (nav.popupButtonB, p))
            {
                scrollBy (t, inside (nav.popupButtonA, p) ? -4.0f : 4.0f);
                return true;
            }
            if (inside (nav.viewWindow, p))
            {
                if (const int edge = floatingEdgeAt (nav.viewWindow, p); edge != 0)
                    startEdgeDrag (t, edge);
                else
                    startViewportDrag (t, p);
                repaint (t);
                return true;
            }
            const auto map = nav.overviewArea;
            if (inside (map, p))
            {
                if (!t.following)
                {
                    auto& v = t.view;
                    // Unlike the docked bar, the map uses its full width, with no inset. The
                    // pressed beat lands in the middle of the view.
                    setScrollX (t, (p.x - map.getX()) / map.getWidth() * (float) v.canvasLengthBeats - v.getVisibleBeats() / 2.0f);
                    const auto span = notePitchSpan (t.notes, false);
                    // The map's top is the high end of the span. With 24 rows from pitch 48, a
                    // press a quarter of the way down gives 0.75 * 24 + 48 = 66, and that pitch's
                    // row is then centred vertically.
                    const double pitch = (1.0 - (p.y - map.getY()) / map.getHeight()) * span.rows() + span.lower;
                    v.scrollY = clampRows (v, (float) v.pitchToRowPosition (pitch) - v.getVisibleRows() / 2.0f);
                }
                repaint (t);
                return true;
            }
            // Outside the popup the press is left to the caller. From here on it is inside but on
            // no control: the title strip moves the popup, the corner grip resizes it, and the
            // rest merely takes the press so it does not reach what lies behind.
            if (!popup.contains (p))
                return false;
            if (p.y < popup.getY() + 22.0f * t.uiScale)
            {
                t.drag.titleDragging = true;
                // Distance from the popup's corner to the pointer, subtracted on each move so that
                // the popup keeps its place under the pointer.
                t.drag.titleGrabOffset = p - popup.getPosition();
            }
            else if (gripOf (popup).contains (p))
            {
                t.drag.resizing = true;
                t.drag.resizePress = p;
                t.drag.resizeStartBounds = popup;
            }
            repaint (t);
            return true;
        }

        void dragViewport (Target& t, juce::Point<float> p)
        {
            auto& v = t.view;
            const auto map = activeMap (t);
            const float canvas = (float) v.canvasLengthBeats;
            // Map width over canvas is the pixels per beat: 256 px for 64 beats is 4, so a 40 px
            // drag scrolls 10 beats from the start position. The guards keep both divisions away
            // from zero.
            if (map.getWidth() > 0.0f && canvas > 0.0f)
                setScrollX (t, t.drag.startScrollX + (p.x - t.drag.viewportPress.x) / (map.getWidth() / canvas));
            if (t.floating && map.getHeight() > 10.0f)
            {
                const auto span = dragPitchSpan (v, t.notes, true);
                const float rows = (p.y - t.drag.viewportPress.y) / (map.getHeight() / (float) span.rows());
                // Folded rows do not match pitches one to one, so the shift is made in pitch and
                // converted back to a row. It is subtracted because a drag downwards leads to
                // lower pitches.
                if (v.foldedRowsActive)
                {
                    const double pitch = v.rowPositionToPitch (t.drag.startScrollY) - rows;
                    v.scrollY = v.clampVerticalScroll ((float) v.pitchToRowPosition (pitch));
                }
                else
                    v.scrollY = v.clampVerticalScroll (t.drag.startScrollY + rows);
            }
        }

        void dragEdge (Target& t, juce::Point<float> p)
        {
            auto& v = t.view;
            const auto map = activeMap (t);
            const float canvas = (float) v.canvasLengthBeats;
            const int mode = t.drag.edgeMode;
            const float maxZoom = (float) std::max (v.canvasLengthBeats, 128);
            const float beat = std::clamp ((p.x - map.getX()) / map.getWidth(), 0.0f, 1.0f) * canvas;
            if (mode == 1 || mode == 5 || mode == 7)
            {
                const float start = std::max (beat, 0.0f);
                // The right end of the view stays put. With 64 beats, scroll 16 and 16 visible it
                // is at 32; dragging the left edge to beat 24 leaves a span of 8, so the zoom
                // becomes 8. The span must be taken before scrollX is overwritten. At 2 beats or
                // less the move is ignored and the last size stays.
                const float span = v.getVisibleBeats() + v.scrollX - start;
                if (span > 2.0f)
                {
                    v.scrollX = start;
                    v.zoomX = std::clamp (canvas / span, 1.0f, maxZoom);
                }
            }
            else if (mode == 2 || mode == 6 || mode == 8)
            {
                // Here the left end stays, so the scroll is not touched and the zoom alone follows
                // the pointer.
                const float span = beat - v.scrollX;
                if (span > 2.0f)
                    v.zoomX = std::clamp (canvas / span, 1.0f, maxZoom);
            }
            // Plain left and right edges end here. Corner modes go on, so one move can change both
            // axes.
            if (mode < 3 || map.getHeight() <= 0.0f)
                return;
            const auto range = dragPitchSpan (v, t.notes, false);
            // Row 0 is pitch 127, so a map whose top is pitch 71 begins at row 56. With 10 px per
            // row, 30 px down is row 59. For folded rows the next step turns that number back into
            // a pitch and asks for its folded position.
            float row = (p.y - map.getY()) / (map.getHeight() / (float) range.rows()) + (float) (127 - range.upper);
            if (v.foldedRowsActive)
                row = (float) v.pitchToRowPosition (127.0 - row);
            row = std::max (row, 0.0f);
            if (mode == 4 || mode == 7 || mode == 8)
            {
                // The top row stays and the bottom follows: scroll 40 and row 72 give a span of 32
                // and a vertical zoom of 4. Spans of 4 rows or less, or of 128 or more, leave the
                // zoom alone.
                const float span = row - v.scrollY;
                if (span > 4.0f && span < 128.0f)
                    v.zoomY = std::clamp (128.0f / span, 0.5f, 42.0f);
            }
            else
            {
                // The bottom row stays, so the span runs from the pointer to it and is read before
                // anything changes. The zoom is written first so that the scroll clamp sees the
                // view at its new zoom.
                const float span = v.scrollY + v.getVisibleRows() - row;
                if (span > 4.0f && span < 128.0f)
                {
                    v.zoomY = std::clamp (128.0f / span, 0.5f, 42.0f);
                    v.scrollY = v.clampVerticalScroll (row);
                }
            }
        }

        // The cursor over the view window: edges by the form's bands, else the dragging hand.
        Cursor windowCursor (const Target& t, juce::Point<float> p)
        {
            if (!t.floating)
                return dockedEdgeAt (t.nav.viewWindow, p) != 0 ? Cursor::LeftRightResizeCursor : Cursor::DraggingHandCursor;
            switch (floatingEdgeAt (t.nav.viewWindow, p))
            {
                // Opposite corners lie on the same diagonal and share a cursor.
                case 5:
                case 8: return Cursor::TopLeftCornerResizeCursor;
                case 6:
                case 7: return Cursor::TopRightCornerResizeCursor;
                case 3:
                case 4: return Cursor::UpDownResizeCursor;
                case 1:
                case 2: return Cursor::LeftRightResizeCursor;
                default: return Cursor::DraggingHandCursor;
            }
        }
    } // namespace

    // Finds the lowest and highest pitch among the notes that are not ghosted and adds 5 on each
    // side, kept within 0 to 127. Unless notesOnly is set, each note's pitch offsets count too,
    // rounded outwards. Notes 60 and 67 give 55 to 72; if 67 also bends up by half a semitone, the
    // top becomes 73.
    PitchSpan notePitchSpan (const NoteSequence::NoteList& notes, bool notesOnly)
    {
        PitchSpan s;
        int lowest = 1 << 20, highest = -(1 << 20);
        for (const auto& n : notes)
        {
            if (n.ghosted)
                continue;
            const auto [mn, mx] = notesOnly ? std::pair<double, double> {} : n.pitchOffsetRange();
            lowest = std::min (lowest, n.noteNumber + (int) std::floor (mn));
            highest = std::max (highest, n.noteNumber + (int) std::ceil (mx));
            s.any = true;
        }
        if (s.any)
        {
            s.lower = std::max (lowest - 5, 0);
            s.upper = std::min (highest + 5, 127);
            // Notes far outside the range cross the limits: a lone note 140 gives 135 to 127. The
            // result is then reset, which makes it read as if there were no notes.
            if (s.upper < s.lower)
                s = {};
        }
        return s;
    }

    // Falls back on the pitches in view when the notes give no span, so a drag still has a scale.
    // The fallback leaves s.any false.
    PitchSpan dragPitchSpan (const RollView& v, const NoteSequence::NoteList& notes, bool notesOnly)
    {
        auto s = notePitchSpan (notes, notesOnly);
        if (s.any)
            return s;
        const float scroll = v.scrollY, rows = v.getVisibleRows();
        if (v.foldedRowsActive)
        {
            s.lower = std::max (0, (int) std::floor (v.rowPositionToPitch (scroll + rows)) - 2);
            s.upper = std::min (127, (int) std::ceil (v.rowPositionToPitch (scroll)) + 2);
        }
        else
        {
            // Row r is pitch 127 - r, with 2 more added at each end: scroll 40 and 30 rows show 87
            // down to 57 and give 55 to 89.
            s.lower = std::max (125 - (int) std::floor (scroll + rows), 0);
            s.upper = std::min (129 - (int) std::floor (scroll), 127);
        }
        // A view scrolled wholly past the keyboard crosses the limits; the full range takes over,
        // so the row count used as a divisor stays usable.
        if (s.upper < s.lower)
            s.lower = 0, s.upper = 127;
        return s;
    }

    bool mouseDown (Target& t, juce::Point<float> p)
    {
        if (!t.shown)
            return false;
        // The docked form must also be hit within its band, whereas the popup can lie anywhere.
        // The outcome is kept in the drag state as well as returned.
        const bool took = t.floating ? pressFloating (t, p) : (inBarBand (t, p) && pressDocked (t, p));
        t.drag.pressConsumed = took;
        return took;
    }

    bool mouseDrag (Target& t, juce::Point<float> p)
    {
        auto& d = t.drag;
        if (d.viewportDragging || d.edgeDragging)
        {
            if (t.following)
            {
                // Playback following takes the scroll over, so the drag ends for good: later moves
                // of the same press find no flag set, even if following stops. Moving or resizing
                // the popup is not affected.
                d.viewportDragging = d.edgeDragging = false;
                return false;
            }
            if (d.viewportDragging)
                dragViewport (t, p);
            else
                dragEdge (t, p);
            repaint (t);
            return true;
        }
        if (d.titleDragging)
        {
            t.nav.popupBounds.setPosition (p - d.titleGrabOffset);
            repaint (t);
            return true;
        }
        if (d.resizing)
        {
            // Sizes come from the bounds at the press, so the grip meets the pointer again after a
            // limit was passed. The top left corner stays fixed.
            const auto b = d.resizeStartBounds;
            t.nav.popupBounds.setSize (std::clamp (b.getWidth() + p.x - d.resizePress.x, minPopupWidth, maxPopupWidth),
                                       std::clamp (b.getHeight() + p.y - d.resizePress.y, minPopupHeight, maxPopupHeight));
            repaint (t);
            return true;
        }
        return false;
    }

    // True when a drag was under way, so a press that just hit a button gives false here although
    // mouseDown took it. pressConsumed is left as it was.
    bool mouseUp (DragState& d)
    {
        const bool any = d.titleDragging || d.resizing || d.viewportDragging || d.edgeDragging;
        d.titleDragging = d.resizing = d.viewportDragging = d.edgeDragging = false;
        return any;
    }

    // An empty result means the pointer is not over the navigator, and the caller may choose the
    // cursor. In the docked form this call also keeps the lit arrow up to date: -1 left, 1 right,
    // 0 none.
    std::optional<Cursor> cursorAt (Target& t, juce::Point<float> p)
    {
        if (!t.shown)
            return std::nullopt;
        auto& nav = t.nav;
        if (!t.floating)
        {
            const bool inBand = inBarBand (t, p);
            const int arrow = !inBand ? 0 : inside (nav.leftArrow, p) ? -1 : inside (nav.rightArrow, p) ? 1 : 0;
            // Repaints on a change alone, since this can run for each pointer move.
            if (arrow != nav.hoveredArrow)
            {
                nav.hoveredArrow = arrow; // leaving the band puts the lit arrow out
                repaint (t);
            }
            if (!inBand)
                return std::nullopt;
            if (inside (nav.viewWindow, p))
                return windowCursor (t, p);
            // The bar gets the hand just between the arrows; over the arrows themselves the cursor
            // stays normal.
            const bool betweenArrows = inside (nav.bar, p) && p.x >= nav.leftArrow.getRight() && p.x < nav.rightArrow.getX();
            if (inside (nav.undockButton, p) || betweenArrows)
                return Cursor::PointingHandCursor;
            return Cursor::NormalCursor;
        }
        if (!nav.popupBounds.contains (p))
            return std::nullopt;
        if (inside (nav.overviewArea, p))
            return inside (nav.viewWindow, p) ? windowCursor (t, p) : Cursor::PointingHandCursor;
        if (gripOf (nav.popupBounds).contains (p))
            return Cursor::BottomRightCornerResizeCursor;
        return Cursor::NormalCursor;
    }
} // namespace quillotone::navigator
