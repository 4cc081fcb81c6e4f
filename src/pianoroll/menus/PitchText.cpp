#include "pianoroll/menus/PitchText.h"

#include "pianoroll/core/EdoNames.h"

#include <cmath>

namespace quillotone::pitchtext
{
    namespace
    {
        bool twelveTone (int divisions) { return divisions < 2 || divisions == 12; }
        double roundHalfAway (double v) { return v < 0.0 ? -std::floor (-v + 0.5) : std::floor (v + 0.5); }
        double step (int divisions) { return 12.0 / divisions; }
        double snap (double pitch, int divisions) { return 60.0 + roundHalfAway ((pitch - 60.0) / step (divisions)) * step (divisions); }

        // What is left after a name: signed cents with anything else dropped; 0 when nothing is left.
        double centsOf (const juce::String& rest)
        {
            const auto kept = rest.trim().retainCharacters ("+-0123456789.");
            return kept.isEmpty() ? 0.0 : kept.getDoubleValue();
        }
    } // namespace

    juce::String formatPitchName (double p, int divisions)
    {
        if (!twelveTone (divisions))
        {
            const auto name = edoNoteName (p, divisions);
            const int c = (int) roundHalfAway ((p - snap (p, divisions)) * 100.0);
            if (c == 0)
                return name;
            return c < 0 ? name + " " + juce::String (c) : name + " +" + juce::String (c);
        }
        static const char* const names[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
        const int n = (int) roundHalfAway (p);
        const double cents = (p - n) * 100.0;
        const juce::String name = juce::String (names[((n % 12) + 12) % 12]) + juce::String (n / 12);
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
        if (octave.isEmpty() || octave == "-")
            return -1.0;
        const double cents = centsOf (s.substring (i));
        const auto full = name + octave;
        const double st = step (divisions);
        for (int k = (int) std::floor (-61.0 / st); k <= (int) std::ceil (68.0 / st); ++k)
        {
            const double g = 60.0 + k * st;
            if (edoNoteName (g, divisions) == full)
                return juce::jlimit (0.0, 127.99, cents / 100.0 + g);
        }
        return -1.0;
    }

    double parseNoteName (const juce::String& text)
    {
        const auto s = text.trim();
        const int len = s.length();
        if (len == 0)
            return -1.0;
        static const int semis[] = {9, 11, 0, 2, 4, 5, 7}; // A..G
        const auto letter = juce::CharacterFunctions::toUpperCase (s[0]);
        if (letter < 'A' || letter > 'G')
            return -1.0;
        int i = 1;
        int semitone = semis[letter - 'A'];
        if (i < len && (s[i] == '#' || s[i] == 'b'))
            semitone += s[i++] == '#' ? 1 : -1;
        int octave = 5;
        {
            int j = i;
            bool negative = false;
            if (j < len && s[j] == '-' && j + 1 < len && juce::CharacterFunctions::isDigit (s[j + 1]))
            {
                negative = true;
                ++j;
            }
            if (j < len && juce::CharacterFunctions::isDigit (s[j]))
            {
                int value = 0;
                while (j < len && juce::CharacterFunctions::isDigit (s[j]))
                    value = value * 10 + (s[j++] - '0');
                octave = negative ? -value : value;
                i = j;
            }
        }
        const auto rest = s.substring (i).trim();
        double cents = 0.0;
        if (rest.isNotEmpty())
        {
            // Only signed cents may follow, with an optional cent sign.
            const auto body = rest.trimCharactersAtEnd (juce::String::fromUTF8 ("\xc2\xa2")).trim();
            if (!body.containsOnly ("+-0123456789.") || body.retainCharacters ("0123456789").isEmpty())
                return -1.0;
            cents = body.getDoubleValue();
        }
        return octave * 12.0 + semitone + cents / 100.0;
    }

    double parsePitch (const juce::String& text, int divisions)
    {
        const double edo = parseEdoNoteName (text, divisions);
        return edo >= 0.0 ? edo : parseNoteName (text);
    }

    juce::String setPitchHint (int divisions)
    {
        if (twelveTone (divisions))
            return "(e.g. G#5, C4 +40, Eb3 -20).";
        const double example = snap (64.0, divisions) - step (divisions);
        return "(this grid's names, e.g. " + formatPitchName (example, divisions) + ", or C4 +40).";
    }
} // namespace quillotone::pitchtext
