// The audio block: one pass per host block that decides what plays, merges the MIDI sources, runs the
// play engine, renders the chosen instrument and hands the outgoing MIDI on. Nothing here waits,
// allocates or touches a file; everything it needs is sized in prepareToPlay or the constructor.

#include "processor/QuillotoneAudioProcessor.h"

#include "processor/midi/ChannelMessages.h"

#include "processor/diagnostics/DebugLog.h"

#include "model/ChopNotes.h"

#include <cmath>

namespace
{
    bool holdsNoteEvents (const juce::MidiBuffer& midi) noexcept
    {
        for (const auto meta : midi)
        {
            const int status = meta.numBytes > 0 ? (meta.data[0] & 0xF0) : 0;
            if (status == 0x80 || status == 0x90)
                return true;
        }
        return false;
    }

    void clearBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) noexcept
    {
        buffer.clear();
        midi.clear();
    }

    void addAllSoundAndNotesOff (juce::MidiBuffer& stream) noexcept
    {
        for (int ch = 1; ch <= 16; ++ch)
        {
            stream.addEvent (juce::MidiMessage::allSoundOff (ch), 0);
            stream.addEvent (juce::MidiMessage::allNotesOff (ch), 0);
        }
    }
} // namespace

void QuillotoneAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    runAudioBlock (buffer, midi, false);
}

void QuillotoneAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    runAudioBlock (buffer, midi, true);
}

void QuillotoneAudioProcessor::requestTestTone() noexcept
{
    blk.testToneRemaining.exchange ((int)(playHeadSampleRate * 0.2));
}

bool QuillotoneAudioProcessor::isPlaybackActive() const noexcept
{
    return audition.active.load() && (audition.source == 1 || audition.source == 2) && internal.playing.load();
}

bool QuillotoneAudioProcessor::setInternalAudioSuspended (bool suspend) noexcept
{
    // Remembered with the sketch: Bitwig Studio hosts that switched our audio off for their output.
    document.internalAudioOffForOutput.exchange (suspend && quillotone::isHostBitwig());
    if (suspend)
    {
        if (blk.internalAudioEnabled.exchange (false))
        {
            blk.internalAudioSuspendedByUs.store (true);
            return true;
        }
        return false;
    }
    if (blk.internalAudioSuspendedByUs.exchange (false))
    {
        blk.internalAudioEnabled.store (true);
        return true;
    }
    return false;
}

NoteSequence* QuillotoneAudioProcessor::chooseSequence() noexcept
{
    // The audition and the overlay publish into their own sequences; the live sketch otherwise.
    return &quillotone::choosePlayedSequence (audition.active.load(), auditionSequence, notePreview, previewSequence,
                                              playlistFlags, playlistSequence, liveSequence);
}

void QuillotoneAudioProcessor::prepareNotePlayback()
{
    // Any thread but the audio thread: the played list of the newest notes is built beside the one
    // the audio block plays and handed over whole; the block only swaps it in.
    auto* sequence = chooseSequence();
    const bool timed = blockStatistics.isEnabled();
    const double startMs = timed ? juce::Time::getMillisecondCounterHiRes() : 0.0;
    if (playedNotes.prepare (*sequence) && timed)
        blockStatistics.recordRebuild (juce::Time::getMillisecondCounterHiRes() - startMs);
    prepareTriggerPlayback();
}

void QuillotoneAudioProcessor::takePlayedNotes (NoteSequence& sequence, const NoteSequence::SnapshotGuard& snapshot)
{
    const auto* list = &playedNotes.acquire();
    if (list->sequence != &sequence || list->version != snapshot.version())
    {
        // Offline no deadline applies: the block brings the list up to date itself. In real time
        // the previous list plays on for a block or two while the message thread prepares.
        if (isNonRealtime() && snapshot)
        {
            const bool timed = blockStatistics.isEnabled();
            const double startMs = timed ? juce::Time::getMillisecondCounterHiRes() : 0.0;
            if (playedNotes.prepare (sequence, snapshot.get()) && timed)
                blockStatistics.recordRebuild (juce::Time::getMillisecondCounterHiRes() - startMs);
            list = &playedNotes.acquire();
        }
        else
            blk.notesNeedPreparing.store (true);
    }
    playedNotesCache = list->played();
}

