/*
 * Keeps one repeat period over the selected notes and turns a pull on its button into copies of
 * them. The shared state is the record in gestures().repeat: sync fits the period to the selection
 * or shifts it with the notes, press stores the part under the pointer, and drag reads that part
 * to move an edge or count copies. makeCopies inserts the copies, then moves the record onto the
 * farthest pass, so the next sync keeps the period.
 */
#include "pianoroll/mouse/RepeatSpan.h"

#include <algorithm>
#include <cmath>

namespace quillotone::repeat
{
    namespace
    {
        bool inside (juce::Rectangle<float> r, float grow, float x, float y) noexcept
        {
            // Tested before the rectangle grows: an empty one expanded by 2 px would be 4 px wide
            // and catch the pointer near the origin.
            if (r.getWidth() <= 0.0f || r.getHeight() <= 0.0f)
                return false;
            r = r.expanded (grow);
            return r.getX() <= x && x < r.getRight() && r.getY() <= y && y < r.getBottom(); // half-open
        }

        const char* const buttonHint = "Duplicate  |  Click: one copy after the span  |  Drag right: more copies  |  Drag left: copies before";
    } // namespace

    int hitTest (const RepeatSpanState& s, float x, float y) noexcept
    {
        // The order settles overlaps of the grown rectangles: the button wins over both handles,
        // and the end handle over the start handle.
        if (inside (s.buttonRect, 2.0f, x, y))
            return 3;
        if (inside (s.endHandleRect, 3.0f, x, y))
            return 2;
        if (inside (s.startHandleRect, 3.0f, x, y))
            return 1;
        return 0;
    }

    bool visible (RollPointer& roll)
    {
        auto& g = roll.gestures();
        if (roll.freeTransformActive() || roll.selectedNoteIds().empty() || g.boxActive)
            return false;
        const auto tool = roll.tool();
        if (!(tool == RollTool::highlight || (tool == RollTool::pencil && g.selectionLatch)))
            return false;
        if (g.repeat.dragPart != 0)
            return true;
        // Hidden while notes are being dragged or a point press waits.
        return !((g.moveActive || g.resizeActive || g.segmentDragActive) && g.maxTravel >= 4.0f) && !g.pointDragActive;
    }

    void initFromContent (RollPointer& roll, double contentStart, double contentEnd)
    {
        auto& s = roll.gestures().repeat;
        const double step = roll.gridStepBeats();
        if (roll.timeSnapOn() && step > 0.0)
        {
            // The 1e-6 is in grid steps, so an edge that rounding left a hair past a line does not
            // take in a whole extra step. With a step of 0.25, content from 1.1 to 1.9 gives
            // floor(4.4) = 4 and ceil(7.6) = 8, a period from 1 to 2.
            const double start = std::max (0.0, std::floor (contentStart / step + 1e-6) * step);
            const double end = std::ceil (contentEnd / step - 1e-6) * step;
            if (end > start)
            {
                s.start = start;
                s.end = end;
                return;
            }
        }
        s.start = contentStart;
        s.end = contentEnd;
    }

    juce::Rectangle<float> spanArea (RollPointer& roll)
    {
        const auto& s = roll.gestures().repeat;
        if (s.noteIds.empty() || !(s.end > s.start))
            return {};
        const auto area = roll.noteArea();
        const float x0 = roll.beatToX (s.start) - 8.0f, x1 = roll.beatToX (s.end) + 50.0f; // the brackets and the handle beyond the end
        return {x0, area.getY(), x1 - x0, area.getHeight()};
    }

    void refreshRepeatSpan (RollPointer& roll)
    {
        // Measured before sync, which overwrites the edges spanArea reads. The ids and edges are
        // copied for the same reason, as s refers to the live record.
        const auto before = spanArea (roll);
        const auto& s = roll.gestures().repeat;
        const auto ids = s.noteIds;
        const double start = s.start, end = s.end;
        sync (roll);
        if (ids == s.noteIds && start == s.start && end == s.end)
            return;
        const auto after = spanArea (roll);
        const auto both = before.isEmpty() ? after : after.isEmpty() ? before : before.getUnion (after);
        if (!both.isEmpty())
            roll.repaintArea (both);
    }

