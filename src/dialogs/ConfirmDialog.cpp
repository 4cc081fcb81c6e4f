#include "dialogs/ConfirmDialog.h"

#include "ui/StyleFonts.h"
#include "ui/UiScale.h"
#include "settings/ThemeColours.h"

namespace
{
    juce::Colour scaled (juce::Colour c, float f)
    {
        auto ch = [f] (juce::uint8 v) { return (juce::uint8)juce::jlimit (0, 255, (int)((float)v * f)); };
        return juce::Colour (ch (c.getRed()), ch (c.getGreen()), ch (c.getBlue()), c.getAlpha());
    }
} // namespace

ConfirmDialog::ConfirmDialog (juce::String t, juce::String m, juce::String confirm, bool isDestructive, juce::String cancel)
    : title (std::move (t)), message (std::move (m)), confirmText (std::move (confirm)), cancelText (std::move (cancel)),
      destructive (isDestructive)
{
    setWantsKeyboardFocus (true);
}

ConfirmDialog::~ConfirmDialog() = default;

void ConfirmDialog::resolve (bool confirmed)
{
    if (resolved)
        return;
    resolved = true;
    if (onResult)
        onResult (confirmed);
}

float ConfirmDialog::messageExtra() const
{
    const float s = currentUiScaleFactor();
    juce::AttributedString text;
    text.append (message, juraMediumFont (13.5f));
    text.setWordWrap (juce::AttributedString::byWord);
    juce::TextLayout layout;
    layout.createLayout (text, 380.0f * s - 36.0f * s);
    return std::max (0.0f, std::ceil (layout.getHeight()) + 4.0f * s - 34.0f * s);
}

juce::Rectangle<float> ConfirmDialog::getCardBounds() const
{
    const float s = currentUiScaleFactor(), extra = messageExtra();
    const float w = 380.0f * s, h = (inputEditor != nullptr ? 196.0f : 150.0f) * s + extra;
    return {((float)getWidth() - w) * 0.5f, ((float)getHeight() - h) * 0.45f, w, h};
}

juce::Rectangle<float> ConfirmDialog::getConfirmBounds() const
{
    const float s = currentUiScaleFactor();
    const auto card = getCardBounds();
    return {card.getRight() - 18.0f * s - 108.0f * s, card.getBottom() - 52.0f * s, 108.0f * s, 32.0f * s};
}

juce::Rectangle<float> ConfirmDialog::getCancelBounds() const
{
    const float s = currentUiScaleFactor();
    const auto confirm = getConfirmBounds();
    return {confirm.getX() - 8.0f * s - 90.0f * s, confirm.getY(), 90.0f * s, confirm.getHeight()};
}

void ConfirmDialog::showNamePrompt (const juce::String& initialText, const juce::String& labelText)
{
    inputEditor = std::make_unique<juce::TextEditor> (juce::String());
    inputLabel = labelText;
    inputEditor->setFont (juraMediumFont (14.0f));
    inputEditor->setText (initialText, juce::dontSendNotification);
    inputEditor->applyFontToAllText (juraMediumFont (14.0f));
    const bool light = PianoColors::isLight();
    const auto accent = juce::Colour (PianoColors::accent());
    inputEditor->setColour (juce::TextEditor::backgroundColourId,
                            light ? scaled (juce::Colour (PianoColors::panelShade()), 0.9433963f) : juce::Colour (0xFF070B13u));
    inputEditor->setColour (juce::TextEditor::outlineColourId,
                            light ? juce::Colour (PianoColors::backgroundRaisedStrong()) : juce::Colour (0xFF334155u));
    inputEditor->setColour (juce::TextEditor::focusedOutlineColourId, accent.withAlpha ((juce::uint8)0xCC));
    inputEditor->setColour (juce::TextEditor::textColourId, light ? juce::Colour (0xFF111111u) : juce::Colours::white);
    inputEditor->setColour (juce::TextEditor::highlightColourId, accent.withAlpha ((juce::uint8)0x59));
    inputEditor->setColour (juce::CaretComponent::caretColourId, accent);
    inputEditor->setIndents (8, 6);
    // Return and Escape answer once; a second key after the answer does nothing.
    inputEditor->onReturnKey = [this] { resolve (true); };
    inputEditor->onEscapeKey = [this] { resolve (false); };
    inputEditor->setVisible (true);
    addAndMakeVisible (*inputEditor);
    resized();
}

juce::String ConfirmDialog::getNamePromptText() const
{
    return inputEditor != nullptr ? inputEditor->getText() : juce::String();
}

void ConfirmDialog::resized()
{
    if (inputEditor == nullptr)
        return;
    const float s = currentUiScaleFactor();
    const auto card = getCardBounds();
    inputEditor->setBounds (juce::Rectangle<float> (card.getX() + 18 * s, card.getY() + 100 * s + messageExtra(),
                                                    card.getWidth() - 36 * s, 30 * s)
                                .toNearestInt());
}

