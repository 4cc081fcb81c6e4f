#pragma once

#include "voice/LpcEnvelope.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Up to 16 vowel shapes taught by the singer's calibration. A template is a unit-length timbre
// vector (like PitchTracker::Frame::bands) with the vowel coordinates and the label of its vowel;
// several templates may share a label.
struct VowelTemplateSet
{
    static constexpr int maxTemplates = 16;
    static constexpr int vectorSize = 16;

    int count = 0;
    std::array<std::array<float, vectorSize>, maxTemplates> vectors{};
    std::array<float, maxTemplates> pitchHz{};
    std::array<float, maxTemplates> frontness{};
    std::array<float, maxTemplates> openness{};
    std::array<int, maxTemplates> label{};

    // Appends a template, scaling the vector to unit length. False when the set is full or the
    // vector is all zero.
    bool add (const float* vector, float pitch, float frontnessValue, float opennessValue, int vowelLabel);
};

// What the MPE check learns from one rendered stretch of a hosted synth's note.
struct SynthSoundReading
{
    double medianNote = 0.0;
    bool pitchFound = false;
    float level = 0.0f;
    float brightness = 0.0f;
};

// Turns a mono sample stream into one analysis frame per hop over the 1024 newest samples: level,
// clipping, brightness, noisiness, spectral-flux onsets, pitch (normalised square difference with
// continuity and an octave guard) and the voice's formants, vowel coordinates and timbre.
//
// Live use: prepare once, then pushSample per sample and analyseFrame when it returns true; neither
// allocates, locks or touches files. Settings are atomics, so another thread may change them one
// field at a time while frames are analysed. Offline use: process() over a whole buffer.
// A tracker is used by one analysing thread at a time.
class PitchTracker
{
public:
    static constexpr int windowSize = 1024;
    static constexpr int ringSize = 2048;
    static constexpr int numBands = 16;
    static constexpr int spectrumBins = 513;

    struct Frame
    {
        int64_t samplePosition = 0;
        float midiNote = 0.0f;
        float confidence = 0.0f;
        float rms = 0.0f;
        float peak = 0.0f;
        int32_t peakIndex = 0;
        float openness = -1.0f;
        float frontness = -1.0f;
        float brightness = 0.0f;
        float noisiness = 0.0f;
        float octaveAmbiguity = 0.0f;
        float formantClarity = -1.0f;
        float onsetStrength = 0.0f;
        float onsetCentroidHz = 0.0f;
        float clipAmount = 0.0f;
        float f1Hz = -1.0f;
        float f2Hz = -1.0f;
        std::array<float, numBands> bands{};
        bool bandsValid = false;
        std::array<float, numBands> shortBands{};
        bool shortBandsValid = false;
        float shortCentroid = 0.5f;
        int32_t vowelLabel = -1;
        float templateFrontness = -1.0f;
        float templateOpenness = -1.0f;
        float vowelMargin = 0.0f;
        float vowelConfidence = 0.0f;
        float vowelStability = 0.0f;
    };

    PitchTracker();

    // Starts a new stream: hop clamped to 64..1024, rings and pitch continuity cleared. Spectral,
    // onset, formant and level holds are kept (they decay on their own). Allocates; call it before
    // the stream runs, never on the audio thread.
    void prepare (double newSampleRate, int hop);

    // Feeds one sample; true when a frame is due (then call analyseFrame).
    bool pushSample (float sample);

    // Analyses the current window into the given frame and returns it.
    Frame& analyseFrame (Frame& frame);

    // Offline: feeds every sample and appends each due frame. Does nothing for count < 1.
    void process (const float* samples, int count, std::vector<Frame>& frames);

    // Like process(), but hands each frame to a callable instead of a vector; does not allocate.
    template <typename FrameSink> void processEach (const float* samples, int count, FrameSink&& sink)
    {
        for (int i = 0; i < count; ++i)
            if (pushSample (samples[i]))
                sink (static_cast<const Frame&> (analyseFrame (scratchFrame)));
    }

    // Measures captured mono samples the way the MPE check reads a rendered note: a fresh tracker at
    // the given rate with hop 256; the upper median of confident pitches (at least 4 frames), the
    // RMS of all samples and the upper median brightness of frames with level.
    static SynthSoundReading measureSamples (const float* samples, size_t count, double sampleRate);

    // Renders the given milliseconds through renderWithCapture (which returns the captured mono
    // samples) and measures them into result.
    static void measureRenderedNote (const std::function<std::vector<float> (double milliseconds)>& renderWithCapture,
                                     double sampleRate, SynthSoundReading& result, double milliseconds);

    // Publishes a new template set without disturbing a frame being analysed: the set not in use
    // is written and then made active with one atomic store; an empty set switches matching off.
    // Call from one thread at a time (the message thread, or before the stream runs).
    void publishTemplateSet (const VowelTemplateSet& set);
    int getActiveTemplateSet() const noexcept { return activeTemplateSet.load(); }

