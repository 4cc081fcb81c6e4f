/*
 * Supplies the shortcut overlay with its list of rows and turns presses, drags and wheel turns on
 * that overlay into state changes. buildShortcutRows reads current key labels from the catalogue,
 * and filterShortcutRows narrows the result by tab and search text. pressShortcutOverlay hit-tests
 * the rectangles held in ShortcutsOverlayState, so these must be laid out before a press means
 * anything. It edits the catalogue in customise mode, and its return value tells the caller which
 * drag has begun. dragShortcutOverlayScroll and dragShortcutOverlayMove then continue that drag
 * from values stored at the press.
 */
#include "pianoroll/settings/ShortcutOverlay.h"

#include <algorithm>

#include "settings/ToolCatalog.h"

namespace quillotone
{
    // The position of a caption is the category number used by the rows, with 0 standing for no
    // category filter. A new category therefore needs its caption at the matching index. The array
    // is static, so the returned reference stays valid after the call.
    const std::array<const char*, 8>& shortcutTabCaptions()
    {
        static const std::array<const char*, 8> captions{"All", "Tools", "Drawing", "Editing", "Select", "Navigate", "Express.", "Playback"};
        return captions;
    }

    // Builds the whole list afresh from the catalogue, so a list made before a rebinding keeps the
    // old labels until it is built again. Rows appear in the order they are added, grouped by
    // category 1 to 7.
    std::vector<ShortcutRow> buildShortcutRows (const ToolCatalog& c)
    {
        // These are catalogue ids, not the roll's tool modes: Select is id 3 here but tool mode 2
        // in the status line. The hold-to-erase id, 21, is also written out in StatusLine.cpp, so
        // the two must change together.
        enum : int
        {
            pencil = 0, point = 1, perform = 2, select = 3, cut = 4, brush = 5, stamp = 6, join = 7, lfo = 8,
            quickRamp = 9, unison = 12, zoomToFit = 14, cycleFollow = 15, visualizer = 16, reveal = 17, help = 19,
            holdErase = 21
        };
        auto key = [&c] (int id) { return c.getToolKeyLabel (id); };
        auto keys = [&c] (int id) { return c.getToolKeysLabel (id); };
        // Binding 0 is the modifier for box-selecting pitch points, and it is used in one row of
        // category 4. A label of "?" is replaced by empty text so that the mark does not reach the
        // list.
        auto mod = getBindingModifierLabel (c.getBinding (0));
        if (mod == "?")
            mod = {};

        std::vector<ShortcutRow> rows;
        // Matches the number of rows added below, so the vector does not reallocate while it
        // fills. A different count would still work, at the cost of a reallocation or some spare
        // room.
        rows.reserve (95);
        // The arguments run category, keys, action, while the row is filled as keys, action,
        // category; keep the two orders apart when editing either.
        auto add = [&rows] (int category, const juce::String& k, const char* action) { rows.push_back ({k, action, category}); };

        add (1, keys (pencil), "Pencil (Draw) tool");
        add (1, key (point), "Point tool");
        add (1, keys (select), "Select (Highlight) tool");
        add (1, key (cut), "Cut (Slice) tool");
        add (1, key (brush), "Brush (Freehand) tool");
        add (1, key (stamp), "Stamp (Chord) tool");
        add (1, key (perform), "Perform tool");
        add (1, key (cycleFollow), "Cycle follow mode (Off/Play/Cam)");
        add (1, keys (help), "Toggle this help overlay");
        add (1, key (visualizer), "Visualizer");
        add (1, key (reveal), "Toggle Reveal Mode (draw-along)");

        // Keys given as literals, here and in the later groups, are fixed text and do not follow
        // the catalogue. Only rows that call key or keys, or use mod, change with a rebinding.
        add (2, "LClick", "Draw new note");
        add (2, "LClick+Drag", "Create note + set length");
        add (2, "DblClick note", "Add pitch point");
        add (2, "Shift+Click", "Place pitch points on note");
        add (2, "RClick+Drag", "Erase notes (or delete per pref)");
        add (2, "Hold " + key (holdErase) + "+Drag", "Erase notes (click: delete one)");
        add (2, "Drag note body", "Move note");
        add (2, "Hold on segment", "Grab whole note to drag");
        add (2, "Alt/MidBtn+Drag", "Bend curve shape (bezier)");
        add (2, "Drag left edge", "Trim note start");
        add (2, "Drag handle >", "Extend note right");
        add (2, "Shift+Drag note", "Duplicate note(s)");
        add (2, "DblClick pt", "Add pitch point (Point tool)");
        add (2, "Drag point", "Move point (snapped)");
        add (2, "Shift (drag pt)", "XY snap (grid lock)");
        add (2, "Ctrl+Drag pt", "Free vertical (unsnapped)");
        add (2, "Alt+Drag pt", "Free horizontal (time)");
        add (2, "Alt/MidBtn+Drag pt", "Create bezier handles");
        add (2, "Alt/MidBtn Click pt", "Remove bezier handles");
        add (2, "Dbl Alt/MidBtn seg", "Reset curve to straight");
        add (2, "RClick point", "Delete pitch point");
        add (2, "Brush: Drag", "Paint freehand pitch curve");
        add (2, "Brush: +RClick", "Lock to note while painting");
        add (2, "Perform: +RClick", "Lock to note while recording");
        add (2, "Stamp: Click", "Place chord at cursor");
        add (2, "Stamp: Scroll", "Cycle chord type");
        add (2, "Stamp: Sh+Scroll", "Cycle voicing / inversion");
        add (2, "Cut: Drag", "Slice through notes");
        add (2, "Cut: Ctrl+release", "Slice + delete the part after");
        add (2, "Cut: Shift+release", "Slice + delete the part before");
        add (2, "Perform: Drag", "Record sliding pitch (playing)");

        add (3, "Ctrl+Z", "Undo");
        add (3, "Ctrl+Shift+Z", "Redo");
        add (3, "Ctrl+Y", "Redo (alternative)");
        add (3, "Ctrl+C", "Copy selected notes");
        add (3, "Ctrl+V", "Paste at playhead");
        add (3, "Ctrl+B", "Duplicate at end");
        add (3, "Ctrl+Shift+T", "Adjust timing (exact ms / ticks / position)");
        add (3, "Ctrl+Shift+B", "Duplicate before the selection");
        add (3, "Ctrl+D", "Deselect all");
        add (3, "Ctrl+Q", "Simplify / reduce pitch points");
        add (3, "Delete / Bksp", "Delete selected notes/points");
        // One key fills two rows, because the same binding joins notes or merges points depending
        // on the tool.
        add (3, key (join), "Join / merge selected notes");
        add (3, key (join) + " (Point)", "Merge selected pitch points");
        add (3, key (lfo), "LFO (quick-apply or Ctrl+L editor)");
        add (3, key (quickRamp), "Quick-apply ramp (last settings)");
        add (3, "Ctrl+R", "Open Ramp Editor dialog");
        add (3, "Shift+Up/Down", "Transpose +/-1 semitone");
        add (3, "Ctrl+Up/Down", "Transpose +/-12 (octave)");
        add (3, "Ctrl+Shift+Up/Dn", "Duplicate selection +/-1 st, keep pressing to move it");
        add (3, "Shift+Up/Dn (pt)", "Move points +/-1 semitone");
        add (3, "Ctrl+Up/Dn (pt)", "Move points +/-12 (octave)");
        add (3, "N", "Align Note-On to first pitch pt");
        add (3, key (unison), "Detuned Unison");

        add (4, "LClick+Drag", "Box-select notes (Select tool)");
        add (4, mod + "+RClick+Drag", "Box-select pitch points (any tool, +Shift adds)");
        add (4, "LClick note", "Select single note");
        add (4, "Shift+Click", "Add / remove from selection");
        add (4, "Ctrl+A", "Select all notes");
        // Ctrl+D is also listed under category 3. Nothing removes duplicates, so tab 0 shows both
        // rows while each category tab shows its own.
        add (4, "Ctrl+D", "Deselect all (also Ctrl+Shift+A)");
        add (4, "Drag header bar", "Time-range select");
        add (4, "DblClick header", "Clear time selection");
        add (4, "Drag selected", "Move all selected notes");
        add (4, "RClick note", "Note context menu");
        add (4, "DblRClick+Drag", "Ghost / unghost paint");

        add (5, "Scroll", "Pan horizontally");
        add (5, "Shift+Scroll", "Pan vertically");
        add (5, "Ctrl+Scroll", "Zoom horizontal (at cursor)");
        add (5, "Alt+Scroll", "Zoom vertical");
        add (5, "MidClick+Drag", "Grab and pan the view");
        add (5, "Alt+RClick+Drag", "Hear the notes at that moment");
        add (5, key (zoomToFit), "Zoom to fit (selection or all)");

        add (6, "Alt+1", "Pitch lane (bend curve)");
        add (6, "Alt+2", "Pan (X) - CC10");
        add (6, "Alt+3", "Slide (Y) - CC74");
        add (6, "Alt+4", "Pressure (Z) - Aftertouch");
        add (6, "LClick+Drag", "Add / paint expression point");
        add (6, "RClick+Drag", "Erase expression points");
        add (6, "W (Perform)", "Cycle MPE scroll wheel axis");
        add (6, "Space (Stamp)", "Preview stamp chord at cursor");

        add (7, "Space", "Play / Stop");
        add (7, "Esc", "MIDI Panic (stop all notes)");
        add (7, "Click header", "Move playhead to position");
        add (7, "Loop flag drag", "Set loop end marker");
        return rows;
    }

