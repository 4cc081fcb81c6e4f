#pragma once

#include "processor/BlockTransport.h"
#include "processor/playengine/MemberChannelPool.h"

#include "model/NoteData.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <span>

namespace quillotone
{
    // Modulation of the notes of one trigger slot (or of all notes), accumulated from the trigger
    // modulation routes before each call. Pressure and slide values are on the 0..127 scale.
    struct TriggerSlotModulation
    {
        float pitchOffset = 0.0f; // semitones
        float pressureOffset = 0.0f;
        float slideOffset = 0.0f;
        float pressureScale = 1.0f;
        float slideScale = 1.0f;
        bool pressureOverride = false;
        float pressureOverrideValue = 0.0f;
        bool slideOverride = false;
        float slideOverrideValue = 0.0f;
        bool velocityOverride = false;
        float velocityOverrideValue = 0.0f;
        float velocityOffset = 0.0f;
    };

    // A controller a trigger route sends on every sounding member channel.
    struct TriggerCcOutput
    {
        bool on = false;
        int controller = 1; // low 7 bits are sent
        int value = 0;      // 0..127
        bool absolute = false;
        int reference = 0; // relative outputs send value - reference + 64
    };

    // A note sounding on the single channel of the MonoBend output.
    struct MonoSlot
    {
        bool active = false;
        int noteId = -1;
        int noteNumber = 0;
        double start = 0.0;
        double end = 0.0;
    };

    // Where the engine's diagnostic lines go (the processor adapts its debug log to this). Lines are
    // built only while isOpen() is true.
    class EngineLogSink
    {
    public:
        virtual ~EngineLogSink() = default;
        virtual bool isOpen() const noexcept = 0;
        virtual void writeLine (const char* text) noexcept = 0;
    };

    // The per-block settings the processor copies from the sketch into the engine.
    struct PlayEngineSettings
    {
        int outputMode = 0;                // "midiOutputMode"; 1 = MonoBend, anything else MPE
        int memberBendRange = 48;          // "mpePitchBendRange"
        int managerBendRange = 2;          // "mpeManagerBendRange"
        bool managerWheel = false;         // "mpeWheelEnabled"
        int monoBendRange = 12;            // "monoBendRange"
        bool perSlotMode = false;          // "triggerPolyMode" == 1
        bool tieAtLoop = false;            // "triggerTieAtLoop"
        bool resendRangesAfterStop = true; // false in trigger playback ("playbackMode" 1)
    };

    // Turns the notes of one stretch of an audio block into MIDI: MPE in a lower zone (manager channel
    // 1, member channels 2..15, one note per member channel with its own bend, pressure, CC74 and
    // CC10), or everything on channel 1 with one bend driven by a single owner note (MonoBend).
    //
    // Audio thread only (or an export's render loop driving its own engine), except where marked:
    // soloCount and dragHold are set from the message thread, requestResync from anywhere, and
    // getActiveCount is read anywhere. Nothing allocates except the MIDI buffer growing past its
    // reserved size; callers reserve it (MidiBuffer::ensureSize) before the audio thread runs.
    class PlayEngine
    {
    public:
        static constexpr int numMonoSlots = 16;
        static constexpr int maxTiedNotes = 256;
        static constexpr int maxCcOutputs = 8;
        static constexpr int numTriggerSlots = 8;

        PlayEngine() = default;

        // One stretch of a block: blockStartBeat is the beat at sample 0, blockEndBeat the beat just after
        // the last sample, so tempo and sample rate enter only through the two beats. Events are appended
        // at samples 0..numSamples-1 of this stretch. notes (a pinned snapshot's notes, or a merged list)
        // are walked in vector order and must stay alive for the call. For the second stretch of a block
        // split at the loop end, call setSampleBase (first stretch's length) first and 0 afterwards, and
        // shift its events by that much (renderBlock does all of this).
        void renderPlaybackEvents (juce::MidiBuffer& out, std::span<const NoteData> notes, double blockStartBeat,
                                   double blockEndBeat, int numSamples, bool playing) noexcept;

        // A whole host block: each stretch of the block's plan is rendered at its first sample in out;
        // with no stretch, or when not playing, one stopped call runs. out must have its storage reserved.
        void renderBlock (juce::MidiBuffer& out, std::span<const NoteData> notes,
                          std::span<const EngineStretch> stretches, int blockSamples, bool playing) noexcept;

