#pragma once

// One audio-scan layer's analyser: its look and analysis settings, the loader thread that decodes,
// stretches and analyses the file, the decoded samples the audio thread's monitor plays, the
// whole-source analysis snapshot, a fine-analysis worker for zoomed views and the render worker.
// Message thread for every operation unless noted; the audio thread reads only atomics.

#include "extraction/SpectralImageRenderer.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace spectral
{
    constexpr int kMaxLoadSamples = 28'800'000; // 10 minutes at 48 kHz
    constexpr double kShortestSectionSeconds = 0.05;
    // What the MP3 reader delays a lame-encoded file by: 576 (encoder) + 529 (filterbank) samples.
    constexpr int kMp3DecoderDelaySamples = 1105;
    constexpr int kBlendAnalysisLength = 8192;
} // namespace spectral

// What the roll's painting shows of a layer: its visible beats and pitches in pixels.
struct SpectralViewRequest
{
    double startBeat = 0.0, endBeat = 0.0, highPitch = 0.0, lowPitch = 0.0;
    int width = 0, height = 0;
    float scale = 1.0f;

    bool operator== (const SpectralViewRequest& o) const noexcept
    {
        return startBeat == o.startBeat && endBeat == o.endBeat && highPitch == o.highPitch && lowPitch == o.lowPitch &&
               width == o.width && height == o.height && scale == o.scale;
    }
};

struct SpectralColourView
{
    juce::Image image;
    double startBeat = 0.0, endBeat = 0.0;
    int columns = 0;
    uint32_t settingsSequence = 0, sourceGeneration = 0;
    bool valid = false;
};

// A re-analysis of part of the source with a finer hop.
struct SpectralFineRequest
{
    std::shared_ptr<const SpectralSourceContext> context;
    int firstSample = 0, sampleCount = 0, hop = 0;
    uint32_t generation = 0;
    uint64_t id = 0;
    bool valid = false;

    bool sameWorkAs (const SpectralFineRequest& o) const noexcept
    {
        return valid && o.valid && context == o.context && firstSample == o.firstSample &&
               sampleCount == o.sampleCount && hop == o.hop && generation == o.generation;
    }
};

// Stretches by ratio (output length n x ratio) with waveform-similarity overlap-add; unchanged for
// inputs under 8192 samples, ratios outside (0.05, 20] or outputs under 2048; empty when cancelled.
std::vector<float> timeStretchWsola (const std::vector<float>& input, double ratio, const std::atomic<bool>& cancel);
// Whether timeStretchWsola would change the input (the buffer is marked stretched only then).
bool wsolaWouldStretch (size_t inputLength, double ratio) noexcept;

// The hops of the five "BLEND" runs (512 .. 8192 samples) for a context's overlap.
std::vector<int> blendHops (const SpectralSourceContext& context);
// Merges the five runs row by row (mode 0 sharp, 1 bright, 2 bands) with their ridge peaks.
bool mergeBlendRuns (const std::vector<SpectralResolutionResult>& runs, int blendMode, double tuningReference,
                     SpectralResolutionResult& out, const std::atomic<bool>& cancel);
// The weighted median of the columns' loudest rows as a pitch; -1 for silence.
double dominantPitchOf (const std::vector<float>& grid, const std::vector<float>& columnPeak, int columns);

class SpectralAnalyzer
{
public:
    SpectralAnalyzer();
    ~SpectralAnalyzer();

    SpectralAnalyzer (const SpectralAnalyzer&) = delete;
    SpectralAnalyzer& operator= (const SpectralAnalyzer&) = delete;

    // Hooks: after the dominant pitch is stored (loader thread); for every fine result (fine worker).
    // Set before the first load: the threads read them without a lock.
    std::function<void()> analysisDoneHook;
    std::function<void (double, double)> fineRangeHook;
    // Tests only: called on the loader thread as a load starts, before it reads anything, so a test
    // can hold a load there. Set while no load runs.
    static inline std::function<void()> loadStartHookForTests;

    // Look settings, written by the scan panel, followed by refreshColourSnapshot().
    bool fineView = true;
    int colourScheme = 0;
    float thresholdDb = -74.0f;
    float brightness = 4.0f;
    float lineWidth = 0.0f;
    float knee = 0.5f;
    float noiseSuppression = 0.2f;
    int ridgeSmoothing = 1;
    bool customCurveOn = false;
    std::vector<LevelCurvePoint> customCurve;
    int octaveShift = 0;
    bool wholeLayerReference = false;
    std::vector<SpectralGradientStop> gradientStops{{0.0f, 0xFF0B1020u}, {0.5f, 0xFF22C55Eu}, {1.0f, 0xFFFFFFFFu}};
    bool customGradient = false;
    bool gradientSeeded = false;

