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

    // The roll's chord selection with the bass and arpeggio options that shape a stamped chord; the
    // stamp panel changes it, and every reader clamps it again (the chord* readers below).
    struct ChordSelection
    {
        int family = 2; // Triads
        int index = 0;
        int inversion = 0;
        bool chordPreviewOn = true; // the panel's switch: the chord sounds as it is chosen and placed
        std::vector<ChordType> custom; // family 6, in the order the custom chord store keeps them

        bool arpOn = false;    // stamp the chord as an arpeggio
        int arpRateIndex = 3;  // into arpRateBeats, 0..6
        int arpRateFeel = 0;   // 0 straight, 1 dotted, 2 triplet
        int arpDirection = 0;  // the arpeggiator's order 0..5: up, down, up/down, down/up, converge, random
        int arpOctaves = 1;    // 1..4
        double arpGate = 0.8;  // sounding fraction of each step
        bool bassOn = false;   // a bass note under the chord
        bool bassBelow = true; // the bass an octave below the root; false: on the root, the chord an octave up
        bool arpIncludesBass = false; // the bass takes part in the arpeggio instead of being held
    };

    // Step lengths in beats: a 4/4 bar down to a sixty-fourth.
    inline constexpr double arpRateBeats[7] = { 4.0, 2.0, 1.0, 0.5, 0.25, 0.125, 0.0625 };

    // The options as they are used, clamped into their ranges.
    int chordArpRateIndex (const ChordSelection&) noexcept;
    double chordArpStepBeats (const ChordSelection&) noexcept;
    int chordArpFeel (const ChordSelection&) noexcept;
    int chordArpDirection (const ChordSelection&) noexcept;
    int chordArpOctaves (const ChordSelection&) noexcept;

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