    double getSampleRate() const noexcept { return sampleRate; }
    int getHopSize() const noexcept { return hopSize; }
    int getMinLag() const noexcept { return minLag; }
    // The low-passed, decimated ring: how many values it holds, and the value `back` steps
    // before the newest (0 = newest).
    int getDecimatedCount() const noexcept { return decimCount; }
    float getDecimatedSample (int back) const noexcept
    {
        return decimRing.empty() ? 0.0f : decimRing[(size_t)((decimWrite - 1 - back) & (ringSize - 1))];
    }
    int getMaxLag() const noexcept { return maxLag; }
    bool isPrepared() const noexcept { return !nsdf.empty(); }

    // Settings, each changed by a single atomic store.
    std::atomic<bool> shortWindowOn{false};
    std::atomic<int> levelWindow{1024};
    std::atomic<float> clipThreshold{0.7f};
    std::atomic<int> decimation{1};
    std::atomic<float> f1LowHz{250.0f};
    std::atomic<float> f1HighHz{900.0f};
    std::atomic<float> f2LowHz{700.0f};
    std::atomic<float> f2HighHz{2500.0f};
    std::atomic<float> f2PriorLowHz{700.0f};
    std::atomic<float> f2PriorHighHz{2500.0f};
    std::atomic<float> brightnessLow{0.0f};
    std::atomic<float> brightnessHigh{1.0f};
    std::atomic<float> templateWeight{0.8f};

private:
    struct PitchWindow
    {
        const float* x = nullptr;
        double rate = 0.0;
        int minLag = 0;
        int maxLag = 0;
    };

    // A window's pitch pick before the continuity state takes it.
    struct PitchChoice
    {
        int lag = 0;
        int referenceLag = 0;
        int guardCount = 0;
    };

    // Below this the decimated window's longer lags take over from the full-rate window.
    static constexpr double lowBandHz = 110.0;

    void setLagRange (PitchWindow& w) const;
    bool choosePitch (const PitchWindow& w, PitchChoice& choice);
    bool commitPitch (const PitchWindow& w, const PitchChoice& choice, Frame& frame);

    void analyseSpectrum (Frame& frame);
    void analyseFormants (Frame& frame);
    void analyseShortTimbre (Frame& frame);
    bool analysePitch (Frame& frame);
    void analyseOnset (Frame& frame);
    void enterSilence();

    float nsdfForAmbiguity (const PitchWindow& w, int lag) const;
    float bestNsdfAround (const PitchWindow& w, int centre, int radius) const;

    void matchTemplates (Frame& frame);
    void findFormants (Frame& frame, double meanPower);

    // Settings derived by prepare.
    double sampleRate = 44100.0;
    int hopSize = 256;
    int minLag = 44;
    int maxLag = 512;

    // Input.
    std::vector<float> inputRing;
    int ringWrite = 0;
    int ringCount = 0;
    int hopCounter = 0;
    uint64_t totalSamples = 0;

    // Decimated input for low pitches.
    std::array<float, 9> decimHistory{};
    int decimPhase = 0;
    std::vector<float> decimRing;
    int decimWrite = 0;
    int decimCount = 0;

    // Work buffers.
    std::array<float, windowSize> window{};
    std::array<float, windowSize> decimWindow{};
    std::array<float, windowSize> hannWindow{};
    juce::dsp::FFT fft{10};
    std::array<float, 2 * windowSize> fftData{};
    std::vector<float> nsdf;

    // Level.
    float peakHoldRms = 0.0f;
    float loudRms = 0.0f;
    int loudRun = 999;

    // Spectrum.
    std::array<float, spectrumBins> prevMagnitude{};
    bool havePrevSpectrum = false;
    float flux = 0.0f;
    float fluxCentroidHz = 0.0f;

    // Onsets.
    int onsetAge = -1;
    float onsetPeakFlux = 0.0f;
    float onsetPeakCentroidHz = 0.0f;
    float meanFlux = 0.0f;
    int onsetRefractory = 0;

    // Pitch continuity and octave guard.
    int lastLag = 0;
    double lagRate = 0.0; // the window rate lastLag and referenceLag are measured at
    int unvoicedRun = 999;
    int referenceLag = 0;
    int guardCount = 0;
    std::array<float, 3> octaveHistory{};
    float octaveHold = 0.0f;

    // Formants and vowels.
    std::array<VowelTemplateSet, 2> templateSets{};
    std::atomic<int> activeTemplateSet{-1};
    std::atomic<int> templateSetInUse{-1};

    lpc::EnvelopeGrid envelopeGrid;
    double envelopeGridRate = 0.0;
    std::array<float, windowSize / 4> lpcBuffer{};
    std::array<double, lpc::envelopePoints> longPower{};
    std::array<double, lpc::envelopePoints> longLevelDb{};
    std::array<double, lpc::envelopePoints> shortPower{};

    std::array<double, lpc::maxOrder + 1> autocorrHistory{};
    bool autocorrValid = false;
    int formantSilentRun = 999;
    int formantRun = 999;
    std::array<float, 3> opennessMedian{-1.0f, -1.0f, -1.0f};
    std::array<float, 3> frontnessMedian{-1.0f, -1.0f, -1.0f};
    float opennessState = -1.0f;
    float frontnessState = -1.0f;
    int fallbackRun = 0;
    std::array<float, 5> fallbackRing{};
    int fallbackIndex = 0;
    int fallbackCount = 0;
    int lastLabel = -1;
    int sameLabelRun = 0;

    Frame scratchFrame;
};
