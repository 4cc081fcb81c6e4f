#pragma once

#include <juce_core/juce_core.h>

#include <functional>

class InputRecorder;
class VoiceEngine;

// Reading a voice preset (".qvp", root "QOVoicePreset"): the engine's settings, the recorder's
// filters and dynamics switch, and the panel's record and print switches. Message thread.

namespace quillotone
{
// The voice presets folder: documents, then "Quillotone", then "Voice Presets".
juce::File getVoicePresetsFolder (const juce::File& documentsFolder);

struct VoicePresetTargets
{
    VoiceEngine& engine;
    InputRecorder* recorder = nullptr;
    // The panel's switches ("flatNotes", "scan", "previewPlayback", "recNotes", "recExpr", "recTrigs").
    std::function<void (const juce::String& key, bool value)> setSwitch;
};

// Applies the preset; false when the file cannot be read as one. Not quiet: a failure calls
// showMessage with "Could not read preset".
bool loadVoicePresetFile (const VoicePresetTargets& targets, const juce::File& file, bool quiet,
                          const std::function<void (const juce::String&)>& showMessage);
} // namespace quillotone
