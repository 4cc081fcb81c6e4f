#pragma once

#include "processor/AudioBlockState.h"
#include "processor/BlockTransport.h"
#include "processor/playengine/ClapNoteEvents.h"
#include "processor/playengine/PlayedNotes.h"
#include "processor/HostParameterMapping.h"
#include "processor/HostParameters.h"
#include "processor/midi/ChannelMessages.h"
#include "processor/midi/HostMidiWriter.h"
#include "processor/midi/InterfaceMidiRing.h"
#include "processor/ProcessorIdentity.h"
#include "processor/ProcessorRecords.h"
#include "processor/SketchDocumentState.h"
#include "processor/SketchSettings.h"
#include "processor/TransportState.h"
#include "processor/triggers/TriggerBlock.h"

#include "processor/BlockDisplay.h"
#include "processor/diagnostics/BlockStatistics.h"
#include "processor/diagnostics/Metronome.h"
#include "processor/SelfTest.h"
#include "processor/voicebus/VoiceRoutes.h"
#include "processor/voicebus/VoiceControlKey.h"
#include "processor/triggers/VoiceTriggerSamples.h"

#include "processor/playengine/CCLanePlayback.h"
#include "processor/midi/MidiBridgeOut.h"
#include "processor/midi/MidiInputPorts.h"
#include "processor/midi/RecordedNoteDrain.h"
#include "processor/playlist/PlaylistFlattening.h"
#include "processor/voicebus/VoiceBusReader.h"
#include "processor/voicebus/VoiceInputStage.h"
#include "voice/InputRecorder.h"
#include "voice/VoiceEngine.h"

#include "instruments/sampler/BuiltInSampler.h"
#include "instruments/sampler/DrumKit.h"
#include "instruments/sf2/SoundFontPlayer.h"
#include "instruments/synth/BuiltInSynth.h"
#include "hosting/SynthHost.h"
#include "hosting/FxChain.h"
#include "hosting/MidiGeneratorSlot.h"
#include "hosting/PluginScanner.h"

#include "extraction/ScanLayerList.h"
#include "extraction/ScanRenderPreview.h"

#include "model/NoteSequence.h"
#include "model/Patterns.h"

#include "processor/instances/LinkedInstances.h"
#include "processor/instances/NoteAudition.h"
#include "processor/instances/NotePreviewOverlay.h"
#include "processor/InstrumentSelection.h"
#include "processor/StateSwitchAsync.h"

#include <algorithm>
#include <cmath>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <map>

// Which deliverable the processor is built into. The MIDI-effect plug-ins report another name and
// count as MIDI effects; everything else is shared.
enum class ProcessorVariant
{
    instrument,
    midiEffect
};

class QuillotoneAudioProcessor : public juce::AudioProcessor, private quillotone::SlotChangeListener
{
public:
    using QuillotonePlayHead = quillotone::QuillotonePlayHead;

    explicit QuillotoneAudioProcessor (ProcessorVariant variant = ProcessorVariant::instrument);
    ~QuillotoneAudioProcessor() override;

