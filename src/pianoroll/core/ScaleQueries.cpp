/*
 * Answers which notes belong to a scale, where a note should move to reach one, and what a key is
 * called. Membership takes one path: the note is reduced to semitones above the root, which index
 * the twelve flags of a table entry. The two snapping searches walk outwards from a note with that
 * test and differ in the pitches they accept and in how they settle a tie.
 */
#include "pianoroll/core/ScaleQueries.h"

#include "model/MusicHelpers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillotone
{
namespace
{
// Ranks a pitch for ties in snapNoteToScale, where the order alone counts: root, fifth, either
// third, then the rest.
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
    // The names here; the semitones come from the model's one table, which the sketch's scale mask
    // reads too.
    static const auto table = []
    {
        // The order must match the index builtInScaleFlags takes, since row i here is paired with
        // its flags for i.
        static constexpr const char* names[12][2] = {
            { "Major (Ionian)", "Maj" }, { "Natural Minor", "Min" },  { "Dorian", "Dor" },        { "Phrygian", "Phr" },
            { "Lydian", "Lyd" },         { "Mixolydian", "Mix" },     { "Locrian", "Loc" },       { "Harmonic Minor", "HMi" },
            { "Melodic Minor", "MMi" },  { "Pentatonic Maj", "PMj" }, { "Pentatonic Min", "PMn" }, { "Blues", "Blu" },
        };
        std::array<ScaleEntry, 12> t {};
        for (int i = 0; i < 12; ++i)
        {
            t[(size_t) i].name = names[i][0];
            t[(size_t) i].shortName = names[i][1];
            const auto& flags = builtInScaleFlags (i);
            for (size_t k = 0; k < 12; ++k)
                t[(size_t) i].flags[k] = flags[k] != 0 ? 1u : 0u;
        }
        return t;
    }();
    return table[(size_t) std::clamp (index, 0, 11)];
}

// Takes negative notes too, but needs root within 0..11; isPitchInScale wraps its root first
// because the result becomes an array index.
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
    // Both are equally near. In C major 66 goes up to 67, as the fifth outranks the fourth, while
    // 70 goes down to 69 because equal weights favour the lower note.
    return degreeWeight (pitchClassFromRoot (up, root)) > degreeWeight (pitchClassFromRoot (down, root)) ? up : down;
}

juce::String countWithNoun (int count)
{
    return juce::String (count) + (count == 1 ? " note" : " notes");
}

juce::String scaleKeyName (int root, int scaleIndex, bool preferFlat)
{
    int letter = 0, accidental = 0;
    spellPitchClass (root, preferFlat, letter, accidental);
    juce::String name;
    name << juce::String::charToString ("CDEFGAB"[letter]) << (accidental > 0 ? "#" : accidental < 0 ? "b" : "") << " ";
    const int scale = std::clamp (scaleIndex, 0, 11);
    return name + (scale == 0 ? juce::String ("major") : scale == 1 ? juce::String ("minor") : juce::String (scaleEntry (scale).name));
}

int scaleSnapTarget (const NoteData& note, int root, int scaleIndex) noexcept
{
    // The note numbers that keep the whole pitch curve inside 0..127.
    double lowest = 0.0, highest = 0.0;
    for (const auto& p : note.pitchPoints)
        lowest = std::min (lowest, p.value), highest = std::max (highest, p.value);
    // Pitch points are offsets from the note number: a dip of -2.5 and a peak of 1.2 leave notes 3
    // to 125.
    const int lo = std::clamp ((int) std::ceil (-lowest), 0, 127);
    const int hi = std::clamp ((int) std::floor (127.0 - highest), 0, 127);
    const auto acceptable = [&] (int p) { return p >= lo && p <= hi && isPitchInScale (p, root, scaleIndex); };
    int down = -1, up = -1;
    // The note's own pitch is not tested, so even a note in the scale gets a neighbour. The result
    // is -1 when neither side has one.
    for (int p = note.noteNumber - 1; p >= lo && down < 0; --p)
        if (acceptable (p))
            down = p;
    for (int p = note.noteNumber + 1; p <= hi && up < 0; ++p)
        if (acceptable (p))
            up = p;
    if (down < 0 || up < 0)
        return down < 0 ? up : down;
    const int below = note.noteNumber - down, above = up - note.noteNumber;
    if (below != above)
        return below < above ? down : up;
    // On a tie a curve ending more than 0.05 above its start goes up; a flat or falling one, or
    // one with fewer than two points, goes down.
    const bool rises = note.pitchPoints.size() >= 2 && note.pitchPoints.back().value - note.pitchPoints.front().value > 0.05;
    return rises ? up : down;
}

bool isTuningSnapActive (bool tuningSnapOn, int edoDivisions, bool tuningHasGridSteps) noexcept
{
    if (!tuningSnapOn)
        return false;
    // Plain semitones can be snapped to without grid steps from the tuning; other divisions depend
    // on them.
    if (edoDivisions < 2 || edoDivisions == 12)
        return true;
    return tuningHasGridSteps;
}

} // namespace quillotone
