#pragma once

#include "processor/BlockTransport.h"
#include "processor/HostParameters.h"
#include "processor/InterfaceMidiRing.h"
#include "processor/ProcessorRecords.h"
#include "processor/SketchSettings.h"
#include "processor/TransportState.h"

#include "model/NoteSequence.h"
#include "model/Patterns.h"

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
    double getTailLengthSeconds() const override { return 0.0; }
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
    void setStateInformation (const void* data, int sizeInBytes) override;
    // As setStateInformation; false (and nothing changed) when the data is not a sketch.
    bool loadSketchState (const void* data, int sizeInBytes);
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
    void setRangeOverride (bool on, double startBeat, double endBeat)
    {
        transport.setRangeOverride (on, startBeat, endBeat);
    }
    quillotone::TransportBlock readTransportBlock() noexcept { return transport.readTransportBlock(); }
    quillotone::TransportState& getTransportState() noexcept { return transport; }
    void setTimeSignature (int numerator, int denominator) noexcept;
    std::pair<int, int> getTimeSignature() const noexcept;
    int getEffectivePitchBendRange() const noexcept;
    void setPitchBendRangeOverride (int semitones) noexcept { bendRangeOverride.store (semitones); }
    void setSoloCount (int count, bool resync) noexcept;
    int getSoloCount() const noexcept { return soloCount.load(); }
    bool consumeEngineResyncRequest() noexcept { return engineResyncRequest.exchange (false); }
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
    double getHostPosition() const noexcept { return hostPosition.load(); }
    bool isHostPositionValid() const noexcept { return hostPositionValid.load(); }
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
    // Makes sure a pattern of the bank shows and plays the live sketch (message thread).
    Pattern* ensureBoundPattern() { return ::ensureBoundPattern (patternBank, liveSequence); }
    // Takes and clears the bank's changed flag; true when what derives from the bank must be rebuilt.
    bool refreshPlaylistSequence() noexcept { return std::exchange (patternBank.changed, false); }
    // Version of the notes snapshot the last audio block played.
    std::uint64_t getLastPlayedSnapshotVersion() const noexcept { return lastSnapshotVersion.load(); }

    // Flags copied from the settings store for the audio block and the CLAP side.
    bool getClapNoteExpressionsEnabled() const noexcept { return clapNoteExpressions.load(); }
    int getInterfaceMidiRouting() const noexcept { return interfaceMidiRouting.load(); }
    void setInterfaceMidiRouting (int mode) noexcept { interfaceMidiRouting.store (juce::jlimit (0, 2, mode)); }
    int getRecordOffsetMs() const noexcept { return recordOffsetMs.load(); }

    //==============================================================================================
    // Per-sketch settings (message thread). Call applySketchSettings after changing them so the
    // audio block sees the transport-related values.
    quillotone::SketchSettings& getSketchSettings() noexcept { return sketch; }
    void applySketchSettings() noexcept;

    // Records kept for the sketch (message thread).
    std::vector<quillotone::TriggerCue>& getTriggerCues() noexcept { return triggerCues; }
    std::vector<quillotone::TriggerModRoute>& getTriggerModRoutes() noexcept { return triggerModRoutes; }
    std::vector<quillotone::SavedDesign>& getSavedDesigns() noexcept { return savedDesigns; }
    std::vector<quillotone::SavedExprGradient>& getSavedExprGradients() noexcept { return savedExprGradients; }
    std::map<int, quillotone::CustomNoteRowSettings>& getCustomNoteRows() noexcept { return customNoteRows; }

    // MIDI played in the interface: previews and note-offs (untimed), the on-screen keyboard
    // (time-stamped) and the piano roll's perform mode. Message thread; false when dropped.
    bool pushUiMidi (const juce::MidiMessage& m) noexcept { return uiMidi.push (m); }
    bool pushTimedUiMidi (const juce::MidiMessage& m) noexcept { return timedUiMidi.push (m); }
    bool pushLiveInputMidi (const juce::MidiMessage& m) noexcept { return liveInputMidi.push (m); }
    // Age in milliseconds of the newest time-stamped interface message the last block played.
    double getMeasuredInterfaceLatencyMs() const noexcept { return interfaceLatencyMs.load(); }
    // The interface MIDI the last block collected (audio thread, or a test driving processBlock).
    const juce::MidiBuffer& getBlockInterfaceMidi() const noexcept { return interfaceOnlyMidi; }
    // Set while an oscilloscope shows the processor's audio.
    void setScopeActive (bool on) noexcept { scopeActive.store (on); }
    bool isScopeActive() const noexcept { return scopeActive.load(); }

    // Learning a cue's note from the next played note: the interface arms a cue, the audio block
    // offers the note, loading a sketch cancels the wait.
    void armCueLearn (int cueIndex) noexcept;
    int getArmedCueLearn() const noexcept { return cueLearnArmed.load(); }
    uint32_t getCueLearnGeneration() const noexcept { return cueLearnGeneration.load(); }
    int getPendingLearnedNote() const noexcept { return pendingLearnedNote.load(); }
    void offerLearnedNote (int note) noexcept; // audio thread
    // Returns the cue that was waiting for a note, or -1.
    int cancelCueLearn() noexcept;

    // Buffers sized by prepareToPlay (exposed so callers and tests can see they are kept).
    const juce::AudioBuffer<float>& getWorkBuffer() const noexcept { return workBuffer; }
    const juce::AudioBuffer<float>& getVoiceBuffer() const noexcept { return voiceBuffer; }
    const juce::AudioBuffer<float>& getAccentBeep() const noexcept { return accentBeep; }
    const juce::AudioBuffer<float>& getNormalBeep() const noexcept { return normalBeep; }
    size_t getNoteListCapacity() const noexcept { return playedNotesCache.capacity(); }
    void prepareMetronomeBeeps (double sampleRate);

    // Guards prepare, release and the message-thread controls; the audio block only tries it.
    juce::CriticalSection& getProcessorLock() noexcept { return processorLock; }

