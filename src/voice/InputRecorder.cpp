/*
 * Takes the voice input in blocks, from a sound device or from a host, and turns it into one
 * processed mono signal that feeds the meters, the ring buffers, the outputs, the take's file and
 * the pitch analysis. Both sources meet in the device callback, which cuts each block into pieces
 * for processPiece. The analysis runs on its own thread: the callback fills a FIFO, the thread
 * drains it into the tracker, and handleFrame publishes each frame, appends it to a running take
 * and calls the frame callback. State is shared through atomics, so the order of stores matters
 * throughout: buffers are made ready before the flags that open them, and users are stopped before
 * what they use is freed.
 */
#include "voice/InputRecorder.h"

#include "processor/voicebus/VoiceBusLetter.h"

#include <algorithm>
#include <cmath>

InputRecorder::InputRecorder()
{
    dynamicsCurves[0] = voicechain::identityCurve();
    dynamicsCurves[1] = voicechain::identityCurve();
    // Both rings get their full size here, so the audio callback writes into them without
    // allocating.
    historyRing.assign ((size_t)historySize, 0.0f);
    recentRing.assign ((size_t)recentSize, 0.0f);
    scratch.clear();
    analysisBuffer.clear();
    for (auto& l : fileBufferLengths)
        l.store (0);
}

InputRecorder::~InputRecorder()
{
    // Sources of new samples go before the threads and functions they feed. stopAnalysis keeps the
    // device attached while a recording runs, so the detach and the thread stop are repeated; each
    // does nothing when already done.
    stopAnalysis();
    stopRecording();
    detachFromDevice();
    stopAnalysisThread (2000);
    setFrameCallback ({});
    // Destroying a std::thread that is still joinable would terminate the program.
    if (importThread.joinable())
        importThread.join();
}

std::unique_ptr<InputRecorder::AnalysisThread> InputRecorder::createAnalysisThread (InputRecorder& recorder)
{
    return std::make_unique<AnalysisThread> (recorder);
}

bool InputRecorder::isAnalysisThreadRunning() const noexcept
{
    return analysisThread != nullptr && analysisThread->isThreadRunning();
}

// Waits for the block in flight, not for later ones. The caller must first withdraw whatever a
// later block could pick up, as stopRecording does with audioWriter.
void InputRecorder::waitForAudioCallback() const noexcept
{
    while (inAudioCallback.load())
        std::this_thread::yield();
}

//==================================================================================================
void InputRecorder::prepareAnalysis (double rate)
{
    // The tracker, FIFO and median are reset without locking, so no earlier analysis thread may be
    // alive here; resetForStart stops it first. The new thread is started last, when all it reads
    // is ready.
    tracker.prepare (rate, hopSize.load());
    droppedSamples.store (0);
    analysisFifo.setTotalSize (fifoSize);
    analysisFifo.reset();
    analysisBuffer.setSize (1, fifoSize, false, true, true);
    analysisBuffer.clear();
    noteMedian = {};
    noteMedianCount = 0;
    latestMidiNote.store (0.0f);
    latestConfidence.store (0.0f);
    latestRms.store (0.0f);
    latestFrameInputSample.store (0);
    frameCounter.store (0);
    analysisThread = createAnalysisThread (*this);
    analysisThread->startThread (juce::Thread::Priority::high);
}

void InputRecorder::stopAnalysisThread (int timeoutMs)
{
    if (analysisThread != nullptr)
    {
        analysisThread->stopThread (timeoutMs);
        analysisThread = nullptr;
    }
}

// In the host-fed case deviceManager is null and this does nothing.
void InputRecorder::detachFromDevice()
{
    if (deviceManager != nullptr)
    {
        deviceManager->removeAudioCallback (this);
        deviceManager = nullptr;
        deviceFed.store (false);
    }
}