void QuillotoneAudioProcessor::BlockTimer::timerCallback()
{
    // The played list follows every published edit; the audio block also asks when it finds one.
    owner.blk.notesNeedPreparing.store (false);
    owner.prepareNotePlayback();
    // Replaced sample data goes once the audio thread has left it, also when nothing else changes.
    owner.sampler.collectRetired();
    owner.drumKit.collectRetired (false);
    owner.runTriggerHousekeeping();
    // An open editor drains the recorded notes and the CC take itself (with the roll's defaults).
    if (!owner.isEditorDrainingRecording())
    {
        owner.drainRecordedNotesWithoutEditor();
        owner.commitRecordedEvents();
    }
    owner.reportLatency();
    owner.checkVoiceBusMismatch();
    // A slot that changed changes the latency; a generator that faulted is taken out here.
    if (owner.fxChain.version.load() != owner.fxChainVersionSeen)
        owner.updateFxChainLatency();
    owner.midiGenerator.collectFault();
}

//==================================================================================================
void QuillotoneAudioProcessor::runAudioBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                                              bool hostBypassed)
{
    juce::ScopedNoDenormals noDenormals;
    const IdleRenderGenerations idleGenerations (*this);
    blk.processedBlocks.fetch_add (1);
    ++blk.blockCounter;
    quillotone::BlockStatisticsScope statistics (blockStatistics, buffer, playHeadSampleRate, &internal.playing,
                                                 &hostPlaying);
    const int numSamples = buffer.getNumSamples();

    const double nowMs = juce::Time::getMillisecondCounterHiRes();
    blk.lastBlockMs.store (nowMs);
    if (holdsNoteEvents (midi))
        blk.lastNoteMs.store (nowMs);

    // MIDI input devices: what they played since the last block joins the host's MIDI below (in our
    // own buffer). The MIDI generator insert and the voice input join here once they exist.
    blk.deviceMidi.clear();
    blk.sentExpression.clear();
    const bool deviceInput = midiInputPorts.isInputEnabled();
    if (deviceInput)
        midiInputPorts.drainInto (blk.deviceMidi,
                                  [this] (const uint8_t* bytes, int size, float precise)
                                  {
                                      if (size >= 1 && size <= 3)
                                          blk.sentExpression.record (juce::MidiMessage (bytes, size, 0.0), precise);
                                  });

    // Voice input: while the recorder captures, the sidechain or the voice bus feeds it.
    voiceInput.feed (*this, buffer, voiceBusReader, playHeadSampleRate, voiceBuffer, processorLock);

    if (numSamples == 0)
    {
        midi.clear();
        return;
    }
    blk.lastCallbackMs.store (nowMs);

    // While the sketch renders offline the live output is silent and sends no MIDI; the block never
    // waits for the render.
    if (renderActive.load())
    {
        clearBlock (buffer, midi);
        return;
    }

    // Bypass: a host that bypasses us, or a suspended processor, stops the internal transport once.
    bool byHost = hostBypassed;
    bool bypassed = hostBypassed;
    if (!bypassed)
    {
        if (auto* bypassParam = getBypassParameter())
            bypassed = byHost = bypassParam->getValue() >= 0.5f;
        else
            bypassed = isSuspended();
    }
    blk.bypassed.store (bypassed);
    blk.hostBypassed.store (byHost);
    if (bypassed)
    {
        if (!blk.firstBypassed)
        {
            blk.firstBypassed = true;
            internal.playing.store (false);
            internal.stopRequest.store (true);
        }
        clearBlock (buffer, midi);
        return;
    }
    blk.firstBypassed = false;

    if (blk.switching.load())
    {
        clearBlock (buffer, midi);
        return;
    }

    // Never wait on the audio thread: a control that holds the lock gives a silent block.
    const juce::ScopedTryLock tryLock (processorLock);
    if (!tryLock.isLocked() || blk.switching.load())
    {
        clearBlock (buffer, midi);
        return;
    }

    // Pin the notes this block plays; the publisher frees nothing we hold.
    auto* sequence = chooseSequence();
    const auto snapshot = sequence->acquireNotesSnapshot();
    takePlayedNotes (*sequence, snapshot);
    if (snapshot)
        lastSnapshotVersion.store (snapshot.version());
    if (snapshot && sequence == &liveSequence)
        stateSwitch->notePlayedSnapshot (snapshot.get()->playingStateNotes.get(), blk.lastStateIndex > 0);

    takeRequestedInstrument (buffer);
    instrumentStream.clear();

    // The host's MIDI is worked on in our own reserved buffer, so merging the rings into it never
    // grows the host's storage.
    hostMidiWork.clear();
    if (!(deviceInput && midiInputPorts.getIgnoreHostMidi()))
        hostMidiWork.addEvents (midi, 0, -1, 0);
    hostMidiWork.addEvents (blk.deviceMidi, 0, -1, 0);
    // The MIDI generator rewrites the block's incoming MIDI before anything plays or records it.
    fxchain::processMidiGenerator (midiGenerator, hostMidiWork, getPlayHead(), numSamples);

    if (blk.panicRequest.exchange (false))
    {
        runPanicBranch (buffer, midi);
        return;
    }

    const auto host = quillotone::HostTransport::fromPlayHead (getPlayHead());
    blockLoop = transport.readTransportBlock(); // one read a block: the recorder splits at the same loop
    const auto& loop = blockLoop;
    auto planTransport = [&]
    {
        quillotone::BlockSettings settings;
        settings.sampleRate = playHeadSampleRate;
        settings.numSamples = numSamples;
        settings.storedTempo = tempoBpm.load();
        settings.storedTimeSignature = timeSignature.load();
        settings.loopStartBar = loopStartBar.load();
        settings.loopCount = loopCount.load();
        settings.playOffsetMs = playOffsetMs.load();
        settings.snapshotHasBoundNotes = snapshot && snapshot.get()->playingStateNotes != nullptr;

        lastPlan = blockTransport.process (host, loop, settings, internal, audition, trigger);

        if (host.hasPosition)
        {
            hostPosition.store (host.ppq);
            if (host.bpm.has_value())
                tempoBpm.store (*host.bpm);
            if (host.timeSignature != 0)
            {
                hostTimeSignature.store (host.timeSignature);
                if (followHostMeter.load (std::memory_order_relaxed))
                    timeSignature.store (host.timeSignature);
            }
        }
        hostPositionValid.store (host.hasPosition);
        hostPlaying.store (host.isPlaying && host.hasPosition);
        hostLooping.store (host.isPlaying && host.hasPosition && host.isLooping);
        playOffsetBeats.store (lastPlan.offsetBeats);
        if (lastPlan.resyncRequested)
            engineResyncRequest.store (true);

        internalPlayHead.tempo = lastPlan.tempo;
        internalPlayHead.position = lastPlan.position;
        internalPlayHead.playing = lastPlan.effectivePlaying ? 1 : 0;
    };

    if (internal.stopRequest.exchange (false))
    {
        if (runStopBranch (buffer, midi))
        {
            planTransport();
            blk.effectivePlaying.store (lastPlan.effectivePlaying);
            return;
        }
    }

    quillotone::traceHostMidi (hostMidiWork);

    const int mode = blk.playbackMode.load();
    const int outMode = outputMode.load();

    // Output switched off: nothing sounds and nothing leaves but a pending click note-off.
    if (!blk.outputEnabled.load())
    {
        uiMidi.discard();
        uiMidiAlt.discard();
        blk.interfaceRouter.clearHeld();
        blk.heldInput.clearAll();
        clearBlock (buffer, midi);
        lastOutgoing = &instrumentStream;
        if (metronome.hasPendingNoteOff())
        {
            metronome.deliverPendingNoteOff (instrumentStream, 0);
            renderAnyInstrument (buffer, instrumentStream);
            buffer.clear();
            if (blk.midiOutputEnabled.load() || isMidiEffect())
                hostMidiWriter.write (midi, instrumentStream);
            midiBridgeOut.enqueue (instrumentStream, blk.deviceMidi);
        }
        return;
    }

    // Host parameters: "Play Trigger" edges start and stop the internal transport.
    const float play = playTrigger->get();
    if (blk.lastPlayTrigger < 0.5f && play >= 0.5f)
    {
        internal.stopRequest.store (false);
        internal.position.store (0.0);
        internal.playing.store (true);
        trigger.startedState = 0;
    }
    else if (blk.lastPlayTrigger >= 0.5f && play < 0.5f)
    {
        internal.playing.store (false);
        internal.stopRequest.store (true);
    }
    blk.lastPlayTrigger = play;

    // "State" picks one of the eight stored sequence states.
    const int stateIndex = quillotone::stateStepForValue (stateSelect->get());
    if (stateIndex != blk.lastStateIndex)
    {
        blk.lastStateIndex = stateIndex;
        stateSwitch->requestState (stateIndex);
    }

    // The piano roll's perform mode plays as if it were played MIDI.
    liveInputMidi.drain ([this] (const auto& e) { hostMidiWork.addEvent (e.bytes, (int)e.size, 0); });

    // The voice panel's control key is learned from, and then held and toggled by, played notes.
    voiceControlKey.process (hostMidiWork);

    // A cue waiting for its note takes the first played note-on: the trigger input does that below.

    // Trigger playback: played keys launch cues; the cue and route snapshots stay pinned to the end.
    const auto triggerHold = runTriggerInput (host, numSamples);

    planTransport();
    voiceInput.noteTransport (voiceEngine, lastPlan.tempo, lastPlan.position, lastPlan.plays, lastPlan.effectivePlaying,
                              internal.position.load());


    // Bend ranges and engine settings, every block.
    const int memberRange = mpeBendRange.load();
    const double instrumentRange = juce::jlimit (1, 96, memberRange);
    const double singleRange = juce::jlimit (1, 96, monoBendRange.load());
    const bool singleChannel = outMode == 1;
    builtInSynth.setMemberBendRange (instrumentRange);
    sampler.setMemberBendRange (instrumentRange);
    sampler.setChannelOneBendRange (singleRange, singleChannel);
    soundFontPlayer.setMemberBendRange (instrumentRange);
    soundFontPlayer.setChannelOneBendRange (singleRange, singleChannel);
    drumKit.setMemberBendRange (instrumentRange);
    drumKit.setSingleChannelBendRange (singleRange, singleChannel);

    quillotone::PlayEngineSettings engineSettings;
    engineSettings.outputMode = outMode;
    engineSettings.memberBendRange = memberRange;
    engineSettings.managerBendRange = blk.managerBendRange.load();
    engineSettings.managerWheel = blk.managerWheel.load();
    engineSettings.monoBendRange = monoBendRange.load();
    engineSettings.resendRangesAfterStop = mode != 1;
    blk.engine.applySettings (engineSettings);
    blk.engine.setSoloCount (soloCount.load());
    if (engineResyncRequest.exchange (false))
        blk.engine.requestResync();
    if (engineFullResyncRequest.exchange (false))
        blk.engine.requestFullResync();

    // Trigger modulation and the list trigger playback plays; the multi-channel mapping after the engine.
    const auto playedList = runTriggerEngineInputs();
    blk.engine.renderBlock (
        instrumentStream, playedList,
        std::span<const quillotone::EngineStretch> (lastPlan.stretches, (size_t)lastPlan.numStretches), numSamples,
        lastPlan.plays);
    runMultiChannelMapping (playedList);

    blk.interfaceRouter.noteEngineExpression (instrumentStream);

    // CC lanes, while playing, over the same stretches as the engine.
    ccLaneSlotMask.clear();
    if (lastPlan.plays && sequence != &auditionSequence)
    {
        const quillotone::CCLanePlayback::Targets targets{&ccLaneSlotMask, &ccLaneParameterTarget};
        for (int i = 0; i < lastPlan.numStretches; ++i)
        {
            const auto& stretch = lastPlan.stretches[i];
            if (stretch.numSamples > 0)
                ccLanePlayback.renderLive (liveSequence, stretch.startBeat, stretch.endBeat - stretch.startBeat,
                                           stretch.numSamples, instrumentStream, targets, stretch.firstSample);
        }
    }

    // Interface MIDI.
    const bool hostedReady = synthHost.isReady();
    const uint8_t kind = blk.instrument.inUse;
    const bool builtInInUse = kind >= quillotone::instrumentKindSynth && kind <= quillotone::instrumentKindDrumKit;
    const bool internalAudio = blk.internalAudioEnabled.load() && !isMidiEffect();
    const bool ownSounds = internalAudio && (hostedReady || builtInInUse);
    const int routingMode = interfaceMidiRouting.load();
    quillotone::InterfaceRouting routing;
    routing.send = isMidiEffect() || routingMode == 1 || (routingMode == 0 && !ownSounds);
    routing.adaptChannel16 = hostedReady || isMidiEffect();
    routing.mpeOutput = outMode == 0;
    routing.transportStopped = !lastPlan.plays;
    interfaceOnlyMidi.clear();
    const auto routeInterfaceEvent = [&] (const auto& e)
    {
        blockStatistics.captureInterfaceEvent (e.bytes, (int)e.size);
        blk.interfaceRouter.routeUntimed (e.bytes, e.size, routing, instrumentStream, interfaceOnlyMidi);
    };
    uiMidi.drain (routeInterfaceEvent);
    uiMidiAlt.drain (routeInterfaceEvent);
    bool oldestSeen = false;
    const auto nowTicks = juce::Time::getHighResolutionTicks();
    timedUiMidi.drain (
        [&] (const auto& e)
        {
            if (!oldestSeen)
            {
                oldestSeen = true;
                const double age = juce::Time::highResolutionTicksToSeconds (nowTicks - e.stamp) * 1000.0;
                const double smoothed = interfaceLatencyMs.load();
                interfaceLatencyMs.store (smoothed + (age - smoothed) * 0.2);
            }
            blk.interfaceRouter.routeTimed (e.bytes, e.size, routing, instrumentStream);
        });
    // The voice engine's notes, bends and controllers take the same road.
    voiceMidi.drain ([&] (const auto& e) { blk.interfaceRouter.routeTimed (e.bytes, e.size, routing, instrumentStream); });

    blk.effectivePlaying.store (lastPlan.effectivePlaying);

    // MIDI recording of what was played; MIDI learn sees every controller, bend and pressure.
    runMidiRecording (numSamples);
    for (const auto meta : hostMidiWork)
    {
        if (!quillotone::isChannelMessage (meta))
            continue;
        const auto m = meta.getMessage();
        const auto lane = quillotone::laneSourceOf (m);
        if (!lane)
            continue;
        blk.learnPair.store (quillotone::packLearnPair (lane->source, m.getChannel()), std::memory_order_release);
        blk.learnCounter.fetch_add (1, std::memory_order_release);
    }

    // Metronome clicks as MIDI, or the audio click scheduled for the mix below.
    quillotone::MetronomeBlock click;
    click.startBeat = lastPlan.position;
    click.lengthBeats = lastPlan.blockBeats;
    click.numSamples = numSamples;
    click.playing = lastPlan.plays;
    click.timeSignature = lastPlan.timeSignature;
    click.tempo = lastPlan.tempo;
    click.sampleRate = playHeadSampleRate;
    click.auditionFromSource1 = audition.active.load() && audition.source == 1;
    metronome.schedule (click, instrumentStream);

    // Instrument output switched off since the last block: let the instrument release its voices.
    if (!internalAudio && blk.lastInternalAudio)
    {
        instrumentSwitchMidi.clear();
        addAllSoundAndNotesOff (instrumentSwitchMidi);
        renderAnyInstrument (buffer, instrumentSwitchMidi);
        buffer.clear();
    }
    blk.lastInternalAudio = internalAudio;

    // The FX chain's MIDI: the block's played MIDI, for slots that take it.
    const bool fxTakesMidi = fxChain.anySlotReceivesMidi();
    fxMidiInput.clear();
    if (fxTakesMidi)
    {
        fxMidiInput.addEvents (hostMidiWork, 0, -1, 0);
        fxMidiInput.addEvents (instrumentStream, 0, -1, 0);
    }

    // Played MIDI goes to the instrument with the engine's events.
    if (hostedReady || builtInInUse || isMidiEffect())
    {
        addHostMidiToStream (hostMidiWork);
        if (!internalAudio || !renderAnyInstrument (buffer, instrumentStream))
            buffer.clear();
    }
    else
        buffer.clear();

    finishOutgoingMidi (midi);

    // Held-input display.
    uint64_t low = 0, high = 0;
    blk.heldInput.forEach (
        [&] (int, int note)
        {
            if (note < 64)
                low |= uint64_t (1) << note;
            else
                high |= uint64_t (1) << (note - 64);
        });
    blk.heldInputLow.store (low);
    blk.heldInputHigh.store (high);
    blockDisplay.publishHeldInput (blk.heldInput, blk.channelBend, getEffectivePitchBendRange());

    // Voice trigger samples, then the FX chain over the whole instrument signal.
    voiceTriggerSamples.render (buffer, voiceEngine);
    {
        quillotone::StageTimer timer (&blockStatistics.liveStageMeters().fxChain, blockStatistics.isOnThisBlock());
        fxChain.process (buffer, getPlayHead(), fxTakesMidi ? &fxMidiInput : nullptr);
    }

    blockDisplay.meter (buffer);
    feedbackRings.addBlock (buffer, numSamples, voiceBusReader);

    // The audio scan's render preview plays along while the transport runs.
    if (lastPlan.plays)
        if (const auto* preview = scanPreview.acquire())
        {
            if (preview->isReady() && preview->hasAudio())
            {
                if (scanPreviewSolo.load())
                    buffer.clear();
                preview->render (buffer, lastPlan.position, lastPlan.tempo / 60.0 / playHeadSampleRate);
            }
            scanPreview.release();
        }

    // The active scan layer's audio monitor, in time with the sketch.
    if (lastPlan.plays)
        mixScanMonitorBlock (scanLayers, buffer, lastPlan.position, lastPlan.tempo / 60.0 / playHeadSampleRate,
                             scanMonitorOnly.load (std::memory_order_relaxed));

    metronome.mix (buffer, numSamples, getClickSoundPair(), getBeepSoundPair());

    if (blk.muted.load())
        buffer.clear();

    // The oscilloscope and the tuner, only while a scope shows this processor's audio.
    if (blockDisplay.isScopeActive())
    {
        blockDisplay.writeScope (buffer, lastPlan.position, lastPlan.plays, lastPlan.tempo, playHeadSampleRate);
        const double offset = kind == quillotone::instrumentKindSynth
                                  ? quillotone::BlockDisplay::synthPitchOffset (builtInSynth.audioParams())
                                  : 0.0;
        blockDisplay.trackPitch (midi, offset, singleChannel ? monoBendRange.load() : memberRange, memberRange);
    }

    addTestTone (buffer);
}

