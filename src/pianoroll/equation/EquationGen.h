#pragma once

#include "model/NoteData.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

// Equations y = f(x) and the notes they become. The language: numbers, x, the values a, b, c, d,
// pi and e, + - * / ^ (right-associative) with unary minus, parentheses, and the functions sin cos
// tan asin acos atan abs sqrt exp log floor ceil round sign, min max pow mod (two arguments).
// An optional leading "y =" is ignored. Pure functions; no state.
namespace quillotone::equation
{
    struct Node;

    // A parsed equation; empty with an error text when the text does not parse.
    struct Compiled
    {
        std::shared_ptr<const Node> root;
        juce::String error;
        bool ok() const noexcept { return root != nullptr; }
    };
    Compiled compile (const juce::String& text);

    struct Values
    {
        double a = 1.0, b = 1.0, c = 1.0, d = 1.0;
    };
    // NaN where the equation is undefined (log of a negative, 0/0, ...).
    double evaluate (const Compiled& eq, double x, const Values& values);

    struct Settings
    {
        juce::String equation = "sin(x)";
        Values values;
        double xFrom = -2.0 * juce::MathConstants<double>::pi, xTo = 2.0 * juce::MathConstants<double>::pi;
        double startBeat = 0.0, lengthBeats = 16.0;
        bool notePerStep = false;     // one note per step; else one gliding note with a pitch curve
        double stepBeats = 0.5;
        bool fitSpan = true;          // the curve's range fills spanSemitones; else semitonesPerY per unit of y
        double spanSemitones = 12.0, semitonesPerY = 1.0;
        double centrePitch = 60.0;    // the MIDI pitch y = 0 (or the middle of the fitted range) lands on
    };

    struct Result
    {
        std::vector<NoteData> notes;
        juce::String error; // empty when the notes were made
    };
    // Samples the curve once per step over the length; steps where it is undefined leave a gap.
    Result generate (const Settings& settings);
} // namespace quillotone::equation
