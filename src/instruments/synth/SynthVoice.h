#pragma once

#include "instruments/synth/MultiModeFilter.h"
#include "instruments/synth/SynthEffects.h"
#include "instruments/synth/SynthOscillator.h"
#include "instruments/synth/SynthParams.h"

#include <algorithm>
#include <cstdint>

// Values the synthesizer works out once per block and every voice reads.
struct SynthBlockContext
{
    double lfoRate[SynthParams::numLfos]{2.0, 2.0, 2.0, 2.0};
};

// Per-voice 32-bit linear congruential generator; each voice has its own, so renders do not depend
// on a shared random source.
struct SynthRandom
{
    uint32_t seed = 1;
    uint32_t next() noexcept { return seed = seed * 1664525u + 1013904223u; }
    double uniform() noexcept { return (double)(next() >> 8) * (1.0 / 16777216.0); }
};

// One voice of the built-in synthesizer: two unison oscillators, sub, noise, the multi-mode filter,
// amplitude and filter envelopes, four LFOs and the modulation routes. Audio thread only; nothing in
// here allocates, locks or calls the system.
class SynthVoice
{
public:
    enum EnvState : uint32_t
    {
        envIdle = 0,
        envAttack = 1,
        envHold = 2,
        envDecay = 3,
        envSustain = 4,
        envRelease = 5
    };

    struct Lfo
    {
        double phase = 0.0;
        double sharedPhase = 0.0; // free-running phase written by the synthesizer
        double value = 0.0;
        double position = 0.0;
        bool finished = false;
        double heldValue = 0.5, nextValue = 0.5;
        int32_t lastCycle = 0;
        double smoothed = 0.0;
        bool fresh = true;
    };

    // Wiring done once by the synthesizer: the parameter record in use, the per-block context and
    // the basic tables (the sub oscillator reads one of them).
    void attach (const SynthParams* p, const SynthBlockContext* ctx, const Wavetable* const* basic) noexcept
    {
        params = p;
        context = ctx;
        basicTables = basic;
    }
    void setParams (const SynthParams* p) noexcept { params = p; }
    // The effects snapshot in use this block (null: no effects). Set by the synthesizer per block.
    void setEffects (const SynthFxSnapshot* snapshot) noexcept { fx = snapshot; }
    // Send-bus pointers at this span's first sample, or null when the bus is off.
    void setSendBuffers (float* l, float* r) noexcept { sendLeft = l, sendRight = r; }

    void prepare (double sampleRate);
    // Replaces the address-derived seed, so tests can reproduce a render exactly.
    void setSeed (uint32_t s) noexcept { rng.seed = s != 0 ? s : 1u; }

    void noteOn (int note, int velocity) noexcept;
    void noteOff() noexcept;
    void kill() noexcept;

    // MPE inputs. Each marks its value as pending so that a value sent just before a note-on survives it.
    void setBend (double semitones) noexcept { bend = semitones, pendingBend = true; }
    void setPressure (double v) noexcept { pressure = v, pendingPressure = true; }
    void setSlide (double v) noexcept { slide = v, pendingSlide = true; }
    void setX (double v) noexcept { x = v, pendingX = true; }
    void clearPendingExpression() noexcept { pendingBend = pendingPressure = pendingSlide = pendingX = false; }

    // Adds this voice's output for numSamples samples into left and right.
    void render (float* left, float* right, int numSamples) noexcept;

