// The synth panel's values as texts and knob positions, its tooltips and modulation vocabulary,
// the ring, unison and envelope geometry, and the route operations the panel calls.
#include "instrumentpanels/SynthPanelControls.h"
#include "instruments/synth/BuiltInSynth.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace synthpanel;

// Checks the panel's free helper functions against fixed numbers, mostly as tables of cases run
// through one loop. A synth's settings go through knobValue into knobText and knobPosition, while
// the ring, unison and envelope helpers take plain numbers, so no panel is built or painted here.
// The last two tests change a synth's modulation routes and read the outcome back with a new
// getParams call after the changes.
TEST (SynthPanelControls, ValueTextsAndKnobPositions)
{
    struct Case
    {
        int knob;
        double value;
        const char* text;
        double position;
    };
    // NaN marks a case whose position is not checked. It compares unequal even to itself, so the
    // loop has to ask std::isnan rather than use ==.
    const double nan = std::nan ("");
    // Positions are mostly the value's share of the range: octave -2 in -3..3 gives 1/6, level -59
    // in -60..6 gives 1/66. Envelope times go by the square root over 32 s, so 0.5 s gives
    // sqrt(1/64) = 0.125 and 8 s gives 0.5. Detune's text cuts instead of rounding (25.7 becomes
    // 25 ct), and -59 dB still reads -inf. Wave 7 has no name, and its position 7/4 is not clamped
    // to 1.
    const Case cases[] = {
        {knobOct, 0.0, "+0", 0.5},
        {knobOct, -2.0, "-2", 1.0 / 6.0},
        {knobSemi, 24.0, "+24", 1.0},
        {knobLevel, -59.0, "-inf", 1.0 / 66.0},
        {knobLevel, -58.9, "-58.9 dB", nan},
        {knobLevel, 6.0, "6.0 dB", 1.0},
        {knobLevel, -60.0, "-inf", 0.0},
        {knobAttack, 0.0005, "0 ms", nan},
        {knobAttack, 0.25, "250 ms", nan},
        {knobAttack, 1.5, "1.50 s", nan},
        {knobRelease, 32.0, "32.00 s", 1.0},
        {knobDecay, 0.5, "500 ms", 0.125},
        {knobHold, 8.0, "8.00 s", 0.5},
        {knobCutoff, 999.0, "999 Hz", nan},
        {knobCutoff, 1000.0, "1.0 kHz", nan},
        {knobCutoff, 20.0, "20 Hz", 0.0},
        {knobCutoff, 20000.0, "20.0 kHz", 1.0},
        {knobGlide, 0.0005, "Off", nan},
        {knobGlide, 2.0, "2000 ms", 1.0},
        {knobWave, 7.0, "?", 1.75},
        {knobWave, 1.0, "Saw", 0.25},
        {knobVoices, 7.0, "7", 1.0},
        {knobDetune, 25.7, "25 ct", 0.257},
        {knobSustain, 0.7, "70%", 0.7},
        {knobMacro3, 0.333, "33%", 0.333},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (knobText (c.knob, c.value), c.text) << knobCaption (c.knob) << " " << c.value;
        if (!std::isnan (c.position))
        {
            EXPECT_NEAR (knobPosition (c.knob, c.value), c.position, 1e-9) << knobCaption (c.knob) << " " << c.value;
        }
    }
    // The degree sign is two UTF-8 bytes, so the expected text goes through CharPointer_UTF8; a
    // plain char pointer is meant for ASCII.
    EXPECT_EQ (knobText (knobPhase, 0.5), juce::String (juce::CharPointer_UTF8 ("180\xc2\xb0")));
    EXPECT_EQ (knobText (knobPhase, 1.0), juce::String (juce::CharPointer_UTF8 ("360\xc2\xb0")));
    // 0.9 ms is cut to 0, not rounded up to 1.
    EXPECT_EQ (formatEnvTime (0.0009), "0 ms");
    // Type 9 still has a name and 10 gets the fallback, which pins where the list ends.
    EXPECT_EQ (filterTypeName (9), "Comb -");
    EXPECT_EQ (filterTypeName (10), "?");
}