// What both starts share: the rate, the scratch block, cleared meters and counters, and the analysis
// made ready when it is wanted.
void InputRecorder::resetForStart (double rate, bool withAnalysis)
{
    sampleRate.store (rate);
    scratch.setSize (1, maxBlock, false, true, true);
    scratch.clear();
    inputPeak.store (0.0f);
    callbackSampleCount.store (0);
    latestFrameEnd.store (0);
    analysisOn.store (withAnalysis);
    if (withAnalysis)
    {
        // The host clock and the beat map restart only together with the analysis; a start without
        // it leaves them as they were.
        stopAnalysisThread (2000);
        hostSampleCount.store (0);
        hostBeatMapCount.store (0);
        lastHostSample.store (-1);
        prepareAnalysis (rate);
    }
}

bool InputRecorder::startFromHost (double rate, bool withAnalysis)
{
    // A start during a recording or a running analysis counts as success and changes nothing, not
    // even the rate.
    if (recording.load() || analysisRunning.load())
        return true;
    if (rate <= 0.0)
        return false;
    resetForStart (rate, withAnalysis);
    // With no manager stored, a later detachFromDevice leaves the device alone.
    deviceManager = nullptr;
    // Opens feedBlock and skipVoiceInput, hence only after resetForStart has sized the scratch
    // block and the FIFO.
    active.store (true);
    analysisRunning.store (true);
    return true;
}

bool InputRecorder::startVoiceCapture (juce::AudioDeviceManager& manager, bool withAnalysis)
{
    if (recording.load() || analysisRunning.load())
        return true;
    auto* device = manager.getCurrentAudioDevice();
    // A device without an enabled input channel would deliver only silence, so it is refused
    // before any state changes.
    if (device == nullptr || device->getActiveInputChannels().countNumberOfSetBits() == 0)
        return false;
    const double rate = device->getCurrentSampleRate();
    if (rate <= 0.0)
        return false;

    resetForStart (rate, withAnalysis);
    deviceManager = &manager;
    deviceFed.store (true);
    analysisRunning.store (true);
    // Added last, because blocks may arrive from here on. It is analysisRunning, not active, that
    // lets them past the callback's entry check.
    manager.addAudioCallback (this);
    return true;
}

bool InputRecorder::restartAnalysis (double rate)
{
    // A recording is never interrupted for the analysis, so this reports success without looking
    // at the thread.
    if (recording.load())
        return true;
    if (active.load() && analysisRunning.load() && isAnalysisThreadRunning())
        return true;
    stopAnalysisThread (500);
    // Both flags must be down before the call below: startFromHost would otherwise take the old
    // run for a live one and return without starting a thread.
    analysisRunning.store (false);
    active.store (false);
    return startFromHost (rate, true);
}

void InputRecorder::stopAnalysis()
{
    if (!analysisRunning.load())
        return;
    analysisRunning.store (false);
    // During a recording the device stays attached, since its blocks still have to reach the
    // take's file. active is not touched either, so host blocks keep passing through processPiece;
    // only the analysis ends.
    if (!recording.load())
        detachFromDevice();
    stopAnalysisThread (2000);
    analysisOn.store (false);
}

void InputRecorder::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    if (device != nullptr)
        sampleRate.store (device->getCurrentSampleRate());
}

InputRecorder::RecordingResult InputRecorder::stopRecording()
{
    RecordingResult result;
    if (!recording.load())
        return result;
    // Cleared first, so handleFrame appends no further frames to the take while the rest is taken
    // down.
    capturing.store (false);
    detachFromDevice();
    stopAnalysisThread (2000);
    // A host-fed block may still be writing: the callback's writer goes first, then the block in
    // flight is waited out, and only then is the writer (which flushes what it holds) deleted.
    audioWriter.store (nullptr);
    waitForAudioCallback();
    fileWriter = nullptr;
    writerThread.stopThread (2000);
    recording.store (false);

    result.startBeat = takeStartBeat;
    const double rate = sampleRate.load();
    // The length comes from samples the writer accepted, not from elapsed time: 24000 samples at
    // 48000 Hz give 0.5 s.
    result.seconds = rate > 0.0 ? (double)samplesWritten.load() / rate : 0.0;
    // A take of 0.05 s or less (2400 samples at 48000 Hz) is discarded: its file is deleted and
    // result.file stays empty, while the beat and seconds are still returned.
    if (result.seconds > 0.05 && recordFile.getFullPathName().isNotEmpty() && recordFile.exists()
        && !recordFile.isDirectory())
        result.file = recordFile;
    else if (recordFile.existsAsFile())
        recordFile.deleteFile();
    return result;
}

