#include "pianoroll/RollRig.h"
#include "pianoroll/equation/EquationDialog.h"
#include "pianoroll/equation/EquationGen.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quillotone;

TEST (Equation, EvaluatesTheLanguageWithItsPrecedence)
{
    struct Case
    {
        const char* text;
        double x, expected;
    };
    const double pi = juce::MathConstants<double>::pi;
    const Case cases[] = {
        {"sin(x)", pi / 2.0, 1.0},         {"y = 2*x^2", 3.0, 18.0}, {"-x^2", 2.0, -4.0},     {"2^3^2", 0.0, 512.0},
        {"max(a, b) + c * d", 0.0, 5.0 + 7.0 * 2.0}, {"(x + 1) * (x - 1)", 3.0, 8.0}, {"mod(x, 3)", -1.0, 2.0},
        {"1.5e2 / 10 - pi + pi", 0.0, 15.0}, {"abs(round(x))", -2.6, 3.0}, {"2^-1", 0.0, 0.5}, {"-2*-x", 3.0, 6.0},
    };
    const equation::Values values {3.0, 5.0, 7.0, 2.0};
    for (const auto& c : cases)
    {
        const auto eq = equation::compile (c.text);
        ASSERT_TRUE (eq.ok()) << c.text << ": " << eq.error;
        EXPECT_NEAR (equation::evaluate (eq, c.x, values), c.expected, 1e-9) << c.text;
    }
    // Undefined points are NaN, not infinities or garbage.
    for (const char* undefined : {"log(-1)", "1/0", "sqrt(x)", "mod(x, 0)"})
        EXPECT_TRUE (std::isnan (equation::evaluate (equation::compile (undefined), -4.0, values))) << undefined;
}

TEST (Equation, RefusesBadTextWithAReasonAndBoundedNesting)
{
    struct Case
    {
        juce::String text, reasonStart;
    };
    const Case cases[] = {
        {"sin(x", "A closing bracket is missing"}, {"foo(x)", "Unknown function: foo"}, {"x +", "The equation ends too early"},
        {"q * 2", "Unknown name: q"},             {"", "Type an equation"},          {"x $ 2", "Unexpected character: $"},
        {"max(x)", "max takes 2 argument(s)"},     {juce::String::repeatedString ("(", 5000) + "x" + juce::String::repeatedString (")", 5000), "The equation is too long"},
        {juce::String::repeatedString ("(", 500) + "x" + juce::String::repeatedString (")", 500), "The equation is nested too deeply"},
        {juce::String::repeatedString ("-", 900) + "x", "The equation is nested too deeply"},
    };
    for (const auto& c : cases)
    {
        const auto eq = equation::compile (c.text);
        EXPECT_FALSE (eq.ok()) << c.text.substring (0, 40);
        EXPECT_TRUE (eq.error.startsWith (c.reasonStart)) << c.text.substring (0, 40) << " gave: " << eq.error;
    }
}

TEST (Equation, GeneratesNotesPerStepOrOneGlideFittedToTheSpan)
{
    equation::Settings s;
    s.equation = "x";
    s.xFrom = 0.0;
    s.xTo = 1.0;
    s.startBeat = 8.0;
    s.lengthBeats = 4.0;
    s.stepBeats = 1.0;
    s.spanSemitones = 12.0;
    s.centrePitch = 60.0;

    // Samples at x = 0, .25, .5, .75 (and 1 for the range): 54, 57, 60, 63.
    s.notePerStep = true;
    auto r = equation::generate (s);
    ASSERT_TRUE (r.error.isEmpty()) << r.error;
    ASSERT_EQ (r.notes.size(), 4u);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (r.notes[(size_t) i].noteNumber, 54 + 3 * i);
        EXPECT_DOUBLE_EQ (r.notes[(size_t) i].startBeat, 8.0 + i);
        EXPECT_DOUBLE_EQ (r.notes[(size_t) i].lengthBeats, 1.0);
    }

    // One gliding note over the whole length, its curve rising the full span.
    s.notePerStep = false;
    r = equation::generate (s);
    ASSERT_EQ (r.notes.size(), 1u);
    const auto& glide = r.notes[0];
    EXPECT_EQ (glide.noteNumber, 54);
    EXPECT_DOUBLE_EQ (glide.startBeat, 8.0);
    EXPECT_DOUBLE_EQ (glide.lengthBeats, 4.0);
    ASSERT_EQ (glide.pitchPoints.size(), 5u);
    EXPECT_DOUBLE_EQ (glide.pitchPoints.front().time, 0.0);
    EXPECT_DOUBLE_EQ (glide.pitchPoints.back().time, 1.0);
    EXPECT_NEAR (glide.pitchPoints.back().value, 12.0, 1e-9);

    // Where the curve is undefined the notes leave a gap: sqrt over -1..1 sounds only in the second half.
    s.equation = "sqrt(x)";
    s.xFrom = -1.0;
    s.notePerStep = true;
    r = equation::generate (s);
    ASSERT_FALSE (r.notes.empty());
    for (const auto& n : r.notes)
        EXPECT_GE (n.startBeat, 10.0);

    // A fixed mapping far off the keyboard makes nothing, and says so.
    s.equation = "x";
    s.fitSpan = false;
    s.semitonesPerY = 1000.0;
    s.xFrom = 1.0;
    r = equation::generate (s);
    EXPECT_TRUE (r.notes.empty());
    EXPECT_FALSE (r.error.isEmpty());
}

TEST (EquationOnRoll, PlaceAddsTheNotesAsOneUndoStepAndABadEquationPlacesNothing)
{
    rollrig::RollRig rig;
    rig.addNote (72, 0.0, 1.0);
    ASSERT_TRUE (rig->openEquationDialog());
    auto* dialog = rig->getEquationDialog();
    ASSERT_NE (dialog, nullptr);

    auto pump = [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (30); };
    dialog->getEquationEditor().setText ("sin(", true);
    pump(); // text changes arrive asynchronously
    EXPECT_TRUE (dialog->getStatusText().startsWith ("The equation ends too early")) << dialog->getStatusText();
    dialog->getPlaceButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (rig.sequence.getNotes().size(), 1u);

    dialog->getEquationEditor().setText ("x", true);
    dialog->getLengthEditor().setText ("1", true);
    dialog->getModeButton().triggerClick(); // one note per step
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    ASSERT_NE (rig->getEquationDialog(), nullptr);
    const auto wanted = equation::generate (dialog->currentSettings()).notes.size();
    EXPECT_EQ (wanted, 8u); // one bar of half-beat steps
    EXPECT_TRUE (dialog->getStatusText().startsWith ("8 notes"));
    dialog->getPlaceButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (rig.sequence.getNotes().size(), 1u + wanted);
    EXPECT_EQ (rig->getEquationDialog(), nullptr); // placing closes it
    rig.sequence.undo();
    EXPECT_EQ (rig.sequence.getNotes().size(), 1u);
}
