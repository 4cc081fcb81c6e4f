#pragma once

#include "model/NoteData.h"
#include "transforms/equation/EquationLanguage.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <vector>

// An equation's curve as notes: sampled over a range of beats, y mapped to pitch (fitted to a span
// or at a fixed scale), then one note per step or one bending note per continuous piece whose
// pitch points follow the curve. Pure functions; no state.
namespace quillotone::equation
{
    enum EquationSnap
    {
        snapOff = 0,
        snapSemitone = 1,
        snapScaleOrGrid = 2,
    };

    struct Settings
    {
        juce::String equation = "sin(x)";
        double a = 1.0, b = 1.0, c = 1.0, d = 1.0;
        double xFrom = -2.0 * juce::MathConstants<double>::pi, xTo = 2.0 * juce::MathConstants<double>::pi;
        double startBeat = 0.0, lengthBeats = 16.0;
        bool notePerStep = false;     // one note per step; else one bending note per piece
        double stepBeats = 0.5;
        bool fitSpan = true;          // the curve's 5 %..95 % range fills spanSemitones; else semitonesPerY per unit of y
        double spanSemitones = 12.0, semitonesPerY = 1.0;
        double centre = 60.0;         // the middle of the span, or the pitch of y = 0
        double clipSemitones = 12.0;  // how far past the span the curve may go before it is a gap
        double breakSemitones = 1.0;  // bending notes: jumps over this are examined and may break the note
        int snapMode = snapOff;
        int velocity = 100;
        bool xIsBeats = false;        // x counts beats from xFrom; else xFrom..xTo spans the length

        // Field by field; a NaN equals a NaN, so settings read from a field that holds no number
        // still match themselves (a result is matched to the settings it was made from).
        bool operator== (const Settings& other) const noexcept;
    };

    struct Result
    {
        std::vector<NoteData> notes; // in start order; empty on error
        juce::String error;          // empty when the notes were made
        double yLow = 0.0, yHigh = 0.0;
        bool stopped = false;        // the run was stopped: no notes and no message
    };

    // `snap` serves the "Scale / grid" mode (may be empty: the pitch is kept). `stop`, when given, is
    // read once per sample and once per bisection step of a jump: once it is true the run ends with
    // `stopped` set. A run never stopped gives exactly what it gives without the flag.
    Result equationToNotes (const Settings& settings, const std::function<double (double)>& snap = {},
                            const std::atomic<bool>* stop = nullptr);
    // The same with the settings' equation already compiled (`compileEquation (settings.equation)`),
    // for a caller that has compiled it anyway. The run evaluates into its own copy.
    Result equationToNotes (const Settings& settings, CompiledEquation compiled,
                            const std::function<double (double)>& snap = {}, const std::atomic<bool>* stop = nullptr);

    // The built-in examples of the dialog's preset chips.
    struct EquationPreset
    {
        const char* name;
        const char* equation;
        double a, b, xFrom, xTo;
        bool inBeats;
        double lengthBeats; // 0 leaves the length
        bool notePerStep;
    };
    const std::vector<EquationPreset>& equationPresets();
} // namespace quillotone::equation
