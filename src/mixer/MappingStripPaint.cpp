/*
 * Lays out and paints a strip with two states, chosen by whether pluginName is empty: a centred
 * browser title line, or the plug-in's name with its buttons. resized() gives the child buttons
 * their bounds, while paint() draws what is no component: background, texts and the learn glow.
 * Both work out the same padding and call nameWidth(), which keeps the painted name clear of the
 * guide button. The nested look draws the drop-down box and its menu to match. Distances are
 * multiplied by the interface scale, read afresh on each call, so a new scale shows only after
 * another layout and repaint.
 */
#include "mixer/SynthControlPanels.h"

#include "settings/ThemeColours.h"
#include "ui/StyleDrawing.h"
#include "ui/StyleFonts.h"
#include "ui/UiScale.h"

#include <cmath>

// The mapping strip's layout and painting, and the slot list's glass look.

namespace
{
    // Layout and painting both round through this, so the same scaled padding lands on the same
    // pixel in each.
    int nearest (float x) { return juce::roundToInt (x); }

    constexpr const char* browserHint = "Click a synth to load it   -   the ? opens that synth's guide";

    // The learn glow's ring: the bounds grown by `grow`, at the pulse's alpha times `alphaScale`.
    void strokeGlow (juce::Graphics& g, juce::Rectangle<int> bounds, float grow, float radius, float width, float alpha)
    {
        const auto r = bounds.toFloat().expanded (grow);
        // Clamped before the cast, since a value outside 0 to 255 would wrap in a byte. The byte
        // type also selects the 0 to 255 overload of withAlpha; the float one expects 0 to 1.
        const auto a = (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (alpha * 255.0f));
        g.setColour (juce::Colour (0x22C55Eu).withAlpha (a));
        g.drawRoundedRectangle (r.withWidth (std::max (0.0f, r.getWidth())).withHeight (std::max (0.0f, r.getHeight())), radius, width);
    }
} // namespace

// Only the button's look is read, never its text, so a caller can reserve room for a caption that
// is not showing. The text width is rounded up before the padding is added: 48.3 at scale 1 gives
// 49 + 22 = 71.
int ParamMappingStrip::captionWidth (juce::TextButton& button, const juce::String& caption) const
{
    const float s = currentUiScaleFactor();
    float height = 11.0f;
    if (auto* look = dynamic_cast<VoiceStyle::ModalBtnLF*> (&button.getLookAndFeel()))
        height = look->fontHeight;
    return (int) std::ceil (juraBoldFont (height).getStringWidthFloat (caption)) + nearest (22.0f * s);
}

// The 10 scaled units of slack outweigh the fraction lost in the cast, so the name is not
// shortened with an ellipsis in a box of this width.
int ParamMappingStrip::nameWidth() const
{
    return (int) (juraSemiBoldFont (15.0f).getStringWidthFloat (pluginName) + 10.0f * currentUiScaleFactor());
}

void ParamMappingStrip::resized()
{
    const float s = currentUiScaleFactor();
    const int width = getWidth();
    const int padX = nearest (6.0f * s), padY = nearest (4.0f * s), gap = padY;
    const int h = std::max (0, getHeight() - 2 * padY);
    const bool named = pluginName.isNotEmpty();

    // Right group, filled from the right edge.
    const bool dockedRow = named && !detached;
    detachButton.setVisible (dockedRow);
    spaceLockButton.setVisible (dockedRow);
    resetSizeButton.setVisible (dockedRow);
    // Emptied first, because the branches below place only some of them: a button left out keeps
    // no area from an earlier layout and can be neither seen nor clicked.
    for (auto* b : {&newSynthButton, &detachButton, &resetSizeButton, &spaceLockButton, &guideButton, &checkButton})
        b->setBounds ({});
    if (named)
    {
        // avail is the width still free to the left of the last button placed, and padX + avail is
        // that button's left edge. With scale 1 and width 800 it starts at 788; an 80 wide button
        // leaves 708 and sits at 714 to 794. After the gap of 4, a 70 wide one sits at 640 to 710.
        // The min calls stop avail at zero, so buttons shrink to nothing in a narrow strip.
        int avail = std::max (0, width - 2 * padX);
        int w = std::min (avail, captionWidth (newSynthButton, newSynthButton.getButtonText()));
        avail -= w;
        newSynthButton.setBounds (padX + avail, padY, w, h);
        if (!detached)
        {
            detachButton.setButtonText ("Detach");
            // Detach and Space are measured by fixed captions, not by the text they show, so their
            // widths and the places of their neighbours do not depend on their current state.
            const std::pair<juce::TextButton*, juce::String> rest[] = {
                {&detachButton, "Re-dock"}, {&resetSizeButton, resetSizeButton.getButtonText()}, {&spaceLockButton, "Space: Synth"}};
            for (const auto& [button, measured] : rest)
            {
                avail -= std::min (avail, gap);
                w = std::min (avail, captionWidth (*button, measured));
                avail -= w;
                button->setBounds (padX + avail, padY, w, h);
            }
        }

        // Left group: the name, its guide button and "Check MPE".
        const int nw = nameWidth(), sq = nearest (24.0f * s);
        guideButton.setBounds (padX + nw + gap, padY, sq, h);
        checkButton.setBounds (padX + nw + 2 * gap + sq, padY, nearest (juraSemiBoldFont (12.0f).getStringWidthFloat ("Check MPE") + 20.0f * s), h);
    }

    // The row's controls keep whatever bounds they have; from here on only that row is laid out.
    if (learnRowElsewhere)
        return;
    // The widest of these captions sets the width, so the button need not change size, nor the
    // centred row shift, as its text changes between them.
    int learnWidth = 0;
    for (const char* caption : {"No knob move seen", "Load a synth first", "Move a knob  12s"})
        learnWidth = std::max (learnWidth, captionWidth (learnButton, caption));
    // A quarter of the strip, held between 90 and 180 scaled units: at scale 1, width 600 gives
    // 150, 800 gives 180 and 300 gives 90.
    const int listWidth = std::min (std::max (width / 4, nearest (90.0f * s)), nearest (180.0f * s));
    const int sq = nearest (24.0f * s);
    // The three gaps, two squares, list and learn button must add up to what the place calls use,
    // or the row is off centre. At scale 1, width 800 and a learn width of 120: 12 + 120 + 180 +
    // 48 = 360, so the row runs from 220 to 580.
    const int total = 3 * gap + learnWidth + listWidth + 2 * sq;
    const int x0 = width / 2 - total / 2;
    const auto place = [this] (juce::Component& c, int x, int y, int w, int hh)
    {
        // Bounds are relative to the parent, so these coordinates would be meaningless for a
        // control that sits in another component.
        if (c.getParentComponent() == this)
            c.setBounds (x, y, w, hh);
    };
    place (helpButton, x0, padY, sq, h);
    place (paramChoice, x0 + sq + gap, padY, listWidth, h);
    place (removeButton, x0 + sq + 2 * gap + listWidth, padY, sq, h);
    place (learnButton, x0 + 2 * sq + 3 * gap + listWidth, padY, learnWidth, h);
}