    // Analysis settings (detail, overlap, blend mode, channel, tuning, audio BPM as sourceBpm,
    // "Stretch to BPM", audio offset) and the load's progress and flags, followed by reloadSource().
    SpectralAnalysisFields fields;
    // The part of the file a load reads (seconds; both negative for the whole file), taken when a
    // load starts, so changing them during a load does not touch the loader.
    double sectionStart = -1.0, sectionEnd = -1.0;

    // Monitor.
    std::atomic<bool> monitorAudible{true};
    std::atomic<float> monitorGain{0.5f};

    // Loading (Part of the loader thread's work; see the .cpp files).
    void startSourceLoad (const juce::String& path, double projectBpm, double beatOffset);
    void reloadSource();
    void reloadSourceAtTempo (double projectBpm);
    void stop();
    bool isLoadingSource() const noexcept { return loading.load(); }
    // Asks a running source load to stop (the decode and the stretch check it); nothing otherwise.
    void cancelSourceLoad() noexcept
    {
        if (loading.load())
            fields.loadCancel = true;
    }
    float getLoadProgress() const noexcept { return fields.loadProgress.load(); }
    bool hasLoadFailed() const noexcept { return fields.loadFailed.load(); }

    juce::String getDisplayName() const;
    juce::String getSourcePath() const;
    double getProjectBpm() const noexcept { return projectBpm.load(); }
    double getBeatOffset() const noexcept { return beatOffset.load(); }
    int getSampleCount() const noexcept { return sampleCount.load(); }
    double getSampleRate() const noexcept { return sampleRate.load(); }
    bool isStretched() const noexcept { return stretched.load(); }
    double getMp3StartOffset() const noexcept { return mp3StartOffset.load(); }
    double getFileDuration() const noexcept { return fileDuration.load(); }
    double getLoadedDuration() const noexcept { return loadedDuration.load(); }
    double getDominantPitch() const noexcept { return dominantPitch.load(); }
    // A copy of the published (possibly stretched) mono samples, for tests and the waveform.
    std::shared_ptr<const std::vector<float>> getSamples() const;
    // Whether decoded source audio is held (read under the source lock).
    bool hasSourceAudio() const;

    // Analysis and pictures.
    std::shared_ptr<const SpectralAnalysisSnapshot> getAnalysisSnapshot() const;
    std::shared_ptr<const SpectralAnalysisSnapshot> getLatestSnapshot() const;
    bool isAnalysisComplete() const;
    SpectralColourView getColourView() const;
    std::shared_ptr<const SpectralFineSnapshot> getFineSnapshot() const { return renderer.getFineSnapshot(); }
    SpectralImageRenderer& getRenderer() noexcept { return renderer; }
    void prepareView (const SpectralViewRequest& view);
    void invalidateViews();
    // The cached fine analysis (null when none), for painting and tests.
    std::shared_ptr<const SpectralAnalysisSnapshot> getFineResult() const;
    uint64_t getFineRequestCount() const;
    // True when the fine worker has nothing queued and nothing running (a run it finished is kept
    // or dropped by then).
    bool isFineWorkIdle() const;

    int getFftSize() const noexcept;
    juce::String getDetailLabel() const;

    // Colours.
    void setColourScheme (int scheme);
    void rebuildGradientColourMap();
    void refreshColourSnapshot();
    int getSchemeInEffect() const noexcept { return schemeInEffect; }
    const std::vector<SpectralGradientStop>& getStopsInEffect() const noexcept { return stopsInEffect; }
    const SpectralColourTable& getColourTable() const noexcept { return colourTable; }
    int getGradientStopCount() const noexcept { return (int)gradientStops.size(); }
    SpectralGradientStop getGradientStop (int index) const;
    bool usesCustomGradient() const noexcept { return customGradient; }
    void setSnapshotListener (std::function<void()> listener);
    void publishRenderSettings();
    SpectralRenderSettings copyRenderSettings();

