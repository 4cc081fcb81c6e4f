#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The one-time card under the synth tab that offers the other view: a click on the card switches,
// its close square dismisses it for good. Built empty; the editor places it, sets where its arrow
// points and how far its leader reaches down, and fills its callbacks.
class ViewSwitchTip : public juce::Component
{
public:
    ViewSwitchTip();

    static constexpr const char* text = "Click here to switch between the synth and the piano roll";

    std::function<void()> onDismiss, onSwitch;
    float arrowX = 0.0f;       // where the card points, in its own coordinates
    float leaderLength = 0.0f; // the line above the card (0: a notch instead)
    // The close square as last painted; empty before the first paint.
    juce::Rectangle<float> closeArea;

    // The card's rows for its size (paint uses them; the close square comes from here).
    struct Geometry
    {
        float top = 0.0f, right = 0.0f, height = 0.0f, bottom = 0.0f, notchX = 0.0f;
        juce::Rectangle<float> closeArea;
    };
    static Geometry geometryFor (float width, float height, float leaderLength, float arrowX) noexcept;

    void paint (juce::Graphics&) override;
    // The leader and the strip above the card let clicks through.
    bool hitTest (int x, int y) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
};
