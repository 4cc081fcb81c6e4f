/*
 * Parses typed pitch text in stages: a purely numeric string is read as a frequency or a MIDI
 * number, anything else as a letter, its accidentals and an optional octave.
 */
#include "pianoroll/core/PitchRangeText.h"
#include "settings/SafeFiles.h"

#include <cmath>

namespace quillotone
{
    double parsePitchText (const juce::String& text, bool hzMode, double a4Hz)
    {
        auto s = text.trim().toLowerCase().removeCharacters (" ");
        if (s.isEmpty())
            return -1.0;
        bool frequency = false;
        if (s.endsWith ("hz"))
        {
            frequency = true;
            s = s.dropLastCharacters (2);
        }
        if (s.isNotEmpty() && s.containsOnly ("0123456789.-+"))
        {
            const double v = safefiles::decimalOf (s);
            if (frequency || hzMode)
            {
                if (v <= 0.0 || a4Hz <= 0.0)
                    return -1.0;
                // Both values are above zero here, as log2 needs. With A4 at 440, 880 Hz gives 69
                // + 12 × 1 = 81.
                const double p = 69.0 + 12.0 * std::log2 (v / a4Hz);
                return p >= -1.0 && p <= 140.0 ? p : -1.0;
            }
            return v >= 0.0 && v <= 127.0 ? v : -1.0;
        }
        if (frequency || s.isEmpty())
            return -1.0;
        static const int classes[] = {9, 11, 0, 2, 4, 5, 7}; // a .. g
        const auto first = s[0];
        if (first < 'a' || first > 'g')
            return -1.0;
        int pitch = classes[first - 'a'];
        // The first character is already used as the letter, so "bb" is B with one flat: 11 - 1 +
        // 5 × 12 = 70.
        int i = 1;
        for (; i < s.length(); ++i)
        {
            const auto c = s[i];
            if (c == '#' || c == 0x266F)
                ++pitch;
            else if (c == 'b' || c == 0x266D)
                --pitch;
            else
                break;
        }
        const auto rest = s.substring (i);
        if (!rest.containsOnly ("0123456789-"))
            return -1.0;
        int octave = 5;
        if (rest.isNotEmpty())
        {
            // A lone sign or a sign after digits reads as no octave at all.
            if (!(rest.substring (1).containsOnly ("0123456789") && (rest[0] == '-' ? rest.length() > 1 : true)))
                return -1.0;
            octave = rest.getIntValue();
        }
        // The octave belongs to the letter, as in the displayed names, so accidentals may cross
        // it: "cb5" is 60 - 1 = 59 and "b#5" is 60 + 12 = 72.
        const int result = octave * 12 + pitch;
        return result >= 0 && result <= 127 ? (double)result : -1.0;
    }
} // namespace quillotone
