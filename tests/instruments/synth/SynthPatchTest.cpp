/*
 * Checks that a synthesizer's sound can be written to an XML element and read back, and what the
 * reader does with partial or odd input. The round trip test fills a synthesizer through
 * configure, writes it, reads the result into a fresh one and writes that again, so two documents
 * can be compared key by key. Other tests build elements by hand, with the attribute bisWave as
 * the marker that a patch is present, and look at the state readSynthPatch leaves behind. The
 * codec tests call the text forms of sample lists and curve points directly.
 */
#include "instruments/synth/SynthPatch.h"
#include "instruments/synth/BuiltInSynth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>

namespace
{
    // Builds a curve point from its outgoing handle; the incoming one mirrors it, so handleOutX
    // 0.1 gives handleInX -0.1.
    PitchPoint point (double t, double v, double hox = 0.0, double hoy = 0.0, bool broken = false)
    {
        PitchPoint p;
        p.time = t;
        p.value = v;
        p.handleOutX = hox;
        p.handleOutY = hoy;
        // Negating 0.0 would give -0.0, which compares equal to zero but can print with a minus
        // sign and upset the comparison of encoded text.
        p.handleInX = hox != 0.0 ? -hox : 0.0;
        p.handleInY = hoy != 0.0 ? -hoy : 0.0;
        p.handlesBroken = broken;
        return p;
    }

    // Two frames of 2048 samples: one cycle in the first, five in the second. With different
    // frames the wavetable position has something to choose between.
    std::vector<float> twoFrames()
    {
        std::vector<float> v (2 * 2048);
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = (float)(0.8 * std::sin (2.0 * 3.141592653589793 * (double)(i % 2048) / 2048.0 * (i < 2048 ? 1 : 5)));
        return v;
    }

