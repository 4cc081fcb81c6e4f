/*
 * Checks the built-in synth from the outside: settings go in through its setters, and the results
 * are read from the parameter snapshot, the voices, the published effect state or the rendered
 * samples. Plain tests build their own synth and mostly never render; the SoundRig tests play MIDI
 * notes through a synth set up to give the same output on each run. Two hand-overs shape the order
 * of calls: a newly chosen wavetable reaches the voices in the next rendered block, and effect
 * edits count only after publishEffects and a further block. Many expected values are formulas
 * worked out beside the check, so a changed range or mapping in the synth needs the matching
 * change here.
 */
#include "instruments/synth/BuiltInSynth.h"

#include "SynthTestSignals.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

namespace
{
    // Sample counts in the tests are tied to this rate: 4800 samples are 100 ms, and the 0.01 s
    // release is 480 samples.
    constexpr double fs = 48000.0;
    constexpr int block = 256;

    // Sets only time and value; the other members of PitchPoint stay as its construction leaves
    // them.
    PitchPoint point (double t, double v)
    {
        PitchPoint p;
        p.time = t;
        p.value = v;
        return p;
    }

    // Holds one synth with random start phases off, a flat envelope and fixed voice seeds, so that
    // two renders of the same notes can be compared sample by sample.
    class SoundRig : public ::testing::Test
    {
    protected:
        // Some tests call this again in mid-test to start from a fresh synth. That destroys the
        // previous one, so pointers to its voices, tables or reverbs must not be used afterwards,
        // and settings a test made itself (level, routes, effects) have to be made again.
        void SetUp() override
        {
            synth = std::make_unique<BuiltInSynth>();
            synth->setOscWave (0, 0);
            // With any phase randomness left, each note could start its wave at another point, and
            // comparing two renders would say nothing.
            synth->setPhaseRandom (0.0);
            synth->setOscPhaseRandom (0.0, 0);
            // Zero attack and decay with full sustain hold the note at one level, so level and
            // spectrum checks need not follow an envelope.
            synth->setAttack (0.0);
            synth->setDecay (0.0);
            synth->setSustain (1.0);
            synth->setRelease (0.01);
            synth->setLevelDb (-12.0);
            synth->prepareToPlay (fs);
            synth->setVoiceSeeds (77);
        }

        // Renders whole blocks; events go into the first block.
        std::vector<float> render (int n, const std::vector<std::pair<int, juce::MidiMessage>>& events = {},
                                   std::vector<float>* right = nullptr)
        {
            // n need not be a multiple of the block size: 9600 samples take 38 blocks, or 9728
            // samples, and the last 128 are cut from the result. The synth has still advanced by
            // all 9728, so a following render continues from there.
            std::vector<float> out;
            juce::AudioBuffer<float> buf (2, block);
            for (int p = 0; p < n; p += block)
            {
                juce::MidiBuffer midi;
                if (p == 0)
                    for (auto& [pos, m] : events)
                        midi.addEvent (m, pos);
                // The buffer is not cleared between blocks, so the tests rely on the synth
                // overwriting it rather than adding to it.
                synth->renderNextBlock (buf, midi);
                out.insert (out.end(), buf.getReadPointer (0), buf.getReadPointer (0) + block);
                if (right != nullptr)
                    right->insert (right->end(), buf.getReadPointer (1), buf.getReadPointer (1) + block);
            }
            out.resize ((size_t)n);
            return out;
        }

        static juce::MidiMessage on (int ch, int note)
        {
            return juce::MidiMessage::noteOn (ch, note, (juce::uint8)100);
        }
        static juce::MidiMessage off (int ch, int note) { return juce::MidiMessage::noteOff (ch, note); }

        std::unique_ptr<BuiltInSynth> synth;
    };
} // namespace

// --- Setters ---------------------------------------------------------------------------------------