    void sync (RollPointer& roll)
    {
        auto& s = roll.gestures().repeat;
        const auto& selected = roll.selectedNoteIds();
        std::vector<int> ids (selected.begin(), selected.end()); // a set: already sorted
        // Reversed limits stand for no content: if no selected note is found, ce stays below cs
        // and the period is left as it is. maxCopiesBefore reads the same reversed pair as no
        // room.
        double cs = 1e9, ce = -1e9;
        for (const auto& n : roll.notes())
            if (selected.count (n.id) != 0)
            {
                cs = std::min (cs, n.startBeat);
                ce = std::max (ce, n.endBeat());
            }
        if (ids != s.noteIds)
        {
            s.noteIds = std::move (ids);
            s.followsContent = true;
            if (ce > cs)
                initFromContent (roll, cs, ce);
        }
        else if (ce > cs && s.followsContent)
        {
            initFromContent (roll, cs, ce);
        }
        else if (ce > cs && (cs != s.contentStart || ce != s.contentEnd))
        {
            // Each edge follows its own side of the content. A period of 0 to 4 over notes from 0
            // to 3 becomes 2 to 6 when they move 2 beats right; if the last note grows by 1
            // instead, the start stays and the end goes to 5.
            s.start += cs - s.contentStart;
            s.end += ce - s.contentEnd;
            // Shortened notes can push the end before the start: with a period of 0 to 1, content
            // of 0 to 3 cut to 0 to 1.5 would put the end at -0.5. The content range replaces it.
            if (s.end - s.start < 0.001)
            {
                s.start = cs;
                s.end = ce;
            }
        }
        s.contentStart = cs;
        s.contentEnd = ce;
    }

    bool hover (RollPointer& roll, const PointerEvent& e)
    {
        auto& s = roll.gestures().repeat;
        const int part = hitTest (s, e.x, e.y);
        if (part != s.hoverPart)
        {
            s.hoverPart = part;
            roll.repaintRoll();
        }
        if (part == 0)
            return false;
        roll.setPointerCursor (juce::MouseCursor::PointingHandCursor);
        if (part == 3)
            roll.setHint (buttonHint);
        else
            roll.setHint (juce::String ("Repeat span ") + (part == 1 ? "start" : "end")
                          + "  |  Drag: a gap or an overlap between copies (snaps; Alt = free)");
        return true;
    }

    bool press (RollPointer& roll, const PointerEvent& e)
    {
        if (!e.left || e.right)
            return false;
        auto& g = roll.gestures();
        auto& s = g.repeat;
        const int part = hitTest (s, e.x, e.y);
        if (part == 0)
            return false;
        s.dragPart = part;
        s.copyCount = 0;
        s.pressX = e.x;
        g.later.repeatHandleState = part; // the release finishes it
        g.later.repeatDraggedCount = 0;
        roll.setHint (part == 3 ? juce::String (buttonHint) : juce::String ("Repeat span  |  Drag to add a gap or an overlap  |  Alt: no snap"));
        roll.repaintRoll();
        return true;
    }

    juce::String formatBeats (double beats)
    {
        auto text = juce::String (beats, 3);
        if (text.containsChar ('.'))
        {
            while (text.endsWithChar ('0'))
                text = text.dropLastCharacters (1);
            if (text.endsWithChar ('.'))
                text = text.dropLastCharacters (1);
        }
        return text;
    }