    // Every value away from both the constructor's and the reader's defaults. customOnA puts the
    // custom table on A and a factory table on B, else the other way round.
    void configure (BuiltInSynth& s, bool customOnA)
    {
        // In the setters that take an oscillator, 0 is A and 1 is B. Here it comes last;
        // setOscPitch further down takes it first.
        s.setOscWave (3, 0);
        s.setOctave (-2);
        s.setSemitone (7);
        s.setUnison (5, 0);
        s.setDetune (33.5, 0);
        s.setLevelDb (-3.5f);
        s.setAttack (-0.25); // kept as set
        s.setHold (0.125);
        s.setDecay (0.375);
        s.setSustain (0.5);
        s.setRelease (1.25);
        s.setFilterOn (true);
        s.setFilterType (6);
        s.setFilterCutoff (1234.5);
        s.setFilterResonance (0.625);
        s.setFilterDrive (0.25);
        s.setPhase (0.125);
        s.setPhaseRandom (0.375);
        s.setTuning (432.0);
        s.setStereoWidth (0.5, 0);
        s.setBlend (0.25, 0);
        s.setPressureToCutoff (0.375);
        s.setSlideToCutoff (0.625);
        s.setFilterMix (0.875);
        s.setGlide (0.0625);
        s.setPan (-0.25);
        s.setFilterEnvAmount (-1.5);
        s.setFilterEnvAttack (0.03125);
        s.setFilterEnvDecay (0.75);
        s.setFilterEnvSustain (0.25);
        s.setFilterEnvRelease (0.5);
        s.setVelocityAmount (0.5);
        s.setVelocityToCutoff (2.5);
        s.setPressureCurve (1.5);
        s.setSlideCurve (2.5);
        s.setVelocityCurve (0.5);
        s.setReleaseCurve (2.0);

        s.setModRoute (0, 6, 0.5, false);
        const int r1 = s.setModRoute (8, 0, -0.25, true);
        // The route setter returns the index of the route, which the curve and enable setters
        // need.
        s.setModRouteCurve (r1, {point (0.0, 0.0, 0.1, 0.2, true), point (1.0, 1.0)});
        const int r2 = s.setModRoute (5, fxModTarget (7, 6), 0.75, false);
        // One route is switched off so that the enabled state takes part in the round trip too.
        s.setModRouteEnabled (r2, false);

        const int a = s.addEffect (0, 0);
        // This is a copy of the slot, so the edits below take effect only when setEffectSlot puts
        // it back.
        auto sh = s.getEffectSlots (0)[(size_t)a];
        sh.p[0] = 0.5f;
        sh.p[3] = 0.25f;
        sh.curve = {point (0.0, -0.5), point (0.5, 0.25, 0.1, 0.05), point (1.0, 0.5)};
        s.setEffectSlot (0, a, sh);
        // Kind 4 goes on chain 1, because chain 0 refuses it (see
        // EffectSlotsReadPartialParameterLists). Being the first effect added there, it gets slot
        // 0.
        const int b = s.addEffect (1, 4);
        auto rv = s.getEffectSlots (1)[(size_t)b];
        rv.subMode = 3;
        rv.p[1] = 0.25f;
        s.setEffectSlot (1, b, rv);
        const int c = s.addEffect (1, 0);
        auto off = s.getEffectSlots (1)[(size_t)c];
        off.enabled = false;
        s.setEffectSlot (1, c, off);
        // Publishing follows the last slot edit, so the published set covers all three slots.
        s.publishEffects();

        for (int i = 0; i < 4; ++i)
        {
            s.setMacro (i, 0.125 * (i + 1));
            s.setMacroName (i, "M" + std::to_string (i));
        }

        // The wave names expected by the round trip test depend on these indexes: factory table 5
        // is "Wavefold" and 13 is "Soft Clip". Change them together.
        if (customOnA)
        {
            s.setOscWavetableFromSamples (twoFrames(), "Custom A", 0);
            s.loadFactoryWavetable (5, 1);
        }
        else
        {
            s.loadFactoryWavetable (13, 0);
            s.setOscWavetableFromSamples (twoFrames(), "Custom B", 1);
        }
        s.setWavetablePosition (0.25, 0);
        s.setUnisonMode (2, 0);
        s.setUnisonStack (3, 0);

        for (int n = 0; n < 4; ++n)
        {
            // Shapes 1 to 4 avoid 0, the shape the reader falls back to. The rate, division and
            // shape differ for each LFO, so keys swapped between two of them would show.
            s.setLfoShape (n + 1, n);
            s.setLfoSync (false, n);
            s.setLfoRate (3.5 + n, n);
            s.setLfoDivision (5 + n, n);
            s.setLfoRetrigger (false, n);
            s.setLfoPhase (0.25, n);
            s.setLfoMode (1, n);
            s.setLfoSmooth (0.5, n);
            s.setLfoCustomShape ({point (0.0, 0.5), point (0.5, -0.25 * n), point (1.0, 0.5)}, n);
        }
        for (int i = 0; i < 4; ++i)
            s.setExpressionCurve (i, {point (0.0, 0.125 * i), point (1.0, 1.0)});

        for (int o = 0; o < 2; ++o)
        {
            // Reversed from the usual state, where A sounds and B is silent. Many values in this
            // loop also depend on o, so a mix-up between the A and B keys changes the result:
            // octave, semitone and fine are 1, -3, 12.5 for A and 2, -4, 25 for B.
            s.setOscOn (o == 1, o); // A off, B on
            s.setOscLevel (0.5 + 0.25 * o, o);
            s.setOscPan (-0.5 + o, o);
            s.setOscPitch (o, 1 + o, -3 - o, 12.5 * (o + 1));
            s.setOscFalloff (0.25 + 0.5 * o, o);
            s.setOscPhaseOffset (0.375, o);
            s.setOscPhaseRandom (0.625, o);
            s.setOscShape (2 + o, 0.5, o);
            s.setOscCross (1 + o, 0.75, o);
        }
        // With the custom table on B its position is not set here, and the round trip test lists
        // bisBWtPos among the keys allowed to match a fresh synthesizer.
        if (customOnA)
            s.setWavetablePosition (0.75, 1);
        s.setUnison (3, 1);
        s.setDetune (12.0, 1);
        s.setBlend (0.5, 1);
        s.setStereoWidth (0.25, 1);
        s.setUnisonMode (1, 1);
        s.setUnisonStack (4, 1);
        s.setSubOscillator (true, 2, 1, 0.75);
        s.setNoise (true, 3, 0.125);
        s.setFilterRouting (9);
        s.setSubPan (0.5);
        s.setNoisePan (-0.75);
        s.setWavetableSpread (0.5, 0);
        s.setWavetableSpread (0.25, 1);
        s.setFilterKeyTrack (0.5);
    }

    // The writer adds to an element it is given, so this makes one and hands its ownership to the
    // test.
    std::unique_ptr<juce::XmlElement> written (const BuiltInSynth& s)
    {
        auto e = std::make_unique<juce::XmlElement> ("Sketch");
        writeSynthPatch (s, *e);
        return e;
    }
} // namespace

