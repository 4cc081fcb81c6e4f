#include "dialogs/HouseModal.h"

#include "ui/StyleFonts.h"
#include "settings/ThemeColours.h"

HouseModal::HouseModal (juce::String t, std::unique_ptr<juce::Component> body, juce::String confirm, juce::String cancel)
    : title (std::move (t)), content (std::move (body)), confirmText (std::move (confirm)), cancelText (std::move (cancel))
{
    setWantsKeyboardFocus (true);
    if (content != nullptr)
        addAndMakeVisible (*content);
}

HouseModal::~HouseModal() { content.reset(); }

juce::Rectangle<float> HouseModal::getFrameBounds() const
{
    const float cw = content != nullptr ? (float) content->getWidth() : 0.0f;
    const float ch = content != nullptr ? (float) content->getHeight() : 0.0f;
    const float w = cw + 2.0f * sideMargin, h = ch + headerHeight + footerHeight;
    return {((float) getWidth() - w) * 0.5f, ((float) getHeight() - h) * 0.5f, w, h};
}

juce::Rectangle<float> HouseModal::getPrimaryBounds() const
{
    const auto f = getFrameBounds();
    return {f.getRight() - sideMargin - 110.0f, f.getBottom() - 44.0f, 110.0f, 30.0f};
}

juce::Rectangle<float> HouseModal::getCancelBounds() const
{
    const auto f = getFrameBounds();
    const float x = confirmText.isEmpty() ? f.getRight() - sideMargin - 80.0f : f.getRight() - sideMargin - 110.0f - 8.0f - 80.0f;
    return {x, f.getBottom() - 44.0f, 80.0f, 30.0f};
}

void HouseModal::resolve (bool confirmed)
{
    if (resolved)
        return;
    resolved = true;
    if (onResult)
        onResult (confirmed);
}

void HouseModal::resized()
{
    if (content == nullptr)
        return;
    const float cw = (float) content->getWidth(), ch = (float) content->getHeight();
    const int x = (int) (sideMargin + ((float) getWidth() - (cw + 2.0f * sideMargin)) * 0.5f);
    const int y = (int) (headerHeight + ((float) getHeight() - (ch + headerHeight + footerHeight)) * 0.5f);
    content->setTopLeftPosition (x, y);
}

void HouseModal::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xB8060A12));
    const auto frame = getFrameBounds();
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xF20E1220), 0.0f, frame.getY(), juce::Colour (0xF2060A12), 0.0f,
                                             frame.getBottom(), false));
    g.fillRoundedRectangle (frame, 6.0f);
    g.setColour (juce::Colour (0xFF334155));
    g.drawRoundedRectangle (frame.getX() + 0.5f, frame.getY() + 0.5f, juce::jmax (0.0f, frame.getWidth() - 1.0f),
                            juce::jmax (0.0f, frame.getHeight() - 1.0f), 6.0f, 1.0f);
    g.setColour (juce::Colour (0x12FFFFFF));
    g.fillRect (frame.getX() + 6.0f, frame.getY(), juce::jmax (0.0f, frame.getWidth() - 12.0f), 1.0f);

    g.setColour (juce::Colours::white);
    g.setFont (juraSemiBoldFont (17.0f));
    g.drawText (title, juce::Rectangle<float> (frame.getX() + sideMargin, frame.getY() + 12.0f, frame.getWidth() - 2.0f * sideMargin, 22.0f).toNearestInt(),
                juce::Justification::centredLeft, true);

    const auto cancel = getCancelBounds();
    g.setFont (juraMediumFont (12.5f));
    g.setColour (hoverPart == 1 ? juce::Colours::white : juce::Colour (0xFF64748B));
    g.drawText (cancelText, cancel, juce::Justification::centred, true);

    if (confirmText.isNotEmpty())
    {
        const auto p = getPrimaryBounds();
        const auto base = juce::Colour (PianoColors::accent());
        const auto scaled = [&base] (float f)
        {
            return juce::Colour::fromRGBA ((juce::uint8) juce::jlimit (0, 255, (int) ((float) base.getRed() * f)),
                                           (juce::uint8) juce::jlimit (0, 255, (int) ((float) base.getGreen() * f)),
                                           (juce::uint8) juce::jlimit (0, 255, (int) ((float) base.getBlue() * f)), base.getAlpha());
        };
        g.setGradientFill (juce::ColourGradient (scaled (hoverPart == 2 ? 1.0f : 1.0f / 1.15f), 0.0f, p.getY(), scaled (2.0f / 3.0f), 0.0f,
                                                 p.getBottom(), false));
        g.fillRoundedRectangle (p, 5.0f);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x2E));
        g.fillRect (p.getX() + 5.0f, p.getY(), 100.0f, 1.0f);
        g.setColour (scaled (0.64516133f));
        g.drawRoundedRectangle (p.getX() + 0.5f, p.getY() + 0.5f, 109.0f, 29.0f, 5.0f, 0.8f);
        g.setColour (juce::Colours::white);
        g.setFont (juraSemiBoldFont (13.0f));
        g.drawText (confirmText, p, juce::Justification::centred, true);
        g.setFont (juraMediumFont (9.0f));
        g.setColour (juce::Colours::white.withAlpha (hoverPart == 2 ? 0.75f : 0.45f));
        g.drawText ("Enter", juce::Rectangle<float> (p.getX(), p.getY() + 33.0f, 110.0f, 11.0f), juce::Justification::centred, true);
    }
}

void HouseModal::mouseMove (const juce::MouseEvent& e)
{
    const auto pos = e.position;
    int part = 0;
    if (getCancelBounds().contains (pos))
        part = 1;
    else if (confirmText.isNotEmpty() && getPrimaryBounds().contains (pos))
        part = 2;
    if (part != hoverPart)
    {
        hoverPart = part;
        setMouseCursor (part != 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
        repaint();
    }
}

void HouseModal::mouseExit (const juce::MouseEvent&)
{
    if (hoverPart != 0)
    {
        hoverPart = 0;
        repaint();
    }
}

void HouseModal::mouseDown (const juce::MouseEvent& e)
{
    const auto pos = e.position;
    if (confirmText.isNotEmpty() && getPrimaryBounds().contains (pos))
        resolve (true);
    else if (getCancelBounds().contains (pos))
        resolve (false);
    else if (dismissOnBackdropClick && !getFrameBounds().contains (pos))
        resolve (false);
}

bool HouseModal::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const bool plain = !mods.isShiftDown() && !mods.isCtrlDown() && !mods.isAltDown();
    if (plain && key.getKeyCode() == juce::KeyPress::escapeKey)
        resolve (false);
    else if (plain && key.getKeyCode() == juce::KeyPress::returnKey && confirmText.isNotEmpty())
        resolve (true);
    return true;
}

void HouseModal::visibilityChanged()
{
    if (isVisible() && isShowing())
        grabKeyboardFocus();
}