void ParamMappingStrip::paint (juce::Graphics& g)
{
    const float s = currentUiScaleFactor();
    const int width = getWidth(), height = getHeight();
    if (pluginName.isEmpty())
    {
        g.fillAll (juce::Colour (PianoColors::panelDeep()));
        g.setColour (juce::Colour (0x1AFFFFFFu));
        g.fillRect (0, 0, width, 1);
        const auto titleFont = sairaSemiBoldFont (13.0f), hintFont = juraMediumFont (11.0f);
        const float markW = titleFont.getStringWidthFloat ("// "), titleW = titleFont.getStringWidthFloat ("SYNTH BROWSER");
        const float hintGap = 18.0f * s, hintW = hintFont.getStringWidthFloat (browserHint);
        // The hint is shown whole or not at all, with more than 40 scaled units to spare. Without
        // it lineW shrinks too, so the title alone is centred.
        const bool withHint = markW + titleW + hintGap + hintW < (float) width - 40.0f * s;
        const float lineW = markW + titleW + (withHint ? hintGap + hintW : 0.0f);
        float x = ((float) width - lineW) / 2.0f;
        const auto box = [height] (float left, float w) { return juce::Rectangle<float> (left, 0.0f, w, (float) height); };
        g.setFont (titleFont);
        g.setColour (juce::Colour (PianoColors::accent()));
        // The box is slightly wider than the measured text so that rounding does not bring on an
        // ellipsis. x then advances by the measured width alone, so the slack does not push the
        // next piece along.
        g.drawText ("// ", box (x, markW + 2.0f), juce::Justification::centredLeft, true);
        x += markW;
        g.setColour (juce::Colour (0xFFF1F5F9u));
        g.drawText ("SYNTH BROWSER", box (x, titleW + 4.0f), juce::Justification::centredLeft, true);
        x += titleW;
        if (withHint)
        {
            g.setFont (hintFont);
            g.setColour (juce::Colour (0xFFB0BEC5u));
            g.drawText (browserHint, box (x + hintGap, hintW + 4.0f), juce::Justification::centredLeft, true);
        }
        return;
    }

    g.fillAll (juce::Colour (PianoColors::panelShade()));
    g.setColour (juce::Colour (PianoColors::backgroundRaisedStrong()));
    g.fillRect (0, 0, width, 1);
    const int padX = nearest (6.0f * s), padY = nearest (4.0f * s);
    g.setColour (juce::Colour (PianoColors::textPrimary()));
    g.setFont (juraSemiBoldFont (15.0f));
    g.drawText (pluginName, juce::Rectangle<int> (padX, padY, nameWidth(), height - 2 * padY), juce::Justification::centredLeft, true);

    // The rings lie outside the button's bounds, so the strip has to paint them, and can do so
    // only while the button is its own child.
    if (learning && learnButton.getParentComponent() == this)
    {
        // Swings between 0.05 and 0.55, so the inner ring never quite vanishes; the outer one
        // peaks at 0.55 * 0.4 = 0.22.
        const float pulse = std::sin (glowPhase) * 0.25f + 0.3f;
        strokeGlow (g, learnButton.getBounds(), 3.0f * s, 6.0f * s, 2.5f * s, pulse);
        strokeGlow (g, learnButton.getBounds(), 6.0f * s, 8.0f * s, 1.5f * s, pulse * 0.4f);
    }
}