// The whole sound survives write -> read: a second write of the read synthesizer gives the same
// document, and every key carries a value that differs from a fresh synthesizer's.
TEST (SynthPatch, EveryKeySurvivesARoundTrip)
{
    // Runs twice because an oscillator holds either a factory or a custom table, and each kind has
    // its own keys for A and for B.
    for (bool customOnA : {true, false})
    {
        SCOPED_TRACE (customOnA ? "custom table on A" : "custom table on B");
        BuiltInSynth source;
        configure (source, customOnA);
        const auto first = written (source);

        BuiltInSynth target;
        ASSERT_TRUE (readSynthPatch (target, *first));
        const auto second = written (target);

        // Attributes are compared by index below, so the counts must agree first; the order in
        // which keys are written is part of the check.
        ASSERT_EQ (first->getNumAttributes(), second->getNumAttributes());
        for (int i = 0; i < first->getNumAttributes(); ++i)
        {
            EXPECT_EQ (first->getAttributeName (i), second->getAttributeName (i));
            EXPECT_EQ (first->getAttributeValue (i), second->getAttributeValue (i)) << first->getAttributeName (i);
        }
        // Both children are dereferenced below, so the test stops here if one was not written.
        ASSERT_NE (first->getChildByName ("BisModRoutes"), nullptr);
        ASSERT_NE (first->getChildByName ("BisFx"), nullptr);
        EXPECT_TRUE (
            first->getChildByName ("BisModRoutes")->isEquivalentTo (second->getChildByName ("BisModRoutes"), false));
        EXPECT_TRUE (first->getChildByName ("BisFx")->isEquivalentTo (second->getChildByName ("BisFx"), false));
        // configure makes three routes and three effects. Without these counts, two empty children
        // would also pass as equivalent.
        EXPECT_EQ (first->getChildByName ("BisModRoutes")->getNumChildElements(), 3);
        EXPECT_EQ (first->getChildByName ("BisFx")->getNumChildElements(), 3);

        // The values the voices render with agree as well.
        const auto a = source.getParams(), b = target.getParams();
        // A comparison of bytes is stricter than one with a tolerance: the tables must have been
        // built from exactly the same points.
        EXPECT_EQ (std::memcmp (a.lfoTable, b.lfoTable, sizeof (a.lfoTable)), 0);
        EXPECT_EQ (std::memcmp (a.responseTable, b.responseTable, sizeof (a.responseTable)), 0);
        // The loop indexes both route arrays with the first count, so unequal counts have to end
        // the test.
        ASSERT_EQ (a.routeCount, b.routeCount);
        for (int r = 0; r < a.routeCount; ++r)
            EXPECT_EQ (std::memcmp (a.routes[r].curve, b.routes[r].curve, sizeof (a.routes[r].curve)), 0);
        EXPECT_EQ (target.getOscWaveName (customOnA ? 0 : 1), customOnA ? "Custom A" : "Custom B");
        EXPECT_EQ (target.getOscWaveName (customOnA ? 1 : 0), customOnA ? "Wavefold" : "Soft Clip");
        // The reverb is the first slot of chain 1 and is enabled, so the published send slot is 0.
        EXPECT_EQ (target.getPublishedEffects()->sendSlot, 0);

        // Non-default everywhere (so the comparison above could fail for a key that is not read).
        BuiltInSynth fresh;
        const auto defaults = written (fresh);
        // Keys that may equal a fresh synthesizer's although the sound was configured. A setting
        // added to the patch belongs in configure with a value of its own, not in this set, unless
        // another setting hides it in the same way.
        const std::set<juce::String> sameByNature = {
            customOnA ? "bisWtFactory" : "bisBWtFactory", // the custom oscillator keeps a factory index of 0
            "bisBWave",                                   // a factory or custom table hides B's basic wave
            customOnA ? "" : "bisBWtPos", customOnA ? "" : "bisWtKind"}; // a factory table on A, as at construction
        // Skips keys that a fresh synthesizer does not write, since there is no default to compare
        // with.
        for (int i = 0; i < first->getNumAttributes(); ++i)
        {
            const auto name = first->getAttributeName (i);
            if (sameByNature.count (name) != 0 || !defaults->hasAttribute (name))
                continue;
            EXPECT_NE (first->getAttributeValue (i), defaults->getStringAttribute (name)) << name;
        }
        // The loop above says nothing about keys written only when set, such as the LFO smoothing,
        // so their presence is checked by name.
        for (const char* key : {"bisMacroName0", "bisLfoSmooth", "bisL4Smooth", customOnA ? "bisWtData" : "bisBWtData"})
            EXPECT_TRUE (first->hasAttribute (key)) << key;
    }
}

// bisWave is the marker. Without it the reader returns false before applying anything: the octave
// stays 1 although the element asks for 2.
TEST (SynthPatch, WithoutTheMarkerNothingChanges)
{
    BuiltInSynth s;
    s.setOctave (1);
    const auto before = written (s);
    juce::XmlElement e ("Sketch");
    e.setAttribute ("bisOct", 2);
    EXPECT_FALSE (readSynthPatch (s, e));
    EXPECT_TRUE (written (s)->isEquivalentTo (before.get(), false));
}