    //==============================================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    double getTailLengthSeconds() const override { return quillotone::processorTailLengthSeconds(); }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    bool supportsMPE() const override { return true; }
    bool isMidiEffect() const override { return variant == ProcessorVariant::midiEffect; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    // getStateInformation in two steps (SketchState.cpp): a snapshot of the document taken under the
    // state lock (a small tree and shared note lists, quick), and its encoding into the same bytes,
    // which touches nothing of the processor but its text caches and may run on any thread.
    quillotone::SketchSnapshot takeSketchSnapshot();
    void encodeSketchSnapshot (quillotone::SketchSnapshot& snapshot, juce::MemoryBlock& destData);
    void setStateInformation (const void* data, int sizeInBytes) override;
    // As setStateInformation; false (and nothing changed) when the data is not a sketch, with the
    // reason in whyNot (and in getLastSketchLoadError).
    bool loadSketchState (const void* data, int sizeInBytes);
    bool loadSketchState (const void* data, int sizeInBytes, juce::String& whyNot);
    juce::String getLastSketchLoadError() const;
    // Takes part of a sketch (SketchSelectiveLoad.cpp): the notes, the synth or both, optionally adding
    // the notes to the live ones and keeping the current look. Message thread.
    void loadSketchSelective (const void* data, size_t sizeInBytes, bool loadNotes, bool loadSynth, bool addToRoll,
                              bool keepLook);
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================================
    // Host parameters.
    quillotone::MappableParameter* getMappableParameter (int slot) const noexcept;
    juce::AudioParameterFloat& getUndoGuardParameter() const noexcept { return *undoGuard; }
    juce::AudioParameterFloat& getPlayTriggerParameter() const noexcept { return *playTrigger; }
    juce::AudioParameterFloat& getStateParameter() const noexcept { return *stateSelect; }
    // The mapped name of a mapped slot ("Param n" when it has none); empty for anything else.
    juce::String getMappedParameterName (int slot) const;
    // Maps or clears a slot and tells the host that its name changed.
    void mapParameter (int slot, int target, const juce::String& name, int kind);
    void unmapParameter (int slot);
    // CC lane playback marks the slots it moves in a block.
    quillotone::CcLaneSlotMask& getCcLaneSlotMask() noexcept { return ccLaneSlotMask; }
    int getLastCcLaneSlotMovedByHost() const noexcept { return lastCcLaneSlotMoved.load(); }
    int getCcLaneSlotMoveCount() const noexcept { return ccLaneSlotMoves.load(); }
    // Where slot changes go on (the parameter-mapping service); may be null.
    void setParameterMappingTarget (quillotone::SlotChangeListener* target) noexcept { mappingTarget.store (target); }
    // Flips the undo guard so that the host registers a change of the plug-in's state.
    void touchUndoGuard();
    // The "State" step the host asked for last (1..8), or 0.
    int getRequestedStateStep() const noexcept { return requestedStateStep.load(); }

    //==============================================================================================
    // Transport.
    void setLoopWrapRange (double startBeat, double endBeat) { transport.setLoopWrapRange (startBeat, endBeat); }
    // The roll's loop (on, start, end), published behind the transport's sequence counter; unchanged
    // values leave the counter alone.
    void setLoopRange (bool on, double startBeat, double endBeat) { transport.setRangeOverride (on, startBeat, endBeat); }
    double getBeatsPerBar() const noexcept { return quillotone::beatsPerBar (timeSignature.load()); }
    // When the last audio block ran (high-resolution milliseconds), 0 before the first.
    double getLastAudioBlockMs() const noexcept { return blk.lastBlockMs.load(); }
    void setRangeOverride (bool on, double startBeat, double endBeat)
    {
        transport.setRangeOverride (on, startBeat, endBeat);
    }
    quillotone::TransportBlock readTransportBlock() noexcept { return transport.readTransportBlock(); }
    quillotone::TransportState& getTransportState() noexcept { return transport; }
    void setTimeSignature (int numerator, int denominator) noexcept;
    // The sketch's start bar and loop count (0: without end), for the saved sketch and the engine.
    void setLoopStartAndCount (double startBar, double count) noexcept
    {
        sketch.loopStartBar = startBar;
        sketch.loopCount = count;
        loopStartBar.store (startBar);
        loopCount.store (count);
    }
    std::pair<int, int> getTimeSignature() const noexcept;
    // While on, the host's meter becomes the sketch's; the host's signature as the audio thread last
    // saw it (numerator << 16 | denominator, 0 while the host reports none).
    std::atomic<bool> followHostMeter{true};
    std::atomic<uint32_t> hostTimeSignature{0};
    int getEffectivePitchBendRange() const noexcept;
    void setPitchBendRangeOverride (int semitones) noexcept { bendRangeOverride.store (semitones); }
    int getPitchBendRangeOverride() const noexcept { return bendRangeOverride.load(); }
    void setSoloCount (int count, bool resync) noexcept;
    int getSoloCount() const noexcept { return soloCount.load(); }
    // True while the roll drags notes (move or resize).
    void setNoteDragFlag (bool on) noexcept { noteDragFlag.store (on, std::memory_order_relaxed); }
    bool getNoteDragFlag() const noexcept { return noteDragFlag.load (std::memory_order_relaxed); }
    bool consumeEngineResyncRequest() noexcept { return engineResyncRequest.exchange (false); }
    // Asks the next audio block for a resync that first releases every sounding note and sends the
    // bend ranges again (PlayEngine::requestFullResync).
    void requestFullEngineResync() noexcept { engineFullResyncRequest.store (true); }
    QuillotonePlayHead& getInternalPlayHead() noexcept { return internalPlayHead; }
    double getPlayHeadSampleRate() const noexcept { return playHeadSampleRate; }

    // The interface starts, stops and locates the internal transport.
    void startInternalTransport() noexcept { internal.playing.store (true); }
    void stopInternalTransport() noexcept;
    void setInternalPosition (double beat) noexcept { internal.position.store (beat); }
    bool isInternalTransportPlaying() const noexcept { return internal.playing.load(); }
    double getInternalPosition() const noexcept { return internal.position.load(); }

    // What the host's transport looked like in the last block (for the interface).
    bool isHostPlaying() const noexcept { return hostPlaying.load(); }
    double getTempoBpm() const noexcept { return tempoBpm.load (std::memory_order_relaxed); }
    // Every set tempo lands in 20..999 BPM, as a typed one does; a non-finite value is ignored.
    static constexpr double minTempoBpm = 20.0, maxTempoBpm = 999.0;
    void setTempoBpm (double bpm) noexcept
    {
        if (std::isfinite (bpm))
            tempoBpm.exchange (std::clamp (bpm, minTempoBpm, maxTempoBpm));
    }
    // The sketch's "outputEnabled" and "playbackMode" as the audio block reads them (1 = TRIGGER).
    bool isOutputEnabled() const noexcept { return blk.outputEnabled.load (std::memory_order_relaxed); }
    int getPlaybackMode() const noexcept { return blk.playbackMode.load (std::memory_order_relaxed); }
    // The playback bar's switches (message thread): each writes the sketch's value and the one the
    // audio block loads, with a single store. The output flag itself is handed to the roll.
    void setTriggerEnabled (bool on) noexcept { sketch.triggerEnabled = on; }
    void setPlaybackMode (int mode) noexcept
    {
        sketch.playbackMode = mode;
        blk.playbackMode.store (mode);
    }
    std::atomic<bool>& getOutputEnabledFlag() noexcept { return blk.outputEnabled; }
    double getHostPosition() const noexcept { return hostPosition.load(); }
    bool isHostPositionValid() const noexcept { return hostPositionValid.load(); }
    // The host plays with its own loop on (the last block's position said so).
    bool isHostLoopActive() const noexcept { return hostLooping.load (std::memory_order_relaxed); }
    void setHostLoopForTests (bool looping) noexcept { hostLooping.store (looping); }
    bool runsAsStandaloneProgram() const noexcept { return wrapperType == wrapperType_Standalone || runningAsStandalone(); }
    // A host's resting cursor, as a block would report it (tests).
    void setHostPositionForTests (double ppq, bool valid) noexcept { hostPosition.store (ppq), hostPositionValid.store (valid); }
    double getPlayOffsetBeats() const noexcept { return playOffsetBeats.load(); }
    // The plan of the last audio block (audio thread, or a test driving processBlock).
    const quillotone::BlockPlan& getLastBlockPlan() const noexcept { return lastPlan; }

    //==============================================================================================
    // Note models: the live sketch, the audition, the note-preview overlay, the flattened playlist
    // and the trigger clips.
    NoteSequence& getLiveSequence() noexcept { return liveSequence; }
    NoteSequence& getAuditionSequence() noexcept { return auditionSequence; }
    NoteSequence& getPreviewSequence() noexcept { return previewSequence; }
    NoteSequence& getPlaylistSequence() noexcept { return playlistSequence; }
    NoteSequence& getTriggerClipSequence() noexcept { return triggerClipSequence; }
    PatternBank& getPatternBank() noexcept { return patternBank; }
    // Makes sure a pattern of the bank shows and plays the live sketch and records it as the pattern
    // the sketch document reports (message thread).
    Pattern* ensureBoundPattern();
    // Takes and clears the bank's changed flag; true when what derives from the bank must be rebuilt.
    // While the playlist plays patterns, a changed arrangement is flattened again into the playlist
    // sequence and the take-clip sequence, with note ids that stay from one flattening to the next.
    bool refreshPlaylistSequence();
    // The notes playback would play, for an export or a render: the arrangement flattened afresh
    // when the playlist is on and adds something, else a copy of the sketch's notes. Leaves what
    // plays untouched (message thread).
    void getRenderNotes (std::vector<NoteData>& out);

    // State switching, auditions, the preview overlay and linked instances (StateSwitchAsync.h,
    // NoteAudition.h, NotePreviewOverlay.h, LinkedInstances.h; set up in ProcessorLinks.cpp).
    quillotone::StateSwitchAsync& getStateSwitch() noexcept { return *stateSwitch; }
    void clearPendingStateSwitch() noexcept { stateSwitch->clearPendingSwitch(); }
    quillotone::PlaylistFlags& getPlaylistFlags() noexcept { return playlistFlags; }
    quillotone::NoteAudition& getNoteAudition() noexcept { return noteAudition; }
    bool startPreview (const NoteSequence::NoteList& notes, double startBeat, double lengthBeats, bool loop, int source)
    {
        return noteAudition.startPreview (notes, startBeat, lengthBeats, loop, source);
    }
    void stopPreview (int sourceFilter) { noteAudition.stopPreview (sourceFilter); }
    bool updatePreview (const NoteSequence::NoteList& notes, double startBeat, double lengthBeats)
    {
        return noteAudition.updatePreview (notes, startBeat, lengthBeats);
    }
    void toggleTransport (double startBeat) { noteAudition.toggleTransport (startBeat); }
    // The roll's stamp preview played on the internal transport: its mode and kind (1 the chord
    // stamp, 2 a saved stamp). The roll reads them each tick; it follows the preview's playhead
    // only while a preview of a known kind plays.
    void setStampPreviewMode (bool on, int kind) noexcept
    {
        stampPreviewKind.store (kind);
        stampPreviewMode.store (on);
    }
    bool isStampPreviewMode() const noexcept { return stampPreviewMode.load(); }
    int getStampPreviewKind() const noexcept { return stampPreviewKind.load(); }
    bool isPlayingStampPreview() const noexcept
    {
        const int kind = stampPreviewKind.load();
        return stampPreviewMode.load() && (kind == 1 || kind == 2) && internal.playing.load();
    }
    // 0: the sounding notes bend with their curves; 1 and 2: the built-in SoundFont player steps
    // its bends itself, so auditions send centred bends.
    int getPitchBendMode() const noexcept
    {
        return getRequestedInstrumentKind() == quillotone::instrumentKindSoundFont ? soundFontPlayer.getBendMode() : 0;
    }
    quillotone::NotePreviewOverlay& getNotePreviewOverlay() noexcept { return notePreview; }
    void setNotePreview (const NoteSequence::NoteList& notes) { notePreview.setNotePreview (notes); }
    void refreshNotePreview() { notePreview.refreshNotePreview(); }
    void clearNotePreview() { notePreview.clearNotePreview(); }
    quillotone::LinkedInstances& getLinks() noexcept { return *links; }
    // The name other instances' Link panels list this one under, saved with the sketch as
    // "instanceName": trimmed, blank gives "Quillotone". Message thread.
    void setInstanceName (const juce::String& name);
    juce::String getInstanceName() const;
    // Version of the notes snapshot the last audio block played.
    std::uint64_t getLastPlayedSnapshotVersion() const noexcept { return lastSnapshotVersion.load(); }

    // Flags copied from the settings store for the audio block and the CLAP side.
    bool getClapNoteExpressionsEnabled() const noexcept { return clapNoteExpressions.load(); }
    int getInterfaceMidiRouting() const noexcept { return interfaceMidiRouting.load(); }
    void setInterfaceMidiRouting (int mode) noexcept { interfaceMidiRouting.store (juce::jlimit (0, 2, mode)); }
    int getRecordOffsetMs() const noexcept { return recordOffsetMs.load(); }
    void setRecordOffsetMs (int ms) noexcept { recordOffsetMs.store (juce::jlimit (-150, 150, ms)); }

    //==============================================================================================
    // Per-sketch settings (message thread). Call applySketchSettings after changing them so the
    // audio block sees the transport-related values.
    quillotone::SketchSettings& getSketchSettings() noexcept { return sketch; }
    void applySketchSettings() noexcept;

    // Records kept for the sketch (message thread).
    std::vector<quillotone::TriggerCue>& getTriggerCues() noexcept { return triggerCues; }
    std::vector<quillotone::TriggerModRoute>& getTriggerModRoutes() noexcept { return triggerModRoutes; }
    // Whether the trigger dialog shows its modulation matrix (kept while the dialog is closed).
    bool isTriggerModMatrixExpanded() const noexcept { return triggerModMatrixExpanded.load(); }
    // Returns the previous state.
    bool setTriggerModMatrixExpanded (bool open) noexcept { return triggerModMatrixExpanded.exchange (open); }
    std::vector<quillotone::SavedDesign>& getSavedDesigns() noexcept { return savedDesigns; }
    std::vector<quillotone::SavedExprGradient>& getSavedExprGradients() noexcept { return savedExprGradients; }
    std::map<int, quillotone::CustomNoteRowSettings>& getCustomNoteRows() noexcept { return customNoteRows; }

    // MIDI played in the interface: previews and note-offs (untimed), the on-screen keyboard
    // (time-stamped) and the piano roll's perform mode. Message thread; false when dropped.
    bool pushUiMidi (const juce::MidiMessage& m) noexcept { return uiMidi.push (m); }
    // A second ring of 32 for the roll's key notes (note-ons and note-offs only), so a burst of
    // previews in the first ring never drops a key's note-off. Drained by the block like the first.
    bool pushUiMidiAlt (const juce::MidiMessage& m) noexcept { return uiMidiAlt.push (m); }
    bool pushTimedUiMidi (const juce::MidiMessage& m) noexcept { return timedUiMidi.push (m); }
    // The voice engine's MIDI (its analysis thread is this queue's only writer). Notes and bends
    // keep the last slots to themselves, so a burst of controllers can never push out a note-off;
    // refused controllers are counted (VoiceCapture.cpp).
    bool pushVoiceMidi (const juce::MidiMessage& m) noexcept;
    static constexpr int voiceMidiNoteReserve = 64;
    std::uint32_t getVoiceMidiRefused() const noexcept { return voiceMidiRefused.load(); }
    std::uint32_t getVoiceMidiLost() const noexcept { return voiceMidiLost.load(); }
    bool pushLiveInputMidi (const juce::MidiMessage& m) noexcept { return liveInputMidi.push (m); }
    // Age in milliseconds of the newest time-stamped interface message the last block played.
    double getMeasuredInterfaceLatencyMs() const noexcept { return interfaceLatencyMs.load(); }
    // The interface MIDI the last block collected (audio thread, or a test driving processBlock).
    const juce::MidiBuffer& getBlockInterfaceMidi() const noexcept { return interfaceOnlyMidi; }
    // Set while an oscilloscope shows the processor's audio.
    void setScopeActive (bool on) noexcept { blockDisplay.setScopeActive (on); }
    bool isScopeActive() const noexcept { return blockDisplay.isScopeActive(); }

    // Learning a cue's note from the next played note: the interface arms a cue, the audio block
    // offers the note, loading a sketch cancels the wait.
    void armCueLearn (int cueIndex) noexcept;
    int getArmedCueLearn() const noexcept;
    uint32_t getCueLearnGeneration() const noexcept;
    int getPendingLearnedNote() const noexcept;
    void offerLearnedNote (int note) noexcept; // audio thread
    // Returns the cue that was waiting for a note, or -1.
    int cancelCueLearn() noexcept;

    // Buffers sized by prepareToPlay (exposed so callers and tests can see they are kept).
    const juce::AudioBuffer<float>& getWorkBuffer() const noexcept { return workBuffer; }
    const juce::AudioBuffer<float>& getVoiceBuffer() const noexcept { return voiceBuffer; }
    const juce::AudioBuffer<float>& getAccentBeep() const noexcept { return accentBeep; }
    const juce::AudioBuffer<float>& getNormalBeep() const noexcept { return normalBeep; }
    size_t getNoteListCapacity() const noexcept { return playedNotes.capacity(); }
    // Audio thread (or with the audio thread stopped): the version of the played list the last block used.
    std::uint64_t getPlayedListVersion() const noexcept { return playedNotes.current().version; }
    // Outgoing events waiting for room in the host's MIDI buffer (audio thread, or stopped).
    int getWaitingHostMidiEvents() const noexcept { return hostMidiWriter.waitingEvents(); }
    void prepareMetronomeBeeps (double sampleRate);

    // Guards prepare, release and the message-thread controls; the audio block only tries it.
    juce::CriticalSection& getProcessorLock() noexcept { return processorLock; }

    //==============================================================================================
    // Sketch document (SketchState.cpp). Hosts may write or load the state from any thread; every
    // message-thread edit of the sketch settings, records, identity or instruments' saved content
    // holds this lock so a state call never sees it half made.
    const juce::CriticalSection& getSketchStateLock() const noexcept { return stateLock; }
    quillotone::SketchDocumentState& getSketchDocument() noexcept { return document; }
    // Around a sketch-file write: the document written in between carries the pending revision.
    void beginSketchRevision (const juce::String& kind);
    void finishSketchRevision (bool saved);
    // For a save written from an earlier snapshot: the notes version it holds counts as saved.
    void finishSketchRevision (bool saved, std::uint64_t savedVersion);
    // A new, empty sketch's identity; forgets the kept sections.
    void startNewSketch();
    // The notes the sketch saves (those of the live sequence).
    NoteSequence::NoteList getSketchNotes();
    // Set by every accepted load; the editor's timer takes sketchLoaded.
    bool wasStateRestored() const noexcept { return document.stateRestored.load (std::memory_order_acquire); }
    bool takeSketchLoaded() noexcept { return document.sketchLoaded.exchange (false); }
    int getInstrumentMode() const noexcept { return document.instrumentMode.load(); }
    // The MIDI output mode (1: one channel with a shared pitch bend), as the sketch set it.
    int getMidiOutputMode() const noexcept { return outputMode.load(); }
    // Whether the multi-channel output is on, as the last applied sketch settings gave it.
    bool isMultiChannelOutput() const noexcept { return triggerBlock.multiChannelOut.load(); }
    void setMidiOutputMode (int mode) noexcept { outputMode.store (mode); }
    void setInstrumentMode (int mode) noexcept;
    void publishTriggerState();
    uint64_t getTriggerStateVersion() const noexcept { return triggerStateVersion.load(); }
    const quillotone::PitchSpelling& getNoteSpelling() const noexcept { return document.noteSpelling; }
    // The roll's current key spelling (message thread), which the MIDI export spells with.
    void setNoteSpelling (const quillotone::PitchSpelling& s) { document.noteSpelling = s; }

    // Built-in instruments and voice routes.
    BuiltInSynth& getBuiltInSynth() noexcept { return builtInSynth; }
    SoundFontPlayer& getSoundFontPlayer() noexcept { return soundFontPlayer; }
    BuiltInSampler& getSampler() noexcept { return sampler; }
    DrumKit& getDrumKit() noexcept { return drumKit; }
    // The sounds of the voice's percussion triggers and the voice panel's audition slot (8).
    quillotone::VoiceTriggerSamples& getVoiceTriggerSamples() noexcept { return voiceTriggerSamples; }
    // The voice panel's learned control key.
    quillotone::VoiceControlKey& getVoiceControlKey() noexcept { return voiceControlKey; }
    // The audio scan's render preview (published by the render worker) and its solo switch.
    ScanRenderPreviewSlot& getScanRenderPreview() noexcept { return scanPreview; }
    void setScanPreviewSolo (bool on) noexcept { scanPreviewSolo.store (on); }
    // The sketch's audio-scan layers (they outlive the editor) and the monitor's "audio only" switch.
    ScanLayerList scanLayers;
    std::atomic<bool> scanMonitorOnly{false};
    // F10's timing overlay of the spectrogram painting.
    std::atomic<bool> perfOverlayOn{false};
    // Meters, feedback and scope rings, held-note and tuner values the block publishes.
    quillotone::BlockDisplay& getBlockDisplay() noexcept { return blockDisplay; }
    // The voice routes' one store: the engine's route fields and the sketch's "VoiceRoutes".
    quillotone::VoiceRouteSettings& getVoiceRoutes() noexcept { return voiceEngine.routeStore; }

    //==============================================================================================
    // Metronome and block statistics (Metronome.h, BlockStatistics.h).
    quillotone::Metronome& getMetronome() noexcept { return metronome; }
    quillotone::BlockStatistics& getBlockStatistics() noexcept { return blockStatistics; }
    // The hosted VST3 synth (hosting/SynthHost.h).
    quillotone::SynthHost& getSynthHost() noexcept { return synthHost; }
    // The installed plug-ins the synth menus list, made on first use (message thread).
    quillotone::PluginScanner* getPluginScanner()
    {
        if (pluginScanner == nullptr)
            pluginScanner = std::make_unique<quillotone::PluginScanner>();
        return pluginScanner.get();
    }
    // The hosted synth's set-up check: the last mismatch text and voice count the user answered,
    // and a flag raised when the synth's MPE set-up changed.
    juce::String handledMismatchText;
    int handledVoices = 0;
    std::atomic<bool> synthSetupChanged{false};
    // An offline render of the sketch runs (the editor's audio export).
    std::atomic<bool> renderActive{false};
    // Whether an edit is refused now (the editor's roll answers; empty: never).
    std::function<bool()> editBlockedQuery;
    // The four effect slots after the instrument, and the MIDI generator before it.
    quillotone::FxChain& getFxChain() noexcept { return fxChain; }
    MidiGeneratorSlot& getMidiGenerator() noexcept { return midiGenerator; }
    // Sums the latency of the loaded, unbypassed effect slots (one try of the chain's lock) and
    // reports it to the host; after every slot change and when the chain's restore completes.
    void updateFxChainLatency();
    // The two built-in sound pairs: the clicks, and the beeps made for the current rate.
    quillotone::MetronomeSoundPair getClickSoundPair() const noexcept { return {&normalClick, &accentClick}; }
    quillotone::MetronomeSoundPair getBeepSoundPair() const noexcept { return {&normalBeep, &accentBeep}; }
    // Makes the two clicks (once, at construction) and the beeps at 44100 Hz.
    void loadMetronomeSounds();
    // Whether the standalone program's self-test waits to run.
    bool isSelfTestScheduled() const noexcept { return selfTest != nullptr; }

    //==============================================================================================
    // MIDI ports, CC lane playback, the voice bus and the voice engine (MidiBridgeOut.h,
    // MidiInputPorts.h, CCLanePlayback.h, VoiceBusReader.h, voice/VoiceEngine.h).
    using MidiBridgeOut = quillotone::MidiBridgeOut;
    MidiBridgeOut& getMidiBridgeOut() noexcept { return midiBridgeOut; }
    // Opens the named output port ("midiOutDev"); an empty name closes it. False when it cannot open.
    bool setMidiOutputDevice (const juce::String& name) { return midiBridgeOut.openOutput (name); }
    quillotone::MidiInputPorts& getMidiInputPorts() noexcept { return midiInputPorts; }
    // Routing: messages that came back in from our own output and were dropped, and the play
    // engine's request to set its output up again after the output mode changed.
    std::uint32_t getBlockedEchoCount() const noexcept { return echoGuard.getBlockedCount(); }
    void requestOutputReconfigure() noexcept { outputReconfigure.store (true); }
    bool isOutputReconfigurePending() const noexcept { return outputReconfigure.load(); }
    bool takeOutputReconfigure() noexcept { return outputReconfigure.exchange (false); }
    // Set by the first editor that looked for the default template, and once the user picked an
    // output mode in the first-run choice (either keeps the start-up steps from coming back).
    std::atomic<bool> firstSketchFlag{false}, outputModeChosen{false};
    // The host has run audio, its last block is over 250 ms old and interface events wait for it.
    bool isHostSuspendedWithEvents() const noexcept
    {
        const double last = getLastAudioBlockMs();
        return last > 0.0 && juce::Time::getMillisecondCounterHiRes() - last > 250.0 && (!uiMidi.isEmpty() || !uiMidiAlt.isEmpty());
    }
    bool setMidiInputEnabled (const juce::String& name, bool on) { return midiInputPorts.setMidiInputEnabled (name, on); }
    // The sketch reader's step for its saved ports ("midiInDev"): the standalone program's device
    // manager opens them, so there the list is only taken; a plug-in opens each itself. A port that
    // is gone stays chosen (a later save keeps it) and is reported here; the rest of the load goes on.
    void restoreMidiInputs (const juce::StringArray& names);
    // The saved ports the last load could not open (message thread).
    juce::StringArray getUnavailableMidiInputs() const { return unavailableMidiInputs; }
    // The audio block's CC lane player (an offline render makes its own).
    quillotone::CCLanePlayback& getCCLanePlayback() noexcept { return ccLanePlayback; }
    quillotone::VoiceBusReader& getVoiceBusReader() noexcept { return voiceBusReader; }
    // Switches the voice bus under the processor lock (the block is silent meanwhile).
    void setVoiceBusIndex (int index)
    {
        sketch.voiceBus = quillotone::VoiceBus::clampBusIndex (index);
        voiceBusReader.setBusIndex (index, processorLock);
    }
    VoiceEngine& getVoiceEngine() noexcept { return voiceEngine; }
    // The input recorder the audio block feeds with voice audio (null: none); attached under the lock.
    void setVoiceCaptureTarget (quillotone::VoiceCaptureTarget* target) noexcept
    {
        voiceInput.setCaptureTarget (target, processorLock);
    }
    const quillotone::FeedbackRings& getFeedbackRings() const noexcept { return feedbackRings; }
    VoiceProfile& getVoiceProfile() noexcept { return voiceProfile; }

    // The input recorder, made with the processor; prepareToPlay starts it for host feeding
    // (VoiceCapture.cpp).
    InputRecorder& getInputRecorder() noexcept { return inputRecorder; }
    // Whether the live voice analysis is wanted (the voice switch); prepareToPlay passes it on.
    void setVoiceAnalysisWanted (bool on) noexcept { voiceAnalysisWanted.store (on); }
    bool isVoiceAnalysisWanted() const noexcept { return voiceAnalysisWanted.load(); }
    // The standalone program's audio device manager, when it has one (the program installs the
    // lookup; plug-ins and tests have none unless they set one).
    using DeviceManagerLookup = juce::AudioDeviceManager* (*)();
    static void setStandaloneDeviceManagerLookup (DeviceManagerLookup lookup) noexcept;
    static juce::AudioDeviceManager* getStandaloneDeviceManager() noexcept;
    // Starts the live voice analysis: from the standalone's device when there is one with input,
    // else host-fed at the processor's rate. Stop leaves the host feed running without analysis.
    bool startVoiceCapture();
    void stopVoiceCapture();
    // About 30 times a second: lets the voice bus recover from a foreign layout.
    void checkVoiceBusMismatch();

    //==============================================================================================
    // Built-in instrument choice (InstrumentSelection.cpp). The interface writes the requested kind;
    // the next audio block takes it and silences the instrument it leaves.
    uint8_t getRequestedInstrumentKind() const noexcept { return (uint8_t)document.instrumentMode.load(); }
    bool hasBuiltInInstrument() const noexcept { return getRequestedInstrumentKind() != 0; }
    void setRequestedInstrumentKind (uint8_t kind) noexcept { document.instrumentMode.store ((int)kind); }
    // The kind the last block played (audio thread, or a test driving processBlock).
    uint8_t getInstrumentKindInUse() const noexcept { return blk.instrument.inUse; }
    // Audio thread: one block of the given kind's instrument, driven by midi.
    void renderBuiltInInstrument (uint8_t kind, juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi);
    void renderCurrentInstrument (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi);

    //==============================================================================================
    // Audio block controls (AudioBlock.cpp).
    quillotone::PlayEngine& getPlayEngine() noexcept { return blk.engine; }
    void requestPanic() noexcept { blk.panicRequest.store (true); }
    // A 1000 Hz tone of 0.2 seconds, mixed into the output.
    void requestTestTone() noexcept;
    int getTestToneRemaining() const noexcept { return blk.testToneRemaining.load(); }
    void setOutputSwitching (bool on) noexcept { blk.switching.store (on); }
    void setOutputMuted (bool on) noexcept { blk.muted.store (on); }
    bool isOutputMuted() const noexcept { return blk.muted.load(); }
    bool isBypassedNow() const noexcept { return blk.bypassed.load(); }
    // Set while the host bypasses the plug-in; the roll reads it for its "disabled" card.
    const std::atomic<bool>* getHostBypassFlag() const noexcept { return &blk.hostBypassed; }
    bool isEffectivelyPlaying() const noexcept { return blk.effectivePlaying.load(); }
    uint64_t getProcessedBlockCount() const noexcept { return blk.processedBlocks.load(); }
    // True while an audition from the roll or the pattern plays on the internal transport.
    bool isPlaybackActive() const noexcept;
    // Switches the instrument output off for a while (and back on only when this switched it off).
    bool setInternalAudioSuspended (bool suspend) noexcept;
    bool isInternalAudioEnabled() const noexcept { return blk.internalAudioEnabled.load(); }
    // MIDI learn's last captured message: the counter (raised once a message) read first, then the
    // code (controller, -1 bend, -2 pressure) and channel of one and the same message.
    struct LearnProbe
    {
        uint32_t counter = 0;
        int code = 0, channel = 0;
    };
    LearnProbe getLearnProbe() const noexcept
    {
        LearnProbe probe;
        probe.counter = blk.learnCounter.load (std::memory_order_acquire);
        const auto pair = quillotone::unpackLearnPair (blk.learnPair.load (std::memory_order_acquire));
        probe.code = pair.first;
        probe.channel = pair.second;
        return probe;
    }
    uint32_t getLearnCounter() const noexcept { return blk.learnCounter.load (std::memory_order_acquire); }
    // Held played notes 0..63 and 64..127 as bit masks.
    std::pair<uint64_t, uint64_t> getHeldInputMasks() const noexcept
    {
        return {blk.heldInputLow.load(), blk.heldInputHigh.load()};
    }
    const quillotone::InterfaceMidiRouter& getInterfaceRouter() const noexcept { return blk.interfaceRouter; }
    // The block's outgoing MIDI, as handed to the MIDI output (audio thread, or a test).
    const juce::MidiBuffer& getLastOutgoingMidi() const noexcept { return *lastOutgoing; }
    // Message thread: makes room for expanding the notes the block plays, so the audio thread never
    // allocates for them. The processor's timer calls it whenever the notes change; tests call it
    // after editing notes.
    void prepareNotePlayback();
    // Audio thread: swaps in the newest prepared played list (offline, brings it up to date itself).
    void takePlayedNotes (NoteSequence& sequence, const NoteSequence::SnapshotGuard& snapshot);

    // Trigger playback, MIDI recording and the multi-channel output (TriggerBlock.cpp). Housekeeping
    // applies a learned cue note and prunes the retired snapshots; committing moves the recorded notes
    // and CC-lane values into the live sketch. All run on the message thread (the processor's timer
    // calls them), which is the rings' only reader.
    quillotone::TriggerBlockState& getTriggerBlock() noexcept { return triggerBlock; }
    void runTriggerHousekeeping();
    int commitRecordedNotes();
    // Notes played on the computer keyboard while recording (the message thread is the only
    // producer); at most keyboardRecordedCapacity wait for the next commit, the rest are dropped.
    bool queueKeyboardRecordedNote (NoteData note);
    static constexpr int keyboardRecordedCapacity = 256;
    int getQueuedKeyboardNoteCount() const noexcept { return (int) (keyboardRecorded.size() - keyboardRecordedRead); }
    int commitRecordedEvents();

    // The recorded notes and controller moves, one at a time, for the drain (message thread, the
    // rings' only reader). Notes: the audio thread's ring first, then the keyboard's queue.
    bool popRecordedNote (NoteData& out);
    bool popRecordedCc (quillotone::RecordedEvent& out) { return triggerBlock.recorder.popRecordedEvent (out); }
    // While an editor drains the rings the processor's timer leaves them alone; without one it runs
    // the same drain itself so nothing is lost when the ring fills.
    void setEditorDrainsRecording (bool on) noexcept { editorDrains.store (on); }
    bool isEditorDrainingRecording() const noexcept { return editorDrains.load(); }
    // The processor timer's own drain (also what tests call for a processor without an editor).
    int drainRecordedNotesWithoutEditor();
    std::uint32_t getEmittedRecordedNotes() const noexcept { return triggerBlock.recorder.getEmittedNoteCount(); }
    std::uint32_t getRecordStartNoticeCounter() const noexcept { return triggerBlock.recorder.getStartNoticeCounter(); }
    std::int32_t getRecordStartNote() const noexcept { return triggerBlock.recorder.getStartNote(); }
    quillotone::MidiRecorder::TraceCounters getRecordTraceCounters() const noexcept
    {
        return triggerBlock.recorder.getTraceCounters();
    }
    bool isMidiRecordArmed() const noexcept { return triggerBlock.record.armed.load(); }

    // CLAP outbound events and capability answers (ClapOutput.cpp), for a CLAP wrapper to forward to.
    // The events call runs on the audio thread after each block.
    void addOutboundEventsToQueue (quillotone::clap::OutputEventQueue& queue, const juce::MidiBuffer& blockMidi,
                                   int sampleOffset) noexcept;
    bool supportsOutboundEvents() const noexcept;
    bool isInputMainPort (int portIndex) const noexcept { return quillotone::clapcaps::isInputMainPort (portIndex); }
    bool supportsClapNoteDialect (bool isInputPort) const;
    bool prefersClapNoteDialect (bool isInputPort) const;
    const quillotone::ClapNoteConverter& getClapNoteConverter() const noexcept { return clapNotes; }

    // Where mapped host parameters go (ProcessorParameterMapping.cpp): the default table, FX mixes and
    // the latency report (message thread; the report never waits for the audio block).
    quillotone::HostParameterMapping& getParameterMapping() noexcept { return *parameterMapping; }
    void clearParamMappings() { parameterMapping->clearParamMappings(); }
    int mapFxMix (int fxSlot, const juce::String& name) { return parameterMapping->mapFxMix (fxSlot, name); }
    void reportLatency() { parameterMapping->reportLatency(); }

    //==============================================================================================
    // What the editor's loop reads and writes beside the figures above.
    // The loop's own speed in milliseconds: the longest tick since the trace last read it, and a
    // peak that decays slowly.
    std::atomic<float> tickDurationMax{0.0f}, tickDurationPeak{0.0f};
    // Raised when everything the roll draws must be drawn again; the loop repaints the roll on a change.
    std::atomic<int> rollInvalidation{0};
    // The standalone device's output latency in milliseconds (0 in a plug-in), kept by the editor.
    std::atomic<double> outputLatencyMs{0.0};
    // The pattern the editor's roll shows and records into.
    std::atomic<int> currentPatternId{1};
    bool isPanicPending() const noexcept { return blk.panicRequest.load(); }
    // The sketch's chosen MIDI input names ("midiInDev").
    juce::StringArray getChosenMidiInputs() const { return midiInputPorts.getMidiInputDevices(); }
    // Whether the arrangement adds nothing to playing the sketch (PlaylistTriviality.cpp).
    bool isPlaylistTrivial() const noexcept;
    // Whether the live sketch or any pattern holds a note (InterfaceAccessors.cpp).
    bool sketchHasNotes();
    // Milliseconds since a chosen MIDI input last delivered, or -1 (never, or not chosen).
    int getMidiInputIdleMs (const juce::String& name) const;

private:
    // prepareToPlay's voice step: the recorder starts host-fed and is attached (VoiceCapture.cpp).
    void prepareVoiceInput();
    void mappableSlotChanged (int slotIndex, float newValue) noexcept override;
    // Steps of the audio block (AudioBlock.cpp).
    void runAudioBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool hostBypassed);
    void takeRequestedInstrument (juce::AudioBuffer<float>& buffer);
    // Lives for one audio block: on leaving it raises the render generation of each instrument with
    // published sample data that did not render in the block, so data replaced while another
    // instrument is selected is still freed (InstrumentSelection.cpp).
    struct IdleRenderGenerations
    {
        explicit IdleRenderGenerations (QuillotoneAudioProcessor& p) noexcept;
        ~IdleRenderGenerations();
        IdleRenderGenerations (const IdleRenderGenerations&) = delete;
        IdleRenderGenerations& operator= (const IdleRenderGenerations&) = delete;
        QuillotoneAudioProcessor& owner;
        uint64_t sampler, kit, font;
    };
    bool renderAnyInstrument (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& stream);
    void finishOutgoingMidi (juce::MidiBuffer& hostMidi);
    void addHeldNoteOffs (juce::MidiBuffer& stream);
    void runPanicBranch (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& hostMidi);
    bool runStopBranch (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& hostMidi);
    void addHostMidiToStream (const juce::MidiBuffer& hostMidi);
    void addTestTone (juce::AudioBuffer<float>& buffer) noexcept;
    NoteSequence* chooseSequence() noexcept;
    static bool runningAsStandalone();
    void addHostParameters();
    void chooseInterfaceScale();

