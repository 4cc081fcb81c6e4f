/*
 * Builds a fixed table of gradients and looks one up by index, so a caller with a stale or empty
 * list still gets a usable gradient.
 */
#include "pianoroll/core/DesignPresets.h"

namespace quillotone
{

std::vector<GradientPreset> buildGradientPresets()
{
    // Stops run in ascending position from 0 to 1, all with full alpha. Names holding the arrow
    // are wrapped as UTF-8, since juce::String expects plain ASCII from a bare char pointer.
    return {
        { juce::CharPointer_UTF8 ("Cool \xe2\x86\x92 Hot"),
          { { 0.0f, 0xFF0066FF }, { 0.25f, 0xFF00CCFF }, { 0.5f, 0xFF22C55E }, { 0.75f, 0xFFFBBF24 }, { 1.0f, 0xFFEF4444 } } },
        { juce::CharPointer_UTF8 ("Ice \xe2\x86\x92 Fire"),
          { { 0.0f, 0xFF0066FF }, { 0.35f, 0xFF00CCFF }, { 0.5f, 0xFFFFFFFF }, { 0.65f, 0xFFFFCC00 }, { 1.0f, 0xFFFF3300 } } },
        { "Neon Pulse", { { 0.0f, 0xFF00FF88 }, { 0.5f, 0xFFFF00FF }, { 1.0f, 0xFF00FF88 } } },
        { "Sunset", { { 0.0f, 0xFF4C1D95 }, { 0.33f, 0xFFEC4899 }, { 0.66f, 0xFFF97316 }, { 1.0f, 0xFFFBBF24 } } },
        { "Ocean", { { 0.0f, 0xFF0C4A6E }, { 0.5f, 0xFF0891B2 }, { 1.0f, 0xFF6EE7B7 } } },
        { "Mono Fade", { { 0.0f, 0xFF1A1A2E }, { 1.0f, 0xFF22C55E } } },
        { "Rainbow",
          { { 0.0f, 0xFFFF0000 }, { 0.167f, 0xFFFF8800 }, { 0.333f, 0xFFFFFF00 }, { 0.5f, 0xFF00FF00 },
            { 0.667f, 0xFF0088FF }, { 0.833f, 0xFF8800FF }, { 1.0f, 0xFFFF0088 } } },
        { "Thermal", { { 0.0f, 0xFF000000 }, { 0.33f, 0xFFCC0000 }, { 0.66f, 0xFFFFCC00 }, { 1.0f, 0xFFFFFFFF } } },
    };
}

const GradientPreset& getNoteDesignPreset (const std::vector<GradientPreset>& presets, int index)
{
    if (presets.empty())
    {
        // Static, so the returned reference outlives the call.
        static const GradientPreset fallback {"Fallback", {{0.0f, 0xFF22C55Eu}, {1.0f, 0xFF22C55Eu}}};
        return fallback;
    }
    // The reference points into the caller's list and lasts only as long as that list is
    // unchanged.
    return index >= 0 && index < (int) presets.size() ? presets[(size_t) index] : presets.front();
}

} // namespace quillotone
