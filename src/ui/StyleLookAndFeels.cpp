#include "ui/StyleLookAndFeels.h"

#include "ui/StyleDrawing.h"
#include "ui/StyleFonts.h"
#include "ui/UiScale.h"
#include "settings/ThemeColours.h"

juce::Typeface::Ptr SafeFontLookAndFeel::orEmbedded (juce::Typeface::Ptr candidate)
{
    return candidate != nullptr ? candidate : juraMediumTypeface();
}

juce::Typeface::Ptr SafeFontLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    // The framework's own rule: the default face or default sans name for the default sans font,
    // else the font's own face.
    return orEmbedded (juce::LookAndFeel_V4::getTypefaceForFont (font));
}

SafeFontLookAndFeel& safeFontLookAndFeel()
{
    static SafeFontLookAndFeel instance;
    return instance;
}

bool installSafeFontLookAndFeel()
{
    auto& lnf = safeFontLookAndFeel();
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == &lnf)
        return false;
    juce::LookAndFeel::setDefaultLookAndFeel (&lnf);
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* c = desktop.getComponent (i))
            c->sendLookAndFeelChange();
    return true;
}

namespace VoiceStyle
{
    void LinkLnF::drawToggleButton (juce::Graphics& g, juce::ToggleButton& b, bool highlighted, bool)
    {
        // Linked in green, idle in slate (stronger under the mouse).
        const auto colour = b.getToggleState() ? juce::Colour (highlighted ? 0xFF4ED07Eu : 0xFF22C55Eu)
                                               : juce::Colour (0xFF94A3B8u).withAlpha ((juce::uint8)(highlighted ? 217 : 115));
        drawLinkIcon (g, {1.0f, 1.0f, std::max (0.0f, (float)b.getWidth() - 2.0f), std::max (0.0f, (float)b.getHeight() - 2.0f)}, colour);
    }

    juce::Rectangle<int> TipLnF::getTooltipBounds (const juce::String& tipText, juce::Point<int> pos,
                                                   juce::Rectangle<int> parentArea)
    {
        const float s = currentUiScaleFactor();
        const auto font = juraMediumFont (12.0f);
        const int w = (int)(font.getStringWidthFloat (tipText) + 20.0f * s);
        const int h = (int)(font.getHeight() + 12.0f * s);
        return juce::Rectangle<int> (pos.x > parentArea.getCentreX() ? pos.x - (w + 12) : pos.x + 12,
                                     pos.y > parentArea.getCentreY() ? pos.y - (h + 6) : pos.y + 6, w, h)
            .constrainedWithin (parentArea);
    }

    void TipLnF::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
    {
        const float s = currentUiScaleFactor();
        const auto r = juce::Rectangle<float> ((float)width, (float)height);
        const auto shape = chamferedPanelPath (r.reduced (0.5f), 4.0f * s, 5.0f * s);
        g.setColour (juce::Colour (0xF00A0A10u));
        g.fillPath (shape);
        g.setColour (borderHoverColour());
        g.strokePath (shape, juce::PathStrokeType (1.0f));
        g.setColour (textColour());
        g.setFont (juraMediumFont (12.0f));
        g.drawText (text, r.reduced (8.0f * s, 0.0f), juce::Justification::centredLeft, true);
    }
} // namespace VoiceStyle
