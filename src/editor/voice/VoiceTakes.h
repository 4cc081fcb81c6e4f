#pragma once

#include "editor/voice/VoiceLiveState.h"
#include "editor/voice/VoiceLiveTake.h"
#include "editor/voice/VoicePresetFile.h"
#include "editor/voice/VoiceProfileFiles.h"
#include "editor/voice/VoiceRouteLanes.h"
#include "editor/voice/VoiceTakeRecorder.h"
#include "editor/voice/VoiceTakeTiming.h"
#include "voice/TakePrint.h"
#include "voice/GuidedSetup.h"
#include "voice/VoiceCalibration.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

class PianoRollEditor;
class QuillotoneAudioProcessor;

// The editor's voice operations: microphone takes recorded to WAV files while the transport
// records, sung phrases printed into notes at the beats they were sung (live, split where the loop
// wraps), voice routes written as CC lanes, an audio file printed to notes at the playhead, voice
// input switching and listening, and the per-tick scale, gate pedal and live trace. Message thread;
// only the frame callback runs on the recorder's analysis thread. The editor owns one and calls it
// from its loop and its buttons (VoiceTakes.cpp: takes; VoiceInputSwitch.cpp: input and the tick's
// live state; VoiceFilePrint.cpp: readers, lanes and the file print).
namespace quillotone
{
class VoiceTakes
{
public:
    // What the operations need of the editor around them.
    struct Hooks
    {
        std::function<bool()> isPlugin;       // takes are recorded only in the standalone program
        std::function<bool()> transportArmed; // the transport records and is not in its count-in
        std::function<bool()> transportRunning;
        std::function<double()> playheadBeat;
        // The processor's loop (on, start, end) and wrap range (start, end).
        std::function<void (bool& on, double& start, double& end, double& wrapStart, double& wrapEnd)> loopRange;
        std::function<void()> clearRecordArmed;
        std::function<void (const juce::String& title, const juce::String& subtitle)> showToast;
        std::function<void()> showAudioSettingsWindow;
        std::function<void()> showVoiceSettingsDialog;
        // Replaces the open voice settings panel by a fresh one (after a preset or a layout).
        std::function<void()> rebuildVoicePanel;
        // The mic and record buttons show micInputOn and micListening.
        std::function<void (bool micInputOn, bool listening)> showMicState;
        std::function<void (const juce::File& file, double tempo, double startBeat)> addSpectralLayer;
        // The roll's live-trace lane mode (1 pressure, 2 slide, 3 pan, 4 a CC lane), -1 when its CC
        // record lane is off; the controller of its selected CC lane for mode 4 (-1 when gone).
        std::function<int()> traceLaneMode;
        std::function<int()> selectedCcLaneController;
        std::function<bool()> voiceBusHasWriter;
        // The gate pedal's inputs: the learned MIDI pedal (index, -1 none; whether it is down) and
        // the game controller's button word.
        std::function<int()> learnedPedalIndex;
        std::function<bool()> learnedPedalDown;
        std::function<std::uint32_t()> gameButtons;
        // The preview notes' way to the instrument (the processor's interface MIDI when empty).
        std::function<void (const juce::MidiMessage&)> pushUiMidi;
        std::function<juce::File()> documentsFolder;
        // One-shot delayed calls on the message thread (juce::Timer::callAfterDelay when empty).
        std::function<void (int delayMs, std::function<void()> call)> callAfterDelay;
        std::function<juce::Time()> now;
        std::function<juce::uint32()> millis;
    };

    // Options the voice settings panel sets.
    struct Options
    {
        bool printLiveOn = true, routeLanes = true, triggerHits = false;
        // The monitor set: what sounds live while the voice input is on (preset "UI" keys
        // "monNotes", "monExpr", "monTrigs"); the three above are the record set.
        bool monNotes = true, monExpr = true, monTrigs = true;
        bool scan = false, flatNotes = false, previewPlayback = false;
        std::array<int, 11> subdivisions{};
        int ccWindowMs = 20;
        int scaleMode = 0, scaleRoot = 0;
        int pedalSource = -1;
        bool pedalMomentary = false;
    };

    VoiceTakes (QuillotoneAudioProcessor& processor, PianoRollEditor& roll, std::unique_ptr<VoiceTakeRecorder> recorder,
                Hooks hooks);
    ~VoiceTakes();

    Options options;