//==================================================================================================
void InputRecorder::feedBlock (const float* const* channels, int numChannels, int numSamples) noexcept
{
    if (!active.load() || channels == nullptr || numChannels < 1 || numSamples < 1)
        return;
    // The host clock counts every sample handed in, even while a paused test take holds
    // callbackSampleCount still.
    hostSampleCount.fetch_add ((std::uint64_t)numSamples);
    // No outputs are passed, so a host-fed block is never played back by step 7 of processPiece.
    audioDeviceIOCallbackWithContext (channels, numChannels, nullptr, 0, numSamples, {});
}

void InputRecorder::skipVoiceInput (int numSamples) noexcept
{
    // Samples the processor threw away still took real time: the clocks move on by them.
    if (!active.load() || numSamples < 1)
        return;
    hostSampleCount.fetch_add ((std::uint64_t)numSamples);
    // Nothing enters the FIFO for these samples, so the tracker's own positions fall behind this
    // count; handleFrame makes up the difference through chunkEndInput.
    callbackSampleCount.fetch_add ((std::uint64_t)numSamples);
}

void InputRecorder::noteHostBeat (double beat) noexcept
{
    const auto count = hostSampleCount.load();
    lastHostBeat.store (beat);
    lastHostSample.store ((std::int64_t)count);
    // The mask wraps the index into the ring, which holds only while beatMapSize is a power of
    // two. When the ring is full, the oldest pair is overwritten.
    const auto index = hostBeatMapCount.load() & (beatMapSize - 1);
    hostBeatMapSample[index].store ((std::int64_t)count);
    hostBeatMapBeat[index].store (beat);
    // Raised after both halves of the pair are stored, so the count never covers an unfinished
    // entry.
    hostBeatMapCount.fetch_add (1);
}

void InputRecorder::audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs,
                                                      float* const* outputs, int numOutputs, int numSamples,
                                                      const juce::AudioIODeviceCallbackContext&)
{
    // Cleared before any early return, and because processPiece adds to the outputs rather than
    // overwriting them.
    for (int ch = 0; ch < numOutputs; ++ch)
        if (outputs != nullptr && outputs[ch] != nullptr)
            juce::FloatVectorOperations::clear (outputs[ch], juce::jmax (0, numSamples));

    const bool takeRuns = capturing.load() || recording.load();
    if (!takeRuns && !analysisRunning.load() && !active.load())
        return;

    // Must enclose all use of audioWriter: waitForAudioCallback relies on this flag before the
    // writer is deleted.
    inAudioCallback.store (true);
    if (takeRuns && !startLatched.load())
    {
        // Read once, on the first block the take sees, so the start beat belongs to the audio and
        // not to a later block.
        if (startBeatSource != nullptr)
            takeStartBeat = *startBeatSource;
        startLatched.store (true);
    }

    // A long block goes through in pieces of the scratch buffer's size, so nothing of it is lost.
    for (int offset = 0; offset < numSamples; offset += maxBlock)
        processPiece (inputs, numInputs, outputs, numOutputs, offset, juce::jmin (maxBlock, numSamples - offset));
    inAudioCallback.store (false);
}