    const ProcessorVariant variant;
    // Keeps the framework's message system up for as long as any processor lives, whichever
    // wrapper created it.
    juce::ScopedJuceInitialiser_GUI messageSystem;

    // Note models.
    NoteSequence liveSequence, auditionSequence, previewSequence, playlistSequence, triggerClipSequence;
    PatternBank patternBank;
    quillotone::PlaylistIdMap playlistIds, takeClipIds;
    bool playlistStale = true; // the arrangement changed while the playlist was off
    std::atomic<std::uint64_t> lastSnapshotVersion{0};
    std::atomic<bool> clapNoteExpressions{false};
    std::atomic<int> interfaceMidiRouting{0};
    std::atomic<int> recordOffsetMs{0};

    // Transport.
    quillotone::TransportState transport;
    quillotone::BlockTransport blockTransport;
    quillotone::InternalTransport internal;
    std::vector<NoteData> keyboardRecorded;
    size_t keyboardRecordedRead = 0;
    std::atomic<bool> editorDrains{false};
    quillotone::AuditionTransport audition;
    quillotone::TriggerTransport trigger;
    quillotone::BlockPlan lastPlan;
    quillotone::TransportBlock blockLoop; // audio thread: the loop range read for this block
    QuillotonePlayHead internalPlayHead;
    double playHeadSampleRate = 44100.0;
    int preparedBlockSize = 512;
    std::atomic<uint32_t> timeSignature{quillotone::packTimeSignature (4, 4)};
    std::atomic<double> tempoBpm{120.0}, loopStartBar{1.0}, loopCount{0.0};
    std::atomic<int> playOffsetMs{0};
    std::atomic<int> bendRangeOverride{0}, outputMode{0}, monoBendRange{12}, mpeBendRange{48};
    std::atomic<int> soloCount{0};
    std::atomic<bool> noteDragFlag{false};
    std::atomic<bool> engineResyncRequest{false};
    std::atomic<bool> engineFullResyncRequest{false};
    std::atomic<bool> hostPlaying{false}, hostPositionValid{false}, hostLooping{false};
    std::atomic<double> hostPosition{0.0}, playOffsetBeats{0.0};

