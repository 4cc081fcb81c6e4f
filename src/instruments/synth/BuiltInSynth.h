#pragma once

#include "instruments/synth/SynthParams.h"
#include "instruments/synth/SynthVoice.h"
#include "instruments/synth/Wavetable.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

// The built-in MPE synthesizer: 14 polyphonic voices plus a preview voice on MIDI channel 16.
// Member channels 2..15 drive voices 0..13 one to one; channel 1 allocates (and steals) voices.
//
// Threads: parameter setters run on the message thread (or a host's automation thread). They edit
// a private copy of SynthParams and publish it through a three-slot exchange that the audio thread
// picks up at the start of each block, so a render never sees a half-updated record. The output
// level is handed over atomically. Everything in renderNextBlock is allocation- and lock-free.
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

    void setLfoRate (double hz, int lfo);
    void setLfoPhase (double phase, int lfo);

    void setModRoutes (const SynthModRoute* routes, int count);

    // Basic wave of an oscillator (0 Sine, 1 Saw, 2 Triangle, 3 Square, 4 Pulse; others Sine).
    void setOscWave (uint32_t kind, int osc);
    uint32_t getOscWave (int osc) const
    {
        return oscWave[(size_t)juce::jlimit (0, 1, osc)].load (std::memory_order_relaxed);
    }
    const char* getOscWaveName (int osc) const { return basicWaveName (getOscWave (osc)); }
    const Wavetable& getBasicTable (BasicWave w) const { return *basicTables[(size_t)w]; }

    // Makes the voices' random generators start from fixed seeds (also after prepareToPlay), so a
    // render can be reproduced exactly. Not concurrently with renderNextBlock.
    void setVoiceSeeds (uint32_t base);

    // --- Audio-thread state, for the processor and for tests --------------------------------------
    // The record the voices render with (picked up at the last block start). Audio thread only; the
    // processor's block reads octave, semitone, tuning and the oscillators' switches from here.
    const SynthParams& audioParams() const noexcept { return slots[(size_t)readerSlot]; }
    const SynthVoice& getVoice (int index) const { return voices[(size_t)index]; }
    const SynthVoice& getPreviewVoice() const { return voices[numVoices]; }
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
    const Wavetable* installedTable[2]{};
    std::atomic<uint32_t> oscWave[2]{0u, 1u};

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
