#pragma once

#include "voice/PitchTracker.h"
#include "voice/VoiceProfile.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>

class VoiceEngine;

// The guided calibration: three steps of short recorded takes (VOLUME: room, quietest and loudest
// note; PITCH: lowest and highest note; VOWELS: ten holds, five vowels low and high) judged into
// the current calibration profile and the voice engine's settings, and the voice output toggles
// that gate the engine's live notes, expression and trigger hits.
//
// The logic knows nothing of the panel's components: it reaches the panel through
// VoiceSetupPanel and the editor through VoiceSetupEditor, so tests drive it with levels and
// engine values of their own. Message thread only; the engine's settings are written by
// exchange, its measurements read without a lock (the bands under their sequence counter).

namespace quillotone
{
struct GuidedSetupStep
{
    const char* title;
    const char* description;
    int subSteps;
};

// Step 0..2; a negative step reads row 0, one above 2 row 2.
const GuidedSetupStep& getSetupStepInfo (int step);
// A sub-step past its step's last uses the last; steps outside 0..2 read the hit row.
juce::String calibrationStepTitle (int step, int sub);
juce::String calibrationStepInstruction (int step, int sub);

// Note names with sharps and middle C in octave 5 (60 is "C5"); frequencies rounded halves to even.
juce::String calibrationNoteName (int note);
int calibrationNoteHz (int note);
// "--" when not above 0, else the integer part.
juce::String formatFormantHz (float hz);

// The latest analysed frame's measurements beside the engine's own display (its formants and bands):
// the vowel position (0..1 each, F1 as openness, F2 as frontness), brightness, formant clarity and
// the confident pitch (MIDI note, 0 when unvoiced). Written by whoever feeds the engine its frames
// (analysis thread), read by the setup's tick without a lock.
struct VoiceSetupReadings
{
    std::atomic<float> normF1{0.0f}, normF2{0.0f}, brightness{0.0f}, resonance{0.0f}, pitchNote{0.0f};
    void publish (const PitchTracker::Frame& frame) noexcept;
};

// A hold's averaged measurements.
struct VowelHoldResult
{
    float normF1 = 0.0f, normF2 = 0.0f;
    float f1Hz = 0.0f, f2Hz = 0.0f, f1Spread = 0.0f, f2Spread = 0.0f;
    float brightness = 0.0f, resonance = 0.0f, pitchHz = 0.0f;
    std::array<float, 16> band{};
};

struct GuidedSetupState
{
    static constexpr int slotCount = 18, historySize = 110, holdCount = 10;
    static int slotIndex (int step, int sub) noexcept { return step * 6 + sub; }

    bool running = false;
    int currentStep = -1;
    std::array<int, 3> selectedSub{};
    int activeStep = -1, activeSub = -1;
    bool stepWasComplete = false;
    bool inputSwitchedOn = false;
    std::array<std::array<float, historySize>, slotCount> levelHistory{};
    std::array<int, slotCount> levelCount{};
    std::array<bool, slotCount> captured{};
    std::array<float, slotCount> levelDb{};
    std::array<juce::String, slotCount> readout;
    std::array<std::array<int, 128>, 2> pitchHistogram{};
    int histogramTotal = 0;
    std::array<int, 2> resultNote{-1, -1};
    std::array<juce::String, 2> resultNoteName;
    float rangeLow = 0.0f, rangeHigh = 0.0f;
    juce::String rangeVerdict;
    int rangeCountdown = 0;
    float livePitch = 0.0f;
    bool vowelArmed = false;
    int currentHold = 0, lastHold = -1, holdsMissingAtStart = 10;
    std::array<bool, holdCount> holdDone{}, holdHasData{};
    int holdCountdown = 0, holdFrames = 0;

    // The current hold's accumulators.
    float normF1Sum = 0.0f, normF2Sum = 0.0f;
    int tickCount = 0;
    float f1Sum = 0.0f, f1Min = 1.0e9f, f1Max = 0.0f;
    int f1Count = 0;
    float f2Sum = 0.0f, f2Min = 1.0e9f, f2Max = 0.0f;
    int f2Count = 0;
    float brightnessSum = 0.0f, resonanceSum = 0.0f, pitchHzSum = 0.0f;
    int bothCount = 0;
    std::array<float, 16> bandSum{};
    int bandCount = 0;

    std::array<VowelHoldResult, holdCount> holds{};
    int vowelScore = -1;
    juce::String vowelVerdict;
    juce::String holdReadout;
};

// The panel's side: the controls the calibration, the output toggles and the triggers show.
class VoiceSetupPanel
{
public:
    virtual ~VoiceSetupPanel() = default;

