#pragma once

#include "instruments/synth/SynthEffects.h"
#include "instruments/synth/SynthParams.h"
#include "instruments/synth/SynthReverb.h"
#include "instruments/synth/SynthVoice.h"
#include "instruments/synth/Wavetable.h"
#include "model/PitchPoint.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The built-in MPE synthesizer: 14 polyphonic voices plus a preview voice on MIDI channel 16.
// Member channels 2..15 drive voices 0..13 one to one; channel 1 allocates (and steals) voices.
//
// Threads: parameter setters run on the message thread (or a host's automation thread). They edit
// a private copy of SynthParams and publish it through a three-slot exchange that the audio thread
// picks up at the start of each block, so a render never sees a half-updated record. The output
// level is handed over atomically. Routes and drawn tables travel inside that record; effect
// snapshots use a second three-slot exchange of their own, so any number of publishes within one
// block never touch the snapshot being rendered. Wavetables go through a pending pointer and are
// kept alive on the message thread until the audio thread has taken every change. Everything in
// renderNextBlock is allocation- and lock-free.
class BuiltInSynth
{
public:
    static constexpr int numVoices = 14;
    static constexpr int previewChannelIndex = 15; // MIDI channel 16

    BuiltInSynth();
    ~BuiltInSynth();
    BuiltInSynth (const BuiltInSynth&) = delete;
    BuiltInSynth& operator= (const BuiltInSynth&) = delete;

    // Silences every voice and sizes the filters. Not concurrently with renderNextBlock.
    void prepareToPlay (double sampleRate);

    // Audio thread. Overwrites channels 0 and 1 of the buffer with the synthesizer's output; MIDI events
    // apply at their sample positions. The ranged form renders samples start..start+num of the buffer;
    // its event positions are buffer positions, and every event in the MIDI buffer is applied (clamped
    // into the range), so the caller passes the events that belong to the range.
    void renderNextBlock (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi);
    void renderNextBlock (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi, int start, int num);

    // One MIDI message (audio thread); system messages are ignored.
    void handleMidiEvent (const uint8_t* data, int numBytes) noexcept;

    // Audio-thread inputs that the processor sets before each block.
    // A new tempo re-derives the tempo-synced LFO rates at once (they are re-derived at every block
    // start as well, so a rate edit on the message thread needs no call here).
    void setTempo (double bpm) noexcept
    {
        tempo = bpm;
        computeLfoRates();
    }
    double getTempo() const noexcept { return tempo; }
    // Re-derives the four LFO rates from the record in use and the tempo. Audio thread.
    void updateLfos() noexcept { computeLfoRates(); }
    void setMemberBendRange (double semitones) noexcept { memberBendRange = juce::jlimit (1.0, 96.0, semitones); }

    // --- Parameters (message thread) -------------------------------------------------------------
    // Any edit of the record, published as one step. Setters below are the clamped, named forms.
    template <typename Fn> void editParams (Fn&& fn)
    {
        std::lock_guard<std::mutex> lock (writerMutex);
        fn (master);
        publishLocked();
    }
    // The message thread's current values (what getters and the sound state read).
    SynthParams getParams() const;

    void setOctave (int v);
    void setSemitone (int v);
    void setTuning (double hz);
    void setLevelDb (float db);
    float getLevelDb() const { return levelDb.load(); }
    float getTargetGain() const { return targetGain.load(); }

    void setAttack (double s);
    void setHold (double s);
    void setDecay (double s);
    void setSustain (double level);
    void setRelease (double s);
    void setReleaseCurve (double exponent);
    void setGlide (double s);
    void setPan (double p);
    void setPhase (double cycles);
    void setPhaseRandom (double amount);

    void setFilterOn (bool on);
    void setFilterType (int type);
    void setFilterCutoff (double hz);
    void setFilterResonance (double r);
    void setFilterDrive (double d);
    void setFilterMix (double w);
    void setFilterKeyTrack (double k);
    void setFilterRouting (int mask);
    void setPressureToCutoff (double v);
    void setSlideToCutoff (double v);
    void setFilterEnvAmount (double octaves);
    void setFilterEnvAttack (double s);
    void setFilterEnvDecay (double s);
    void setFilterEnvSustain (double level);
    void setFilterEnvRelease (double s);
    void setVelocityToCutoff (double octaves);

    void setSubOscillator (bool on, int shape, int octave, double level);
    void setNoise (bool on, int colour, double level);