TEST (BuiltInSynthClamps, EverySetterStoresItsClampedValue)
{
    // One setter call and the field it should change. All values pass through double so that int,
    // enum and floating-point settings fit in one table; the lambdas do the casts.
    struct Row
    {
        const char* name;
        std::function<void (BuiltInSynth&, double)> set;
        std::function<double (const SynthParams&)> get;
        // The value given to the setter and the one the parameters must hold afterwards.
        double in, stored;
    };
    using S = BuiltInSynth;
    using P = SynthParams;
    // Not every row expects a limit: attack -1, sustain 2 and detune 250 must be stored as given.
    // Oscillator and LFO indices are limited as well, so oscillator 5 writes to osc[1], oscillator
    // -1 to osc[0] and LFO 9 to lfo[3].
    const Row rows[] = {
        {"octave", [] (S& s, double v) { s.setOctave ((int)v); }, [] (const P& p) { return p.octave; }, 5, 3},
        {"semitone", [] (S& s, double v) { s.setSemitone ((int)v); }, [] (const P& p) { return p.semitone; }, -30, -24},
        {"tuning", [] (S& s, double v) { s.setTuning (v); }, [] (const P& p) { return p.tuningA4; }, 500, 480},
        {"attack kept", [] (S& s, double v) { s.setAttack (v); }, [] (const P& p) { return p.attack; }, -1, -1},
        {"sustain kept", [] (S& s, double v) { s.setSustain (v); }, [] (const P& p) { return p.sustain; }, 2, 2},
        {"release curve", [] (S& s, double v) { s.setReleaseCurve (v); }, [] (const P& p) { return p.releaseCurve; },
         0.1, 0.5},
        {"cutoff", [] (S& s, double v) { s.setFilterCutoff (v); }, [] (const P& p) { return p.cutoff; }, 10, 20},
        {"resonance", [] (S& s, double v) { s.setFilterResonance (v); }, [] (const P& p) { return p.resonance; }, 3, 1},
        {"routing", [] (S& s, double v) { s.setFilterRouting ((int)v); },
         [] (const P& p) { return (double)p.filterRouting; }, 0x35, 5},
        {"fenv amount", [] (S& s, double v) { s.setFilterEnvAmount (v); },
         [] (const P& p) { return p.filterEnvAmount; }, -9, -4},
        {"fenv decay", [] (S& s, double v) { s.setFilterEnvDecay (v); }, [] (const P& p) { return p.filterEnvDecay; },
         -1, 0},
        {"velocity amount", [] (S& s, double v) { s.setVelocityAmount (v); },
         [] (const P& p) { return p.velocityAmount; }, 1.5, 1},
        {"velocity to cutoff", [] (S& s, double v) { s.setVelocityToCutoff (v); },
         [] (const P& p) { return p.velocityToCutoff; }, 7, 4},
        {"velocity curve", [] (S& s, double v) { s.setVelocityCurve (v); }, [] (const P& p) { return p.velocityCurve; },
         0.1, 0.3},
        {"pressure curve", [] (S& s, double v) { s.setPressureCurve (v); }, [] (const P& p) { return p.pressureCurve; },
         9, 3.5},
        {"slide curve", [] (S& s, double v) { s.setSlideCurve (v); }, [] (const P& p) { return p.slideCurve; }, 2, 2},
        {"glide", [] (S& s, double v) { s.setGlide (v); }, [] (const P& p) { return p.glide; }, 3, 2},
        {"pan", [] (S& s, double v) { s.setPan (v); }, [] (const P& p) { return p.pan; }, -4, -1},
        {"sub pan", [] (S& s, double v) { s.setSubPan (v); }, [] (const P& p) { return p.subPan; }, 2, 1},
        {"noise pan", [] (S& s, double v) { s.setNoisePan (v); }, [] (const P& p) { return p.noisePan; }, -2, -1},
        {"unison 0", [] (S& s, double v) { s.setUnison ((int)v, 0); }, [] (const P& p) { return p.osc[0].unisonCount; },
         0, 1},
        {"unison 20", [] (S& s, double v) { s.setUnison ((int)v, 0); },
         [] (const P& p) { return p.osc[0].unisonCount; }, 20, 16},
        {"detune unclamped", [] (S& s, double v) { s.setDetune (v, 1); }, [] (const P& p) { return p.osc[1].detune; },
         250, 250},
        {"osc 5 is B", [] (S& s, double v) { s.setBlend (v, 5); }, [] (const P& p) { return p.osc[1].blend; }, 0.2,
         0.2},
        {"osc -1 is A", [] (S& s, double v) { s.setStereoWidth (v, -1); }, [] (const P& p) { return p.osc[0].width; },
         0.3, 0.3},
        {"stack", [] (S& s, double v) { s.setUnisonStack ((int)v, 0); },
         [] (const P& p) { return (double)p.osc[0].stackMode; }, 12, 8},
        {"wt position", [] (S& s, double v) { s.setWavetablePosition (v, 1); },
         [] (const P& p) { return p.osc[1].wtPosition; }, 1.5, 1},
        {"wt spread", [] (S& s, double v) { s.setWavetableSpread (v, 0); },
         [] (const P& p) { return p.osc[0].wtSpread; }, -1, 0},
        {"osc phase random", [] (S& s, double v) { s.setOscPhaseRandom (v, 1); },
         [] (const P& p) { return p.osc[1].phaseRandom; }, 4, 1},
        {"osc level", [] (S& s, double v) { s.setOscLevel (v, 0); }, [] (const P& p) { return p.osc[0].level; }, 2, 1},
        {"lfo rate", [] (S& s, double v) { s.setLfoRate (v, 1); }, [] (const P& p) { return p.lfo[1].rateHz; }, 100,
         40},
        {"lfo rate low", [] (S& s, double v) { s.setLfoRate (v, 9); }, [] (const P& p) { return p.lfo[3].rateHz; }, 0,
         0.01},
        {"lfo phase", [] (S& s, double v) { s.setLfoPhase (v, 0); }, [] (const P& p) { return p.lfo[0].phase; }, 1.5,
         1},
        {"lfo division", [] (S& s, double v) { s.setLfoDivision ((int)v, 2); },
         [] (const P& p) { return p.lfo[2].division; }, 14, 10},
        {"lfo shape", [] (S& s, double v) { s.setLfoShape ((int)v, 0); }, [] (const P& p) { return p.lfo[0].shape; },
         -2, 0},
        {"lfo smooth", [] (S& s, double v) { s.setLfoSmooth (v, 0); }, [] (const P& p) { return p.lfo[0].smooth; }, 3,
         1},
        {"macro", [] (S& s, double v) { s.setMacro (2, v); }, [] (const P& p) { return p.macros[2]; }, 1.7, 1},
    };
    // One synth serves all rows, so each setter works on what the rows before it left behind.
    BuiltInSynth synth;
    for (const auto& row : rows)
    {
        row.set (synth, row.in);
        // The row name is the only hint at which entry failed, as they all report this same line.
        EXPECT_DOUBLE_EQ (row.get (synth.getParams()), row.stored) << row.name;
    }

    // Oscillator index 7 lands on oscillator 1, and octave 9, semitone -20 and fine 300 stop at 4,
    // -12 and 100.
    synth.setOscPitch (7, 9, -20, 300.0);
    EXPECT_EQ (synth.getOscOctave (1), 4);
    EXPECT_EQ (synth.getOscSemitone (1), -12);
    EXPECT_EQ (synth.getOscFine (1), 100.0);
    // Shape 9 is held to 3 and octave -9 to -4.
    synth.setSubOscillator (true, 9, -9, 2.0);
    EXPECT_TRUE (synth.isSubOn());
    EXPECT_EQ (synth.getSubOctave(), -4);
    EXPECT_EQ (synth.getParams().subShape, 3);
}