int InputRecorder::fillFromTestTake (float* x, int n) noexcept
{
    const int index = activeFileBuffer.load();
    const auto& buffer = fileBuffers[(size_t)index];
    const std::int64_t length = fileBufferLengths[(size_t)index].load();
    const std::int64_t position = filePosition.load();
    if (!filePlaying.load() || length < 1 || buffer.getNumChannels() < 1 || position >= length || position < 0)
    {
        filePlaying.store (false);
        return 0;
    }
    // Near the end fewer than n samples are copied and the rest stays silent, since the caller
    // cleared x: length 1000, position 900 and n 256 give k = 100.
    const int k = (int)std::min<std::int64_t> (length - position, n);
    juce::FloatVectorOperations::copy (x, buffer.getReadPointer (0) + position, k);
    std::int64_t next = position + k;
    if (fileLoopOn.load())
    {
        // The loop is forced into the take and to at least one sample. The jump back is made
        // between pieces: with s = 1000, e = 5000, position 4900 and n 512 the piece plays on to
        // 5412, then the next starts at 1000.
        const std::int64_t s = juce::jlimit<std::int64_t> (0, length - 1, fileLoopStart.load());
        const std::int64_t loopEnd = fileLoopEnd.load();
        const std::int64_t e = loopEnd >= s + 1 ? std::min (length, loopEnd) : s + 1;
        if (next >= e)
            next = s;
    }
    filePosition.store (next);
    // With the loop on, next was already set back to at most length - 1, so only an unlooped take
    // ends here.
    if (next >= length)
    {
        filePlaying.store (false);
        previewEnded.store (true);
    }
    return k;
}