    // Takes (standalone): the per-tick decision, start and stop.
    void updateVoiceCaptureState();
    void startAudioTake();
    void stopAudioTake();
    void beginLiveTakeTiming();
    double sampleToTakeBeat (std::int64_t position) const;
    double wrapTakeBeat (double beat) const;
    void segmentLiveTake (bool flush);
    void placeLiveSegment (std::uint64_t first, std::uint64_t last);
    void printLiveSegment (const std::vector<VoiceFrameIn>& frames);
    // The plug-in's take on the host's transport (the loop's step 17).
    void stepPluginVoiceTake();

    // Voice input (VoiceInputSwitch.cpp).
    void switchVoiceInput (bool on, bool openPanel);
    void setVoiceInputEnabled (bool on);
    void setMicListening (bool on);
    void refreshMicButtons();
    void stopVoicePreviewNote();
    void setVoicePreviewTestNote (bool on);
    // The loop's other voice steps: segmenting while the device runs, the plug-in's re-arm, the
    // preview release.
    void stepLiveTakeSegments();
    void stepVoiceInputRestart();
    // The recorder's preview flags: a preview that runs and has not ended releases the voice note.
    void stepVoicePreview (bool previewRunning, bool previewEnded);
    void stepVoicePreview();
    // The recorder's input-wanted flag follows the engine's two live inputs.
    void stepInputWanted();

    // Readers, lanes and the file print (VoiceFilePrint.cpp).
    VoiceRouteReader makeVoiceRouteReader (int route) const;
    VoiceRouteReader getVoiceRouteReaderForCc (int controller) const;
    bool writeVoiceRouteLanes (const std::vector<VoiceFrameIn>& frames);
    void printAudioFileToNotes();

    // The editor's start: the first editor of the processor loads "Default.qvp" quietly, later
    // ones take the engine's enabled routes as they are; then the saved calibration profile.
    void startUp();
    // The editor's current calibration profile and its files (made by startUp).
    VoiceProfileKeeper& getProfiles() noexcept { return *profileKeeper; }
    // The guided calibration run: the frame callback feeds it while it runs; the panel's timer
    // calls takeCapturedProfile, which copies a captured profile into the current one, ends the
    // run, applies the profile and saves it (true when it did).
    VoiceCalibration& getCalibration() noexcept { return calibration; }
    // The guided setup's readings of the latest frame (written by the frame callback).
    const VoiceSetupReadings& getSetupReadings() const noexcept { return setupReadings; }
    QuillotoneAudioProcessor& getProcessor() noexcept { return processor; }
    bool takeCapturedProfile();
    // Saving the panel's whole setup as a voice preset: the save dialog (its completion does nothing
    // once the operations are gone), and the write with its toast.
    void chooseVoicePresetFileToSave();
    bool saveVoicePreset (const juce::File& file);
    int getExprSpacingMs() const noexcept { return exprSpacingMs; }
    // A voice preset from the panel; a file that cannot be read says so on the roll.
    bool loadVoicePreset (const juce::File& file, bool quiet);
    // The panel's values a preset carries, as they are now (options, spacing and rows included).
    VoicePresetPanelValues getPresetPanelValues() const;
    // A curve pad's points (pads in the preset's order, curvePadRoute), kept while the panel is
    // rebuilt; and handing a pad's 33 samples to the recorder's dynamics or its route.
    CurvePoints& getCurvePadPoints (int pad) noexcept { return panelValues.curves[(size_t)pad]; }
    void applyCurvePad (int pad, const std::array<float, 33>& samples);
    const std::vector<int>& getEnabledRoutes() const noexcept { return enabledRoutes; }
    // The processor's route rows ("0,3,5": routes 0..10 in the order shown) and per-route point
    // spacing in milliseconds (0: the common spacing), after the processor says they changed.
    void loadVoiceRouteLayout();
    // The rows as "3,5"; the rows and spacings into the processor's texts (the sketch keeps them);
    // rows from a text, then saved; rows and spacings replaced (a preset), then saved.
    juce::String getVoiceRouteSlotsText() const;
    void saveVoiceRouteLayout();
    void setVoiceRouteSlots (const juce::String& text);
    void setRouteLayout (std::vector<int> slots, const std::array<int, 11>& spacingMs);
    const std::vector<int>& getRouteSlots() const noexcept { return routeSlots; }
    const std::array<int, 11>& getRouteSpacingMs() const noexcept { return routeSpacingMs; }

