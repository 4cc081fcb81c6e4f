/*
 * Paints a tip card that points at its target with a leader line or a notch, and sorts clicks into
 * dismiss and switch. paint takes the card's edges from geometryFor and stores the close square it
 * drew; mouseUp tests against that stored square, so a click before the first paint counts as a
 * switch.
 */
#include "ui/ViewSwitchTip.h"

#include "ui/StyleFonts.h"
#include "settings/ThemeColours.h"

#include <algorithm>

ViewSwitchTip::ViewSwitchTip()
{
    setInterceptsMouseClicks (true, false);
}

ViewSwitchTip::Geometry ViewSwitchTip::geometryFor (float width, float height, float L, float A) noexcept
{
    Geometry g;
    // A 300 x 40 component without a leader gives top 8, right 299, height 31 and bottom 39, with
    // the close square starting at x = 268. The spare pixel at the edges leaves room for the
    // outline.
    g.top = L + 8.0f;
    g.right = std::max (0.0f, width - 2.0f) + 1.0f;
    g.height = std::max (0.0f, std::max (0.0f, height - L - 7.0f) - 2.0f);
    g.bottom = g.top + g.height;
    // The notch reaches 7 px to either side, so these limits keep it between the rounded corners:
    // 13 - 7 is where the top edge starts, and right - 12 + 7 is where the right corner begins.
    g.notchX = A < 13.0f ? 13.0f : std::min (g.right - 12.0f, A);
    g.closeArea = {g.right - g.height, g.top, g.height, g.height};
    return g;
}

void ViewSwitchTip::paint (juce::Graphics& g)
{
    const float w = (float) getWidth();
    const float L = leaderLength, A = arrowX;
    const auto accent = juce::Colour (PianoColors::accent());
    if (L > 0.0f)
    {
        // The line's centre stays 10 px from both sides, and its length of L + 8 ends exactly at
        // the card's top edge.
        const float x = A < 10.0f ? 10.0f : std::min (w - 10.0f, A);
        g.setColour (accent.withAlpha ((juce::uint8) 0xCC));
        g.fillRect (x - 1.5f, 0.0f, 3.0f, L + 8.0f);
    }
    const auto geo = geometryFor (w, (float) getHeight(), L, A);
    const float top = geo.top, right = geo.right, bottom = geo.bottom, N = geo.notchX;

    juce::Path card;
    card.startNewSubPath (6.0f, top);
    if (L <= 0.0f)
    {
        card.lineTo (N - 7.0f, top);
        card.lineTo (N, top - 6.5f);
        card.lineTo (N + 7.0f, top);
    }
    card.lineTo (right - 5.0f, top);
    card.quadraticTo (right, top, right, top + 5.0f);
    card.lineTo (right, bottom - 5.0f);
    card.quadraticTo (right, bottom, right - 5.0f, bottom);
    card.lineTo (6.0f, bottom);
    card.quadraticTo (1.0f, bottom, 1.0f, bottom - 5.0f);
    card.lineTo (1.0f, top + 5.0f);
    card.quadraticTo (1.0f, top, 6.0f, top);
    card.closeSubPath();
    g.setColour (juce::Colour (0xEA0F1523u));
    g.fillPath (card);
    g.setColour (accent.withAlpha ((juce::uint8) 0xCC));
    g.strokePath (card, juce::PathStrokeType (1.6f));

    closeArea = geo.closeArea;
    const float textX = std::min (closeArea.getX(), 1.0f) + 11.0f;
    g.setColour (juce::Colour (0xFFDBE4F0u));
    g.setFont (sairaSemiBoldFont (13.0f));
    g.drawText (text, juce::Rectangle<float> (textX, top, std::max (0.0f, closeArea.getX() - textX), geo.height),
                juce::Justification::centredLeft, false);
    if (geo.height > 10.0f)
    {
        g.setColour (juce::Colour (0x33FFFFFFu));
        g.fillRect ((float) (int) closeArea.getX(), top + 5.0f, 1.0f, geo.height - 10.0f);
    }
    const auto c = closeArea.getCentre();
    g.setColour (juce::Colour (0xFFC3CFDDu));
    g.drawLine (c.x - 4.0f, c.y - 4.0f, c.x + 4.0f, c.y + 4.0f, 1.7f);
    g.drawLine (c.x + 4.0f, c.y - 4.0f, c.x - 4.0f, c.y + 4.0f, 1.7f);
}

bool ViewSwitchTip::hitTest (int, int y)
{
    // With a leader of 20, rows from 27 down take the mouse, one above the card's edge at 28.
    return (float) y >= leaderLength + 7.0f;
}

void ViewSwitchTip::mouseMove (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void ViewSwitchTip::mouseUp (const juce::MouseEvent& e)
{
    // Letting go outside the component cancels the click.
    if (!getLocalBounds().contains (e.getPosition()))
        return;
    const auto p = e.position;
    const bool inClose = p.x >= closeArea.getX() && p.y >= closeArea.getY() && p.x < closeArea.getRight()
                         && p.y < closeArea.getBottom();
    if (inClose)
    {
        if (onDismiss)
            onDismiss();
    }
    else if (onSwitch)
        onSwitch();
}
