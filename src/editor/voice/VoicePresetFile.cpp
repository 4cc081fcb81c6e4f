#include "editor/voice/VoicePresetFile.h"

#include "voice/InputRecorder.h"
#include "voice/VoiceEngine.h"

namespace quillotone
{
juce::File getVoicePresetsFolder (const juce::File& documentsFolder)
{
    return documentsFolder.getChildFile ("Quillotone").getChildFile ("Voice Presets");
}

bool loadVoicePresetFile (const VoicePresetTargets& t, const juce::File& file, bool quiet,
                          const std::function<void (const juce::String&)>& showMessage)
{
    std::unique_ptr<juce::XmlElement> xml;
    // A preset is a small file: anything large or not XML is refused before it is parsed.
    if (file.existsAsFile() && file.getSize() < 4 * 1024 * 1024)
        xml = juce::parseXML (file);
    if (xml == nullptr || !xml->hasTagName ("QOVoicePreset"))
    {
        if (!quiet && showMessage)
            showMessage ("Could not read preset");
        return false;
    }
    if (auto* engine = xml->getChildByName ("Engine"))
        t.engine.readEngineSettings (*engine);
    if (auto* rec = xml->getChildByName ("Recorder"); rec != nullptr && t.recorder != nullptr)
    {
        if (rec->hasAttribute ("hpfHz"))
            t.recorder->highPassHz.exchange ((float)rec->getDoubleAttribute ("hpfHz"));
        if (rec->hasAttribute ("lpfHz"))
            t.recorder->lowPassHz.exchange ((float)rec->getDoubleAttribute ("lpfHz"));
        if (rec->hasAttribute ("curveEnabled"))
            t.recorder->dynamicsOn.exchange (rec->getIntAttribute ("curveEnabled") != 0);
        if (rec->hasAttribute ("autoGain"))
            t.recorder->autoGainOn.exchange (rec->getIntAttribute ("autoGain") != 0);
    }
    if (auto* ui = xml->getChildByName ("UI"); ui != nullptr && t.setSwitch)
        for (const char* key : {"flatNotes", "scan", "previewPlayback", "recNotes", "recExpr", "recTrigs"})
            if (ui->hasAttribute (key))
                t.setSwitch (key, ui->getIntAttribute (key) != 0);
    return true;
}
} // namespace quillotone
