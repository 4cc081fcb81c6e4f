#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The callout under the synth tab that offers the other view. Built empty; the editor places it,
// sets where its arrow points and fills its callbacks.
class ViewSwitchTip : public juce::Component
{
public:
    ViewSwitchTip();

    std::function<void()> onDismiss, onSwitch;
    int arrowX = 0, leaderLength = 0;
    juce::Rectangle<int> closeArea;

    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;
};
