/*
 * Keeps a notice's text, opacity and upward drift, and places an invisible component over the box
 * where it is drawn. show resets the fade and fadeTick advances it; both place the card again from
 * the area and scale last given to placeIn.
 */
#include "editor/loop/ToastCard.h"

#include "pianoroll/paint/StatusToast.h"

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
    // From full opacity this takes about 182 ticks, with a drift of some 73 pixels by then.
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
    // Remembered even when empty, so a notice shown before the first layout gets its bounds later.
    placedIn = area;
    placedScale = s;
    if (area.isEmpty())
        return;
    quillotone::RollToast shown;
    shown.title = title;
    shown.subtitle = subtitle;
    shown.rise = drift;
    const auto box = quillotone::toastpaint::layoutFor (shown, (float) area.getWidth(), (float) area.getHeight(), s).box;
    setBounds (box.translated ((float) area.getX(), (float) area.getY()).getSmallestIntegerContainer());
}

// The roll paints the notice itself (under its later panels); the card only marks where it is.
void ToastCard::paint (juce::Graphics&) {}
