#pragma once

#include "processor/voicebus/VoiceInputStage.h"
#include "voice/InputChain.h"
#include "voice/PitchTracker.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

// The singing voice's way into the program. It takes the raw input from an audio device callback
// (the standalone's microphone) or block by block from the processor (the "Voice Sidechain" bus or
// the voice bus), makes one clean mono signal of it (channel mean or a test take, gain, filters,
// dynamics) and hands that to the display rings, the analysis FIFO that the analysis thread turns
// into pitch-tracker frames, and the WAV writer of a recorded take.
//
// Threads: the audio callback takes no lock and allocates nothing; the analysis thread is the only
// reader of the FIFO and the only user of the tracker; everything else runs on the message thread.
class InputRecorder : public juce::AudioIODeviceCallback, public quillotone::VoiceCaptureTarget
{
public:
    static constexpr int maxBlock = 8192;
    static constexpr int historySize = 48000;
    static constexpr int historyCopySize = 24000;
    static constexpr int recentSize = 65536;
    static constexpr int fifoSize = 65536;
    static constexpr int analysisChunk = 2048;
    static constexpr int maxTakeFrames = 262144;
    static constexpr int beatMapSize = 1024;

    struct RecordingResult
    {
        juce::File file;
        double startBeat = 0.0;
        double seconds = 0.0;
    };

    using FrameCallback = std::function<void (const PitchTracker::Frame&)>;

    InputRecorder();
    ~InputRecorder() override;

    // Lifecycle (message thread).
    bool startFromHost (double rate, bool withAnalysis);
    bool startVoiceCapture (juce::AudioDeviceManager& manager, bool withAnalysis);
    bool restartAnalysis (double rate);
    void stopAnalysis();
    bool startRecording (juce::AudioDeviceManager& manager, const juce::File& file, const double* startBeatSource,
                         bool withAnalysis);
    RecordingResult stopRecording();

    bool isRecording() const noexcept { return recording.load(); }
    bool isActive() const noexcept { return active.load(); }
    double getSampleRate() const noexcept { return sampleRate.load(); }
    bool isAnalysisThreadRunning() const noexcept;
    bool isAnalysisRunning() const noexcept { return analysisRunning.load(); }

    // The audio device callback (device-fed, or through feedBlock).
    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                           int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped() override {}

    // Fed by the processor (audio thread).
    void feedBlock (const float* const* channels, int numChannels, int numSamples) noexcept;
    void noteHostBeat (double beat) noexcept;

    // The audio block's view (VoiceCaptureTarget).
    // While a device feeds the recorder directly, the processor's voice input stays out of it.
    bool acceptsVoiceInput() const noexcept override { return active.load() && !deviceFed.load(); }
    void pushTimelinePosition (double beat) noexcept override { noteHostBeat (beat); }
    void feedVoiceInput (const float* const* channels, int numChannels, int numSamples) noexcept override
    {
        feedBlock (channels, numChannels, numSamples);
    }
    void skipVoiceInput (int numSamples) noexcept override;

    // Frames and takes.
    // Replaces the function the analysis thread calls for each frame; returns once no call of the
    // old one runs, so the old one's captures may go right after. Never call it from the callback.
    void setFrameCallback (FrameCallback callback);
    void beginTakeCapture (double startBeat);
    // Returns once no frame is being appended, so what getTakeFrames shows stays as it is.
    void endTakeCapture() noexcept;
    bool isCapturing() const noexcept { return active.load() && capturing.load(); }
    // The frames the analysis thread has finished: their storage is reserved before a capture and
    // never moves, and a frame is counted only once it is whole. Valid until the next capture.
    std::span<const PitchTracker::Frame> getTakeFrames() const noexcept
    {
        return { takeFrames.data(), (size_t)takeFrameCount.load (std::memory_order_acquire) };
    }
    std::uint64_t getTakeFrameCount() const noexcept { return takeFrameCount.load (std::memory_order_acquire); }

    // Display and probes (message thread).
    void copyInputHistory (float* destination) const noexcept;
    void readRecentVoiceSamples (float* destination, int count) const noexcept;
    void setDynamicsCurve (const float* points, int count) noexcept;
    void armLatencyProbe() noexcept;
    void setVoiceAnalysisWindowMs (float milliseconds) noexcept;
    void applyTrackerSettings (PitchTracker& target) const noexcept;
    static juce::String voiceBusLetter (int busIndex);

