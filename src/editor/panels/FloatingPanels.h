#pragma once

#include "playlist/PlaylistView.h"

#include <juce_gui_basics/juce_gui_basics.h>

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
    std::function<void (juce::Point<int>)> onMoveEnded; // the panel's new top-left in its parent
    juce::Rectangle<int> getCloseButtonArea() const;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    juce::ComponentDragger dragger;
    bool dragging = false;
};