TEST (BuiltInSynthClamps, LevelGainFromDecibels)
{
    BuiltInSynth synth;
    // At -59 dB the gain is exactly 0 rather than the small value the formula would give. Just
    // above, at -58.9 dB, it is 10^(-58.9 / 20), about 0.0011, which is why the upper bound below
    // is 0.002.
    synth.setLevelDb (-59.0f);
    EXPECT_EQ (synth.getTargetGain(), 0.0f);
    synth.setLevelDb (-58.9f);
    EXPECT_GT (synth.getTargetGain(), 0.0f);
    EXPECT_LT (synth.getTargetGain(), 0.002f);
    // 10^(6 / 20) is 1.995.
    synth.setLevelDb (6.0f);
    EXPECT_NEAR (synth.getTargetGain(), 1.995, 0.001);
    synth.setLevelDb (-90.0f);
    EXPECT_EQ (synth.getLevelDb(), -90.0f); // kept as set
}

TEST (BuiltInSynthCurves, DrawnResponseCurvesAndLfoShapes)
{
    BuiltInSynth synth;
    // A drawn velocity response: straight from 1 down to 0.
    synth.setExpressionCurve (0, {point (0.0, 1.0), point (1.0, 0.0)});
    // This is a copy of the parameters, so it has to be fetched again after each setter call
    // before its tables are looked at.
    auto p = synth.getParams();
    ASSERT_TRUE (p.hasResponseTable[0]);
    EXPECT_NEAR (p.responseTable[0][0], 1.0f, 1e-6);
    EXPECT_NEAR (p.responseTable[0][511], 0.0f, 1e-6);
    // The table has 512 entries with entry i at position i / 511, so both end points are hit
    // exactly. Entry 255 lies at 0.499, where the falling line reads 0.501.
    EXPECT_NEAR (p.responseTable[0][255], 1.0f - 255.0f / 511.0f, 1e-5);
    // Index 4 changes nothing; one point removes the drawn curve.
    synth.setExpressionCurve (4, {point (0.0, 0.5)});
    EXPECT_TRUE (synth.getParams().hasResponseTable[0]);
    synth.setExpressionCurve (0, {point (0.0, 0.5)});
    EXPECT_FALSE (synth.getParams().hasResponseTable[0]);
    // The single point is still stored and handed back, although no table is made from it.
    EXPECT_EQ (synth.getExpressionCurve (0).size(), 1u);

    // LFO: the default triangle, a drawn ramp, and no points at all.
    p = synth.getParams();
    EXPECT_NEAR (p.lfoTable[1][0], 0.0f, 1e-6);
    // The middle of the table falls between entries 255 and 256, so the peak of the triangle is
    // only met to within 0.01.
    EXPECT_NEAR (p.lfoTable[1][256], 1.0f, 0.01f);
    // Drawn LFO points run from -1 to 1, while the table holds 0 to 1, mapped by 0.5 + 0.5 * v.
    // Entry 128 of this ramp has v = -0.499 and is stored as 0.2505.
    synth.setLfoCustomShape ({point (0.0, -1.0), point (1.0, 1.0)}, 1);
    p = synth.getParams();
    EXPECT_NEAR (p.lfoTable[1][511], 1.0f, 1e-6);
    EXPECT_NEAR (p.lfoTable[1][128], 0.5 + 0.5 * (2.0 * 128 / 511 - 1.0), 1e-5);
    // Without points the shape is a constant 0, which the same mapping stores as 0.5.
    synth.setLfoCustomShape ({}, 1);
    p = synth.getParams();
    for (int i : {0, 100, 511})
        EXPECT_EQ (p.lfoTable[1][i], 0.5f);
    EXPECT_NEAR (p.lfoTable[0][256], 1.0f, 0.01f); // the other LFOs keep theirs
}

// --- Routes and macros -------------------------------------------------------------------------------

