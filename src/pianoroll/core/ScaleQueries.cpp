#include "pianoroll/core/ScaleQueries.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{
namespace
{
int degreeWeight (int pitchClass) noexcept
{
    if (pitchClass == 0)
        return 7;
    if (pitchClass == 7)
        return 6;
    if (pitchClass == 3 || pitchClass == 4)
        return 5;
    return 3;
}

// The pitch a note sounds at for the bass search; `rounded` says whether x needs rounding.
double bassPitchOf (const NoteData& n, double beat, double offset)
{
    const double v = n.lengthBeats < 0.0001 ? 0.0 : n.pitchOffsetAt (beat);
    const auto& pts = n.pitchPoints;
    const double f = pts.empty() ? 0.0 : pts.front().value;
    bool curved = false;
    for (const auto& p : pts)
        if (std::abs (p.value - f) > 1e-6)
            curved = true;
    if (curved || std::abs (v - f) >= 1e-9)
        return std::round (n.noteNumber + v - offset);
    if (pts.empty() || std::abs (f) < 0.5 || std::abs (f - offset) < 0.5)
        return n.noteNumber;
    return std::round (n.noteNumber + f - offset);
}
} // namespace

const ScaleEntry& scaleEntry (int index) noexcept
{
    static const ScaleEntry table[12] = {
        { "Major (Ionian)", "Maj", { 1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0, 1 } },
        { "Natural Minor", "Min", { 1, 0, 1, 1, 0, 1, 0, 1, 1, 0, 1, 0 } },
        { "Dorian", "Dor", { 1, 0, 1, 1, 0, 1, 0, 1, 0, 1, 1, 0 } },
        { "Phrygian", "Phr", { 1, 1, 0, 1, 0, 1, 0, 1, 1, 0, 1, 0 } },
        { "Lydian", "Lyd", { 1, 0, 1, 0, 1, 0, 1, 1, 0, 1, 0, 1 } },
        { "Mixolydian", "Mix", { 1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 1, 0 } },
        { "Locrian", "Loc", { 1, 1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0 } },
        { "Harmonic Minor", "HMi", { 1, 0, 1, 1, 0, 1, 0, 1, 1, 0, 0, 1 } },
        { "Melodic Minor", "MMi", { 1, 0, 1, 1, 0, 1, 0, 1, 0, 1, 0, 1 } },
        { "Pentatonic Maj", "PMj", { 1, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 0 } },
        { "Pentatonic Min", "PMn", { 1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 0 } },
        { "Blues", "Blu", { 1, 0, 0, 1, 0, 1, 1, 1, 0, 0, 1, 0 } },
    };
    return table[std::clamp (index, 0, 11)];
}

int pitchClassFromRoot (int note, int root) noexcept { return (((note % 12) + 12) % 12 - root + 12) % 12; }

bool isPitchInScale (int note, int root, int scaleIndex) noexcept
{
    return scaleEntry (scaleIndex).flags[(size_t) pitchClassFromRoot (note, ((root % 12) + 12) % 12)] != 0;
}

int snapNoteToScale (int n, bool highlightOn, bool snapOn, int root, int scaleIndex) noexcept
{
    if (!highlightOn || !snapOn || isPitchInScale (n, root, scaleIndex))
        return n;
    int down = -1, up = -1;
    for (int p = n - 1; p >= 0; --p)
        if (isPitchInScale (p, root, scaleIndex))
        {
            down = p;
            break;
        }
    for (int p = n + 1; p <= 127; ++p)
        if (isPitchInScale (p, root, scaleIndex))
        {
            up = p;
            break;
        }
    if (down < 0 && up < 0)
        return n;
    if (down < 0)
        return up;
    if (up < 0)
        return down;
    if (n - down != up - n)
        return n - down < up - n ? down : up;
    return degreeWeight (pitchClassFromRoot (up, root)) > degreeWeight (pitchClassFromRoot (down, root)) ? up : down;
}

bool isTuningSnapActive (bool tuningSnapOn, int edoDivisions, bool tuningHasGridSteps) noexcept
{
    if (!tuningSnapOn)
        return false;
    if (edoDivisions < 2 || edoDivisions == 12)
        return true;
    return tuningHasGridSteps;
}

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