    bool drag (RollPointer& roll, const PointerEvent& e)
    {
        auto& g = roll.gestures();
        auto& s = g.repeat;
        if (s.dragPart == 0)
            return false;
        if (s.dragPart == 1 || s.dragPart == 2)
        {
            const bool free = e.alt || !roll.timeSnapOn();
            const double step = roll.gridStepBeats();
            const double minimum = free ? 0.0625 : (step > 0.0 ? step : 4.0);
            const double b = std::max (0.0, e.alt ? roll.xToBeat (e.x) : roll.snapBeat (roll.xToBeat (e.x)));
            // The dragged edge stops one minimum short of the other, which stays put: with the end
            // at 4 and a step of 0.25, a start pulled to beat 5 stops at 3.75.
            if (s.dragPart == 1)
                s.start = std::min (s.end - minimum, b);
            else
                s.end = std::max (s.start + minimum, b);
            // From here sync shifts the period with its notes instead of fitting it to them again,
            // until the selection changes.
            s.followsContent = false;
            const double length = s.end - s.start;
            roll.setHint ("Repeat span: " + formatBeats (length) + (std::abs (length - 1.0) < 1e-9 ? " beat" : " beats"));
            roll.repaintRoll();
            return true;
        }
        const double period = s.end - s.start;
        const double stepPx = std::max (8.0, (double) roll.pixelsPerBeat() * period);
        // Rounds to the nearest copy: at 100 px a copy, a pull of 149 px gives 1 and 150 gives 2,
        // while -50 to 49 gives 0.
        int n = (int) std::floor ((e.x - s.pressX) / stepPx + 0.5);
        n = std::clamp (n, -maxCopiesBefore (s), kMaxCopies);
        s.copyCount = n;
        g.later.repeatDraggedCount = n;
        if (n != 0)
            roll.setHint ("Release: " + juce::String (std::abs (n)) + (std::abs (n) == 1 ? " copy" : " copies") + (n < 0 ? " before" : ""));
        else if (e.x < s.pressX - stepPx / 2)
            roll.setHint ("No room before the song start  |  Drag right for copies after");
        else
            roll.setHint ("Drag right: copies after  |  Drag left: copies before  |  Back here: none");
        roll.repaintRoll();
        return true;
    }

    int maxCopiesBefore (const RepeatSpanState& s) noexcept
    {
        const double period = s.end - s.start;
        if (period <= 0.0 || s.contentStart >= s.contentEnd)
            return 0;
        // Counted from the first note, not from the span's start: notes from beat 9 with a period
        // of 4 have room for 2 copies, at 5 and 1. The 1e-9 saves an exact multiple that rounding
        // left slightly low.
        const int n = (int) std::floor (s.contentStart / period + 1e-9);
        return std::clamp (n, 0, kMaxCopies);
    }

    void makeCopies (RollPointer& roll, int count)
    {
        auto& s = roll.gestures().repeat;
        const double period = s.end - s.start;
        if (s.noteIds.empty() || period <= 0.0 || count == 0)
            return;
        if (count < 0)
            count = -std::min (maxCopiesBefore (s), -count);
        count = std::min (count, kMaxCopies);
        if (count == 0)
            return;
        const double offset = count > 0 ? period : -period;
        const int passes = std::abs (count);

        // Gathered before the first insert, so later passes do not copy earlier copies. The search
        // needs noteIds sorted, which holds because sync and the end of this method both fill it
        // from a set.
        NoteSequence::NoteList sources;
        for (const auto& n : roll.notes())
            if (std::binary_search (s.noteIds.begin(), s.noteIds.end(), n.id))
                sources.push_back (n);
        if (sources.empty())
            return;

        auto& seq = roll.sequence();
        seq.pushUndoState(); // every copy of the gesture is one step
        std::set<int> all, last;
        seq.beginBatch(); // the player never hears half of the copies
        for (int pass = 1; pass <= passes; ++pass)
        {
            last.clear();
            // Taken by value, so each pass shifts the source afresh: with a period of 4 and three
            // copies, a note at 1 lands at 5, 9 and 13.
            for (auto copy : sources)
            {
                copy.stackGroup = 0;
                copy.startBeat += pass * offset;
                const int id = seq.insertNote (std::move (copy));
                all.insert (id);
                last.insert (id);
            }
        }
        seq.endBatch();

        roll.selectedNoteIds() = last;
        roll.setCurrentNoteId (last.empty() ? -1 : *last.begin());
        roll.selectedPoints().clear();
        roll.selectedSegments().clear();
        scale::applyToNotes (seq, roll.scaleLock(), all);
        roll.resync();

        // The record takes the new ids and the shifted range, so sync sees neither a new selection
        // nor moved notes, and a period set by hand survives. Two copies of notes from 0 to 3 with
        // a period of 0 to 4 leave the period at 8 to 12, where the next copies go on.
        s.noteIds.assign (last.begin(), last.end());
        const double shift = passes * offset;
        s.start += shift;
        s.end += shift;
        s.contentStart += shift;
        s.contentEnd += shift;
        roll.repaintRoll();
    }
} // namespace quillotone::repeat
