/*
 * Finds which handle of a selection's box lies under the pointer, selects notes with a rubber band
 * and adds pitch points to a note. Both hit tests build a box in pixels from beat and pitch bounds
 * and pass it to boxHandle, so notes and points share one handle numbering, with -1 for no hit.
 * The bounds are recomputed from the current selection on each call. The rubber band writes
 * straight into the roll's selection sets, while pitch points go through the sequence in a batch.
 */
#include "pianoroll/mouse/SelectionBoxes.h"
#include "pianoroll/mouse/ToolHandles.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillotone::select
{
    namespace
    {
        bool near (float a, float b) { return std::abs (a - b) <= kHandleReach + 1e-3f; } // inclusive, float rounding aside

        // The handles 0..7 of a box, the first match winning.
        int boxHandle (float left, float top, float right, float bottom, float x, float y)
        {
            const float cx = (left + right) * 0.5f, cy = (top + bottom) * 0.5f;
            // Handles run clockwise from the top left: 0, 2, 4 and 6 are corners, 1, 3, 5 and 7
            // edge middles. On a box small enough for reaches to overlap, this order of tests
            // settles the hit, so the top edge goes first.
            if (near (y, top))
            {
                if (near (x, left))
                    return 0;
                if (near (x, cx))
                    return 1;
                if (near (x, right))
                    return 2;
            }
            if (near (x, right))
            {
                if (near (y, cy))
                    return 3;
                if (near (y, bottom))
                    return 4;
            }
            if (near (y, bottom))
            {
                if (near (x, cx))
                    return 5;
                if (near (x, left))
                    return 6;
            }
            if (near (x, left) && near (y, cy))
                return 7;
            return -1;
        }

        float rowTop (RollPointer& roll, double pitch) { return roll.pitchToY (pitch); }
    } // namespace

    NoteBounds getSelectionBounds (RollPointer& roll)
    {
        const auto b = boxes::selectedNoteBounds (press::boxInputs (roll));
        return {b.start, b.end, b.low, b.high};
    }

    int hitTestSelectionHandle (RollPointer& roll, float x, float y)
    {
        if (roll.selectedNoteIds().empty())
            return -1;
        const auto b = getSelectionBounds (roll);
        const float rowH = roll.rowHeight();
        // The box is inset by 15% of a row at the top and bottom. With 20 px rows its top lies 3
        // px below the highest row's top and its bottom 17 px below the lowest row's top.
        return boxHandle (roll.beatToX (b.start), rowTop (roll, b.high) + 0.15f * rowH, roll.beatToX (b.end),
                          rowTop (roll, b.low) + 0.85f * rowH, x, y);
    }

    PointBounds getSelectedPointBounds (RollPointer& roll)
    {
        PointBounds b;
        bool any = false;
        for (const auto& [id, index] : roll.selectedPoints())
        {
            // A selected point whose note or index no longer exists is skipped. If none is left,
            // the default bounds are returned.
            const auto* n = roll.findLocal (id);
            if (n == nullptr || index < 0 || index >= (int) n->pitchPoints.size())
                continue;
            const auto& p = n->pitchPoints[(size_t) index];
            const double beat = n->startBeat + n->lengthBeats * p.time, pitch = n->noteNumber + p.value;
            // The first valid point sets all four bounds, so the default values never stretch the
            // box.
            if (!any)
                b = {beat, beat, pitch, pitch};
            b.lowBeat = std::min (b.lowBeat, beat);
            b.highBeat = std::max (b.highBeat, beat);
            b.lowPitch = std::min (b.lowPitch, pitch);
            b.highPitch = std::max (b.highPitch, pitch);
            any = true;
        }
        return b;
    }

    int hitTestPointBoxHandle (RollPointer& roll, float x, float y, bool pointSelectionActive, float pointDiameter)
    {
        const auto tool = roll.tool();
        if (tool != RollTool::pencil && tool != RollTool::point)
            return -1;
        const auto count = roll.selectedPoints().size();
        // Three points or more always get a box. Two get one only during an active point
        // selection, or with the Point tool while no segment is selected.
        const bool offered = count >= 3
                             || (count == 2 && (pointSelectionActive || (tool == RollTool::point && roll.selectedSegments().empty())));
        if (!offered)
            return -1;
        const auto b = getSelectedPointBounds (roll);
        const float pad = pointDiameter * 0.5f + 4.0f, half = roll.rowHeight() * 0.5f;
        float left = roll.beatToX (b.lowBeat) - pad, right = roll.beatToX (b.highBeat) + pad;
        float top = rowTop (roll, b.highPitch) + half - pad, bottom = rowTop (roll, b.lowPitch) + half + pad;
        // Points at nearly the same beat or pitch would crowd the handles together, so the box
        // grows around its centre to the smallest size.
        if (right - left < kSmallestPointBox)
        {
            const float c = (left + right) * 0.5f;
            left = c - kSmallestPointBox * 0.5f;
            right = c + kSmallestPointBox * 0.5f;
        }
        if (bottom - top < kSmallestPointBox)
        {
            const float c = (top + bottom) * 0.5f;
            top = c - kSmallestPointBox * 0.5f;
            bottom = c + kSmallestPointBox * 0.5f;
        }
        if (const int h = boxHandle (left, top, right, bottom, x, y); h >= 0)
            return h;
        // Handle 8 is the box's centre. It is tested last, so an edge or corner handle in reach
        // wins.
        return near (x, (left + right) * 0.5f) && near (y, (top + bottom) * 0.5f) ? 8 : -1;
    }

    void boxSelectNotes (RollPointer& roll, float x1, float y1, float x2, float y2, bool additive)
    {
        auto& selected = roll.selectedNoteIds();
        if (!additive)
        {
            selected.clear();
            roll.selectedPoints().clear();
            roll.selectedSegments().clear();
        }
        const float minX = std::min (x1, x2), maxX = std::max (x1, x2), minY = std::min (y1, y2), maxY = std::max (y1, y2);
        const double b0 = roll.xToBeat (minX), b1 = roll.xToBeat (maxX);
        const float rowH = roll.rowHeight();
        for (const auto& n : roll.notes())
        {
            // A cheap test in beats before any pixel work: notes that merely touch the band's edge
            // are out, and so are ghosted ones.
            if (n.ghosted || !(b0 < n.endBeat() && n.startBeat < b1))
                continue;
            const float nx = roll.beatToX (n.startBeat), w = roll.beatToX (n.endBeat()) - nx;
            const double base = n.exactPitch();
            const float top = rowTop (roll, base);
            bool hit = false;
            // The note is shrunk by 2 px on each side, so the band has to reach more than 2 px
            // into it.
            if (n.pitchPoints.empty())
                hit = nx + w - 2.0f > minX && nx + 2.0f < maxX && top + rowH - 2.0f > minY && top + 2.0f < maxY;
            else
            {
                // A bent note is tested along its curve, about one sample per 8 px and at least 8
                // steps: 200 px gives 25 steps, 20 px gives 8.
                const int steps = std::max ((int) (w * 0.125f), 8);
                const float centre = top + rowH * 0.5f;
                for (int k = 0; k <= steps && !hit; ++k)
                {
                    const float sx = nx + w * (float) k / (float) steps;
                    if (sx < minX || sx > maxX)
                        continue;
                    const double offset = n.pitchOffsetAt (n.startBeat + n.lengthBeats * k / steps);
                    // The bend is added as a pixel difference from the note's own row, so the
                    // sample follows the drawn curve and not the flat row.
                    const float sy = centre + (roll.pitchToY (base + offset) - roll.pitchToY (base));
                    // The curve counts as a strip reaching 30% of a row above and below its
                    // centre.
                    hit = sy + 0.3f * rowH > minY && sy - 0.3f * rowH < maxY;
                }
            }
            if (hit)
                selected.insert (n.id);
        }
        // The current note is the first id of the whole selection, which in an additive band can
        // be a note selected earlier; -1 when nothing is selected.
        roll.setCurrentNoteId (selected.empty() ? -1 : *selected.begin());
    }

    void addPitchPointWithEnds (RollPointer& roll, int noteId, double t, double value)
    {
        auto& seq = roll.sequence();
        const auto note = seq.findNote (noteId);
        if (!note)
            return;
        // Taken before the insertion, because end points are added only along with a note's first
        // point.
        const bool first = note->pitchPoints.empty();
        seq.beginBatch();
        seq.insertPitchPoint (noteId, t, value);
        // The curve starts at 0 and holds the new value to the end: a first point at t 0.5 with
        // value 2 gives (0, 0), (0.5, 2) and (1, 2). A point within 0.01 of an end stands in for
        // that end.
        if (first && t > 0.01)
            seq.insertPitchPoint (noteId, 0.0, 0.0);
        if (first && t < 0.99)
        {
            const int end = seq.insertPitchPoint (noteId, 1.0, value);
            // The added end is marked as automatic, which tells it apart from points placed by
            // hand. An index outside the list leaves the note unmarked.
            seq.editNote (noteId, [end] (NoteData& n)
                          {
                              if (end >= 0 && end < (int) n.pitchPoints.size())
                                  n.pitchPoints[(size_t) end].autoEndPoint = true;
                          });
        }
        seq.endBatch();
    }
} // namespace quillotone::select
