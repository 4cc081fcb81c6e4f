#include "processor/QuillotoneAudioProcessor.h"

#include "processor/EditorMaker.h"
#include "processor/diagnostics/DebugLog.h"

#include "settings/AppSettings.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <thread>

namespace
{
    constexpr int instrumentStreamBytes = 98312;
    constexpr int secondHalfBytes = 49160;
    constexpr int interfaceOnlyBytes = 6152;
    constexpr int instrumentSwitchBytes = 3080;

    // Grows a MIDI buffer's storage before the audio thread needs it; a buffer that already has
    // that much room keeps its storage.
    void reserveMidi (juce::MidiBuffer& buffer, int bytes)
    {
        buffer.ensureSize ((size_t)bytes);
    }

    constinit std::atomic<quillotone::EditorMaker> editorMaker {nullptr};
} // namespace

void quillotone::setEditorMaker (EditorMaker maker) noexcept
{
    editorMaker.store (maker);
}

quillotone::EditorMaker quillotone::getEditorMaker() noexcept
{
    return editorMaker.load();
}

QuillotoneAudioProcessor::QuillotoneAudioProcessor (ProcessorVariant v)
    : juce::AudioProcessor (BusesProperties()
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)
                                .withInput ("Voice Sidechain", juce::AudioChannelSet::stereo(), false)),
      variant (v)
{
    selfForPosts = this;
    // What the output sends is not taken back in from the same port.
    midiBridgeOut.setEchoGuard (&echoGuard);
    midiInputPorts.setEchoGuard (&echoGuard);
    applySketchSettings();
    transport.setLoopWrapRange (sketch.loopWrapStart, sketch.loopEndEffective);
    // What derives from the bank (the playlist) is built on first use.
    patternBank.changed = true;
    deleteStaleScanRenders();

    chooseInterfaceScale();
    addHostParameters();
    setUpParameterMapping();
    synthHost.setOutputModeSources (&outputMode, &triggerBlock.multiChannelOut);
    // Mapped host parameters go to the hosted synth while one is published, else to the built-in one.
    synthHost.onPublishedChanged = [this] (bool published)
    { parameterMapping->setHostedSynth (published ? &synthHost : nullptr); };

    if (runningAsStandalone())
        juce::Process::setPriority (juce::Process::HighPriority);

    loadMetronomeSounds();
    // The process-wide debug log is made here, never first on the audio thread.
    quillotone::DebugLog::instance();
    // The trigger clip player reads its notes as one contiguous list.
    triggerClipSequence.keepPlayValues = true;
    blockTimer = std::make_unique<BlockTimer> (*this);
    blockTimer->startTimerHz (30);
    setUpStateSwitchAndLinks();

    auto& settings = AppSettings::instance();
    clapNoteExpressions.store (settings.getClapNoteExpressions() && quillotone::isHostBitwig());
    interfaceMidiRouting.store (juce::jlimit (0, 2, settings.previewsToMidiOut));
    // The saved capture density and timing offset hold from the first recorded block.
    triggerBlock.record.fineCapture.store (settings.mpeHighSampleRecording);
    recordOffsetMs.store (settings.getRecordOffsetMs());

    // Only the standalone program checks itself; the plug-ins never look for the option.
    if (runningAsStandalone())
        selfTest =
            quillotone::scheduleSelfTestIfRequested (*this, juce::JUCEApplicationBase::getCommandLineParameterArray());
}

void QuillotoneAudioProcessor::chooseInterfaceScale()
{
    auto& settings = AppSettings::instance();
    const int recommended = quillotone::defaultInterfaceScale (quillotone::mainDisplayMetrics());
    if (runningAsStandalone())
    {
        settings.isPluginInstance = false;
        if (!settings.uiScaleChosen)
            settings.uiScale = juce::jlimit (100, 200, recommended);
    }
    else
    {
        settings.isPluginInstance = true;
        const auto [width, height] = quillotone::displayUnderMouseSize();
        const int fitting = quillotone::largestFittingPluginScale (width, height);
        settings.pluginFitScale = fitting;
        settings.pluginAutoScale = quillotone::defaultPluginScale (fitting, recommended);
    }
}