TEST (SynthPatch, MissingKeysTakeTheReadDefaults)
{
    BuiltInSynth s;
    // Starting from a configured synthesizer shows that reading is no merge: a key that is absent
    // sets its default over the old value, as with the pressure amount, which goes from 0.375 to
    // 1.
    configure (s, true);
    juce::XmlElement e ("Sketch");
    e.setAttribute ("bisWave", 2);
    ASSERT_TRUE (readSynthPatch (s, e));
    const auto p = s.getParams();
    EXPECT_EQ (s.getOscWave (0), 2u);
    EXPECT_EQ (s.getOscTableKind (0), BuiltInSynth::tableBasic);
    EXPECT_EQ (s.getOscWave (1), 1u);
    EXPECT_EQ (p.pressureToCutoff, 1.0);
    EXPECT_EQ (p.slideToCutoff, 1.0);
    EXPECT_EQ (p.lfo[0].shape, 0);
    EXPECT_EQ (p.lfo[3].shape, 0);
    EXPECT_EQ (p.osc[0].phaseRandom, 0.0);
    EXPECT_EQ (p.attack, 0.005);
    EXPECT_EQ (p.filterType, 1u);
    EXPECT_TRUE (p.osc[0].enabled);
    EXPECT_FALSE (p.osc[1].enabled);
    EXPECT_EQ (s.getLevelDb(), -8.0f);
    EXPECT_TRUE (s.getEffectSlots (0).empty()); // no "BisFx": both chains emptied
    EXPECT_TRUE (s.getEffectSlots (1).empty());
    EXPECT_EQ (s.getModRoutes().size(), 3u); // no "BisModRoutes": routes kept
    // configure had set this expression curve, so reading without its key must also take its table
    // away.
    EXPECT_FALSE (p.hasResponseTable[2]);
    EXPECT_EQ (s.getMacroName (0), "Macro 1");
}