//==================================================================================================
void QuillotoneAudioProcessor::takeRequestedInstrument (juce::AudioBuffer<float>& buffer)
{
    auto& state = blk.instrument;
    state.inUse = getRequestedInstrumentKind();
    if (state.inUse != state.previous && state.previous != quillotone::instrumentKindNone)
    {
        // The instrument being left releases and resets its voices; none of that render is heard.
        instrumentSwitchMidi.clear();
        addAllSoundAndNotesOff (instrumentSwitchMidi);
        renderBuiltInInstrument (state.previous, buffer, instrumentSwitchMidi);
        buffer.clear();
    }
    state.previous = state.inUse;
}

bool QuillotoneAudioProcessor::renderAnyInstrument (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& stream)
{
    // The hosted synth, when one is loaded, is the instrument; otherwise the built-in kind in use.
    if (synthHost.isReady())
    {
        buffer.clear();
        {
            quillotone::StageTimer timer (&blockStatistics.liveStageMeters().hostedSynth,
                                          blockStatistics.isOnThisBlock());
            synthHost.setPlayHead (getPlayHead());
            synthHost.process (buffer, stream);
        }
        // The MPE set-up, bend ranges and held notes sent during the silent warm-up never reached
        // the instance: the engine sends them all again.
        if (synthHost.warmupDone.exchange (false))
            requestFullEngineResync();
        return true;
    }
    const uint8_t kind = blk.instrument.inUse;
    if (kind < quillotone::instrumentKindSynth || kind > quillotone::instrumentKindDrumKit)
        return false;
    // The block may still hold the host's input; the instrument's sound replaces it.
    buffer.clear();
    renderCurrentInstrument (buffer, stream);
    return true;
}