    // Audio thread: adds the source that falls in the block (first sample at startBeat, each sample
    // beatsPerSample further) times the monitor gain to every channel. No lock, no allocation.
    void mixMonitorAudio (juce::AudioBuffer<float>& block, double startBeat, double beatsPerSample) noexcept;
    // Frees replaced sample buffers the audio thread no longer reads. Takes the source lock, so the
    // message thread may call it while the loader publishes.
    void collectRetiredSamples();
    size_t getRetiredSampleCount() const;

private:
    friend struct SpectralLoadRun;

    struct LoadSection
    {
        double start = -1.0, end = -1.0;
    };
    // A published buffer and what the monitor needs to play it, so that the audio thread never
    // pairs one load's samples with another load's rate or stretch mark.
    struct MonitorBuffer
    {
        std::vector<float> samples;
        double sampleRate = 0.0;
        double mp3StartOffset = 0.0;
        bool stretched = false;
    };

    void loaderThreadBody (juce::String path, double bpm, double offset, LoadSection section,
                           std::shared_ptr<SpectralSourceContext> ctx);
    bool loadAudioSource (const juce::String& path, double bpm, double offset, LoadSection section,
                          std::shared_ptr<SpectralSourceContext> ctx);
    bool analyseAndPublish (std::shared_ptr<std::vector<float>> mono, int count, double rate,
                            std::shared_ptr<SpectralSourceContext> ctx);
    std::shared_ptr<const SpectralAnalysisSnapshot> planFineAnalysis (const SpectralViewRequest& view);
    void requestFineAnalysis (const SpectralFineRequest& request);
    void fineAnalysisLoop();
    void notifyListener();
    void publishSamples (std::shared_ptr<MonitorBuffer> buffer);
    // The retired-buffer step of collectRetiredSamples, for callers that hold the source lock.
    void collectRetiredSamplesLocked();

    // Source (loader thread writes, audio thread reads the atomics).
    std::atomic<double> projectBpm{120.0};
    std::atomic<double> beatOffset{0.0};
    std::atomic<bool> loading{false};
    std::thread loaderThread;
    mutable std::mutex sourceLock;
    juce::String displayName, sourcePath;
    // samples and retiredSamples under sourceLock; the audio thread announces the buffer it reads in
    // samplesInUse (no lock), and a retired buffer is freed only while it is not announced.
    std::shared_ptr<MonitorBuffer> samples;
    std::vector<std::shared_ptr<MonitorBuffer>> retiredSamples;
    std::atomic<const MonitorBuffer*> publishedSamples{nullptr};
    std::atomic<const MonitorBuffer*> samplesInUse{nullptr};
    std::atomic<int> sampleCount{0};
    std::atomic<bool> stretched{false};
    std::atomic<double> sampleRate{0.0};
    std::atomic<double> mp3StartOffset{0.0};
    std::atomic<double> fileDuration{0.0};
    std::atomic<double> loadedDuration{0.0};

    // Analysis.
    mutable std::mutex snapshotLock;
    std::shared_ptr<const SpectralAnalysisSnapshot> analysisSnapshot;
    SpectralImageRenderer renderer;
    int schemeInEffect = 0;
    std::vector<SpectralGradientStop> stopsInEffect;
    SpectralColourTable colourTable{};
    mutable std::mutex renderSettingsLock;
    SpectralRenderSettings publishedSettings;
    mutable std::mutex listenerLock;
    std::function<void()> listener;
    std::atomic<uint32_t> analysisGeneration{0};
    std::atomic<uint32_t> settingsSequence{0};
    std::atomic<double> dominantPitch{-1.0};
    int columnCount = 0;
    double firstColumnStart = 0.0, lastColumnEnd = 0.0, sourceStart = 0.0, sourceEnd = 0.0;

    // View requests (message thread).
    SpectralViewRequest lastView;
    bool lastViewValid = false;
    uint32_t lastKey[3] = {0, 0, 0};
    uint32_t viewRequestCounter = 0;
    uint32_t viewRetries = 0;

    // Fine worker.
    mutable std::mutex fineLock;
    std::condition_variable fineWake;
    std::thread fineThread;
    bool finePending = false, fineBusy = false, fineStop = false;
    SpectralFineRequest pendingFine, runningFine;
    uint64_t fineRequestCounter = 0;
    uint64_t latestFineRequestId = 0;
    std::atomic<bool> fineDirty{false};
    // Fine result (snapshot lock).
    std::shared_ptr<const SpectralAnalysisSnapshot> fineResult;
    SpectralFineRequest fineResultKey;
    uint32_t fineGeneration = 0;
};
