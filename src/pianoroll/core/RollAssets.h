#pragma once

#include "pianoroll/chords/CustomChords.h"
#include "pianoroll/core/DesignPresets.h"

#include <vector>

namespace quillotone
{

// What the roll loads from files and tables when it is built: the gradient
// presets and saved designs of the colour picker, and the custom chords of the Stamp tool.
struct RollAssets
{
    std::vector<GradientPreset> gradientPresets;
    std::vector<CustomChord> customChords;

    // The custom chords from their store; a missing or unreadable store keeps the list.
    void reloadCustomChords();
};

} // namespace quillotone