    // A row must pass both the tab and the search, and the survivors keep their order. With tab 3
    // and the search "REDO", the Ctrl+Shift+Z and Ctrl+Y rows remain. The search text is not
    // trimmed, so a space in it has to match as well.
    std::vector<ShortcutRow> filterShortcutRows (const std::vector<ShortcutRow>& rows, int tab, const juce::String& search)
    {
        const auto needle = search.toLowerCase();
        std::vector<ShortcutRow> shown;
        for (const auto& r : rows)
        {
            if (tab != 0 && r.category != tab)
                continue;
            // A hit in either the keys or the action is enough. Both sides are lower-cased, which
            // makes the match ignore case, and an empty search lets every row of the tab through.
            if (needle.isNotEmpty() && !r.keys.toLowerCase().contains (needle) && !r.action.toLowerCase().contains (needle))
                continue;
            shown.push_back (r);
        }
        return shown;
    }

    // Tests each tab's own rectangle, so a point in a gap between tabs gives -1, unlike
    // categoryAt, which treats the strip as continuous.
    int shortcutTabAt (const ShortcutsOverlayState& state, juce::Point<float> p)
    {
        // The category tabs belong to the browsing view; in customise mode their rectangles must
        // not react.
        if (state.editMode)
            return -1;
        for (int i = 0; i < (int)state.tabRects.size(); ++i)
            if (state.tabRects[(size_t)i].contains (p))
                return i;
        return -1;
    }