void InputRecorder::processPiece (const float* const* inputs, int numInputs, float* const* outputs,
                                  int numOutputs, int offset, int n) noexcept
{
    if (n < 1 || scratch.getNumSamples() < n)
        return;
    const double rate = sampleRate.load() > 0.0 ? sampleRate.load() : 48000.0;
    float* x = scratch.getWritePointer (0);
    juce::FloatVectorOperations::clear (x, n);

    // 1. Source: the test take or the mean of the live channels.
    const bool fromFile = fileInputOn.load();
    int played = 0;
    if (fromFile)
        played = fillFromTestTake (x, n);
    else if (inputs != nullptr)
    {
        int added = 0;
        for (int ch = 0; ch < numInputs; ++ch)
            if (inputs[ch] != nullptr)
            {
                juce::FloatVectorOperations::add (x, inputs[ch] + offset, n);
                ++added;
            }
        // Null channels are not counted, so one live channel keeps its full level, while 0.5 and
        // 0.3 on two channels give 0.4.
        if (added > 1)
            juce::FloatVectorOperations::multiply (x, 1.0f / (float)added, n);
    }

    // 2. Manual gain.
    const float gainDb = inputGainDb.load();
    // Automatic gain replaces the manual gain instead of adding to it. Manual values within 0.01
    // dB of zero are skipped, and -100 dB or less mutes.
    const bool autoOn = autoGainOn.load();
    if (!autoOn && std::abs (gainDb) > 0.01f)
        juce::FloatVectorOperations::multiply (x, gainDb <= -100.0f ? 0.0f : std::pow (10.0f, gainDb / 20.0f), n);

    // 3. Filters.
    const float lp = lowPassHz.load();
    if (lp >= 1000.0f)
    {
        // Coefficients are recomputed only when the cutoff moves by more than 5 Hz. Below 1000 Hz
        // the filter is off and lowPassUsed becomes -1, which forces a recomputation when it
        // returns.
        if (std::abs (lp - lowPassUsed) > 5.0f)
        {
            lowPass.setLowPass (std::min ((double)lp, 0.45 * rate), rate);
            // Stores the requested cutoff, not the one limited to 0.45 of the rate; otherwise a
            // limited cutoff would differ from lp and be recomputed for every piece.
            lowPassUsed = lp;
        }
        for (int i = 0; i < n; ++i)
            x[i] = lowPass.process (x[i]);
    }
    else
        lowPassUsed = -1.0f;
    const float hp = highPassHz.load();
    if (hp >= 30.0f)
    {
        if (std::abs (hp - highPassUsed) > 0.5f)
        {
            highPass.setHighPass (hp, rate);
            highPassUsed = hp;
        }
        for (int i = 0; i < n; ++i)
            x[i] = highPass.process (x[i]);
    }
    else
        highPassUsed = -1.0f;

    // 4. Automatic gain toward a peak of 0.89, fast while far off, slow near.
    if (autoOn)
    {
        const auto range = juce::FloatVectorOperations::findMinAndMax (x, n);
        const float p = std::max (range.getEnd(), -range.getStart());
        // Pieces peaking at 0.004 or less leave the envelope as it is, so the gain does not climb
        // during pauses.
        if (p > 0.004f)
            slowEnvelope = std::max (slowEnvelope * (float)std::exp (-0.0288 * n / rate), p);
        if (slowEnvelope > 0.001f)
        {
            // A held peak of 0.1 asks for a gain of 8.9. The floor of 0.0045 limits the target to
            // about 198.
            const float target = 0.89f / std::max (slowEnvelope, 0.0045f);
            const float ratio = target > autoGain ? target / autoGain : autoGain / target;
            // The speed acts in dB per second: at 14, one second gives exp (14 * 0.11513) = 5.01,
            // which is 14 dB. Scaling by n / rate makes it independent of the block size.
            const double speed = ratio > 2.0f ? 14.0 : 4.0;
            const float f = (float)std::exp (speed * 0.11513 * n / rate);
            // Clamped to the target on both sides, so a step never overshoots it and the gain
            // cannot oscillate around it.
            autoGain = target > autoGain ? std::min (autoGain * f, target) : std::max (autoGain / f, target);
            autoGain = juce::jlimit (0.05f, 200.0f, autoGain);
        }
        juce::FloatVectorOperations::multiply (x, autoGain, n);
        autoGainDb.store (autoGain > 0.0f ? std::max (20.0f * std::log10 (autoGain), -100.0f) : -100.0f);
    }
    else
    {
        // The next switch to automatic gain therefore starts from unity.
        autoGain = 1.0f;
        autoGainDb.store (0.0f);
    }

    // 5. Envelope (instant attack, 60 ms release) and the dynamics curve.
    const float release = (float)(1.0 - std::exp (-1.0 / (0.06 * rate)));
    // Read once, so a whole piece uses one curve even if setDynamicsCurve hands over another
    // meanwhile.
    const auto curveIndex = (size_t)(activeCurve.load() & 1u);
    const bool dynamics = dynamicsOn.load() && !curveIsIdentity[curveIndex];
    const auto& curve = dynamicsCurves[curveIndex];
    float env = envelope;
    for (int i = 0; i < n; ++i)
    {
        const float a = std::abs (x[i]);
        // The envelope follows the signal before the dynamics gain, and runs with dynamics off too
        // because its level is published below.
        env = a > env ? a : env + (a - env) * release;
        if (dynamics)
            x[i] *= voicechain::dynamicsGain (curve, env);
    }
    envelope = env;
    envelopeLevel.store (env);

    // 6. History (always) and the peak hold.
    int hw = historyWrite.load();
    float blockPeak = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        historyRing[(size_t)hw] = x[i];
        hw = hw + 1 == historySize ? 0 : hw + 1;
        blockPeak = std::max (blockPeak, std::abs (x[i]));
    }
    historyWrite.store (hw);
    // The held peak falls to about 37 % in 0.3 s unless a louder piece replaces it.
    inputPeak.store (std::max (inputPeak.load() * (float)std::exp (-n / (0.3 * rate)), blockPeak));

    if (latencyArmed.load() && blockPeak > latencyThreshold.load())
    {
        // The stamp is stored before the probe is disarmed, so whoever sees it disarmed by this
        // block finds the time in place. Only the first loud piece is stamped.
        latencyStamp.store (juce::Time::getHighResolutionTicks());
        latencyArmed.store (false);
    }

    // A test take that is switched on but not playing is paused: the analysis sees nothing. The
    // block in which the take reaches its end still counts as played, so its last samples are
    // analysed and recorded too.
    const bool paused = fromFile && played == 0;
    // Kept in step with the FIFO: the analysis thread derives input positions from this count, so
    // samples it will not see because of a pause must not be counted.
    if (!paused)
        callbackSampleCount.fetch_add ((std::uint64_t)n);

    // 7. Outputs: the take or, when monitoring, the microphone.
    if (outputs != nullptr && ((fromFile && played > 0 && !fileOutputMuted.load()) || (!fromFile && monitorOn.load())))
        for (int ch = 0; ch < numOutputs; ++ch)
            if (outputs[ch] != nullptr)
                juce::FloatVectorOperations::addWithMultiply (outputs[ch] + offset, x, 0.85f, n);

    if (!paused)
    {
        int rw = recentWrite.load();
        for (int i = 0; i < n; ++i)
            recentRing[(size_t)((rw + i) & (recentSize - 1))] = x[i];
        recentWrite.store ((rw + n) & (recentSize - 1));

        if (analysisOn.load())
        {
            int s1, n1, s2, n2;
            analysisFifo.prepareToWrite (n, s1, n1, s2, n2);
            float* fifo = analysisBuffer.getWritePointer (0);
            if (n1 > 0)
                juce::FloatVectorOperations::copy (fifo + s1, x, n1);
            if (n2 > 0)
                juce::FloatVectorOperations::copy (fifo + s2, x + n1, n2);
            analysisFifo.finishedWrite (n1 + n2);
            // When the FIFO is short of room the piece's tail is lost: n = 512 with room for 300
            // drops 212. droppedSamples restarts with each analysis and corrects the take's frame
            // positions; droppedTotal is not reset there.
            if (const int lost = n - (n1 + n2); lost > 0)
            {
                droppedTotal.fetch_add ((std::uint64_t)lost);
                droppedSamples.fetch_add ((std::uint64_t)lost);
            }
        }
    }

    // 8. The take's file.
    if (capturing.load() || recording.load())
        if (auto* writer = audioWriter.load())
        {
            const float* mono[1] = {x};
            // Only samples the writer accepts count towards the take's length.
            if (writer->write (mono, n))
                samplesWritten.fetch_add ((std::uint64_t)n);
        }
}

