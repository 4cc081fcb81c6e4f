/*
 * Gives JUCE's stock controls the program's dark style. AudioSetupLnF is one shared object that
 * fills its colour table when constructed and draws combo boxes, buttons, tick boxes and menu
 * backgrounds; ModalBtnLF is made with an accent and a primary flag and draws text buttons. JUCE
 * calls the overrides while it lays out and paints, so they work from the size and state of the
 * control at that moment.
 */
#include "ui/SetupLookAndFeels.h"

#include "ui/StyleDrawing.h"
#include "ui/StyleFonts.h"
#include "ui/UiScale.h"
#include "settings/ThemeColours.h"

#include <cmath>

namespace VoiceStyle
{
namespace
{
    // The font heights below are divided by this, so the floor keeps a zero scale out of the
    // division.
    float scaleNow() { return std::max (0.01f, currentUiScaleFactor()); }
    // Children count because a combo box's text is a label lying over most of it; without them the
    // hover look would go out over the text.
    bool mouseOverBoxOrChild (const juce::Component& c) { return c.isMouseOver (true); }
} // namespace

AudioSetupLnF& AudioSetupLnF::instance()
{
    static AudioSetupLnF lnf; // made once, thread-safe
    return lnf;
}

AudioSetupLnF::AudioSetupLnF()
{
    // The colours set here keep the accent that was current when the instance was first asked for.
    const juce::Colour accent (PianoColors::accent());
    const juce::Colour text (0xFFCBD5E1u), box (0xFF0F0F14u), outline (0xFF252530u), dim (0xFF555568u), list (0xFF07070Cu);
    setColour (juce::ResizableWindow::backgroundColourId, juce::Colour (0xFF0A0A10u));
    for (int id : std::initializer_list<int> {juce::Label::textColourId, juce::ComboBox::textColourId, juce::ListBox::textColourId,
                   juce::TextButton::textColourOffId, juce::ToggleButton::textColourId, juce::PopupMenu::textColourId})
        setColour (id, text);
    for (int id : std::initializer_list<int> {juce::ComboBox::backgroundColourId, juce::ComboBox::buttonColourId, juce::TextButton::buttonColourId,
                   juce::PopupMenu::backgroundColourId})
        setColour (id, box);
    setColour (juce::ComboBox::outlineColourId, outline);
    setColour (juce::ListBox::outlineColourId, outline);
    setColour (juce::ComboBox::arrowColourId, dim);
    setColour (juce::ToggleButton::tickDisabledColourId, dim);
    setColour (juce::ListBox::backgroundColourId, list);
    setColour (juce::ScrollBar::trackColourId, list);
    setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xFF3A3A48u));
    // The cast picks the withAlpha overload that takes 0 to 255, the other one taking a float from
    // 0 to 1. 0x33 is 51 of 255, a fifth.
    setColour (juce::TextEditor::highlightColourId, accent.withAlpha ((juce::uint8)0x33));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, accent.withAlpha ((juce::uint8)0x38));
    setColour (juce::ToggleButton::tickColourId, accent);
    setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colours::white);
}

// The scale is divided out before the limits apply, so 10 and 12 hold at any scale: a box 48 high
// at scale 2 gives 12, as does one 24 high at scale 1, and one 16 high at scale 1 would give 8 and
// gets 10.
float AudioSetupLnF::comboFontHeight (int boxHeight, float scale) { return juce::jlimit (10.0f, 12.0f, (float)boxHeight * 0.5f / scale); }
float AudioSetupLnF::labelFontHeight (int h, float scale) { return juce::jlimit (10.0f, 12.5f, (float)h * 0.62f / scale); }
float AudioSetupLnF::buttonFontHeight (int h, float scale) { return juce::jlimit (10.0f, 12.5f, (float)h * 0.44f / scale); }