    // Per-sketch settings and records.
    quillotone::SketchSettings sketch;
    std::vector<quillotone::TriggerCue> triggerCues;
    std::vector<quillotone::TriggerModRoute> triggerModRoutes;
    std::atomic<bool> triggerModMatrixExpanded{false};
    std::vector<quillotone::SavedDesign> savedDesigns;
    std::vector<quillotone::SavedExprGradient> savedExprGradients;
    std::map<int, quillotone::CustomNoteRowSettings> customNoteRows;

    // Host parameters (owned by the framework's parameter list).
    std::array<quillotone::MappableParameter*, quillotone::numMappableParameters> slots{};
    juce::AudioParameterFloat* undoGuard = nullptr;
    juce::AudioParameterFloat* playTrigger = nullptr;
    juce::AudioParameterFloat* stateSelect = nullptr;
    quillotone::CcLaneSlotMask ccLaneSlotMask;
    std::atomic<int> lastCcLaneSlotMoved{-1};
    std::atomic<int> ccLaneSlotMoves{0};
    std::atomic<quillotone::SlotChangeListener*> mappingTarget{nullptr};
    quillotone::SlotListenerLaneTarget ccLaneParameterTarget{mappingTarget};
    std::atomic<int> requestedStateStep{0};

    // Buffers the audio block uses, sized before it runs.
    juce::AudioBuffer<float> workBuffer;
    juce::AudioBuffer<float> voiceBuffer;
    juce::AudioBuffer<float> accentBeep, normalBeep;
    bool workBufferCleared = false;
    quillotone::InterfaceMidiRing<32> uiMidi;
    quillotone::InterfaceMidiRing<32> uiMidiAlt;
    std::atomic<bool> outputReconfigure{false};
    quillotone::InterfaceMidiRing<256> timedUiMidi;
    quillotone::InterfaceMidiRing<256> voiceMidi;
    std::atomic<std::uint32_t> voiceMidiRefused{0}, voiceMidiLost{0};
    quillotone::InterfaceMidiRing<32> liveInputMidi;
    std::atomic<double> interfaceLatencyMs{0.0};
    // The played lists, prepared off the audio thread, and the one this block plays (audio thread).
    quillotone::PlayedNotesExchange playedNotes;
    // Outgoing MIDI into the host's buffer, within the room the host gave it.
    quillotone::HostMidiWriter hostMidiWriter;
    std::span<const NoteData> playedNotesCache;
    juce::MidiBuffer instrumentStream, fxMidiInput, dedupOutput;
    juce::MidiBuffer secondHalfStream, interfaceOnlyMidi, instrumentSwitchMidi;

