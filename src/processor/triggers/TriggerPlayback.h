#pragma once

#include "processor/BlockTransport.h"
#include "processor/midi/MidiBookkeeping.h"
#include "processor/playengine/PlayEngine.h"
#include "processor/triggers/TriggerClipPlayer.h"
#include "processor/triggers/TriggerState.h"

#include "model/NoteData.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <span>
#include <vector>

namespace quillotone
{
    // One poly trigger slot: a cue playing with its own timing.
    struct TriggerSlot
    {
        bool active = false;
        int cue = -1;
        double start = 0.0;       // the slot's beat 0 on the transport, phase-aligned
        double anchor = 0.0;      // the transport beat at launch
        double sourceStart = 0.0; // the cue's start in the sketch
        double length = -1.0;     // beats, -1 when none
        double loopOffset = 0.0;  // beats from the source start where looping resumes
        int note = -1, channel = -1;
        int bend = 8192, pressure = 0, slide = 64, velocity = 100;
    };

    // What the interface reads of a slot.
    struct TriggerSlotMirror
    {
        std::atomic<bool> active{false};
        std::atomic<double> start{0.0}, sourceStart{0.0}, length{-1.0}, loopOffset{0.0};
        std::atomic<int> cue{-1}, colour{0};
        // Odd while the audio thread rewrites the fields: a reader that sees it odd, or changed
        // across its read, saw two blocks' values and keeps its previous copy.
        std::atomic<uint32_t> sequence{0};
    };

    // One slot as the interface reads it: all fields from one block.
    struct TriggerSlotCopy
    {
        bool active = false;
        double start = 0.0, sourceStart = 0.0, length = -1.0, loopOffset = 0.0;
        int cue = -1, colour = 0;
    };

    struct TriggerPlaybackSettings
    {
        bool polyMode = false;     // "triggerPolyMode" 1
        int triggerNote = -1;      // "triggerNote": the key that plays the sketch without cues, -1 any
        bool loopWhileHeld = true; // "triggerLoopWhileHeld"
        bool tieAtLoop = false;    // "triggerTieAtLoop"
        double beatsPerBar = 4.0;
    };

    // The block's transport as trigger handling needs it.
    struct TriggerTransportView
    {
        bool hostPlaying = false; // with a valid position
        double hostPpq = 0.0;
        InternalTransport* internal = nullptr;
        TriggerTransport* trigger = nullptr;
    };

    // Incoming notes launch trigger cues; live controllers of the triggering keyboard modulate the
    // playing notes through the modulation routes. Audio thread only, except prepare and the atomics
    // read by the interface. Fixed storage; the merged note list is reserved by prepare.
    class TriggerPlayback
    {
    public:
        static constexpr int numSlots = PlayEngine::numTriggerSlots;

        // Message thread (prepareToPlay, and whenever the played notes change): a pool of merged notes
        // whose curve lists hold the longest lanes of played, so copying into them never allocates
        // (notes carrying LFO or chop records are the exception until a copy of the same shape was
        // made once), and room in the pass-through buffer.
        void prepare (std::span<const NoteData> played, size_t poolSize, int midiBytes);
        // The room prepare gives, measured apart from giving it, and whether it would add any (so the
        // caller keeps the audio block out only then).
        struct Room
        {
            // The longest list of each kind among the played notes (LFO records: the most per note,
            // and the longest of each of their curves).
            enum List
            {
                pitch, pressure, slide, pan, gradient, colours,
                pitchLfos, pitchLfoCurve, exprLfos, exprLfoCurve,
                chopCurve, chopCuts, chopSlices,
                numLists
            };
            size_t pool = 0;
            std::array<size_t, numLists> longest{};
            int midiBytes = 0;
        };
        static Room roomFor (std::span<const NoteData> played, size_t poolSize, int midiBytes) noexcept;
        bool needsPrepare (const Room& wanted) const noexcept;
        void prepare (const Room& wanted);
        size_t mergedCapacity() const noexcept { return pool.size(); }