void AudioSetupLnF::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const bool hovered = mouseOverBoxOrChild (box);
    // An open popup is passed where a button passes being pressed and a tick box being ticked, so
    // all three share one active look.
    drawButtonBox (g, {0.0f, 0.0f, (float)width, (float)height}, box.isPopupActive(), hovered, juce::Colours::transparentBlack);
    // u enlarges the arrow with boxes over 24 high and never shrinks it: at height 36 it is 1.5,
    // so the arrow's half width is 4.8 and its centre 16.5 from the right edge.
    const float u = std::max (1.0f, (float)height / 24.0f), a = 3.2f * u, x = (float)width - 11.0f * u, cy = (float)height / 2.0f;
    juce::Path chevron;
    chevron.startNewSubPath (x - a, cy - 0.55f * a);
    chevron.lineTo (x, cy + 0.6f * a);
    chevron.lineTo (x + a, cy - 0.55f * a);
    g.setColour (juce::Colour (hovered ? 0xFFCBD5E1u : 0xFF555568u));
    g.strokePath (chevron, juce::PathStrokeType (1.3f * u, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

juce::Font AudioSetupLnF::getComboBoxFont (juce::ComboBox& box) { return juraMediumFont (comboFontHeight (box.getHeight(), scaleNow())); }

void AudioSetupLnF::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    const float u = std::max (1.0f, (float)box.getHeight() / 24.0f);
    // Must use the same u as drawComboBox. The label ends 16u before the right edge and the arrow
    // begins 14.2u before it, so long text stays clear of the arrow.
    label.setBounds (juce::roundToInt (8.0f * u), 0, box.getWidth() - juce::roundToInt (24.0f * u), box.getHeight());
    label.setFont (getComboBoxFont (box));
    label.setColour (juce::Label::textColourId, juce::Colour (0xFFCBD5E1u));
}

juce::Font AudioSetupLnF::getLabelFont (juce::Label& label) { return juraMediumFont (labelFontHeight (label.getHeight(), scaleNow())); }

juce::Font AudioSetupLnF::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    return juraSemiBoldFont (buttonFontHeight (buttonHeight, scaleNow()));
}

void AudioSetupLnF::drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour&, bool highlighted, bool down)
{
    drawButtonBox (g, {0.0f, down ? 0.5f : 0.0f, (float)b.getWidth(), (float)b.getHeight()}, down, highlighted, juce::Colours::transparentBlack);
}

