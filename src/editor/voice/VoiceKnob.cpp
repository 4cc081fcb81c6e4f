/*
 * Draws a rotary slider whose size follows the component's height, and swaps its caption for the
 * formatted value while the mouse is over it. The mouse events just set mouseInside and repaint,
 * and isHovered combines that flag with the enabled state. paint works out the geometry first,
 * then draws body, track, value arc, pointer and caption in that order, so later parts lie on top.
 * It ends by recording what it drew in lastPaint.
 */
#include "editor/voice/VoiceKnob.h"

#include "ui/StyleFonts.h"
#include "ui/UiScale.h"
#include "settings/ThemeColours.h"

#include <cmath>

namespace
{
    // Angle 0 is 12 o'clock and angles grow clockwise, matching JUCE's arcs. Screen y grows
    // downwards, hence the minus: a quarter turn gives the point at cx + radius, cy.
    juce::Point<float> onCircle (float cx, float cy, float angle, float radius)
    {
        return {cx + std::sin (angle) * radius, cy - std::cos (angle) * radius};
    }
} // namespace

VoiceKnob::VoiceKnob (const juce::String& name) : juce::Slider (name), labelText (name)
{
    setSliderStyle (juce::Slider::RotaryVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    setRotaryParameters (arcStart, arcEnd, true);
    setMouseDragSensitivity (180);
}

VoiceKnob::~VoiceKnob() = default;

void VoiceKnob::mouseEnter (const juce::MouseEvent& e)
{
    juce::Slider::mouseEnter (e);
    mouseInside = true;
    repaint();
}

void VoiceKnob::mouseExit (const juce::MouseEvent& e)
{
    juce::Slider::mouseExit (e);
    mouseInside = false;
    repaint();
}

void VoiceKnob::mouseDoubleClick (const juce::MouseEvent& e)
{
    // The synchronous notification runs the listeners before this returns. Without a reset value
    // the slider's own double-click handling applies.
    if (hasResetValue)
        setValue (resetValue, juce::sendNotificationSync);
    else if (isEnabled() && (getParentComponent() == nullptr || getParentComponent()->isEnabled()))
        juce::Slider::mouseDoubleClick (e);
}

bool VoiceKnob::isHovered() const
{
    const bool enabled = isEnabled() && (getParentComponent() == nullptr || getParentComponent()->isEnabled());
    // mouseInside is kept while the knob is disabled, so enabling it under a resting mouse brings
    // the hover back at the next paint.
    return enabled && mouseInside;
}

juce::String VoiceKnob::getHoverText()
{
    // The slider's own text is the one a caller gave it; the framework's default formatting
    // would always win over the knob's decimals otherwise.
    juce::String text = textFromValueFunction != nullptr ? textFromValueFunction (getValue()) : juce::String();
    // A value function that returns an empty text counts as none. With one decimal and the suffix
    // " ms", 12.34 shows as "12.3 ms".
    if (text.isEmpty())
        text = juce::String (getValue(), decimals);
    if (valueSuffix.isNotEmpty())
        text += valueSuffix;
    return text;
}

void VoiceKnob::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    // The disc takes 36 of every 50 pixels of height, is limited by the width and never drops
    // below 12. A 60 by 50 knob gives d = 36, k = 1 and a caption strip c of 14.
    const int d = std::max (std::min ((int)std::lround (h * 36.0 / 50.0), w), 12);
    const float k = (float)d / 36.0f;
    const int c = juce::jlimit (0, h, h - d);
    const juce::Rectangle<int> square ((w - d) / 2, ((h - c) - d) / 2, d, d);
    const float cx = (float)square.getCentreX(), cy = (float)square.getCentreY();
    const float r = (float)d / 2.0f - 2.5f * k;

    const bool enabled = isEnabled() && (getParentComponent() == nullptr || getParentComponent()->isEnabled());
    const bool hovered = isHovered();
    const float alpha = enabled ? 1.0f : 0.38f;

    const double range = getMaximum() - getMinimum();
    // An empty range would divide by zero, so the knob then rests at its start.
    const double f = range > 0.0 ? (getValue() - getMinimum()) / range : 0.0;
    // 1.5 pi is the whole sweep from arcStart to arcEnd. A value halfway through its range lands
    // on 2 pi, which is 12 o'clock.
    const float valueAngle = arcStart + 1.5f * juce::MathConstants<float>::pi * (float)f;

    // Body.
    const float inset = 4.0f * k;
    const float bodyD = std::max ((float)d - 8.0f * k, 0.0f);
    const juce::Rectangle<float> body ((float)square.getX() + inset, (float)square.getY() + inset, bodyD, bodyD);
    g.setGradientFill (juce::ColourGradient (juce::Colour (hovered ? 0xFF141420u : 0xFF0F0F14u).withMultipliedAlpha (alpha),
                                             0.0f, (float)square.getY(),
                                             juce::Colour (hovered ? 0xFF0F0F18u : 0xFF0A0A10u).withMultipliedAlpha (alpha),
                                             0.0f, (float)square.getBottom(), false));
    g.fillEllipse (body);
    g.setColour (juce::Colour (hovered ? 0xFF3A3A48u : 0xFF252530u).withMultipliedAlpha (alpha));
    g.drawEllipse (body, std::max (0.8f * k, 0.8f));

    // Track and value arc.
    const float stroke = std::max (2.5f * k, 2.5f);
    const juce::PathStrokeType arcStroke (stroke, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    juce::Path track;
    track.addCentredArc (cx, cy, r, r, 0.0f, arcStart, arcEnd, true);
    g.setColour (juce::Colour (0xFF1C1C26u));
    g.strokePath (track, arcStroke);

    const juce::Colour accent =
        juce::Colour (useCustomAccent ? customAccent : PianoColors::accent()).withMultipliedAlpha (alpha);
    // With arcFromTop the arc grows from 12 o'clock to either side, so a centred value draws none.
    const float from = arcFromTop ? 2.0f * juce::MathConstants<float>::pi : arcStart;
    const bool valueArc = std::abs (valueAngle - from) > 0.001f;
    if (valueArc)
    {
        juce::Path arc;
        // The value may lie on either side of the origin, so the smaller angle is passed first.
        arc.addCentredArc (cx, cy, r, r, 0.0f, std::min (from, valueAngle), std::max (from, valueAngle), true);
        g.setColour (accent);
        g.strokePath (arc, arcStroke);
    }

    // Pointer.
    g.setColour (juce::Colour (hovered ? 0xFFFFFFFFu : 0xFFCBD5E1u).withMultipliedAlpha (alpha));
    g.drawLine (juce::Line<float> (onCircle (cx, cy, valueAngle, r - 7.0f * k), onCircle (cx, cy, valueAngle, r - 2.0f * k)),
                std::max (1.6f * k, 1.6f));

    // Caption: the name, or the value while hovered.
    const juce::String caption = hovered ? getHoverText() : labelText;
    // At a height of 12 or less the disc takes everything and no caption is drawn, though
    // lastPaint still records its text.
    if (c > 0)
    {
        // The lower bound keeps the division below away from zero.
        const float scale = std::max (currentUiScaleFactor(), 0.01f);
        g.setFont (juraSemiBoldFont (std::max (9.0f * ((float)h / 50.0f) / scale, 7.0f)));
        g.setColour (hovered ? accent : juce::Colour (0xFF555568u).withMultipliedAlpha (alpha));
        g.drawFittedText (caption, 0, h - c, w, c, juce::Justification::centred, 1, 0.65f);
    }

    lastPaint = {square, valueArc, hovered, caption};
}