//==================================================================================================
void ParamMappingStrip::GlassComboLF::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const float s = currentUiScaleFactor();
    // The true counts child components as well: the box's text label covers much of it, and
    // hovering there must still light the box.
    const bool over = box.isMouseOver (true);
    // Inset by half a pixel so that the thin outline stays within the component instead of being
    // clipped at its edges.
    const auto r = juce::Rectangle<float> (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f);
    const auto outline = chamferedPanelPath (r, 4.0f, 7.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (over ? 0xE8101820u : 0xE0080C14u), 0.0f, 0.0f,
                                             juce::Colour (0xF0040810u), 0.0f, (float) height, false));
    g.fillPath (outline);
    g.setColour (juce::Colour (0x15FFFFFFu));
    g.fillRect (juce::Rectangle<float> (4.0f * s + 0.5f, 0.5f, std::max (0.0f, (float) width - 1.0f - 9.0f * s), 1.0f));
    // An open menu takes precedence over hovering, so the accent outline stays while the pointer
    // is on the menu.
    if (box.isPopupActive())
        g.setColour (juce::Colour (PianoColors::accent()).withAlpha ((juce::uint8) 0xCC));
    else
        g.setColour (juce::Colour (over ? 0xFF64748Bu : 0xFF475569u));
    g.strokePath (outline, juce::PathStrokeType (0.8f));

    // The arrow's centre is 11 scaled units from the right edge and its arms reach 3.2 to either
    // side. positionComboBoxText() ends the label 16 from that edge, so text stays clear of it: at
    // scale 1 and width 120 the label ends at 104 and the arrow starts at 105.8.
    const float a = 3.2f * s, x = (float) width - 11.0f * s, y = (float) height / 2.0f;
    juce::Path chevron;
    chevron.startNewSubPath (x - a, y - 0.55f * a);
    chevron.lineTo (x, y + 0.6f * a);
    chevron.lineTo (x + a, y - 0.55f * a);
    g.setColour (juce::Colour (over ? 0xFFCBD5E1u : 0xFF555568u));
    g.strokePath (chevron, juce::PathStrokeType (1.3f * s, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

juce::Font ParamMappingStrip::GlassComboLF::getComboBoxFont (juce::ComboBox&)
{
    // The same font as in drawPopupMenuItem(); change both together, or the chosen entry looks
    // different in the box and in the menu.
    return juraMediumFont (11.5f);
}

void ParamMappingStrip::GlassComboLF::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    const float s = currentUiScaleFactor();
    label.setBounds (nearest (8.0f * s), 0, box.getWidth() - nearest (24.0f * s), box.getHeight());
    label.setFont (getComboBoxFont (box));
    label.setColour (juce::Label::textColourId, juce::Colour (0xFFCBD5E1u));
}

void ParamMappingStrip::GlassComboLF::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xF00A1018u), 0.0f, 0.0f, juce::Colour (0xF0040810u), 0.0f, (float) height, false));
    g.fillRect (0, 0, width, height);
    g.setColour (juce::Colour (0xFF475569u));
    g.drawRect (0, 0, width, height, 1);
}

void ParamMappingStrip::GlassComboLF::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                                         bool isActive, bool isHighlighted, bool isTicked, bool, const juce::String& text,
                                                         const juce::String&, const juce::Drawable*, const juce::Colour*)
{
    const float s = currentUiScaleFactor();
    if (isSeparator)
    {
        const int inset = nearest (6.0f * s);
        g.setColour (juce::Colour (0xFF252530u));
        g.fillRect (area.getX() + inset, area.getCentreY(), std::max (0, area.getWidth() - 2 * inset), 1);
        return;
    }
    // A disabled item gets no highlight, so it does not look clickable under the pointer.
    if (isHighlighted && isActive)
    {
        g.setColour (juce::Colour (PianoColors::accent()).withAlpha ((juce::uint8) 0x33));
        g.fillRect (area.reduced (nearest (2.0f * s), nearest (s)));
    }
    // Disabled is tested before ticked, so a ticked item that cannot be chosen is still greyed.
    const auto colour = !isActive ? juce::Colour (0xFF555568u)
                                  : isTicked ? juce::Colour (PianoColors::accent()) : juce::Colour (0xFFCBD5E1u);
    g.setColour (colour);
    g.setFont (juraMediumFont (11.5f));
    g.drawText (text, area.reduced (nearest (10.0f * s), 0), juce::Justification::centredLeft, true);
}

int ParamMappingStrip::GlassComboLF::getPopupMenuBorderSize()
{
    // Leaves room around the items for the one pixel frame that drawPopupMenuBackground() draws at
    // the menu's edge.
    return nearest (4.0f * currentUiScaleFactor());
}