TEST (SynthPanelControls, KnobValuesComeFromTheSynth)
{
    BuiltInSynth synth;
    synth.setOctave (-2);
    synth.setFilterCutoff (1000.0);
    synth.setUnison (5, 0);
    // The setter counts macros from 0, so index 2 is what knobMacro3 shows.
    synth.setMacro (2, 0.4);
    synth.setLevelDb (-12.0f);
    synth.setOscWave (3, 0);
    // This is a copy, so it has to be taken after the setters above; a later change to the synth
    // would not show in it.
    const auto p = synth.getParams();
    EXPECT_EQ (knobText (knobOct, knobValue (knobOct, synth, p)), "-2");
    EXPECT_EQ (knobText (knobCutoff, knobValue (knobCutoff, synth, p)), "1.0 kHz");
    EXPECT_EQ (knobText (knobVoices, knobValue (knobVoices, synth, p)), "5");
    EXPECT_EQ (knobText (knobMacro3, knobValue (knobMacro3, synth, p)), "40%");
    EXPECT_EQ (knobText (knobLevel, knobValue (knobLevel, synth, p)), "-12.0 dB");
    EXPECT_EQ (knobText (knobWave, knobValue (knobWave, synth, p)), "Square");
}

TEST (SynthPanelControls, TooltipsAndTheModulationVocabulary)
{
    const auto macro3 = tooltipFor (knobMacro3);
    EXPECT_EQ (macro3.title, "Macro 3");
    EXPECT_TRUE (macro3.text.endsWith ("Param 11.")) << macro3.text;
    EXPECT_TRUE (tooltipFor (knobMacro1).text.endsWith ("Param 9."));
    EXPECT_EQ (tooltipFor (knobGlide).title, "Porta");
    EXPECT_EQ (tooltipFor (filterTypeId).title, "Filter Type");
    EXPECT_EQ (tooltipFor (panCardId).title, "Pan");
    // Ids outside the knobs and between the special controls must give an empty tooltip, including
    // 24, just past the last knob.
    for (int id : {-1, 24, 100, 103, 105, 110})
        EXPECT_FALSE (tooltipFor (id).exists()) << id;
    for (int id = 0; id < knobTotal; ++id)
        EXPECT_TRUE (tooltipFor (id).exists()) << id;

    struct Target
    {
        int knob, target;
    };
    const Target targets[] = {{knobLevel, 6}, {knobDetune, 3}, {knobBlend, 4}, {knobWidth, 5},
                              {knobCutoff, 0}, {knobRes, 1}, {knobDrive, 2}, {knobMix, 7}};
    // Counting the knobs that have a target, with -1 or another negative meaning none, catches a
    // ninth knob that the table of eight below would miss.
    int targeted = 0;
    for (int k = 0; k < knobTotal; ++k)
        targeted += knobTargetFor (k) >= 0;
    EXPECT_EQ (targeted, 8);
    for (const auto& t : targets)
        EXPECT_EQ (knobTargetFor (t.knob), t.target);
    EXPECT_EQ (modSourceColour (2).getARGB(), 0xFFEC4899u);
    EXPECT_EQ (modSourceColour (6).getARGB(), 0xFF8B5CF6u);
    EXPECT_EQ (modSourceColour (9).getARGB(), 0xFF38BDF8u);
    EXPECT_EQ (modTargetName (7), "Filter Mix");
    // Targets without a knob of their own can still have a name, while an id with none, such as
    // 12, gives an empty text.
    EXPECT_EQ (modTargetName (27), "Cross B");
    EXPECT_EQ (modTargetName (12), "");
}