//==================================================================================================
void InputRecorder::AnalysisThread::run()
{
    auto& r = owner;
    std::array<float, analysisChunk> chunk{};
    std::uint64_t totalRead = 0;
    PitchTracker::Frame frame;
    while (!threadShouldExit())
    {
        int available = r.analysisFifo.getNumReady();
        if (available == 0)
        {
            wait (2);
            continue;
        }
        while (available > 0 && !threadShouldExit())
        {
            int s1, n1, s2, n2;
            // Capped at analysisChunk, the size of the local array. The FIFO may return the
            // samples in two parts when they wrap around its end.
            r.analysisFifo.prepareToRead (std::min (available, analysisChunk), s1, n1, s2, n2);
            const float* fifo = r.analysisBuffer.getReadPointer (0);
            if (n1 > 0)
                std::copy (fifo + s1, fifo + s1 + n1, chunk.begin());
            if (n2 > 0)
                std::copy (fifo + s2, fifo + s2 + n2, chunk.begin() + n1);
            const int got = n1 + n2;
            // Frees the room only after the copy, so the callback cannot overwrite samples still
            // being read.
            r.analysisFifo.finishedRead (got);
            totalRead += (std::uint64_t)got;
            available -= got;
            // The input-sample index of the chunk's end: what the callback produced, less what
            // still waits in the FIFO.
            const std::uint64_t produced = r.callbackSampleCount.load();
            const std::uint64_t waiting = (std::uint64_t)r.analysisFifo.getNumReady();
            // With 10000 samples produced and 480 waiting, the chunk ends at input sample 9520.
            // The guard keeps the unsigned difference from wrapping below zero.
            const std::uint64_t chunkEnd = produced > waiting ? produced - waiting : 0;
            r.tracker.shortWindowOn.store (r.shortWindowOn.load (std::memory_order_relaxed), std::memory_order_relaxed);
            for (int i = 0; i < got; ++i)
                if (r.tracker.pushSample (chunk[(size_t)i]))
                    r.handleFrame (r.tracker.analyseFrame (frame), totalRead, chunkEnd);
        }
    }
}

