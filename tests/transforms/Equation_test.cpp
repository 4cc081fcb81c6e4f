// The equation language, its evaluator and the curve-to-notes generator, without a window.
#include "transforms/equation/EquationGen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace quillotone;

namespace
{
    double valueOf (const juce::String& text, double x = 0.0, double a = 1.0, double b = 1.0, double c = 1.0, double d = 1.0)
    {
        const auto eq = equation::compileEquation (text);
        EXPECT_TRUE (eq.ok()) << text << ": " << eq.error;
        return equation::equationValueAt (eq, x, a, b, c, d);
    }
} // namespace

TEST (Equation, EvaluatesTheLanguageWithItsPrecedence)
{
    struct Case
    {
        const char* text;
        double x, expected;
    };
    const double pi = juce::MathConstants<double>::pi;
    const Case cases[] = {
        {"sin(x)", pi / 2.0, 1.0},
        {"y = 2*x^2", 3.0, 18.0},
        {"Y = SIN(X)", pi / 2.0, 1.0},
        {"-x^2", 2.0, -4.0},
        {"2^3^2", 0.0, 512.0},
        {"2^-1", 0.0, 0.5},
        {"-2*-x", 3.0, 6.0},
        {"max(a, b) + c * d", 0.0, 5.0 + 7.0 * 2.0},
        {"(x + 1)(x - 1)", 3.0, 8.0},            // implicit product of groups
        {"2x mod 1", 0.75, 0.5},                  // (2 x) mod 1
        {"12 pi x", 0.5, 6.0 * pi},
        {"3e2", 0.0, 300.0},
        {"3e^2", 0.0, 3.0 * std::exp (2.0)},     // e without digits after it is the constant
        {"pix", 2.0, 2.0 * pi},                   // the longest known leading name
        {"sin x^2", 1.0, std::sin (1.0)},
        {"-7 mod 3", 0.0, 2.0},
        {"7 mod -3", 0.0, -2.0},
        {"|x| + 1", -2.0, 3.0},
        {"x mod 4 < 2 ? 1 : 2", 5.0, 1.0},
        {"{ 1 if x < 0, 2 otherwise }", 3.0, 2.0},
        {"{ 1 if x < 0\n2 otherwise }", -3.0, 1.0}, // a line break inside braces separates entries
        {"y = K(x)\nK(d) = 4.4e^(-11d) - 2.3", 0.0, 2.1},
        {"y = m + n\nn = floor(4x),  m = n mod 2", 0.3, 2.0},
        {"y = c[-1] + c[3] + c[4.9]\nc = (0, 3, 7)", 0.0, 7.0 + 0.0 + 3.0},
        {"y = c(1)\nc = (0, 3, 7)", 0.0, 3.0},
        {"0.1 + 0.2 == 0.3", 0.0, 1.0},
        {"1 != 1.0000000001", 0.0, 0.0},
        {"clamp(0.5, 1, 0)", 0.0, 0.0},
        {"round(-2.5) + frac(-0.25)", 0.0, -3.0 + 0.75},
        {"cbrt(-8)", 0.0, -2.0},
        {"(0/0) ? 1 : 2", 0.0, 2.0},
        {"(0/0) or 0", 0.0, 1.0},
        {"a = 2\ny = a x", 3.0, 6.0},            // a definition hides the slider
        {"\xcf\x80 \xc3\x97 x", 1.0, pi},        // typed pi and times sign
    };
    for (const auto& c : cases)
        EXPECT_NEAR (valueOf (juce::String::fromUTF8 (c.text), c.x, 3.0, 5.0, 7.0, 2.0), c.expected, 1e-9) << c.text;

    // No value is NaN, never an infinity: division by zero, domains, missing otherwise, conditions.
    for (const char* undefined : {"log(-1)", "1/0", "0/0", "sqrt(x)", "x mod 0", "asin(2)", "{ 1 if x > 0 }", "not (0/0) + 0/0",
                                  "y = 1\ndefined for x > 0", "y = c[0/0]\nc = (1, 2)"})
        EXPECT_TRUE (std::isnan (valueOf (undefined, -4.0))) << undefined;
    // The sliders an equation uses are known after compiling, however deep they sit.
    const auto used = equation::compileEquation ("y = K(x) + b\nK(q) = a q + d");
    EXPECT_TRUE (used.usesA && used.usesB && used.usesD && !used.usesC);
}