        // ---- Settings (audio thread, every block) ----
        void applySettings (const PlayEngineSettings& s) noexcept;
        void setMemberBendRange (int semitones) noexcept;
        void setManagerBendRange (int semitones) noexcept;
        void setMonoBendRange (int semitones) noexcept;
        void setManagerWheelEnabled (bool enabled) noexcept;
        // The same setting under the name the block processing uses.
        void setWheelEnabled (bool enabled) noexcept { setManagerWheelEnabled (enabled); }
        void setOutputMode (int mode) noexcept;
        void setSampleBase (int value) noexcept { sampleBase = value > 0 ? value : 0; }
        void setPerSlotMode (bool on) noexcept { perSlotMode = on; }
        void setTieAtLoop (bool on) noexcept { tieAtLoop = on; }
        void setResendRangesAfterStop (bool on) noexcept { resendRangesAfterStop = on; }

        // ---- Shared with other threads ----
        void requestResync() noexcept { resyncRequest.store (true); }
        // A resync that first releases every sounding note (no tie at the loop) and sends the bend
        // ranges again; taken at the start of the next playing call.
        void requestFullResync() noexcept { fullResyncRequest.store (true); }
        void setSoloCount (int count) noexcept { soloCount.store (count, std::memory_order_relaxed); }
        int getSoloCount() const noexcept { return soloCount.load (std::memory_order_relaxed); }
        void setDragHold (bool on) noexcept { dragHold.store (on, std::memory_order_relaxed); }
        bool getDragHold() const noexcept { return dragHold.load (std::memory_order_relaxed); }
        int getActiveCount() const noexcept { return pool.getActiveCount(); }
        // Read-outs for the editor's display (any thread; may be one block old): the member bend
        // range in semitones and the number of notes the engine holds sounding, in either path.
        double pitchBendRange() const noexcept { return publishedBendRange.load (std::memory_order_relaxed); }
        int activeNoteCount() const noexcept { return pool.getActiveCount(); }
        // The sink is read by the audio thread; set it before playback or keep it alive while set.
        void setLogSink (EngineLogSink* sink) noexcept { logSink.store (sink); }

        // ---- Releases and resets ----
        void allNotesOff (juce::MidiBuffer& out) noexcept;
        void releaseAllChannels (juce::MidiBuffer& out) noexcept { pool.releaseAll (out); }
        void releaseTriggerSlot (juce::MidiBuffer& out, int sample, int slot) noexcept
        {
            pool.releaseTriggerSlot (out, sample, slot);
        }
        // Member channels back to their reset state without sending anything (release/prepare).
        void reset() noexcept { pool.reset(); }
        // What a new prepare needs: reset, and the next playing call configures and resyncs afresh.
        void prepare() noexcept;

        // ---- Trigger modulation, filled by the trigger playback before each call ----
        std::array<TriggerCcOutput, maxCcOutputs>& getCcOutputs() noexcept { return ccOutputs; }
        void setCcOutputCount (int count) noexcept { ccOutputCount = clampCount (count, 0, maxCcOutputs); }
        std::array<TriggerSlotModulation, numTriggerSlots>& getSlotModulation() noexcept { return slotModulation; }
        TriggerSlotModulation& getCommonModulation() noexcept { return commonModulation; }

        // ---- MonoBend path ----
        void renderMonoBend (juce::MidiBuffer& out, std::span<const NoteData> notes, double blockStartBeat,
                             double blockEndBeat, int numSamples) noexcept;
        void monoAllNotesOff (juce::MidiBuffer& out) noexcept;
        int allocateMonoSlot (juce::MidiBuffer& out, int sample) noexcept;
        int findBendOwner (std::span<const NoteData> notes) const noexcept;
        void sendMonoExpression (juce::MidiBuffer& out, const NoteData& note, double beat, int sample) noexcept;

        // ---- Inspection (tests, the performance overlay) ----
        const MemberChannelPool& getPool() const noexcept { return pool; }
        const MonoSlot& getMonoSlot (int index) const noexcept { return monoSlots[(size_t)index]; }
        int getMonoLastBend() const noexcept { return monoLastBend; }
        bool isConfigured() const noexcept { return configured; }
        bool areRangesSent() const noexcept { return rangesSent; }
        double getLastBlockEnd() const noexcept { return lastBlockEnd; }
        double getMemberBendRange() const noexcept { return memberBendRange; }

        // Trigger slot of a note id (bits 20..22).
        static constexpr int triggerSlotOf (int noteId) noexcept { return (noteId >> 20) & 7; }

    private:
        using Events = enginemidi::EngineEvents;

