#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace quillotone
{
// The eyedropper: a clear layer over the whole editor window with the crosshair cursor. A press
// starts the pick and a swatch with the colour's hex follows the pointer; while the button is held
// the drag keeps coming from anywhere on the screen (the pointer grab the press began), so the
// release picks the pixel under it, inside the window or not. Esc or a right press cancels.
// Message thread; the roll that opens it owns it.
class EyedropperOverlay : public juce::Component
{
public:
    EyedropperOverlay();

    std::function<void (juce::Colour)> onColourPicked;
    std::function<void()> onCancel;
    // The colour at a screen point (logical coordinates); false when none can be read.
    std::function<bool (juce::Point<int> screen, juce::Colour& out)> sampler;

    bool hasSample() const noexcept { return sampled; }
    juce::Colour sampledColour() const noexcept { return colour; }
    // The swatch box for a pointer at p (overlay coordinates).
    static juce::Rectangle<int> swatchBox (juce::Point<int> p) { return {p.x + 15, p.y + 15, 118, 28}; }

    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;

private:
    void updateSample (const juce::MouseEvent&);
    bool sampleAt (const juce::MouseEvent&, juce::Colour& out) const;

    juce::Point<int> pointer;
    juce::Colour colour { 0u };
    bool sampled = false;
};
} // namespace quillotone