    void setUnison (int count, int osc);
    void setDetune (double cents, int osc);
    void setBlend (double b, int osc);
    void setStereoWidth (double w, int osc);
    void setUnisonMode (int mode, int osc);
    void setUnisonStack (int mode, int osc);
    void setOscPitch (int osc, int octave, int semitones, double fine);
    void setOscOn (bool on, int osc);
    void setOscShape (int mode, double amount, int osc);
    void setOscCross (int mode, double amount, int osc);

    void setOscLevel (double level, int osc);
    void setOscPan (double pan, int osc);
    void setOscFalloff (double falloff, int osc);
    void setOscPhaseOffset (double cycles, int osc);
    void setOscPhaseRandom (double amount, int osc);
    void setWavetablePosition (double position, int osc);
    void setWavetableSpread (double spread, int osc);

    void setVelocityAmount (double v);
    void setVelocityCurve (double exponent);
    void setPressureCurve (double exponent);
    void setSlideCurve (double exponent);
    void setSubPan (double pan);
    void setNoisePan (double pan);

    void setLfoRate (double hz, int lfo);
    void setLfoPhase (double phase, int lfo);
    void setLfoShape (int shape, int lfo);
    void setLfoSync (bool on, int lfo);
    void setLfoDivision (int division, int lfo);
    void setLfoRetrigger (bool on, int lfo);
    void setLfoMode (int mode, int lfo);
    void setLfoSmooth (double amount, int lfo);
    // Drawn shape of LFO shape 7 (values -1..1 over one cycle). No points: a constant middle.
    void setLfoCustomShape (const std::vector<PitchPoint>& points, int lfo);
    std::vector<PitchPoint> getLfoCustomShape (int lfo) const;
    // Drawn response of velocity (0), pressure (1), slide (2) or X (3); fewer than 2 points removes it.
    void setExpressionCurve (int index, const std::vector<PitchPoint>& points);
    std::vector<PitchPoint> getExpressionCurve (int index) const;

    // Getters of the stored values (message thread).
    bool isOscOn (int osc) const;
    int getOscOctave (int osc) const;
    int getOscSemitone (int osc) const;
    double getOscFine (int osc) const;
    bool isSubOn() const;
    int getSubOctave() const;
    double getTuning() const;
    int getOctave() const;
    int getSemitone() const;

    // --- Modulation routes and macros (message thread) ----------------------------------------------
    static constexpr int maxModRoutes = SynthParams::maxRoutes;
    // Replaces the amount and bipolar flag of an existing (source, target) route, else appends one;
    // -1 when 16 routes exist already.
    int setModRoute (int source, int target, double amount, bool bipolar);
    void setModRouteEnabled (int index, bool on);
    // Drawn response of a route (2 points or more), sampled into its 33-entry table.
    void setModRouteCurve (int index, const std::vector<PitchPoint>& points);
    // The amount (clamped to -1..1) and the bipolar flag of a route; a stale index changes nothing.
    void setModRouteAmount (int index, double amount);
    void setModRouteBipolar (int index, bool bipolar);
    void removeModRoute (int index);
    void clearModRoutes();
    // Hands the route list to the voices (published with the next block).
    void rebuildModRoutes();
    std::vector<SynthModRoute> getModRoutes() const;
    std::vector<PitchPoint> getModRouteCurve (int index) const;
    // Replaces the whole route list (curves are dropped).
    void setModRoutes (const SynthModRoute* routes, int count);

    void setMacro (int index, double value);
    double getMacro (int index) const;
    void setMacroName (int index, const std::string& name);
    // The stored name, or "Macro n" when none is stored; empty for an index of 4 or more.
    std::string getMacroName (int index) const;
    std::string getStoredMacroName (int index) const;

