/*
 * Works out in pixels which note edge a pointer position belongs to. A Geometry carries the
 * mapping as callables and scales, so endEdgeCandidate and resolve need only that and a note list.
 * Both place an end edge the same way, at the mapped start plus the length times pixelsPerBeat.
 */
#include "pianoroll/mouse/EdgeHits.h"
#include "pianoroll/mouse/RollPointer.h"

#include <algorithm>
#include <cmath>

namespace quillotone::edges
{
    Geometry geometryOf (const RollPointer& roll)
    {
        Geometry g;
        g.beatToX = [&roll] (double b) { return roll.beatToX (b); };
        g.pitchToY = [&roll] (double p) { return roll.pitchToY (p); };
        g.pixelsPerBeat = roll.pixelsPerBeat();
        g.rowHeight = roll.rowHeight();
        return g;
    }

    namespace
    {
        bool hasGeneratedPitchCurve (const NoteData& n)
        {
            return std::any_of (n.pitchLfos.begin(), n.pitchLfos.end(),
                                [] (const PitchLfo& l) { return !l.generatedPoints.empty(); });
        }

        const NoteData* byId (const NoteSequence::NoteList& notes, int id)
        {
            const auto it = std::find_if (notes.begin(), notes.end(), [id] (const NoteData& n) { return n.id == id; });
            return it == notes.end() ? nullptr : &*it;
        }
    } // namespace

    float endTolerance (float noteWidthPixels) noexcept
    {
        // A 10 px note gives 1.5 and is raised to 3, a 30 px note gives 4.5, and from 40 px on the
        // result stays at 6.
        return std::max (3.0f, std::min (6.0f, 0.15f * noteWidthPixels));
    }

    int endEdgeCandidate (const NoteSequence::NoteList& notes, const Geometry& geometry, float x, float y)
    {
        for (const auto& n : notes)
        {
            // Ghosted notes are passed over too. The row test below knows only the one pitch from
            // exactPitch, which a curve may have left by the note's end.
            if (n.ghosted || !n.pitchPoints.empty() || hasGeneratedPitchCurve (n))
                continue;
            const float width = static_cast<float> (n.lengthBeats) * geometry.pixelsPerBeat;
            const float endX = geometry.beatToX (n.startBeat) + width;
            const float tolerance = endTolerance (width);
            if (x < endX - tolerance || x > endX + tolerance)
                continue;
            const float top = geometry.pitchToY (n.exactPitch());
            // Both borders count, so a y exactly between two rows fits either, and list order
            // decides.
            if (y >= top && y <= top + geometry.rowHeight)
                return n.id;
        }
        return -1;
    }

    Candidates resolve (const NoteSequence::NoteList& notes, const Geometry& geometry, Candidates c, float x)
    {
        if (c.startNote < 0 || c.endNote < 0 || c.startNote == c.endNote)
            return c;
        const auto* s = byId (notes, c.startNote);
        const auto* e = byId (notes, c.endNote);
        if (s == nullptr || e == nullptr)
            return c;
        const float startX = geometry.beatToX (s->startBeat);
        const float endX = geometry.beatToX (e->startBeat) + static_cast<float> (e->lengthBeats) * geometry.pixelsPerBeat;
        if (std::abs (startX - endX) >= 3.0f)
            return c;
        // With the edges at 100 and 102 the midpoint is 101: x = 100.5 keeps the end, while x =
        // 101 or more keeps the start.
        const float mid = 0.5f * (startX + endX);
        if (mid > x)
            c.startNote = -1; // left of the join: the earlier note's end
        else
            c.endNote = -1;
        return c;
    }
} // namespace quillotone::edges
