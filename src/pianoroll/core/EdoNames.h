#pragma once

#include <juce_core/juce_core.h>

namespace quillotone
{
// Names a pitch on an n-step equal division in ups-and-downs notation: letters with sharps and
// flats of the division's chromatic step and "^" / "v" for single steps, then the octave
// (24 divisions: 60.5 is "^C5"; 12 divisions: the plain names). Empty below one division.
juce::String edoNoteName (double pitch, int divisions);
// The pitch moved to the nearest step of the division (steps of 12 / n semitones from MIDI 60).
double snapPitchToEdoStep (double pitch, int divisions);
} // namespace quillotone
