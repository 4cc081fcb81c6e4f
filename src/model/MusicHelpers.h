#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>

// Small music-theory and MIDI services: spelling the pitch classes of a key, scale masks, choosing a
// flat or sharp root, controller names, and the switch of the play engine's diagnostic log.
// Letters are 0..6 for C..B; accidentals are signed semitones (-2..+2); pitch classes are reduced
// to 0..11 first (negative values included).
namespace quillotone
{
    inline constexpr std::uint16_t kMajorScaleMask = 0xAB5;
    inline constexpr std::uint16_t kNaturalMinorScaleMask = 0x5AD;

    struct KeySpec
    {
        int root = 0;
        bool flatRoot = false;
        std::uint16_t scaleMask = 0;
        bool scaleOn = false;
    };

    struct PitchSpelling
    {
        std::array<int, 12> letters{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
        std::array<int, 12> accidentals{};
        bool preferFlat = false;
        int rootPitchClass = 0;
        int rootLetter = 0;
        int rootAccidental = 0;
        bool scaleOn = false;
        std::uint16_t scaleMask = 0;

        static PitchSpelling forKey (const KeySpec& key);
        bool operator== (const PitchSpelling&) const = default;
    };

    int reducePitchClass (int pitchClass) noexcept;
    void spellPitchClass (int pitchClass, bool preferFlat, int& letter, int& accidental) noexcept;
    // Bit i set when flag i (semitones above the root) is non-zero.
    std::uint16_t scaleMaskFromFlags (const std::array<int, 12>& flags) noexcept;
    // The membership flags of the twelve built-in scale modes (major, natural minor, the five other
    // church modes, harmonic and melodic minor, the two pentatonics, blues); the index is clamped to 0..11.
    const std::array<int, 12>& builtInScaleFlags (int modeIndex) noexcept;
    // The nearest in-scale semitone for a printed take's fractional pitch: round (halves away from
    // zero) when off or with an empty mask; else of round-6 .. round+6, the first in the mask (bit i:
    // i semitones above the root) at the smallest distance, so a tie goes to the lower one; round
    // when none of them is in it.
    int snapPitchToScale (bool enabled, std::uint16_t mask, int root, double pitch) noexcept;
    // Spells a 7-note scale from the root letter; the number of accidentals used, or -1.
    int fitSevenNoteScale (int rootPitchClass, int rootLetter, std::uint16_t mask, std::array<int, 12>& letters,
                           std::array<int, 12>& accidentals) noexcept;
    // False (no decision) on a tie; otherwise sets preferFlat and returns true.
    bool spellingPrefersFlats (const std::array<int, 12>& letters, const std::array<int, 12>& accidentals,
                               bool& preferFlat) noexcept;
    bool preferFlatSpelling (int pitchClass, std::uint16_t mask) noexcept;

    // The controller's name, or "CC" and the number.
    juce::String getCCName (int number);
} // namespace quillotone
