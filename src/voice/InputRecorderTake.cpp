// Recording the clean voice input to a mono 24-bit WAV take.

#include "voice/InputRecorder.h"

// Succeeds without touching anything when a take is already running. The device checks come before
// the old file is deleted, so a start they refuse leaves an existing take on disk and its reason
// in lastError.
bool InputRecorder::startRecording (juce::AudioDeviceManager& manager, const juce::File& file,
                                    const double* beatSource, bool withAnalysis)
{
    if (recording.load())
        return true;

    if (analysisRunning.load())
    {
        analysisRunning.store (false);
        detachFromDevice();
        stopAnalysisThread (2000);
    }

    auto* device = manager.getCurrentAudioDevice();
    if (device == nullptr)
    {
        lastError = "No audio device open";
        return false;
    }
    if (!fileInputOn.load() && device->getActiveInputChannels().countNumberOfSetBits() == 0)
    {
        lastError = "No input channels enabled";
        return false;
    }
    const double rate = device->getCurrentSampleRate();
    if (rate <= 0.0)
    {
        lastError = "Device not started";
        return false;
    }

    // The first take makes its folder ("Quillotone Recordings").
    file.getParentDirectory().createDirectory();
    // FileOutputStream appends to an existing file, so without this the new WAV data would land
    // behind the old.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (!stream->openedOk())
    {
        lastError = "Could not create " + file.getFullPathName();
        return false;
    }
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 1, 24, {}, 0));
    if (writer == nullptr)
    {
        // A failed createWriterFor leaves the stream with the caller; closing it first lets the
        // delete succeed on platforms that lock open files.
        stream = nullptr;
        file.deleteFile();
        lastError = "WAV writer failed";
        return false;
    }
    stream.release(); // the writer owns the stream now

    writerThread.startThread();
    // Cleared first, because the assignment to fileWriter destroys the previous writer. The new
    // one buffers 262144 samples, about 5.5 s at 48 kHz.
    audioWriter.store (nullptr);
    fileWriter = std::make_unique<juce::AudioFormatWriter::ThreadedWriter> (writer.release(), writerThread, 262144);

    scratch.setSize (1, maxBlock, false, true, true);
    scratch.clear();

    recordFile = file;
    sampleRate.store (rate);
    startBeatSource = beatSource;
    startLatched.store (false);
    takeStartBeat = beatSource != nullptr ? *beatSource : 0.0;
    samplesWritten.store (0);
    callbackSampleCount.store (0);
    latestFrameEnd.store (0);
    inputPeak.store (0.0f);
    deviceManager = &manager;
    deviceFed.store (true);

    analysisOn.store (withAnalysis);
    if (withAnalysis)
    {
        // The analysis thread has to be stopped before takeFrames and its counter are reset.
        stopAnalysisThread (2000);
        droppedTotal.store (0);
        takeFrames.clear();
        takeFrames.reserve ((size_t)maxTakeFrames);
        takeFrameCount.store (0);
        prepareAnalysis (rate);
    }

    // Publishing comes last: writer, flags, then the callback, so the first audio block finds the
    // take fully set up.
    audioWriter.store (fileWriter.get());
    capturing.store (true);
    recording.store (true);
    manager.addAudioCallback (this);
    return true;
}
