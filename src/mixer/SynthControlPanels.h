#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <utility>
#include <vector>

class QuillotoneAudioProcessor;

// The mapped-parameter strip under the hosted synth and the automation side panel beside it. The
// strip owns the four synth controls (parameter choice, Learn, value, remove); the editor places
// them in the mixer or in the side panel, whichever shows.
//
// Learn binds one of the processor's 128 automation slots to the first synth or FX parameter the
// user touches within 12 seconds: a change gesture wins at once, else a value that moves (after
// the first 8 ticks, which mark the parameters that move by themselves). Message thread.
class ParamMappingStrip : public juce::Component, private juce::Timer
{
public:
    static constexpr int numSlots = 128;
    static constexpr int numControls = 4;
    // Timer ticks of a learn before it gives up, and of the captions that follow one.
    static constexpr int learnTickLimit = 360, boundMessageTicks = 60, missMessageTicks = 45, loadMessageTicks = 60;

    ParamMappingStrip();
    ~ParamMappingStrip() override;

    // What learn binds to and maps in; null: learn, clear and the slot list do nothing.
    void setProcessor (QuillotoneAudioProcessor* p) noexcept { processor = p; }

    // The Learn button's click: starts a learn, or cancels the one under way (binding nothing).
    void toggleLearn();
    // One 33 ms step of the learn and of the caption's countdown (the timer's work; tests drive it).
    void learnTick();
    bool isLearning() const noexcept { return learning; }
    int getLearnTicks() const noexcept { return learnTicks; }
    juce::String getLearnCaption() const { return learnButton.getButtonText(); }
    juce::Button& getLearnButton() noexcept { return learnButton; }
    // The learn glow's strength now, 0.05 .. 0.55 (0 while not learning).
    float learnPulse() const noexcept;
    // The slot list's chosen slot (-1 none); choosing sends no notification.
    int getSelectedSlot() const noexcept { return paramChoice.getSelectedId() - 1; }
    void selectSlot (int slot);
    juce::ComboBox& getSlotList() noexcept { return paramChoice; }
    // The remove button: unmaps the chosen slot (nothing chosen: nothing).
    void clearSelectedMapping();

    // What the strip is for: the synth's name, its guide text and how well it is known (0..3).
    void setTarget (const juce::String& name, const juce::String& guide, int level);
    const juce::String& getPluginName() const noexcept { return pluginName; }
    const juce::String& getGuideText() const noexcept { return guideText; }
    int getGuideLevel() const noexcept { return guideLevel; }

    // The slot list: all 128 slots, "Param " + slot number or the mapped name (mappedName answers
    // empty for a slot that is not mapped), the chosen one kept without notification; the mapped
    // slots with their names also in getParamNames.
    void refreshParamNames (const std::function<juce::String (int slot)>& mappedName);
    const std::vector<std::pair<int, juce::String>>& getParamNames() const noexcept { return paramNames; }

    // The four controls in their fixed order; the editor re-homes them.
    std::array<juce::Component*, numControls> getControls() noexcept;
    juce::Button& getCheckMpeButton() noexcept { return checkButton; }
    bool stripFlag = false;
    int value = 0;
    // A second line under the synth's name (a note such as a pending load); empty: none.
    juce::String secondaryLabel;

    std::function<void()> onMixer, onMpeCheck, onRouting, onSwitchSynth, onDetachOrDock, onAutomationGuide, onFit;
    std::function<void (const juce::String& title, const juce::String& text)> onMpeGuide;
    std::function<void (int)> onValue;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void timerCallback() override { learnTick(); }
    void finishLearn (bool found, int index, const juce::String& label, int kind, bool timedOut);
    void showMessage (const juce::String& caption, int ticks);
    void refreshFromProcessor();

    QuillotoneAudioProcessor* processor = nullptr;
    bool learning = false;
    int learnTicks = 0, messageTicks = 0;
    float glowPhase = 0.0f;
    juce::String pluginName, guideText;
    int guideLevel = 0;
    std::vector<std::pair<int, juce::String>> paramNames;
    juce::ComboBox paramChoice;
    juce::TextButton learnButton { "Learn" }, removeButton { "X" };
    // Shown while the strip names a synth; tests a hidden copy of it.
    juce::TextButton checkButton { "Check MPE" };
    juce::Slider valueSlider { juce::Slider::LinearHorizontal, juce::Slider::NoTextBox };
};

// The automation side panel: four slots for the synth controls, its pulse and a re-layout request.
class AutomationSidePanel : public juce::Component
{
public:
    static constexpr int numControls = 4;

    // Takes (or with null, lets go of) a control; then call layout.
    void setControl (int slot, juce::Component* control);
    void clearControls();
    juce::Component* getControl (int slot) const noexcept;
    void layout();

    std::function<float()> pulse;
    std::function<void()> onRelayout;

    void paint (juce::Graphics&) override;
    void resized() override { layout(); }

private:
    std::array<juce::Component::SafePointer<juce::Component>, numControls> controls;
};