    juce::CriticalSection processorLock;
    juce::CriticalSection stateLock;
    // The trigger playback's room: read and grown by whichever of the message thread and a host's
    // state thread prepares the played notes. Never held while waiting for processorLock.
    juce::CriticalSection triggerRoomLock;

    // Metronome, block statistics and the self-test.
    quillotone::Metronome metronome{variant == ProcessorVariant::midiEffect};
    quillotone::BlockStatistics blockStatistics;
    juce::AudioBuffer<float> normalClick, accentClick;
    std::unique_ptr<quillotone::SelfTestRunner> selfTest;

    // Sketch document and instruments.
    void writeSketchDocument (juce::XmlElement& root, quillotone::SketchSnapshot& snapshot);
    // readNotes: the root notes section, already read from the text (its element is then empty).
    void applySketchDocument (const juce::XmlElement& root, std::vector<NoteData>* readNotes = nullptr);
    // The sketch's hosted synth, FX chain and MIDI generator sections, applied on the message thread:
    // at once there, otherwise posted and waited for at most pluginSectionsWaitMs. False when the
    // wait ran out (the sections are then applied once the message loop comes to them).
    bool applyPluginSections (const juce::XmlElement& root);
    static constexpr int pluginSectionsWaitMs = 5000;
    // Made once up front, so posts from several threads share one weak-reference master.
    juce::WeakReference<QuillotoneAudioProcessor> selfForPosts;
    BuiltInSynth builtInSynth;
    SoundFontPlayer soundFontPlayer;
    std::atomic<bool> stampPreviewMode{false};
    std::atomic<int> stampPreviewKind{0};
    BuiltInSampler sampler;
    DrumKit drumKit;
    // Before the FX chain and the MIDI generator, which take its format manager.
    quillotone::SynthHost synthHost;
    quillotone::FxChain fxChain;
    MidiGeneratorSlot midiGenerator;
    std::unique_ptr<quillotone::PluginScanner> pluginScanner;
    int fxChainVersionSeen = -1;
    quillotone::VoiceTriggerSamples voiceTriggerSamples;
    quillotone::VoiceControlKey voiceControlKey;
    ScanRenderPreviewSlot scanPreview;
    std::atomic<bool> scanPreviewSolo{false};
    quillotone::BlockDisplay blockDisplay;
    std::atomic<uint64_t> triggerStateVersion{0};
    juce::String lastLoadError;
    juce::StringArray unavailableMidiInputs;
    // MIDI ports, CC lanes, voice bus and voice engine. The input ports come last of these, so they
    // stop and delete their devices before the rest goes.
    VoiceEngine voiceEngine;
    VoiceProfile voiceProfile;
    quillotone::VoiceBusReader voiceBusReader;
    quillotone::VoiceInputStage voiceInput;
    InputRecorder inputRecorder;
    std::atomic<bool> voiceAnalysisWanted{false};
    quillotone::FeedbackRings feedbackRings;
    quillotone::CCLanePlayback ccLanePlayback;
    // Before the ports that use it.
    quillotone::MidiEchoGuard echoGuard;
    MidiBridgeOut midiBridgeOut;
    quillotone::MidiInputPorts midiInputPorts;
    // The audio block's carried state, its work copy of the host's MIDI and the message-thread timer
    // that does what the block may not (AudioBlock.cpp).
    quillotone::AudioBlockState blk;
    juce::MidiBuffer hostMidiWork;
    const juce::MidiBuffer* lastOutgoing = &dedupOutput;
    struct BlockTimer : juce::Timer
    {
        explicit BlockTimer (QuillotoneAudioProcessor& p) : owner (p) {}
        void timerCallback() override;
        QuillotoneAudioProcessor& owner;
    };
    std::unique_ptr<BlockTimer> blockTimer;
    // Trigger playback, MIDI recording and the multi-channel output mapping (TriggerBlock.cpp).
    quillotone::TriggerBlockState triggerBlock;
    quillotone::TriggerPlaybackSettings loadTriggerSettings() const noexcept;
    void prepareTriggerPlayback();
    quillotone::TriggerBlockHold runTriggerInput (const quillotone::HostTransport& host, int numSamples);
    std::span<const NoteData> runTriggerEngineInputs() noexcept;
    void runMultiChannelMapping (std::span<const NoteData> played) noexcept;
    void finishStopBranchTriggers (bool triggerPlayback) noexcept;
    void runMidiRecording (int numSamples) noexcept;
    quillotone::ClapNoteConverter clapNotes;
    std::unique_ptr<quillotone::MappingHost> parameterMappingHost;
    std::unique_ptr<quillotone::HostParameterMapping> parameterMapping;
    void setUpParameterMapping();
    // State switching, auditions, the preview overlay and links (ProcessorLinks.cpp).
    void setUpStateSwitchAndLinks();
    void tearDownStateSwitchAndLinks();
    quillotone::PlaylistFlags playlistFlags;
    quillotone::NoteAudition noteAudition{auditionSequence, audition, internal, hostPlaying, playlistFlags};
    quillotone::NotePreviewOverlay notePreview{previewSequence, liveSequence, playlistSequence, playlistFlags};
    std::unique_ptr<quillotone::StateSwitchAsync> stateSwitch;
    std::unique_ptr<quillotone::LinkInstrumentSide> linkSide;
    std::unique_ptr<quillotone::LinkedInstances> links;
    // Last, so that restore jobs find it expired before anything else goes.
    quillotone::SketchDocumentState document;

    JUCE_DECLARE_WEAK_REFERENCEABLE (QuillotoneAudioProcessor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuillotoneAudioProcessor)
};