TEST (BuiltInSynthRoutes, ReplaceAndLimit)
{
    BuiltInSynth synth;
    // The result is the index of the route. A source and target pair that already exists is
    // changed in place and keeps its index, as the third call shows; a new pair goes to the end.
    EXPECT_EQ (synth.setModRoute (0, 6, 0.3, false), 0);
    EXPECT_EQ (synth.setModRoute (8, 0, 0.2, true), 1);
    EXPECT_EQ (synth.setModRoute (0, 6, -0.7, true), 0);
    auto routes = synth.getModRoutes();
    ASSERT_EQ (routes.size(), 2u);
    EXPECT_EQ (routes[0].amount, -0.7);
    EXPECT_TRUE (routes[0].bipolar);
    // The list of routes and the copy in the parameters must agree after each change.
    EXPECT_EQ (synth.getParams().routeCount, 2);
    EXPECT_EQ (synth.getParams().routes[0].amount, -0.7);

    // Source 1 with targets from 10 upwards matches none of the earlier pairs, so each pass adds a
    // route: targets 10 to 23 bring the count from 2 to 16. The ASSERT also ends the loop should a
    // route be refused, since the count would then stop growing.
    for (int t = 10; synth.getModRoutes().size() < 16; ++t)
        ASSERT_GE (synth.setModRoute (1, t, 0.1, false), 0);
    // The list is full at 16, so a new pair is turned down with -1, while changing an existing
    // pair, as two lines below, still works.
    EXPECT_EQ (synth.setModRoute (2, 3, 0.5, false), -1);
    EXPECT_EQ (synth.getModRoutes().size(), 16u);
    EXPECT_EQ (synth.setModRoute (8, 0, 0.9, false), 1);
    EXPECT_EQ (synth.getParams().routes[1].amount, 0.9);

    // A disabled route keeps its place and its settings; only its flag changes.
    synth.setModRouteEnabled (1, false);
    EXPECT_FALSE (synth.getParams().routes[1].on);
    synth.setModRouteEnabled (16, false); // out of range: nothing
    synth.setModRouteEnabled (-1, false);
    // Removing an entry moves the later ones down by one. The old route 1 with source 8 is now
    // route 0 and is still disabled, so any index kept from before the removal names another
    // route.
    synth.removeModRoute (0);
    routes = synth.getModRoutes();
    ASSERT_EQ (routes.size(), 15u);
    EXPECT_EQ (routes[0].source, 8);
    EXPECT_FALSE (routes[0].on);
    synth.clearModRoutes();
    EXPECT_EQ (synth.getParams().routeCount, 0);
}

TEST (BuiltInSynthRoutes, CurvesFillTheResponseTable)
{
    BuiltInSynth synth;
    const int i = synth.setModRoute (4, 0, 1.0, false);
    // A single point does not make a curve. The flag stays off and the 33 entries hold the
    // straight line k / 32, yet the point itself is kept for reading back.
    synth.setModRouteCurve (i, {point (0.5, 0.2)});
    auto r = synth.getParams().routes[i];
    EXPECT_FALSE (r.curveOn);
    for (int k = 0; k <= 32; ++k)
        EXPECT_FLOAT_EQ (r.curve[k], k / 32.0f);
    EXPECT_EQ (synth.getModRouteCurve (i).size(), 1u);

    // Two points are enough for a curve. Entry k lies at k / 32, so entry 8 of this falling line
    // is 0.75.
    synth.setModRouteCurve (i, {point (0.0, 1.0), point (1.0, 0.0)});
    r = synth.getParams().routes[i];
    EXPECT_TRUE (r.curveOn);
    for (int k = 0; k <= 32; ++k)
        EXPECT_NEAR (r.curve[k], 1.0 - k / 32.0, 1e-6);
}

TEST (BuiltInSynthRoutes, MacroNamesAndIndices)
{
    BuiltInSynth synth;
    // Indices count from 0, the default names from 1.
    EXPECT_EQ (synth.getMacroName (2), "Macro 3");
    synth.setMacroName (2, "Grit");
    EXPECT_EQ (synth.getMacroName (2), "Grit");
    EXPECT_EQ (synth.getMacroName (4), "");
    synth.setMacro (1, 0.25);
    const auto before = synth.getParams();
    // Macro indices out of range are ignored, unlike oscillator indices, which are limited.
    // Limiting would write 0.9 into macro 3 here and into macro 0 on the next line, which is why
    // all four are compared.
    synth.setMacro (4, 0.9);
    synth.setMacro (-1, 0.9);
    const auto after = synth.getParams();
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ (after.macros[k], before.macros[k]);
    EXPECT_EQ (after.macros[1], 0.25);
}

