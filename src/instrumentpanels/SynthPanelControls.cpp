/*
 * Turns synth parameters into what the panel's controls show: captions, values, dial positions,
 * text, tooltips, colours and curve shapes. For a knob, knobValue reads the parameter in its own
 * unit, knobPosition maps that to the dial and knobText formats it. Further functions cover
 * modulation routes, the unison spread, envelope widths and response curves. They are free
 * functions that keep no state between calls, but several tables are indexed directly by id, so
 * enum and table order must change together.
 */
#include "instrumentpanels/SynthPanelControls.h"

#include "instruments/synth/BuiltInSynth.h"

#include <algorithm>
#include <cmath>

namespace synthpanel
{
namespace
{
    // Zero counts as positive and reads "+0".
    juce::String signedInt (int v) { return v >= 0 ? "+" + juce::String (v) : juce::String (v); }
    // The cast drops the fraction instead of rounding, so 0.999 reads "99%".
    juce::String percent (double v) { return juce::String ((int) (v * 100.0)) + "%"; }
} // namespace

// The knob id is the index, so the captions must follow the enum. An id outside the table gives an
// empty string.
juce::String knobCaption (int knob)
{
    static const char* captions[knobTotal] = {"WAVE", "OCT", "SEMI", "LEVEL", "PHASE", "RAND", "VOICES", "DETUNE",
                                              "BLEND", "WIDTH", "ATK", "HOLD", "DEC", "SUS", "REL", "CUTOFF",
                                              "RES", "DRIVE", "MIX", "MACRO 1", "MACRO 2", "MACRO 3", "MACRO 4", "GLIDE"};
    return knob >= 0 && knob < knobTotal ? captions[knob] : "";
}

// Values come back in the parameter's own unit, not as 0 to 1; knobPosition does that conversion.
// Wave and level are read from the synth itself, the others from the parameter copy p, and the
// oscillator knobs show oscillator 0 only.
double knobValue (int knob, const BuiltInSynth& synth, const SynthParams& p)
{
    const auto& a = p.osc[0];
    switch (knob)
    {
        case knobWave: return (double) synth.getOscWave (0);
        case knobOct: return p.octave;
        case knobSemi: return p.semitone;
        case knobLevel: return synth.getLevelDb();
        case knobPhase: return p.startPhase;
        case knobRand: return p.phaseRandom;
        case knobVoices: return a.unisonCount;
        case knobDetune: return a.detune;
        case knobBlend: return a.blend;
        case knobWidth: return a.width;
        case knobAttack: return p.attack;
        case knobHold: return p.hold;
        case knobDecay: return p.decay;
        case knobSustain: return p.sustain;
        case knobRelease: return p.release;
        case knobCutoff: return p.cutoff;
        case knobRes: return p.resonance;
        case knobDrive: return p.drive;
        case knobMix: return p.filterMix;
        case knobMacro1:
        case knobMacro2:
        case knobMacro3:
        // Relies on the four macro ids being consecutive.
        case knobMacro4: return p.macros[knob - knobMacro1];
        case knobGlide: return p.glide;
        default: return 0.0;
    }
}

// Values in a knob's range map to 0 to 1. Nothing is clamped at the end, so a value outside the
// range gives a position outside it too.
double knobPosition (int knob, double v)
{
    switch (knob)
    {
        case knobWave: return v * 0.25;
        case knobOct: return (v + 3.0) / 6.0;
        case knobSemi: return (v + 24.0) / 48.0;
        // The range is -60 to +6 dB, so 0 dB sits at 60 / 66, about 0.91.
        case knobLevel: return (v + 60.0) / 66.0;
        case knobVoices: return (v - 1.0) / 6.0;
        case knobDetune: return v / 100.0;
        case knobAttack:
        case knobHold:
        case knobDecay:
        // The square root gives short times more of the dial: 2 s is already at 0.25 and 32 s at
        // 1. Negative times are raised to 0 first, as their root would be NaN.
        case knobRelease: return std::sqrt (std::max (v, 0.0) / 32.0);
        // Logarithmic from 20 Hz to 20 kHz, so about 632 Hz is the middle. The tiny minimum keeps
        // the logarithm finite at zero.
        case knobCutoff: return std::log (std::max (v, 1e-6) / 20.0) / std::log (1000.0);
        case knobGlide: return std::sqrt (std::max (v, 0.0) / 2.0);
        // The remaining knobs use their value as the position unchanged.
        default: return v;
    }
}

juce::String knobText (int knob, double v)
{
    switch (knob)
    {
        case knobWave: return shapeName ((int) v);
        case knobOct:
        case knobSemi: return signedInt ((int) v);
        // Everything at or below -59 dB reads "-inf", not just the bottom of the range.
        case knobLevel: return v > -59.0 ? juce::String (v, 1) + " dB" : juce::String ("-inf");
        // juce::String expects plain ASCII from a char pointer, so the UTF-8 bytes need the
        // explicit wrapper. A phase of 0.25 reads as 90 degrees.
        case knobPhase: return juce::String ((int) (v * 360.0)) + juce::String (juce::CharPointer_UTF8 ("\xc2\xb0"));
        case knobVoices: return juce::String ((int) v);
        case knobDetune: return juce::String ((int) v) + " ct";
        case knobAttack:
        case knobHold:
        case knobDecay:
        case knobRelease: return formatEnvTime (v);
        // Hertz are cut to whole numbers, so 999.9 reads "999 Hz", while 1500 reads "1.5 kHz".
        case knobCutoff: return v < 1000.0 ? juce::String ((int) v) + " Hz" : juce::String (v / 1000.0, 1) + " kHz";
        case knobGlide: return v >= 0.001 ? juce::String ((int) (v * 1000.0)) + " ms" : juce::String ("Off");
        default: return percent (v);
    }
}

// 0.0005 gives "0 ms", 0.25 gives "250 ms" and 1.5 gives "1.50 s".
juce::String formatEnvTime (double t)
{
    if (t < 0.001)
        return "0 ms";
    if (t < 1.0)
        return juce::String ((int) (t * 1000.0)) + " ms";
    return juce::String (t, 2) + " s";
}

juce::String shapeName (int shape)
{
    static const char* names[] = {"Sine", "Saw", "Triangle", "Square", "Pulse"};
    // The bound is written out, so a new shape needs both a name in the table and a higher limit
    // here.
    return shape >= 0 && shape < 5 ? names[shape] : "?";
}

// Same scheme as shapeName: the type id is the index, and an unknown id reads "?".
juce::String filterTypeName (int type)
{
    static const char* names[] = {"LP 12", "LP 24", "HP 12", "BP 12", "Notch", "HP 24", "BP 24", "Peak", "Comb +", "Comb -"};
    return type >= 0 && type < 10 ? names[type] : "?";
}

Tooltip tooltipFor (int id)
{
    // One row per knob id. The four null rows hold the macros' places so that the glide row keeps
    // its index.
    static const char* rows[knobTotal][2] = {
        {"Wave", "Drag to cycle the oscillator shape - Sine, Saw, Triangle, Square, Pulse."},
        {"Octave", "Transpose the oscillator in octaves."},
        {"Semi", "Transpose in semitones, +/-24."},
        {"Level", "Master output level, after the filter. High settings push the soft clipper; use DRIVE to saturate the filter. Double-click resets."},
        {"Phase", "Where each note starts in the waveform cycle."},
        {"Rand", "Phase randomness per note. 0 = every attack identical, 100 = free."},
        {"Voices", "Unison - stacked copies of the oscillator, up to 7."},
        {"Detune", "Spread of the outermost unison pair, in cents. The center voice stays in tune."},
        {"Blend", "Center voice against the sides. Low = focused lead, high = full supersaw wash."},
        {"Width", "Stereo spread of the unison pairs. 0 = mono."},
        {"Attack", "Time to full level after note-on."},
        {"Hold", "Time held at full level before the decay."},
        {"Decay", "Time to fall from full level to sustain."},
        {"Sustain", "Level held while the note is down."},
        {"Release", "Fade-out time after note-off."},
        {"Cutoff", "Filter frequency. Drawn Slide and Pressure curves push it open from here."},
        {"Res", "Resonance - emphasis at the cutoff."},
        {"Drive", "Saturation into the filter. Warmth at low settings, grit at high."},
        {"Mix", "Filter dry/wet. Below 100% the raw oscillator blends back in."},
        {nullptr, nullptr},
        {nullptr, nullptr},
        {nullptr, nullptr},
        {nullptr, nullptr},
        {"Porta", "Glide between keyboard notes. Drawn pitch curves are never affected."},
    };
    // Must come before the table lookup, whose macro rows are null. The constants fit a first
    // macro id of 19: that gives "Macro 1" and Param 9, and 22 gives "Macro 4" and Param 12.
    // Inserting a knob ahead of the macros shifts both numbers.
    if (id >= knobMacro1 && id <= knobMacro4)
        return {"Macro " + juce::String (id - 18),
                "Drag the grip onto any knob to map it. Drawable in the expression lane as Param " + juce::String (id - 10) + "."};
    if (id >= 0 && id < knobTotal)
        return {rows[id][0], rows[id][1]};
    // These ids have to lie outside 0 to knobTotal - 1, or the table above would answer for them.
    // An unknown id gets an empty tooltip.
    switch (id)
    {
        case filterToggleId: return {"Filter", "Enable or bypass the filter for every voice."};
        case filterTypeId: return {"Filter Type", "Click the arrows: LP 12/24, HP, BP, Notch."};
        case velocityCardId:
            return {"Velocity curve",
                    "Shapes velocity: in (soft-hard) -> out. No target of its own - route it with the grip, or right-click a knob, Modulate by Velocity."};
        case pressureCardId: return {"Pressure", "Per voice. End handle: depth. Drag mid-curve: bend the response. Dots = each note."};
        case slideCardId: return {"Slide", "Per voice. End handle: depth. Drag mid-curve: bend the response."};
        case panCardId: return {"Pan", "Where each note's Pan lane lands - auto-wired per voice. Drag: base pan (up = R)."};
        default: return {};
    }
}

// -1 means the knob is not a modulation target. Detune, blend and width map to the A targets, in
// line with knobValue showing the first oscillator.
int knobTargetFor (int knob)
{
    switch (knob)
    {
        case knobLevel: return modTgtLevel;
        case knobDetune: return modTgtDetuneA;
        case knobBlend: return modTgtBlendA;
        case knobWidth: return modTgtWidthA;
        case knobCutoff: return modTgtCutoff;
        case knobRes: return modTgtResonance;
        case knobDrive: return modTgtDrive;
        case knobMix: return modTgtFilterMix;
        default: return -1;
    }
}

// The macros share one colour, and a source without a case gets the default blue.
juce::Colour modSourceColour (int source)
{
    if (source >= modSrcMacro1 && source <= modSrcMacro4)
        return juce::Colour (0xFFEC4899u);
    switch (source)
    {
        case modSrcVelocity: return juce::Colour (0xFFEAB308u);
        case modSrcPressure: return juce::Colour (0xFFF97316u);
        case modSrcSlide: return juce::Colour (0xFF8B5CF6u);
        default: return juce::Colour (0xFF38BDF8u);
    }
}

// The names cover two separate runs of ids. A target outside both gives an empty string, which
// velocityTargetText tests for.
juce::String modTargetName (int target)
{
    static const char* first[] = {"Cutoff", "Resonance", "Drive", "Detune", "Blend", "Width", "Level", "Filter Mix", "WT Position"};
    static const char* last[] = {"Pitch A", "Pitch B", "Shape A", "Shape B", "Cross A", "Cross B"};
    if (target >= 0 && target <= 8)
        return first[target];
    if (target >= modTgtPitchA && target <= modTgtCrossB)
        return last[target - modTgtPitchA];
    return {};
}

// Returns the arc's lower and upper angle, the angle of its end, and the signed sweep before
// clamping. The angle a is where the arc starts, or its centre when bipolar.
RingArc ringArc (float a, double amount, bool bipolar, int target)
{
    float s = (float) amount * arcSpan;
    if (target == modTgtLevel)
        s *= 0.182f; // a full Level route covers about 49 degrees
    if (!bipolar)
    {
        // A negative amount puts the end below a, so min and max are needed to keep the first two
        // angles in order.
        const float e = juce::jlimit (arcStart, arcEnd, a + s);
        return {std::min (a, e), std::max (a, e), e, s};
    }
    // A bipolar arc reaches equally far both ways until clamped, so its end is the upper angle
    // whatever the sign; only the last field still tells a negative amount.
    const float hi = std::min (a + std::abs (s), arcEnd);
    return {std::max (a - std::abs (s), arcStart), hi, hi, s};
}

// Places voice i of n between -1 and 0.97, with i from 0 to n - 1. Five voices give -1, -0.5, 0,
// 0.485 and 0.97.
double unisonOffset (int i, int n)
{
    // A single voice would make m zero and divide by it below.
    if (n < 2)
        return 0.0;
    double u;
    if (n % 2 == 1)
    {
        const double m = (n - 1) / 2.0;
        u = (i - m) / m;
    }
    else
    {
        // An even count has no voice at zero, so the voices pair up around the middle. With four,
        // k runs from -2 to 1 and u is -1, -1/3, 1/3 and 1 before the scaling.
        const int k = i - n / 2;
        const int j = k >= 0 ? k : -k - 1;
        u = (2.0 * j + 1.0) / (n - 1) * (k < 0 ? -1.0 : 1.0);
    }
    // Only the upper side is scaled, so the two sides are not exact mirror images.
    return u > 0.0 ? u * 0.97 : u;
}

bool isCentreVoice (int i, int n)
{
    if (n <= 1)
        return true;
    // An odd count has one centre voice; an even count has two, for example 1 and 2 of four.
    if (n % 2 == 1)
        return i == (n - 1) / 2;
    return i == n / 2 - 1 || i == n / 2;
}

// Over a blend of 0 to 1 the centre falls from about 0.998 to 0.444.
double unisonCentreGain (double b) { return 0.99785 - 0.55366 * b; }
// Over the same range the sides go from about 0.044 to 0.591, so they are not fully silent at zero
// blend.
double unisonSideGain (double b) { return -0.73764 * b * b + 1.2841 * b + 0.044372; }

// Splits w among attack, hold, decay, sustain and release in proportion to time, with sustain
// counted as 0.2 s. With A = 0, Hd = 0, D = 0.3, R = 0.5 and w = 200 the widths are 0, 0, 60, 40
// and 100.
EnvelopeWidths envelopeWidths (double A, double Hd, double D, double R, float w)
{
    double T = A + Hd + D + R + 0.2;
    if (T < 0.001)
        T = 1.0;
    const double W = w;
    // A practically zero attack takes no width, while a short but real one gets at least 4 so that
    // it stays visible.
    double wA = A > 0.0001 ? std::max (A / T * W, 4.0) : 0.0;
    double wH = Hd > 0.0001 ? std::max (Hd / T * W, 4.0) : std::max (Hd / T * W, 0.0);
    double wD = std::max (D / T * W, 4.0), wS = std::max (0.2 / T * W, 4.0), wR = std::max (R / T * W, 4.0);
    // The minimum widths can push the sum past w, so all five are scaled back to fill it exactly.
    // A stage at the minimum may then end up below 4.
    const double k = W / (wA + wH + wD + wS + wR);
    return {(float) (wA * k), (float) (wH * k), (float) (wD * k), (float) (wS * k), (float) (wR * k)};
}

bool holdLetterShown (double, float holdWidth, float letterWidth)
{
    // The letter needs 2 pixels to spare. The first argument has no influence.
    return letterWidth + 2.0f <= holdWidth;
}

double velocityResponse (double x, double a, double c) { return 1.0 - (1.0 - std::pow (juce::jlimit (0.0, 1.0, x), c)) * a; }
// Here a scales the curve itself, so the same inputs give 0.125 and a = 0 gives silence instead of
// 1.
double expressionResponse (double x, double a, double c) { return a * std::pow (juce::jlimit (0.0, 1.0, x), c); }
// Works in -1 to 1 and maps back to 0 to 1: x = 0.75 with pan 0.25 gives 0.875. With pan 0 the
// result is x, and a large pan flattens against the edge.
double panResponse (double x, double pan) { return (juce::jlimit (-1.0, 1.0, 2.0 * x - 1.0 + pan) + 1.0) / 2.0; }

// Writes the current values of one source to out and returns how many. The caller must provide
// room for 16.
int getSynthDisplayValues (const BuiltInSynth& synth, const SynthParams& p, int source, double* out)
{
    if (source >= modSrcMacro1 && source <= modSrcMacro4)
    {
        // The source id is used as the index as it stands, unlike in knobValue, which subtracts
        // the first macro's id.
        out[0] = p.macros[source];
        return 1;
    }
    int n = 0;
    // Silent voices are skipped, so the values are packed and their position does not tell the
    // voice number.
    for (int v = 0; v < BuiltInSynth::numVoices && n < 16; ++v)
        if (const auto& voice = synth.getVoice (v); voice.isActive())
            out[n++] = voice.modSourceValue (source);
    // The preview voice comes last and is left out when 16 values are already written.
    if (const auto& mono = synth.getPreviewVoice(); n < 16 && mono.isActive())
        out[n++] = mono.modSourceValue (source);
    return n;
}

juce::String velocityTargetText (const SynthParams& p)
{
    // The target keeps the last match only, which is enough because it is read just when the count
    // is 1.
    int count = 0, target = -1;
    for (int i = 0; i < p.routeCount; ++i)
        if (p.routes[i].source == modSrcVelocity && p.routes[i].on)
        {
            ++count;
            target = p.routes[i].target;
        }
    // This amount is held outside the route list and counts as one more. Together with a route to
    // the cutoff it gives "-> 2 TARGETS", since routes are counted and not distinct targets.
    if (p.velocityToCutoff > 0.000001)
    {
        ++count;
        target = modTgtCutoff;
    }
    if (count == 0)
        return "NOT MAPPED";
    if (count == 1)
    {
        const auto name = modTargetName (target);
        // A target without a name still shows its number, for example "-> TARGET 40" if
        // modTargetName has nothing for 40.
        return "-> " + (name.isNotEmpty() ? name : "Target " + juce::String (target)).toUpperCase();
    }
    return "-> " + juce::String (count) + " TARGETS";
}
} // namespace synthpanel
