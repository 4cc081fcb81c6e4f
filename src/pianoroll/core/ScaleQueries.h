#pragma once

#include "model/MusicHelpers.h" // snapPitchToScale
#include "model/NoteData.h"
#include "transforms/NoteRoots.h" // findBassPitchClassAt, overlapsOtherNoteAt, effectiveNoteNumber

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <vector>

namespace quillotone
{

// One of the twelve built-in scales: its name, short name and the semitones above the root.
struct ScaleEntry
{
    const char* name;
    const char* shortName;
    std::array<std::uint32_t, 12> flags;
};

// The built-in scale table, index 0..11 (Major (Ionian) .. Blues); other indices clamp.
const ScaleEntry& scaleEntry (int index) noexcept;

// The pitch class of a note relative to a root, 0..11.
int pitchClassFromRoot (int note, int root) noexcept;

// Whether the note's pitch class is in the scale (highlight and snap switches are not looked at).
bool isPitchInScale (int note, int root, int scaleIndex) noexcept;

// The note on the scale "Snap to scale" gives: unchanged unless highlight and snap are both on or
// when in the scale; else the nearer in-scale neighbour, ties going up only to a strictly
// heavier degree (root 7, fifth 6, thirds 5, others 3).
int snapNoteToScale (int note, bool highlightOn, bool snapOn, int root, int scaleIndex) noexcept;

// "1 note", "3 notes".
juce::String countWithNoun (int count);

// "C major", "A minor", "F# Dorian", "Bb Harmonic Minor": the root in the flat preference.
juce::String scaleKeyName (int root, int scaleIndex, bool preferFlat);

// Where "Snap to scale" moves a note: the nearest in-scale note number below or above it that keeps
// its pitch curve inside 0..127; on a tie the upper one when the curve rises (its last point more
// than 0.05 semitone over its first), else the lower. -1 when no note number has room.
int scaleSnapTarget (const NoteData& note, int root, int scaleIndex) noexcept;

// Tuning snap is in force: on, and the grid is 12-tone, or a loaded tuning has exactly the grid's
// steps (the caller says whether it has).
bool isTuningSnapActive (bool tuningSnapOn, int edoDivisions, bool tuningHasGridSteps) noexcept;

} // namespace quillotone
