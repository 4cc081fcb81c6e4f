// The equation language: the text the user types into the equation dialog. Each input is compiled;
// a text that compiles is evaluated at a few x and slider values, also through a copy of its record,
// and turned into notes over one beat in one of the two modes. Links only the GUI-free transforms library.
#include "FuzzTarget.h"

#include "transforms/equation/EquationGen.h"

#include <cmath>
#include <cstring>

namespace
{
    bool same (double a, double b) { return (std::isnan (a) && std::isnan (b)) || std::memcmp (&a, &b, sizeof a) == 0; }
} // namespace

QUILLOTONE_FUZZ_TARGET (equation)
{
    using namespace quillotone::equation;
    const auto text = fuzz::asText (data, size);
    const auto eq = compileEquation (text);
    if (eq.error.isEmpty() != eq.ok())
        __builtin_trap(); // a failure without its message, or a message with a result
    if (!eq.ok())
    {
        if (!std::isnan (equationValueAt (eq, 0.5, 1, 1, 1, 1)))
            __builtin_trap();
        return;
    }
    const auto copy = eq;
    static const double xs[] = {-1e6, -2.5, -0.0, 0.5, 3.0, 1e9};
    static const double sliders[][4] = {{1, 1, 1, 1}, {-1, 0.25, 0, 7}};
    for (const double x : xs)
        for (const auto& s : sliders)
        {
            const double value = equationValueAt (eq, x, s[0], s[1], s[2], s[3]);
            if (eq.stepCounter < 0)
                __builtin_trap();
            // Two points show whether the copy walks a stack of its own; every point would double
            // the cost of an input.
            if ((x == xs[1] || x == xs[4]) && !same (value, equationValueAt (copy, x, s[0], s[1], s[2], s[3])))
                __builtin_trap(); // the copy's own stack must give the same walk
        }
    // A curve whose samples cost many visits is not bisected at its jumps: a sample may spend
    // 200,000 visits, and bisection multiplies the samples by up to 4096.
    const bool costly = eq.stepCounter > 2000;
    // One of the two modes an input, chosen by its length: the notes sample the text a few dozen
    // times, through the record compiled above (compiling the same text again would find nothing new).
    {
        const bool perStep = size % 2 == 1;
        Settings settings;
        settings.equation = text;
        settings.lengthBeats = 1.0;
        settings.xFrom = -4.0;
        settings.xTo = 4.0;
        settings.notePerStep = perStep;
        settings.stepBeats = 0.125;
        settings.breakSemitones = costly ? 0.0 : 1.0;
        const auto result = equationToNotes (settings, copy);
        if (result.error.isEmpty() == result.notes.empty())
            __builtin_trap(); // notes, or a reason for none
        for (const auto& note : result.notes)
            if (note.noteNumber < 0 || note.noteNumber > 127 || !(note.lengthBeats > 0.0) || note.startBeat < 0.0
                || note.startBeat + note.lengthBeats > 1.0 + 1e-9)
                __builtin_trap(); // outside the beat it was asked for
    }
}
