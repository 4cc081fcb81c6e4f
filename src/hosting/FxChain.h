#pragma once

#include "hosting/EditorHeldInstances.h"
#include "processor/HostParameterMapping.h"
#include "processor/TrySpinLock.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace quillotone
{
    // Up to four outside effect plug-ins run in series over the processor's output block, each slot
    // with its bypass, dry/wet mix, gain and MIDI option, between an input and an output gain.
    //
    // The audio thread tries `chainLock` once a block and, when it is busy, passes the block through
    // with only the two gains; the message thread swaps plug-ins in and out under the lock and
    // destroys them after releasing it. Plug-ins are created asynchronously: a completion that finds
    // the chain gone or its slot loaded again meanwhile destroys what it made and reports nothing.
    // A plug-in that the sketch names but that cannot be loaded keeps its slot entry (file, name,
    // settings, saved state), so saving the sketch again does not lose it.
    class FxChain : public FxChainTarget, private juce::Timer
    {
    public:
        static constexpr int numSlots = FxChainTarget::numSlots;

        struct FxSlot
        {
            std::unique_ptr<juce::AudioPluginInstance> plugin;
            juce::String name, file;
            std::atomic<bool> bypass{false}, recvMidi{false};
            std::atomic<float> mix{1.0f}, gain{1.0f};
            // The sketch named a plug-in that is not here; the entry stays for saving.
            bool missing = false;
            // The sketch's plug-in is still loading: its entry (file, name, state, settings) is what
            // a save meanwhile writes, so a sketch saved or closed early loses nothing.
            bool restoring = false;
            juce::String savedState;
            // The audio thread caught a fault inside this slot's plug-in; it is skipped from then on
            // and the message thread takes it out.
            std::atomic<bool> faulted{false};
            // The state text last read from the sketch or written to it (what a faulted plug-in's
            // entry keeps, since the plug-in itself can no longer be asked).
            juce::String lastKnownState;
        };

        FxChain();
        ~FxChain() override;
        FxChain (const FxChain&) = delete;
        FxChain& operator= (const FxChain&) = delete;

        std::atomic<float> masterGain{1.0f}, generatorGain{1.0f};
        // Incremented after every change of a slot (load, clear, settings restored, fault).
        std::atomic<int> version{0};
        // Called with the slot index before a slot's plug-in is removed or replaced.
        std::function<void (int slot)> onSlotChanging;
        // Called when a slot's plug-in is not there (the sketch's file is missing, it failed to load,
        // or it faulted while processing), with the name to show.
        std::function<void (int slot, const juce::String& displayName)> onSlotMissing;

        // ---- Message thread (prepare and release may come from a host's thread as well) ----
        void prepareToPlay (double sampleRate, int blockSize);
        void releaseResources();
        void loadSlot (int slot, const juce::String& file, juce::AudioPluginFormatManager& formats,
                       std::function<void (bool ok, juce::String message)> done);
        void clearSlot (int slot);
        // Exchanges two slots' entries whole: plug-ins, fault marks, names, files, saved and last
        // states, missing marks, and the bypass, mix and gain values, all in one hold of the chain
        // lock, so no block runs a plug-in with the other slot's settings. The MIDI option stays
        // with the position. Nothing happens (the revision stays) unless both are slot indexes and
        // differ.
        void swapSlotsLocked (int a, int b);

        // The "FxChain" element of the sketch (FxChainState.cpp). writeState holds the chain lock while
        // the plug-ins give their state; readState replaces the chain's contents and calls restored
        // after each slot's plug-in has loaded and taken its settings.
        std::unique_ptr<juce::XmlElement> writeState();
        void readState (const juce::XmlElement& element, juce::AudioPluginFormatManager& formats,
                        std::function<void()> restored);

        // Takes out every faulted plug-in into the never-freed list and makes its slot a missing entry
        // (the chain's timer does this; tests call it directly).
        void collectFaultedSlots();
        size_t getFaultedCount() const noexcept { return faultedInstances.size(); }

        // FX parameter learn over all four slots: the first gesture wins (slot x 100000 + index).
        // Start records every parameter's value; stop detaches the listeners and drops a gesture
        // not yet taken. Message thread, except the gesture's compare-and-swap.
        void startLearn();
        int takeLearnGesture() noexcept { return learnGestureCode.exchange (-1); }
        void stopLearn();
        bool isLearning() const noexcept { return learnArmed; }
        // One poll of a learn without a gesture: during the first 8 polls the parameters that move
        // by themselves are marked (a modulated one would otherwise bind); from the ninth, the first
        // unmarked parameter that moved past 0.02 since its snapshot (slot x 100000 + index), else
        // -1. A marked parameter only follows its value: it binds by its gesture alone.
        int pollLearn();

        // ---- Audio thread ----
        void process (juce::AudioBuffer<float>& buffer, juce::AudioPlayHead* playHead, const juce::MidiBuffer* midi) noexcept;
        // True when some slot receives MIDI and is not bypassed (its plug-in need not be loaded).
        bool anySlotReceivesMidi() const noexcept;

        // ---- Any thread ----
        FxSlot& getSlot (int slot) noexcept { return slots[(size_t)slot]; }
        const FxSlot& getSlot (int slot) const noexcept { return slots[(size_t)slot]; }
        static bool isSlotIndex (int slot) noexcept { return slot >= 0 && slot < numSlots; }
        int getBlockSize() const noexcept { return blockSize; }
        bool isPrepared() const noexcept { return prepared; }
        TrySpinLock chainLock;

        // The display name of a saved entry: its name, else the file's base name (a Windows path too).
        static juce::String displayNameFor (const juce::String& name, const juce::String& file);

        // FxChainTarget: queried with the slot lock held.
        FxSpinLock& getSlotLock() noexcept override { return chainLock; }
        bool slotHasPlugin (int slot) const noexcept override;
        bool isSlotBypassed (int slot) const noexcept override;
        int getSlotParameterCount (int slot) const noexcept override;
        void setSlotParameter (int slot, int index, float value) noexcept override;
        int getSlotLatencySamples (int slot) const noexcept override;
        void setSlotMix (int slot, float mix) noexcept override;

    private:
        struct LearnGesture : juce::AudioProcessorListener
        {
            void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
            void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
            void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex) override;
            std::atomic<int>* code = nullptr;
            int slot = 0;
        };

        void lockChain() noexcept { chainLock.lockSpinningThenYielding(); }
        void unlockChain() noexcept { chainLock.unlock(); }
        void timerCallback() override { collectFaultedSlots(); }
        void detachLearn (int slot);
        // Takes the slot's plug-in out under the lock and empties the entry; the instance is returned
        // for destruction after the lock.
        std::unique_ptr<juce::AudioPluginInstance> takeOut (int slot);
        void installLoaded (int slot, std::unique_ptr<juce::AudioPluginInstance> instance, const juce::String& file);
        void makeMissing (int slot, const juce::String& file, const juce::String& name, const juce::String& state);

        std::array<FxSlot, numSlots> slots;
        std::shared_ptr<std::atomic<bool>> aliveFlag;
        std::array<std::atomic<std::uint64_t>, numSlots> slotGenerations{};
        juce::AudioBuffer<float> dryBuffer;
        juce::MidiBuffer fxMidi;
        double sampleRate = 44100.0;
        int blockSize = 512;
        bool prepared = false;

        std::atomic<int> learnGestureCode{-1};
        bool learnArmed = false;
        int learnPolls = 0;
        std::array<std::vector<float>, numSlots> learnSnapshots;
        std::array<std::vector<bool>, numSlots> learnJittery;
        std::array<LearnGesture, numSlots> learnGestures;
        std::array<juce::AudioProcessor*, numSlots> learnTargets{};

        // Plug-ins that faulted: their memory can no longer be trusted, so they are never destroyed.
        std::vector<juce::AudioPluginInstance*> faultedInstances;
        // Plug-ins taken out while an editor of theirs is still on its way out.
        EditorHeldInstances editorHeld;

    public:
        size_t getEditorHeldCount() const noexcept { return editorHeld.size(); }
    };
} // namespace quillotone
