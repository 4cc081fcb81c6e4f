#include "pianoroll/RollRig.h"
#include "pianoroll/equation/EquationDialog.h"
#include "pianoroll/equation/EquationGen.h"
#include "support/PostedCalls.h"

#include <gtest/gtest.h>

#include <cmath>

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

namespace
{
    // Paints the dialog so its chip rectangles exist, as they do on screen after the first paint.
    juce::Image paintDialog (EquationDialog& d)
    {
        juce::Image image (juce::Image::ARGB, std::max (1, d.getWidth()), std::max (1, d.getHeight()), true);
        juce::Graphics g (image);
        d.paintEntireComponent (g, true);
        return image;
    }
    void clickAt (EquationDialog& d, juce::Rectangle<float> r)
    {
        ASSERT_FALSE (r.isEmpty());
        const auto p = r.getCentre();
        const auto now = juce::Time::getCurrentTime();
        const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), p, juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f,
                                  0.0f, 0.0f, 0.0f, &d, &d, now, p, now, 1, false);
        d.mouseDown (e);
        d.mouseUp (e);
        paintDialog (d);
    }
    // Typing arrives at the listeners through the message loop.
    void typeInto (juce::TextEditor& field, const juce::String& text)
    {
        field.setText (text, true);
        ASSERT_TRUE (testenv::runPostedCalls (2));
    }
    int presetIndex (const char* name)
    {
        const auto& presets = equation::equationPresets();
        for (size_t i = 0; i < presets.size(); ++i)
            if (juce::String (presets[i].name) == name)
                return (int) i;
        return -1;
    }
    // Whether the graph holds the curve colour anywhere.
    bool graphHasCurve (EquationDialog& d)
    {
        const auto image = paintDialog (d);
        const auto r = d.getGraph().toNearestInt();
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                if (c.getGreen() > 150 && c.getRed() < 90)
                    return true;
            }
        return false;
    }
} // namespace

TEST (EquationOnRoll, OpensOnceStartsAtTheLoopOrMarkerAndRemembersTheLastSettings)
{
    rollrig::RollRig rig;
    ASSERT_TRUE (rig->openEquationDialog());
    auto* first = rig->getEquationDialog();
    ASSERT_NE (first, nullptr);
    ASSERT_TRUE (rig->openEquationDialog());
    EXPECT_EQ (rig->getEquationDialog(), first) << "a second opening only brings it to the front";
    // First use: four bars and the middle visible row.
    EXPECT_DOUBLE_EQ (first->settings.lengthBeats, 16.0);
    const auto area = rig.view().getNoteArea();
    EXPECT_DOUBLE_EQ (first->settings.centre, std::clamp (rig.view().yToNoteNumber (area[1] + area[3] / 2.0f), 12, 115));
    EXPECT_GT (first->getHeight(), 300);
    EXPECT_TRUE (rig->getLocalBounds().contains (first->getBounds()));
    rig.savePng (paintDialog (*first), "equation_dialog.png");

    typeInto (first->getLengthEditor(), "2");
    EXPECT_DOUBLE_EQ (first->settings.lengthBeats, 8.0);
    rig->closeEquationDialog();
    EXPECT_EQ (rig->getEquationDialog(), nullptr);

    // A loop region wins over the remembered start and length.
    rig->getState().loopEndSet = true;
    rig->getState().loopStart = 8.0;
    rig->getState().loopEnd = 12.0;
    rig->openEquationDialog();
    auto* d = rig->getEquationDialog();
    EXPECT_EQ (d->getStartBarEditor().getText(), "3");
    EXPECT_EQ (d->getLengthEditor().getText(), "1");
    rig->closeEquationDialog();
    // Without it, the remembered length stays.
    rig->getState().loopEndSet = false;
    rig->openEquationDialog();
    EXPECT_DOUBLE_EQ (rig->getEquationDialog()->settings.lengthBeats, 4.0);
}