// Each route adds source x amount into its own target only.
TEST_F (SoundRig, RoutesMoveTheirTargetByTheirAmount)
{
    // One route from macro 0 to a single target, with the way to read the target's value from the
    // voice and the value it should have.
    struct Row
    {
        int target;
        double macro, amount;
        bool bipolar;
        std::function<double (const SynthVoice&)> read;
        std::function<double (double m)> expected; // m = the route's contribution
    };
    // A level contribution m becomes a gain of 2^(2m): the first row gives m = 0.5 and gain 2, the
    // second m = -0.25 and gain 0.707. An effect-slot target takes m unchanged and is found at
    // slot * 8 + parameter, so slot 7, parameter 5 is entry 61.
    const Row rows[] = {
        {modTgtLevel, 1.0, 0.5, false, [] (const SynthVoice& v) { return v.getVoiceGain(); },
         [] (double m) { return std::pow (2.0, 2.0 * m); }},
        {modTgtLevel, 0.25, 0.5, true, [] (const SynthVoice& v) { return v.getVoiceGain(); },
         [] (double m) { return std::pow (2.0, 2.0 * m); }},
        {fxModTarget (7, 5), 0.5, 0.8, false, [] (const SynthVoice& v) { return (double)v.getSlotMods()[7 * 8 + 5]; },
         [] (double m) { return m; }},
        {fxModTarget (2, 1), 1.0, -0.3, false, [] (const SynthVoice& v) { return (double)v.getSlotMods()[2 * 8 + 1]; },
         [] (double m) { return m; }},
        {fxModTarget (11, 7), 0.75, 1.0, true, [] (const SynthVoice& v) { return (double)v.getSlotMods()[11 * 8 + 7]; },
         [] (double m) { return m; }},
    };
    for (const auto& row : rows)
    {
        synth->clearModRoutes();
        synth->setMacro (0, row.macro);
        ASSERT_EQ (synth->setModRoute (0, row.target, row.amount, row.bipolar), 0);
        render (block, {{0, on (2, 60)}});
        // A bipolar route spreads the macro's 0 to 1 over -1 to 1 before the amount is applied:
        // macro 0.25 becomes -0.5, and with amount 0.5 contributes -0.25.
        const double v = row.bipolar ? 2.0 * row.macro - 1.0 : row.macro;
        EXPECT_NEAR (row.read (synth->getVoice (0)), row.expected (v * row.amount), 1e-6) << "target " << row.target;
        // Four blocks are 21 ms, longer than the 10 ms release, so the note has ended before the
        // next row starts one and reads voice 0 again.
        render (block * 4, {{0, off (2, 60)}});
    }
    // An effect-slot route leaves every other slot parameter at 0.
    const float* mods = synth->getVoice (0).getSlotMods();
    int nonZero = 0;
    for (int k = 0; k < SynthVoice::numSlotMods; ++k)
        nonZero += mods[k] != 0.0f;
    EXPECT_EQ (nonZero, 1);
}

// --- Wavetables ------------------------------------------------------------------------------------

TEST (BuiltInSynthTables, StartsOnShapeStepsAndSaw)
{
    BuiltInSynth synth;
    EXPECT_EQ (synth.getOscTableKind (0), BuiltInSynth::tableFactory);
    EXPECT_EQ (synth.getOscFactoryIndex (0), 9);
    EXPECT_EQ (synth.getOscWaveName (0), "Shape Steps");
    // The voices hold their tables straight after construction, before any block has been
    // rendered.
    EXPECT_EQ (synth.getVoice (0).getOsc (0).wavetable->getName(), "Shape Steps");
    EXPECT_EQ (synth.getOscWaveName (1), "Saw");
    EXPECT_EQ (synth.getVoice (3).getOsc (1).wavetable, &synth.getBasicTable (BasicWave::saw));
}

TEST_F (SoundRig, SelectionsReachTheVoicesAndOldTablesAreReleasedLater)
{
    synth->setOscWave (7, 0);
    // Choosing a wave only marks the change; the voices take it over while rendering, so the block
    // must come before the check.
    render (block);
    EXPECT_EQ (synth->getVoice (0).getOsc (0).wavetable, &synth->getBasicTable (BasicWave::sine));

    // Factory indices are limited at both ends: 40 ends at 17, and -3 at the first table.
    synth->loadFactoryWavetable (40, 0);
    EXPECT_EQ (synth->getOscWaveName (0), "Rectify");
    EXPECT_EQ (synth->getOscFactoryIndex (0), 17);
    synth->loadFactoryWavetable (-3, 1);
    EXPECT_EQ (synth->getOscWaveName (1), "Shape Morph");
    render (block);

    // Two choices within one block: the voices play the second.
    synth->loadFactoryWavetable (1, 0);
    // Kept only for comparing addresses below. It must not be dereferenced after the next choice,
    // since nothing here keeps the table alive.
    const Wavetable* pulseWidth = synth->getSelectedTable (0);
    synth->loadFactoryWavetable (11, 0);
    EXPECT_GE (synth->getKeepAliveCount(), 3u);
    render (block);
    EXPECT_EQ (synth->getVoice (5).getOsc (0).wavetable->getName(), "Drawbars");
    EXPECT_EQ (synth->getPreviewVoice().getOsc (0).wavetable->getName(), "Drawbars");
    EXPECT_NE (synth->getInstalledTable (0), pulseWidth);

    // The next hand-over after the audio thread took everything releases all that is not selected
    // (osc 1's factory table goes only later: the voices still play it until the next block).
    synth->setOscWave (1, 1);
    // The two are the Drawbars table of oscillator 0 and the old factory table of oscillator 1.
    // The counts here show that choosing a basic wave adds nothing to the number.
    EXPECT_EQ (synth->getKeepAliveCount(), 2u);
    // Nothing is released while an oscillator has an untaken change.
    synth->setOscWave (2, 1);
    // The voices have not rendered since the previous choice, so they may still read the old
    // table. Releasing it now would pull it away from under them.
    EXPECT_EQ (synth->getKeepAliveCount(), 2u);
    render (block);
    synth->setOscWave (1, 1);
    // The block above took the change, so the old factory table of oscillator 1 can go and only
    // Drawbars remains.
    EXPECT_EQ (synth->getKeepAliveCount(), 1u);
    EXPECT_EQ (synth->getOscWaveName (0), "Drawbars");
}

TEST_F (SoundRig, TablesOfRepeatedChoicesDoNotPileUp)
{
    // Each load of a patch chooses the tables of both oscillators; with the audio thread running
    // in between, only the tables in use and the ones just chosen may stay.
    for (int i = 0; i < 12; ++i)
    {
        synth->loadFactoryWavetable (i, 0);
        synth->loadFactoryWavetable (i + 1, 1);
        render (block);
        // Four is the worst case: the two tables the voices still play plus the two just chosen.
        // The second choice cannot release anything, because the first has not been taken yet.
        EXPECT_LE (synth->getKeepAliveCount(), 4u) << "after choice " << i;
    }
    // The last block took all changes, so this choice clears out older tables; at most the two
    // factory tables the voices are playing remain.
    synth->setOscWave (1, 0);
    EXPECT_LE (synth->getKeepAliveCount(), 2u);
}

