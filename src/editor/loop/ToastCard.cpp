#include "editor/loop/ToastCard.h"

#include "editor/styles/StyleFonts.h"
#include "settings/ThemeColours.h"

ToastCard::ToastCard()
{
    setInterceptsMouseClicks (false, false);
    setVisible (false);
}

void ToastCard::show (const juce::String& t, const juce::String& s)
{
    title = t;
    subtitle = s;
    opacity = 1.0f;
    drift = 0.0f;
    placeIn (placedIn, placedScale);
    setVisible (true);
    toFront (false);
    repaint();
}

void ToastCard::fadeTick()
{
    if (opacity <= 0.0f)
        return;
    opacity = std::max (0.0f, opacity - 0.0055f);
    drift += 0.4f;
    if (opacity <= 0.0f)
    {
        setVisible (false);
        return;
    }
    placeIn (placedIn, placedScale);
    repaint();
}

void ToastCard::placeIn (juce::Rectangle<int> area, float s)
{
    placedIn = area;
    placedScale = s;
    if (area.isEmpty())
        return;
    const int w = std::min (area.getWidth() - (int)(16.0f * s), (int)(520.0f * s));
    const int h = (int)(50.0f * s);
    const int y = area.getY() + (int)(56.0f * s) - (int)drift;
    setBounds (area.getCentreX() - w / 2, std::max (area.getY(), y), std::max (0, w), h);
}

void ToastCard::paint (juce::Graphics& g)
{
    if (opacity <= 0.0f)
        return;
    const float s = placedScale;
    const auto card = getLocalBounds().toFloat().reduced (1.0f);
    const auto alpha = juce::jlimit (0.0f, 1.0f, opacity);
    g.setColour (juce::Colour (PianoColors::backgroundRaised()).withMultipliedAlpha (0.94f * alpha));
    g.fillRoundedRectangle (card, 8.0f * s);
    g.setColour (juce::Colour (PianoColors::accent()).withMultipliedAlpha (alpha));
    g.drawRoundedRectangle (card, 8.0f * s, 1.0f);
    auto text = card.reduced (12.0f * s, 6.0f * s);
    g.setColour (juce::Colour (PianoColors::textPrimary()).withMultipliedAlpha (alpha));
    g.setFont (sairaSemiBoldFont (13.0f));
    g.drawFittedText (title, text.removeFromTop (text.getHeight() * 0.5f).toNearestInt(), juce::Justification::centredLeft, 1);
    g.setColour (juce::Colour (PianoColors::textSecondary()).withMultipliedAlpha (alpha));
    g.setFont (sairaRegularFont (11.0f));
    g.drawFittedText (subtitle, text.toNearestInt(), juce::Justification::centredLeft, 1, 0.8f);
}
