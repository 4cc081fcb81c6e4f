#include "processor/QuillotoneAudioProcessor.h"

#include "editor/QuillotoneAudioProcessorEditor.h"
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

    const char* const sketchRootTag = "Quillotone";
    const char* const legacySketchRootTag = "Veltrane";
} // namespace

QuillotoneAudioProcessor::QuillotoneAudioProcessor (ProcessorVariant v)
    : juce::AudioProcessor (BusesProperties()
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)
                                .withInput ("Voice Sidechain", juce::AudioChannelSet::stereo(), false)),
      variant (v)
{
    applySketchSettings();
    transport.setLoopWrapRange (sketch.loopWrapStart, sketch.loopEndEffective);
    // What derives from the bank (the playlist) is built on first use.
    patternBank.changed = true;

    chooseInterfaceScale();
    addHostParameters();

    if (runningAsStandalone())
        juce::Process::setPriority (juce::Process::HighPriority);

    prepareMetronomeBeeps (44100.0);

    auto& settings = AppSettings::instance();
    clapNoteExpressions.store (settings.getClapNoteExpressions() && juce::PluginHostType().isBitwigStudio());
    interfaceMidiRouting.store (juce::jlimit (0, 2, settings.previewsToMidiOut));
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
    // Let a block in flight finish before anything it uses goes away.
    {
        const juce::ScopedLock sl (getCallbackLock());
        suspendProcessing (true);
    }
    std::this_thread::sleep_for (std::chrono::milliseconds (20));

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
    return variant == ProcessorVariant::midiEffect ? "Quillotone MIDI FX" : "Quillotone";
}

//==================================================================================================
void QuillotoneAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    const juce::ScopedLock sl (processorLock);

    playHeadSampleRate = sampleRate > 0.0 ? sampleRate : 44100.0;
    preparedBlockSize = juce::jmax (1, samplesPerBlock);
    engineResyncRequest.store (true);

    if (!runningAsStandalone())
    {
        // The sung audio of the voice bus arrives here; in the standalone program it comes from
        // the audio device instead.
        const int voiceSize = juce::jmax (4 * preparedBlockSize, 512);
        if (voiceBuffer.getNumSamples() != voiceSize || voiceBuffer.getNumChannels() != 1)
            voiceBuffer.setSize (1, voiceSize);
    }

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
    reserveMidi (triggerPassThrough, instrumentStreamBytes);
    reserveMidi (fxMidiInput, instrumentStreamBytes);
    reserveMidi (dedupOutput, instrumentStreamBytes);
    reserveMidi (secondHalfStream, secondHalfBytes);
    reserveMidi (interfaceOnlyMidi, interfaceOnlyBytes);
    reserveMidi (instrumentSwitchMidi, instrumentSwitchBytes);

    for (auto* list : {&mergedTriggerNotes, &playedNotesCache, &triggerPlayListA, &triggerPlayListB})
        list->reserve (512);
    playedNotesCacheValid = false;

    blockTransport.reset();
}

void QuillotoneAudioProcessor::releaseResources()
{
    const juce::ScopedLock sl (processorLock);
    engineResyncRequest.store (true);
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
    if (out != juce::AudioChannelSet::stereo() && out != juce::AudioChannelSet::mono())
        return false;
    const auto& in = layouts.getMainInputChannelSet();
    return in.isDisabled() || in == juce::AudioChannelSet::stereo() || in == juce::AudioChannelSet::mono();
}

//==================================================================================================
void QuillotoneAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    const int numSamples = buffer.getNumSamples();

    // Never wait on the audio thread: a control that holds the lock gives a silent block.
    const juce::ScopedTryLock tryLock (processorLock);
    if (!tryLock.isLocked())
    {
        buffer.clear();
        midi.clear();
        return;
    }

    if (internal.stopRequest.exchange (false))
    {
        if (internal.returnPosition >= 0.0)
            internal.position.store (internal.returnPosition);
        engineResyncRequest.store (true);
    }

    // "State" moving to a step from 1 to 8 asks for that stored sequence state.
    const int step = quillotone::stateStepForValue (stateSelect->get());
    if (step != lastStateStep)
    {
        lastStateStep = step;
        if (step >= 1)
            requestedStateStep.store (step);
    }

    const auto host = quillotone::HostTransport::fromPlayHead (getPlayHead());
    const auto loop = transport.readTransportBlock();

    // Pin the sketch's current notes for this block; the publisher frees nothing we hold.
    const auto snapshot = liveSequence.acquireNotesSnapshot();
    if (snapshot)
        lastSnapshotVersion.store (snapshot.version());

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
            timeSignature.store (host.timeSignature);
    }
    hostPositionValid.store (host.hasPosition);
    hostPlaying.store (host.isPlaying && host.hasPosition);
    playOffsetBeats.store (lastPlan.offsetBeats);
    if (lastPlan.resyncRequested)
        engineResyncRequest.store (true);

    internalPlayHead.tempo = lastPlan.tempo;
    internalPlayHead.position = lastPlan.position;
    internalPlayHead.playing = lastPlan.effectivePlaying ? 1 : 0;

    // MIDI played in the interface is collected for the block's instrument at the block start (in
    // the buffer reserved for it, so nothing allocates here).
    interfaceOnlyMidi.clear();
    auto addEvent = [this] (const auto& e) { interfaceOnlyMidi.addEvent (e.bytes, (int)e.size, 0); };
    uiMidi.drain (addEvent);
    liveInputMidi.drain (addEvent);
    int64_t newestStamp = 0;
    if (timedUiMidi.drain (
            [&] (const auto& e)
            {
                addEvent (e);
                newestStamp = e.stamp;
            }) > 0)
        interfaceLatencyMs.store (
            juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - newestStamp) * 1000.0);

    // No instrument renders yet, so the block's audio is silence; the host's MIDI passes on.
    buffer.clear();
}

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
    cueLearnGeneration.fetch_add (1);
    pendingLearnedNote.store (-1);
    cueLearnArmed.store (cueIndex);
    cueLearnGeneration.fetch_add (1);
}