    // The accessors the voice and device panels read.
    int voiceBusIndex() const;
    bool isPlugin() const { return hooks.isPlugin != nullptr && hooks.isPlugin(); }
    int blockSize() const;
    double sampleRate() const;
    void testBeep();
    // The latency test's synth beep: note 81 at full velocity on the voice channel, its note-off
    // 220 ms later (unless the operations are gone by then).
    void playLatencyBeep();
    static constexpr int latencyBeepMs = 220;
    void callAfterDelay (int delayMs, std::function<void()> call);
    // The two outside ways a test replaces: the delayed calls and the interface MIDI.
    void setDelayedCallsForTest (std::function<void (int, std::function<void()>)> calls) { hooks.callAfterDelay = std::move (calls); }
    void setUiMidiForTest (std::function<void (const juce::MidiMessage&)> sink) { hooks.pushUiMidi = std::move (sink); }
    // The record set's mirror flag: on while its Notes switch is off.
    bool recordMirror = false;
    // The learned MIDI pedal (the processor's voice control key): learning, forgetting, its key
    // (-1 none) and which of its two states gates the voice (0 held, 1 toggled).
    void armPedalLearning();
    void clearPedal();
    bool isPedalLearning() const;
    int learnedPedal() const;
    void setPedalKind (int kind) noexcept { pedalKind = kind == 1 ? 1 : 0; }
    int hostedSynthLatency() const;
    // The name of the sketch's current stored state, empty when none matches.
    juce::String stateName() const;

    // The trigger teaching's wish for hit captures (the panel's timer copies its capturing flag).
    void setTeachingCapture (bool on);
    bool isTeachingCapture() const noexcept { return teachingCaptureWanted; }
    // The roll's two-line toast.
    void showStatusToast (const juce::String& title, const juce::String& subtitle);
    bool isVoiceInputOn() const noexcept { return voiceInputOn; }
    bool isVoiceNotesOn() const noexcept { return voiceNotesOn; }
    // The voice panel's notes switch: with voice input on, takes are recorded without analysis.
    void setVoiceNotes (bool on) noexcept { voiceNotesOn = on && voiceInputOn; }
    bool isMicInputOn() const noexcept { return micInputOn; }
    bool isMicListening() const noexcept { return micListening; }
    bool isTraceShown() const noexcept { return traceLevels[0] >= 0.0f || traceLevels[1] >= 0.0f; }
    VoiceTakeRecorder& getRecorder() noexcept { return *recorder; }
    const TakeClock& getClock() const noexcept { return clock; }
    const juce::File& getLastTakeFile() const noexcept { return lastTakeFile; }
    int getNotesPlaced() const noexcept { return notesPlaced; }

private:
    void installFrameCallback();
    void beginEngineAnalysis (double rate);
    juce::File newTakeFile() const;
    std::vector<VoiceFrameIn> takeFramesAtBeats (double startBeat) const;
    TakePrintSettings printSettings (bool forLiveTake) const;
    int printPiece (const std::vector<VoiceFrameIn>& frames);
    void placeTriggerHits (double startBeat, int& placed);
    void finishTake();
    void updateLiveState();
    double tempo() const;
    void sendUiMidi (const juce::MidiMessage& m);

    QuillotoneAudioProcessor& processor;
    PianoRollEditor& roll;
    std::unique_ptr<VoiceTakeRecorder> recorder;
    Hooks hooks;

    bool voiceInputOn = false, voiceNotesOn = false, micInputOn = false, micListening = false;

    // The running take.
    TakeClock clock;
    LiveSegmenter segmenter;
    int notesPlaced = 0;
    bool firstPiecePrinted = false;
    double takeStartBeat = 0.0; // read by the recorder when its first block arrives
    juce::File lastTakeFile;
    double lastTakePosition = 0.0;
    juce::uint32 lastTakePositionMs = 0;

    std::vector<int> enabledRoutes, routeSlots;
    std::array<int, 11> routeSpacingMs{};
    VoiceGatePedal pedal;
    int pedalKind = 0;
    std::array<float, 2> traceLevels{-1.0f, -1.0f};
    VoiceProfile currentProfile;
    std::unique_ptr<VoiceProfileKeeper> profileKeeper;
    VoiceCalibration calibration;
    VoiceSetupReadings setupReadings;
    bool takeCaptureWanted = false, teachingCaptureWanted = false;
    void writeTriggerCaptureFlag();
    int exprSpacingMs = 10;
    // Layout, choices, the switches without an option of their own, and the pads' curves.
    VoicePresetPanelValues panelValues;
    std::unique_ptr<juce::FileChooser> presetChooser;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
};
} // namespace quillotone
