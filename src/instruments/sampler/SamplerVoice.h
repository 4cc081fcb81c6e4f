#pragma once

// One note of one SampleData: AHDSR envelope, linear or 4-point cubic reading with forward or
// ping-pong loops and the precomputed loop crossfade, the shared multi-mode filter moved by pressure
// and slide, MPE bend, pressure, slide and pan, and per-channel gains (used by the drum kit).
//
// Threads: the owner's message thread may write the settings (the atomics below) at any time; all
// note state, expression, position and the envelope belong to the audio thread. The filter itself is
// touched only by the audio thread, which copies the filter settings into it once per span.

#include "instruments/sampler/SampleData.h"
#include "instruments/synth/MultiModeFilter.h"

#include <atomic>

class SamplerVoice
{
public:
    enum Stage
    {
        idle = 0,
        attackStage,
        holdStage,
        decayStage,
        sustainStage,
        releaseStage
    };

    // Message thread (not while the audio thread renders this voice).
    void prepare (double sampleRate);

    // Audio thread.
    void noteOn (int note, int velocity) noexcept;
    void release() noexcept;     // note-off: enters release when active
    void fastRelease() noexcept; // all sound off: 3 ms release, or silence when idle
    void stop() noexcept;        // silent and idle at once
    void render (float* left, float* right, int numSamples) noexcept;
    void setCutoff (double hz) noexcept; // base cutoff and the filter's cutoff
    float readSample (int channel, int index) const noexcept;
    float readInterpolated (int channel, int index, float fraction) const noexcept;

    bool isActive() const noexcept { return active != 0; }
    int getStage() const noexcept { return stage; }
    double getLevel() const noexcept { return level; }
    double getPosition() const noexcept { return position; }
    bool isForward() const noexcept { return forward != 0; }
    bool hasReachedEnd() const noexcept { return reachedEnd != 0; }
    MultiModeFilter& getFilter() noexcept { return filter; }

    // Settings (relaxed atomics: written by the owner, read at the next span or sample).
    std::atomic<double> attack{0.005}, hold{0.0}, decay{0.1}, sustain{1.0}, releaseTime{0.05};
    std::atomic<int> octave{0}, semitone{0}, interpolation{1};
    std::atomic<bool> filterOn{true};
    std::atomic<int> filterType{1};
    std::atomic<double> baseCutoff{20000.0}, filterResonance{0.0}, filterDrive{0.0}, filterMix{1.0};
    std::atomic<double> pressureToCutoff{1.0}, slideToCutoff{1.0}, pressureToVolume{0.0};
    std::atomic<float> gainTarget[2]{{1.0f}, {1.0f}};

    // Audio-thread state that owners set directly.
    const SampleData* zone = nullptr;
    double sampleRate = 44100.0;
    int note = 60;
    float velocityGain = 0.0f;
    double pitchOffset = 0.0; // semitones (drum kit tuning)
    double bend = 0.0;        // semitones
    double pan = 0.5;         // 0 left .. 1 right
    double pressure = 0.0, slide = 0.0;
    bool pressureReceived = false, slideReceived = false;
    float gainSmoothed[2]{1.0f, 1.0f};

private:
    float readDirect (const float* x, int i, float f, bool cubic) const noexcept;
    void applyFilterSettings() noexcept;

    uint8_t active = 0, forward = 1, reachedEnd = 0, fast = 0;
    int stage = idle;
    double position = 0.0, level = 0.0, holdCounter = 0.0, smoothedCutoff = 20000.0;
    MultiModeFilter filter;
};
