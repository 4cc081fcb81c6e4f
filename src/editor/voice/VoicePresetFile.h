#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class InputRecorder;
class VoiceEngine;

// Voice presets (".qvp", root "QOVoicePreset"): the engine's settings, the recorder's filters and
// dynamics switch, and the panel's record and print switches, spacing and route rows. Message
// thread.

namespace quillotone
{
// The voice presets folder: documents, then "Quillotone", then "Voice Presets".
juce::File getVoicePresetsFolder (const juce::File& documentsFolder);

// The panel's values a preset stores beside the engine's: the print spacing of automation points
// for all routes and per route (0: the common spacing), and the route rows in order.
struct VoicePresetPanelValues
{
    int exprSpacingMs = 10;
    std::array<int, 11> routeSpacingMs{};
    std::vector<int> routeSlots;
};

struct VoicePresetTargets
{
    VoiceEngine& engine;
    InputRecorder* recorder = nullptr;
    // The panel's switches ("flatNotes", "scan", "previewPlayback", "recNotes", "recExpr", "recTrigs",
    // "monNotes", "monExpr", "monTrigs").
    std::function<void (const juce::String& key, bool value)> setSwitch;
    // The panel's spacing and route rows; read and written when given.
    VoicePresetPanelValues* panel = nullptr;
};

// The "Engine" attribute names in the order the file holds them.
const std::array<const char*, 82>& voicePresetEngineKeys();

// The whole preset document ("QOVoicePreset" version 1): "Engine" in key order, with the route
// lists ("routeReleaseMs", "routeInvert", "routeCcScope": every value followed by ","), the
// recorder's and the panel's values among them, then "Recorder".
std::unique_ptr<juce::XmlElement> writeVoicePreset (const VoicePresetTargets& targets);
// Writes it to the file, with ".qvp" added when the name has another extension or none.
bool writeVoicePresetFile (const VoicePresetTargets& targets, const juce::File& file);

// Applies the preset; false when the file cannot be read as one. Not quiet: a failure calls
// showMessage with "Could not read preset".
bool loadVoicePresetFile (const VoicePresetTargets& targets, const juce::File& file, bool quiet,
                          const std::function<void (const juce::String&)>& showMessage);
} // namespace quillotone
