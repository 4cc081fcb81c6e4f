/*
 * Draws a card below a thin leader line and turns a click on it into a dismissal or a switch of
 * view.
 */
#include "editor/styles/ViewSwitchTip.h"

#include "editor/styles/StyleDrawing.h"
#include "editor/styles/StyleFonts.h"
#include "editor/styles/UiScale.h"
#include "settings/ThemeColours.h"

ViewSwitchTip::ViewSwitchTip()
{
    setInterceptsMouseClicks (true, false);
}

void ViewSwitchTip::paint (juce::Graphics& g)
{
    const float s = currentUiScaleFactor();
    const auto top = (float)leaderLength;
    // The half-pixel inset keeps the one-pixel outline inside the component instead of cutting it
    // at the edge.
    auto body = getLocalBounds().toFloat().withTrimmedTop (top).reduced (0.5f);
    g.setColour (juce::Colour (PianoColors::accent()));
    g.fillRect ((float)arrowX - 0.5f, 0.0f, 1.0f, top);
    const auto shape = chamferedPanelPath (body, 4.0f * s, 6.0f * s);
    g.setColour (juce::Colour (0xF00A0E18u));
    g.fillPath (shape);
    g.setColour (juce::Colour (PianoColors::accent()).withAlpha ((juce::uint8)0xB0));
    g.strokePath (shape, juce::PathStrokeType (1.0f));
    if (!closeArea.isEmpty())
        drawCloseIcon (g, closeArea.toFloat(), isMouseOver (true));
}

void ViewSwitchTip::mouseUp (const juce::MouseEvent& e)
{
    // The close area goes first, since it lies on the card that otherwise switches. While it is
    // empty it contains no point, so every click switches.
    if (closeArea.contains (e.getPosition()))
    {
        if (onDismiss)
            onDismiss();
    }
    else if (onSwitch)
        onSwitch();
}