void InputRecorder::handleFrame (PitchTracker::Frame& f, std::uint64_t totalRead, std::uint64_t chunkEndInput)
{
    // Median of the last three confident pitches smooths single-frame octave slips.
    if (f.midiNote > 0.0f && f.confidence > 0.2f)
    {
        noteMedian[(size_t)(noteMedianCount % 3)] = f.midiNote;
        ++noteMedianCount;
        // The first two confident frames pass unchanged. From the third, 60.1, 72.1, 60.2 yields
        // 60.2; an unvoiced or unsure frame starts the count over, so notes on either side of a
        // gap are not mixed.
        if (noteMedianCount >= 3)
        {
            auto sorted = noteMedian;
            std::sort (sorted.begin(), sorted.end());
            f.midiNote = sorted[1];
        }
    }
    else
        noteMedianCount = 0;

    // Raised before capturing is read. endTakeCapture clears capturing and then waits on this
    // flag, so either it sees this append or this append sees capturing off.
    takeAppending.store (true);
    if (capturing.load() && takeFrames.size() < std::min (takeFrames.capacity(), (size_t)maxTakeFrames))
    {
        // Within the reserved room, so the append never moves frames a reader may read.
        takeFrames.push_back (f);
        // The tracker counts only the samples it received; adding the dropped ones puts the frame
        // back on the take's real time line.
        takeFrames.back().samplePosition += (std::int64_t)droppedSamples.load();
        // Published after the frame is complete, so a reader that acquires the count may read that
        // many frames.
        takeFrameCount.store (takeFrames.size(), std::memory_order_release);
    }
    takeAppending.store (false);

    latestMidiNote.store (f.midiNote);
    latestConfidence.store (f.confidence);
    latestRms.store (f.rms);
    latestFrameEnd.store (f.samplePosition + PitchTracker::windowSize);
    // Moves the window's end from the tracker's count to the input's: end 9000, totalRead 9200 and
    // chunkEndInput 12000 give 11800, again 200 samples before the chunk's end.
    latestFrameInputSample.store (f.samplePosition + PitchTracker::windowSize - (std::int64_t)totalRead
                                  + (std::int64_t)chunkEndInput);
    frameCounter.fetch_add (1);

    // Raised before callbackPaused is tested, so setFrameCallback either sees the call running or
    // has it skipped.
    inFrameCallback.store (true);
    if (!callbackPaused.load() && frameCallback)
        frameCallback (f);
    inFrameCallback.store (false);
}

void InputRecorder::setFrameCallback (FrameCallback callback)
{
    // Frames arriving while paused skip the callback and are not made up. Never call this from
    // inside the frame callback: it would wait for itself forever.
    callbackPaused.store (true);
    // No time-out: replacing a function that is running would destroy it under the call.
    while (inFrameCallback.load())
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    auto old = std::exchange (frameCallback, std::move (callback));
    callbackPaused.store (false);
    // The old function (and what it captured) goes here, outside the hand-over.
}

// After this returns, no append is under way and none starts until capturing is set again, so the
// frames can be read or cleared.
void InputRecorder::endTakeCapture() noexcept
{
    capturing.store (false);
    while (takeAppending.load())
        std::this_thread::yield();
}

void InputRecorder::beginTakeCapture (double startBeat)
{
    // The last take's appends are over before its frames are cleared.
    endTakeCapture();
    takeFrames.clear();
    // handleFrame never appends beyond the capacity, so the room must exist before capturing is
    // set. clear keeps the capacity, so a later take normally allocates nothing.
    takeFrames.reserve ((size_t)maxTakeFrames);
    takeFrameCount.store (0);
    takeStartBeat = startBeat;
    takeStartSample = (std::int64_t)hostSampleCount.load();
    capturing.store (true);
}

//==================================================================================================
void InputRecorder::copyInputHistory (float* destination) const noexcept
{
    if (destination == nullptr)
        return;
    const int end = historyWrite.load();
    // Yields the newest historyCopySize samples, oldest first. A single wrap is enough only while
    // historyCopySize does not exceed historySize.
    int start = end - historyCopySize;
    if (start < 0)
        start += historySize;
    for (int i = 0; i < historyCopySize; ++i)
        destination[i] = historyRing[(size_t)((start + i) % historySize)];
}

