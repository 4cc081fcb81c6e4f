#include "ui/GlowButton.h"

#include "ui/StyleFonts.h"
#include "ui/UiScale.h"

namespace quillotone
{

GlowButton::GlowButton (const juce::String& t, juce::uint32 a) : text (t), accent (a)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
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
    if (held == on)
        return;
    held = on;
    repaint();
}

void GlowButton::paint (juce::Graphics& g)
{
    const float s = currentUiScaleFactor();
    const auto r = getLocalBounds().toFloat().reduced (1.0f);
    const juce::Colour c = held ? juce::Colour (accent).darker (0.25f) : juce::Colour (accent);
    const float corner = 5.0f * s;
    if (isLit())
    {
        // Lit: a soft halo, then the filled pill.
        g.setColour (c.withAlpha (0.22f));
        g.fillRoundedRectangle (r, corner + 1.0f);
        g.setGradientFill (juce::ColourGradient (c.brighter (0.15f), r.getX(), r.getY(), c.darker (0.25f), r.getX(), r.getBottom(), false));
        g.fillRoundedRectangle (r.reduced (1.5f), corner);
        g.setColour (juce::Colours::white);
    }
    else
    {
        g.setColour (c.withAlpha (isMouseOver() ? 0.2f : 0.12f));
        g.fillRoundedRectangle (r, corner);
        g.setColour (c.withAlpha (0.75f));
        g.drawRoundedRectangle (r, corner, std::max (1.0f, s));
        g.setColour (c.brighter (0.3f));
    }
    g.setFont (juraSemiBoldFont (12.5f));
    g.drawText (text, getLocalBounds(), juce::Justification::centred, false);
}

void GlowButton::mouseDown (const juce::MouseEvent&)
{
    pressed = true;
    repaint();
}

void GlowButton::mouseUp (const juce::MouseEvent& e)
{
    pressed = false;
    repaint();
    if (getLocalBounds().toFloat().contains (e.position) && onClick)
        onClick();
}

} // namespace quillotone
