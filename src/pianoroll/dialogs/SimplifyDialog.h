#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace quillotone
{

// The point-budget simplify panel: how many points each curve keeps (2 to the maximum) and the
// "Remove Beziers" and "Round to Semitone" switches. It draws everything itself and hit-tests the
// rectangles paint records. A change of the budget or a switch calls onBudgetChanged with the
// budget; "Apply" (Return) calls onApply, "Cancel", the close cross and Escape onCancel. The top
// strip moves it inside the roll.
class SimplifyDialog : public juce::Component
{
public:
    SimplifyDialog();
    static constexpr int baseWidth = 340, baseHeight = 196;

    int budget = 8, maximumBudget = 64;
    int noteCount = 0, pointCount = 0;
    bool removeBeziers = false, roundToSemitone = false;
    bool sliderDragging = false, movingPanel = false;

    std::function<void (int)> onBudgetChanged;
    std::function<void()> onApply, onCancel;

    // The budget under x on the slider (clamped to its ends); reports only a change.
    void setPointsFromX (float x);
    juce::String subtitle() const;

    // The hit rectangles the last paint recorded.
    struct Hits
    {
        juce::Rectangle<float> close, slider, removeBeziers, roundToSemitone, apply, cancel;
    };
    const Hits& getHits() const noexcept { return hits; }

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;

private:
    float scale() const noexcept;
    int clampedMaximum() const noexcept;

    Hits hits;
    juce::Point<int> pressAt, panelAtPress;
    juce::Point<float> hover { -1.0f, -1.0f };
};

} // namespace quillotone
