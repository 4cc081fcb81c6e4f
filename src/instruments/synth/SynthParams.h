#pragma once

#include <cstdint>

// Sound settings of the built-in synthesizer as the voices read them. A plain, trivially copyable
// record: the message thread edits its own copy and publishes it whole, so the audio thread never
// sees a half-written group of fields (see BuiltInSynth). New parameters are added as fields here.

// Modulation sources, each a value 0..1.
enum SynthModSource : int32_t
{
    modSrcMacro1 = 0,
    modSrcMacro4 = 3,
    modSrcVelocity = 4,
    modSrcPressure = 5,
    modSrcSlide = 6,
    modSrcFilterEnv = 7,
    modSrcLfo1 = 8,
    modSrcLfo4 = 11,
    modSrcAmpEnv = 12,
    modSrcX = 13
};

// Modulation targets; effect-slot parameters follow from modTgtFirstSlot.
enum SynthModTarget : int32_t
{
    modTgtCutoff = 0,
    modTgtResonance = 1,
    modTgtDrive = 2,
    modTgtDetuneA = 3,
    modTgtBlendA = 4,
    modTgtWidthA = 5,
    modTgtLevel = 6,
    modTgtFilterMix = 7,
    modTgtWtPosA = 8,
    modTgtWtPosB = 9,
    modTgtDetuneB = 10,
    modTgtLevelA = 11,
    modTgtLevelB = 12,
    modTgtSubLevel = 13,
    modTgtNoiseLevel = 14,
    modTgtPanA = 15,
    modTgtPanB = 16,
    modTgtPan = 17,
    modTgtSubPan = 18,
    modTgtNoisePan = 19,
    modTgtBlendB = 20,
    modTgtWidthB = 21,
    modTgtPitchA = 22,
    modTgtPitchB = 23,
    modTgtShapeA = 24,
    modTgtShapeB = 25,
    modTgtCrossA = 26,
    modTgtCrossB = 27,
    numDirectModTargets = 28,
    modTgtFirstSlot = 64,
    modTgtLastSlot = 159
};

struct SynthModRoute
{
    static constexpr int curvePoints = 33;
    int32_t source = 0;
    int32_t target = 0;
    double amount = 0.0;
    bool bipolar = false;
    bool on = true;
    bool curveOn = false;
    float curve[curvePoints]{};
};

struct SynthOscParams
{
    bool enabled = true;
    double level = 1.0;
    double pan = 0.0;
    double fine = 0.0; // cents
    int32_t octave = 0;
    int32_t semitone = 0;
    int32_t unisonCount = 1;
    double detune = 25.0; // cents of the outermost pair
    double blend = 0.75;
    double width = 1.0;
    uint32_t spreadMode = 0; // 0 linear, 1 dense centre, 2 dense edges, 3 random
    uint32_t stackMode = 0;  // 0..8 interval stacks
    double wtPosition = 0.0;
    double wtSpread = 0.0;
    double falloff = 0.0;
    double phaseOffset = 0.0;
    double phaseRandom = 0.0;
    uint32_t shapeMode = 0; // 0 none, 1 sync, 2 bend, 3 squeeze, 4 mirror, 5 fold, 6 crush
    uint32_t crossMode = 0; // 0 none, 1 PM by the other oscillator, 2 AM, 3 ring, 4 PM by the sub
    double shapeAmount = 0.0;
    double crossAmount = 0.0;
    // Raised by every setter that changes the unison layout; voices recompute when it moves.
    uint32_t unisonGeneration = 0;
};

struct SynthLfoParams
{
    int32_t shape = 7; // 0 sine, 1 triangle, 2 saw up, 3 saw down, 4 square, 5 S&H, 6 smooth random, 7 drawn
    int32_t division = 4;
    int32_t mode = 0; // 1 one-shot, anything else loops
    bool sync = true;
    bool retrigger = true;
    double rateHz = 2.0;
    double phase = 0.0;
    double smooth = 0.0;
};

struct SynthParams
{
    static constexpr int numLfos = 4;
    static constexpr int maxRoutes = 16;
    static constexpr int tableSize = 512;

    // Amplitude envelope; stored as set, voices clamp when they read them.
    double attack = 0.005, hold = 0.0, decay = 0.1, sustain = 0.7, release = 0.05;
    double releaseCurve = 5.0;

    int32_t octave = 0, semitone = 0;
    double tuningA4 = 440.0;
    double startPhase = 0.0, phaseRandom = 1.0;
    double glide = 0.0, pan = 0.0;

    bool subOn = false;
    int32_t subShape = 0; // 0 Sine, 1 Triangle, 2 Saw, 3 Square
    int32_t subOctave = -1;
    double subLevel = 0.5, subPan = 0.0;

    bool noiseOn = false;
    int32_t noiseColour = 0; // 0 white, 1 pink, 2 brown, 3 violet
    double noiseLevel = 0.3, noisePan = 0.0;

    uint32_t filterRouting = 15; // bit 0 osc A, 1 osc B, 2 sub, 3 noise pass through the filter
    bool filterOn = false;
    uint32_t filterType = 1;
    double cutoff = 20000.0, resonance = 0.0, drive = 0.0, filterMix = 1.0, keyTrack = 0.0;
    double pressureToCutoff = 0.0, slideToCutoff = 0.0;
    double filterEnvAmount = 0.0;
    double filterEnvAttack = 0.005, filterEnvDecay = 0.2, filterEnvSustain = 0.0, filterEnvRelease = 0.1;

    double velocityAmount = 1.0, velocityCurve = 1.0, pressureCurve = 1.0, slideCurve = 1.0;
    double velocityToCutoff = 0.0;
    // Drawn response curves for velocity, pressure, slide and X (used instead of the power curves).
    bool hasResponseTable[4]{};
    float responseTable[4][tableSize]{};

    SynthOscParams osc[2];

    SynthModRoute routes[maxRoutes];
    int32_t routeCount = 0;
    uint32_t routesGeneration = 0;
    double macros[4]{};

    SynthLfoParams lfo[numLfos];
    float lfoTable[numLfos][tableSize]{};

    SynthParams()
    {
        osc[0].phaseRandom = 1.0;
        osc[1].enabled = false;
        // The default drawn LFO shape: a triangle from the bottom to the top and back.
        for (int k = 0; k < numLfos; ++k)
            for (int i = 0; i < tableSize; ++i)
            {
                const double x = (double)i / (tableSize - 1);
                const double y = x < 0.5 ? -1.0 + 4.0 * x : 3.0 - 4.0 * x;
                lfoTable[k][i] = (float)(0.5 + 0.5 * y);
            }
    }
};
