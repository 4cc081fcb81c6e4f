/*
 * Puts the voice operations' recorder interface on top of one InputRecorder and a function that
 * finds the audio device manager. Calls go straight through to the recorder and none of its state
 * is kept here, so an answer is as fresh as the call. The manager and its device are looked up
 * anew for each question, which lets a device open, close or change between calls. Without a
 * manager the device questions answer 0 or false, and a recording fails with an error text.
 */
#include "editor/voice/VoiceTakeRecorder.h"

namespace quillotone
{
namespace
{
    class ProgramVoiceTakeRecorder final : public VoiceTakeRecorder
    {
    public:
        // The recorder is held by reference and must outlive this object; the lookup is owned and
        // may be empty, which counts as having no manager.
        ProgramVoiceTakeRecorder (InputRecorder& r, std::function<juce::AudioDeviceManager*()> m)
            : rec (r), managerLookup (std::move (m))
        {
        }

        juce::AudioDeviceManager* manager() const { return managerLookup ? managerLookup() : nullptr; }
        juce::AudioIODevice* device() const
        {
            auto* m = manager();
            return m != nullptr ? m->getCurrentAudioDevice() : nullptr;
        }

        bool hasDeviceManager() const override { return manager() != nullptr; }
        double deviceSampleRate() const override
        {
            auto* d = device();
            // The 0 is a signal to the caller: VoiceTakes then falls back to a rate of its own.
            return d != nullptr ? d->getCurrentSampleRate() : 0.0;
        }
        bool deviceHasInput() const override
        {
            auto* d = device();
            // An open device with outputs alone has no active input bits, so it counts as having
            // no input.
            return d != nullptr && d->getActiveInputChannels().countNumberOfSetBits() > 0;
        }
        bool startCapture() override
        {
            auto* m = manager();
            return m != nullptr && rec.startVoiceCapture (*m, true);
        }
        void setInputRate (double rate) override { rec.restartAnalysis (rate); }
        void resetInputState() override { rec.stopAnalysis(); }

        bool isTakeRecording() const override { return rec.isRecording(); }
        bool startRecording (const juce::File& file, const double* startBeat) override
        {
            auto* m = manager();
            if (m == nullptr)
            {
                // The recorder is not asked in this case, so the text is set here; lastError()
                // then has a reason to show for this failure too.
                rec.lastError = "No audio device open";
                return false;
            }
            return rec.startRecording (*m, file, startBeat, true);
        }
        InputRecorder::RecordingResult stopRecording() override { return rec.stopRecording(); }
        juce::String lastError() const override { return rec.lastError; }

        void setHop (int samples) override { rec.hopSize.store (samples); }
        void setFrameCallback (InputRecorder::FrameCallback callback) override { rec.setFrameCallback (std::move (callback)); }
        std::int64_t runningInputSample() const override { return rec.latestFrameInputSample.load(); }
        double sampleRate() const override { return rec.getSampleRate(); }
        int analysisWindow() const override { return PitchTracker::windowSize; }
        std::span<const PitchTracker::Frame> frames() const override { return rec.getTakeFrames(); }
        std::uint64_t frameCount() const override { return rec.getTakeFrameCount(); }
        std::uint64_t droppedSamples() const override { return rec.droppedSamples.load(); }
        void zeroDroppedSamples() override { rec.droppedSamples.store (0); }
        void fillClock (TakeClock& c) const override
        {
            c.sampleRate = rec.getSampleRate();
            c.analysisWindow = PitchTracker::windowSize;
            // Read once, so that followsHost and hostSample below are judged from the same value.
            // A negative sample means there is no host clock, and a take being recorded to a file
            // ignores the host as well. takeTempo and the loop fields stay as the caller set them.
            const auto hostSample = rec.lastHostSample.load();
            c.followsHost = hostSample >= 0 && !rec.isRecording();
            c.hostSample = hostSample;
            c.hostBeat = rec.lastHostBeat.load();
            // These point into the recorder's own ring, so a filled clock must not be kept beyond
            // the recorder.
            c.historySamples = rec.hostBeatMapSample.data();
            c.historyBeats = rec.hostBeatMapBeat.data();
            c.historyCount = rec.hostBeatMapCount.load();
            c.historySize = InputRecorder::beatMapSize;
            c.startBeat = rec.takeStartBeat;
            c.startSample = c.followsHost ? rec.takeStartSample : 0;
        }
        bool followsRecordingHost() const override { return rec.isCapturing() && rec.lastHostSample.load() >= 0; }
        // The confidence counts while the analysis runs; a value left from an ended run is no
        // activity.
        bool voiceActivity() const override { return rec.isAnalysisRunning() && rec.latestConfidence.load() > 0.5f; }

        bool isCapturing() const override { return rec.isCapturing(); }
        void beginTakeCapture (double startBeat) override { rec.beginTakeCapture (startBeat); }
        void endTakeCapture() override { rec.endTakeCapture(); }
        bool inputDeviceRuns() const override { return rec.isActive(); }

        std::int64_t loadedFileSamples() const override { return rec.getFileLength(); }
        juce::String loadedFilePath() const override { return rec.filePath; }
        double loadedFileRate() const override { return rec.getFileSampleRate(); }
        void setLoadedFileTake (bool running) override
        {
            // The loaded file plays as the input while the take runs over it.
            if (running)
            {
                rec.fileInputOn.store (true);
                rec.filePosition.store (0);
            }
            // Set last on a start, so playback begins with the input switched over and the
            // position back at 0. A stop clears this flag alone and leaves the file chosen as the
            // input.
            rec.filePlaying.store (running);
        }
        void startTakeImport (std::uint32_t hop,
                              std::function<void (std::shared_ptr<std::vector<PitchTracker::Frame>>)> completion) override
        {
            startVoiceTakeImport (rec, hop, std::move (completion));
        }

    private:
        InputRecorder& rec;
        std::function<juce::AudioDeviceManager*()> managerLookup;
    };
} // namespace

// The class stays local to this file, so callers hold the interface and tests can put another
// recorder in its place.
std::unique_ptr<VoiceTakeRecorder> makeProgramVoiceTakeRecorder (InputRecorder& recorder,
                                                                 std::function<juce::AudioDeviceManager*()> deviceManager)
{
    return std::make_unique<ProgramVoiceTakeRecorder> (recorder, std::move (deviceManager));
}
} // namespace quillotone