    // --- Wavetables (message thread) --------------------------------------------------------------
    enum TableKind
    {
        tableBasic = 0,
        tableFactory = 1,
        tableCustom = 2
    };
    // Basic wave of an oscillator (0 Sine, 1 Saw, 2 Triangle, 3 Square, 4 Pulse; others Sine).
    void setOscWave (uint32_t kind, int osc);
    uint32_t getOscWave (int osc) const
    {
        return oscWave[(size_t)juce::jlimit (0, 1, osc)].load (std::memory_order_relaxed);
    }
    void loadFactoryWavetable (int index, int osc);
    // Takes frames of 2048 samples (up to 256); fewer than 2048 samples change nothing.
    void setOscWavetableFromSamples (const std::vector<float>& samples, const std::string& name, int osc);
    // Installs a shared table, or the fallback (a table that outlives the synthesizer) when shared is empty.
    void setWavetable (int osc, const Wavetable* fallback, std::shared_ptr<const Wavetable> shared);
    int getOscTableKind (int osc) const;
    int getOscFactoryIndex (int osc) const;
    std::string getOscWaveName (int osc) const;
    // The full-band frames of a custom table, else empty.
    std::vector<float> getOscWavetableData (int osc) const;
    const Wavetable* getSelectedTable (int osc) const;
    const Wavetable* getInstalledTable (int osc) const
    {
        return installedTable[juce::jlimit (0, 1, osc)].load (std::memory_order_acquire);
    }
    size_t getKeepAliveCount() const;
    const Wavetable& getBasicTable (BasicWave w) const { return *basicTables[(size_t)w]; }

    // --- Effects chains (message thread) ------------------------------------------------------------
    static constexpr int maxEffectSlots = SynthFxSnapshot::slotsPerChain;
    // Chain 0 (per voice) takes kinds 0 and 2, chain 1 (master) kinds 0..4; -1 when refused or full.
    int addEffect (int chain, int kind);
    void clearEffects();
    // Builds the snapshot from the slot lists and hands it to the audio thread.
    void publishEffects();
    std::vector<SynthEffectSlot> getEffectSlots (int chain) const;
    // Replaces a slot's fields (takes effect at the next publishEffects); false for a bad index.
    bool setEffectSlot (int chain, int index, const SynthEffectSlot& slot);
    // The snapshot built by the last publish (message thread view), null when both chains are empty.
    const SynthFxSnapshot* getPublishedEffects() const;
    const SynthReverb* getReverb (int slotIndex) const;

    // Makes the voices' random generators start from fixed seeds (also after prepareToPlay), so a
    // render can be reproduced exactly. Not concurrently with renderNextBlock.
    void setVoiceSeeds (uint32_t base);

    // Renders the oscillators one sample at a time, as they must when cross modulation is on: the
    // reference the chunked oscillators are compared with. Not concurrently with renderNextBlock.
    void setPerSampleOscillators (bool on) noexcept
    {
        for (auto& v : voices)
            v.perSampleOscillators = on;
    }

    // --- Audio-thread state, for the processor and for tests --------------------------------------
    // The record the voices render with (picked up at the last block start). Audio thread only; the
    // processor's block reads octave, semitone, tuning and the oscillators' switches from here.
    const SynthParams& audioParams() const noexcept { return slots[(size_t)readerSlot]; }
    const SynthVoice& getVoice (int index) const { return voices[(size_t)index]; }
    // Read-outs for the synth panel (message thread; they may lag the audio thread by a block).
    // Voice voice's current value of modulation source 4..13 (velocity, pressure, slide, filter
    // envelope, LFOs 1..4, amplitude envelope, X) for the per-voice dots; 0 for any other source
    // and for a voice index outside 0..numVoices-1.
    double voiceSourceValue (int voice, int source) const noexcept;
    // The amplitude-envelope stage (SynthVoice::EnvState) of the highest-numbered active polyphonic
    // voice, else of the preview voice when it sounds, else 0.
    int currentEnvelopeStage() const noexcept;
    const SynthVoice& getPreviewVoice() const { return voices[numVoices]; }
    // Whether the last block ran the send bus (audio thread).
    bool isSendBusActive() const noexcept { return sendActive; }
    static constexpr int sendBusSize = 8192;
    uint32_t getTriggerStamp (int voice) const { return triggerStamps[(size_t)voice]; }
    int getMasterNote (int voice) const { return masterNotes[(size_t)voice]; }
    double getMasterBendRange() const noexcept { return masterBendRange; }
    double getMemberBendRange() const noexcept { return memberBendRange; }
    double getLfoRate (int lfo) const noexcept { return context.lfoRate[lfo]; }
    double getGlobalLfoPhase (int lfo) const noexcept { return globalLfoPhase[lfo]; }
    float getCurrentGain() const noexcept { return currentGain; }
    double getSampleRate() const noexcept { return sampleRate; }
    // Safe from any thread: whether a note is held on the master channel.
    bool isNoteHeld (int note) const
    {
        return note >= 0 && note < 128 && held[(size_t)note].load (std::memory_order_relaxed) != 0;
    }

