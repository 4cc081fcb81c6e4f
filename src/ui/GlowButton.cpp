/*
 * Draws a text button and turns mouse events into its look and its click. The setters and mouse
 * handlers change a few flags and ask for a repaint; paint reads them and picks the plain look
 * when the button is neither active, pressed nor held, and the glowing one otherwise. Hovering
 * only shifts the colours within either look.
 */
#include "ui/GlowButton.h"

#include "ui/StyleFonts.h"

namespace quillotone
{

GlowButton::GlowButton (const juce::String& t, juce::uint32 a) : text (t), accent (a)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setRepaintsOnMouseActivity (true);
}

void GlowButton::setText (const juce::String& t)
{
    text = t;
    repaint();
}

void GlowButton::setAccent (juce::uint32 argb)
{
    accent = argb;
    repaint();
}

void GlowButton::setActive (bool on)
{
    active = on;
    repaint();
}

bool GlowButton::isLit() const noexcept { return active || pressed || held; }

void GlowButton::setHeld (bool on)
{
    // Repeated calls with the same value cost no repaint.
    if (held == on)
        return;
    held = on;
    repaint();
}

void GlowButton::paint (juce::Graphics& g)
{
    // One pixel less than the bounds, so with the half-pixel offset a 100 wide button spans 0.5 to
    // 99.5. The limit keeps an empty button from getting a negative size.
    const float w = (float) std::max (0, getWidth() - 1), h = (float) std::max (0, getHeight() - 1);
    const juce::Rectangle<float> body (0.5f, 0.5f, w, h);
    const auto glow = juce::Colour (accent);
    const bool down = pressed || held;
    if (!active && !down)
    {
        g.setGradientFill ({ juce::Colour (hovered ? 0xE00C1220 : 0xE0080C14), 0.0f, 0.5f,
                             juce::Colour (hovered ? 0xF0060C18 : 0xF0040810), 0.0f, h + 0.5f, false });
        g.fillRoundedRectangle (body, 2.5f);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x15));
        g.fillRect (3.0f, 0.5f, w - 5.0f, 1.0f);
        g.setColour (hovered ? glow.withAlpha ((juce::uint8) 0xBF) : juce::Colour (0xFF475569));
        g.drawRoundedRectangle ({ 1.0f, 1.0f, w - 1.0f, h - 1.0f }, 2.5f, 0.8f);
        g.setColour (hovered ? juce::Colours::white : juce::Colour (0xFFCBD5E1));
        g.setFont (juraMediumFont (12.5f));
        g.drawText (text, getLocalBounds(), juce::Justification::centred, true);
        return;
    }
    // Brightest under the mouse, darker at rest, darkest while pressed.
    const float k = down ? 0.25f : (hovered ? 0.0f : 0.1f);
    // Dividing by a larger sum darkens. Pressed gives 1 / 1.25 = 0.8 at the top and 1 / 1.55,
    // about 0.65, at the bottom; hovered gives 1 and about 0.77. Pressed or held wins over
    // hovered.
    g.setGradientFill ({ scaledChannels (glow, 1.0f / (1.0f + k)), 0.0f, 0.5f, scaledChannels (glow, 1.0f / (1.3f + k)), 0.0f,
                         h + 0.5f, false });
    g.fillRoundedRectangle (body, 2.5f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x2E));
    g.fillRect (3.0f, 0.5f, w - 5.0f, 1.2f);
    g.setColour (scaledChannels (glow, 2.0f / 3.0f));
    g.drawRoundedRectangle ({ 1.0f, 1.0f, w - 1.0f, h - 1.0f }, 2.5f, 0.8f);
    g.setFont (juraSemiBoldFont (12.5f));
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x59));
    // Drawn first and one pixel lower, so it shows as a shadow under the white text.
    g.drawText (text, getLocalBounds().translated (0, 1), juce::Justification::centred, true);
    g.setColour (juce::Colours::white);
    g.drawText (text, getLocalBounds(), juce::Justification::centred, true);
}

juce::Colour GlowButton::scaledChannels (juce::Colour c, float factor)
{
    // Fractions are cut off and the result is limited before the cast, which would otherwise wrap:
    // 197 * 2/3 gives 131, and 200 * 1.5 gives 255 rather than 44.
    const auto scale = [factor] (juce::uint8 v) { return (juce::uint8) juce::jlimit (0, 255, (int) ((float) v * factor)); };
    return juce::Colour (scale (c.getRed()), scale (c.getGreen()), scale (c.getBlue()), c.getAlpha());
}

void GlowButton::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void GlowButton::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void GlowButton::mouseDown (const juce::MouseEvent&)
{
    pressed = true;
    repaint();
}

void GlowButton::mouseDrag (const juce::MouseEvent& e)
{
    // The glow look only while the pointer stays on the button.
    const bool inside = getLocalBounds().contains (e.getPosition());
    if (inside != pressed)
    {
        pressed = inside;
        repaint();
    }
}

void GlowButton::mouseUp (const juce::MouseEvent& e)
{
    // Cleared before the callback runs, so a state the callback sets, such as held, is not mixed
    // with the press.
    pressed = false;
    repaint();
    // The release position decides, not the pressed flag. Calling an empty std::function would
    // throw, hence the last test.
    if (isEnabled() && getLocalBounds().toFloat().contains (e.position) && onClick)
        onClick();
}

} // namespace quillotone
