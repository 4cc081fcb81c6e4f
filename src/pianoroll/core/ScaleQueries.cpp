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

} // namespace quillotone
