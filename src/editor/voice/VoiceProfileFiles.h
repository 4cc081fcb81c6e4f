#pragma once

#include "voice/VoiceProfile.h"

#include <juce_core/juce_core.h>

// The calibration profile's files: the current one ("VoiceProfile.xml" beside the voice presets)
// and the saved ones (".qvc", older ".xml") in "Voice Profiles". Message thread.

namespace quillotone
{
// Both folders are made when missing; documents, then "Quillotone", then the folder.
juce::File getVoiceProfilesFolder (const juce::File& documentsFolder);
juce::File getCurrentVoiceProfileFile (const juce::File& documentsFolder);
juce::File getVoiceProfileFile (const juce::File& documentsFolder, const juce::String& name);
juce::StringArray listVoiceProfiles (const juce::File& documentsFolder);
bool deleteVoiceProfile (const juce::File& documentsFolder, const juce::String& name);

// The editor's current profile and the ways it becomes current; each ends with the profile
// written back to "VoiceProfile.xml" and applied to the recorder and the engine.
class VoiceProfileKeeper
{
public:
    VoiceProfileKeeper (VoiceProfile& current, InputRecorder& recorder, VoiceEngine& engine, juce::File documents);

    // At the editor's start: "VoiceProfile.xml", preferring the saved profile of its name.
    void loadCurrentVoiceProfile();
    bool loadVoiceProfile (const juce::String& name);
    void saveCurrentVoiceProfile();
    bool saveVoiceProfileAs (const juce::String& typedName);
    void applyVoiceProfile();

    VoiceProfile& getCurrent() noexcept { return current; }

private:
    VoiceProfile& current;
    InputRecorder& recorder;
    VoiceEngine& engine;
    juce::File documents;
};
} // namespace quillotone
