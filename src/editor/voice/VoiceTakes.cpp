/*
 * Runs voice takes from start to printed notes, between the recorder that supplies pitch frames,
 * the voice engine and the piano roll. In the standalone program updateVoiceCaptureState starts
 * and stops a recording to a file; in a plug-in stepPluginVoiceTake opens and closes a capture
 * along with the transport. Both reset the take's clock and segmenter through beginLiveTakeTiming
 * before frames are captured, and both end with a flushing segmentLiveTake, which places and
 * prints the segments. The frame callback runs on the analysis thread, so it is removed before the
 * engine restarts or its held note is ended.
 */
#include "editor/voice/VoiceTakes.h"

#include "settings/AppSettings.h"

#include "pianoroll/PianoRollEditor.h"
#include "processor/QuillotoneAudioProcessor.h"

#include <algorithm>

namespace quillotone
{
VoiceTakes::VoiceTakes (QuillotoneAudioProcessor& p, PianoRollEditor& r, std::unique_ptr<VoiceTakeRecorder> rec, Hooks h)
    : processor (p), roll (r), recorder (std::move (rec)), hooks (std::move (h))
{
}

VoiceTakes::~VoiceTakes()
{
    *alive = false;
    // Nothing of this object may run on the analysis thread once it is gone.
    if (recorder->isTakeRecording())
        stopAudioTake();
    // This has to come last: stopAudioTake can switch the live voice on again through finishTake.
    // Once the call returns, the old callback no longer runs, and the members it points to can go.
    recorder->setFrameCallback ({});
}

double VoiceTakes::tempo() const
{
    const double bpm = processor.getTempoBpm();
    // A tempo of 0 or less would put all frames of a take on one beat or run them backwards, so
    // 120 stands in.
    return bpm > 0.0 ? bpm : 120.0;
}

juce::File VoiceTakes::newTakeFile() const
{
    const auto docs = hooks.documentsFolder ? hooks.documentsFolder() : juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    return takeFileFor (docs, hooks.now ? hooks.now() : juce::Time::getCurrentTime());
}

void VoiceTakes::installFrameCallback()
{
    // The callback captures these pointers and not this object; they stay valid until the
    // destructor removes the callback.
    auto* rec = recorder.get();
    auto& engine = processor.getVoiceEngine();
    auto* run = &calibration;
    auto* readings = &setupReadings;
    // The analysis thread's part: the frame's input position by exchange, the engine and the
    // guided setup's readings, then a calibration run that is measuring.
    rec->setFrameCallback ([rec, &engine, run, readings] (const PitchTracker::Frame& frame) {
        // The position goes in before processFrame, so the engine already holds it when it handles
        // the frame.
        engine.clockSample.exchange (rec->runningInputSample());
        engine.processFrame (frame);
        readings->publish (frame);
        if (run->isRunning())
            run->accumulateCalibrationFrame (frame, rec->sampleRate());
    });
}

void VoiceTakes::showStatusToast (const juce::String& title, const juce::String& subtitle)
{
    if (hooks.showToast)
        hooks.showToast (title, subtitle);
}

bool VoiceTakes::takeCapturedProfile()
{
    if (!calibration.profileReady.load() || profileKeeper == nullptr)
        return false;
    // The frame side wrote the profile before it raised profileReady and no longer touches it.
    // It is a new calibration, under no saved name (a name would let the saved file of that name
    // win at the next start).
    profileKeeper->getCurrent() = calibration.profile;
    calibration.cancel();
    profileKeeper->applyVoiceProfile();
    profileKeeper->saveCurrentVoiceProfile();
    return true;
}

void VoiceTakes::beginEngineAnalysis (double rate)
{
    recorder->setHop (128);
    // The old callback is removed before the engine is set up again, so no frame reaches the
    // engine halfway through. The new one goes in when the engine is ready. Recorder and engine
    // must be given the same hop.
    recorder->setFrameCallback ({});
    processor.getVoiceEngine().beginVoiceFrameAnalysis (rate, 128, (double)processor.getEffectivePitchBendRange(),
                                                        [&p = processor] (const juce::MidiMessage& m) { p.pushTimedUiMidi (m); });
    installFrameCallback();
}

//==================================================================================================
void VoiceTakes::updateVoiceCaptureState()
{
    if (!isPlugin())
    {
        const bool armed = hooks.transportArmed != nullptr && hooks.transportArmed();
        const bool recordingFile = recorder->isTakeRecording();
        // A start needs all the switches on and no recording; a stop needs a recording and one
        // switch off. The two exclude each other, and a steady state does nothing, so this can be
        // called as often as wanted.
        const bool start = voiceInputOn && micListening && armed && !recordingFile;
        const bool stop = recordingFile && !(armed && micListening && voiceInputOn);
        if (start || stop)
        {
            // Written before the take begins, so the engine's flag is up for its first frames. On
            // a stop recordingFile is true, which clears the wish.
            takeCaptureWanted = armed && !recordingFile && !options.previewPlayback;
            writeTriggerCaptureFlag();
        }
        if (start)
            startAudioTake();
        else if (stop)
            stopAudioTake();
    }
    updateLiveState();
}

void VoiceTakes::setTeachingCapture (bool on)
{
    teachingCaptureWanted = on;
    writeTriggerCaptureFlag();
}

void VoiceTakes::writeTriggerCaptureFlag()
{
    // The one writer of the engine's capture flag: armed while a take or the trigger teaching asks,
    // so neither switches the other's capture off.
    processor.getVoiceEngine().triggerCaptureArmed.store (takeCaptureWanted || teachingCaptureWanted);
}

void VoiceTakes::beginLiveTakeTiming()
{
    // This also clears startBeat, so callers set the take's start after this call.
    clock = {};
    clock.takeTempo = tempo();
    segmenter = {};
    notesPlaced = 0;
    firstPiecePrinted = false;
    bool on = false;
    double start = 0.0, end = -1.0, wrapStart = 0.0, wrapEnd = 0.0;
    if (hooks.loopRange)
        hooks.loopRange (on, start, end, wrapStart, wrapEnd);
    if (on && end > start)
    {
        clock.loopOn = true;
        clock.loopStart = start;
        clock.loopEnd = end;
    }
    else if (wrapEnd > 0.0)
    {
        // Used when the loop is off or empty. The start counts if it lies at least one beat before
        // the end: a range from 4 to 8 loops as it is, while 7.5 to 8 loops from 0 to 8.
        const double s = std::max (0.0, wrapStart);
        clock.loopOn = true;
        clock.loopStart = (wrapEnd - 1.0 >= s) ? s : 0.0;
        clock.loopEnd = wrapEnd;
    }
}

void VoiceTakes::startAudioTake()
{
    if (!recorder->hasDeviceManager())
        return;
    const auto file = newTakeFile();
    recorder->setHop (128);
    if (voiceNotesOn)
    {
        const double rate = recorder->deviceSampleRate() > 0.0 ? recorder->deviceSampleRate() : 44100.0;
        beginEngineAnalysis (rate);
    }
    else
        recorder->setFrameCallback ({});
    beginLiveTakeTiming();
    takeStartBeat = hooks.playheadBeat ? hooks.playheadBeat() : 0.0;
    clock.startBeat = takeStartBeat;
    if (!recorder->startRecording (file, &takeStartBeat))
    {
        // While the transport stays armed, the next updateVoiceCaptureState would try again and
        // raise the same error, so a failed start disarms it.
        if (hooks.clearRecordArmed)
            hooks.clearRecordArmed();
        if (hooks.showToast)
            hooks.showToast ("Audio record failed: " + recorder->lastError(), "Enable an input in File > Audio Settings...");
        if (hooks.showAudioSettingsWindow)
            hooks.showAudioSettingsWindow();
        return;
    }
    // The loaded file starts once the recording runs, so a failed start never sets it playing.
    if (recorder->loadedFileSamples() > 0)
        recorder->setLoadedFileTake (true);
    recorder->zeroDroppedSamples();
    roll.resetVoiceTrace (hooks.traceLaneMode ? hooks.traceLaneMode() : -1);
}

double VoiceTakes::sampleToTakeBeat (std::int64_t position) const
{
    // Works on a copy: fillClock overwrites the start and host fields, while the take's own tempo
    // and loop come from the member.
    auto c = clock;
    recorder->fillClock (c);
    return quillotone::sampleToTakeBeat (c, position);
}

double VoiceTakes::wrapTakeBeat (double beat) const
{
    return quillotone::wrapTakeBeat (clock, beat);
}

void VoiceTakes::segmentLiveTake (bool flush)
{
    // The negated comparison turns away a rate that is not a number as well as 0, since beats are
    // worked out from it.
    if (!voiceNotesOn || !options.printLiveOn || !(recorder->sampleRate() > 0.0))
        return;
    const auto& engine = processor.getVoiceEngine();
    // The gates are read on each pass, so moving them during a take affects the segments still to
    // be cut.
    const auto ended = segmenter.advance (recorder->frames(), recorder->frameCount(), engine.gateOn.load(),
                                          engine.gateOff.load(), flush);
    for (const auto& [first, last] : ended)
    {
        // advance has closed the segment already; placing reopens it for the span it gives.
        placeLiveSegment (first, last);
    }
}

void VoiceTakes::placeLiveSegment (std::uint64_t first, std::uint64_t last)
{
    const auto& frames = recorder->frames();
    // The count can exceed what the span holds, so the smaller of the two is the limit. Both first
    // and last are included in the segment.
    const auto available = std::min<std::uint64_t> (recorder->frameCount(), frames.size());
    if (last < first || last >= available)
        return;
    const auto& engine = processor.getVoiceEngine();
    const bool fixedPitch = engine.fixedPitchMode.load();
    if (!fixedPitch)
    {
        // A sung start: the first clear, pitched frame among the leading ones.
        const auto limit = std::min<std::uint64_t> (24, (last - first + 1) / 2);
        for (std::uint64_t k = 0; k < limit; ++k)
        {
            const auto& f = frames[(size_t)(first + k)];
            if (f.confidence > engine.clarityThreshold.load() && f.midiNote > 20.0f)
            {
                first += k;
                break;
            }
        }
    }
    // One reading of the host clock serves the whole segment, so its frames are measured against
    // the same reference.
    auto c = clock;
    recorder->fillClock (c);
    std::vector<VoiceFrameIn> segment;
    segment.reserve ((size_t)(last - first + 1));
    for (auto i = first; i <= last; ++i)
    {
        const auto& f = frames[(size_t)i];
        segment.push_back (toVoiceFrameIn (f, quillotone::wrapTakeBeat (c, quillotone::sampleToTakeBeat (c, f.samplePosition))));
    }
    if (fixedPitch)
        applyFixedPitch (segment, frames, first);
    // Wrapped beats jump back at the loop's end. The segment is cut there, so a note sung across
    // the end is printed as separate pieces.
    auto pieces = splitAtLoopWraps (segment, clock.loopOn, clock.loopEnd);
    for (size_t i = 0; i + 1 < pieces.size(); ++i)
        if (pieces[i].size() >= 2)
            printLiveSegment (pieces[i]);
    if (!pieces.empty())
        printLiveSegment (pieces.back());
    roll.repaint();
}

TakePrintSettings VoiceTakes::printSettings (bool forLiveTake) const
{
    const auto& e = processor.getVoiceEngine();
    TakePrintSettings s;
    s.gateOn = e.gateOn.load();
    s.gateOff = e.gateOff.load();
    s.autoTuneAmount = e.autoTuneAmount.load();
    s.retuneMs = e.retuneMs.load();
    s.flatNotes = options.flatNotes || (forLiveTake && e.triggerMode.load() == 3);
    // An octave shift of -1 with a semitone shift of 3 gives -9.
    s.transpose = 12 * e.octaveShift.load() + e.semitoneShift.load();
    s.velLookaheadMs = e.velLookaheadMs.load();
    s.scaleMask = e.tuneScaleMask.load();
    s.scaleRoot = e.scaleRoot.load();
    s.pressureRoute = getVoiceRouteReaderForCc (-1);
    s.slideRoute = getVoiceRouteReaderForCc (74);
    s.panRoute = getVoiceRouteReaderForCc (10);
    // A live take passes 1 for its first printed piece and 0 for the later ones, where other
    // prints pass a floor of -34.
    s.loudFloorDb = forLiveTake ? (firstPiecePrinted ? 0.0f : 1.0f) : -34.0f;
    s.loudCeilDb = -8.0f;
    // Plain notes: the pitch re-notes instead of bending.
    s.roll.renoteOn = e.bendPolicy.load() == 1;
    s.roll.renoteCents = e.renoteCents.load();
    s.roll.renoteStepBeats = e.renoteStepBeats.load();
    s.roll.renoteSnapToScale = e.noteSnapKey.load() != 0;
    s.roll.renoteLegato = e.renoteLegato.load() != 0;
    s.polishPass = AppSettings::instance().voicePolishPass;
    return s;
}

void VoiceTakes::printLiveSegment (const std::vector<VoiceFrameIn>& frames)
{
    // A piece this short leaves firstPiecePrinted alone, so the next one still counts as the
    // first.
    if (frames.size() < 2)
        return;
    // The settings are built before the flag below is raised, because printSettings reads it. The
    // sum in notesPlaced is what stopAudioTake reports.
    notesPlaced += roll.printTakeToNotes (frames, printSettings (true));
    firstPiecePrinted = true;
}

std::vector<VoiceFrameIn> VoiceTakes::takeFramesAtBeats (double startBeat) const
{
    std::vector<VoiceFrameIn> out;
    const auto& frames = recorder->frames();
    const auto count = std::min<std::uint64_t> (recorder->frameCount(), frames.size());
    // The recorder's rate must be above 0 here; stopAudioTake checks that before it calls. At 120
    // BPM and 48000 Hz, sample 48000 lies 2 beats into the take, so a start at beat 4 gives beat
    // 6, which is then wrapped into the loop.
    const double bps = clock.takeTempo / 60.0 / recorder->sampleRate();
    out.reserve ((size_t)count);
    for (std::uint64_t i = 0; i < count; ++i)
        out.push_back (toVoiceFrameIn (frames[(size_t)i], wrapTakeBeat ((double)frames[(size_t)i].samplePosition * bps + startBeat)));
    return out;
}

void VoiceTakes::placeTriggerHits (double startBeat, int& placed)
{
    std::array<double, 256> beats{};
    std::array<std::int32_t, 256> notes{}, velocities{};
    const int hits = processor.getVoiceEngine().collectTriggerHits (beats.data(), notes.data(), velocities.data(),
                                                                      startBeat - 0.001);
    auto& sequence = roll.getSequence();
    for (int i = 0; i < hits; ++i)
    {
        // A hit has no sung length, so it gets a fixed 0.15 beats and an empty list of pitch
        // points.
        const int id = sequence.addNote (notes[(size_t)i], beats[(size_t)i], 0.15);
        sequence.setVelocity (id, velocities[(size_t)i]);
        sequence.setPitchPoints (id, {});
    }
    placed += std::max (0, hits);
}

// All ways out of stopAudioTake pass through here, so the live voice also returns when the take
// left no file.
void VoiceTakes::finishTake()
{
    roll.repaint();
    roll.wakeTimer();
    // Stopping the file took the device's analysis down with it; the live voice comes back.
    if (micInputOn && !isPlugin())
        setVoiceInputEnabled (true);
}

void VoiceTakes::stopAudioTake()
{
    if (recorder->loadedFileSamples() > 0)
        recorder->setLoadedFileTake (false);
    const auto dropped = recorder->droppedSamples();
    const auto result = recorder->stopRecording();
    // The callback goes first; a frame arriving after endHeldNote could otherwise start a note
    // that nothing ends.
    recorder->setFrameCallback ({});
    processor.getVoiceEngine().endHeldNote (1024);
    if (result.file == juce::File() || result.file.isDirectory())
    {
        finishTake();
        return;
    }
    lastTakeFile = result.file;
    int placed = 0;
    if (voiceNotesOn && options.printLiveOn)
    {
        // The flush prints the segment that was still open at the stop, so it must run before
        // notesPlaced is read.
        segmentLiveTake (true);
        placed = notesPlaced;
    }
    if (voiceNotesOn && recorder->frameCount() > 0 && recorder->sampleRate() > 0.0)
    {
        const auto frames = takeFramesAtBeats (result.startBeat);
        if (dropped > 0 && hooks.showToast)
            hooks.showToast (droppedAudioTitle (dropped, recorder->sampleRate()),
                             "The analysis thread could not keep up. Turn off live preview while recording, or raise the "
                             "audio buffer size.");
        if (options.triggerHits)
            placeTriggerHits (result.startBeat, placed);
        if (options.routeLanes)
            writeVoiceRouteLanes (frames);
        // With live printing off, placed holds trigger hits alone. The take ends here, without a
        // spectral layer.
        if (!options.printLiveOn)
        {
            if (hooks.showToast)
                hooks.showToast (placed < 1 ? juce::String ("Recorded without notes")
                                            : juce::String (placed) + " trigger hits placed",
                                 "The RECORD matrix in OUTPUT chooses what a take prints.");
            finishTake();
            return;
        }
    }
    // With voice notes off the recording itself is the result, so it gets its layer whatever the
    // scan option says.
    if ((!voiceNotesOn || options.scan) && hooks.addSpectralLayer)
        hooks.addSpectralLayer (result.file, clock.takeTempo, result.startBeat);
    if (hooks.showToast)
        hooks.showToast (takeStoppedTitle (placed, result.file.getFileName(), result.seconds),
                         "Analyzing spectrogram at beat " + juce::String (result.startBeat, 2) + "...");
    finishTake();
}

//==================================================================================================
void VoiceTakes::stepPluginVoiceTake()
{
    if (!isPlugin())
        return;
    const bool running = hooks.transportRunning != nullptr && hooks.transportRunning();
    const bool autoStart = voiceNotesOn && options.printLiveOn && micListening && running;
    const double position = hooks.playheadBeat ? hooks.playheadBeat() : 0.0;
    const auto now = hooks.millis ? hooks.millis() : juce::Time::getMillisecondCounter();
    auto close = [this] {
        // The flush comes before endTakeCapture, while the capture is still open, so the last
        // segment is printed too. With the microphone input on, the callback and the engine keep
        // running for the live voice.
        segmentLiveTake (true);
        recorder->endTakeCapture();
        if (!micInputOn)
        {
            recorder->setFrameCallback ({});
            processor.getVoiceEngine().endHeldNote (1024);
        }
    };
    if (!recorder->isCapturing())
    {
        if (!autoStart)
            return;
        // The standstill check below starts from here, so a new take is not measured against the
        // previous one's last movement.
        lastTakePosition = position;
        lastTakePositionMs = now;
        beginLiveTakeTiming();
        // With the microphone input on, the engine is already analysing; restarting it would cut
        // into the live voice.
        if (!micInputOn)
        {
            const double rate = recorder->deviceSampleRate() > 0.0 ? recorder->deviceSampleRate() : sampleRate();
            recorder->setInputRate (rate);
            beginEngineAnalysis (rate);
        }
        roll.resetVoiceTrace (hooks.traceLaneMode ? hooks.traceLaneMode() : -1);
        clock.startBeat = position;
        recorder->beginTakeCapture (position);
        return;
    }
    // Movement of the playhead renews the time stamp. If it stands at one beat from 5000 ms on,
    // the first step later than 7000 ms closes the take, even while the transport still reports
    // that it runs.
    if (std::abs (position - lastTakePosition) > 1.0e-6)
    {
        lastTakePosition = position;
        lastTakePositionMs = now;
    }
    else if (lastTakePositionMs != 0 && now - lastTakePositionMs > 2000)
    {
        if (hooks.showToast)
            hooks.showToast ("Voice take closed - transport stopped", "The take was still capturing after the transport stopped.");
        close();
        return;
    }
    // Beyond a stopped transport, switching off listening, voice notes or live printing also
    // closes a running take.
    if (!autoStart)
        close();
}
} // namespace quillotone
