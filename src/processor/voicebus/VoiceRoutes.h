#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>

// The eleven voice routes: features of the singer's voice sent as controller streams beside the
// notes. Each has an on switch, a target and a smoothing amount that the voice analysis reads
// while the interface or a loaded sketch changes them, so they are atomics written one by one.
// The two texts belong to the voice settings panel's route slots and are read only after
// voiceRoutesChanged has been taken.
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
        juce::String slots;   // comma-separated route numbers 0..10
        juce::String spacing; // one spacing in milliseconds per route, comma-separated
        std::atomic<bool> voiceRoutesChanged{false};
    };
} // namespace quillotone