    // Calibration.
    virtual bool isKeyDetectionListening() const = 0;
    virtual bool hasSeenVoiceBusSignal() const = 0;
    virtual int getCurrentTab() const = 0;
    virtual bool isGainControlShowing() const = 0;
    virtual float getGainControlDb() const = 0;
    // With an asynchronous change notification: the control's own handler applies the gain.
    virtual void setGainControlDb (float db) = 0;
    // Without notification.
    virtual void showGateControls (float onDb, float offDb) = 0;
    virtual void showLoudnessRange (float bottomDb, float topDb) = 0;
    virtual void setSetupButtonText (const juce::String& text) = 0;
    virtual void showMonitorToggles (bool notes, bool expression, bool triggerHits) = 0;
    virtual void showRecordToggles (bool notes, bool expression, bool triggerHits) = 0;
    virtual bool isFileInput() const = 0;
    virtual void launchCalibrationSaveChooser (const juce::File& offered) = 0;
    virtual void refreshCalibrationStatus() = 0;
    virtual void refreshModeChoiceButtons() = 0;
    virtual void refreshProfileList() = 0;
    virtual void selectTab (int tab) = 0;
    virtual void layOutPage() = 0;
    virtual void repaintPanel() = 0;

    // Triggers.
    virtual void refreshCaptureButton() = 0;
    virtual void refreshTriggerControls() = 0;
    virtual void launchKitChooser (bool save, const juce::File& start) = 0;
};

// The editor's side: the current profile and its files, the voice input, the roll's toast, the
// output flags and the audio device the notice reads.
class VoiceSetupEditor
{
public:
    virtual ~VoiceSetupEditor() = default;

    virtual VoiceProfile& currentProfile() = 0;
    virtual VoiceEngine& voiceEngine() = 0;
    virtual const VoiceSetupReadings& setupReadings() const = 0;
    virtual bool isVoiceInputOn() const = 0;
    virtual void setVoiceInputEnabled (bool on) = 0;
    virtual bool isTakeRecording() const = 0;
    virtual void applyVoiceProfile() = 0;
    virtual void saveCurrentVoiceProfile() = 0;
    virtual bool saveVoiceProfileNamed (const juce::String& name) = 0;
    virtual juce::File voiceProfilesFolder() = 0;
    virtual void showStatusToast (const juce::String& title, const juce::String& subtitle) = 0;
    virtual bool gateSame() const { return false; }
    virtual bool anchorQuiet() const { return false; }
    virtual int voiceBusIndex() const = 0;
    virtual juce::File pitchCalibrationLogFile() const = 0;
    virtual juce::Time now() const { return juce::Time::getCurrentTime(); }

    // The output flags: monitor (live) or record set; 0 notes, 1 expression, 2 trigger hits.
    virtual bool& outputFlag (bool monitorSet, int which) = 0;

    // The standalone program's device, for the input notice.
    struct InputDevice
    {
        bool standalone = false, hasDevice = false;
        juce::String typeName, inputName, deviceName;
    };
    virtual InputDevice inputDevice() const = 0;
};

struct InputNotice
{
    juce::String text;
    juce::uint32 colour = 0;
};

class GuidedSetup
{
public:
    GuidedSetup (VoiceSetupPanel& panel, VoiceSetupEditor& editor);

    GuidedSetupState state;

    // Steps, takes and the tick.
    float getSetupStepProgress (int step) const;
    void toggleCalibrationTake (int sub);
    // Ends the running take, if any, as its own button would (the page being left).
    void endRunningTake();
    void calibrationTick (float level);
    bool advanceGuidedSetup();
    void refreshSetupSummary();
    void resetCalibration();
    juce::String setupStepSummary (int step) const;
    InputNotice inputCheckNotice() const;
    int countProfileVowelHolds() const;

    // The panel's clicks.
    void clickSetupButton();
    void clickStepHeader (int step);
    void clickSubStep (int sub);
    void clickVowelCircle (int hold);
    void redoTake (int sub);
    void redoAllVowelHolds();

    // Measurements and applied settings.
    float takeLevelDb (int step, int sub) const;
    juce::String takeReadout (int step, int sub) const;
    void evaluateRangeTake (int reg);
    void applyCalibrationStep (int step);
    void accumulateVowelHoldFrame (float level);
    juce::String vowelHoldReadout (int hold) const;
    void evaluateVowelTakes();
    void scoreVowelCalibration();
    void resetVowelHoldAccumulators();

    // Saving and the log.
    void saveCalibrationAs();
    juce::File offeredCalibrationFile() const;
    void onCalibrationFileChosen (const juce::File& chosen);
    void writePitchCalibrationLog();

    // Output toggles.
    void onOutputMenuResult (bool monitorSet, int result);
    void applyLiveOutputGates();

private:
    void endTake (int sub);
    void finishVowelHold (int hold);
    void afterAdvance (bool advanced);
    void takeStarted();
    void switchInputOffIfOurs();
    int slotOf (int step, int sub) const noexcept { return GuidedSetupState::slotIndex (step, sub); }

    VoiceSetupPanel& panel;
    VoiceSetupEditor& editor;
};
} // namespace quillotone