private:
    void mappableSlotChanged (int slotIndex, float newValue) noexcept override;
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
    std::atomic<std::uint64_t> lastSnapshotVersion{0};
    std::atomic<bool> clapNoteExpressions{false};
    std::atomic<int> interfaceMidiRouting{0};
    std::atomic<int> recordOffsetMs{0};

    // Transport.
    quillotone::TransportState transport;
    quillotone::BlockTransport blockTransport;
    quillotone::InternalTransport internal;
    quillotone::AuditionTransport audition;
    quillotone::TriggerTransport trigger;
    quillotone::BlockPlan lastPlan;
    QuillotonePlayHead internalPlayHead;
    double playHeadSampleRate = 44100.0;
    int preparedBlockSize = 512;
    std::atomic<uint32_t> timeSignature{quillotone::packTimeSignature (4, 4)};
    std::atomic<double> tempoBpm{120.0}, loopStartBar{1.0}, loopCount{0.0};
    std::atomic<int> playOffsetMs{0};
    std::atomic<int> bendRangeOverride{0}, outputMode{0}, monoBendRange{12}, mpeBendRange{48};
    std::atomic<int> soloCount{0};
    std::atomic<bool> engineResyncRequest{false};
    std::atomic<bool> hostPlaying{false}, hostPositionValid{false};
    std::atomic<double> hostPosition{0.0}, playOffsetBeats{0.0};

    // Per-sketch settings and records.
    quillotone::SketchSettings sketch;
    std::vector<quillotone::TriggerCue> triggerCues;
    std::vector<quillotone::TriggerModRoute> triggerModRoutes;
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
    std::atomic<int> requestedStateStep{0};
    int lastStateStep = 0;

    // Buffers the audio block uses, sized before it runs.
    juce::AudioBuffer<float> workBuffer;
    juce::AudioBuffer<float> voiceBuffer;
    juce::AudioBuffer<float> accentBeep, normalBeep;
    bool workBufferCleared = false;
    quillotone::InterfaceMidiRing<32> uiMidi;
    quillotone::InterfaceMidiRing<256> timedUiMidi;
    quillotone::InterfaceMidiRing<32> liveInputMidi;
    std::atomic<double> interfaceLatencyMs{0.0};
    std::atomic<bool> scopeActive{false};
    // The block's note lists (merged trigger list, played-notes cache, two trigger play lists).
    std::vector<NoteData> mergedTriggerNotes, playedNotesCache, triggerPlayListA, triggerPlayListB;
    bool playedNotesCacheValid = false;
    std::atomic<uint32_t> cueLearnGeneration{0};
    std::atomic<int> cueLearnArmed{-1};
    std::atomic<int> pendingLearnedNote{-1};
    juce::MidiBuffer instrumentStream, triggerPassThrough, fxMidiInput, dedupOutput;
    juce::MidiBuffer secondHalfStream, interfaceOnlyMidi, instrumentSwitchMidi;

    juce::CriticalSection processorLock;
    juce::CriticalSection stateLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuillotoneAudioProcessor)
};
