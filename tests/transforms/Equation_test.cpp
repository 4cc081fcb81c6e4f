// The equation language, its evaluator and the curve-to-notes generator, without a window.
#include "transforms/equation/EquationGen.h"
#include "support/AllocationGuard.h"
#include "support/SmallStack.h"

#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <functional>
#include <langinfo.h>
#include <limits>
#include <locale.h>

using namespace quillotone;

namespace
{
    double valueOf (const juce::String& text, double x = 0.0, double a = 1.0, double b = 1.0, double c = 1.0, double d = 1.0)
    {
        const auto eq = equation::compileEquation (text);
        EXPECT_TRUE (eq.ok()) << text << ": " << eq.error;
        return equation::equationValueAt (eq, x, a, b, c, d);
    }

    // A preset as the dialog sets it up when its chip is picked.
    equation::Settings presetSettings (const equation::EquationPreset& p)
    {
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
        return s;
    }

    // "y = v1", "v1 = v2", ... "v<levels> = 7": each value is one definition level deeper.
    juce::String valueChain (int levels)
    {
        juce::String text = "y = v1";
        for (int i = 1; i < levels; ++i)
            text << "\nv" << i << " = v" << (i + 1);
        return text << "\nv" << levels << " = 7";
    }

    // "d0 = x", "d1 = d0 + d0", ...: a reference to d<k> visits 2^(k+2) - 2 nodes.
    juce::String doublings (int top)
    {
        juce::String text = "d0 = x";
        for (int k = 1; k <= top; ++k)
            text << "\nd" << k << " = d" << (k - 1) << " + d" << (k - 1);
        return text;
    }
} // namespace

