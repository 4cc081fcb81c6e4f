#pragma once

#include "editor/voice/CurvePad.h"
#include "editor/voice/VoiceRouteMenus.h"
#include "editor/voice/VoiceKnob.h"
#include "voice/GuidedSetup.h"
#include "voice/PitchTracker.h"
#include "voice/TriggerTeaching.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

// The voice settings: a panel (VoiceSettingsComponent) in an always-on-top window of its own,
// opened from the mic button's right click. The panel sets the editor's voice options (what a take
// records and prints, the preset options, the voice scale, the gate pedal), picks and saves the
// calibration profile, and loads voice presets. Its size requests and preset loads reach the editor
// as posted messages, so nothing is resized or loaded inside the panel's own click handlers.
// Message thread only.

namespace quillotone
{
class VoiceTakes;

// A button that also answers a right click (the output menus of the monitor and record buttons).
class MenuButton : public juce::TextButton
{
public:
    using juce::TextButton::TextButton;
    std::function<void()> onRightClick;
    void mouseDown (const juce::MouseEvent& e) override
    {
        if (e.mods.isPopupMenu())
        {
            if (onRightClick)
                onRightClick();
            return;
        }
        juce::TextButton::mouseDown (e);
    }
};

class VoiceSettingsComponent : public juce::Component,
                               public VoiceSetupPanel,
                               public juce::FileDragAndDropTarget,
                               private juce::Timer
{
public:
    // The editor's side of the posted messages: a larger wanted height, any wanted height, a preset
    // to load. Each is posted, and dropped when the editor has gone meanwhile.
    struct Messages
    {
        std::function<void (int height)> growPanel;
        std::function<void (int height)> resizePanel;
        std::function<void (const juce::File& preset)> loadPreset;
    };

    VoiceSettingsComponent (VoiceTakes& takes, juce::File documents, Messages messages);
    ~VoiceSettingsComponent() override;

    static constexpr int panelWidth = 460, panelHeight = 540, detailsHeight = 150;

    // The height the editor last set on request (0 before any).
    int wantedHeight = 0;

    // Controls by what they set, for the editor's tests and the window test.
    juce::ToggleButton printLive{"Print notes live"}, routeLanes{"Route lanes"}, triggerHits{"Trigger hits"};
    juce::ToggleButton scanOption{"Scan take"}, flatNotes{"Flat notes"}, previewPlayback{"Preview playback"};
    juce::ComboBox scaleMode, scaleRoot, pedalSource;
    juce::ToggleButton pedalToggle{"Toggle"};
    juce::ComboBox profileList;
    juce::TextEditor profileName;
    juce::TextButton saveProfile{"SAVE AS"}, loadPreset{juce::String::fromUTF8 ("Load preset\xe2\x80\xa6")};
    juce::ToggleButton details{"Calibration details"};
    juce::TextButton calibrate{"Calibrate"}, deleteProfile{"Delete"};
    juce::TextButton savePreset{juce::String::fromUTF8 ("Save preset\xe2\x80\xa6")};

    // One row per shown route: its switch, its destination (a controller, or -1 for channel
    // pressure; a controller outside the ten choices shows as its number), its smoothing, its
    // response curve and its menu button.
    struct RouteRow
    {
        int route = 0;
        std::unique_ptr<juce::ToggleButton> on;
        std::unique_ptr<juce::ComboBox> target;
        std::unique_ptr<VoiceKnob> smoothing;
        std::unique_ptr<CurvePad> curve;
        std::unique_ptr<juce::TextButton> menu;
    };
    std::vector<RouteRow> routeRows;
    juce::TextButton addRouteButton{"+ ROUTE"};

    // The route rows' actions (VoiceRoutePage.cpp). Menus as data, then the handlers their answers
    // reach (through a safe pointer when shown); each does nothing for 0.
    std::vector<PluginMenuEntry> routeRowMenu (int row) const;
    void onRouteRowMenuResult (int row, int id);
    std::vector<PluginMenuEntry> addRouteMenu() const;
    void onAddRouteResult (int result);
    void onDestinationChosen (int row, int id);
    std::vector<PluginMenuEntry> guardLearnMenu() const;
    void onGuardLearnResult (int result);
    void onOutputMenuResult (bool monitorSet, int result);
    void setRouteEnabled (int route, bool on);
    void refreshRouteRows();
    void refreshLearnButtons();
    int getSelectedRoute() const noexcept { return selectedRoute; }
    int getLearnRoute() const noexcept { return learnRoute; }
    float getLearnValue() const noexcept { return learnValue; }

    // The voice input file: its dialog, the background decode and its completion, the frames
    // asked for the singer's range (retried while the analysis is not ready) and their completion,
    // and the switch between the microphone and the file.
    void chooseVoiceFile();
    void loadVoiceFile (const juce::File& file);
    void onVoiceFileLoaded (const juce::File& file, bool ok, const juce::String& error);
    void requestFileFrames (int attempt);
    void onFileFramesForRange (std::shared_ptr<std::vector<PitchTracker::Frame>> frames, int attempt);
    void setFileInput (bool on);
    static constexpr int maxRangeAttempts = 8, rangeRetryMs = 900;
    juce::TextButton voiceFileButton{juce::String::fromUTF8 ("Voice file\xe2\x80\xa6")};
    static constexpr int routeRowHeight = 72;
    // The panel's full height with its route rows (and the readout when open).
    int contentHeight() const;

    // Tabs: 0 "CAL" (profiles and the guided setup), 1 "VOICE" (takes, outputs, presets, routes),
    // 2 "TRIG" (voice triggers).
    juce::TextButton calTab{"CAL"}, voiceTab{"VOICE"}, trigTab{"TRIG"};

    // The TRIG tab: the master switch, the trigger list and the selected trigger's controls.
    juce::ToggleButton triggersActive{"Triggers active"};
    juce::ComboBox triggerList, triggerNote, triggerKind;
    juce::TextButton addTrigger{"+ TRIGGER"}, removeTrigger{"DELETE"}, captureButton{"CAPTURE"};
    juce::TextEditor triggerName;
    juce::ToggleButton triggerVel{"Velocity from hit"}, triggerCutSelf{"Cut self"};
    juce::Slider triggerGuard{juce::Slider::LinearBar, juce::Slider::TextBoxLeft};
    juce::TextButton sampleButton{"SMP - drop or click to load"}, saveKit{"SAVE KIT"}, loadKit{"LOAD KIT"};
    juce::Label kitName;
    TriggerTeacher& getTriggerTeacher() noexcept { return *teacher; }
    // Audio files dropped on the panel: over the TRIG page's sample slot the first one becomes the
    // selected trigger's sample, anywhere else the voice input file.
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    // Publication of the list to the engine; a sound file as trigger i's sample; the kit actions
    // and their dialog completions (which do nothing once the panel is gone).
    void publishVoiceTriggers();
    void loadTriggerSample (int index, const juce::File& file);
    void openTriggerKit();
    void saveTriggerKit();
    void saveTriggerKitAs();
    void onTriggerKitSaveChosen (const juce::File& chosen);
    void readTriggerKitFile (const juce::File& chosen);
    void refreshKitNameLabel();
    const juce::File& getCurrentKitFile() const noexcept { return currentKitFile; }
    juce::Rectangle<int> takeCountArea;
    // The guided setup's controls on the CAL tab.
    juce::TextButton setupButton{"START GUIDED SETUP"}, resetCalibrationButton{"RESET"}, saveCalibration{"SAVE"};
    juce::TextButton recordTake{"RECORD"}, redoTake{"REDO"}, redoAll{"RESET ALL"};
    juce::Slider inputGain{juce::Slider::LinearBar, juce::Slider::TextBoxLeft};
    // The output toggles on the VOICE tab: the live monitor set and the record set's buttons.
    MenuButton monitorButton{"MONITOR"}, recordButton{"RECORD TAKES"};
    juce::ToggleButton monNotes{"Notes"}, monExpr{"Expression"}, monTrigs{"Trigger hits"};

    GuidedSetup& getGuidedSetup() noexcept { return *setup; }
    // The page areas the painting draws and the mouse tests (laid out by resized).
    std::array<juce::Rectangle<int>, 3> stepCardBounds;
    std::array<juce::Rectangle<int>, 6> takeRowBounds;
    std::array<juce::Rectangle<int>, 10> vowelCircleBounds;
    juce::Rectangle<int> setupTitleArea, noticeArea, takeMeterBounds, takeReadoutBounds, scoreLineArea;

    // Output menus: shown at the button's screen area; the answer comes through a safe pointer.
    void showOutputMenu (bool live, juce::Rectangle<int> screenArea);
    juce::PopupMenu* getOpenMenuForTest() noexcept { return lastMenu.get(); }

    // VoiceSetupPanel.
    bool isKeyDetectionListening() const override { return false; }
    bool hasSeenVoiceBusSignal() const override;
    int getCurrentTab() const override { return currentTab; }
    bool isGainControlShowing() const override { return inputGain.isShowing(); }
    float getGainControlDb() const override { return (float)inputGain.getValue(); }
    void setGainControlDb (float db) override { inputGain.setValue (db, juce::sendNotificationAsync); }
    void showGateControls (float onDb, float offDb) override;
    void showLoudnessRange (float bottomDb, float topDb) override;
    void setSetupButtonText (const juce::String& text) override;
    void showMonitorToggles (bool notes, bool expression, bool hits) override;
    void showRecordToggles (bool notes, bool expression, bool hits) override;
    bool isFileInput() const override;
    void launchCalibrationSaveChooser (const juce::File& offered) override;
    void refreshCalibrationStatus() override;
    void refreshModeChoiceButtons() override;
    void refreshProfileList() override;
    void selectTab (int tab) override;
    void layOutPage() override { resized(); }
    void repaintPanel() override { repaint(); }
    void refreshCaptureButton() override;
    void refreshTriggerControls() override;
    void launchKitChooser (bool save, const juce::File& start) override;

    void mouseDown (const juce::MouseEvent& e) override;

    // The calibration run's lines as the panel shows them: title, instruction, progress 0..1.
    juce::String calibrationTitle() const;
    juce::String calibrationInstruction() const;
    float calibrationProgress() const;
    // The 30 Hz work: takes a captured profile, repaints a running calibration.
    void timerTick();

    // Reloads the profile list and the shown values from the editor's state.
    void refreshFromEditor();
    // The preset chooser's answer (the chooser itself is asynchronous).
    void presetChosen (const juce::File& file);
    // The calibration readout shown under "Calibration details".
    juce::StringArray detailLines() const;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void timerCallback() override { timerTick(); }
    void paintGuidedSetup (juce::Graphics& g);
    void paintTakeCard (juce::Graphics& g, int step, int sub, juce::Rectangle<int> row);
    void layOutSetup (int top);
    void buildTriggerControls();
    void layOutTriggers (int top);
    void paintTriggerPage (juce::Graphics& g);
    void writeTriggerControls();
    void writeOptions();
    void pickProfile();
    void buildRouteRows();

    VoiceTakes& takes;
    juce::File documents;
    Messages messages;
    std::unique_ptr<juce::FileChooser> chooser, calibrationChooser;
    std::unique_ptr<VoiceSetupEditor> setupEditor;
    std::unique_ptr<GuidedSetup> setup;
    std::unique_ptr<juce::PopupMenu> lastMenu;
    std::unique_ptr<TriggerTeacher> teacher;
    std::unique_ptr<juce::FileChooser> kitChooser, voiceFileChooser;
    int selectedRoute = -1, learnRoute = -1;
    float learnValue = 0.0f;
    void showEntries (const std::vector<PluginMenuEntry>& entries, juce::Component& anchor, std::function<void (int)> answer);
    juce::File currentKitFile;
    juce::StringArray profileNames;
    juce::String status;
    int currentTab = 0;
    // The quick calibration's step lines sit between the setup buttons and the guided setup while it runs.
    bool quickRunShown = false;
    static constexpr int quickRunHeight = 44;
    float gateOnShownDb = 0.0f, gateOffShownDb = 0.0f, rangeBottomShownDb = 0.0f, rangeTopShownDb = 0.0f;
    bool gatesShown = false;
};

// The editor's voice settings window: at most one, brought to the front when asked again; its close
// deletes it from a posted call, never inside its own close handler.
class VoiceSettingsDialog
{
public:
    VoiceSettingsDialog (juce::Component& editor, VoiceTakes& takes, juce::File documents);
    ~VoiceSettingsDialog();

    void show();
    bool isOpen() const noexcept { return window != nullptr; }
    juce::DocumentWindow* getWindow() const noexcept { return window.get(); }
    VoiceSettingsComponent* getPanel() const noexcept;

    // Replaces the open window's panel by a fresh one, whose controls show the current values.
    void rebuildPanel();

    // The posted messages' work.
    void closeWindow();
    void growPanel (int height);
    void resizePanel (int height);
    void loadPresetFile (const juce::File& file);

private:
    class Window;
    std::unique_ptr<VoiceSettingsComponent> makePanel();
    juce::Component& editor;
    VoiceTakes& takes;
    juce::File documents;
    std::unique_ptr<juce::DocumentWindow> window;
    std::shared_ptr<VoiceSettingsDialog*> self; // the posted calls' way back; empty once gone
};
} // namespace quillotone
