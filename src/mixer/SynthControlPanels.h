#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <utility>
#include <vector>

// The mapped-parameter strip under the hosted synth and the automation side panel beside it. The
// strip owns the four synth controls (parameter choice, Learn, value, remove); the editor places
// them in the mixer or in the side panel, whichever shows.
class ParamMappingStrip : public juce::Component
{
public:
    static constexpr int numSlots = 128;
    static constexpr int numControls = 4;

    ParamMappingStrip();

    // What the strip is for: the synth's name, its guide text and how well it is known (0..3).
    void setTarget (const juce::String& name, const juce::String& guide, int level);
    const juce::String& getPluginName() const noexcept { return pluginName; }
    const juce::String& getGuideText() const noexcept { return guideText; }
    int getGuideLevel() const noexcept { return guideLevel; }

    // The mapped slots, each with its name ("Param " + slot number unless the mapping has its
    // own): mappedName answers empty for a slot that is not mapped.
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