void QuillotoneAudioProcessor::offerLearnedNote (int note) noexcept
{
    if (cueLearnArmed.load() >= 0)
        pendingLearnedNote.store (note);
}

int QuillotoneAudioProcessor::cancelCueLearn() noexcept
{
    cueLearnGeneration.fetch_add (1);
    const int armed = cueLearnArmed.exchange (-1);
    cueLearnGeneration.fetch_add (1);
    pendingLearnedNote.store (-1);
    return armed;
}

void QuillotoneAudioProcessor::applySketchSettings() noexcept
{
    tempoBpm.store (sketch.tempoBpm);
    loopStartBar.store (sketch.loopStartBar);
    loopCount.store (sketch.loopCount);
    playOffsetMs.store (sketch.playOffsetMs);
    timeSignature.store (quillotone::packTimeSignature (sketch.timeSigNum, sketch.timeSigDen));
    outputMode.store (sketch.midiOutputMode);
    monoBendRange.store (sketch.monoBendRange);
    mpeBendRange.store (sketch.mpePitchBendRange);
}

//==================================================================================================
juce::AudioProcessorEditor* QuillotoneAudioProcessor::createEditor()
{
    return new QuillotoneAudioProcessorEditor (*this);
}

void QuillotoneAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const juce::ScopedLock sl (stateLock);

    juce::XmlElement root (sketchRootTag);
    root.setAttribute ("schema", "quillotone-sketch/1");

    sketch.tempoBpm = tempoBpm.load();
    const auto [num, den] = getTimeSignature();
    sketch.timeSigNum = num;
    sketch.timeSigDen = den;
    const auto loop = transport.getStoredValues();
    sketch.loopWrapStart = loop.loopWrapStart;
    sketch.loopEndEffective = loop.loopEndEffective;
    sketch.writeTo (root);

    auto* mappings = root.createNewChildElement ("ParamMappings");
    for (auto* slot : slots)
    {
        if (slot == nullptr || !slot->isMapped())
            continue;
        auto* e = mappings->createNewChildElement ("Slot");
        e->setAttribute ("index", slot->getSlotIndex());
        e->setAttribute ("hostedParam", slot->getTarget());
        e->setAttribute ("fxSlot", slot->getTargetKind());
        e->setAttribute ("name", slot->getMappedName());
        e->setAttribute ("value", (double)slot->get());
    }

    copyXmlToBinary (root, destData);
}

void QuillotoneAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    loadSketchState (data, sizeInBytes);
}

bool QuillotoneAudioProcessor::loadSketchState (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return false;
    auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || !(xml->hasTagName (sketchRootTag) || xml->hasTagName (legacySketchRootTag)))
        return false;

    {
        const juce::ScopedLock sl (stateLock);
        quillotone::SketchSettings fresh;
        fresh.readFrom (*xml);
        sketch = fresh;
    }
    applySketchSettings();
    transport.setLoopWrapRange (sketch.loopWrapStart, sketch.loopEndEffective);
    cancelCueLearn();

    for (auto* slot : slots)
        slot->clearMapping();
    if (auto* mappings = xml->getChildByName ("ParamMappings"))
    {
        for (auto* e : mappings->getChildWithTagNameIterator ("Slot"))
        {
            if (auto* slot = getMappableParameter (e->getIntAttribute ("index", -1)))
            {
                slot->setMapping (e->getIntAttribute ("hostedParam", -1), e->getStringAttribute ("name"),
                                  e->getIntAttribute ("fxSlot", 0));
                slot->setValueNotifyingHost (
                    slot->convertTo0to1 ((float)juce::jlimit (0.0, 1.0, e->getDoubleAttribute ("value", 0.0))));
            }
        }
    }
    updateHostDisplay (ChangeDetails().withParameterInfoChanged (true));
    touchUndoGuard();
    return true;
}