        // Offers the first note-on of midi to the cue being learned, if any.
        void learnCueNote (const juce::MidiBuffer& midi, TriggerStatePublisher& state) noexcept;

        // The incoming events of the block: launches, releases and live values. midi is replaced by
        // the events that were not consumed. playedNotes: the played list (for cue lengths).
        // Slot releases go to engineOut.
        void handleIncomingMidi (juce::MidiBuffer& midi, juce::MidiBuffer& engineOut, const PublishedTriggerCues* cues,
                                 const PublishedTriggerModRoutes* routes, const TriggerPlaybackSettings& settings,
                                 TriggerTransportView& transport, PlayEngine& engine,
                                 std::span<const NoteData> playedNotes) noexcept;

        // Fills the trigger transport's cue fields for the block's advance.
        void describeTransport (TriggerTransport& t, const PublishedTriggerCues* cues,
                                const TriggerPlaybackSettings& settings,
                                std::span<const NoteData> playedNotes) const noexcept;

        // Beats folded back by the last advance move every active slot back.
        void applyWrapShift (double shift) noexcept;
        // The advance ran past the played notes of a mono cue.
        void closeGate() noexcept { gate.store (false); }

        // Poly mode: the slots' notes for [blockStart, blockEnd), tagged by slot and pass.
        std::span<const NoteData> mergePolyNotes (std::span<const NoteData> played, double blockStart, double blockEnd,
                                                  const TriggerPlaybackSettings& settings) noexcept;

        // Mono mode: copies of the played notes that overlap [cueStart, cueEnd), in the prepared room.
        std::span<const NoteData> cueWindow (std::span<const NoteData> played, double cueStart, double cueEnd) noexcept;

        // The engine's modulation records from the routes and the live values.
        void applyModulationRoutes (PlayEngine& engine, const PublishedTriggerModRoutes* routes, bool triggerPlayback,
                                    bool polyMode) noexcept;

        // Any other playback mode, every block. True when the instrument was told all notes off (the
        // caller then raises the voice engine's output reset).
        bool leaveTriggerPlayback (TriggerClipPlayer& clips, juce::MidiBuffer& instrumentStream) noexcept;
        // The stop branch: slots, map, held keys, gate and cue back to idle.
        void resetAll() noexcept;

        // The sketch beat the latest poly slot plays at position, or NaN.
        double displayBeat (double position) const noexcept;

        static double cueLength (const PublishedTriggerCues::Entry& cue, std::span<const NoteData> notes,
                                 double beatsPerBar) noexcept;
        static double monoCueEnd (const PublishedTriggerCues::Entry& cue, std::span<const NoteData> notes,
                                  double beatsPerBar) noexcept;
        static double syncGrid (int sync, double beatsPerBar) noexcept;
        static double launchPhase (double beat, double grid) noexcept;
        // The first cue a note selects, -1 none; with no cues, 0 (the whole sketch) for the trigger note.
        static int chooseCue (const PublishedTriggerCues* cues, int note, int triggerNote) noexcept;

        // Per-note start offsets written by the trigger clip player.
        std::array<double, 128>& getStartOffsets() noexcept { return startOffsets; }