        void renderCall (Events& out, std::span<const NoteData> notes, double blockStartBeat, double blockEndBeat,
                         int numSamples, bool playing) noexcept;
        void renderMonoBend (Events& out, std::span<const NoteData> notes, double blockStartBeat, double blockEndBeat,
                             int numSamples) noexcept;
        void monoAllNotesOff (Events& out) noexcept;
        int allocateMonoSlot (Events& out, int sample) noexcept;
        void sendMonoExpression (Events& out, const NoteData& note, double beat, int sample) noexcept;

        static constexpr int clampCount (int v, int lo, int hi) noexcept { return v < lo ? lo : (v > hi ? hi : v); }

        struct CallFrame
        {
            double startBeat = 0.0;
            double endBeat = 0.0;
            double length = 0.0;
            int numSamples = 1;

            int sampleOf (double beat) const noexcept;
            double beatOf (int sample) const noexcept
            {
                return startBeat + (double)sample / (double)numSamples * length;
            }
        };

        bool isEligible (const NoteData& n, int solo) const noexcept;
        static double noteEnd (const NoteData& n) noexcept;
        static bool soundsAt (const NoteData& n, double beat) noexcept;
        // The first note carrying id. hint is the index where it was found last and is tried first (ids are
        // unique within a played list, and a new snapshot mostly keeps the order); it is updated.
        static const NoteData* findNote (std::span<const NoteData> notes, int id, int& hint) noexcept;
        int findBendOwnerSlot (std::span<const NoteData> notes) const noexcept;
        static bool hasExpressionLfo (const NoteData& n) noexcept { return !n.exprLfos.empty(); }
        static int noteOnSampleFor (int s, int numSamples) noexcept;
        int gridAfter (int s) const noexcept;
        int velocityOf (const NoteData& n) const noexcept;
        const TriggerSlotModulation& slotRecordOf (int noteId) const noexcept;

        void sendConfiguration (Events& out) noexcept;
        void sendBendRanges (Events& out) noexcept;
        void sendChannelState (Events& out, int index, const NoteData& n, double beat, int sample) noexcept;
        void resyncMpe (Events& out, std::span<const NoteData> notes, const CallFrame& f, int solo, bool tie) noexcept;
        void noteOffPassMpe (Events& out, std::span<const NoteData> notes, const CallFrame& f) noexcept;
        void noteOnPassMpe (Events& out, std::span<const NoteData> notes, const CallFrame& f, double searchStart,
                            int solo) noexcept;
        void expressionPassMpe (Events& out, std::span<const NoteData> notes, const CallFrame& f) noexcept;
        void freeMonoSlot (int index) noexcept;
        int countMonoActive() const noexcept;
        const NoteData* ownerNote (std::span<const NoteData> notes) const noexcept;
        void logPath (bool mono) noexcept;

        // Shared with other threads.
        std::atomic<int> soloCount{0};
        std::atomic<bool> resyncRequest{false};
        std::atomic<bool> fullResyncRequest{false};
        std::atomic<double> publishedBendRange{48.0};
        std::atomic<bool> dragHold{false};
        std::atomic<EngineLogSink*> logSink{nullptr};

        bool resendRangesAfterStop = true;
        std::array<TriggerCcOutput, maxCcOutputs> ccOutputs{};
        int ccOutputCount = 0;
        std::array<TriggerSlotModulation, numTriggerSlots> slotModulation{};
        TriggerSlotModulation commonModulation{};
        bool perSlotMode = false;
        bool tieAtLoop = false;

        MemberChannelPool pool;
        int sampleBase = 0;
        bool wasPlaying = false;
        bool configured = false;
        bool rangesSent = false;
        double lastBlockEnd = -1.0;
        double memberBendRange = 48.0;
        double managerBendRange = 2.0;
        bool managerWheel = false;
        int outputMode = 0;
        bool modeChanged = false;
        double monoBendRange = 12.0;

        std::array<MonoSlot, numMonoSlots> monoSlots{};
        int monoLastBend = 8192;
        int monoLastPressure = -1;
        int monoLastSlide = -1;
        int monoLastPan = -1;

        // Per-call scratch (kept here so the audio thread never allocates).
        Events stage;
        std::array<bool, maxTiedNotes> noteTaken{};
        std::array<const NoteData*, MemberChannelPool::numChannels> channelNotes{};
        std::array<int, MemberChannelPool::numChannels> channelHints{};
        mutable std::array<int, numMonoSlots> slotHints{};
    };
} // namespace quillotone