TEST (EquationOnRoll, FieldsTakeOnlyWhatTheyAccept)
{
    rollrig::RollRig rig;
    rig->openEquationDialog();
    auto& d = *rig->getEquationDialog();
    d.moreOpen = true;
    d.layoutControls();
    struct Case
    {
        const char* name;
        juce::TextEditor& field;
        const char* text;
        std::function<double (const equation::Settings&)> read;
        double expected;
    };
    const Case cases[] = {
        {"length 0 ignored", d.getLengthEditor(), "0", [] (const equation::Settings& s) { return s.lengthBeats; }, 16.0},
        {"length 2 bars", d.getLengthEditor(), "2", [] (const equation::Settings& s) { return s.lengthBeats; }, 8.0},
        {"mapping 0 ignored", d.getMappingEditor(), "0", [] (const equation::Settings& s) { return s.spanSemitones; }, 12.0},
        {"mapping 24", d.getMappingEditor(), "24", [] (const equation::Settings& s) { return s.spanSemitones; }, 24.0},
        {"x from 0 taken", d.getXFromEditor(), "0", [] (const equation::Settings& s) { return s.xFrom; }, 0.0},
        {"x to 9", d.getXToEditor(), "9", [] (const equation::Settings& s) { return s.xTo; }, 9.0},
        {"start bar 1", d.getStartBarEditor(), "1", [] (const equation::Settings& s) { return s.startBeat; }, 0.0},
        {"start bar 0.5 ignored", d.getStartBarEditor(), "0.5", [] (const equation::Settings& s) { return s.startBeat; }, 0.0},
        {"start bar 3", d.getStartBarEditor(), "3", [] (const equation::Settings& s) { return s.startBeat; }, 8.0},
        {"centre cleared", d.getCentreEditor(), "", [] (const equation::Settings& s) { return s.centre; }, 64.0},
        {"centre 200 ignored", d.getCentreEditor(), "200", [] (const equation::Settings& s) { return s.centre; }, 64.0},
        {"centre 60.5", d.getCentreEditor(), "60.5", [] (const equation::Settings& s) { return s.centre; }, 60.5},
        {"centre by name", d.getCentreEditor(), "C5", [] (const equation::Settings& s) { return s.centre; }, 60.0},
        {"break below 0", d.getBreakEditor(), "-3", [] (const equation::Settings& s) { return s.breakSemitones; }, 0.0},
        {"clip 30", d.getClipEditor(), "30", [] (const equation::Settings& s) { return s.clipSemitones; }, 30.0},
    };
    d.settings.centre = 64.0;
    for (const auto& c : cases)
    {
        typeInto (c.field, c.text);
        EXPECT_DOUBLE_EQ (c.read (d.settings), c.expected) << c.name;
    }
    // The x range reaches the generation: x from 0 to 9 of "x" rises across the whole length.
    typeInto (d.getEquationEditor(), "x");
    ASSERT_FALSE (rig->getEquationPreviewNotes().empty());
    EXPECT_TRUE (d.errorText.isEmpty()) << d.errorText;

    // A Space in a number field plays instead of typing; pasted spaces are dropped.
    int spaces = 0;
    d.onSpace = [&] { ++spaces; };
    d.getXToEditor().setText ({}, false);
    d.getXToEditor().insertTextAtCaret (" ");
    d.getXToEditor().insertTextAtCaret ("1 2");
    ASSERT_TRUE (testenv::runPostedCalls (2));
    EXPECT_EQ (spaces, 1);
    EXPECT_EQ (d.getXToEditor().getText(), "12");
    EXPECT_DOUBLE_EQ (d.settings.xTo, 12.0);
}