    // Test take played as input and whole-take analysis (InputRecorderFile.cpp).
    using ImportJob = std::function<void()>;
    bool runImportJob (ImportJob job);
    void loadFileInput (const juce::File& file, double targetRate,
                        std::function<void (bool success, juce::String message)> callback);
    bool decodeFileInput (const juce::File& file, double targetRate, juce::String& error);
    void analyseFileInput (std::vector<PitchTracker::Frame>& frames, int hopSamples) const;
    void buildFileOverview (double startFraction, double endFraction, int count, std::vector<float>& peaks) const;
    void seekFileInputFraction (double fraction) noexcept;
    void seekFileInput (std::int64_t sample) noexcept;
    double getFilePositionSeconds() const noexcept;
    double getFileLengthSeconds() const noexcept;
    bool isImportBusy() const noexcept { return importBusy.load(); }
    std::int64_t getFileLength() const noexcept { return fileLength.load(); }
    // The rate the loaded file was decoded at (its frames' sample positions count in it).
    double getFileSampleRate() const noexcept { return decodedFileRate.load(); }
    const juce::AudioBuffer<float>& getActiveFileBuffer() const noexcept
    {
        return fileBuffers[(size_t)activeFileBuffer.load()];
    }

    static constexpr double maxFileSeconds = 2700.0;
    static constexpr std::int64_t maxFileSamples = std::int64_t (1) << 27;
    static constexpr int decodeBlockFrames = 65536;

    // Signal settings (written by the panel, read by the callback).
    std::atomic<float> inputGainDb{0.0f};
    std::atomic<float> highPassHz{55.0f};
    std::atomic<float> lowPassHz{0.0f};
    std::atomic<bool> dynamicsOn{true};
    std::atomic<bool> autoGainOn{false};
    std::atomic<bool> monitorOn{false};
    std::atomic<bool> fileOutputMuted{false};
    std::atomic<int> hopSize{256};

    // Tracker settings copied into a tracker by applyTrackerSettings.
    std::atomic<float> f1LowHz{250.0f}, f1HighHz{900.0f}, f2LowHz{700.0f}, f2HighHz{2500.0f};
    std::atomic<float> f2PriorLowHz{700.0f}, f2PriorHighHz{2500.0f};
    std::atomic<float> brightnessLow{0.0f}, brightnessHigh{1.0f};
    std::atomic<float> levelWindowMs{21.0f};
    std::atomic<float> clipThreshold{0.7f};
    std::atomic<float> templateWeight{0.8f};
    // The tracker's short window for the percussion triggers; the analysis thread copies it into
    // its tracker before every chunk, so it may change while the analysis runs.
    std::atomic<bool> shortWindowOn{false};
    VowelTemplateSet vowelTemplates;

    // Signal outputs (audio thread writes, the interface reads).
    std::atomic<float> envelopeLevel{0.0f};
    std::atomic<float> autoGainDb{0.0f};
    std::atomic<float> inputPeak{0.0f};
    std::atomic<bool> latencyArmed{false};
    std::atomic<float> latencyThreshold{0.1f};
    std::atomic<std::int64_t> latencyStamp{0};

    // Test take.
    std::atomic<bool> fileInputOn{false};
    std::atomic<bool> filePlaying{false};
    std::atomic<std::int64_t> filePosition{0};
    std::atomic<bool> fileLoopOn{false};
    std::atomic<std::int64_t> fileLoopStart{0}, fileLoopEnd{0};
    juce::String filePath;
    // The file played as a preview from the panel, and whether it has played out (set here).
    std::atomic<bool> previewOn{false}, previewEnded{false};
    // The voice engine's live inputs want the input to keep coming (written by the editor's loop).
    std::atomic<bool> inputWanted{false};

    // Analysis path.
    std::atomic<bool> analysisOn{false};
    std::atomic<std::uint64_t> droppedTotal{0}, droppedSamples{0};
    std::atomic<std::uint64_t> callbackSampleCount{0};
    std::atomic<std::uint64_t> hostSampleCount{0};
    std::atomic<double> lastHostBeat{0.0};
    std::atomic<std::int64_t> lastHostSample{-1};
    std::array<std::atomic<std::int64_t>, beatMapSize> hostBeatMapSample{};
    std::array<std::atomic<double>, beatMapSize> hostBeatMapBeat{};
    std::atomic<std::uint32_t> hostBeatMapCount{0};

    std::atomic<float> latestMidiNote{0.0f}, latestConfidence{0.0f}, latestRms{0.0f};
    std::atomic<std::uint32_t> frameCounter{0};
    std::atomic<std::int64_t> latestFrameEnd{0}, latestFrameInputSample{0};

    // Recording.
    juce::String lastError;
    std::atomic<std::uint64_t> samplesWritten{0};
    std::atomic<bool> startLatched{false};
    double takeStartBeat = 0.0;
    std::int64_t takeStartSample = 0;

