#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The small rotary control of the voice controls: a dark disc with a 270-degree value arc and a
// pointer, the name underneath, and the formatted value in place of the name while hovered.
class VoiceKnob : public juce::Slider
{
public:
    explicit VoiceKnob (const juce::String& name);
    ~VoiceKnob() override;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    // The rotary arc in radians, clockwise from 12 o'clock.
    static constexpr float arcStart = 1.25f * juce::MathConstants<float>::pi;
    static constexpr float arcEnd = 2.75f * juce::MathConstants<float>::pi;

    juce::String labelText;
    juce::String valueSuffix;
    juce::uint32 customAccent = 0;
    bool useCustomAccent = false;
    double resetValue = 0.0;
    bool hasResetValue = false;
    bool arcFromTop = false;
    int decimals = 1;

    // What the last paint drew, for tests and hit checks: the disc's square, whether a value arc
    // was drawn, and the caption text.
    struct PaintRecord
    {
        juce::Rectangle<int> knob;
        bool valueArc = false;
        bool hovered = false;
        juce::String caption;
    };
    const PaintRecord& getLastPaint() const noexcept { return lastPaint; }

    // The caption text the knob shows while hovered.
    juce::String getHoverText();

private:
    bool isHovered() const;
    // Between the mouse's enter and exit events (a disabled knob still shows no hover).
    bool mouseInside = false;
    PaintRecord lastPaint;
};
