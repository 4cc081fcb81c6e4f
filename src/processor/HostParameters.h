#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <mutex>

// The processor's fixed list of host parameters: 128 mappable slots, the internal undo guard,
// "Play Trigger" and "State". The list never changes after construction, so hosts can keep
// automation by index and by identifier; only a slot's visible name follows its mapping.
namespace quillotone
{
    constexpr int numMappableParameters = 128;
    constexpr int undoGuardParameterIndex = 128;
    constexpr int playTriggerParameterIndex = 129;
    constexpr int stateParameterIndex = 130;
    constexpr int numHostParameters = 131;

    // "State" has nine steps: "Off" and stored sequence states 1 to 8.
    juce::String stateValueToText (float value);
    float stateTextToValue (const juce::String& text);
    // The step (0 = off, 1..8) a "State" value stands for.
    int stateStepForValue (float value) noexcept;

    // Receives slot changes. Called from whatever thread the host automates on, including the
    // audio thread, so implementations only touch atomics and lock-free paths.
    class SlotChangeListener
    {
    public:
        virtual ~SlotChangeListener() = default;
        virtual void mappableSlotChanged (int slotIndex, float newValue) noexcept = 0;
    };

    class MappableParameter : public juce::AudioParameterFloat
    {
    public:
        explicit MappableParameter (int slotIndex);
        ~MappableParameter() override;

        // The host-visible name, cut to the maximum length.
        juce::String getName (int maximumStringLength) const override;

        void setChangeCallback (SlotChangeListener* listener) noexcept { changeListener.store (listener); }
        void clearChangeCallback() noexcept { changeListener.store (nullptr); }

        // Message thread. An empty name shows the slot's default name.
        void setMapping (int target, const juce::String& name, int kind);
        void clearMapping();

        bool isMapped() const noexcept { return mappedTarget.load() >= 0; }
        int getTarget() const noexcept { return mappedTarget.load(); }
        int getTargetKind() const noexcept { return targetKind.load(); }
        int getSlotIndex() const noexcept { return slotIndex; }
        juce::String getMappedName() const;
        juce::String getCurrentName() const;

        static juce::String defaultNameForSlot (int slotIndex) { return "Param " + juce::String (slotIndex + 1); }

    protected:
        void valueChanged (float newValue) override;

    private:
        using SharedName = std::shared_ptr<const juce::String>;

        // Names are read by host threads while the message thread remaps: each text is an
        // immutable shared string, swapped under a short lock that only those threads take (never
        // the audio thread), so a reader keeps the old text alive until it has copied it.
        void publishNames (const juce::String& current, const juce::String& mapped);
        SharedName loadName (const SharedName& which) const;

        std::atomic<SlotChangeListener*> changeListener{nullptr};
        const int slotIndex;
        std::atomic<int> mappedTarget{-1};
        std::atomic<int> targetKind{0};
        mutable std::mutex nameLock;
        SharedName mappedName;
        SharedName currentName;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MappableParameter)
    };

    // Creates the three fixed parameters that follow the slots.
    std::unique_ptr<juce::AudioParameterFloat> makeUndoGuardParameter();
    std::unique_ptr<juce::AudioParameterFloat> makePlayTriggerParameter();
    std::unique_ptr<juce::AudioParameterFloat> makeStateParameter();

    // Which slots CC lane playback moved in the current block, and how often the host moved one of
    // them too. Set and read with atomic bit operations from the audio and host threads.
    class CcLaneSlotMask
    {
    public:
        void clear() noexcept
        {
            words[0].store (0);
            words[1].store (0);
        }
        void mark (int slot) noexcept
        {
            if (slot >= 0 && slot < numMappableParameters)
                words[slot >> 6].fetch_or (uint64_t (1) << (slot & 63));
        }
        bool isMarked (int slot) const noexcept
        {
            return slot >= 0 && slot < numMappableParameters && (words[slot >> 6].load() >> (slot & 63)) & 1u;
        }

    private:
        std::atomic<uint64_t> words[2]{};
    };
} // namespace quillotone
