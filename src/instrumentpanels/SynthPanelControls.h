#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

class BuiltInSynth;
struct SynthParams;

// The synth panel's vocabulary and arithmetic, apart from any drawing: the control ids, each
// knob's caption, the synth value it shows, its position on the knob and its text, the tooltips,
// the modulation targets of the knobs and the source colours, the ring, unison and envelope
// geometry. Pure functions; message thread.
namespace synthpanel
{
    // Ids 0..23 are the knobs in the order the panel draws them; the others are above 100.
    enum SynthControlId
    {
        knobWave = 0, knobOct, knobSemi, knobLevel, knobPhase, knobRand,
        knobVoices, knobDetune, knobBlend, knobWidth,
        knobAttack, knobHold, knobDecay, knobSustain, knobRelease,
        knobCutoff, knobRes, knobDrive, knobMix,
        knobMacro1, knobMacro2, knobMacro3, knobMacro4,
        knobGlide,
        filterToggleId = 101,
        filterTypeId = 102,
        velocityCardId = 106,
        pressureCardId = 107,
        slideCardId = 108,
        panCardId = 109
    };
    inline constexpr int knobTotal = 24;

    juce::String knobCaption (int knob);
    // The value a knob shows, from the paint's copy of the parameters and the synth's own fields.
    double knobValue (int knob, const BuiltInSynth& synth, const SynthParams& p);
    // Where that value sits on the knob (the knob clamps it to 0..1).
    double knobPosition (int knob, double value);
    juce::String knobText (int knob, double value);
    // Envelope times: "0 ms" below 1 ms, milliseconds below 1 s, else seconds with 2 decimals.
    juce::String formatEnvTime (double seconds);
    juce::String shapeName (int shape);
    juce::String filterTypeName (int type);

    struct Tooltip
    {
        juce::String title, text;
        bool exists() const { return title.isNotEmpty(); }
    };
    Tooltip tooltipFor (int controlId);

    // The knob a route target belongs to, and back (-1: none).
    int knobTargetFor (int knob);
    juce::Colour modSourceColour (int source);
    // The display name of a route target; empty for the targets that have none of their own.
    juce::String modTargetName (int target);

    // The knobs' travel, clockwise from twelve o'clock, the gap at the bottom.
    inline constexpr float arcStart = 3.92699082f, arcSpan = 4.71238898f, arcEnd = arcStart + arcSpan;
    inline float knobAngle (double position) { return arcStart + (float) juce::jlimit (0.0, 1.0, position) * arcSpan; }

    // One modulation ring around a knob at angle a: the arc's ends and the handle's angle.
    struct RingArc
    {
        float from, to, handle, span;
    };
    RingArc ringArc (float knobAngle, double amount, bool bipolar, int target);
    inline constexpr float ringRadius (int n) { return 28.0f + 3.4f * (float) n; }
    inline constexpr int maxRingsPerKnob = 3;

    // Unison picture: voice i of n in -1..1 (positive offsets scaled by 0.97), whether it is a
    // centre voice, and the centre and side gains for a blend.
    double unisonOffset (int i, int n);
    bool isCentreVoice (int i, int n);
    double unisonCentreGain (double blend);
    double unisonSideGain (double blend);

    // The envelope picture's five segment widths (attack, hold, decay, sustain, release) filling w.
    struct EnvelopeWidths
    {
        float attack, hold, decay, sustain, release;
    };
    EnvelopeWidths envelopeWidths (double attack, double hold, double decay, double release, float w);
    // Whether the hold segment gets its letter: only when "H" fits.
    bool holdLetterShown (double hold, float holdWidth, float letterWidth);

    // The response cards' curves (x and y in 0..1).
    double velocityResponse (double x, double amount, double curve);
    double expressionResponse (double x, double amount, double curve);
    double panResponse (double x, double pan);

    // The live values of a modulation source: a macro's value, else one per sounding voice (slots
    // in order, then the mono voice), at most 16.
    int getSynthDisplayValues (const BuiltInSynth& synth, const SynthParams& p, int source, double* out16);

    // The VELOCITY card's target line: "NOT MAPPED", "-> " and one target, or the count.
    juce::String velocityTargetText (const SynthParams& p);
} // namespace synthpanel
