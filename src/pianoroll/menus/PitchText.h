#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// Pitches as text for the roll's pitch prompts: note names with octave and cents on the 12-tone
// grid ("C5" is 60, "D#5 +25¢"), or the names of an equal division in ups-and-downs notation, and
// the readers for both. divisions below 2 or exactly 12 mean the 12-tone names. Pure functions.
namespace quillotone::pitchtext
{
    juce::String formatPitchName (double pitch, int divisions);
    // An equal-division name with optional cents ("^C5 +12") as a pitch clamped to 0..127.99; -1 when
    // the text names no grid pitch or the grid is the 12-tone one.
    double parseEdoNoteName (const juce::String& text, int divisions);
    // A 12-tone name: letter, optional "#" or "b", one optional octave digit (default 5, may be
    // negative), optional signed cents ("C4 +40" is 48.4; "C5 = 60"). Empty when the text does not
    // start with a note name; "B-1" is a value (-1).
    std::optional<double> parseNoteName (const juce::String& text);
    // Both readers, the division's names first.
    std::optional<double> parsePitch (const juce::String& text, int divisions);
    // The Set Pitch prompt's hint for the grid: "(e.g. G#5, C4 +40, Eb3 -20)." on the 12-tone grid,
    // else "(this grid's names, e.g. <name a step below the grid pitch nearest 64>, or C4 +40).".
    juce::String setPitchHint (int divisions);
    // The Set Pitch panel's line under its note field: "e.g. G#5, C4 +40, Eb3 -20" on the 12-tone
    // grid, else two of the grid's names and how to read them.
    juce::String notePanelHint (int divisions);
} // namespace quillotone::pitchtext
