#pragma once

#include "processor/TrySpinLock.h"

#include "processor/HostParameters.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <span>

class BuiltInSynth;

// Where the 128 mappable host parameters go: the hosted synth's parameters, the parameters or the mix
// of a plug-in in one of the four FX slots, or twenty parameters of the built-in synthesizer; the
// default mapping table; and the latency the FX chain adds, reported to the host without ever waiting
// on the audio thread.
namespace quillotone
{
    constexpr int numBuiltInSynthTargets = 20;
    constexpr int fxMixTarget = -2;
    constexpr int hostedOrBuiltInOwner = -1;

    // The name a built-in target gets in the default table; empty for targets without one.
    juce::String builtInSynthTargetName (int target);
    // The setter argument a host value v (0..1) gives for a built-in target (Hz, seconds, dB, ...).
    double builtInSynthTargetValue (int target, double v) noexcept;
    // Calls the target's setter. Does nothing for a target outside 0..19.
    void applyBuiltInSynthTarget (BuiltInSynth& synth, int target, double v);

    struct DefaultMappingRow
    {
        int slot;
        int target;
    };
    std::span<const DefaultMappingRow> defaultMappingTable() noexcept;

    // The FX chain's slot lock: the audio thread holds it for a block; everyone else tries once or,
    // on the message thread, spins.
    using FxSpinLock = TrySpinLock;

    // What the mapping needs of the instrument's FX chain. Slot queries are made with the slot lock
    // held; setSlotMix is a single atomic store and needs no lock.
    class FxChainTarget
    {
    public:
        static constexpr int numSlots = 4;
        virtual ~FxChainTarget() = default;
        virtual FxSpinLock& getSlotLock() noexcept = 0;
        virtual bool slotHasPlugin (int slot) const noexcept = 0;
        virtual bool isSlotBypassed (int slot) const noexcept = 0;
        virtual int getSlotParameterCount (int slot) const noexcept = 0;
        virtual void setSlotParameter (int slot, int index, float value) noexcept = 0;
        virtual int getSlotLatencySamples (int slot) const noexcept = 0;
        virtual void setSlotMix (int slot, float mix) noexcept = 0;
    };

    // What the mapping needs of a loaded hosted synth.
    class HostedSynthTarget
    {
    public:
        virtual ~HostedSynthTarget() = default;
        virtual int getParameterCount() const noexcept = 0;
        virtual void setParameter (int index, float value) noexcept = 0;
        virtual int getLatencySamples() const noexcept = 0;
    };

    // The processor's side: host notifications and the pieces it owns.
    class MappingHost
    {
    public:
        virtual ~MappingHost() = default;
        // updateHostDisplay with parameter info changed.
        virtual void announceParameterInfoChanged() = 0;
        // The instrument kind the interface asked for (0 = none).
        virtual int getRequestedInstrumentKind() const noexcept = 0;
        virtual int getReportedLatencySamples() const noexcept = 0;
        // setLatencySamples: stores the latency and tells the host.
        virtual void setReportedLatencySamples (int samples) = 0;
    };

    class HostParameterMapping : public SlotChangeListener
    {
    public:
        HostParameterMapping (std::span<MappableParameter* const> slots, MappingHost& host);
        // Stops the timer first, so the mapping may also go on a thread other than the message thread.
        ~HostParameterMapping() { pendingSynthTimer.stopTimer(); }
        HostParameterMapping (const HostParameterMapping&) = delete;
        HostParameterMapping& operator= (const HostParameterMapping&) = delete;

        // The targets can come and go; each is read once per use. Pointers, not owned.
        void setBuiltInSynth (BuiltInSynth* s) noexcept { synth.store (s); }
        void setHostedSynth (HostedSynthTarget* t) noexcept { hostedSynth.store (t); }
        void setFxChain (FxChainTarget* t) noexcept { fxChain.store (t); }
        void setHostedSynthLatencyIncluded (bool on) noexcept { includeHostedLatency.store (on); }

        MappableParameter* getMappableParameter (int slot) const noexcept;

        // Message thread.
        void mapParameter (int slot, int target, const juce::String& name, int owner);
        void unmapParameter (int slot);
        void clearParamMappings();
        int mapFxMix (int fxSlot, const juce::String& name);

        // Any thread, the audio thread included: never blocks.
        void applyParameterValue (int slot, float value) noexcept;
        void mappableSlotChanged (int slotIndex, float newValue) noexcept override
        {
            applyParameterValue (slotIndex, newValue);
        }

        // Message thread: built-in synthesizer values that arrived on another thread (the audio
        // thread or a host's automation thread) are applied here, because the synthesizer's setters
        // take its writer lock. A 30 Hz timer of the mapping calls it; owners and tests may too.
        void applyPendingSynthValues();

        // Message thread; may spin and yield while the audio thread holds the slot lock.
        void updateFxChainLatency();
        // Message thread (the editor's timer); never waits for the lock.
        void reportLatency();

        std::uint32_t getChainLatency() const noexcept { return chainLatency.load(); }
        std::uint32_t getLastReportedTotal() const noexcept { return lastReportedTotal; }

    private:
        void announce (MappableParameter& p);
        std::uint32_t sumChainLatency (FxChainTarget& fx) const noexcept;

        std::array<MappableParameter*, numMappableParameters> slots{};
        MappingHost& host;
        std::atomic<BuiltInSynth*> synth{nullptr};
        std::atomic<HostedSynthTarget*> hostedSynth{nullptr};
        std::atomic<FxChainTarget*> fxChain{nullptr};
        std::atomic<bool> includeHostedLatency{false};
        // Latest value per built-in target not yet applied (NaN: none), and whether any is waiting.
        std::array<std::atomic<float>, numBuiltInSynthTargets> pendingSynthValues;
        std::atomic<bool> synthValuesPending{false};
        struct PendingSynthTimer : juce::Timer
        {
            explicit PendingSynthTimer (HostParameterMapping& m) : mapping (m) {}
            void timerCallback() override { mapping.applyPendingSynthValues(); }
            HostParameterMapping& mapping;
        };
        PendingSynthTimer pendingSynthTimer{*this};
        std::atomic<std::uint32_t> chainLatency{0};
        std::uint32_t lastReportedTotal = 0;
    };
} // namespace quillotone
