#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace quillotone
{

// One stop of a note design's gradient (position 0..1, ARGB).
struct DesignStop
{
    float position = 0.0f;
    std::uint32_t colour = 0;
    bool operator== (const DesignStop&) const = default;
};

// A named ready-made gradient the colour picker offers.
struct GradientPreset
{
    juce::String name;
    std::vector<DesignStop> stops;
};

// The eight gradient presets, in the picker's order; the roll builds its list once.
std::vector<GradientPreset> buildGradientPresets();

// The preset at index of a list, the first for an index out of range, and with no presets a
// shared "Fallback" in 0xFF22C55E (made once).
const GradientPreset& getNoteDesignPreset (const std::vector<GradientPreset>& presets, int index);

} // namespace quillotone