void InputRecorder::readRecentVoiceSamples (float* destination, int count) const noexcept
{
    if (destination == nullptr || count < 1)
        return;
    // More samples than the ring holds cannot be served, so the whole destination is zeroed rather
    // than partly filled.
    if (recentRing.empty() || count > (int)recentRing.size())
    {
        std::fill (destination, destination + count, 0.0f);
        return;
    }
    const int end = recentWrite.load();
    // Adding recentSize keeps the index from going negative: with end 10 and count 100 the first
    // sample comes from recentSize - 90.
    for (int i = 0; i < count; ++i)
        destination[i] = recentRing[(size_t)((end - count + i + recentSize) & (recentSize - 1))];
}

void InputRecorder::setDynamicsCurve (const float* points, int count) noexcept
{
    const auto inactive = 1u - (activeCurve.load() & 1u);
    // Works on the curve the callback is not using; fewer than two points leave the active curve
    // in force.
    if (voicechain::resampleCurve (points, count, dynamicsCurves[inactive]))
    {
        // Set before the switch, since processPiece skips the dynamics on this flag. The points 0
        // and 1 resample to exactly the identity.
        curveIsIdentity[inactive] = dynamicsCurves[inactive] == voicechain::identityCurve();
        activeCurve.store (inactive);
    }
}

void InputRecorder::armLatencyProbe() noexcept
{
    // The trigger level sits at 2.5 times the present peak so background sound does not set it
    // off: a peak of 0.1 gives 0.25, 0.01 is raised to 0.06 and 0.3 is held at 0.4.
    latencyThreshold.store (juce::jlimit (0.06f, 0.4f, inputPeak.load() * 2.5f));
    latencyStamp.store (0);
    // Armed last, so clearing the old stamp cannot wipe out a new one.
    latencyArmed.store (true);
}

void InputRecorder::setVoiceAnalysisWindowMs (float milliseconds) noexcept
{
    // The milliseconds are kept because the window in samples depends on the rate;
    // applyTrackerSettings converts them again for its target.
    levelWindowMs.store (milliseconds);
    const double rate = sampleRate.load() > 0.0 ? sampleRate.load() : 48000.0;
    // At 48000 Hz, 20 ms become 960 samples, while 25 ms (1200) are limited to 1024.
    tracker.levelWindow.store ((int)juce::jlimit (16.0, 1024.0, milliseconds * rate / 1000.0));
}

void InputRecorder::applyTrackerSettings (PitchTracker& target) const noexcept
{
    // Copies the recorder's settings into any tracker given, so it analyses with the same ranges,
    // thresholds and vowel templates.
    target.f1LowHz.store (f1LowHz.load());
    target.f1HighHz.store (f1HighHz.load());
    target.f2LowHz.store (f2LowHz.load());
    target.f2HighHz.store (f2HighHz.load());
    target.f2PriorLowHz.store (f2PriorLowHz.load());
    target.f2PriorHighHz.store (f2PriorHighHz.load());
    target.brightnessLow.store (brightnessLow.load());
    target.brightnessHigh.store (brightnessHigh.load());
    target.templateWeight.store (templateWeight.load());
    target.clipThreshold.store (clipThreshold.load());
    target.shortWindowOn.store (shortWindowOn.load());
    const double rate = sampleRate.load() > 0.0 ? sampleRate.load() : 48000.0;
    target.levelWindow.store ((int)juce::jlimit (16.0, 1024.0, levelWindowMs.load() * rate / 1000.0));
    // An empty set switches the templates off (a profile without taught shapes).
    target.publishTemplateSet (vowelTemplates);
}

juce::String InputRecorder::voiceBusLetter (int busIndex)
{
    return juce::String::charToString ((juce::juce_wchar)quillotone::voiceBusLetter (busIndex));
}