TEST (SynthPanelControls, RingArcs)
{
    // The arcs are in radians; this factor lets the expectations be written in degrees of the
    // 270-degree travel.
    constexpr float deg = juce::MathConstants<float>::pi / 180.0f;
    // Unipolar amount 1 at position 0.25 reaches the end of the travel; its handle sits there.
    const float a25 = knobAngle (0.25);
    // Position 0.25 lies 67.5 degrees into the travel, so 270 more would overshoot to 337.5 and
    // the end is clamped.
    const auto full = ringArc (a25, 1.0, false, 0);
    EXPECT_FLOAT_EQ (full.from, a25);
    EXPECT_FLOAT_EQ (full.to, arcEnd);
    EXPECT_FLOAT_EQ (full.handle, arcEnd);
    // -0.5 goes back 135 degrees, clamped at the start.
    const auto back = ringArc (knobAngle (0.75), -0.5, false, 0);
    EXPECT_NEAR (back.to - back.from, 135.0f * deg, 1e-4f);
    EXPECT_FLOAT_EQ (back.handle, back.from);
    // Going back 135 degrees from 67.5 would land before the start.
    const auto clampedBack = ringArc (a25, -0.5, false, 0);
    EXPECT_FLOAT_EQ (clampedBack.from, arcStart);
    // Bipolar 0.3 at 0.5 spans +/-81 degrees, the handle at the upper end.
    const float a50 = knobAngle (0.5);
    const auto bi = ringArc (a50, 0.3, true, 0);
    EXPECT_NEAR (a50 - bi.from, 81.0f * deg, 1e-4f);
    EXPECT_NEAR (bi.to - a50, 81.0f * deg, 1e-4f);
    EXPECT_FLOAT_EQ (bi.handle, bi.to);
    // A Level route of amount 1 spans about 49 degrees.
    const auto level = ringArc (knobAngle (0.0), 1.0, false, 6);
    // 49.14 / 270 = 0.182, the share of the travel that target 6 gets where another target would
    // get all of it.
    EXPECT_NEAR ((level.to - level.from) / deg, 49.14f, 0.05f);
    EXPECT_FLOAT_EQ (ringRadius (0), 28.0f);
    EXPECT_FLOAT_EQ (ringRadius (1), 31.4f);
    // Each further ring lies 3.4 units outside the one before it.
    EXPECT_FLOAT_EQ (ringRadius (2), 34.8f);
}

TEST (SynthPanelControls, UnisonAndEnvelopeGeometry)
{
    EXPECT_EQ (unisonOffset (0, 1), 0.0);
    EXPECT_TRUE (isCentreVoice (0, 1));
    EXPECT_DOUBLE_EQ (unisonOffset (0, 2), -1.0);
    // Voices spread evenly from -1 to 1, but the upper side is scaled by 0.97, so the two outer
    // voices are not mirror images.
    EXPECT_DOUBLE_EQ (unisonOffset (1, 2), 0.97);
    // An even count has no single middle voice, so both inner ones count as centre; with two
    // voices that is both of them.
    EXPECT_TRUE (isCentreVoice (0, 2) && isCentreVoice (1, 2));
    EXPECT_DOUBLE_EQ (unisonOffset (0, 7), -1.0);
    EXPECT_DOUBLE_EQ (unisonOffset (3, 7), 0.0);
    EXPECT_DOUBLE_EQ (unisonOffset (6, 7), 0.97);
    EXPECT_TRUE (isCentreVoice (3, 7));
    EXPECT_FALSE (isCentreVoice (2, 7));
    // As blend goes from 0 to 1 the centre gain falls and the side gain rises, yet neither reaches
    // zero.
    EXPECT_NEAR (unisonCentreGain (0.0), 0.99785, 1e-9);
    EXPECT_NEAR (unisonSideGain (0.0), 0.044372, 1e-9);
    EXPECT_NEAR (unisonSideGain (1.0), 0.590832, 1e-6);
    EXPECT_NEAR (unisonCentreGain (1.0), 0.44419, 1e-9);

    // A = H = 0: no attack or hold width; the rest fills the width.
    const auto e = envelopeWidths (0.0, 0.0, 0.1, 0.05, 400.0f);
    EXPECT_EQ (e.attack, 0.0f);
    EXPECT_EQ (e.hold, 0.0f);
    EXPECT_NEAR (e.decay + e.sustain + e.release, 400.0f, 1e-3f);
    // Decay and release share the width in proportion to their times, 0.1 / 0.05 = 2.
    EXPECT_NEAR (e.decay / e.release, 2.0f, 1e-4f);
    // A hold of 0.00005 s keeps only its proportional width, too narrow for its letter.
    const auto h = envelopeWidths (0.01, 0.00005, 0.1, 0.05, 400.0f);
    EXPECT_GT (h.hold, 0.0f);
    EXPECT_LT (h.hold, 1.0f);
    EXPECT_FALSE (holdLetterShown (0.00005, h.hold, 5.0f));
    const auto held = envelopeWidths (0.01, 0.0002, 0.1, 0.05, 400.0f);
    EXPECT_GT (held.hold, 3.5f) << "above 0.0001 s the hold keeps its 4-unit minimum (scaled to fit)";

    // The expected values fit 1 - amount * (1 - v^curve): amount 0.25 at velocity 0 leaves 0.75.
    // The expression response is amount * v^curve, here 0.8 * 0.25 = 0.2.
    EXPECT_DOUBLE_EQ (velocityResponse (0.5, 1.0, 1.0), 0.5);
    EXPECT_DOUBLE_EQ (velocityResponse (0.0, 0.25, 2.0), 0.75);
    EXPECT_DOUBLE_EQ (expressionResponse (0.5, 0.8, 2.0), 0.2);
    EXPECT_DOUBLE_EQ (panResponse (0.5, 0.0), 0.5);
    EXPECT_DOUBLE_EQ (panResponse (1.0, 0.5), 1.0);
}