TEST (Equation, RefusesBadTextWithItsReason)
{
    struct Case
    {
        juce::String text, reason;
    };
    const Case cases[] = {
        {"sin(x", "expected ')' after sin(...)"},
        {"(x + 1", "expected ')'"},
        {"x +", "the equation ends too early"},
        {"q * 2", "unknown name 'q'"},
        {"", "type an equation, for example y = sin(x)"},
        {"x $ 2", "unexpected '$'"},
        {"min(x)", "min() takes 2 values"},
        {"y = 1\ny = 2", "y is defined twice"},
        {"y = 1\n2x", "more than one equation for y - define the others with a name"},
        {"K() = 1\ny = 1", "a function's inputs must be names: K()"},
        {"f(a,b,c,d,e) = 1\ny = 1", "a function takes 1 to 4 inputs: f(a,b,c,d,e)"},
        {"pi = 3\ny = 1", "'pi' cannot be redefined"},
        {"u = v\nv = u\ny = u", "'u' refers to itself - a definition can't use its own name"},
        {"1 < x < 2", "unexpected '<'"},
        {"y = K(1, 2)\nK(d) = d", "k() takes 1 input(s)"},
        {"y = c\nc = (0, 7, 12)", "c is a list: write c[i]"},
        {"y = K\nK(d) = d", "k is a function: write k(...)"},
        {"y = K(1)\nK(d) = q", "k(...): unknown name 'q'"},
        {"x ? 1", "expected ':'"},
        {"|x", "expected '|'"},
        {"{ 1 if x < 0 | 2 }", "expected ',' or '}' in { ... }"},
        {"u = 1", "no y = ... line"},
        {juce::String::repeatedString ("x", 4001), "the equation is too long (4000 characters at most)"},
        {juce::String::repeatedString ("(", 200) + "x" + juce::String::repeatedString (")", 200), "the equation is nested too deeply"},
        {juce::String::repeatedString ("-", 3000) + "x", "the equation is nested too deeply"},
    };
    for (const auto& c : cases)
    {
        const auto eq = equation::compileEquation (c.text);
        EXPECT_FALSE (eq.ok()) << c.text.substring (0, 40);
        EXPECT_EQ (eq.error, c.reason) << c.text.substring (0, 40);
        EXPECT_TRUE (std::isnan (equation::equationValueAt (eq, 1.0, 1, 1, 1, 1)));
    }
    // 199 nested groups are still fine.
    EXPECT_TRUE (equation::compileEquation (juce::String::repeatedString ("(", 199) + "x" + juce::String::repeatedString (")", 199)).ok());
}

TEST (Equation, EveryPresetCompilesAndGivesNotes)
{
    const auto& presets = equation::equationPresets();
    ASSERT_EQ (presets.size(), 14u);
    for (const auto& p : presets)
    {
        const auto eq = equation::compileEquation (p.equation);
        EXPECT_TRUE (eq.ok()) << p.name << ": " << eq.error;
        equation::Settings s;
        s.equation = p.equation;
        s.a = p.a;
        s.b = p.b;
        s.xFrom = p.xFrom;
        s.xTo = p.xTo;
        s.xIsBeats = p.inBeats;
        s.fitSpan = !p.inBeats;
        s.semitonesPerY = 12.0;
        s.clipSemitones = 60.0;
        s.notePerStep = p.notePerStep;
        if (p.lengthBeats > 0.0)
            s.lengthBeats = p.lengthBeats;
        const auto r = equation::equationToNotes (s);
        EXPECT_TRUE (r.error.isEmpty()) << p.name << ": " << r.error;
        EXPECT_FALSE (r.notes.empty()) << p.name;
    }
}

TEST (Equation, NotesPerStepSampleEachStepStartAndFitTheSpan)
{
    equation::Settings s;
    s.equation = "x";
    s.xFrom = 0.0;
    s.xTo = 1.0;
    s.startBeat = 8.0;
    s.lengthBeats = 1.0;
    s.stepBeats = 0.3;
    s.notePerStep = true;
    s.fitSpan = false;
    s.semitonesPerY = 10.0;
    s.centre = 60.0;
    auto r = equation::equationToNotes (s);
    ASSERT_TRUE (r.error.isEmpty()) << r.error;
    ASSERT_EQ (r.notes.size(), 4u);
    const double starts[4] = {8.0, 8.3, 8.6, 8.9};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_NEAR (r.notes[i].startBeat, starts[i], 1e-9);
        const double pitch = r.notes[i].noteNumber + r.notes[i].microPitch;
        EXPECT_NEAR (pitch, 60.0 + 10.0 * (starts[i] - 8.0), 1e-9) << i; // no snap: the micro-pitch carries the rest
    }
    EXPECT_NEAR (r.notes[3].lengthBeats, 0.1, 1e-9);
    // Semitone snap leaves no micro-pitch.
    s.snapMode = equation::snapSemitone;
    for (const auto& n : equation::equationToNotes (s).notes)
        EXPECT_EQ (n.microPitch, 0.0);

    // Span fitting: the 5th and 95th percentiles land on centre -/+ half the span.
    equation::Settings f;
    f.equation = "x";
    f.xFrom = 0.0;
    f.xTo = 1.0;
    f.lengthBeats = 100.0;
    f.stepBeats = 1.0;
    f.notePerStep = true;
    f.spanSemitones = 24.0;
    r = equation::equationToNotes (f);
    ASSERT_TRUE (r.error.isEmpty()) << r.error;
    EXPECT_NEAR (r.yLow, 0.04, 1e-9);
    EXPECT_NEAR (r.yHigh, 0.94, 1e-9);
    EXPECT_EQ (r.notes[4].noteNumber, 48);
    EXPECT_EQ (r.notes[94].noteNumber, 72);
}

