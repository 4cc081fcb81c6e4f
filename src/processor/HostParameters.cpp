/*
 * Builds the host-visible parameters and keeps each slot's name, target and value notification. A
 * remap stores the target in an atomic first and then swaps in new name texts, while readers fetch
 * a text through loadName and copy it after the lock is released. Value changes take another path:
 * valueChanged passes them straight to the registered listener and never touches the name lock.
 * The "State" conversions share one scale, in which a step is an eighth of the 0..1 range.
 */
#include "processor/HostParameters.h"

#include <cmath>

namespace quillotone
{
    // NaN and infinities are caught first because lround has no defined result for them. Otherwise
    // 0.3 gives 2.4 and step 2, 0.0625 gives 0.5 and step 1, and 1.5 gives 12, which is clamped to
    // 8.
    int stateStepForValue (float value) noexcept
    {
        if (!std::isfinite (value))
            return 0;
        // std::lround rounds halves away from zero.
        return (int)juce::jlimit (0L, 8L, std::lround ((double)value * 8.0));
    }

    juce::String stateValueToText (float value)
    {
        const int n = stateStepForValue (value);
        return n == 0 ? juce::String ("Off") : juce::String (n);
    }

    // Text without leading digits reads as 0 and so means off, while "12" is clamped to 8 and
    // gives 1.0. Multiples of 0.125 are exact in a float, so "3" becomes 0.375 and
    // stateStepForValue turns it back into 3.
    float stateTextToValue (const juce::String& text)
    {
        const auto t = text.trim();
        if (t.equalsIgnoreCase ("off"))
            return 0.0f;
        const int n = juce::jlimit (0, 8, t.getIntValue());
        return (float)n * 0.125f;
    }

    MappableParameter::MappableParameter (int index)
        : juce::AudioParameterFloat (juce::ParameterID ("mappedParam" + juce::String (index), 1),
                                     defaultNameForSlot (index),
                                     juce::NormalisableRange<float> (0.0f, 1.0f, 0.0001f, 1.0f), 0.0f),
          slotIndex (index)
    {
        // Both name pointers are still null here; slot 0, for example, becomes "Param 1" with an
        // empty mapped name.
        publishNames (defaultNameForSlot (index), {});
    }

    MappableParameter::~MappableParameter()
    {
        clearChangeCallback();
    }

    void MappableParameter::publishNames (const juce::String& current, const juce::String& mapped)
    {
        // Both strings are allocated before the lock is taken, so it covers just two pointer
        // swaps.
        auto newMapped = std::make_shared<const juce::String> (mapped);
        auto newCurrent = std::make_shared<const juce::String> (current);
        {
            const std::lock_guard<std::mutex> lock (nameLock);
            mappedName.swap (newMapped);
            currentName.swap (newCurrent);
        }
        // The old texts go when their last reader lets go of them, outside the lock.
    }

    // The parameter is a reference so that the shared pointer is copied under the lock; passing it
    // by value would read the member before the lock is held.
    MappableParameter::SharedName MappableParameter::loadName (const SharedName& which) const
    {
        const std::lock_guard<std::mutex> lock (nameLock);
        return which;
    }

    // A negative maximum length is treated as 0 and gives an empty text.
    juce::String MappableParameter::getName (int maximumStringLength) const
    {
        return getCurrentName().substring (0, juce::jmax (0, maximumStringLength));
    }

    juce::String MappableParameter::getCurrentName() const
    {
        const auto p = loadName (currentName);
        return p != nullptr ? *p : juce::String();
    }

    juce::String MappableParameter::getMappedName() const
    {
        const auto p = loadName (mappedName);
        return p != nullptr ? *p : juce::String();
    }

    void MappableParameter::setMapping (int target, const juce::String& name, int kind)
    {
        mappedTarget.store (target);
        targetKind.store (kind);
        if (name.isNotEmpty())
            publishNames (name, name);
        else
            publishNames (defaultNameForSlot (slotIndex), {});
    }

    // The target kind keeps its last value, so it means something only while isMapped() is true.
    void MappableParameter::clearMapping()
    {
        mappedTarget.store (-1);
        publishNames (defaultNameForSlot (slotIndex), {});
    }

    void MappableParameter::valueChanged (float newValue)
    {
        // The pointer is loaded once, so the null test and the call see the same listener even if
        // it is cleared in between.
        if (auto* l = changeListener.load())
            l->mappableSlotChanged (slotIndex, newValue);
    }

    std::unique_ptr<juce::AudioParameterFloat> makeUndoGuardParameter()
    {
        return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID ("_undo_guard", 0), "_internal",
                                                            juce::NormalisableRange<float> (0.0f, 1.0f), 0.5f);
    }

    std::unique_ptr<juce::AudioParameterFloat> makePlayTriggerParameter()
    {
        return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID ("play_trigger", 0), "Play Trigger",
                                                            juce::NormalisableRange<float> (0.0f, 1.0f), 0.0f);
    }

    std::unique_ptr<juce::AudioParameterFloat> makeStateParameter()
    {
        auto attributes =
            juce::AudioParameterFloatAttributes()
                .withStringFromValueFunction ([] (float v, int) { return stateValueToText (v); })
                .withValueFromStringFunction ([] (const juce::String& t) { return stateTextToValue (t); });
        return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID ("state_select", 2), "State",
                                                            juce::NormalisableRange<float> (0.0f, 1.0f, 0.125f), 0.0f,
                                                            attributes);
    }
} // namespace quillotone