TEST_F (SoundRig, CustomTablesNeedAFullFrame)
{
    // One sample short of the 2048 a frame needs: the call changes nothing, and the basic wave
    // chosen in SetUp stays selected.
    synth->setOscWavetableFromSamples (std::vector<float> (2047, 0.5f), "short", 0);
    EXPECT_EQ (synth->getOscTableKind (0), BuiltInSynth::tableBasic);
    EXPECT_TRUE (synth->getOscWavetableData (0).empty());

    std::vector<float> frames (2 * 2048);
    // The first frame is one sine cycle and the second has three, so swapped, repeated or merged
    // frames would show up in the comparison.
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] = (float)std::sin (2.0 * 3.14159265358979 * (double)(i % 2048) / 2048.0 * (i < 2048 ? 1 : 3));
    synth->setOscWavetableFromSamples (frames, "two", 0);
    EXPECT_EQ (synth->getOscTableKind (0), BuiltInSynth::tableCustom);
    EXPECT_EQ (synth->getOscWaveName (0), "two");
    const auto data = synth->getOscWavetableData (0);
    ASSERT_EQ (data.size(), frames.size());
    // Steps of 97 samples touch both frames at varied points of the wave without comparing all
    // 4096.
    for (size_t i = 0; i < data.size(); i += 97)
        EXPECT_NEAR (data[i], frames[i], 1e-4);
    render (block);
    EXPECT_EQ (synth->getVoice (0).getOsc (0).wavetable->getNumFrames(), 2);
}

// --- Effects ---------------------------------------------------------------------------------------

TEST (BuiltInSynthEffects, AddRefusesWhatAChainCannotHold)
{
    BuiltInSynth synth;
    struct Row
    {
        int chain, kind, result;
    };
    // The rows run in order on one synth, and a result other than -1 is the slot the effect went
    // into. Chain 0 refuses kinds 1 and 4 but takes 0 and 2, and a refused call uses up no slot:
    // after two refusals the first accepted effect still gets slot 0. Unknown chains and kinds are
    // refused, not limited to the nearest valid one.
    const Row rows[] = {{0, 4, -1},  {0, 1, -1}, {0, 0, 0},   {0, 2, 1}, {2, 0, -1},
                        {-1, 0, -1}, {1, 5, -1}, {1, -1, -1}, {1, 4, 0}, {1, 3, 1}};
    for (const auto& r : rows)
        EXPECT_EQ (synth.addEffect (r.chain, r.kind), r.result) << r.chain << "/" << r.kind;
    // Chain 0 already holds two effects, so four more fill its six slots and the next is refused.
    for (int i = 2; i < 6; ++i)
        EXPECT_EQ (synth.addEffect (0, 0), i);
    EXPECT_EQ (synth.addEffect (0, 0), -1);
    EXPECT_EQ (synth.getEffectSlots (0).size(), 6u);
}

TEST (BuiltInSynthEffects, SendSlotIsTheFirstEnabledReverb)
{
    BuiltInSynth synth;
    // There is no published state until publishEffects has been called with something in a chain.
    EXPECT_EQ (synth.getPublishedEffects(), nullptr);
    synth.addEffect (1, 0);
    synth.addEffect (1, 4);
    synth.addEffect (1, 4);
    synth.publishEffects();
    ASSERT_NE (synth.getPublishedEffects(), nullptr);
    // Slot 0 holds a kind that is not a reverb, so the first of the two reverbs is at index 1.
    EXPECT_EQ (synth.getPublishedEffects()->sendSlot, 1);
    EXPECT_NE (synth.getReverb (1), nullptr);
    EXPECT_NE (synth.getReverb (2), nullptr);
    EXPECT_EQ (synth.getReverb (0), nullptr);

    // This is a copy of the slot. An edit takes effect only once it is written back with
    // setEffectSlot and published.
    auto slot = synth.getEffectSlots (1)[1];
    slot.enabled = false;
    synth.setEffectSlot (1, 1, slot);
    synth.publishEffects();
    EXPECT_EQ (synth.getPublishedEffects()->sendSlot, 2);
    // A disabled slot is published as an empty record with kind -1 and keeps its place. The later
    // slots therefore keep their indices, and the send moves on to slot 2.
    EXPECT_EQ (synth.getPublishedEffects()->records[1][1].kind, -1);

    slot = synth.getEffectSlots (1)[2];
    slot.enabled = false;
    synth.setEffectSlot (1, 2, slot);
    synth.publishEffects();
    // With no enabled reverb left there is no send slot, but the state itself still exists because
    // slot 0 is enabled.
    EXPECT_EQ (synth.getPublishedEffects()->sendSlot, -1);

    synth.clearEffects();
    synth.publishEffects();
    EXPECT_EQ (synth.getPublishedEffects(), nullptr);
}

