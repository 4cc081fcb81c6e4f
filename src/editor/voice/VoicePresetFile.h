#pragma once

#include "editor/voice/CurvePoints.h"

#include <juce_core/juce_core.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class InputRecorder;
class VoiceEngine;

// Voice presets (".qvp", root "QOVoicePreset"): the panel's layout, the engine's settings, the
// recorder's filters and dynamics switch, the panel's choices and switches, spacing, route rows
// and its twelve curve pads. Message thread.

namespace quillotone
{
// The voice presets folder: documents, then "Quillotone", then "Voice Presets".
juce::File getVoicePresetsFolder (const juce::File& documentsFolder);

// The "UI" switches in the order the file holds them (with "scaleSel" before the last).
const std::array<const char*, 13>& voicePresetUiSwitches();
// The curve elements, one per pad in the pads' order ("PadDyn" .. "PadPunch").
const std::array<const char*, curvePadCount>& voicePresetPadNames();

// The panel's values a preset stores beside the engine's: the print spacing of automation points
// for all routes and per route (0: the common spacing), the route rows in order, the layout of
// the panel's cards and strip, its choices and switches, and the curves of its pads.
struct VoicePresetPanelValues
{
    int exprSpacingMs = 10;
    std::array<int, 11> routeSpacingMs{};
    std::vector<int> routeSlots;

    float cardAudio = 1.0f, cardVowel = 1.0f, cardPitch = 1.0f;
    int stripExtra = 0;
    bool stripPinned = false;

    int style = 0, scale = 0, curvePreset = 0, scaleSel = 0;
    std::array<bool, 13> switches{}; // by voicePresetUiSwitches()
    bool& uiSwitch (const char* key);

    std::array<CurvePoints, curvePadCount> curves = defaultCurves();
    static std::array<CurvePoints, curvePadCount> defaultCurves();
};

struct VoicePresetTargets
{
    VoiceEngine& engine;
    InputRecorder* recorder = nullptr;
    // Called for each "UI" switch a preset holds, after it is stored in the panel values; a quiet
    // load leaves "previewMonitor" out.
    std::function<void (const juce::String& key, bool value)> setSwitch;
    // The panel's values; read and written when given.
    VoicePresetPanelValues* panel = nullptr;
};

// A curve element's points: its child elements (whatever their tags) in order, "x", "y" and
// "bend" 0 when absent. Fewer than two points, or no such element, leave the curve alone.
void readCurvePad (const juce::XmlElement& root, const juce::String& name, CurvePoints& curve);
// Appends the element with one "Pt" per point.
void writeCurvePad (juce::XmlElement& root, const juce::String& name, const CurvePoints& curve);

// The "Engine" attribute names in the order the file holds them.
const std::array<const char*, 82>& voicePresetEngineKeys();

// The whole preset document ("QOVoicePreset" version 1): "Layout", "Engine" in key order, with
// the route lists ("routeReleaseMs", "routeInvert", "routeCcScope": every value followed by ","),
// the recorder's and the panel's values among them, then "Recorder", "UI" and the twelve pads.
std::unique_ptr<juce::XmlElement> writeVoicePreset (const VoicePresetTargets& targets);
// Writes it to the file, with ".qvp" added when the name has another extension or none.
bool writeVoicePresetFile (const VoicePresetTargets& targets, const juce::File& file);

// Applies the preset; false when the file cannot be read as one. Not quiet: a failure calls
// showMessage with "Could not read preset".
bool loadVoicePresetFile (const VoicePresetTargets& targets, const juce::File& file, bool quiet,
                          const std::function<void (const juce::String&)>& showMessage);
} // namespace quillotone
