#pragma once

#include "pianoroll/chords/CustomChords.h"

#include <juce_core/juce_core.h>

#include <vector>

// The Stamp tool's chord vocabulary: the built-in chord types grouped in seven families (the
// seventh is the user's custom chords), the roll's current selection, and the inversion rule.
// The built-in tables are constant and read without locks. Message thread.
namespace quillotone
{
    struct ChordType
    {
        juce::String name;
        std::vector<int> intervals; // semitones above the root, ascending from 0
    };

    // The roll's chord selection; the stamp panel changes it, readers clamp it again.
    struct ChordSelection
    {
        int family = 2; // Triads
        int index = 0;
        int inversion = 0;
        std::vector<ChordType> custom; // family 6, in the order the custom chord store keeps them
    };

    inline constexpr int chordFamilyCount = 7;

    // "Single", "Intervals", "Triads", "7ths", "Extended", "Special", "Custom"; else "Single".
    juce::String chordFamilyName (int family);

    // The family's list: 1..5 the built-in tables, 6 the custom list, anything else the Single table.
    const std::vector<ChordType>& chordFamilyChords (const ChordSelection&, int family);

    // The current chord: the Single row for an empty list, the first row for a negative index, else
    // the row at the index kept inside the list.
    const ChordType& currentStampChord (const ChordSelection&);

    // Each step lifts the lowest tone an octave; an inverted chord then drops an octave. At most
    // tones - 1 steps; fewer than two tones or an inversion below 1 leave the list as it is.
    std::vector<int> applyChordInversion (const std::vector<int>& intervals, int inversion);

    // 0 "Root", 1 "1st Inv", 2 "2nd Inv", 3 "3rd Inv"; else "Root".
    juce::String inversionLabel (int inversion);

    // Custom chords as chord types for family 6.
    std::vector<ChordType> chordTypesOf (const std::vector<CustomChord>&);
} // namespace quillotone