    namespace
    {
        void save (const std::function<void()>& saveBindings)
        {
            // Calling an empty std::function throws, so a caller may leave out the save callback.
            if (saveBindings)
                saveBindings();
        }

        // Leaves customise mode, drops a waiting key capture and resets search and scroll, so the
        // next opening starts in the browsing view at the top. The chosen tab is kept. The
        // caller's customising flag is cleared later, at the end of pressShortcutOverlay.
        void closeAll (ShortcutsOverlayState& st, bool& open)
        {
            st.editMode = st.captureArmed = false;
            open = false;
            st.search = {};
            st.scroll = 0.0f;
        }

        juce::String quoted (const juce::String& name) { return "\"" + name + "\""; }

        // The category strip spans the tabs edge to edge (both edges in); its index never leaves 0..7.
        int categoryAt (const ShortcutsOverlayState& st, juce::Point<float> p)
        {
            const auto& first = st.tabRects.front();
            const auto& last = st.tabRects.back();
            // Tabs that have not been laid out have empty rectangles and cannot be hit.
            if (first.isEmpty() || last.isEmpty())
                return -1;
            if (p.x < first.getX() || p.x > last.getRight() || p.y < first.getY() || p.y > first.getBottom())
                return -1;
            // The distance between the left edges of two neighbours includes the gap, so a point
            // in a gap counts for the tab on its left. With the first tab at x 10 and the second
            // at 60, a press at 165 gives 155 / 50, which is index 3. The lower bound of 1 avoids
            // dividing by zero, and the clamp holds the far right edge on the last tab.
            const float step = std::max (1.0f, st.tabRects[1].getX() - first.getX());
            return std::clamp ((int) ((p.x - first.getX()) / step), 0, (int) st.tabRects.size() - 1);
        }

