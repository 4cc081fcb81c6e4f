/*
 * Turns pitches into note names and reads them back, for the 12-tone grid and for other equal
 * divisions. Both directions on another division rest on `edoNoteName`: the writer names the pitch
 * with it, and the reader tries grid pitches until one has the typed name. `parsePitch` tries the
 * division's reader first and falls back to the 12-tone one, so 12-tone names work on every grid.
 * The hints build their examples with the same formatter, so that they show names of the grid in
 * use.
 */
#include "pianoroll/menus/PitchText.h"

#include "pianoroll/core/EdoNames.h"
#include "settings/SafeFiles.h"

#include <cmath>

namespace quillotone::pitchtext
{
    namespace
    {
        bool twelveTone (int divisions) { return divisions < 2 || divisions == 12; }
        // Halves go away from zero on both sides: 0.5 gives 1 and -0.5 gives -1.
        double roundHalfAway (double v) { return v < 0.0 ? -std::floor (-v + 0.5) : std::floor (v + 0.5); }
        double step (int divisions) { return 12.0 / divisions; }
        // The grid is anchored at 60. With 24 divisions, 64.3 is 8.6 steps above it, rounds to 9
        // and gives 64.5.
        double snap (double pitch, int divisions) { return 60.0 + roundHalfAway ((pitch - 60.0) / step (divisions)) * step (divisions); }

        // What is left after a name: signed cents with anything else dropped; 0 when nothing is left.
        double centsOf (const juce::String& rest)
        {
            const auto kept = rest.trim().retainCharacters ("+-0123456789.");
            return kept.isEmpty() ? 0.0 : safefiles::decimalOf (kept);
        }
    } // namespace