// A shaper with mix 0 delays its input by three samples, in the voice chain and in the master chain.
TEST_F (SoundRig, DryShaperDelaysTheOutputByThreeSamples)
{
    // At the default level the output gain does not glide, so the whole output is a delayed copy.
    synth->setLevelDb (-8.0f);
    // Rendered with the synth from the fixture's own SetUp; each chain below is compared with this
    // one recording.
    const auto plain = render (4096, {{0, on (2, 57)}});
    for (int chain : {0, 1})
    {
        // A fresh synth makes the note start from the same state as in the plain render. It also
        // puts the level back to -12 dB, so -8 dB has to be set again.
        SetUp();
        synth->setLevelDb (-8.0f);
        synth->clearEffects();
        const int i = synth->addEffect (chain, 0);
        auto s = synth->getEffectSlots (chain)[(size_t)i];
        s.p[3] = 0.0f;
        synth->setEffectSlot (chain, i, s);
        synth->publishEffects();
        const auto fx = render (4096, {{0, on (2, 57)}});
        // Two silent renders would also match, so the plain one must be heard for the comparison
        // to mean anything.
        ASSERT_GT (synthtest::peakAbs (plain.data(), 4096), 0.05);
        double worst = 0.0;
        // Output sample k should equal plain sample k - 3, so the first three have nothing to be
        // compared with.
        for (int k = 3; k < 4096; ++k)
            worst = std::max (worst, (double)std::abs (fx[(size_t)k] - plain[(size_t)k - 3]));
        EXPECT_LT (worst, 1e-6) << "chain " << chain;
        EXPECT_EQ (fx[0], 0.0f);
    }
}

// A macro routed to the master shaper's mix turns the dry copy into a shaped one.
TEST_F (SoundRig, MasterShaperFollowsTheLastTouchedVoicesModulation)
{
    // Returns the level of the second half of the render, which leaves the start of the note out.
    auto distortion = [&] (double macro)
    {
        SetUp();
        const int i = synth->addEffect (1, 0);
        auto s = synth->getEffectSlots (1)[(size_t)i];
        s.p[3] = 0.0f;
        s.p[0] = 1.0f; // 36 dB of drive once the mix opens
        synth->setEffectSlot (1, i, s);
        synth->publishEffects();
        // Modulation slots 0 to 5 belong to the voice chain and 6 onwards to the master chain, so
        // this is master slot 0, parameter 3, the mix. It fits only while the shaper added above
        // sits in slot 0. The mix is 0 plus macro times 1.0, so macro 1 opens it fully.
        synth->setModRoute (0, fxModTarget (6, 3), 1.0, false);
        synth->setMacro (0, macro);
        const auto out = render (8192, {{0, on (3, 45)}});
        return synthtest::rms (out.data() + 4096, 4096);
    };
    const double dry = distortion (0.0);
    const double shaped = distortion (1.0);
    EXPECT_GT (shaped, dry * 1.5);
}

TEST_F (SoundRig, MasterReverbLeavesATailAfterTheNotes)
{
    auto tailAfterRelease = [&] (bool reverb)
    {
        SetUp();
        synth->clearEffects();
        if (reverb)
            synth->addEffect (1, 4);
        synth->publishEffects();
        render (9600, {{0, on (2, 64)}, {4800, off (2, 64)}});
        const auto tail = render (9600);
        // Leaves out the first 100 ms of the second render and measures the rest.
        return synthtest::rms (tail.data() + 4800, 4800);
    };
    // Exactly 0 is expected here: once the voices have ended, a chain without a reverb must not
    // leave even a tiny remainder.
    EXPECT_EQ (tailAfterRelease (false), 0.0);
    EXPECT_GT (tailAfterRelease (true), 1e-4);
}

// The send slot takes the voices' send bus: a fully wet send reverb is silent without send level.
TEST_F (SoundRig, SendReverbIsFedByTheVoicesSendLevel)
{
    // The only enabled reverb in the master chain is the send slot, so it hears only what the
    // voices send to it. Level 0 must therefore leave a fully wet output empty even while a note
    // plays.
    auto wetOutput = [&] (float sendLevel)
    {
        SetUp();
        synth->clearEffects();
        const int i = synth->addEffect (1, 4);
        auto s = synth->getEffectSlots (1)[(size_t)i];
        s.p[5] = 1.0f; // wet only
        s.p[6] = sendLevel;
        synth->setEffectSlot (1, i, s);
        synth->publishEffects();
        // The first 100 ms are left out below so that the reverb has time to build up.
        const auto out = render (9600, {{0, on (2, 64)}});
        // The checks in this lambda are EXPECT and not ASSERT, because a failing ASSERT returns
        // without a value and does not compile in a function that returns one.
        EXPECT_TRUE (synth->isSendBusActive());
        EXPECT_NEAR (synth->getVoice (0).getSendLevel(), sendLevel, 1e-6);
        return synthtest::rms (out.data() + 4800, 4800);
    };
    EXPECT_LT (wetOutput (0.0f), 1e-7);
    EXPECT_GT (wetOutput (1.0f), 1e-3);
}

