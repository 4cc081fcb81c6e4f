/*
 * Picks the notes whose span covers a beat, works out what each sounds at and reduces the lowest
 * to a pitch class. The span tests share a tolerance of 1e-9 beats and change sides at a note's
 * end, and the rule for flat curves is applied both in the bass search and in effectiveNoteNumber.
 */
#include "transforms/NoteRoots.h"

#include <cmath>

namespace quillotone
{
namespace
{
// The pitch a note sounds at for the bass search: a curved or bent note at its rounded
// pitch there, a flat one at its key or, when its points move it half a semitone or more, at that key.
double bassPitchOf (const NoteData& n, double beat, double offset)
{
    const double v = n.lengthBeats < 0.0001 ? 0.0 : n.pitchOffsetAt (beat);
    const auto& pts = n.pitchPoints;
    const double f = pts.empty() ? 0.0 : pts.front().value;
    bool curved = false;
    for (const auto& p : pts)
        if (std::abs (p.value - f) > 1e-6)
            curved = true;
    // The pitch at the beat can differ from the first point even when the points are level, so
    // both are tested.
    if (curved || std::abs (v - f) >= 1e-9)
        return std::round (n.noteNumber + v - offset);
    // With offset 0.3, a flat value of 2.3 on key 60 passes on to give 62, while 0.3 stays at 60.
    if (pts.empty() || std::abs (f) < 0.5 || std::abs (f - offset) < 0.5)
        return n.noteNumber;
    return std::round (n.noteNumber + f - offset);
}
} // namespace

int findBassPitchClassAt (const std::vector<NoteData>& notes, double b, int focusId, double offset, bool atNoteEnd)
{
    bool found = false;
    double lowest = 0.0;
    for (const auto& n : notes)
    {
        const double s = n.startBeat, e = n.startBeat + n.lengthBeats;
        bool counts;
        if (n.id == focusId)
            counts = s <= b && b <= e;
        else if (atNoteEnd)
            counts = s + 1e-9 < b && b <= e + 1e-9;
        else
            counts = s - 1e-9 <= b && b < e - 1e-9;
        if (!counts)
            continue;
        const double x = bassPitchOf (n, b, offset);
        if (!found || x < lowest)
        {
            lowest = x;
            found = true;
        }
    }
    if (!found)
        return 0;
    const int pitch = (int) std::lround (lowest);
    return ((pitch % 12) + 12) % 12;
}

bool overlapsOtherNoteAt (const std::vector<NoteData>& notes, double b, const NoteData& note)
{
    // A note without length is never at its end, so it takes the start rule.
    const bool atEnd = note.lengthBeats > 0.0 && b >= note.startBeat + note.lengthBeats - 1e-9;
    for (const auto& o : notes)
    {
        if (o.id == note.id)
            continue;
        const double s = o.startBeat, e = o.startBeat + o.lengthBeats;
        if (atEnd ? (s + 1e-9 < b && b <= e + 1e-9) : (s - 1e-9 <= b && b < e - 1e-9))
            return true;
    }
    return false;
}

int effectiveNoteNumber (const NoteData& note, double offset) noexcept
{
    if (note.pitchPoints.empty())
        return note.noteNumber;
    const double f = note.pitchPoints.front().value;
    if (std::abs (f) < 0.5 || std::abs (f - offset) < 0.5)
        return note.noteNumber;
    return (int) std::round (note.noteNumber + f - offset);
}

} // namespace quillotone
