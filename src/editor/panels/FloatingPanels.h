#pragma once

#include "playlist/PlaylistView.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

// The floating mixer over the roll: one strip per instrument slot; it can be dragged and closed.
// The full mixer (levels, effect slots) comes with the mixer work.
class FxMixerPanel : public juce::Component
{
public:
    static constexpr int slots = 4;
    FxMixerPanel();
    int getPreferredHeight() const;
    std::function<void()> onClosed;
    std::function<void (juce::Point<int>)> onMoved;     // while dragged: the top-left in its parent
    std::function<void (juce::Point<int>)> onMoveEnded; // the panel's new top-left in its parent
    std::function<void()> onShowSynth;                  // the synth view, please
    // A mapped parameter (its slot and name) wanted as a CC lane of the roll.
    std::function<void (int index, const juce::String& name)> onParameterToLane;
    // The glow drawn while the editor pulses its panels: -1 when off, else 0.05 .. 0.55.
    std::function<float()> pulse;
    juce::Rectangle<int> getCloseButtonArea() const;

    // Four slots for the synth controls while the side panel does not show them; relayout after.
    void setControl (int slot, juce::Component* control);
    void clearControls();
    juce::Component* getControl (int slot) const noexcept;
    void relayoutControls();

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    std::array<juce::Component::SafePointer<juce::Component>, slots> controls;
    juce::ComponentDragger dragger;
    bool dragging = false;
};