    // The tracker the analysis thread runs (only touch it while the analysis is stopped).
    PitchTracker& getTracker() noexcept { return tracker; }
    std::uint32_t getActiveCurve() const noexcept { return activeCurve.load(); }
    const voicechain::DynamicsCurve& getActiveDynamicsCurve() const noexcept
    {
        return dynamicsCurves[(size_t)activeCurve.load()];
    }

    class AnalysisThread : public juce::Thread
    {
    public:
        explicit AnalysisThread (InputRecorder& r) : juce::Thread ("Quillotone Voice Analysis"), owner (r) {}
        ~AnalysisThread() override { stopThread (2000); }
        void run() override;

    private:
        InputRecorder& owner;
    };

    // Makes (does not start) the analysis thread of a recorder.
    static std::unique_ptr<AnalysisThread> createAnalysisThread (InputRecorder& recorder);

private:
    void resetForStart (double rate, bool withAnalysis);
    std::atomic<bool> deviceFed{false};

    void processPiece (const float* const* inputs, int numInputs, float* const* outputs, int numOutputs,
                       int offset, int n) noexcept;
    int fillFromTestTake (float* x, int n) noexcept;
    void prepareAnalysis (double rate);
    void stopAnalysisThread (int timeoutMs);
    void detachFromDevice();
    void handleFrame (PitchTracker::Frame& frame, std::uint64_t totalRead, std::uint64_t chunkEndInput);
    bool attachedToDevice() const noexcept { return deviceManager != nullptr; }

    std::atomic<double> sampleRate{0.0};
    std::atomic<bool> active{false}, analysisRunning{false};
    std::atomic<bool> capturing{false}, recording{false};

    std::array<voicechain::DynamicsCurve, 2> dynamicsCurves{};
    // The identity curve leaves the signal as it is, so its gain is not computed at all.
    std::array<bool, 2> curveIsIdentity{true, true};
    std::atomic<std::uint32_t> activeCurve{0};

    // Audio-thread state of the chain.
    voicechain::Biquad lowPass, highPass;
    float lowPassUsed = -1.0f, highPassUsed = -1.0f;
    float slowEnvelope = 0.0f, autoGain = 1.0f, envelope = 0.0f;

    std::vector<float> historyRing;
    std::atomic<int> historyWrite{0};
    std::vector<float> recentRing;
    std::atomic<int> recentWrite{0};

    std::array<juce::AudioBuffer<float>, 2> fileBuffers;
    std::array<std::atomic<std::int64_t>, 2> fileBufferLengths{};
    std::atomic<int> activeFileBuffer{0};
    std::atomic<std::int64_t> fileLength{0};
    std::atomic<double> decodedFileRate{0.0};
    std::atomic<bool> importBusy{false};
    std::thread importThread;

    PitchTracker tracker;
    juce::AbstractFifo analysisFifo{fifoSize};
    juce::AudioBuffer<float> analysisBuffer{1, fifoSize};
    std::unique_ptr<AnalysisThread> analysisThread;
    std::array<float, 3> noteMedian{};
    int noteMedianCount = 0;

    // Appended by the analysis thread only; cleared or reserved only while no append runs.
    std::vector<PitchTracker::Frame> takeFrames;
    std::atomic<std::uint64_t> takeFrameCount{0};
    // The take's hand-over: the analysis thread marks an append before it looks at capturing,
    // endTakeCapture clears capturing before it looks for an append (both sequentially
    // consistent), so once it returns no append runs.
    std::atomic<bool> takeAppending{false};

    // The frame callback hand-over: the analysis thread marks a call before it looks at the pause
    // flag, the setter raises the pause flag before it looks for a call (both sequentially
    // consistent), so a replaced function is never running.
    FrameCallback frameCallback;
    std::atomic<bool> callbackPaused{false}, inFrameCallback{false};

    juce::TimeSliceThread writerThread{"Quillotone Rec Writer"};
    std::unique_ptr<juce::AudioFormatWriter::ThreadedWriter> fileWriter;
    // What the callback writes to; cleared (and the callback waited out) before the writer goes.
    std::atomic<juce::AudioFormatWriter::ThreadedWriter*> audioWriter{nullptr};
    // Set while the callback runs, so the message thread can wait out a block in flight.
    std::atomic<bool> inAudioCallback{false};
    void waitForAudioCallback() const noexcept;
    juce::AudioBuffer<float> scratch{1, maxBlock};

    juce::AudioDeviceManager* deviceManager = nullptr;
    juce::File recordFile;
    const double* startBeatSource = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InputRecorder)
};

// Analyses the recorder's loaded file as one take on its import worker and posts the frames to
// the message thread; with the worker busy the callback gets an empty pointer at once.
void startVoiceTakeImport (InputRecorder& recorder, std::uint32_t hopSamples,
                           std::function<void (std::shared_ptr<std::vector<PitchTracker::Frame>>)> callback);