    // Soft clip shared by the built-in instruments: untouched up to 0.8, then a tanh knee below 1.
    static float softClip (float x) noexcept;
    // Length of one LFO cycle in beats for a division index (clamped 0..10).
    static double divisionBeats (int division) noexcept;

private:
    void publishLocked();
    void acquireParams() noexcept;
    void computeLfoRates() noexcept;
    void installPendingWavetables() noexcept;
    void renderVoices (float* left, float* right, int count) noexcept;
    void acquireEffects() noexcept;
    void renderMasterEffects (float* left, float* right, int num) noexcept;
    void installTable (int osc, const Wavetable* table, std::shared_ptr<const Wavetable> shared);
    void touch (int voice) noexcept { triggerStamps[(size_t)voice] = ++triggerCounter; }
    void handleMemberChannel (int channel, int type, int d1, int d2) noexcept;
    void handleMasterChannel (int type, int d1, int d2) noexcept;

    std::array<std::unique_ptr<Wavetable>, 5> basicTables;
    const Wavetable* basicTablePtrs[5]{};

    std::array<SynthVoice, numVoices + 1> voices;
    SynthBlockContext context;

    // Parameter hand-over: the writer fills its slot and swaps it with the middle one (flagged new);
    // the reader swaps its slot with the middle one when the flag is set.
    static constexpr int slotMask = 3, newFlag = 4;
    mutable std::mutex writerMutex;
    SynthParams master;
    std::unique_ptr<SynthParams[]> slots;
    int writerSlot = 0;
    std::atomic<int> middleSlot{1};
    int readerSlot = 2;

    std::atomic<const Wavetable*> pendingTable[2]{};
    std::atomic<const Wavetable*> installedTable[2]{};
    std::atomic<uint32_t> oscWave[2]{0u, 1u};

    // Editing-side state that has no place in the voices' record (message thread, under stateMutex).
    mutable std::recursive_mutex stateMutex;
    const Wavetable* selectedTable[2]{};
    int tableKind[2]{tableFactory, tableBasic};
    int factoryIndex[2]{9, 0};
    std::vector<std::shared_ptr<const Wavetable>> keepAlive;
    std::vector<SynthModRoute> routeList;
    std::vector<std::vector<PitchPoint>> routeCurves;
    std::string macroNames[4];
    std::vector<PitchPoint> lfoPoints[SynthParams::numLfos];
    std::vector<PitchPoint> exprPoints[4];

    // Effects: slot lists (under fxMutex), a three-slot snapshot exchange like the parameters, the
    // reverb objects per master slot index, and the master pass state (audio thread).
    mutable std::mutex fxMutex;
    std::vector<SynthEffectSlot> fxSlotLists[2];
    std::unique_ptr<SynthFxSnapshot[]> fxSnapshots;
    int fxWriter = 0;
    std::atomic<int> fxMiddle{1};
    int fxReader = 2;
    int fxLastBuilt = -1;
    std::unique_ptr<SynthReverb> reverbs[maxEffectSlots];
    std::atomic<SynthReverb*> reverbPtrs[maxEffectSlots]{};

    struct MasterSlotState
    {
        ShaperChannelState mainL, mainR, sendL, sendR;
        ShaperCoeffs current, target;
        bool started = false;
        float dry = 1.0f, wet = 0.0f, dryTarget = 1.0f, wetTarget = 0.0f;
        bool gainsInitialised = false;
    };
    MasterSlotState masterSlots[maxEffectSlots];
    float heldMods[maxEffectSlots * 8]{};
    bool heldModsValid = false;
    std::vector<float> sendBus[2];
    bool sendActive = false;
    const float* blockLeft = nullptr;
    float masterTilt = 0.1f, masterSmoothing = 0.004f;

    std::array<uint32_t, numVoices> triggerStamps{};
    uint32_t triggerCounter = 0;
    int32_t allocationCounter = 0;
    std::array<int, numVoices> masterNotes{};
    std::array<std::atomic<uint8_t>, 128> held{};

    double memberBendRange = 48.0;
    double masterBendRange = 12.0;
    double masterBend = 0.0;
    int rpnMsb = 127, rpnLsb = 127;
    double tempo = 120.0;
    double sampleRate = 44100.0;
    double globalLfoPhase[SynthParams::numLfos]{};

    std::atomic<float> levelDb{-8.0f};
    std::atomic<float> targetGain;
    float currentGain;

    bool fixedSeeds = false;
    uint32_t seedBase = 1;
};
