#pragma once

#include "model/NoteData.h"
#include "pianoroll/core/TuningLabels.h" // formatCentsLabel

#include <juce_core/juce_core.h>

#include <set>
#include <vector>

namespace quillotone
{

// The loaded tuning as the key column reads it: whether interval labels show, how the interval
// root is found, and the name or cents of each degree. Whoever loads a tuning fills it; until a
// tuning is loaded the labels stay plain note names. Message thread.
struct KeyTuning
{
    bool snapOn = false, loaded = false, intervalLabels = false;
    int mode = 0;                           // 1: the root stays on the key root
    double referenceOffsetSemitones = 0.0;  // the tuning's global offset
    int period = 12;                        // degrees per octave
    bool keyRelative = true;                // the degrees count from a root rather than from 60
    int rootKey = -1;                       // the key the tuning fixes degree 0 on (a keyboard map), -1 none
    std::vector<double> degreeCents;        // cents of each degree above the root
    juce::StringArray degreeNames;          // one per degree, else no names

    bool labelsOn() const noexcept { return snapOn && loaded && intervalLabels && period > 0; }
};

// The interval text of degree d (0..period-1): its name when the tuning names every degree, else
// its cents (from the list, or d × 1200 / period) as formatCentsLabel.
juce::String keyIntervalText (const KeyTuning&, int degree);

// Pitch class 0..11 of the lowest pitch sounding at a beat, the tuning's offset taken off first;
// -1 when nothing sounds. The strict note counts only inside its exact span; the others also
// within a millionth of a beat of their ends.
int findBassPitchClassAt (const std::vector<NoteData>& notes, double beat, int strictNoteId, double referenceOffset);

// The root the key column's intervals count from: the key root when the tuning fixes it, else the
// harmony at the current note (or the first selected one), or at the cursor beat.
struct IntervalRootInputs
{
    int keyRoot = 0;
    int currentNoteId = -1;
    const std::set<int>* selectedNoteIds = nullptr;
    double cursorBeat = 0.0;
    double alternativeCursorBeat = -1.0;
    bool alternativeCursorOn = false;
};
int keyIntervalRoot (const KeyTuning&, const std::vector<NoteData>& notes, const IntervalRootInputs&);

} // namespace quillotone

namespace quillotone
{
// The 14-bit pitch wheel (0..16383) that retunes key n to the loaded twelve-degree tuning, the
// degrees counted from the root (0..11): the degree's cents less its equal-tempered cents, plus the
// tuning's global offset, at the given wheel units per semitone. 8192 when no tuning is loaded and
// active, or when its degrees are not twelve.
int keyTuningBend (const KeyTuning&, int root, int noteNumber, double unitsPerSemitone) noexcept;

// The same on an equal division of `divisions` steps, rows anchored at 60: the key's step counted
// from the root step (the tuning's own root key, else the degree root with key-relative degrees,
// else 60), split into periods and a degree whose cents give the pitch. degreeRoot is the division
// degree of the harmony at the current beat, -1 for none (the key's own step then). 8192 when the
// tuning is off or has another number of degrees than the division.
int edoKeyTuningBend (const KeyTuning&, int divisions, int noteNumber, int degreeRoot, double unitsPerSemitone) noexcept;
} // namespace quillotone