TEST (SynthPanelControls, TheVelocityCardsTargetLine)
{
    BuiltInSynth synth;
    EXPECT_EQ (velocityTargetText (synth.getParams()), "NOT MAPPED");
    synth.setVelocityToCutoff (0.5);
    const int route = synth.setModRoute (modSrcVelocity, modTgtDetuneA, 0.4, false);
    // The direct cutoff amount and the route each count as one target. Two or more show a count, a
    // single one shows its name.
    EXPECT_EQ (velocityTargetText (synth.getParams()), "-> 2 TARGETS");
    synth.setVelocityToCutoff (0.0);
    EXPECT_EQ (velocityTargetText (synth.getParams()), "-> DETUNE");
    synth.setModRouteEnabled (route, false);
    EXPECT_EQ (velocityTargetText (synth.getParams()), "NOT MAPPED") << "a disabled route does not count";
}

TEST (SynthPanelControls, RouteAmountsClampAndAStaleIndexChangesNothing)
{
    BuiltInSynth synth;
    const int r = synth.setModRoute (modSrcMacro1, modTgtCutoff, 0.2, false);
    // The cases below address route 0, so they mean nothing unless the first route got that index.
    ASSERT_EQ (r, 0);
    struct Case
    {
        int index;
        double amount, stored;
    };
    // The order matters: the third case stores 0.25, and the three stale indexes after it (16, -1
    // and 1, one past the only route) must leave that value standing.
    for (const auto& c : {Case {0, 1.7, 1.0}, Case {0, -3.0, -1.0}, Case {0, 0.25, 0.25}, Case {16, 0.9, 0.25}, Case {-1, 0.9, 0.25}, Case {1, 0.9, 0.25}})
    {
        synth.setModRouteAmount (c.index, c.amount);
        EXPECT_DOUBLE_EQ (synth.getModRoutes()[0].amount, c.stored) << c.index << " " << c.amount;
        // The route list and the parameter record hold the amount separately, so both are checked
        // after each call.
        EXPECT_DOUBLE_EQ (synth.getParams().routes[0].amount, c.stored) << "republished";
    }
    // An index past the end must not add a route either.
    EXPECT_EQ (synth.getModRoutes().size(), 1u);
    synth.setModRouteBipolar (0, true);
    EXPECT_TRUE (synth.getModRoutes()[0].bipolar);
    EXPECT_TRUE (synth.getParams().routes[0].bipolar);
    // The stale call asks for the opposite value, so a write that landed on route 0 would show.
    synth.setModRouteBipolar (3, false);
    EXPECT_TRUE (synth.getModRoutes()[0].bipolar);
}