// Each row puts one attribute beside the marker and states the value the synthesizer ends up with.
// Finite values beyond a limit stop at it, text without a leading number reads as 0, and leading
// blanks or trailing letters are ignored, so " 2junk" gives 2.
TEST (SynthPatch, ReaderClampsAndLimits)
{
    const auto attackOf = [] (const BuiltInSynth& s) { return s.getParams().attack; };
    const auto levelOf = [] (const BuiltInSynth& s) { return (double)s.getLevelDb(); };
    const auto detuneOf = [] (const BuiltInSynth& s) { return s.getParams().osc[0].detune; };
    struct Row
    {
        const char* key;
        const char* value;
        // Turns the setting under test into a double, so integer and floating-point settings fit
        // one table.
        std::function<double (const BuiltInSynth&)> read;
        double expected;
    };
    // Keys count the LFOs from one and the array counts from zero: bisL2Hz lands in lfo[1], while
    // the first LFO uses the prefix bisLfo. Attack is not clamped, so -2 stays -2, but 2e400
    // overflows to infinity and gives the default 0.005.
    const Row rows[] = {
        {"bisFiltType", "12", [] (const BuiltInSynth& s) { return (double)s.getParams().filterType; }, 9},
        {"bisFiltType", "-4", [] (const BuiltInSynth& s) { return (double)s.getParams().filterType; }, 0},
        {"bisFiltType", "x7", [] (const BuiltInSynth& s) { return (double)s.getParams().filterType; }, 0},
        {"bisOct", " 2junk", [] (const BuiltInSynth& s) { return (double)s.getOctave(); }, 2},
        {"bisL2Hz", "100", [] (const BuiltInSynth& s) { return s.getParams().lfo[1].rateHz; }, 40},
        {"bisL3Div", "30", [] (const BuiltInSynth& s) { return (double)s.getParams().lfo[2].division; }, 10},
        {"bisLfoMode", "5", [] (const BuiltInSynth& s) { return (double)s.getParams().lfo[0].mode; }, 1},
        {"bisAShapeMode", "9", [] (const BuiltInSynth& s) { return (double)s.getParams().osc[0].shapeMode; }, 6},
        {"bisBCrossMode", "9", [] (const BuiltInSynth& s) { return (double)s.getParams().osc[1].crossMode; }, 4},
        {"bisAtk", "-2", attackOf, -2},
        // Not-a-number and infinities read as the default (the setters' clamps would let
        // not-a-number through, or pin an infinity to an end); a level or a detune past what the
        // gain and the unison ratios can hold stops at the reader's bounds.
        {"bisAtk", "2e400", attackOf, 0.005},
        {"bisAtk", "nan", attackOf, 0.005},
        {"bisAtk", "-inf", attackOf, 0.005},
        {"bisAtk", "1.5", attackOf, 1.5},
        {"bisHold", "inf", [] (const BuiltInSynth& s) { return s.getParams().hold; }, 0.0},
        {"bisDec", "nan", [] (const BuiltInSynth& s) { return s.getParams().decay; }, 0.1},
        {"bisSus", "inf", [] (const BuiltInSynth& s) { return s.getParams().sustain; }, 0.7},
        {"bisRel", "nan", [] (const BuiltInSynth& s) { return s.getParams().release; }, 0.05},
        {"bisLevel", "inf", levelOf, -8.0},
        {"bisLevel", "1e30", levelOf, 24.0},
        {"bisLevel", "-1e30", levelOf, -60.0},
        {"bisLevel", "3", levelOf, 3.0},
        {"bisDetune", "nan", detuneOf, 25.0},
        {"bisDetune", "1e300", detuneOf, 1200.0},
        {"bisBDetune", "-inf", [] (const BuiltInSynth& s) { return s.getParams().osc[1].detune; }, 25.0},
        {"bisFiltCut", "-inf", [] (const BuiltInSynth& s) { return s.getParams().cutoff; }, 20000.0},
        {"bisFiltRes", "nan", [] (const BuiltInSynth& s) { return s.getParams().resonance; }, 0.0},
        {"bisTune", "nan", [] (const BuiltInSynth& s) { return s.getParams().tuningA4; }, 440.0},
        {"bisL3Hz", "inf", [] (const BuiltInSynth& s) { return s.getParams().lfo[2].rateHz; }, 2.0},
        {"bisMacro2", "nan", [] (const BuiltInSynth& s) { return s.getParams().macros[2]; }, 0.0},
        {"bisALvl", "nan", [] (const BuiltInSynth& s) { return s.getParams().osc[0].level; }, 1.0},
        {"bisBFine", "inf", [] (const BuiltInSynth& s) { return s.getParams().osc[1].fine; }, 0.0},
        {"bisSubLvl", "nan", [] (const BuiltInSynth& s) { return s.getParams().subLevel; }, 0.5},
        {"bisFEnvAtk", "inf", [] (const BuiltInSynth& s) { return s.getParams().filterEnvAttack; }, 0.005},
        {"bisPressCrv", "nan", [] (const BuiltInSynth& s) { return s.getParams().pressureCurve; }, 1.0},
    };
    for (const auto& r : rows)
    {
        // A new synthesizer for every row, so no value carries over from the row before.
        BuiltInSynth s;
        juce::XmlElement e ("Sketch");
        e.setAttribute ("bisWave", 0);
        e.setAttribute (r.key, r.value);
        ASSERT_TRUE (readSynthPatch (s, e));
        EXPECT_EQ (r.read (s), r.expected) << r.key << "=" << r.value;
    }

    BuiltInSynth s;
    juce::XmlElement e ("Sketch");
    e.setAttribute ("bisWave", 0);
    e.setAttribute ("bisMacroName1", juce::String ("abcdefghijklmnopqrstuvwxyz0123"));
    auto* routes = e.createNewChildElement ("BisModRoutes");
    // Twenty children give nineteen different pairs, as child 3 repeats the pair of child 0, and
    // the list stops at sixteen. Entries 0 to 2 have targets 0 to 2, and from entry 3 on the
    // target is one more than the index, so entry 15 has target 16.
    for (int i = 0; i < 20; ++i)
    {
        auto* r = routes->createNewChildElement ("R");
        r->setAttribute ("s", 1);
        r->setAttribute ("t", i == 3 ? 0 : i); // child 3 repeats (1, 0)
        r->setAttribute ("d", 0.01 * i);
    }
    ASSERT_TRUE (readSynthPatch (s, e));
    // Macro names are cut to 24 characters, so the name ends at x.
    EXPECT_EQ (s.getMacroName (1), "abcdefghijklmnopqrstuvwx");
    const auto list = s.getModRoutes();
    ASSERT_EQ (list.size(), 16u);
    EXPECT_EQ (list[0].target, 0);
    EXPECT_DOUBLE_EQ (list[0].amount, 0.03); // the repeated pair updated the first route
    EXPECT_EQ (list[15].target, 16);
    // The child has no attribute for its on state, and a route without one is on.
    EXPECT_TRUE (list[1].on);
}

TEST (SynthPatch, LfoSmoothingIsWrittenOnlyWhenSet)
{
    BuiltInSynth s;
    EXPECT_FALSE (written (s)->hasAttribute ("bisL2Smooth"));
    EXPECT_TRUE (written (s)->hasAttribute ("bisL2Pts"));
    s.setLfoSmooth (0.5, 1);
    EXPECT_TRUE (written (s)->hasAttribute ("bisL2Smooth"));
    EXPECT_FALSE (written (s)->hasAttribute ("BisFx"));
    // The two children are treated differently because the reader treats them differently: without
    // BisFx the chains are emptied, whereas without BisModRoutes the old routes stay. Leaving out
    // the first is therefore enough to say "no effects", but the routes element is written even by
    // a fresh synthesizer.
    EXPECT_FALSE (written (s)->getChildByName ("BisFx") != nullptr);
    EXPECT_NE (written (s)->getChildByName ("BisModRoutes"), nullptr);
}