void QuillotoneAudioProcessor::addHostMidiToStream (const juce::MidiBuffer& hostMidi)
{
    for (const auto meta : hostMidi)
    {
        instrumentStream.addEvent (meta.data, meta.numBytes, meta.samplePosition);
        if (!quillotone::isChannelMessage (meta))
            continue;
        const auto m = meta.getMessage();
        const int channel = juce::jlimit (1, 16, m.getChannel());
        if (m.isPitchWheel())
            blk.channelBend[(size_t)channel] = (float)(m.getPitchWheelValue() - 8192) / 8192.0f;
        else if (m.isNoteOn())
            blk.heldInput.set (channel, m.getNoteNumber());
        else if (m.isNoteOff() && !blk.heldInput.clear (channel, m.getNoteNumber()))
            blk.heldInput.clearNoteOnAllChannels (m.getNoteNumber());
    }
}

void QuillotoneAudioProcessor::finishOutgoingMidi (juce::MidiBuffer& hostMidi)
{
    const juce::MidiBuffer* outgoing = &instrumentStream;
    if (!interfaceOnlyMidi.isEmpty())
    {
        dedupOutput.clear();
        quillotone::InterfaceMidiRouter::removeInterfaceOnly (instrumentStream, interfaceOnlyMidi, dedupOutput);
        outgoing = &dedupOutput;
    }
    midiBridgeOut.enqueue (*outgoing, blk.deviceMidi);
    lastOutgoing = outgoing;
    hostMidi.clear();
    if (blk.midiOutputEnabled.load() || isMidiEffect())
        hostMidiWriter.write (hostMidi, *outgoing);
}

