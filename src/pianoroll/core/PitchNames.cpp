/*
 * Turns MIDI notes and fractional pitches into the text the roll shows. The spelling table held in
 * PitchNaming is renewed by refreshKeySpelling, and the note formatters read a table through
 * letterOf, so labels and readouts spell alike. They take the table as an argument and do not
 * refresh it, so a caller refreshes first when the key, scale, highlight or flat naming changes.
 */
#include "pianoroll/core/PitchNames.h"

#include "pianoroll/core/ScaleQueries.h"

#include <cmath>

namespace quillotone
{
namespace
{
const char* const letterTexts[7] = { "C", "D", "E", "F", "G", "A", "B" };

juce::String accidentalText (int a)
{
    switch (a)
    {
        case -2: return "bb";
        case -1: return "b";
        case 1: return "#";
        case 2: return "x";
        default: return {};
    }
}

// The letter and accidental of a pitch class under a table, with the fallback for unspelled ones.
void letterOf (const PitchSpelling& table, int pc, int& letter, int& accidental)
{
    letter = table.letters[(size_t) pc];
    accidental = table.accidentals[(size_t) pc];
    if (letter >= 0)
        return;
    // A negative letter in the table marks a class the key leaves unspelled. White keys then take
    // their own letter; the -1 entries here are black keys, whose neighbours are both white, so
    // class 1 becomes Db or C#.
    static const int naturalLetter[12] = { 0, -1, 1, -1, 2, 3, -1, 4, -1, 5, -1, 6 };
    accidental = 0;
    if (naturalLetter[pc] >= 0)
    {
        letter = naturalLetter[pc];
        return;
    }
    if (table.preferFlat)
    {
        letter = naturalLetter[(pc + 1) % 12];
        accidental = -1;
    }
    else
    {
        letter = naturalLetter[pc - 1];
        accidental = 1;
    }
}
} // namespace

int keySpellingCacheKey (bool highlight, bool flat, int scaleIndex, int root) noexcept
{
    // Highlight on, sharps, scale 2 and root 7 give (32 | 2) × 16 | 7 = 551. The result is never
    // negative, so the initial cacheKey of -1 forces the first build.
    return (((highlight ? 32 : 0) | (flat ? 16 : 0) | (scaleIndex & 15)) * 16) | (root & 15);
}

std::uint16_t scaleMaskOf (int scaleIndex) noexcept
{
    return scaleMaskFromFlags (builtInScaleFlags (scaleIndex));
}

bool refreshKeySpelling (PitchNaming& naming, bool highlight, int scaleIndex, int root)
{
    const int key = keySpellingCacheKey (highlight, naming.flatKeyName, scaleIndex, root);
    if (key == naming.cacheKey)
        return false;
    naming.cacheKey = key;
    naming.cached = PitchSpelling::forKey ({ root, naming.flatKeyName, scaleMaskOf (scaleIndex), highlight });
    return true;
}

juce::String formatNoteNameFromSpelling (const PitchSpelling& table, int note)
{
    int letter = 0, accidental = 0;
    // The second modulo keeps negative notes in 0 to 11: -1 gives 11.
    letterOf (table, ((note % 12) + 12) % 12, letter, accidental);
    return juce::String (letterTexts[letter]) + accidentalText (accidental);
}

juce::String formatNoteNameInKey (const PitchSpelling& table, int note, int octaveOffset)
{
    int letter = 0, accidental = 0;
    letterOf (table, ((note % 12) + 12) % 12, letter, accidental);
    // Removing the accidental first gives the letter's octave: note 59 spelled Cb is 60 / 12 = 5,
    // so Cb5, and note 60 spelled B# is floor (59 / 12) = 4, so B#4.
    const int octave = (int) std::floor ((note - accidental) / 12.0) + octaveOffset;
    return juce::String (letterTexts[letter]) + accidentalText (accidental) + juce::String (octave);
}

juce::String rowLabelFor (const PitchSpelling& table, int note, const juce::String& customName, bool showDegrees,
                          std::uint16_t mask, int root)
{
    if (customName.isNotEmpty())
        return customName;
    const auto name = formatNoteNameInKey (table, note, 0);
    if (!showDegrees)
        return name;
    int number[12] {};
    for (int i = 0, count = 0; i < 12; ++i)
        if ((mask >> i) & 1u)
            number[i] = ++count;
    // For a major mask, semitones 0, 2, 4, 5, 7, 9 and 11 are numbered 1 to 7. Others try the
    // degree above before the one below, so semitone 3 reads 3♭.
    const int r = pitchClassFromRoot (note, root);
    const auto numberAt = [&] (int semis) { return semis >= 0 && semis < 12 ? number[semis] : 0; };
    juce::String degree;
    if (numberAt (r) > 0)
        degree = juce::String (numberAt (r));
    else if (numberAt (r + 1) > 0)
        degree = juce::String (numberAt (r + 1)) + juce::String (juce::CharPointer_UTF8 ("\xe2\x99\xad"));
    else if (numberAt (r + 2) > 0)
        degree = juce::String (numberAt (r + 2)) + juce::String (juce::CharPointer_UTF8 ("\xe2\x99\xad"));
    else if (numberAt (r - 1) > 0)
        degree = juce::String (numberAt (r - 1)) + juce::String (juce::CharPointer_UTF8 ("\xe2\x99\xaf"));
    else if (numberAt (r - 2) > 0)
        degree = juce::String (numberAt (r - 2)) + juce::String (juce::CharPointer_UTF8 ("\xe2\x99\xaf"));
    else
        degree = juce::String (r + 1);
    return name + juce::String (juce::CharPointer_UTF8 ("\xc2\xb7")) + degree;
}

juce::String formatPitchReadout (const PitchSpelling& table, double p, bool frequency, double referenceHz)
{
    if (frequency)
    {
        const double f = std::pow (2.0, (p - 69.0) / 12.0) * referenceHz;
        return juce::String (f, f < 100.0 ? 1 : 0) + " Hz";
    }
    // The nearest note is named and the rest given in cents: 59.8 gives note 60 and -20. The
    // number brings its own minus sign, so only a plus is added below.
    const int n = (int) std::floor (p + 0.5);
    const double c = (p - n) * 100.0;
    auto text = formatNoteNameInKey (table, juce::jlimit (0, 127, n), 0);
    if (std::abs (c) >= 0.5)
        text << (c > 0.0 ? " +" : " ") << juce::String ((int) std::floor (c + 0.5)) << "c";
    return text;
}

juce::String edoGridHint (int n)
{
    return juce::String (n) + "-EDO grid: load a " + juce::String (n) + "-note scale to tune its rows";
}

} // namespace quillotone