TEST (SynthPatch, EffectSlotsReadPartialParameterLists)
{
    BuiltInSynth s;
    juce::XmlElement e ("Sketch");
    e.setAttribute ("bisWave", 0);
    auto* fx = e.createNewChildElement ("BisFx");
    auto* a = fx->createNewChildElement ("S");
    a->setAttribute ("l", 0);
    a->setAttribute ("t", 0);
    // An empty field and an absent one are not the same: the second value is empty and reads as 0,
    // while the fourth is not in the list and keeps the kind's default of 1.
    a->setAttribute ("p", "0.2500,,0.7500");
    // An empty curve attribute gives an empty curve and does not bring the default curve back.
    a->setAttribute ("c", "");
    auto* b = fx->createNewChildElement ("X"); // any tag counts
    b->setAttribute ("l", 0);
    b->setAttribute ("t", 4); // refused by chain 0: skipped
    auto* c = fx->createNewChildElement ("S");
    c->setAttribute ("l", 1);
    c->setAttribute ("t", 4);
    c->setAttribute ("on", 0);
    c->setAttribute ("sh", 2);
    ASSERT_TRUE (readSynthPatch (s, e));
    const auto c0 = s.getEffectSlots (0);
    // The refused child leaves no gap: chain 0 has a single slot, and the children around it are
    // read as usual.
    ASSERT_EQ (c0.size(), 1u);
    EXPECT_FLOAT_EQ (c0[0].p[0], 0.25f);
    EXPECT_FLOAT_EQ (c0[0].p[1], 0.0f);
    EXPECT_FLOAT_EQ (c0[0].p[2], 0.75f);
    EXPECT_FLOAT_EQ (c0[0].p[3], 1.0f); // default kept
    EXPECT_TRUE (c0[0].curve.empty());
    const auto c1 = s.getEffectSlots (1);
    ASSERT_EQ (c1.size(), 1u);
    EXPECT_FALSE (c1[0].enabled);
    EXPECT_EQ (c1[0].subMode, 2);
    // The empty curve makes the shaper pass its input; the disabled reverb gives no send slot.
    ASSERT_NE (s.getPublishedEffects(), nullptr);
    EXPECT_EQ (s.getPublishedEffects()->records[0][0].kind, -1);
    EXPECT_EQ (s.getPublishedEffects()->sendSlot, -1);
}

// A custom table travels as 16-bit samples in text, with the length in bytes in front: 2048
// samples make 4096 bytes, hence the prefix "4096.".
TEST (SynthPatch, CustomTableDataAndTruncation)
{
    BuiltInSynth s;
    std::vector<float> frame (2048);
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = (float)std::sin (2.0 * 3.141592653589793 * (double)i / 2048.0);
    s.setOscWavetableFromSamples (frame, "Mine", 0);
    const auto e = written (s);
    EXPECT_EQ (e->getIntAttribute ("bisWtKind"), 2);
    EXPECT_EQ (e->getStringAttribute ("bisWtName"), "Mine");
    EXPECT_TRUE (e->getStringAttribute ("bisWtData").startsWith ("4096."));

    BuiltInSynth t;
    ASSERT_TRUE (readSynthPatch (t, *e));
    const auto data = t.getOscWavetableData (0);
    ASSERT_EQ (data.size(), 2048u);
    // The reference is the table the source synthesizer holds, not the frame passed in, so the
    // difference shows only what the text form loses: at most one 16-bit step, 1 / 32767.
    const auto original = s.getOscWavetableData (0);
    for (size_t i = 0; i < data.size(); ++i)
        EXPECT_NEAR (data[i], original[i], 1.0 / 32767.0) << i;

    // Fewer than 2048 values: A stays on its basic wave.
    std::vector<float> shortList (2000, 0.25f);
    e->setAttribute ("bisWtData", encodeSampleList (shortList));
    // The element still claims a custom table, so this wave is what the oscillator must fall back
    // to. Wave 3 is the one named "Square".
    e->setAttribute ("bisWave", 3);
    BuiltInSynth u;
    ASSERT_TRUE (readSynthPatch (u, *e));
    EXPECT_EQ (u.getOscTableKind (0), BuiltInSynth::tableBasic);
    EXPECT_EQ (u.getOscWaveName (0), "Square");
}