void QuillotoneAudioProcessor::addHeldNoteOffs (juce::MidiBuffer& stream)
{
    const int echoChannel = outputMode.load() == 1 ? 1 : 14;
    blk.interfaceRouter.forEachHeld (
        [&] (int note)
        {
            stream.addEvent (juce::MidiMessage::noteOff (16, note, (juce::uint8)0), 0);
            stream.addEvent (juce::MidiMessage::noteOff (echoChannel, note, (juce::uint8)0), 0);
        });
    blk.interfaceRouter.clearHeld();
    blk.interfaceRouter.clearForwarded();
    blk.heldInput.forEach ([&] (int channel, int note)
                           { stream.addEvent (juce::MidiMessage::noteOff (channel, note, (juce::uint8)0), 0); });
    blk.heldInput.clearAll();
}

void QuillotoneAudioProcessor::runPanicBranch (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& hostMidi)
{
    // The all-notes-off below also ends the voice's held note on its next frame.
    voiceEngine.resetRequested.store (true);
    blk.engine.allNotesOff (instrumentStream);
    addHeldNoteOffs (instrumentStream);
    addAllSoundAndNotesOff (instrumentStream);
    const bool sounds = renderAnyInstrument (buffer, instrumentStream);
    if (!(sounds && blk.internalAudioEnabled.load() && !isMidiEffect()))
        buffer.clear();
    interfaceOnlyMidi.clear();
    finishOutgoingMidi (hostMidi);
    triggerBlock.recorder.resetOpenNotes();
}

