#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Where the roll's two-line notice shows and what it says, as the editor keeps it: shown at full
// opacity, then faded by the editor's loop, drifting upwards as it goes. The roll draws the notice
// (keys/RollNotices); the card covers the same box and lets clicks through.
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
