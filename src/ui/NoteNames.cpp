/*
 * Spells pitch classes, searches for the just ratio that best fits an interval, and builds the
 * star marker's outline. The functions keep no state between calls; pitchClassName gets its
 * accidental from accidentalText.
 */
#include "ui/NoteNames.h"

#include "model/MusicHelpers.h"
#include "settings/ThemeColours.h"

#include <cmath>
#include <numeric>

juce::String accidentalText (int accidental)
{
    switch (accidental)
    {
        case -2: return "bb";
        case -1: return "b";
        case 1: return "#";
        case 2: return "x";
        default: return {};
    }
}

juce::String pitchClassName (int pitch, bool preferFlat)
{
    static const char* const letters[] = {"C", "D", "E", "F", "G", "A", "B"};
    int letter = 0, accidental = 0;
    // The double modulo brings negative pitches into 0 to 11, since % keeps the sign in C++: -1
    // becomes 11.
    quillotone::spellPitchClass (((pitch % 12) + 12) % 12, preferFlat, letter, accidental);
    return juce::String (letters[juce::jlimit (0, 6, letter)]) + accidentalText (accidental);
}

JustRatio nearestJustRatio (double semitones, double toleranceCents)
{
    const double r = std::pow (2.0, semitones / 12.0);
    // Stays 1/1 with found false when no candidate lies within the tolerance, so callers have to
    // look at found first.
    JustRatio best;
    double bestScore = 1e9;
    for (int den = 1; den <= 16; ++den)
        for (int num = 1; num <= 64; ++num)
        {
            const double d = 1200.0 * std::log2 ((double)den * r / (double)num);
            if (std::abs (d) > toleranceCents)
                continue;
            // Small numbers count most and the deviation only slightly, 0.02 per cent of a
            // semitone. For 7 semitones 3/2 is 1.96 cents off and scores log2(6) + 0.04, about
            // 2.62. The unreduced 6/4 has the same deviation but scores 2 more, so it loses.
            const double score = std::log2 ((double)num * den) + 0.02 * std::abs (d);
            // On an exact tie the earlier candidate stays, which is the one with the smaller
            // denominator.
            if (score < bestScore)
            {
                bestScore = score;
                best = {num, den, d, true};
            }
        }
    if (best.found)
    {
        const int g = std::gcd (best.numerator, best.denominator);
        best.numerator /= g;
        best.denominator /= g;
    }
    return best;
}

juce::Path diamondPath (juce::Point<float> c, float radius)
{
    juce::Path p;
    for (int k = 0; k < 4; ++k)
    {
        // Angles run clockwise from straight up, because y grows downwards: a is the tip and b the
        // waist 45 degrees further on. For k = 0 the tip is at (x, y - radius) and the waist about
        // 0.44 of the radius right of and above the centre.
        const float a = juce::degreesToRadians ((float)k * 90.0f), b = a + juce::degreesToRadians (45.0f);
        const juce::Point<float> outer (c.x + std::sin (a) * radius, c.y - std::cos (a) * radius);
        const juce::Point<float> inner (c.x + std::sin (b) * 0.62f * radius, c.y - std::cos (b) * 0.62f * radius);
        if (k == 0)
            p.startNewSubPath (outer);
        else
            p.lineTo (outer);
        p.lineTo (inner);
    }
    p.closeSubPath();
    return p;
}
