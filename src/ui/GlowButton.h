#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace quillotone
{

// The dialogs' footer text button (Apply, Bake, Cancel, Save...). Plain: dark with a slate outline,
// the accent outline under the mouse. Glow look in its accent colour while `active` (the primary
// action) or pressed: brighter under the mouse, darker pressed. The click fires on a release
// inside an enabled button.
class GlowButton : public juce::Component
{
public:
    explicit GlowButton (const juce::String& text = {}, juce::uint32 accent = 0xFF22C55E);

    void setText (const juce::String& t);
    const juce::String& getText() const noexcept { return text; }
    void setAccent (juce::uint32 argb);
    juce::uint32 getAccent() const noexcept { return accent; }
    void setActive (bool on);
    bool isActive() const noexcept { return active; }
    bool isLit() const noexcept;
    // Drawn pressed (darker) while the action it started waits to finish.
    void setHeld (bool on);
    bool isHeld() const noexcept { return held; }

    std::function<void()> onClick;
    int style = 0; // 1 Apply, 2 Cancel, 3 Bake: kept for the dialogs, not read by the drawing

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    // Each colour channel times the factor, the alpha kept.
    static juce::Colour scaledChannels (juce::Colour, float factor);

private:
    juce::String text;
    juce::uint32 accent;
    bool active = false;
    bool pressed = false;
    bool hovered = false;
    bool held = false;
};

} // namespace quillotone
