#include "model/MusicHelpers.h"

#include <gtest/gtest.h>

namespace
{
    using namespace quillotone;

    // Letter 0..6 and accidental of every spelled pitch class, as "C", "Bb", "F#", "-" for unspelled.
    std::string spelled (const PitchSpelling& s)
    {
        static const char* letters = "CDEFGAB";
        std::string out;
        for (int pc = 0; pc < 12; ++pc)
        {
            if (!out.empty())
                out += ' ';
            if (s.letters[(size_t)pc] < 0)
            {
                out += '-';
                continue;
            }
            out += letters[s.letters[(size_t)pc]];
            const int a = s.accidentals[(size_t)pc];
            out += a == -2 ? "bb" : a == -1 ? "b" : a == 1 ? "#" : a == 2 ? "x" : "";
        }
        return out;
    }

    TEST (PitchSpelling, KeysAreSpelledFromTheirRootLetter)
    {
        struct Case
        {
            KeySpec key;
            const char* spelling;
            bool preferFlat;
        };
        const std::vector<Case> cases{
            {{0, false, kMajorScaleMask, true}, "C - D - E F - G - A - B", false},
            {{5, false, kMajorScaleMask, true}, "C - D - E F - G - A Bb -", true},
            {{1, true, kMajorScaleMask, true}, "C Db - Eb - F Gb - Ab - Bb -", true},
            {{1, false, kMajorScaleMask, true}, "B# C# - D# - E# F# - G# - A# -", false},
            // A pentatonic with the major third: G major is fitted, only the five degrees are spelled.
            {{7, false, 0x295, true}, "- - D - E - - G - A - B", false},
            // Seven notes that no letters fit: nothing is spelled, both decisions tie.
            {{0, false, 0x7F, true}, "- - - - - - - - - - - -", false},
            // Scale off: nothing spelled, the root still is.
            {{-11, false, kMajorScaleMask, false}, "- - - - - - - - - - - -", false},
        };
        for (const auto& c : cases)
        {
            const auto s = PitchSpelling::forKey (c.key);
            EXPECT_EQ (spelled (s), c.spelling) << "root " << c.key.root;
            EXPECT_EQ (s.preferFlat, c.preferFlat) << "root " << c.key.root;
            EXPECT_EQ (s.rootPitchClass, reducePitchClass (c.key.root));
        }
        const auto off = PitchSpelling::forKey ({-11, false, kMajorScaleMask, false});
        EXPECT_EQ (off.scaleMask, 0);
        EXPECT_EQ (off.rootLetter, 0);
        EXPECT_EQ (off.rootAccidental, 1); // C sharp
        EXPECT_EQ (PitchSpelling{}, PitchSpelling::forKey ({0, false, 0, false}));
    }

    TEST (PitchSpelling, FlatOrSharpRoot)
    {
        struct Case
        {
            int pitchClass;
            std::uint16_t mask;
            bool flat;
        };
        const std::vector<Case> cases{
            {1, kMajorScaleMask, true},         // D flat: 5 accidentals against 7
            {6, kMajorScaleMask, false},        // 6 each: the sharp is kept
            {1, kNaturalMinorScaleMask, false}, // C sharp minor: 4 against 8
            {10, 0, true},                      // no mask: major, B flat
            {8, kMajorScaleMask, true},         // A flat
            {3, kNaturalMinorScaleMask, false}, // D sharp minor 6 against E flat minor 6: tie keeps sharp
            {4, kMajorScaleMask, false},        // white key
            {-11, kMajorScaleMask, true},       // reduced to 1
        };
        for (const auto& c : cases)
            EXPECT_EQ (preferFlatSpelling (c.pitchClass, c.mask), c.flat) << c.pitchClass << " mask " << c.mask;
    }

    TEST (PitchSpelling, ScaleMasksOfTheBuiltInModes)
    {
        EXPECT_EQ (scaleMaskFromFlags (builtInScaleFlags (0)), kMajorScaleMask);
        EXPECT_EQ (scaleMaskFromFlags (builtInScaleFlags (1)), kNaturalMinorScaleMask);
        EXPECT_EQ (scaleMaskFromFlags (builtInScaleFlags (2)), 0x6AD);
        EXPECT_EQ (scaleMaskFromFlags (builtInScaleFlags (99)), scaleMaskFromFlags (builtInScaleFlags (11)));
        EXPECT_EQ (scaleMaskFromFlags ({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5}), 0x800);
    }

    TEST (ControllerNames, NamedAndNumbered)
    {
        const std::vector<std::pair<int, const char*>> cases{
            {0, "Bank Select"},     {1, "Modulation Wheel"}, {7, "Volume"},        {10, "Pan Position"},
            {64, "Sustain Pedal"},  {84, "Portamento Ctrl"}, {91, "Reverb Depth"}, {101, "RPN MSB"},
            {120, "All Sound Off"}, {121, "Reset All Ctrl"}, {3, "CC3"},           {127, "CC127"},
            {102, "CC102"},         {200, "CC200"},          {-1, "CC-1"}};
        for (const auto& [number, name] : cases)
            EXPECT_EQ (getCCName (number), juce::String (name)) << number;
    }
} // namespace