void ConfirmDialog::paint (juce::Graphics& g)
{
    const float s = currentUiScaleFactor(), extra = messageExtra();
    const bool light = PianoColors::isLight();
    g.fillAll (juce::Colour (light ? 0x66000000u : 0xB8060A12u));
    const auto card = getCardBounds();
    if (light)
    {
        const auto c = juce::Colour (PianoColors::panelShade());
        const auto top = juce::Colour (lightenArgb (c.getARGB(), 0.9259259)), bottom = scaled (c, 0.9615385f);
        g.setGradientFill (juce::ColourGradient::vertical (top, card.getY(), bottom, card.getBottom()));
    }
    else
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xF20E1220u), card.getY(), juce::Colour (0xF2060A12u), card.getBottom()));
    g.fillRoundedRectangle (card, 6.0f);
    g.setColour (light ? juce::Colour (PianoColors::backgroundRaisedStrong()) : juce::Colour (0xFF334155u));
    g.drawRoundedRectangle (card.reduced (0.5f), 6.0f, 1.0f);
    g.setColour (juce::Colour (light ? 0x50FFFFFFu : 0x12FFFFFFu));
    g.fillRect (card.getX() + 6, card.getY(), card.getWidth() - 12, 1.0f);

    const float x = card.getX() + 18 * s, w = card.getWidth() - 36 * s;
    g.setColour (light ? juce::Colour (0xFF111111u) : juce::Colours::white);
    g.setFont (juraSemiBoldFont (18.0f));
    g.drawText (title, juce::Rectangle<float> (x, card.getY() + 14 * s, w, 24 * s).toNearestInt(), juce::Justification::centredLeft, true);
    g.setColour (juce::Colour (light ? 0xFF555555u : 0xFF94A3B8u));
    g.setFont (juraMediumFont (13.5f));
    g.drawFittedText (message, juce::Rectangle<float> (x, card.getY() + 44 * s, w, extra + 34 * s).toNearestInt(),
                      juce::Justification::topLeft, 12);
    if (inputEditor != nullptr)
    {
        g.setColour (juce::Colour (light ? 0xFF555555u : 0xFF64748Bu));
        g.setFont (juraSemiBoldFont (10.5f));
        g.drawText (inputLabel.toUpperCase(), juce::Rectangle<float> (x, card.getY() + 82 * s + extra, w, 14 * s).toNearestInt(),
                    juce::Justification::centredLeft, true);
    }
    const auto cancel = getCancelBounds(), confirm = getConfirmBounds();
    g.setFont (juraMediumFont (12.5f));
    g.setColour (light ? juce::Colour (hoverPart == 1 ? 0xFF111111u : 0xFF555555u) : juce::Colour (hoverPart == 1 ? 0xFFFFFFFFu : 0xFF64748Bu));
    g.drawText (cancelText, cancel, juce::Justification::centred, false);
    const auto base = destructive ? juce::Colour (0xFFD92626u) : juce::Colour (PianoColors::accent());
    g.setGradientFill (juce::ColourGradient::vertical (scaled (base, hoverPart == 2 ? 1.0f : 1.0f / 1.15f), confirm.getY(),
                                                       scaled (base, 2.0f / 3.0f), confirm.getBottom()));
    g.fillRoundedRectangle (confirm, 5.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8)0x2E));
    g.fillRect (confirm.getX() + 5, confirm.getY(), confirm.getWidth() - 10, 1.0f);
    g.setColour (scaled (base, 0.64516133f));
    g.drawRoundedRectangle (confirm.reduced (0.5f), 5.0f, 0.8f);
    g.setColour (juce::Colours::white);
    g.setFont (juraSemiBoldFont (13.0f));
    g.drawText (confirmText, confirm, juce::Justification::centred, false);
    const bool hot = hoverPart == 2;
    g.setColour (light ? juce::Colour (0xFF555555u).withAlpha (hot ? 0.95f : 0.7f) : juce::Colours::white.withAlpha (hot ? 0.75f : 0.45f));
    g.setFont (juraMediumFont (9.0f));
    g.drawText ("Enter", juce::Rectangle<float> (confirm.getX(), confirm.getBottom() + 3, confirm.getWidth(), 11 * s),
                juce::Justification::centred, false);
}

void ConfirmDialog::mouseMove (const juce::MouseEvent& e)
{
    const auto p = e.position;
    const int part = getCancelBounds().contains (p) ? 1 : getConfirmBounds().contains (p) ? 2 : 0;
    if (part == hoverPart)
        return;
    hoverPart = part;
    setMouseCursor (part != 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void ConfirmDialog::mouseExit (const juce::MouseEvent&)
{
    if (hoverPart != 0)
    {
        hoverPart = 0;
        repaint();
    }
}

void ConfirmDialog::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.position;
    if (getConfirmBounds().contains (p))
        resolve (true);
    else if (getCancelBounds().contains (p))
        resolve (false);
    else if (!getCardBounds().contains (p))
        resolve (false);
}

bool ConfirmDialog::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const bool plain = !mods.isShiftDown() && !mods.isCtrlDown() && !mods.isAltDown();
    if (plain && key.getKeyCode() == juce::KeyPress::escapeKey)
        resolve (false);
    else if (plain && key.getKeyCode() == juce::KeyPress::returnKey)
        resolve (true);
    return true; // nothing behind the dialog sees keys while it has the focus
}

void ConfirmDialog::visibilityChanged()
{
    if (!isVisible())
        return;
    if (inputEditor != nullptr)
    {
        inputEditor->grabKeyboardFocus();
        inputEditor->selectAll();
    }
    else if (isShowing())
        grabKeyboardFocus();
}
