#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

// The eleven voice routes: features of the singer's voice sent as controller streams beside the
// notes. Each has an on switch, a target and a smoothing amount that the voice analysis reads
// while the interface or a loaded sketch changes them, so they are atomics written one by one.
// The two texts belong to the voice settings panel's route slots; the sketch reader raises
// voiceRoutesChanged after writing both, and the editor reads them once it has taken the flag.
namespace quillotone
{
    inline constexpr int numVoiceRoutes = 11;

    // Route names in their fixed order (the sketch and the voice presets use them as keys).
    inline constexpr std::array<const char*, numVoiceRoutes> voiceRouteNames{
        "loud", "mouth", "jaw", "tongue", "noise", "pitch", "growl", "reso", "bend", "clip", "punch"};

    struct VoiceRouteSetting
    {
        std::atomic<std::uint8_t> on{0};
        std::atomic<std::int32_t> target{0};
        std::atomic<float> smoothing{0.0f};
    };

    struct VoiceRouteSettings
    {
        std::array<VoiceRouteSetting, numVoiceRoutes> routes;
        std::atomic<bool> voiceRoutesChanged{false};

        // The panel's route rows ("0,3,5": route numbers 0..10 in the order shown) and one print
        // spacing in milliseconds per route. A host may read or write the sketch on its own thread
        // while the editor reads or writes them, so they are kept under a small lock (never taken
        // by the audio thread).
        juce::String getSlots() const
        {
            const std::lock_guard<std::mutex> hold (layoutLock);
            return slots;
        }
        juce::String getSpacing() const
        {
            const std::lock_guard<std::mutex> hold (layoutLock);
            return spacing;
        }
        void setSlots (const juce::String& text)
        {
            const std::lock_guard<std::mutex> hold (layoutLock);
            slots = text;
        }
        void setSpacing (const juce::String& text)
        {
            const std::lock_guard<std::mutex> hold (layoutLock);
            spacing = text;
        }

    private:
        mutable std::mutex layoutLock;
        juce::String slots, spacing;
    };
} // namespace quillotone