void AudioSetupLnF::drawTickBox (juce::Graphics& g, juce::Component&, float x, float y, float w, float h, bool ticked, bool enabled,
                                 bool highlighted, bool)
{
    // One pixel is left free on each side; the limits at zero keep a tiny box from getting a
    // negative size.
    const juce::Rectangle<float> r (x + 1.0f, y + 1.0f, std::max (0.0f, w - 2.0f), std::max (0.0f, h - 2.0f));
    drawButtonBox (g, r, ticked, highlighted && enabled, juce::Colours::transparentBlack);
    if (!ticked)
        return;
    // Taking 27 % off each side leaves 46 % for the tick: a w of 20 gives a box 18 wide and a tick
    // about 8.3 wide.
    const auto in = r.reduced (r.getWidth() * 0.27f);
    juce::Path tick;
    tick.startNewSubPath (in.getX(), in.getY() + in.getHeight() / 2.0f);
    tick.lineTo (in.getX() + 0.44f * in.getWidth(), in.getBottom());
    tick.lineTo (in.getRight(), in.getY());
    g.setColour (enabled ? juce::Colour (PianoColors::accent()) : juce::Colour (0xFF555568u));
    // The line thickens with the box only above a width of about 12.7; below that it stays at 1.4
    // so the tick remains visible.
    g.strokePath (tick, juce::PathStrokeType (std::max (1.4f, w * 0.11f), juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void AudioSetupLnF::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    const juce::Rectangle<float> r (0.0f, 0.0f, (float)width, (float)height);
    // Fill and border are fully opaque, so nothing beneath the menu shows through.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF0F0F14u), 0.0f, 0.0f, juce::Colour (0xFF0A0A10u), 0.0f, (float)height, false));
    g.fillRect (r);
    g.setColour (juce::Colour (0xFF252530u));
    g.drawRect (r, 1.0f);
}

//==================================================================================================
ModalBtnLF::ModalBtnLF (juce::uint32 accentColour, bool isPrimary) : accent (accentColour), primary (isPrimary) {}

void ModalBtnLF::drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour&, bool highlighted, bool down)
{
    // The half pixel of inset makes room for the outline, which is 0.8 wide and reaches 0.4 beyond
    // the path.
    const juce::Rectangle<float> r (0.5f, down ? 1.5f : 0.5f, std::max (0.0f, (float)b.getWidth() - 1.0f), std::max (0.0f, (float)b.getHeight() - 1.0f));
    const auto shape = chamferedPanelPath (r, 4.0f, 7.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (highlighted ? 0xE8101820u : 0xE0080C14u), 0.0f, r.getY(),
                                             juce::Colour (0xF0040810u), 0.0f, r.getBottom(), false));
    g.fillPath (shape);
    g.setColour (juce::Colour (0x15FFFFFFu));
    // A faint light line along the top edge, stopped short of both corners: on a button 100 wide
    // it runs from 4.5 to 94.5.
    g.fillRect (juce::Rectangle<float> (4.5f, r.getY(), r.getWidth() - 9.0f, 1.0f));
    juce::Colour outline;
    if (primary)
    {
        // The tint goes over the gradient but under the outline, so the border keeps its full
        // strength. Other buttons show hovering through the gradient and a lighter outline alone.
        if (highlighted)
        {
            g.setColour (juce::Colour (accent).withAlpha ((juce::uint8)0x2E));
            g.fillPath (shape);
        }
        outline = juce::Colour (accent).withAlpha ((juce::uint8)(highlighted ? 255 : 158));
    }
    else
        outline = juce::Colour (highlighted ? 0xFF64748Bu : 0xFF475569u);
    g.setColour (outline);
    g.strokePath (shape, juce::PathStrokeType (0.8f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    // Painted last so that it dims the outline too. The text is drawn after this, so the veil
    // can't reach it and textColour fades it separately.
    if (!b.isEnabled())
    {
        g.setColour (juce::Colour (0x700A0A10u));
        g.fillPath (shape);
    }
}

juce::Colour ModalBtnLF::textColour (bool highlighted, bool enabled) const
{
    auto c = primary ? juce::Colour (accent).withAlpha ((juce::uint8)(highlighted ? 255 : 204))
                     : juce::Colour (highlighted ? 0xFFE2E8F0u : 0xFFD0D8E0u);
    // Scales the alpha the colour already has, so a disabled primary button goes from 204 to 92
    // and a disabled plain one from 255 to 115.
    if (!enabled)
        c = c.withAlpha ((juce::uint8)std::min (255, juce::roundToInt (c.getAlpha() * 0.45f)));
    return c;
}

void ModalBtnLF::drawButtonText (juce::Graphics& g, juce::TextButton& b, bool highlighted, bool)
{
    g.setColour (textColour (highlighted, b.isEnabled()));
    g.setFont (juraBoldFont (fontHeight));
    int offset = 0;
    // The text drops one pixel while a pressed pointer is over this button, matching the box,
    // whose top goes from 0.5 to 1.5. Every source is checked, since with touch input there can be
    // several pointers.
    for (auto& source : juce::Desktop::getInstance().getMouseSources())
        if (source.isDragging() && source.getComponentUnderMouse() == &b)
            offset = 1;
    g.drawText (b.getButtonText(), juce::Rectangle<int> (0, offset, b.getWidth(), b.getHeight()), juce::Justification::centred, true);
}
} // namespace VoiceStyle
