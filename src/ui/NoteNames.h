#pragma once

#include <juce_graphics/juce_graphics.h>

// Note names, interval ratios and a marker shape that many panels share (the ruler text colour
// is PianoColors::rulerTextColour).

// "bb", "b", "#", "x" for -2, -1, +1, +2; empty for anything else.
juce::String accidentalText (int accidental);
// The pitch class's letter and accidental, without an octave ("C", "Db" or "C#").
juce::String pitchClassName (int pitch, bool preferFlat);

// The simplest ratio (denominators up to 16, numerators up to 64) within the tolerance of an
// interval; the deviation is the interval minus the ratio, in cents.
struct JustRatio
{
    int numerator = 1, denominator = 1;
    double deviationCents = 0.0;
    bool found = false;
};
JustRatio nearestJustRatio (double semitones, double toleranceCents);

// A four-pointed star: points up, right, down and left, waists at 0.62 of the radius.
juce::Path diamondPath (juce::Point<float> centre, float radius);
