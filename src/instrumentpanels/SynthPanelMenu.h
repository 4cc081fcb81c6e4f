#pragma once

#include "export/PluginOptionsMenu.h"

#include <vector>

class BuiltInSynth;

// The built-in synth panel's menu as data (read by tests without showing it) and the handler its
// answer goes to: initialise the patch, reset the expression pads, the master tuning presets and
// nudges. Message thread.

namespace synthpanelmenu
{
    enum Id
    {
        initialisePatch = 1,
        resetPads = 2,
        tuningBase = 100, // 100..106, the presets in order
        nudgeDown = 120,
        nudgeUp = 121
    };

    struct TuningPreset
    {
        const char* text;
        double hz;
    };
    inline constexpr TuningPreset tuningPresets[7] = {
        {"415.0 Hz  (Baroque)", 415.0}, {"430.5 Hz  (C = 256)", 430.539}, {"432.0 Hz", 432.0}, {"435.0 Hz", 435.0},
        {"440.0 Hz  (Standard)", 440.0}, {"442.0 Hz", 442.0},            {"444.0 Hz", 444.0}};

    // The items for the synth's current tuning (a preset within 0.01 Hz of it is ticked).
    std::vector<PluginMenuEntry> buildMenu (double tuningHz);

    // Applies a chosen item to the synth; false (and nothing changed) without a synth or for an id
    // the menu does not have.
    bool handle (BuiltInSynth* synth, int id);

    // The framework's menu for the entries.
    juce::PopupMenu toPopupMenu (const std::vector<PluginMenuEntry>& entries);
} // namespace synthpanelmenu
