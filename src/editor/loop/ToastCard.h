#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The two-line toast over the roll (a title and a line under it): shown at full opacity, then
// faded by the editor's loop, drifting upwards as it goes. Clicks pass through it.
class ToastCard : public juce::Component
{
public:
    ToastCard();

    void show (const juce::String& title, const juce::String& subtitle);
    // One tick of the fade: opacity -0.0055 and 0.4 pixel upwards, until it is gone.
    void fadeTick();
    bool isShowingToast() const noexcept { return opacity > 0.0f; }
    float getOpacity() const noexcept { return opacity; }
    float getDrift() const noexcept { return drift; }
    const juce::String& getTitle() const noexcept { return title; }
    const juce::String& getSubtitle() const noexcept { return subtitle; }

    // Where the card goes inside an area (the roll's), at an interface scale.
    void placeIn (juce::Rectangle<int> area, float scale);
    void paint (juce::Graphics&) override;

private:
    juce::String title, subtitle;
    float opacity = 0.0f, drift = 0.0f;
    juce::Rectangle<int> placedIn;
    float placedScale = 1.0f;
};