    juce::String formatPitchName (double p, int divisions)
    {
        if (!twelveTone (divisions))
        {
            const auto name = edoNoteName (p, divisions);
            // The cents count from the nearest grid pitch, not from the nearest semitone.
            const int c = (int) roundHalfAway ((p - snap (p, divisions)) * 100.0);
            if (c == 0)
                return name;
            return c < 0 ? name + " " + juce::String (c) : name + " +" + juce::String (c);
        }
        static const char* const names[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
        // 60.25 rounds to 60, which is name 0 in octave 60 / 12 = 5, and the remainder makes it
        // "C5 +25¢".
        const int n = (int) roundHalfAway (p);
        const double cents = (p - n) * 100.0;
        const juce::String name = juce::String (names[((n % 12) + 12) % 12]) + juce::String (n / 12);
        // Less than half a cent would round to 0, so the bare name is returned.
        if (std::abs (cents) < 0.5)
            return name;
        return name + (cents > 0.0 ? " +" : " ") + juce::String ((int) roundHalfAway (cents)) + juce::String::fromUTF8 ("\xc2\xa2");
    }

    double parseEdoNoteName (const juce::String& text, int divisions)
    {
        if (twelveTone (divisions))
            return -1.0;
        const auto s = text.trim();
        const int len = s.length();
        int i = 0;
        juce::String name;
        // Leading marks are gathered as typed, with a capital V taken as "v" to match the names
        // compared below.
        while (i < len && (s[i] == '^' || s[i] == 'v' || s[i] == 'V'))
            name << (s[i++] == '^' ? "^" : "v");
        if (i >= len)
            return -1.0;
        const auto letter = juce::CharacterFunctions::toUpperCase (s[i]);
        if (letter < 'A' || letter > 'G')
            return -1.0;
        name << juce::String::charToString (letter);
        ++i;
        while (i < len && (s[i] == '#' || s[i] == 'b' || s[i] == 'x'))
            name << juce::String::charToString (s[i++]);
        juce::String octave;
        if (i < len && s[i] == '-')
        {
            octave = "-";
            ++i;
        }
        while (i < len && juce::CharacterFunctions::isDigit (s[i]))
            octave << juce::String::charToString (s[i++]);
        // The octave is required here, unlike in `parseNoteName`; a lone minus is no octave.
        if (octave.isEmpty() || octave == "-")
            return -1.0;
        const double cents = centsOf (s.substring (i));
        const auto full = name + octave;
        const double st = step (divisions);
        // Tries the grid pitches from about -1 to 128; with 24 divisions k runs from -122 to 136.
        // Only a spelling that `edoNoteName` itself produces can match.
        for (int k = (int) std::floor (-61.0 / st); k <= (int) std::ceil (68.0 / st); ++k)
        {
            const double g = 60.0 + k * st;
            if (edoNoteName (g, divisions) == full)
                return juce::jlimit (0.0, 127.99, cents / 100.0 + g);
        }
        return -1.0;
    }

    std::optional<double> parseNoteName (const juce::String& text)
    {
        // Upper case throughout, which is why the flat sign is tested as 'B' below.
        const auto s = text.trim().toUpperCase();
        const int len = s.length();
        if (len == 0)
            return std::nullopt;
        static const int classes[] = {9, 11, 0, 2, 4, 5, 7}; // A..G
        const auto letter = s[0];
        if (letter < 'A' || letter > 'G')
            return std::nullopt;
        // "Eb3 -20" goes from E = 4 to 3 for the flat, to 39 with octave 3, and to 38.8 with the
        // cents.
        int semitone = classes[letter - 'A'];
        int i = 1;
        // "#" sharpens; "b" flattens (after B too) unless a letter or another mark follows it, so
        // "Bb4" is B flat while "Bbx" is a B followed by noise.
        const auto endsName = [&] (int at) { return at >= len || juce::CharacterFunctions::isDigit (s[at]) || s[at] == '+' || s[at] == '-' || s[at] == ' '; };
        if (i < len && s[i] == '#')
        {
            ++semitone;
            ++i;
        }
        else if (i < len && s[i] == 'B' && endsName (i + 1))
        {
            --semitone;
            ++i;
        }
        // One octave digit, with a minus only when a digit follows; 5 without one.
        int octave = 5;
        // "B-1" is 11 - 12 = -1. In "C -20" the space keeps the minus from being read as an
        // octave, so it is C5 less 20 cents, 59.8.
        if (i + 1 < len && s[i] == '-' && juce::CharacterFunctions::isDigit (s[i + 1]))
        {
            octave = -(s[i + 1] - '0');
            i += 2;
        }
        else if (i < len && juce::CharacterFunctions::isDigit (s[i]))
        {
            octave = s[i] - '0';
            ++i;
        }
        double pitch = semitone + 12.0 * octave;
        while (i < len && s[i] == ' ')
            ++i;
        // Text that does not begin with a sign here is ignored, not rejected.
        if (i < len && (s[i] == '+' || s[i] == '-'))
        {
            const auto cents = s.substring (i).replace (juce::String::fromUTF8 ("\xc2\xa2"), "");
            pitch += safefiles::decimalOf (cents) / 100.0;
        }
        return pitch;
    }

    std::optional<double> parsePitch (const juce::String& text, int divisions)
    {
        const double edo = parseEdoNoteName (text, divisions);
        // Grid results are clamped to 0 or more, so a negative one can only mean no match.
        if (edo >= 0.0)
            return edo;
        return parseNoteName (text);
    }

    juce::String setPitchHint (int divisions)
    {
        if (twelveTone (divisions))
            return "(e.g. G#5, C4 +40, Eb3 -20).";
        // With 24 divisions the example is the name of 64 - 0.5 = 63.5.
        const double example = snap (64.0, divisions) - step (divisions);
        return "(this grid's names, e.g. " + formatPitchName (example, divisions) + ", or C4 +40).";
    }

    juce::String notePanelHint (int divisions)
    {
        if (twelveTone (divisions))
            return "e.g. G#5, C4 +40, Eb3 -20";
        return "e.g. " + formatPitchName (snap (64.0, divisions) - step (divisions), divisions) + ", " + formatPitchName (snap (62.0, divisions), divisions)
               + " +10  (" + juce::String (divisions) + "-EDO names; C4 +40 works too)";
    }
} // namespace quillotone::pitchtext