QuillotoneAudioProcessor::~QuillotoneAudioProcessor()
{
    // The mapping goes before the synth host, which still releases its instance when it goes.
    synthHost.onPublishedChanged = nullptr;
    parameterMapping->setFxChain (nullptr);
    tearDownStateSwitchAndLinks();
    blockTimer = nullptr;
    // Let a block in flight finish before anything it uses goes away.
    {
        const juce::ScopedLock sl (getCallbackLock());
        suspendProcessing (true);
    }
    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    // Stops every layer's threads and deletes the render files the layers own.
    scanLayers.clear();

    // A late host change must no longer reach this processor.
    for (auto* slot : slots)
        if (slot != nullptr)
            slot->clearChangeCallback();
    mappingTarget.store (nullptr);
}

bool QuillotoneAudioProcessor::runningAsStandalone()
{
    return juce::JUCEApplicationBase::isStandaloneApp();
}

void QuillotoneAudioProcessor::restoreMidiInputs (const juce::StringArray& names)
{
    unavailableMidiInputs.clear();
    if (wrapperType == wrapperType_Standalone || juce::JUCEApplicationBase::isStandaloneApp())
    {
        midiInputPorts.setMidiInputDevices (names);
        return;
    }
    // Loading never closes a port: the saved ones are added to those already open.
    auto wanted = midiInputPorts.getMidiInputDevices();
    wanted.mergeArray (names);
    midiInputPorts.setMidiInputDevices (wanted);
    for (const auto& name : midiInputPorts.reopenChosenDevices())
        if (names.contains (name))
            unavailableMidiInputs.add (name);
    for (const auto& name : unavailableMidiInputs)
        quillotone::DebugLog::instance().logIfEnabled ("MIDI input not available: " + name);
}

void QuillotoneAudioProcessor::addHostParameters()
{
    for (int i = 0; i < quillotone::numMappableParameters; ++i)
    {
        auto slot = std::make_unique<quillotone::MappableParameter> (i);
        slot->setChangeCallback (this);
        slots[(size_t)i] = slot.get();
        addParameter (slot.release());
    }

    auto guard = quillotone::makeUndoGuardParameter();
    undoGuard = guard.get();
    addParameter (guard.release());

    auto play = quillotone::makePlayTriggerParameter();
    playTrigger = play.get();
    addParameter (play.release());

    auto state = quillotone::makeStateParameter();
    stateSelect = state.get();
    addParameter (state.release());
}

const juce::String QuillotoneAudioProcessor::getName() const
{
    return quillotone::processorName (variant == ProcessorVariant::midiEffect);
}

//==================================================================================================
void QuillotoneAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    const juce::ScopedLock sl (processorLock);

    playHeadSampleRate = sampleRate > 0.0 ? sampleRate : 44100.0;
    preparedBlockSize = juce::jmax (1, samplesPerBlock);
    engineResyncRequest.store (true);

    // The sung audio of the voice bus arrives here, in the standalone program too (it may read a
    // bus as well as its microphone).
    const int voiceSize = juce::jmax (4 * preparedBlockSize, 512);
    if (voiceBuffer.getNumSamples() != voiceSize || voiceBuffer.getNumChannels() != 1)
        voiceBuffer.setSize (1, voiceSize);
    // The plug-ins listen on the sketch's voice bus; prepareToPlay already holds the processor lock.
    if (!runningAsStandalone())
        voiceBusReader.openBusIfClosed (sketch.voiceBus);
    prepareVoiceInput();

    prepareMetronomeBeeps (playHeadSampleRate);
    recordOffsetMs.store (AppSettings::instance().getRecordOffsetMs());

    const int workSize = juce::jmax (preparedBlockSize, 16);
    if (workBuffer.getNumSamples() != workSize || workBuffer.getNumChannels() != 2)
    {
        workBuffer.setSize (2, workSize);
        workBufferCleared = false;
    }
    if (!workBufferCleared)
    {
        workBuffer.clear();
        workBufferCleared = true;
    }

    reserveMidi (instrumentStream, instrumentStreamBytes);
    hostMidiWriter.prepare (instrumentStreamBytes);
    reserveMidi (fxMidiInput, instrumentStreamBytes);
    reserveMidi (dedupOutput, instrumentStreamBytes);
    reserveMidi (secondHalfStream, secondHalfBytes);
    reserveMidi (interfaceOnlyMidi, interfaceOnlyBytes);
    reserveMidi (instrumentSwitchMidi, instrumentSwitchBytes);

    // No trigger slot, and no key held for one, outlives a new prepare.
    triggerBlock.playback.resetAll();
    blk.heldInput.clearAll();
    playedNotes.reserveBoth (512); // the audio block is kept out here

    blockTransport.reset();

    // The instruments and the block's own buffers, sized before the audio thread runs.
    builtInSynth.prepareToPlay (playHeadSampleRate);
    sampler.prepareToPlay (playHeadSampleRate, preparedBlockSize);
    soundFontPlayer.prepareToPlay (playHeadSampleRate, preparedBlockSize);
    drumKit.prepareToPlay (playHeadSampleRate, preparedBlockSize);
    synthHost.prepareToPlay (playHeadSampleRate, preparedBlockSize);
    fxChain.prepareToPlay (playHeadSampleRate, preparedBlockSize);
    midiGenerator.prepare (playHeadSampleRate, preparedBlockSize);
    reserveMidi (hostMidiWork, instrumentStreamBytes);
    reserveMidi (blk.deviceMidi, secondHalfBytes);
    blk.engine.prepare();
    // A CLAP host hears every held note end before the next converted block.
    clapNotes.requestReset();
    prepareNotePlayback();
}

