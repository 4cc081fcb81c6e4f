#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// The first-run choice of how notes leave the program: MPE (a channel per note, for MPE synths),
// one channel with a pitch wheel (any synth), or several channels (one voice a channel). It covers
// the editor, answers once through onModeChosen and is removed by its owner.
class ModeOnboardingDialog : public juce::Component
{
public:
    ModeOnboardingDialog();

    std::function<void (int mode)> onModeChosen;

    // The three choices as last painted (mode 0, 1, 2).
    const std::vector<juce::Rectangle<float>>& getChoiceAreas() const noexcept { return choices; }
    juce::Rectangle<float> getCardBounds() const;
    void choose (int mode);
    bool isAnswered() const noexcept { return answered; }

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;

private:
    std::vector<juce::Rectangle<float>> choices;
    int hovered = -1;
    bool answered = false;
};
