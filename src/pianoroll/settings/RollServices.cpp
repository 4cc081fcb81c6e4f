#include "pianoroll/settings/RollServices.h"

#include <cmath>

namespace quillotone
{
    bool keyPressMatchesBinding (const juce::KeyPress& stored, const juce::KeyPress& press)
    {
        constexpr int mouseButtons = 0x1F0;
        if ((stored.getModifiers().getRawFlags() & ~mouseButtons) != (press.getModifiers().getRawFlags() & ~mouseButtons))
            return false;
        const int a = stored.getKeyCode(), b = press.getKeyCode();
        if (a == b)
            return true;
        return a < 256 && b < 256 && juce::CharacterFunctions::toLowerCase ((juce::juce_wchar)a)
                                         == juce::CharacterFunctions::toLowerCase ((juce::juce_wchar)b);
    }

    juce::String formatIntPair (int a, int b)
    {
        return juce::String (a) + ", " + juce::String (b);
    }

    TuningStep tuningStepPitch (const std::vector<double>& cents, TuningDivision division, int step, int root,
                                double offset)
    {
        TuningStep r;
        const int n = division.divisions > 0 ? division.divisions : 12;
        const int d = step - root;
        r.octave = (int)std::floor ((double)d / (double)n);
        r.degree = d - r.octave * n;
        const double degreeCents = r.degree < (int)cents.size() ? cents[(size_t)r.degree] : 0.0;
        r.semitones = degreeCents / 100.0 + (12.0 / n) * root + division.base + 12.0 * r.octave + offset;
        return r;
    }

    bool isSetEqual (const std::set<int>& a, const std::set<int>& b)
    {
        return a.size() == b.size() && a == b;
    }
} // namespace quillotone