void QuillotoneAudioProcessor::releaseResources()
{
    const juce::ScopedLock sl (processorLock);
    engineResyncRequest.store (true);
    clapNotes.requestReset();
    synthHost.releaseResources();
    fxChain.releaseResources();
    midiGenerator.release();
}

void QuillotoneAudioProcessor::updateFxChainLatency()
{
    fxChainVersionSeen = fxChain.version.load();
    parameterMapping->updateFxChainLatency();
}

void QuillotoneAudioProcessor::loadMetronomeSounds()
{
    quillotone::generateMetronomeClick (normalClick, false);
    quillotone::generateMetronomeClick (accentClick, true);
    prepareMetronomeBeeps (44100.0);
}

void QuillotoneAudioProcessor::prepareMetronomeBeeps (double sampleRate)
{
    const double rate = sampleRate > 0.0 ? sampleRate : 44100.0;
    quillotone::generateBeep (accentBeep, 659.26, rate);
    quillotone::generateBeep (normalBeep, 440.0, rate);
}

bool QuillotoneAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto& out = layouts.getMainOutputChannelSet();
    // The instruments always render in stereo.
    if (out != juce::AudioChannelSet::stereo())
        return false;
    const auto& in = layouts.getMainInputChannelSet();
    return in.isDisabled() || in == juce::AudioChannelSet::stereo() || in == juce::AudioChannelSet::mono();
}

//==================================================================================================
// processBlock: AudioBlock.cpp.

//==================================================================================================
quillotone::MappableParameter* QuillotoneAudioProcessor::getMappableParameter (int slot) const noexcept
{
    return slot >= 0 && slot < quillotone::numMappableParameters ? slots[(size_t)slot] : nullptr;
}

juce::String QuillotoneAudioProcessor::getMappedParameterName (int slot) const
{
    auto* p = getMappableParameter (slot);
    if (p == nullptr || !p->isMapped())
        return {};
    const auto name = p->getMappedName();
    return name.isNotEmpty() ? name : quillotone::MappableParameter::defaultNameForSlot (slot);
}

void QuillotoneAudioProcessor::mapParameter (int slot, int target, const juce::String& name, int kind)
{
    if (auto* p = getMappableParameter (slot))
    {
        p->setMapping (target, name, kind);
        updateHostDisplay (ChangeDetails().withParameterInfoChanged (true));
    }
}

void QuillotoneAudioProcessor::unmapParameter (int slot)
{
    if (auto* p = getMappableParameter (slot))
    {
        p->clearMapping();
        updateHostDisplay (ChangeDetails().withParameterInfoChanged (true));
    }
}

void QuillotoneAudioProcessor::mappableSlotChanged (int slotIndex, float newValue) noexcept
{
    if (slotIndex >= 0 && slotIndex < quillotone::numMappableParameters && ccLaneSlotMask.isMarked (slotIndex))
    {
        lastCcLaneSlotMoved.store (slotIndex);
        ccLaneSlotMoves.fetch_add (1);
    }
    if (auto* target = mappingTarget.load())
        target->mappableSlotChanged (slotIndex, newValue);
}

void QuillotoneAudioProcessor::touchUndoGuard()
{
    const float next = undoGuard->get() > 0.5f ? 0.49f : 0.51f;
    undoGuard->beginChangeGesture();
    undoGuard->setValueNotifyingHost (undoGuard->convertTo0to1 (next));
    undoGuard->endChangeGesture();
}