TEST (EquationOnRoll, PresetChipsSlidersAndChoices)
{
    rollrig::RollRig rig;
    rig->openEquationDialog();
    auto& d = *rig->getEquationDialog();
    paintDialog (d);
    ASSERT_EQ (d.getChipRects().size(), equation::equationPresets().size());

    // "808 Kicks": written in beats, 8 beats long, one bending note per kick.
    clickAt (d, d.getChipRects()[(size_t) presetIndex ("808 Kicks")]);
    EXPECT_TRUE (d.settings.xIsBeats);
    EXPECT_FALSE (d.settings.fitSpan);
    EXPECT_DOUBLE_EQ (d.settings.lengthBeats, 8.0);
    EXPECT_FALSE (d.settings.notePerStep);
    EXPECT_EQ (d.getEquationEditor().getText(), juce::String (equation::equationPresets()[(size_t) presetIndex ("808 Kicks")].equation));
    EXPECT_EQ (rig->getEquationPreviewNotes().size(), 8u) << d.errorText;
    EXPECT_TRUE (graphHasCurve (d));
    // "Sine" keeps the length and fits the span again; it uses a, so slider a shows and moves the curve.
    clickAt (d, d.getChipRects()[(size_t) presetIndex ("Sine")]);
    EXPECT_DOUBLE_EQ (d.settings.lengthBeats, 8.0);
    EXPECT_TRUE (d.settings.fitSpan);
    EXPECT_TRUE (d.getSlider (0).isVisible());
    EXPECT_FALSE (d.getSlider (1).isVisible());
    const auto before = rig->getEquationPreviewNotes();
    d.getSlider (0).setValue (3.0, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ (d.settings.a, 3.0);
    ASSERT_FALSE (rig->getEquationPreviewNotes().empty());
    EXPECT_NE (rig->getEquationPreviewNotes()[0].pitchPoints.size(), before[0].pitchPoints.size());
    // "Phonk Melody" places one note per step, snapped to semitones.
    clickAt (d, d.getChipRects()[(size_t) presetIndex ("Phonk Melody")]);
    EXPECT_TRUE (d.settings.notePerStep);
    EXPECT_EQ (d.settings.snapMode, equation::snapSemitone);

    // The user's snap choice wins over the Glide / Notes defaults once made.
    d.moreOpen = true;
    d.layoutControls();
    paintDialog (d);
    clickAt (d, d.getSnapChip (1));
    clickAt (d, d.getGlideChip());
    clickAt (d, d.getNotesChip());
    EXPECT_EQ (d.settings.snapMode, equation::snapSemitone);
    clickAt (d, d.getStepChip (2));
    EXPECT_DOUBLE_EQ (d.settings.stepBeats, 0.25);

    // "Beats · octaves" twice from span fitting: on, then off again with its values left.
    d.settings.fitSpan = true;
    d.settings.xIsBeats = false;
    d.settings.clipSemitones = 12.0;
    clickAt (d, d.getBeatsChip());
    clickAt (d, d.getBeatsChip());
    EXPECT_TRUE (d.settings.fitSpan);
    EXPECT_FALSE (d.settings.xIsBeats);
    EXPECT_DOUBLE_EQ (d.settings.xFrom, 0.0);
    EXPECT_DOUBLE_EQ (d.settings.semitonesPerY, 12.0);
    EXPECT_DOUBLE_EQ (d.settings.clipSemitones, 60.0);
    rig.savePng (paintDialog (d), "equation_dialog_more.png");

    // An error empties the graph and shows in red in the status line.
    typeInto (d.getEquationEditor(), "sin(");
    EXPECT_EQ (d.statusText(), "the equation ends too early");
    EXPECT_FALSE (graphHasCurve (d));
}

TEST (EquationOnRoll, PlayFollowsThePlaybackAndPlaceAddsOneSelectedUndoStep)
{
    rollrig::RollRig rig;
    rig.addNote (72, 0.0, 1.0);
    ASSERT_TRUE (rig->openEquationDialog());
    auto* dialog = rig->getEquationDialog();
    bool playing = false;
    int toggles = 0;
    dialog->isPlaying = [&] { return playing; };
    dialog->onPlayToggle = [&] { ++toggles; playing = !playing; };
    dialog->getPlayButton().onClick();
    EXPECT_EQ (toggles, 1);
    for (int i = 0; i < 40 && dialog->getPlayButton().getText() != "Stop"; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (dialog->getPlayButton().getText(), "Stop");

    // Nothing to place: the error in the status bar, the dialog stays.
    typeInto (dialog->getEquationEditor(), "sqrt(-1 - x^2)");
    EXPECT_TRUE (rig->placeEquationNotes().empty());
    EXPECT_EQ (rig.statusMessages[rig.statusMessages.size() - 1], "the expression has no value anywhere in this x range");
    EXPECT_EQ (rig.sequence.getNotes().size(), 1u);
    ASSERT_NE (rig->getEquationDialog(), nullptr);

    typeInto (dialog->getEquationEditor(), "x");
    typeInto (dialog->getLengthEditor(), "1");
    paintDialog (*dialog);
    clickAt (*dialog, dialog->getNotesChip());
    const auto wanted = rig->getEquationPreviewNotes().size();
    EXPECT_EQ (wanted, 8u); // one bar of half-beat steps
    EXPECT_TRUE (dialog->statusText().startsWith ("8 notes"));
    // The roll draws the preview over its notes.
    EXPECT_TRUE (rig->getNotePass().overlays.equationPreviewOn);
    EXPECT_EQ (rig->getNotePass().overlays.equationPreviewNotes.size(), wanted);
    rig.savePng (rig.paint(), "equation_preview_roll.png");
    const auto ids = rig->placeEquationNotes();
    EXPECT_FALSE (rig->getNotePass().overlays.equationPreviewOn);
    EXPECT_EQ (ids.size(), wanted);
    EXPECT_EQ (rig.sequence.getNotes().size(), 1u + wanted);
    EXPECT_EQ (rig->getEquationDialog(), nullptr); // placing closes it
    EXPECT_EQ (rig->getState().selection.noteIds.size(), wanted);
    EXPECT_EQ (rig->getState().selection.primaryNoteId, ids.front());
    EXPECT_EQ (rig.statusMessages[rig.statusMessages.size() - 1], "Placed 8 notes from y = x");
    rig.sequence.undo();
    EXPECT_EQ (rig.sequence.getNotes().size(), 1u);
    // The placed settings come back at the next opening.
    rig->openEquationDialog();
    EXPECT_TRUE (rig->getEquationDialog()->settings.notePerStep);
    EXPECT_EQ (rig->getEquationDialog()->settings.equation, "x");
    // Escape on the roll closes it without touching the notes.
    EXPECT_TRUE (rig.key (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (rig->getEquationDialog(), nullptr);
    EXPECT_EQ (rig.sequence.getNotes().size(), 1u);
}

TEST (EquationOnRoll, TheEquationFieldGrowsWithItsLinesAndTheDialogFollows)
{
    rollrig::RollRig rig (1000, 900);
    rig->openEquationDialog();
    auto& d = *rig->getEquationDialog();
    struct Case
    {
        int lines;
        float height;
    };
    int lastDialogHeight = 0;
    for (const auto& c : {Case {1, 48.0f}, Case {2, 48.0f}, Case {3, 66.0f}, Case {8, 138.0f}})
    {
        juce::StringArray lines;
        for (int i = 0; i < c.lines; ++i)
            lines.add (i == 0 ? "y = x" : "k" + juce::String (i) + " = " + juce::String (i));
        typeInto (d.getEquationEditor(), lines.joinIntoString ("\n"));
        EXPECT_FLOAT_EQ (d.equationEditorHeight(), c.height) << c.lines;
        EXPECT_EQ (d.getEquationEditor().getHeight(), juce::roundToInt (c.height)) << c.lines;
        EXPECT_GE (d.getHeight(), lastDialogHeight) << "the roll resizes the dialog as the field grows";
        lastDialogHeight = d.getHeight();
    }
    // Opening More makes room for its rows.
    const int closed = d.getHeight();
    paintDialog (d);
    clickAt (d, d.getMoreButton());
    EXPECT_TRUE (d.moreOpen);
    EXPECT_EQ (d.getHeight(), closed + 170);
    EXPECT_TRUE (d.getXFromEditor().isVisible());
    EXPECT_FALSE (d.getStepsPerYEditor().isVisible()) << "the N field only without span fitting";
    // Escape in a field cancels.
    d.getCentreEditor().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_TRUE (testenv::waitFor ([&rig] { return rig->getEquationDialog() == nullptr; }));
}
