#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The panel that stretches the sketch from one tempo to another: "from" and "to" fields (both start
// at the current tempo), whether the new tempo is set, Stretch and Cancel. It lies over its parent's
// whole area and dims it; the owner removes it when onClosed comes.
class StretchTempoPanel : public juce::Component
{
public:
    // canSetTempo false (inside a host): the tempo is the host's, so the switch is not offered.
    StretchTempoPanel (double currentBpm, bool canSetTempo, float scale);

    std::function<void (double from, double to, bool applyTempo)> onStretch;
    std::function<void()> onClosed;

    juce::TextEditor& getFromField() noexcept { return *fromField; }
    juce::TextEditor& getToField() noexcept { return *toField; }
    juce::ToggleButton& getApplyTempo() noexcept { return applyTempo; }
    juce::TextButton& getStretchButton() noexcept { return stretchButton; }
    juce::TextButton& getCancelButton() noexcept { return cancelButton; }
    juce::Rectangle<int> getCardBounds() const;

    // Stretch as its button does: the two fields' values go to onStretch, then the panel closes.
    void confirm();
    void cancel();

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void parentSizeChanged() override
    {
        if (auto* parent = getParentComponent())
            setBounds (parent->getLocalBounds());
    }

private:
    float s = 1.0f;
    bool canSetTempo = true;
    std::unique_ptr<juce::TextEditor> fromField, toField;
    juce::ToggleButton applyTempo {"Set the new tempo"};
    juce::TextButton stretchButton {"Stretch"}, cancelButton {"Cancel"};
};