TEST (Equation, EvaluatesTheLanguageWithItsPrecedence)
{
    struct Case
    {
        juce::String text;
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
        {juce::String::fromUTF8 ("\xcf\x80 \xc3\x97 x"), 1.0, pi}, // typed pi and times sign
        {"1.2.3", 0.0, 1.2},                     // the longest valid leading part of the run
        {".5 + 5.", 0.0, 5.5},
        {"2.5e-3x", 2.0, 0.005},
        {"not (0/0)", 0.0, 0.0},                 // Not of NaN is 0
        {"!(0/0) + 1", 0.0, 1.0},
        {"(0/0) < 1", 0.0, 0.0},                 // every comparison with a NaN operand is 0
        {"(0/0) <= 1", 0.0, 0.0},
        {"1 > (0/0)", 0.0, 0.0},
        {"(0/0) >= 1", 0.0, 0.0},
        {"(0/0) == (0/0)", 0.0, 0.0},
        {"(0/0) != 1", 0.0, 0.0},
        {"1 != (0/0)", 0.0, 0.0},
        {"(0/0) and 1", 0.0, 1.0},               // And and Or take NaN as true
        {valueChain (64), 0.0, 7.0},             // 64 definition levels still have a value
        {"y = K(x, 2) mod 4\nK(p, q) = p - q", 1.0, 3.0}, // floored: -1 mod 4 is 3
    };
    for (const auto& c : cases)
        EXPECT_NEAR (valueOf (c.text, c.x, 3.0, 5.0, 7.0, 2.0), c.expected, 1e-9) << c.text.substring (0, 60);

    // No value is NaN, never an infinity: division by zero, domains, missing otherwise, conditions.
    for (const juce::String& undefined : {juce::String ("log(-1)"), juce::String ("1/0"), juce::String ("0/0"), juce::String ("sqrt(x)"),
                                          juce::String ("x mod 0"), juce::String ("asin(2)"), juce::String ("{ 1 if x > 0 }"),
                                          juce::String ("not (0/0) + 0/0"), juce::String ("y = 1\ndefined for x > 0"),
                                          juce::String ("y = c[0/0]\nc = (1, 2)"),
                                          valueChain (65)}) // the 65th definition level has no value
        EXPECT_TRUE (std::isnan (valueOf (undefined, -4.0))) << undefined.substring (0, 60);

    // The budget of a sample: 262,142 visits are past its 200,000 and give no value; the next
    // sample starts afresh; 131,070 visits are within it.
    const auto budget = equation::compileEquation ("y = { d16 if x > 0, d15 otherwise }\n" + doublings (16));
    ASSERT_TRUE (budget.ok()) << budget.error;
    EXPECT_TRUE (std::isnan (equation::equationValueAt (budget, 1.0, 1, 1, 1, 1)));
    EXPECT_GT (budget.stepCounter, 200000);
    EXPECT_DOUBLE_EQ (equation::equationValueAt (budget, -1.0, 1, 1, 1, 1), -32768.0);
    EXPECT_EQ (budget.stepCounter, 4 + 131070); // the conditional, its condition (">", x, 0), then d15
    EXPECT_TRUE (std::isnan (equation::equationValueAt (budget, 1.0, 1, 1, 1, 1)));

    // A named value met twice in a sample is worked out once, and still counts and nests as if
    // walked each time: twice d15 is past the budget, and v65 reached again through the whole
    // chain is one level too deep although its first reference had a value.
    const auto twice = equation::compileEquation ("y = d15 + d15\n" + doublings (15));
    EXPECT_TRUE (std::isnan (equation::equationValueAt (twice, 1.0, 1, 1, 1, 1)));
    EXPECT_GT (twice.stepCounter, 200000);
    const auto once = equation::compileEquation ("y = d14 + d14\n" + doublings (14));
    EXPECT_DOUBLE_EQ (equation::equationValueAt (once, 1.0, 1, 1, 1, 1), 32768.0);
    EXPECT_EQ (once.stepCounter, 1 + 2 * 65534); // the sum, then each reference's whole walk
    EXPECT_TRUE (std::isnan (valueOf (valueChain (65).replaceFirstOccurrenceOf ("y = v1", "y = v65 + v1"), 0.0)));
    EXPECT_DOUBLE_EQ (valueOf (valueChain (65).replaceFirstOccurrenceOf ("y = v1", "y = v65 + v65"), 0.0), 14.0);

    // A division by 0 never visits its dividend: the call of K costs more than the whole sample.
    const auto divided = equation::compileEquation ("y = K(x) / 0\nK(q) = q*q*q*q*q*q*q*q");
    ASSERT_TRUE (divided.ok()) << divided.error;
    EXPECT_TRUE (std::isnan (equation::equationValueAt (divided, 2.0, 1, 1, 1, 1)));
    EXPECT_EQ (divided.stepCounter, 2); // the division and its 0
    EXPECT_DOUBLE_EQ (valueOf ("y = K(x) / 1\nK(q) = q*q*q*q*q*q*q*q", 2.0), 256.0);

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
        // Bytes are counted as typed: 3999 and one two-byte character are 4001.
        {juce::String::repeatedString ("x", 3999) + juce::String::fromUTF8 ("\xcf\x80"), "the equation is too long (4000 characters at most)"},
        {".", "bad number"},
        {"x + .", "bad number"},
        {"1e400", "bad number"},                 // past the range of a double
        {"1e-400", "bad number"},                // below it
        {"1e-310", "bad number"},                // below the normal range, as C's strtod reads it
        {juce::String::repeatedString ("{", 200) + "x" + juce::String::repeatedString ("}", 200), "the equation is nested too deeply"},
        {juce::String::repeatedString ("x_", 201) + "x", "the equation is nested too deeply"},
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
    // 199 nested groups are still fine, and so are 199 nested braces.
    EXPECT_TRUE (equation::compileEquation (juce::String::repeatedString ("(", 199) + "x" + juce::String::repeatedString (")", 199)).ok());
    EXPECT_TRUE (equation::compileEquation (juce::String::repeatedString ("{", 199) + "x" + juce::String::repeatedString ("}", 199)).ok());
    // Exactly 4000 bytes compile, also with a typed pi that normalisation makes longer.
    const auto longest = "x" + juce::String::repeatedString ("+x", 1999) + " ";
    ASSERT_EQ (longest.getNumBytesAsUTF8(), 4000u);
    EXPECT_DOUBLE_EQ (valueOf (longest, 1.5), 3000.0);
    const auto withPi = juce::String::fromUTF8 ("\xcf\x80") + juce::String::repeatedString ("+x", 1999);
    ASSERT_EQ (withPi.getNumBytesAsUTF8(), 4000u);
    EXPECT_NEAR (valueOf (withPi, 1.0), juce::MathConstants<double>::pi + 1999.0, 1e-9);
}