TEST (SynthPatchCodecs, SampleLists)
{
    // Six samples take two bytes each, hence the prefix "12.". Values are scaled by 32767 and
    // rounded: 0.5 becomes 16383.5, then 16384, and reads back as 0.500015. The last value is just
    // under half a step and rounds to 0, and 3 is clamped to 1.
    const auto text = encodeSampleList ({1.0f, -1.0f, 0.5f, 0.0f, 3.0f, -0.49999f / 32767.0f});
    EXPECT_TRUE (text.startsWith ("12."));
    const auto back = decodeSampleList (text);
    ASSERT_EQ (back.size(), 6u);
    EXPECT_EQ (back[0], 1.0f);
    EXPECT_EQ (back[1], -1.0f);
    EXPECT_NEAR (back[2], 16384.0 / 32767.0, 1e-7); // 0.500015
    EXPECT_EQ (back[3], 0.0f);
    EXPECT_EQ (back[4], 1.0f); // clamped
    EXPECT_EQ (back[5], 0.0f);
    // Text that cannot be decoded gives an empty list, not an error, so a caller has to check the
    // size.
    EXPECT_TRUE (decodeSampleList ("not a block").empty());
    EXPECT_TRUE (decodeSampleList ("").empty());
}

TEST (SynthPatchCodecs, PointLists)
{
    // A point has seven fields: time, value, incoming handle, outgoing handle and the broken flag,
    // with five decimals for the numbers. Semicolons stand between points and not after the last
    // one.
    EXPECT_EQ (encodePointList ({point (0.25, 1.0)}), "0.25000,1.00000,0.00000,0.00000,0.00000,0.00000,0");
    EXPECT_EQ (encodePointList ({}), "");
    EXPECT_EQ (encodePointList ({point (0, 0), point (1.0, -0.5, 0.125, 0.2, true)}),
               "0.00000,0.00000,0.00000,0.00000,0.00000,0.00000,0;"
               "1.00000,-0.50000,-0.12500,-0.20000,0.12500,0.20000,1");

    struct Row
    {
        const char* text;
        std::vector<PitchPoint> points;
    };
    // Time and value are enough for a point, and pieces with fewer fields, such as an empty one or
    // "x", are skipped. Handles are read only when all seven fields are there, and fields after
    // the seventh are ignored. The flag is read as a number, so "yes" counts as 0.
    const Row rows[] = {
        {"0.5,0.2", {point (0.5, 0.2)}},
        {"", {}},
        {";;0.1,0.3;x", {point (0.1, 0.3)}},
        {"0.5,0.2,0.1,0.1,0.2", {point (0.5, 0.2)}}, // fewer than 7 fields: no handles
        {"1,0,-0.1,-0.2,0.1,0.2,1,9,9", {point (1.0, 0.0, 0.1, 0.2, true)}},
        {"1,0,-0.1,-0.2,0.1,0.2,yes", {point (1.0, 0.0, 0.1, 0.2, false)}},
    };
    for (const auto& r : rows)
    {
        const auto got = decodePointList (r.text);
        // Both lists are indexed together below, so their sizes must match first.
        ASSERT_EQ (got.size(), r.points.size()) << r.text;
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ (got[i], r.points[i]) << r.text;
    }
}

// An exponent too long for an int must read as any over-large or under-small number does, not as
// whatever the digits wrap round to (4294967296 wraps to 0, so the wrapped read would give 1).
TEST (SynthPatch, LongExponentsReadLikeShortOnesOutOfRange)
{
    // Pairs two spellings that must read alike. The short exponent is already out of range for a
    // double, so no expected number has to be written down.
    struct Row
    {
        const char* key;
        const char* longText;
        const char* shortText;
        std::function<double (const BuiltInSynth&)> read;
    };
    // If the exponent wrapped, these would turn into ordinary values that nothing later would
    // reject: 1e0 = 1, 3e-1 = 0.3 and 2e1 = 20.
    const Row rows[] = {
        {"bisL2Hz", "1e4294967296", "1e400", [] (const BuiltInSynth& s) { return s.getParams().lfo[1].rateHz; }},
        {"bisL2Hz", "3e-4294967297", "3e-400", [] (const BuiltInSynth& s) { return s.getParams().lfo[1].rateHz; }},
        {"bisAtk", "2e4294967297", "2e400", [] (const BuiltInSynth& s) { return s.getParams().attack; }},
    };
    const auto readWith = [] (const Row& r, const char* text)
    {
        BuiltInSynth s;
        juce::XmlElement e ("Sketch");
        e.setAttribute ("bisWave", 0);
        e.setAttribute (r.key, text);
        // EXPECT and not ASSERT, because GoogleTest's fatal checks return without a value and
        // cannot be used in a function that returns one.
        EXPECT_TRUE (readSynthPatch (s, e));
        return r.read (s);
    };
    for (const auto& r : rows)
    {
        const double expected = readWith (r, r.shortText);
        const double got = readWith (r, r.longText);
        // Not-a-number differs from itself, so two such results need a test of their own to count
        // as equal.
        EXPECT_TRUE (got == expected || (std::isnan (got) && std::isnan (expected)))
            << r.key << "=" << r.longText << " read " << got << ", " << r.shortText << " read " << expected;
    }

    // Point lists are split by hand and read field by field; a point whose place overflows is
    // left out either way.
    const auto longs = decodePointList ("1e-4294967297,0.5,1e4294967297,-1e4294967296,0,0,0;1e4294967297,0");
    const auto shorts = decodePointList ("1e-400,0.5,1e400,-1e400,0,0,0;1e400,0");
    ASSERT_EQ (longs.size(), 1u);
    ASSERT_EQ (shorts.size(), 1u);
    EXPECT_EQ (longs[0].time, shorts[0].time);
    EXPECT_EQ (longs[0].value, shorts[0].value);
    EXPECT_EQ (longs[0].handleInX, shorts[0].handleInX);
    EXPECT_EQ (longs[0].handleInY, shorts[0].handleInY);
}

