#pragma once

#include <juce_core/juce_core.h>

// The text of the Time Snap pill and of the hover hint about it. Message thread.
namespace quillotone::snaplabel
{
    // A grid division as text, d = divisions per beat: "Bar" for d <= 0; with the triplet grid "1/4"
    // for 1, else "1/" + d / 3 x 8 + "T" (3: 1/8T); otherwise "1/" + d x 4 (4: 1/16).
    juce::String formatGridDivision (int divisionsPerBeat, bool triplet);

    // With the dotted grid and a fixed division k >= 1: "1/" + 4 x 2^(k - 1) + "D" (k = 3: 1/16D);
    // otherwise the division's text, after "Auto " while the division is automatic (k < 0).
    juce::String getTimeSnapLabel (int divisionIndex, bool dotted, bool triplet, int divisionsPerBeat);
} // namespace quillotone::snaplabel