        // Handles a press in the key list. A right press on the primary or alternate cell removes
        // a key at once and saves; any other press on a row only arms a capture and leaves the
        // catalogue alone. The caller first checks that the point is in the list area, so parts of
        // rows lying outside it cannot be hit.
        void pressKeyRow (ShortcutsOverlayState& st, ToolCatalog& catalog, juce::Point<float> p, bool right,
                          const std::function<void()>& saveBindings)
        {
            for (const auto& row : st.keyRows)
            {
                if (!row.row.contains (p))
                    continue;
                const int id = row.toolId;
                const auto name = catalog.getToolName (id);
                if (right && row.primary.contains (p))
                {
                    // Copied before the alternate slot is cleared, because the value is needed
                    // again for the primary slot. Zero means the tool has no alternate key. With
                    // an alternate of K, a right press on the primary cell leaves K as primary and
                    // the alternate slot empty.
                    const int alt = catalog.getTool (id).altKey;
                    if (alt != 0)
                    {
                        catalog.clearToolAltKey (id);
                        catalog.assignToolKey (id, (juce::juce_wchar) alt);
                        st.status = "Moved alt key to primary for " + quoted (name);
                    }
                    else
                    {
                        catalog.clearToolKey (id);
                        st.status = "Cleared " + quoted (name);
                    }
                    save (saveBindings);
                }
                else if (right && row.alternate.contains (p))
                {
                    catalog.clearToolAltKey (id);
                    st.status = "Cleared alt key for " + quoted (name);
                    save (saveBindings);
                }
                else
                {
                    // Records which tool and which slot the next key is meant for. A press on the
                    // row outside both cells counts as the primary slot.
                    st.captureArmed = true;
                    st.captureToolId = id;
                    st.captureAlternate = row.alternate.contains (p);
                    st.status = {};
                }
                return;
            }
        }

        // Returns true once a button is hit, even if the new modifier conflicts, so the caller
        // stops there. False lets the press go on to the move grip and the outside-the-card test.
        bool pressModifierRow (ShortcutsOverlayState& st, ToolCatalog& catalog, juce::Point<float> p,
                               const std::function<void()>& saveBindings)
        {
            for (const auto& row : st.modifierRows)
            {
                if (!row.button.contains (p))
                    continue;
                const int id = row.bindingId;
                const int now = catalog.getBinding (id).modifier;
                // Steps Ctrl to Alt, Alt to Shift, and Shift or any other value back to Ctrl.
                catalog.setModifier (id, now == ToolCatalog::modCtrl ? ToolCatalog::modAlt
                                         : now == ToolCatalog::modAlt ? ToolCatalog::modShift
                                                                       : ToolCatalog::modCtrl);
                const auto& binding = catalog.getBinding (id);
                // A conflicting choice stays in the catalogue but is not saved here. Keeping it
                // lets the user press again to step past it, and the Done button refuses to finish
                // while a conflict remains.
                if (!catalog.modifierConflicts (id))
                {
                    st.status = binding.name + " set to " + getBindingModifierLabel (binding);
                    save (saveBindings);
                }
                else
                    st.status = binding.name + " conflicts with " + catalog.getConflictingActionLabel (id);
                return true;
            }
            return false;
        }
    } // namespace

