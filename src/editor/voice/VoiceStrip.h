#pragma once

#include "editor/voice/VoiceKnob.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class QuillotoneAudioProcessor;

// The editor's voice controls until the full voice panel exists: voice input on and off, the
// input gain, the input peak, an audio file as the input (chooser or drop) with play and loop,
// and recording a take to a WAV file in the documents folder. Messages show in the strip's
// status text.
class VoiceStrip : public juce::Component, public juce::FileDragAndDropTarget, private juce::Timer
{
public:
    explicit VoiceStrip (QuillotoneAudioProcessor& processor);
    ~VoiceStrip() override;

    static constexpr int preferredHeight = 56;

    // The voice switch: starts or stops the live voice analysis.
    void setVoiceInputEnabled (bool on);
    bool isVoiceInputEnabled() const noexcept { return voiceOn; }

    // Loads an audio file as the voice input (the chooser and a drop end here).
    void loadVoiceFile (const juce::File& file);
    static bool isVoiceFileName (const juce::String& fileName);

    // "Record take" and "Stop".
    void startTake();
    void stopTake();
    // Where a new take goes: "Quillotone Recordings" in the documents folder, named by the time it
    // starts.
    static juce::File newTakeFile();

    const juce::String& getStatusText() const noexcept { return status; }
    // The held voice note as the strip shows it ("-" when none) and whether it warns of feedback.
    juce::String getHeldNoteText() const;
    bool showsFeedbackWarning() const;
    static constexpr const char* feedbackWarning = "FEEDBACK SUSPECTED - use headphones or raise the gates.";
    // The live voice runs the tracker with this hop.
    static constexpr int voiceHop = 128;
    VoiceKnob& getGainKnob() noexcept { return gainKnob; }
    juce::Rectangle<int> getPeakArea() const noexcept { return peakArea; }
    // Called with every new status text (tests, and the editor's toasts later on).
    std::function<void (const juce::String&)> onStatus;
    // Called after every switch of voice input (the header's mic button shows the state).
    std::function<void (bool)> onVoiceSwitched;
    // When set, the voice switch asks here instead of running the analysis itself (the editor's
    // voice operations own it); showVoiceSwitch keeps the switch in step.
    std::function<void (bool)> onVoiceSwitchRequest;
    void showVoiceSwitch (bool on) { voiceButton.setToggleState (on, juce::dontSendNotification); }
    // The settings button: the editor opens the voice settings window.
    std::function<void()> onSettings;
    juce::TextButton& getSettingsButton() noexcept { return settingsButton; }

    void paint (juce::Graphics& g) override;
    void resized() override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

private:
    void timerCallback() override;
    void setStatus (const juce::String& text);
    void refreshButtons();
    // Starts the engine's run and installs the frame callback; the end takes the callback away
    // before it ends the held note.
    void beginVoiceAnalysis();
    void endVoiceAnalysis();
    double inputRate() const;

    QuillotoneAudioProcessor& processor;
    bool voiceOn = false;
    juce::ToggleButton voiceButton{"Voice"};
    VoiceKnob gainKnob{"GAIN"};
    juce::TextButton fileButton{juce::String::fromUTF8 ("Voice file\xe2\x80\xa6")};
    juce::ToggleButton playButton{"Play"}, loopButton{"Loop"};
    juce::TextButton recordButton{"Record take"};
    juce::TextButton settingsButton{juce::String::fromUTF8 ("Settings\xe2\x80\xa6")};
    juce::Rectangle<int> peakArea;
    float shownPeak = 0.0f;
    int shownHeldNote = -1;
    bool shownFeedback = false;
    juce::String status;
    std::unique_ptr<juce::FileChooser> chooser;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
};
