/*
 * Resolves a pointer position to one target by asking the roll's hit tests in a fixed order and
 * stopping at the first match. curveOrNote holds the part that hover and press share; its hover
 * flag decides where Bezier handles rank and whether the badge and start edge are asked at all.
 * hoverTarget wraps it with widget tests before and the point-box handle after, while pressTarget
 * uses it alone.
 */
#include "pianoroll/mouse/HitOrder.h"

namespace quillotone::hits
{
    namespace
    {
        // A Bezier handle end of the current or a selected note: (note, point) or (-1, -1).
        std::pair<int, int> bezierHandle (RollPointer& r, float x, float y)
        {
            // Handles of other notes are not tested. Where handles of several eligible notes
            // overlap, the first in notes() order wins.
            for (const auto& n : r.notes())
                if (n.id == r.currentNoteId() || r.isNoteSelected (n.id))
                    if (const auto hit = r.hitTestBezierHandle (n.id, x, y); hit.index >= 0)
                        return {n.id, hit.index};
            return {-1, -1};
        }

        // The note and curve targets in the order both handlers share after their own first steps.
        Hit curveOrNote (RollPointer& r, float x, float y, bool hover)
        {
            // A press prefers the handle to a pitch point under it, while a hover asks for handles
            // only after the point, badge and start edge.
            if (!hover)
                if (const auto [id, i] = bezierHandle (r, x, y); id >= 0)
                    return {Target::bezierHandle, id, i};
            if (const auto [id, i] = r.hitTestPitchPoint (x, y); id >= 0)
                return {Target::pitchPoint, id, i};
            if (hover)
            {
                if (const int id = r.hitTestCurveBadge (x, y); id >= 0)
                    return {Target::curveBadge, id, -1};
                if (const int id = r.hitTestNoteStartEdge (x, y); id >= 0)
                    return {Target::noteStartEdge, id, -1};
                if (const auto [id, i] = bezierHandle (r, x, y); id >= 0)
                    return {Target::bezierHandle, id, i};
            }
            // Both parts must be valid: a hit that names a note but no segment falls through to
            // the tests below.
            if (const auto [id, i] = r.hitTestPitchCurve (x, y); id >= 0 && i >= 0)
                return {Target::curveSegment, id, i};
            if (const auto [id, i] = r.hitTestLfoCurve (x, y); id >= 0 && i >= 0)
                return {Target::lfoSegment, id, i};
            if (const int id = r.findNoteIdAt (x, y, false); id >= 0)
                return {Target::note, id, -1};
            return {};
        }
    } // namespace

    Hit hoverTarget (RollPointer& r, float x, float y, bool selectionBoxShown)
    {
        if (const int id = r.hitTestSmartCopyBadge (x, y); id >= 0)
            return {Target::smartCopyBadge, id, -1};
        if (r.hitTestSelectedLfo (x, y))
            return {Target::selectedLfo};
        if (r.isOverNoteDesignWidget (x, y))
            return {Target::noteDesignWidget};
        if (selectionBoxShown && r.hitTestSelectionBoxHandle (x, y))
            return {Target::selectionBoxHandle};
        // An empty result must not end the search here, or the point-box handle below would never
        // be reached.
        if (const auto hit = curveOrNote (r, x, y, true); hit.target != Target::none)
            return hit;
        if (r.hitTestPointBoxHandle (x, y))
            return {Target::pointBoxHandle};
        return {};
    }

    Hit pressTarget (RollPointer& r, float x, float y) { return curveOrNote (r, x, y, false); }
} // namespace quillotone::hits