TEST (Equation, EveryPresetCompilesAndGivesNotes)
{
    const auto& presets = equation::equationPresets();
    ASSERT_EQ (presets.size(), 14u);
    for (const auto& p : presets)
    {
        const auto eq = equation::compileEquation (p.equation);
        EXPECT_TRUE (eq.ok()) << p.name << ": " << eq.error;
        const auto s = presetSettings (p);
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

TEST (Equation, GenerationKeepsItsLimitsAtTheirEdges)
{
    // 4096 beats is the longest range; a thousandth more is refused.
    equation::Settings s;
    s.lengthBeats = 4096.0;
    auto r = equation::equationToNotes (s);
    EXPECT_TRUE (r.error.isEmpty()) << r.error;
    EXPECT_FALSE (r.notes.empty());
    s.lengthBeats = 4096.001;
    EXPECT_EQ (equation::equationToNotes (s).error, juce::String ("too long (4096 beats at most)"));

    // Bending notes: two half-beat pieces a beat, so 2048 beats make exactly 4096 notes and one
    // more piece is refused with the bending mode's message.
    equation::Settings pieces;
    pieces.equation = "y = 0\ndefined for (x mod 0.5) < 0.25";
    pieces.xIsBeats = true;
    pieces.xFrom = 0.0;
    pieces.lengthBeats = 2047.75; // the last piece starts at 2047.5 and is a quarter beat long
    r = equation::equationToNotes (pieces);
    EXPECT_TRUE (r.error.isEmpty()) << r.error;
    EXPECT_EQ (r.notes.size(), 4096u);
    pieces.lengthBeats = 2048.25;
    r = equation::equationToNotes (pieces);
    EXPECT_EQ (r.error, juce::String ("too many notes (4096 at most) - try a smaller x range"));
    EXPECT_TRUE (r.notes.empty());

    // The curve's range survives a failure after it was measured.
    equation::Settings steps;
    steps.notePerStep = true;
    steps.stepBeats = 1.0 / 64.0;
    steps.lengthBeats = 65.0;
    r = equation::equationToNotes (steps);
    EXPECT_EQ (r.error, juce::String ("too many notes (4096 at most) - use a longer step"));
    EXPECT_LT (r.yLow, -0.9);
    EXPECT_GT (r.yHigh, 0.9);
    equation::Settings outside;
    outside.equation = "y = 3 + 0.5 sin(x)";
    outside.fitSpan = false;
    outside.semitonesPerY = 12.0;
    outside.clipSemitones = 12.0;
    r = equation::equationToNotes (outside);
    EXPECT_EQ (r.error, juce::String ("no notes: the curve is outside the window everywhere"));
    EXPECT_NEAR (r.yLow, 2.5, 0.02); // the 5% and 95% points of the sine's samples
    EXPECT_NEAR (r.yHigh, 3.5, 0.02);
}

TEST (Equation, ShortPiecesMakeNoNoteAndStepsAndSnapsReadAsTheySay)
{
    struct Case
    {
        const char* name;
        const char* equation;
        double lengthBeats;
        size_t notes;
    };
    // x counts beats from 0; the curve is defined from x = 1 on, so what follows beat 1 is one piece.
    const Case cases[] = {
        {"an isolated sample", "y = 0\ndefined for x > 0.999 and x < 1.001", 2.0, 0},
        {"a piece under 1/64 beat", "y = 0\ndefined for x >= 1", 1.0 + 1.0 / 128.0, 0},
        {"a piece of 1/64 beat", "y = 0\ndefined for x >= 1", 1.0 + 1.0 / 64.0, 1},
        {"a piece of two samples", "y = 0\ndefined for x >= 1", 1.0 + 1.0 / 48.0, 1},
    };
    for (const auto& c : cases)
    {
        equation::Settings s;
        s.equation = c.equation;
        s.xIsBeats = true;
        s.xFrom = 0.0;
        s.lengthBeats = c.lengthBeats;
        const auto r = equation::equationToNotes (s);
        EXPECT_EQ (r.notes.size(), c.notes) << c.name;
        if (c.notes == 0)
        {
            EXPECT_EQ (r.error, juce::String ("no notes: the curve is outside the window everywhere")) << c.name;
        }
    }

    // Semitone snap in bending mode: every pitch point sits on a whole semitone.
    equation::Settings bend;
    bend.snapMode = equation::snapSemitone;
    auto r = equation::equationToNotes (bend);
    ASSERT_FALSE (r.notes.empty());
    size_t points = 0, offGrid = 0;
    std::set<double> values;
    for (const auto& n : r.notes)
        for (const auto& p : n.pitchPoints)
        {
            ++points;
            values.insert (p.value);
            offGrid += std::abs (p.value - std::round (p.value)) > 1e-12 ? 1 : 0;
        }
    EXPECT_EQ (offGrid, 0u);
    EXPECT_GT (values.size(), 3u) << "the snapped curve still moves";
    bend.snapMode = equation::snapOff;
    r = equation::equationToNotes (bend);
    size_t offGridUnsnapped = 0;
    for (const auto& n : r.notes)
        for (const auto& p : n.pitchPoints)
            offGridUnsnapped += std::abs (p.value - std::round (p.value)) > 1e-12 ? 1 : 0;
    EXPECT_GT (offGridUnsnapped, 0u) << "without the snap the same curve leaves the semitones";
    EXPECT_GT (points, 0u);

    // A step that is not a number is read as 1/64 beat.
    equation::Settings steps;
    steps.notePerStep = true;
    steps.stepBeats = std::numeric_limits<double>::quiet_NaN();
    steps.lengthBeats = 1.0;
    r = equation::equationToNotes (steps);
    ASSERT_EQ (r.notes.size(), 64u);
    for (size_t i = 0; i < r.notes.size(); ++i)
    {
        EXPECT_DOUBLE_EQ (r.notes[i].startBeat, (double) i / 64.0);
        EXPECT_DOUBLE_EQ (r.notes[i].lengthBeats, 1.0 / 64.0);
    }
}

namespace
{
    // FNV-1a over every field a result carries (doubles by their bits), for comparing whole runs.
    struct Digest
    {
        std::uint64_t h = 14695981039346656037ull;
        void bytes (const void* p, size_t n)
        {
            for (size_t i = 0; i < n; ++i)
                h = (h ^ static_cast<const unsigned char*> (p)[i]) * 1099511628211ull;
        }
        template <typename T>
        void add (T v)
        {
            bytes (&v, sizeof (v));
        }
    };
    std::uint64_t digestOf (const equation::Result& r)
    {
        Digest d;
        const auto error = r.error.toStdString();
        d.bytes (error.data(), error.size());
        d.add (r.yLow);
        d.add (r.yHigh);
        d.add (r.notes.size());
        for (const auto& n : r.notes)
        {
            d.add (n.noteNumber);
            d.add (n.velocity);
            d.add (n.microPitch);
            d.add (n.startBeat);
            d.add (n.lengthBeats);
            d.add (n.pitchPoints.size());
            for (const auto& p : n.pitchPoints)
            {
                d.add (p.time);
                d.add (p.value);
            }
        }
        return d.h;
    }

    // Each preset in both modes, the snap turning with the preset (the grid snap rounds down, so it
    // shows where it is applied).
    equation::Settings digestCase (size_t preset, bool perStep)
    {
        auto s = presetSettings (equation::equationPresets()[preset]);
        s.notePerStep = perStep;
        s.stepBeats = 0.25;
        s.snapMode = (int) ((preset + (perStep ? 1 : 0)) % 3);
        return s;
    }
    double snapDown (double p) { return std::floor (p); }
} // namespace

TEST (Equation, UnstoppedRunsGiveWhatTheyGaveBeforeTheStopFlag)
{
    // Digests of each preset's run in both modes, taken from the generation as it was before runs
    // could be stopped; with no flag, and with a flag that stays clear, they must not move.
    struct Case
    {
        const char* preset;
        bool perStep;
        size_t notes;
        std::uint64_t digest;
    };
    const Case cases[] = {
        {"Sine", false, 1, 0x2b61ddd2aca23b15ull},
        {"Sine", true, 64, 0x7ce2c67cb4bef41dull},
        {"Tan storm", false, 9, 0x16c3bf10ac2d0422ull},
        {"Tan storm", true, 64, 0x7f18ce4c056a4301ull},
        {"Broken saw", false, 8, 0x1caedae84c55c967ull},
        {"Broken saw", true, 64, 0xcd75acb17848b160ull},
        {"Staircase", false, 8, 0x0fd2564cd1575a09ull},
        {"Staircase", true, 64, 0x64c057194f4723a4ull},
        {"Spiral", false, 1, 0x3eb519c3123abf70ull},
        {"Spiral", true, 64, 0x89708ceaee721a36ull},
        {"808 Kicks", false, 8, 0x7a15691651d1226dull},
        {"808 Kicks", true, 32, 0xd33a0bd6e696ee66ull},
        {"Jersey Club", false, 20, 0xaeba69e7ae633421ull},
        {"Jersey Club", true, 64, 0x2a177ce3697338acull},
        {"Hardtekk", false, 32, 0x6341c0d3f2b7a9b7ull},
        {"Hardtekk", true, 64, 0x1ff57645b0f97effull},
        {"Phonk 808", false, 8, 0xd5885c8a28581986ull},
        {"Phonk 808", true, 64, 0x28b21f1629378ef4ull},
        {"Psy Bass", false, 64, 0x9cec730543f48fa3ull},
        {"Psy Bass", true, 64, 0x2e150d4b1d09b595ull},
        {"Acid Line", false, 48, 0x7ca558f3a9ce1a8aull},
        {"Acid Line", true, 64, 0x32e24514ffec0710ull},
        {"Trance Arp", false, 64, 0xd3f1436529a9f39dull},
        {"Trance Arp", true, 64, 0xadbdeb473f699e3cull},
        {"Build-Up", false, 16, 0x387d0ccd432b32cdull},
        {"Build-Up", true, 64, 0x9789dd9e0b1570e9ull},
        {"Phonk Melody", false, 28, 0xb91af1486eb40453ull},
        {"Phonk Melody", true, 64, 0x81beb9c10f7eae0eull},
    };
    ASSERT_EQ (std::size (cases), 2 * equation::equationPresets().size());
    const std::atomic<bool> clear {false};
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        ASSERT_EQ (juce::String (c.preset), juce::String (equation::equationPresets()[i / 2].name));
        const auto s = digestCase (i / 2, c.perStep);
        for (const auto* flag : {static_cast<const std::atomic<bool>*> (nullptr), &clear})
        {
            const auto r = equation::equationToNotes (s, snapDown, flag);
            EXPECT_FALSE (r.stopped);
            EXPECT_EQ (r.notes.size(), c.notes) << c.preset << " " << c.perStep;
            EXPECT_EQ (digestOf (r), c.digest) << c.preset << " " << c.perStep << (flag != nullptr ? " with a flag" : "");
        }
        // Handed the record compiled already, and walked once before, the run gives the same.
        auto compiled = equation::compileEquation (s.equation);
        (void) equation::equationValueAt (compiled, 0.5, s.a, s.b, s.c, s.d);
        EXPECT_EQ (digestOf (equation::equationToNotes (s, compiled, snapDown)), c.digest) << c.preset << " " << c.perStep << " compiled";
    }
}

namespace
{
    void expectSameResult (const equation::Result& l, const equation::Result& r, const juce::String& what)
    {
        ASSERT_EQ (l.error, r.error) << what;
        ASSERT_EQ (l.stopped, r.stopped) << what;
        ASSERT_EQ (std::memcmp (&l.yLow, &r.yLow, sizeof (double)), 0) << what;
        ASSERT_EQ (std::memcmp (&l.yHigh, &r.yHigh, sizeof (double)), 0) << what;
        ASSERT_EQ (l.notes.size(), r.notes.size()) << what;
        for (size_t i = 0; i < l.notes.size(); ++i)
        {
            const auto &a = l.notes[i], &b = r.notes[i];
            ASSERT_EQ (a.noteNumber, b.noteNumber) << what << " note " << i;
            ASSERT_EQ (a.velocity, b.velocity) << what << " note " << i;
            ASSERT_EQ (std::memcmp (&a.microPitch, &b.microPitch, sizeof (double)), 0) << what << " note " << i;
            ASSERT_EQ (std::memcmp (&a.startBeat, &b.startBeat, sizeof (double)), 0) << what << " note " << i;
            ASSERT_EQ (std::memcmp (&a.lengthBeats, &b.lengthBeats, sizeof (double)), 0) << what << " note " << i;
            ASSERT_EQ (a.pitchPoints.size(), b.pitchPoints.size()) << what << " note " << i;
            for (size_t k = 0; k < a.pitchPoints.size(); ++k)
            {
                ASSERT_EQ (std::memcmp (&a.pitchPoints[k].time, &b.pitchPoints[k].time, sizeof (double)), 0) << what;
                ASSERT_EQ (std::memcmp (&a.pitchPoints[k].value, &b.pitchPoints[k].value, sizeof (double)), 0) << what;
            }
        }
    }
} // namespace

TEST (Equation, AStopFlagEndsARunAndAFlagNeverSetChangesNothing)
{
    // A flag already set: stopped at once, with no notes and no message, whatever the settings.
    const std::atomic<bool> set {true};
    equation::Settings failing;
    failing.equation = "sin(";
    for (const auto& s : {equation::Settings {}, failing, presetSettings (equation::equationPresets()[11])})
    {
        const auto r = equation::equationToNotes (s, {}, &set);
        EXPECT_TRUE (r.stopped);
        EXPECT_TRUE (r.notes.empty());
        EXPECT_TRUE (r.error.isEmpty()) << r.error;
    }

    // A flag that stays clear: every preset in both modes and every snap gives what it gives with no flag.
    const std::atomic<bool> clear {false};
    auto snapDown = [] (double p) { return std::floor (p); };
    for (const auto& p : equation::equationPresets())
        for (int perStep = 0; perStep < 2; ++perStep)
            for (int snap = equation::snapOff; snap <= equation::snapScaleOrGrid; ++snap)
            {
                auto s = presetSettings (p);
                s.notePerStep = perStep == 1;
                s.stepBeats = 0.25;
                s.snapMode = snap;
                const auto plain = equation::equationToNotes (s, snapDown);
                EXPECT_FALSE (plain.stopped);
                expectSameResult (plain, equation::equationToNotes (s, snapDown, &clear),
                                  juce::String (p.name) + " " + juce::String (perStep) + " " + juce::String (snap));
            }

    // Set while the jumps are bridged (here by the snap, which the pitches pass through before the
    // first jump): the bisection reads it and the run ends stopped instead of finishing.
    std::atomic<bool> flag {false};
    int calls = 0;
    equation::Settings s;
    s.equation = "x mod 1"; // a jump across the whole span at every whole x
    s.snapMode = equation::snapScaleOrGrid;
    auto setAt20 = [&] (double p) {
        if (++calls == 20)
            flag = true;
        return p;
    };
    const auto r = equation::equationToNotes (s, setAt20, &flag);
    EXPECT_TRUE (r.stopped);
    EXPECT_TRUE (r.notes.empty());
    EXPECT_TRUE (r.error.isEmpty());
    EXPECT_GE (calls, 20);
    flag = false;
    calls = -1000000;
    EXPECT_FALSE (equation::equationToNotes (s, setAt20, &flag).stopped);
    EXPECT_FALSE (equation::equationToNotes (s, setAt20, &flag).notes.empty());
}

TEST (Equation, SettingsCompareFieldByFieldAndANaNMatchesItself)
{
    equation::Settings a, b;
    EXPECT_TRUE (a == b);
    b.equation = "cos(x)";
    EXPECT_FALSE (a == b);
    b = a;
    b.breakSemitones = 2.0;
    EXPECT_FALSE (a == b);
    b = a;
    b.xIsBeats = true;
    EXPECT_FALSE (a == b);
    b = a;
    b.velocity = 99;
    EXPECT_FALSE (a == b);
    b = a;
    a.stepBeats = b.stepBeats = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE (a == b);
    b.stepBeats = 0.5;
    EXPECT_FALSE (a == b);
}


namespace
{
    juce::String times (const char* piece, int count) { return juce::String::repeatedString (piece, count); }
    // The stack of the thread that generates notes in the background.
    constexpr size_t workerStack = equation::workerStackBytes;
} // namespace

// Texts of up to 4000 bytes whose trees are thousands of nodes deep, compiled, evaluated and turned
// into notes on a thread with the worker's stack: each ends with its message or its value.
TEST (Equation, DeepTextsEndWithAMessageOrAValueOnAWorkerStack)
{
    double sines = 1.0, powers = 2.0;
    for (int i = 0; i < 999; ++i)
        sines = std::sin (sines);
    for (int i = 0; i < 499; ++i)
        powers = std::pow (2.0, -powers);
    const char* tooDeep = "the equation is nested too deeply";
    struct Case
    {
        juce::String text;
        const char* error;
        double x = 0.0, expected = 0.0;
    };
    const Case cases[] = {
        {times ("-", 999) + "x", "", 2.0, -2.0},
        {times ("-", 3999) + "x", tooDeep},
        {times ("not ", 999) + "x", "", 0.0, 1.0},
        {times ("!", 3999) + "x", tooDeep},
        {times ("x^", 999) + "x", "", -1.0, -1.0},
        {times ("x^", 1999) + "x", tooDeep},
        {times ("2^-", 499) + "2", "", 0.0, powers},
        {times ("2^-", 1333) + "2", tooDeep},
        {times ("sin ", 999) + "x", "", 1.0, sines},
        {times ("sin", 1333) + "x", tooDeep},
        {times ("x_", 199) + "x", "", 1.01, std::pow (1.01, 200.0)},
        {times ("x_", 1999) + "x", tooDeep},
        {times ("{", 199) + "x" + times ("}", 199), "", 3.0, 3.0},
        {times ("{", 1999) + "x" + times ("}", 1999), tooDeep},
        {"x" + times ("+x", 1999), "", 1.5, 3000.0},
        {"x" + times ("*x", 1999), "", -1.0, 1.0},
        {"1" + times ("-1", 1999), "", 0.0, -1998.0},
        {"x<1" + times (" and x<1", 499), "", 0.0, 1.0},
        {"x>1" + times (" or x>1", 570), "", 0.0, 0.0},
        {times ("x", 4000), "", -1.0, 1.0}, // implicit products
        {times ("(", 199) + "x" + times ("+x", 1800) + times (")", 199), "", 1.0, 1801.0},
        {times ("(", 199) + times ("sin ", 900) + "x" + times (")", 199), "", 0.0, 0.0},
        {"y = v + 1\nv = x" + times ("+x", 1990), "", 1.0, 1992.0}, // a deep definition for the reference walk
        {"y = " + times ("f(", 198) + "x" + times (")", 198) + "\nf(q) = q + 1", "", 1.0, 199.0},
    };
    for (const auto& c : cases)
    {
        ASSERT_LE (c.text.getNumBytesAsUTF8(), 4000u);
        juce::String error;
        double value = 0.0;
        bool generated[2] = {false, false};
        ASSERT_TRUE (testenv::runOnStack (workerStack, [&] {
            const auto eq = equation::compileEquation (c.text);
            error = eq.error;
            value = equation::equationValueAt (eq, c.x, 1.0, 1.0, 1.0, 1.0);
            for (int mode = 0; mode < 2; ++mode)
            {
                equation::Settings s;
                s.equation = c.text;
                s.xFrom = -1.0;
                s.xTo = 1.0;
                s.lengthBeats = 1.0;
                s.notePerStep = mode == 1;
                s.breakSemitones = 0.0; // steep curves would be bisected at every step: slow, and not deep
                const auto r = equation::equationToNotes (s);
                generated[mode] = r.error.isNotEmpty() != !r.notes.empty();
            }
        }));
        const auto name = c.text.substring (0, 30) + "... (" + juce::String (c.text.length()) + ")";
        EXPECT_EQ (error, juce::String (c.error)) << name;
        if (*c.error == 0)
        {
            EXPECT_NEAR (value, c.expected, 1e-9 * std::max (1.0, std::abs (c.expected))) << name;
        }
        EXPECT_TRUE (generated[0] && generated[1]) << name;
    }
}

// The evaluator's own stack is the compiled record's: a tree thousands of nodes deep is evaluated
// on a thread whose stack holds far fewer frames, and a sample allocates nothing, also on a copy.
TEST (Equation, ASampleNeedsNoStackDepthAndNoAllocation)
{
    const juce::String deep[] = {"x" + times ("+x", 1999), times ("-", 999) + "x", "y = v + 1\nv = x" + times ("*x", 1990),
                                 "y = {" + times (" x < 0 : 1,", 300) + " 2 }"};
    for (const auto& text : deep)
    {
        const auto eq = equation::compileEquation (text);
        ASSERT_TRUE (eq.ok()) << eq.error;
        const auto expected = equation::equationValueAt (eq, 1.0, 1, 1, 1, 1);
        ASSERT_TRUE (std::isfinite (expected));
        double value = 0.0;
        long allocations = -1;
        ASSERT_TRUE (testenv::runOnStack (64 * 1024, [&] {
            testenv::ScopedAllocationGuard guard;
            value = equation::equationValueAt (eq, 1.0, 1, 1, 1, 1);
            allocations = guard.allocations();
        }));
        EXPECT_EQ (value, expected) << text.substring (0, 30);
        EXPECT_EQ (allocations, 0) << text.substring (0, 30);
    }
    for (const auto& p : equation::equationPresets())
    {
        const auto eq = equation::compileEquation (p.equation);
        const auto copy = eq;
        double first = 0.0, again = 0.0;
        EXPECT_NO_ALLOCATION (first = equation::equationValueAt (eq, 0.75, p.a, p.b, 1.0, 1.0));
        EXPECT_NO_ALLOCATION (again = equation::equationValueAt (copy, 0.75, p.a, p.b, 1.0, 1.0));
        EXPECT_TRUE (first == again || (std::isnan (first) && std::isnan (again))) << p.name;
    }
}

namespace
{
    // A numeric locale whose decimal point is ",": an installed one, else de_DE built with
    // localedef from the system's locale sources into this test's own temporary folder.
    locale_t commaLocale (juce::String& which)
    {
        auto isComma = [] (locale_t l) { return l != nullptr && std::string (nl_langinfo_l (RADIXCHAR, l)) == ","; };
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8", "es_ES.UTF-8", "it_IT.UTF-8", "ru_RU.UTF-8"})
        {
            auto l = newlocale (LC_NUMERIC_MASK, name, (locale_t) 0);
            if (isComma (l))
                return which = name, l;
            if (l != nullptr)
                freelocale (l);
        }
        const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("built-locales");
        if (!folder.createDirectory())
            return nullptr;
        juce::ChildProcess localedef;
        const juce::StringArray command {"localedef", "-i", "de_DE", "-f", "UTF-8", folder.getChildFile ("de_DE.UTF-8").getFullPathName()};
        // localedef may finish with warnings and a status of 1 and still write the locale.
        if (!localedef.start (command, 0) || !localedef.waitForProcessToFinish (120000))
            return nullptr;
        ::setenv ("LOCPATH", folder.getFullPathName().toRawUTF8(), 1);
        auto l = newlocale (LC_NUMERIC_MASK, "de_DE.UTF-8", (locale_t) 0);
        ::unsetenv ("LOCPATH");
        if (isComma (l))
            return which = "de_DE.UTF-8 (built by localedef)", l;
        if (l != nullptr)
            freelocale (l);
        return nullptr;
    }

    // This thread's numeric locale for as long as it lives.
    struct ThreadLocale
    {
        explicit ThreadLocale (locale_t l) : previous (uselocale (l)) {}
        ~ThreadLocale() { uselocale (previous); }
        locale_t previous;
    };
} // namespace

// A host may set a comma-decimal LC_NUMERIC; the language's numbers are C numbers all the same.
TEST (Equation, NumbersReadTheSameUnderACommaDecimalLocale)
{
    juce::String which;
    const auto comma = commaLocale (which);
    if (comma == nullptr)
        GTEST_SKIP() << "no locale with a decimal comma is installed, and localedef could not build de_DE.UTF-8";
    std::vector<equation::Result> underC;
    for (const auto& p : equation::equationPresets())
        underC.push_back (equation::equationToNotes (presetSettings (p)));

    double product = 0.0, half = 0.0;
    juce::String badDot;
    std::vector<equation::Result> underComma;
    {
        const ThreadLocale scope (comma);
        ASSERT_EQ (std::strtod ("1.5", nullptr), 1.0) << which << " reads numbers with a decimal comma";
        product = valueOf ("1.5x", 2.0);
        half = valueOf (".5", 0.0);
        badDot = equation::compileEquation (".").error;
        for (const auto& p : equation::equationPresets())
            underComma.push_back (equation::equationToNotes (presetSettings (p)));
    }
    freelocale (comma);
    EXPECT_DOUBLE_EQ (product, 3.0) << which;
    EXPECT_DOUBLE_EQ (half, 0.5) << which;
    EXPECT_EQ (badDot, "bad number");
    ASSERT_EQ (underComma.size(), underC.size());
    for (size_t i = 0; i < underC.size(); ++i)
    {
        const auto* name = equation::equationPresets()[i].name;
        EXPECT_FALSE (underC[i].notes.empty()) << name;
        EXPECT_EQ (underComma[i].error, underC[i].error) << name;
        EXPECT_TRUE (underComma[i].notes == underC[i].notes) << name << " under " << which;
    }
}

// Every built-in over ordinary and domain-edge arguments against a table computed outside this
// program (equation_oracle.py: Python's math, checked with bc -l), with the language's own rules for
// no value, floored modulo and C's rounding of halves.
TEST (Equation, BuiltInsMatchTheOutsideOracle)
{
    juce::StringArray lines;
    juce::File (QUILLOTONE_EQUATION_ORACLE).readLines (lines);
    int rows = 0;
    juce::StringArray functions;
    for (const auto& line : lines)
    {
        if (line.isEmpty() || line.startsWithChar ('#'))
            continue;
        const auto fields = juce::StringArray::fromTokens (line, "\t", "");
        ASSERT_EQ (fields.size(), 3) << line;
        const auto number = fields[1].toStdString();
        double expected = 0.0;
        const auto read = std::from_chars (number.data(), number.data() + number.size(), expected);
        ASSERT_TRUE (read.ec == std::errc() && read.ptr == number.data() + number.size()) << line;
        const auto eq = equation::compileEquation (fields[0]);
        ASSERT_TRUE (eq.ok()) << fields[0] << ": " << eq.error;
        const double value = equation::equationValueAt (eq, 0.0, 1.0, 1.0, 1.0, 1.0);
        if (std::isnan (expected))
            EXPECT_TRUE (std::isnan (value)) << fields[0] << " gave " << value;
        else if (std::isinf (expected))
            EXPECT_EQ (value, expected) << fields[0];
        else
            EXPECT_NEAR (value, expected, 1e-14 * std::max (1.0, std::abs (expected))) << fields[0];
        functions.addIfNotAlreadyThere (fields[0].upToFirstOccurrenceOf ("(", false, false));
        ++rows;
    }
    EXPECT_GT (rows, 400);
    for (const char* name : {"sin", "cos", "tan", "asin", "acos", "atan", "sinh", "cosh", "tanh", "abs", "sqrt", "cbrt", "exp", "log",
                             "ln", "log10", "log2", "floor", "ceil", "round", "frac", "sign", "min", "max", "pow", "mod", "atan2",
                             "clamp", "if"})
        EXPECT_TRUE (functions.contains (name)) << name << " is not in the table";
}

