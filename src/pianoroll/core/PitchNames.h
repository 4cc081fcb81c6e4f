#pragma once

#include "model/MusicHelpers.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace quillotone
{

// How the roll names pitches: the key's spelling (cached by a key of the scale highlight, flat
// naming, scale and root), scale degrees on the key rows, and the frequency readout.
struct PitchNaming
{
    bool flatKeyName = false;      // the key is named with flats (Db rather than C#)
    bool showScaleDegrees = false;
    bool frequencyReadout = false;
    double referenceHz = 440.0;    // A4
    int cacheKey = -1;
    PitchSpelling cached;
};

// The cache key of a spelling: ((highlight 32 | flat 16 | scale index & 15) × 16) | (root & 15).
int keySpellingCacheKey (bool scaleHighlight, bool flatKeyName, int scaleIndex, int root) noexcept;

// The 12-bit mask of a built-in scale (bit i: semitone i above the root).
std::uint16_t scaleMaskOf (int scaleIndex) noexcept;

// The spelling for the key, rebuilt only when its key changed; true when it was rebuilt.
bool refreshKeySpelling (PitchNaming&, bool scaleHighlight, int scaleIndex, int root);

// "C#5" (MIDI 60 = C5): the table's letter and accidental, or a sharp (flat in a flat key) from the
// neighbouring letter where the key spells nothing; the octave is the letter's.
juce::String formatNoteNameInKey (const PitchSpelling&, int note, int octaveOffset);
juce::String formatNoteNameFromSpelling (const PitchSpelling&, int note);

// A key row's label: a custom name, the note name, or with degrees on the name, "·" and its degree
// in the scale (♭ or ♯ for a note between degrees).
juce::String rowLabelFor (const PitchSpelling&, int note, const juce::String& customName, bool showDegrees,
                          std::uint16_t scaleMask, int root);

// The readout while dragging: "C5 +20c", or the frequency ("440 Hz", "82.4 Hz").
juce::String formatPitchReadout (const PitchSpelling&, double pitch, bool frequency, double referenceHz);

juce::String edoGridHint (int divisions);

} // namespace quillotone