        // Inspection (interface and tests).
        const TriggerSlot& getSlot (int i) const noexcept { return slots[(size_t)i]; }
        const TriggerSlotMirror& getMirror (int i) const noexcept { return mirrors[(size_t)i]; }
        // Message thread: slot i's fields from one write, never waiting on the audio thread; false
        // when a write overlapped every attempt (the caller keeps what it had).
        bool readMirror (int i, TriggerSlotCopy& out) const noexcept;
        int getCurrentCue() const noexcept { return currentCue; }
        bool isGateOpen() const noexcept { return gate.load(); }
        int getHeldCount() const noexcept { return heldCount.load(); }
        int getLastTriggerVelocity() const noexcept { return lastVelocity.load(); }
        int getLiveBend() const noexcept { return liveBend.load(); }
        int getLivePressure() const noexcept { return livePressure.load(); }
        int getLiveSlide() const noexcept { return liveSlide.load(); }
        int getLiveChannelOneBend() const noexcept { return liveChannelOneBend.load(); }
        int getLiveController (int cc) const noexcept { return liveControllers[(size_t)juce::jlimit (0, 127, cc)].load(); }
        // Interface: the controller learn. Arming (or disarming) forgets an untaken result and returns
        // whether a learn was running. The audio thread stores the first matching message's kind (1 note
        // bend, 2 pressure, 3 slide, 4 pitch wheel, 5 a controller) and clears the flag.
        bool armRouteLearn (bool on = true) noexcept
        {
            const bool was = triggerModLearnActive.exchange (on);
            triggerModLearnedSource.exchange (-1);
            return was;
        }
        bool isRouteLearnArmed() const noexcept { return triggerModLearnActive.load(); }
        int getLearnedSourceKind() const noexcept { return triggerModLearnedSource.load(); }
        // The learned kind once (-1 when none), read with its controller number.
        int takeLearnedSource (int& controller) noexcept
        {
            const int kind = triggerModLearnedSource.exchange (-1);
            controller = triggerModLearnedCC.load();
            return kind;
        }
        int getLearnedController() const noexcept { return triggerModLearnedCC.load(); }

    private:
        void launch (const PublishedTriggerCues::Entry& cue, int cueIndex, bool neutral, const juce::MidiMessage& m,
                     const TriggerPlaybackSettings& settings, TriggerTransportView& transport,
                     std::span<const NoteData> playedNotes) noexcept;
        void clearSlot (int i) noexcept;
        void publishMirror (int i, int colour) noexcept;
        void beginMirrorWrite (int i) noexcept;
        void endMirrorWrite (int i) noexcept;
        void resetLiveValues() noexcept;
        void emit (const NoteData& n, int slot, int pass, double offset, double w0, double w1, double relStart,
                   double relEnd, double clip, const TriggerSlot& s, double section, double blockStart, double blockEnd,
                   const TriggerPlaybackSettings& settings) noexcept;

        std::array<TriggerSlot, numSlots> slots{};
        std::array<TriggerSlotMirror, numSlots> mirrors;
        std::array<int8_t, 128> slotOfNote = makeNoSlots();
        HeldNoteTable heldKeys;
        int currentCue = -1;
        int lastChannel = -1;
        std::atomic<int> lastVelocity{100};
        std::atomic<bool> gate{false};
        std::atomic<int> heldCount{0};
        std::atomic<int> liveBend{8192}, livePressure{0}, liveSlide{64}, liveChannelOneBend{8192};
        std::array<std::atomic<int>, 128> liveControllers{};
        // Armed from the interface, answered by the audio thread: atomics, the result taken by exchange.
        std::atomic<bool> triggerModLearnActive{false};
        std::atomic<int> triggerModLearnedSource{-1}, triggerModLearnedCC{0};
        void learnRouteSource (int kind, int controller) noexcept;

        std::array<double, 128> startOffsets{};
        std::vector<NoteData> pool;
        // Per pool note: LFO records kept aside while the copy in it carries fewer, so a later copy
        // with more takes them back instead of making new ones.
        struct SpareLfos
        {
            std::vector<PitchLfo> pitch;
            std::vector<ExprLfo> expr;
        };
        std::vector<SpareLfos> spareLfos;
        size_t mergedCount = 0;
        void copyInto (size_t poolIndex, const NoteData& source) noexcept;
        Room room; // what the pool and the pass-through buffer have been given (message thread)
        juce::MidiBuffer passThrough;
        // Tie-at-loop tables, per note number, rebuilt for every slot.
        std::array<bool, 128> soundsAtEnd{};
        std::array<double, 128> loopStartEnd{};

        static std::array<int8_t, 128> makeNoSlots() noexcept
        {
            std::array<int8_t, 128> a{};
            a.fill (-1);
            return a;
        }
    };
} // namespace quillotone