//==================================================================================================
void QuillotoneAudioProcessor::setTimeSignature (int numerator, int denominator) noexcept
{
    timeSignature.store (quillotone::packTimeSignature (numerator, denominator));
}

std::pair<int, int> QuillotoneAudioProcessor::getTimeSignature() const noexcept
{
    const auto packed = timeSignature.load();
    return {quillotone::timeSignatureNumerator (packed), quillotone::timeSignatureDenominator (packed)};
}

int QuillotoneAudioProcessor::getEffectivePitchBendRange() const noexcept
{
    return quillotone::effectivePitchBendRange (bendRangeOverride.load(), outputMode.load(), monoBendRange.load(),
                                                mpeBendRange.load());
}

void QuillotoneAudioProcessor::setSoloCount (int count, bool resync) noexcept
{
    soloCount.store (count);
    if (resync)
        engineResyncRequest.store (true);
}

void QuillotoneAudioProcessor::stopInternalTransport() noexcept
{
    if (internal.playing.exchange (false))
        internal.stopRequest.store (true);
}

void QuillotoneAudioProcessor::armCueLearn (int cueIndex) noexcept
{
    // One learning at a time, held by the trigger publisher: a new token makes any note offered for an
    // earlier learning stale.
    auto& publisher = triggerBlock.publisher;
    publisher.dropCueNoteRequest();
    publisher.setCueLearnTarget (cueIndex, publisher.getCueLearnToken() + 1);
}

void QuillotoneAudioProcessor::offerLearnedNote (int note) noexcept
{
    auto& publisher = triggerBlock.publisher;
    const int target = publisher.getCueLearnTarget();
    if (target >= 0)
        publisher.requestCueNote (target, note, 100, publisher.getCueLearnToken());
}

int QuillotoneAudioProcessor::getArmedCueLearn() const noexcept
{
    return triggerBlock.publisher.getCueLearnTarget();
}

int QuillotoneAudioProcessor::getPendingLearnedNote() const noexcept
{
    return triggerBlock.publisher.pendingCueNote();
}

uint32_t QuillotoneAudioProcessor::getCueLearnGeneration() const noexcept
{
    // Every arm and cancel starts a new token; counted in steps of two (even while settled).
    return (uint32_t)(triggerBlock.publisher.getCueLearnToken() * 2);
}

int QuillotoneAudioProcessor::cancelCueLearn() noexcept
{
    auto& publisher = triggerBlock.publisher;
    const int armed = publisher.getCueLearnTarget();
    publisher.dropCueNoteRequest();
    publisher.setCueLearnTarget (-1, publisher.getCueLearnToken() + 1);
    return armed;
}

void QuillotoneAudioProcessor::applySketchSettings() noexcept
{
    metronome.applySettings (sketch);
    midiBridgeOut.setRate (sketch.midiOutRate);
    midiInputPorts.setIgnoreHostMidi (sketch.midiInIgnoreHost);
    tempoBpm.store (sketch.tempoBpm);
    loopStartBar.store (sketch.loopStartBar);
    loopCount.store (sketch.loopCount);
    playOffsetMs.store (sketch.playOffsetMs);
    timeSignature.store (quillotone::packTimeSignature (sketch.timeSigNum, sketch.timeSigDen));
    outputMode.store (sketch.midiOutputMode);
    monoBendRange.store (sketch.monoBendRange);
    mpeBendRange.store (sketch.mpePitchBendRange);
    blk.outputEnabled.store (sketch.outputEnabled);
    blk.midiOutputEnabled.store (sketch.midiOutputEnabled);
    blk.internalAudioEnabled.store (sketch.internalAudioEnabled);
    blk.managerBendRange.store (sketch.mpeManagerBendRange);
    blk.managerWheel.store (sketch.mpeWheelEnabled);
    blk.playbackMode.store (sketch.playbackMode);
    triggerBlock.applySettings (sketch);
}

//==================================================================================================
juce::AudioProcessorEditor* QuillotoneAudioProcessor::createEditor()
{
    if (const auto maker = quillotone::getEditorMaker())
        return maker (*this);
    return new juce::GenericAudioProcessorEditor (*this);
}

// getStateInformation and setStateInformation: SketchState.cpp.