    // Tests the areas in a fixed order and acts on the first that matches: the scroll bar, then
    // the controls of the current mode, then the move grip, and last the space outside the card.
    // Controls lying over the grip therefore win over it.
    ShortcutDrag pressShortcutOverlay (ShortcutsOverlayState& st, bool& open, bool& customising, ToolCatalog& catalog,
                                       juce::Point<float> p, const std::function<void()>& saveBindings, bool rightButton)
    {
        // Either flag can switch customise mode on. Both have to be cleared to leave it, which is
        // why customising is written back at the end.
        st.editMode = st.editMode || customising;
        const bool inside = st.card.contains (p);
        // Taking the bar 4 px to either side of its few pixels of width.
        if (!st.scrollTrack.isEmpty() && st.maxScroll > 0.0f && st.scrollTrack.expanded (4.0f, 0.0f).contains (p))
        {
            // Keeps the distance from the thumb's top to the pointer, so the thumb does not jump
            // when it is grabbed.
            if (st.scrollThumb.expanded (4.0f).contains (p))
                st.scrollGrab = p.y - st.scrollThumb.getY();
            else
            {
                // A press on the bare track brings the thumb's middle under the pointer and
                // carries on as a thumb drag. The grab distance must be set first, because
                // dragShortcutOverlayScroll subtracts it.
                st.scrollGrab = st.scrollThumb.getHeight() / 2.0f;
                dragShortcutOverlayScroll (st, p.y);
            }
            return ShortcutDrag::scrollThumb;
        }
        auto armed = ShortcutDrag::none;
        const auto startMove = [&st, &armed, p]
        {
            // Both starting values are stored so that each later move is worked out from the
            // press.
            st.offsetAtPress = st.offset;
            st.pressPos = p;
            armed = ShortcutDrag::move;
        };
        if (!st.editMode)
        {
            if (!st.closeButton.isEmpty() && st.closeButton.contains (p))
                closeAll (st, open);
            else if (st.customiseButton.contains (p))
            {
                st.editMode = true;
                st.captureArmed = false;
                st.status = {};
                st.scroll = 0.0f;
            }
            else if (const int tab = categoryAt (st, p); tab >= 0)
            {
                // Only the scroll position is reset, since the new tab's list may be shorter; the
                // search text carries over.
                st.tab = tab;
                st.scroll = 0.0f;
            }
            else if (st.moveGrip.contains (p))
                startMove();
            else if (!inside && !st.card.isEmpty())
                closeAll (st, open);
        }
        else if (st.doneButton.contains (p))
        {
            // Leaving through Done needs conflict-free modifiers. Otherwise the overlay stays in
            // customise mode and switches to tab 1, where the modifier rows can be changed.
            if (!catalog.hasModifierConflicts())
            {
                st.editMode = st.captureArmed = false;
                st.status = {};
                save (saveBindings);
            }
            else
            {
                st.status = "Fix conflicts first!";
                st.customiseTab = 1;
            }
        }
        else if (st.resetButton.contains (p))
        {
            catalog.resetToDefaults();
            // A capture armed before the reset would otherwise still be waiting for a key.
            st.captureArmed = false;
            st.status = "Reset to defaults";
            save (saveBindings);
        }
        else if (const auto tab = std::find_if (st.customiseTabRects.begin(), st.customiseTabRects.end(),
                                                [p] (const juce::Rectangle<float>& r) { return r.contains (p); });
                 tab != st.customiseTabRects.end())
        {
            st.customiseTab = (int) (tab - st.customiseTabRects.begin());
            st.captureArmed = false;
            st.status = {};
            st.scroll = 0.0f;
            st.scrollTrack = st.scrollThumb = {}; // the other tab's list has a bar of its own
        }
        else if (st.customiseTab == 0 && st.listArea.contains (p))
            pressKeyRow (st, catalog, p, rightButton, saveBindings);
        else if (st.customiseTab == 1 && pressModifierRow (st, catalog, p, saveBindings))
        {
        }
        else if (st.moveGrip.contains (p))
            startMove();
        else if (!inside && !st.card.isEmpty())
        {
            // On the modifier tab a press outside the card does not close the overlay while a
            // conflict stands. The card must be non-empty to get here, because an empty one
            // contains no point and every press would count as outside.
            if (st.customiseTab == 1 && catalog.hasModifierConflicts())
                st.status = "Fix conflicts first!";
            else
                closeAll (st, open);
        }
        st.open = open;
        // Closing also ends customising; a flag left set would put the next press straight back
        // into customise mode.
        customising = open && st.editMode;
        return armed;
    }

    // Maps the thumb's position along its free travel to 0..maxScroll. With a track of 200
    // starting at y 100, a thumb of 50, a grab of 20 and a maxScroll of 300, y 195 gives 75 / 150,
    // so scroll becomes 150. The span is at least 1, which covers a thumb as tall as its track.
    void dragShortcutOverlayScroll (ShortcutsOverlayState& st, float y)
    {
        const float span = std::max (1.0f, st.scrollTrack.getHeight() - st.scrollThumb.getHeight());
        st.scroll = std::clamp ((y - st.scrollGrab - st.scrollTrack.getY()) / span, 0.0f, 1.0f) * st.maxScroll;
    }

    void dragShortcutOverlayMove (ShortcutsOverlayState& st, juce::Point<float> p)
    {
        // Measured from the press rather than added up per event, so repeated calls with one point
        // give one result. An offset of (10, 0) pressed at (100, 50) and dragged to (130, 45)
        // becomes (40, -5).
        st.offset = st.offsetAtPress + (p - st.pressPos);
    }

    void wheelShortcutOverlay (ShortcutsOverlayState& st, float deltaY)
    {
        // A positive delta scrolls towards the top: 0.25 takes 20 off the scroll. The inner max
        // keeps the upper bound from falling below the lower one, which std::clamp does not allow.
        st.scroll = std::clamp (st.scroll - 80.0f * deltaY, 0.0f, std::max (0.0f, st.maxScroll));
    }
} // namespace quillotone
