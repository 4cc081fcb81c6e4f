#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A synth's setup steps over a dark backdrop: its name, "MPE SETUP GUIDE" (or "PITCH WHEEL SETUP"
// for a synth without MPE), numbered steps, a close cross and OK. Every way out (OK, the cross, a
// click on the backdrop, Escape, Return) calls onClose; the opener removes and deletes it.
class MpeGuideDialog : public juce::Component
{
public:
    // Steps come from the guide text: split at the unit separator (code 31) when it holds one, else
    // at commas; trimmed, empty ones dropped; none left: the whole text is the one step.
    MpeGuideDialog (const juce::String& title, const juce::String& guideText);

    std::function<void()> onClose;

    const juce::StringArray& getSteps() const noexcept { return steps; }
    bool isPitchWheelGuide() const noexcept { return pitchWheelGuide; }
    juce::String getSubtitle() const { return pitchWheelGuide ? "PITCH WHEEL SETUP" : "MPE SETUP GUIDE"; }

    // As the last paint laid them out.
    juce::Rectangle<float> getPanelBounds() const noexcept { return panelBounds; }
    juce::Rectangle<float> getCloseBounds() const noexcept { return closeButtonBounds; }
    juce::Rectangle<float> getOkBounds() const noexcept { return okButtonBounds; }

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;

private:
    void close();

    juce::String guideTitle;
    bool pitchWheelGuide = false;
    juce::StringArray steps;
    juce::Rectangle<float> panelBounds, closeButtonBounds, okButtonBounds;
    bool closeHover = false, okHover = false;
};
