/*
 * Asks for an old and a new tempo over a dimmed backdrop and passes both to onStretch. The
 * buttons, the text fields' own keys and the panel's key handler all lead to confirm or cancel,
 * and both of those end in onClosed. The scale given at construction sizes the card, the fonts and
 * the child layout alike.
 */
#include "dialogs/StretchTempoPanel.h"

#include "ui/InlineNumberEditor.h"
#include "settings/SafeFiles.h"

StretchTempoPanel::StretchTempoPanel (double currentBpm, bool canSet, float scale)
    : s (juce::jlimit (0.5f, 3.0f, scale)), canSetTempo (canSet)
{
    setWantsKeyboardFocus (true);
    // Both fields start at the current tempo. They must be created before the first layout or
    // paint, since resized and paint use them without a null check.
    showInlineNumberEditor (*this, fromField, "from", currentBpm);
    showInlineNumberEditor (*this, toField, "to", currentBpm);
    for (auto* f : {fromField.get(), toField.get()})
    {
        f->setFont (juce::Font (15.0f * s));
        f->onReturnKey = [this] { confirm(); };
        f->onEscapeKey = [this] { cancel(); };
    }
    applyTempo.setToggleState (true, juce::dontSendNotification);
    applyTempo.setColour (juce::ToggleButton::textColourId, juce::Colour (0xFFCBD5E1u));
    // When the tempo cannot be set from here the toggle is never added, and paint writes a hint in
    // its place.
    if (canSetTempo)
        addAndMakeVisible (applyTempo);
    stretchButton.onClick = [this] { confirm(); };
    cancelButton.onClick = [this] { cancel(); };
    stretchButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xFF0EA5E9u));
    cancelButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xFF334155u));
    addAndMakeVisible (stretchButton);
    addAndMakeVisible (cancelButton);
}

juce::Rectangle<int> StretchTempoPanel::getCardBounds() const
{
    return getLocalBounds().withSizeKeepingCentre (juce::roundToInt (320 * s), juce::roundToInt (196 * s));
}

void StretchTempoPanel::confirm()
{
    const double from = safefiles::decimalOf (fromField->getText()), to = safefiles::decimalOf (toField->getText());
    // Without the toggle on show there is no choice to read, so true is passed.
    const bool apply = canSetTempo ? applyTempo.getToggleState() : true;
    // The callbacks are copied and the fields read first, because a handler may delete the panel.
    // From here on only locals are used, so onClosed still runs if onStretch has removed it.
    auto stretch = onStretch;
    auto closed = onClosed;
    if (stretch)
        stretch (from, to, apply);
    if (closed)
        closed();
}

void StretchTempoPanel::cancel()
{
    if (onClosed)
        onClosed();
}

void StretchTempoPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha (0.45f));
    const auto card = getCardBounds().toFloat();
    g.setColour (juce::Colour (0xFF1E293Bu));
    g.fillRoundedRectangle (card, 8.0f * s);
    g.setColour (juce::Colour (0xFF475569u));
    g.drawRoundedRectangle (card.reduced (0.5f), 8.0f * s, 1.0f);
    g.setColour (juce::Colour (0xFFF1F5F9u));
    g.setFont (juce::Font (16.0f * s, juce::Font::bold));
    g.drawText ("Stretch MIDI to BPM", card.withHeight (40.0f * s).reduced (14.0f * s, 0), juce::Justification::centredLeft);
    g.setFont (juce::Font (13.0f * s));
    g.setColour (juce::Colour (0xFF94A3B8u));
    const auto row = fromField->getBounds().toFloat();
    g.drawText ("From BPM", row.withX (card.getX() + 14.0f * s).withWidth (90.0f * s), juce::Justification::centredLeft);
    g.drawText ("To BPM", toField->getBounds().toFloat().withX (card.getX() + 14.0f * s).withWidth (90.0f * s),
                juce::Justification::centredLeft);
    // resized places the toggle even when it is not a child, so its bounds can be used for this
    // text.
    if (!canSetTempo)
        g.drawText ("Set the new tempo in your DAW", applyTempo.getBounds().toFloat(), juce::Justification::centredLeft);
}

void StretchTempoPanel::resized()
{
    auto card = getCardBounds();
    card.removeFromTop (juce::roundToInt (44 * s));
    auto inner = card.reduced (juce::roundToInt (14 * s), 0);
    const int rowH = juce::roundToInt (28 * s), gap = juce::roundToInt (8 * s);
    auto fromRow = inner.removeFromTop (rowH);
    fromField->setBounds (fromRow.withTrimmedLeft (juce::roundToInt (100 * s)));
    inner.removeFromTop (gap);
    auto toRow = inner.removeFromTop (rowH);
    toField->setBounds (toRow.withTrimmedLeft (juce::roundToInt (100 * s)));
    inner.removeFromTop (gap / 2);
    applyTempo.setBounds (inner.removeFromTop (rowH));
    // Taken from the bottom with a gap left under it. At scale 1 the rows above use 140 of the
    // card's 196, leaving 56: the buttons are 28 high and end 8 above the card's edge.
    auto buttons = inner.removeFromBottom (rowH + gap).withTrimmedBottom (gap);
    stretchButton.setBounds (buttons.removeFromRight (juce::roundToInt (96 * s)));
    buttons.removeFromRight (gap);
    cancelButton.setBounds (buttons.removeFromRight (juce::roundToInt (96 * s)));
}

bool StretchTempoPanel::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey)
        return (cancel(), true);
    if (key == juce::KeyPress::returnKey)
        return (confirm(), true);
    return true; // the roll under the panel takes no keys while it is open
}

void StretchTempoPanel::mouseDown (const juce::MouseEvent& e)
{
    // A click on the card between the controls is ignored; only the backdrop cancels.
    if (!getCardBounds().contains (e.getPosition()))
        cancel();
}