TEST_F (SoundRig, RenderWithEveryEffectNeverAllocates)
{
    // Fills the voice chain to its limit of six; with the four master effects, two of them
    // reverbs, and unison 4, a block runs through as many paths as possible.
    for (int k = 0; k < 6; ++k)
        synth->addEffect (0, 0);
    synth->addEffect (1, 0);
    synth->addEffect (1, 4);
    synth->addEffect (1, 0);
    auto rv = synth->getEffectSlots (1)[1];
    rv.subMode = 3;
    synth->setEffectSlot (1, 1, rv);
    synth->addEffect (1, 4);
    synth->publishEffects();
    synth->setModRoute (8, fxModTarget (0, 0), 0.3, true);
    // Slot 7 is master slot 1, the reverb that acts as send; the route above goes to the first
    // slot of the voice chain.
    synth->setModRoute (4, fxModTarget (7, 1), 0.2, false);
    synth->setUnison (4, 0);

    // The buffer and both event lists are built before the guarded calls, so that only the synth's
    // own allocations can be counted.
    juce::AudioBuffer<float> buf (2, block);
    juce::MidiBuffer notes;
    for (int ch = 2; ch <= 8; ++ch)
        notes.addEvent (juce::MidiMessage::noteOn (ch, 40 + 5 * ch, (juce::uint8)90), 0);
    // An event inside the block makes the synth deal with a note that does not start at its first
    // sample.
    notes.addEvent (juce::MidiMessage::noteOn (1, 70, (juce::uint8)90), 17);
    const juce::MidiBuffer none;
    synth->renderNextBlock (buf, none); // picks up the published state
    EXPECT_NO_ALLOCATION (synth->renderNextBlock (buf, notes));
    EXPECT_NO_ALLOCATION (for (int b = 0; b < 20; ++b) synth->renderNextBlock (buf, none));
    EXPECT_TRUE (synth->isSendBusActive());
    // A synth that produced nothing would pass the allocation checks too, so the notes must be
    // audible.
    EXPECT_GT (synthtest::rms (buf.getReadPointer (0), block), 1e-4);
}

// A factory table is read at the note's pitch, its frame chosen by the position: "Shape Steps" is a
// sine at position 0 and a square (odd harmonics at 1/k) at position 1.
TEST_F (SoundRig, FactoryTablePlaysTheFrameAtItsPosition)
{
    // A table position and the strength of the second, third and fifth harmonic that its frame
    // should have.
    struct Row
    {
        double position;
        double third, fifth, second; // expected amplitude ratios to the fundamental
    };
    const Row rows[] = {{0.0, 0.0, 0.0, 0.0}, {1.0, 1.0 / 3.0, 1.0 / 5.0, 0.0}};
    for (const auto& r : rows)
    {
        SetUp();
        synth->loadFactoryWavetable (9, 0);
        synth->setWavetablePosition (r.position, 0);
        const auto out = render (24576, {{0, on (2, 57)}}); // 220 Hz
        // Skips the first 4096 samples and measures the next 16384, which ends well inside the
        // 24576 rendered.
        const float* x = out.data() + 4096;
        const int n = 16384;
        const double f0 = synthtest::amplitudeAt (x, n, fs, 220.0);
        // Stops here when the note is missing, since the ratios below divide by this value.
        ASSERT_GT (f0, 0.01);
        EXPECT_NEAR (synthtest::amplitudeAt (x, n, fs, 660.0) / f0, r.third, 0.01) << r.position;
        EXPECT_NEAR (synthtest::amplitudeAt (x, n, fs, 1100.0) / f0, r.fifth, 0.01) << r.position;
        EXPECT_NEAR (synthtest::amplitudeAt (x, n, fs, 440.0) / f0, r.second, 0.01) << r.position;
    }
}

// The master pass maps the reverb slot's parameters (plus the touched voice's offsets) once per block.
TEST_F (SoundRig, ReverbSlotParametersMapOntoTheReverb)
{
    // The macro route further down names master slot 0, so this effect must be the first in its
    // chain.
    const int i = synth->addEffect (1, 4);
    synth->publishEffects();
    render (block, {{0, on (2, 60)}});
    const SynthReverb* r = synth->getReverb (i);
    ASSERT_NE (r, nullptr);
    EXPECT_EQ (r->getType(), 1);
    // The parameter maps to 500 * p^2 ms: 0.1414 squared is 0.02, giving 10 ms or 480 samples. The
    // target is read rather than the current value, so no glide has to finish first.
    EXPECT_NEAR (r->getTargetPreDelay(), 0.010 * fs, 0.02 * fs / 1000.0); // p3 = 0.1414: 10 ms
    // Decay 2.5 s: line 0's gain loses 60 dB over 2.5 s of passes.
    const double passes = fs * 2.5 / r->getTargetLength (0);
    EXPECT_NEAR (20.0 * std::log10 (r->getFeedbackGain (0)) * passes, -60.0, 0.1);

    // Macro 1 adds 0.5 to the pre-delay parameter of master slot 0: 500 * 0.6414^2 ms.
    synth->setModRoute (0, fxModTarget (6, 3), 0.5, false);
    synth->setMacro (0, 1.0);
    // The new note makes its voice the last one touched, and the offset is taken from that voice.
    // The parameter becomes 0.1414 + 0.5 = 0.6414, which maps to 205.7 ms or about 9873 samples.
    render (block, {{0, on (3, 62)}});
    EXPECT_NEAR (r->getTargetPreDelay(), 500.0 * 0.6414 * 0.6414 * fs / 1000.0, 0.05 * fs / 1000.0);
    // With every voice silent the held offsets stay.
    render (block * 40, {{0, off (2, 60)}, {0, off (3, 62)}});
    EXPECT_NEAR (r->getTargetPreDelay(), 500.0 * 0.6414 * 0.6414 * fs / 1000.0, 0.05 * fs / 1000.0);
}
