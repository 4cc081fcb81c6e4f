#pragma once

#include "model/NoteSequence.h"
#include "processor/HostParameters.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace quillotone
{
    // Where lanes bound to a host parameter slot apply their value (the parameter-mapping
    // service). Called on the thread that renders; must not block or allocate.
    class CCLaneParameterTarget
    {
    public:
        virtual ~CCLaneParameterTarget() = default;
        virtual void applyCCLaneValue (int slotIndex, float value) noexcept = 0;
    };

    // Hands lane values to whatever mapping service a slot-change listener pointer names at the
    // moment of the call (the processor's parameter mapping; null: nobody, the values go nowhere).
    class SlotListenerLaneTarget : public CCLaneParameterTarget
    {
    public:
        explicit SlotListenerLaneTarget (const std::atomic<SlotChangeListener*>& l) noexcept : listener (l) {}
        void applyCCLaneValue (int slotIndex, float value) noexcept override
        {
            if (auto* target = listener.load())
                target->mappableSlotChanged (slotIndex, value);
        }

    private:
        const std::atomic<SlotChangeListener*>& listener;
    };

    // Plays a sequence's CC automation lanes as MIDI: controllers, pitch bend, channel pressure, or
    // values for host parameter slots. Only changes are sent, at up to eight evenly spaced steps per
    // block. Each renderer keeps its own last-value table, so the live audio block and an offline
    // render each own one and never disturb each other's "already sent" state.
    class CCLanePlayback
    {
    public:
        static constexpr int maxLanes = 1024;
        static constexpr int maxSteps = 8;
        static constexpr int maxPendingEvents = 128;
        // Controller numbers with a special meaning.
        static constexpr int pitchBendController = -1;
        static constexpr int channelPressureController = -2;
        static constexpr int firstParameterController = -1000; // -1000 - i is slot i

        struct Targets
        {
            CcLaneSlotMask* slotMask = nullptr;          // bit per slot moved this block
            CCLaneParameterTarget* parameters = nullptr; // the mapping service
        };

        // Adds the block's lane events to `midi` (at sampleOffset + their step's sample) and applies
        // the host-parameter lanes. A null or empty snapshot sends nothing. Allocation-free apart from
        // the MIDI buffer's own storage.
        void render (const NoteSequence::PublishedCCLanes* snapshot, double startBeat, double lengthBeats,
                     int numSamples, juce::MidiBuffer& midi, const Targets& targets, int sampleOffset = 0) noexcept;

        // The audio block's form: pins the live sequence's published lanes for the call. Only the
        // audio thread may use this for a given sequence (it owns the sequence's in-use slot).
        void renderLive (NoteSequence& sequence, double startBeat, double lengthBeats, int numSamples,
                         juce::MidiBuffer& midi, const Targets& targets, int sampleOffset = 0) noexcept;

        // Every lane sends its value again at the next call.
        void forgetSentValues() noexcept;

        // The last value sent for a lane id, -1 when none (for tests and diagnostics).
        int lastValueFor (int laneId) const noexcept;
        int getLaneCount() const noexcept { return laneCount; }

        // The quantised value for a lane's controller kind.
        static int quantise (int controller, double value) noexcept;

    private:
        struct LaneEntry
        {
            int laneId = -1;
            int lastValue = -1;
        };
        struct PendingEvent
        {
            int controller, channel, value, sample;
        };

        void emit (const PendingEvent& e, juce::MidiBuffer& midi, const Targets& targets, int sampleOffset) noexcept;

        bool haveVersion = false;
        std::uint64_t lastVersion = 0;
        int laneCount = 0;
        std::array<LaneEntry, maxLanes> lanes{};
        std::array<PendingEvent, maxPendingEvents> pending{};
    };
} // namespace quillotone
