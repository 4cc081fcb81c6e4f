#pragma once

#include "editor/voice/VoiceTakeTiming.h"
#include "voice/InputRecorder.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// What the editor's voice operations need of the input recorder and the program's audio device,
// as one interface: the program's form talks to the processor's InputRecorder and the standalone
// device manager; tests put in a recorder of their own (frames, rates, history and errors).
// Message thread, except the frame callback, which runs on the recorder's analysis thread.

namespace quillotone
{
class VoiceTakeRecorder
{
public:
    virtual ~VoiceTakeRecorder() = default;

    // The standalone program's audio device.
    virtual bool hasDeviceManager() const = 0;
    virtual double deviceSampleRate() const = 0; // 0 when no device is open
    virtual bool deviceHasInput() const = 0;
    // Starts capturing the device's input for the live analysis; true when it runs.
    virtual bool startCapture() = 0;
    // The plug-in's host-fed input at this rate.
    virtual void setInputRate (double rate) = 0;
    virtual void resetInputState() = 0;

    // Take files.
    virtual bool isTakeRecording() const = 0;
    virtual bool startRecording (const juce::File& file, const double* startBeat) = 0;
    virtual InputRecorder::RecordingResult stopRecording() = 0;
    virtual juce::String lastError() const = 0;

    // Analysis.
    virtual void setHop (int samples) = 0;
    // Swapped through the recorder's hand-over: returns once no call of the old one runs.
    virtual void setFrameCallback (InputRecorder::FrameCallback callback) = 0;
    virtual std::int64_t runningInputSample() const = 0;
    virtual double sampleRate() const = 0;
    virtual int analysisWindow() const = 0;
    virtual std::span<const PitchTracker::Frame> frames() const = 0;
    virtual std::uint64_t frameCount() const = 0;
    virtual std::uint64_t droppedSamples() const = 0;
    virtual void zeroDroppedSamples() = 0;
    // The host clock, the transport history and the take's start, into a take clock.
    virtual void fillClock (TakeClock& clock) const = 0;
    virtual bool followsRecordingHost() const = 0;
    virtual bool voiceActivity() const = 0;

    // The plug-in's take: frames captured from a beat while the host's transport runs.
    virtual bool isCapturing() const = 0;
    virtual void beginTakeCapture (double startBeat) = 0;
    virtual void endTakeCapture() = 0;
    virtual bool inputDeviceRuns() const = 0;

    // The audio file loaded on the voice panel.
    virtual std::int64_t loadedFileSamples() const = 0;
    virtual juce::String loadedFilePath() const = 0;
    virtual double loadedFileRate() const = 0;
    virtual void setLoadedFileTake (bool running) = 0;
    virtual void startTakeImport (std::uint32_t hop,
                                  std::function<void (std::shared_ptr<std::vector<PitchTracker::Frame>>)> completion)
        = 0;
};

// The program's recorder: the processor's InputRecorder and the standalone device manager (none in
// a plug-in or a test).
std::unique_ptr<VoiceTakeRecorder> makeProgramVoiceTakeRecorder (InputRecorder& recorder,
                                                                 std::function<juce::AudioDeviceManager*()> deviceManager);
} // namespace quillotone
