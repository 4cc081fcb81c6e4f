// The editor's side of the voice takes: the hooks the voice operations call, and the mic button.

#include "editor/QuillotoneAudioProcessorEditor.h"

#include "extraction/SpectralAnalyzer.h"
#include "pianoroll/scan/AudioScanStart.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"

void QuillotoneAudioProcessorEditor::installVoiceTakes()
{
    using quillotone::VoiceTakes;
    VoiceTakes::Hooks h;
    h.isPlugin = [this] { return processor.wrapperType != juce::AudioProcessor::wrapperType_Standalone; };
    // Record armed and the transport (the host's or the program's own) running.
    h.transportArmed = [this] {
        return processor.getTriggerBlock().record.armed.load()
               && (processor.isHostPlaying() || processor.isInternalTransportPlaying());
    };
    h.transportRunning = [this] { return processor.isHostPlaying(); };
    h.playheadBeat = [this] { return pianoRoll.getPlayheadBeat(); };
    h.loopRange = [this] (bool& on, double& start, double& end, double& wrapStart, double& wrapEnd) {
        const auto stored = processor.getTransportState().getStoredValues();
        on = loopButton.loopOn;
        start = stored.loopWrapStart;
        end = stored.loopEndEffective;
        wrapStart = stored.loopWrapStart;
        wrapEnd = stored.loopEndEffective;
    };
    h.clearRecordArmed = [this] {
        processor.getTriggerBlock().record.armed.store (false);
        recordButton.armed = false;
        recordButton.recording = false;
        recordButton.repaint();
    };
    h.showToast = [this] (const juce::String& title, const juce::String& subtitle) { showToast (title, subtitle); };
    h.showAudioSettingsWindow = [this] {
        if (onShowAudioSettings)
            onShowAudioSettings();
    };
    // The voice panel: the strip's input controls beside the roll and the settings window.
    h.showVoiceSettingsDialog = [this] {
        showVoiceStrip (true);
        showVoiceSettingsDialog();
    };
    h.rebuildVoicePanel = [this] {
        if (voiceSettings != nullptr)
            voiceSettings->rebuildPanel();
    };
    h.showMicState = [this] (bool inputOn, bool listening) {
        micButton.voiceOn = inputOn;
        micButton.listening = listening;
        voiceStrip->showVoiceSwitch (inputOn);
        micButton.repaint();
        recordButton.repaint();
    };
    h.addSpectralLayer = [this] (const juce::File& file, double tempo, double startBeat) {
        // The roll's one way in: the full list says so, the layer gets the roll's look and listeners.
        quillotone::scan::ScanLayerRequest request;
        request.path = file.getFullPathName();
        request.projectBpm = tempo;
        request.beatOffset = startBeat;
        request.detail = SpectralAnalysisFields {}.detail;
        pianoRoll.addSpectralLayer (request);
    };
    h.traceLaneMode = [] { return -1; };
    h.selectedCcLaneController = [] { return -1; };
    h.voiceBusHasWriter = [this] { return processor.getVoiceBusReader().isBusLive(); };
    h.documentsFolder = [] { return AppSettings::getDocumentsFolder(); };
    voiceTakes = std::make_unique<VoiceTakes> (
        processor, pianoRoll,
        quillotone::makeProgramVoiceTakeRecorder (processor.getInputRecorder(),
                                                  [] { return QuillotoneAudioProcessor::getStandaloneDeviceManager(); }),
        std::move (h));
    voiceTakes->startUp();
    voiceSettings = std::make_unique<quillotone::VoiceSettingsDialog> (*this, *voiceTakes, AppSettings::getDocumentsFolder());

    // The mic switches voice input and listening together and opens the voice controls; a right
    // click shows or hides them.
    auto switchVoice = [this] (bool on, bool openPanel) {
        voiceTakes->switchVoiceInput (on, openPanel);
        voiceTakes->setVoiceInputEnabled (on);
        voiceTakes->setMicListening (on);
    };
    micButton.onClick = [this, switchVoice] { switchVoice (!voiceTakes->isVoiceInputOn(), true); };
    voiceStrip->onVoiceSwitchRequest = [switchVoice] (bool on) { switchVoice (on, false); };
    voiceStrip->onSettings = [this] { showVoiceSettingsDialog(); };
    // The right click opens the voice settings window; the strip's input controls show beside the
    // roll with it.
    micButton.onRightClick = [this] {
        showVoiceStrip (true);
        showVoiceSettingsDialog();
    };
}

void QuillotoneAudioProcessorEditor::showVoiceSettingsDialog()
{
    voiceSettings->show();
}
