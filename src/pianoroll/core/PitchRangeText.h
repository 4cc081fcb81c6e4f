#pragma once

#include <juce_core/juce_core.h>

// What the note colouring's MIN and MAX fields accept: a MIDI number, a note name (C5 is 60, "#" or
// U+266F raise, "b" or U+266D lower, no octave means 5) or a frequency ("440hz", or any number
// while the range shows Hz) from the roll's A4. Cents and readout suffixes are refused.
namespace quillotone
{
    // A MIDI pitch, or -1 for text that names none.
    double parsePitchText (const juce::String& text, bool hzMode, double a4Hz);
} // namespace quillotone
