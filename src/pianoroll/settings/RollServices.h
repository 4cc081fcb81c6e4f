#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <set>
#include <vector>

// Small services of the roll's settings side: comparing a stored key binding with a press, the
// pitch of a step of a loaded tuning, and two formatting and comparison helpers. Message thread.
namespace quillotone
{
    // True when the press is the stored binding: the same modifier keys (mouse buttons ignored) and
    // the same key code, letters compared without case.
    bool keyPressMatchesBinding (const juce::KeyPress& stored, const juce::KeyPress& press);

    // "a, b".
    juce::String formatIntPair (int a, int b);

    // A tuning's division: steps per octave and the pitch (semitones) added to every step.
    struct TuningDivision
    {
        int divisions = 12;
        double base = 0.0;
    };

    struct TuningStep
    {
        double semitones = 0.0;
        int octave = 0; // whole octaves from the root, rounded toward minus infinity
        int degree = 0; // 0..divisions-1
    };

    // The pitch of step s of a tuning whose step table holds the cents of each degree, counted from
    // the root step q, with an offset in semitones added. A degree outside the table counts 0 cents.
    TuningStep tuningStepPitch (const std::vector<double>& cents, TuningDivision division, int step, int root,
                                double offset);

    bool isSetEqual (const std::set<int>& a, const std::set<int>& b);
} // namespace quillotone
