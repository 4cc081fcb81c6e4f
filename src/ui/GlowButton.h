#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace quillotone
{

// The roll dialogs' text button: a rounded pill in its accent colour, lit while a mouse button
// holds it down (or always, with `active`). The click fires on a release inside the button.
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
    void mouseUp (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override { repaint(); }
    void mouseExit (const juce::MouseEvent&) override { repaint(); }

private:
    juce::String text;
    juce::uint32 accent;
    bool active = false;
    bool pressed = false;
    bool held = false;
};

} // namespace quillotone