TEST (Equation, BendingNotesBreakAtTrueJumpsAndBridgeSmoothRises)
{
    equation::Settings s;
    s.xIsBeats = true;
    s.xFrom = 0.0;
    s.fitSpan = false;
    s.centre = 60.0;
    s.clipSemitones = 48.0;

    // A staircase: each jump is examined, never narrows, and breaks the curve into one note per stair.
    s.equation = "floor(x)";
    s.lengthBeats = 4.0;
    s.semitonesPerY = 12.0;
    s.breakSemitones = 1.0;
    auto r = equation::equationToNotes (s);
    ASSERT_TRUE (r.error.isEmpty()) << r.error;
    ASSERT_EQ (r.notes.size(), 4u);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (r.notes[(size_t) i].noteNumber, 60 + 12 * i);
        EXPECT_NEAR (r.notes[(size_t) i].startBeat, (double) i, 1e-9);
    }

    // A steep straight rise is bridged: one note whose simplified curve keeps only its two ends.
    s.equation = "20x";
    s.lengthBeats = 1.0;
    s.semitonesPerY = 1.0;
    s.breakSemitones = 0.1;
    r = equation::equationToNotes (s);
    ASSERT_EQ (r.notes.size(), 1u);
    ASSERT_EQ (r.notes[0].pitchPoints.size(), 2u);
    EXPECT_NEAR (r.notes[0].pitchPoints.back().value - r.notes[0].pitchPoints.front().value, 20.0, 1e-9);
    // With the break at 0 nothing is examined: still one note.
    s.breakSemitones = 0.0;
    EXPECT_EQ (equation::equationToNotes (s).notes.size(), 1u);
}

TEST (Equation, GenerationRefusesRangesAndWindowsWithItsMessages)
{
    struct Case
    {
        const char* name;
        std::function<void (equation::Settings&)> change;
        const char* error;
    };
    const Case cases[] = {
        {"zero length", [] (equation::Settings& s) { s.lengthBeats = 0.0; }, "empty range"},
        {"equal x ends", [] (equation::Settings& s) { s.xFrom = s.xTo = 0.0; }, "empty range"},
        {"infinite start", [] (equation::Settings& s) { s.startBeat = std::numeric_limits<double>::infinity(); }, "range is not a number"},
        {"past the cap", [] (equation::Settings& s) { s.lengthBeats = 4097.0; }, "too long (4096 beats at most)"},
        {"no value", [] (equation::Settings& s) { s.equation = "sqrt(-1 - x^2)"; }, "the expression has no value anywhere in this x range"},
        {"outside the window", [] (equation::Settings& s) { s.equation = "3"; s.fitSpan = false; s.semitonesPerY = 12.0; s.clipSemitones = 24.0; },
         "no notes: the curve is outside the window everywhere"},
        {"too many steps", [] (equation::Settings& s) { s.notePerStep = true; s.stepBeats = 1.0 / 64.0; s.lengthBeats = 65.0; },
         "too many notes (4096 at most) - use a longer step"},
        {"a compile error", [] (equation::Settings& s) { s.equation = "sin("; }, "the equation ends too early"},
    };
    for (const auto& c : cases)
    {
        equation::Settings s;
        c.change (s);
        const auto r = equation::equationToNotes (s);
        EXPECT_EQ (r.error, juce::String (c.error)) << c.name;
        EXPECT_TRUE (r.notes.empty()) << c.name;
    }
    // Exactly 4096 steps are accepted; x from = x to is fine when x counts beats.
    equation::Settings s;
    s.notePerStep = true;
    s.stepBeats = 1.0 / 64.0;
    s.lengthBeats = 64.0;
    EXPECT_EQ (equation::equationToNotes (s).notes.size(), 4096u);
    s.xFrom = s.xTo = 0.0;
    s.xIsBeats = true;
    EXPECT_TRUE (equation::equationToNotes (s).error.isEmpty());
}