    bool isActive() const noexcept { return active; }
    int getNote() const noexcept { return note; }
    float getVelocity() const noexcept { return velocity; }
    EnvState getAmpState() const noexcept { return (EnvState)ampState; }
    double getAmpLevel() const noexcept { return ampLevel; }
    EnvState getFilterEnvState() const noexcept { return (EnvState)filterEnvState; }
    double getFilterEnvLevel() const noexcept { return filterEnvLevel; }
    double getCurrentPitch() const noexcept { return currentPitch; }
    double getBend() const noexcept { return bend; }
    double getPressure() const noexcept { return pressure; }
    double getSlide() const noexcept { return slide; }
    // The X lane, which is also the note's pan lane (0..1, 0.5 the centre).
    double getX() const noexcept { return x; }
    double getSmoothedCutoff() const noexcept { return smoothedCutoff; }
    double getVoiceGain() const noexcept { return voiceGain; }
    double getAge() const noexcept { return age; }
    double getReleaseAge() const noexcept { return releaseAge; }
    // How far the release has run, 0..1 from its start, and whether the voice is being faded out
    // quickly (stolen or cut) instead of released.
    double getReleaseProgress() const noexcept { return std::clamp (releasePosition, 0.0, 1.0); }
    bool isFastFading() const noexcept { return fastFade; }
    const Lfo& getLfo (int k) const noexcept { return lfos[k]; }
    Lfo& lfo (int k) noexcept { return lfos[k]; }
    const SynthOscillator& getOsc (int i) const noexcept { return osc[i]; }
    SynthOscillator& oscillator (int i) noexcept { return osc[i]; }
    const MultiModeFilter& getFilter() const noexcept { return filter; }
    const float* getSlotMods() const noexcept { return slotMods; }
    bool hasSlotMods() const noexcept { return slotModsPending; }
    float getSendLevel() const noexcept { return sendLevel; }
    float getFxMeter (int slot) const noexcept { return fxSlots[slot].meter; }
    uint32_t getSeed() const noexcept { return rng.seed; }

    // Value 0..1 of a modulation source for this voice at this moment.
    double modSourceValue (int source) const noexcept;
    // Drawn table when there is one, else v^exponent (v clamped 0..1).
    double response (int tableIndex, double v, double exponent) const noexcept;

    static constexpr int numSlotMods = 96;

    // Oscillators rendered sample by sample even without cross modulation (for comparisons).
    bool perSampleOscillators = false;

private:
    void startUnisonPhases (SynthOscillator& o, const SynthOscParams& op) noexcept;
    double lfoShapeValue (int k, double xPhase) const noexcept;
    void runLfos (int n) noexcept;
    void applyRoutes (double* acc) noexcept;

    const SynthParams* params = nullptr;
    const SynthBlockContext* context = nullptr;
    const Wavetable* const* basicTables = nullptr;

    double decayCoeff = 1.0, fastFadeCoeff = 1.0, filterDecayCoeff = 1.0, filterReleaseCoeff = 1.0;
    double sampleRate = 44100.0;

    float slotMods[numSlotMods]{};
    bool slotModsPending = false;

    struct FxSlotState
    {
        ShaperChannelState left, right;
        float meter = 0.0f;
        ShaperCoeffs smoothed;
        bool initialised = false;
    };
    const SynthFxSnapshot* fx = nullptr;
    FxSlotState fxSlots[SynthFxSnapshot::slotsPerChain];
    ShaperCoeffs fxTargets[SynthFxSnapshot::slotsPerChain];
    float* sendLeft = nullptr;
    float* sendRight = nullptr;
    float sendLevel = 0.0f;
    bool sendFirst = true;
    float tiltCoeff = 0.1f, followerRelease = 0.999f, paramSmoothing = 0.004f;

    int note = 60;
    float velocity = 0.0f;
    bool active = false;
    SynthRandom rng;

    float subSample = 0.0f;
    SynthOscillator osc[2];
    double subPhase = 0.0;
    double noiseState[3]{};
    double lastWhite = 0.0;

    uint32_t ampState = envIdle;
    double ampLevel = 0.0;
    double releaseStart = 0.0, releasePosition = 0.0, holdCounter = 0.0;
    bool fastFade = false, firstSpan = false;
    bool pendingBend = false, pendingPressure = false, pendingSlide = false, pendingX = false;

    MultiModeFilter filter;
    bool routesReadFilterEnv = false;
    uint32_t seenRoutesGeneration = 0;

    Lfo lfos[SynthParams::numLfos];

    double age = 0.0, releaseAge = -1.0;
    double currentPitch = 60.0;
    double x = 0.5;

    uint32_t filterEnvState = envIdle;
    double filterEnvLevel = 0.0;

    double smoothedCutoff = 20000.0;
    double bend = 0.0, pressure = 0.0, slide = 0.0;
    double voiceGain = 1.0;
};
