#pragma once

#include "model/NoteSequence.h"

#include <functional>

// Which note edge a press in the grid grabs: the end edge of a plain note within a tolerance that
// grows with the note's drawn width (3 to 6 px), and, where the end of one note and the start of the
// next lie within 3 px, the side of their midpoint the press is on. Message thread.
namespace quillotone
{
    class RollPointer;
}

namespace quillotone::edges
{
    // The roll's mapping as the edge tests need it.
    struct Geometry
    {
        std::function<float (double beat)> beatToX;
        std::function<float (double pitch)> pitchToY; // top of the row of a fractional pitch
        float pixelsPerBeat = 1.0f;
        float rowHeight = 1.0f;
    };

    // The roll's own mapping (the roll outlives the geometry).
    Geometry geometryOf (const RollPointer&);

    // max (3, min (6, 0.15 x the note's drawn width)).
    float endTolerance (float noteWidthPixels) noexcept;

    // The first plain note (no pitch points, no generated pitch-LFO curve) in list order whose end lies
    // within its tolerance of x and whose row holds y; -1 none.
    int endEdgeCandidate (const NoteSequence::NoteList& notes, const Geometry& geometry, float x, float y);

    struct Candidates
    {
        int startNote = -1;
        int endNote = -1;
    };

    // Applies the midpoint rule: when both candidates exist on different notes and their edges lie less
    // than 3 px apart, the start candidate goes when the midpoint lies right of x, else the end candidate.
    Candidates resolve (const NoteSequence::NoteList& notes, const Geometry& geometry, Candidates c, float x);
} // namespace quillotone::edges