bool QuillotoneAudioProcessor::runStopBranch (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& hostMidi)
{
    const bool triggerPlayback = blk.playbackMode.load() == 1;
    if (triggerPlayback)
        blk.engine.releaseAllChannels (instrumentStream);
    else
        blk.engine.allNotesOff (instrumentStream);

    // A stop sends the transport back to where it started.
    if (audition.active.load())
        internal.position.store (audition.start);
    else if (!triggerPlayback && internal.returnPosition >= 0.0)
        internal.position.store (internal.returnPosition);
    engineResyncRequest.store (true);

    addHeldNoteOffs (instrumentStream);
    finishStopBranchTriggers (triggerPlayback);
    metronome.deliverPendingNoteOff (instrumentStream, 0);
    blockDisplay.clearPitchRecords();
    if (triggerPlayback)
        return false;

    addHostMidiToStream (hostMidiWork);
    const bool internalAudio = blk.internalAudioEnabled.load() && !isMidiEffect();
    if (!internalAudio || !renderAnyInstrument (buffer, instrumentStream))
        buffer.clear();
    interfaceOnlyMidi.clear();
    finishOutgoingMidi (hostMidi);
    return true;
}

void QuillotoneAudioProcessor::addTestTone (juce::AudioBuffer<float>& buffer) noexcept
{
    int remaining = blk.testToneRemaining.load();
    if (remaining <= 0)
        return;
    const int numSamples = buffer.getNumSamples();
    const double step = juce::MathConstants<double>::twoPi * 1000.0 / playHeadSampleRate;
    const int fade = (int)(playHeadSampleRate * 0.002);
    const int count = juce::jmin (numSamples, remaining);
    for (int i = 0; i < count; ++i)
    {
        const int left = remaining - i; // samples of the tone still to play, this one included
        const double gain = fade > 0 && left <= fade ? (double)left / (double)fade : 1.0;
        const float v = (float)(0.5 * gain * std::sin (blk.testTonePhase));
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            buffer.addSample (ch, i, v);
        blk.testTonePhase += step;
        if (blk.testTonePhase >= juce::MathConstants<double>::twoPi)
            blk.testTonePhase -= juce::MathConstants<double>::twoPi;
    }
    const int next = juce::jmax (0, remaining - numSamples);
    // A new request that arrived meanwhile wins.
    blk.testToneRemaining.compare_exchange_strong (remaining, next);
    if (next == 0)
        blk.testTonePhase = 0.0;
}