// Numbers from outside in the children and point lists come in range: route amounts within the
// panel's -1..1, effect parameters within 0..1 (not-a-number keeps the kind's default), and curve
// points without a finite place left out (the single values are rows of ReaderClampsAndLimits).
TEST (SynthPatch, NumbersFromOutsideAreReadIntoRange)
{
    BuiltInSynth s;
    juce::XmlElement e ("Sketch");
    e.setAttribute ("bisWave", 0);
    auto* routes = e.createNewChildElement ("BisModRoutes");
    for (const char* amount : {"nan", "7", "-inf"})
    {
        auto* r = routes->createNewChildElement ("R");
        // The new child is already counted, so the sources are 1, 2 and 3. They have to differ,
        // because a repeated source and target pair would update the earlier route and shorten the
        // list.
        r->setAttribute ("s", routes->getNumChildElements());
        r->setAttribute ("t", 0);
        r->setAttribute ("d", amount);
    }
    auto* slot = e.createNewChildElement ("BisFx")->createNewChildElement ("S");
    slot->setAttribute ("l", 0);
    slot->setAttribute ("t", 0);
    // Covers each outcome in turn: not-a-number and infinity keep the default, 2 and -1 are
    // clamped to 1 and 0, and 0.5 is taken as it is.
    slot->setAttribute ("p", "nan,2,-1,0.5,inf");
    // Of the four points, the first and the last have no finite time and are dropped. The second
    // stays, with each non-finite handle coordinate set to 0 and its good one, 0.1, kept.
    e.setAttribute ("bisL2Pts", "nan,0,0,0,0,0,0;0.25,0.25,inf,nan,0.1,-inf,0;0.75,0.5;inf,1");
    ASSERT_TRUE (readSynthPatch (s, e));
    const auto list = s.getModRoutes();
    ASSERT_EQ (list.size(), 3u);
    EXPECT_EQ (list[0].amount, 0.0);
    EXPECT_EQ (list[1].amount, 1.0);
    // Minus infinity becomes 0 and not -1: an infinite amount is treated like not-a-number, while
    // the finite 7 is clamped to 1.
    EXPECT_EQ (list[2].amount, 0.0);
    const auto fx = s.getEffectSlots (0);
    ASSERT_EQ (fx.size(), 1u);
    // Asks the effect kind for its defaults, so the test holds if those are tuned later.
    const auto kindDefault = SynthEffectSlot::makeDefault (0);
    EXPECT_FLOAT_EQ (fx[0].p[0], kindDefault.p[0]);
    EXPECT_FLOAT_EQ (fx[0].p[1], 1.0f);
    EXPECT_FLOAT_EQ (fx[0].p[2], 0.0f);
    EXPECT_FLOAT_EQ (fx[0].p[3], 0.5f);
    EXPECT_FLOAT_EQ (fx[0].p[4], kindDefault.p[4]);
    const auto shape = s.getLfoCustomShape (1);
    ASSERT_EQ (shape.size(), 2u) << "points without a finite place are left out";
    EXPECT_EQ (shape[0].time, 0.25);
    EXPECT_EQ (shape[1].time, 0.75);
    EXPECT_EQ (shape[0].handleInX, 0.0);
    EXPECT_EQ (shape[0].handleInY, 0.0);
    EXPECT_EQ (shape[0].handleOutX, 0.1);
    EXPECT_EQ (shape[0].handleOutY, 0.0);
    const auto p = s.getParams();
    // This table is drawn from the points, so a non-finite number that slipped past the point
    // reader would surface here.
    for (float v : p.lfoTable[1])
        ASSERT_TRUE (std::isfinite (v));
}
