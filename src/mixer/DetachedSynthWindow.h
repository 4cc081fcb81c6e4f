#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The content of the detached instrument window: one instrument panel (not owned) under a row with
// the dock-back, refresh and pin buttons.
class FloatContentHost : public juce::Component
{
public:
    FloatContentHost();

    void setPanel (juce::Component* panel);
    juce::Component* getPanel() const noexcept { return panel.getComponent(); }

    std::function<void()> onRedock, onRefresh, onPin;

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::TextButton redockButton { "Dock" }, refreshButton { "Refresh" }, pinButton { "Pin" };

private:
    juce::Component::SafePointer<juce::Component> panel;
};

// A desktop window holding the detached instrument panel; its close button asks the editor to dock
// the panel back.
class DetachedSynthWindow : public juce::DocumentWindow
{
public:
    DetachedSynthWindow (const juce::String& name, std::function<void()> onClose);
    void closeButtonPressed() override;

private:
    std::function<void()> closeRequested;
};
