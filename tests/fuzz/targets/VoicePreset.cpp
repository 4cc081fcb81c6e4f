// Voice presets (".qvp") from outside, through the reader the voice panel uses.
#include "FuzzTarget.h"

#include "editor/voice/VoicePresetFile.h"
#include "voice/VoiceEngine.h"

QUILLOTONE_FUZZ_TARGET (voice_preset)
{
    static VoiceEngine engine; // one engine: building it per input would be most of the work
    quillotone::VoicePresetPanelValues panel;
    quillotone::VoicePresetTargets targets{engine, nullptr, {}, nullptr};
    targets.setSwitch = [] (const juce::String&, bool) {};
    targets.panel = &panel;
    (void)quillotone::loadVoicePresetFile (targets, fuzz::writeInput (data, size, ".qvp"), true, {});
}
