// Voice presets (".qvp") and voice profiles from outside, through the readers the voice panel uses.
#include "FuzzTarget.h"

#include "editor/voice/VoicePresetFile.h"
#include "settings/SafeFiles.h"
#include "voice/VoiceEngine.h"
#include "voice/VoiceProfile.h"

QUILLOTONE_FUZZ_TARGET (voice_preset)
{
    static VoiceEngine engine; // one engine: building it per input would be most of the work
    quillotone::VoicePresetPanelValues panel;
    quillotone::VoicePresetTargets targets{engine, nullptr, {}, nullptr};
    targets.setSwitch = [] (const juce::String&, bool) {};
    targets.panel = &panel;
    (void)quillotone::loadVoicePresetFile (targets, fuzz::writeInput (data, size, ".qvp"), true, {});
}

QUILLOTONE_FUZZ_TARGET (voice_profile)
{
    const auto xml = safefiles::parseXml (fuzz::asText (data, size));
    if (xml == nullptr)
        return;
    VoiceProfile profile;
    readVoiceProfile (profile, *xml);
}
