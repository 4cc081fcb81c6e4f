/*
 * Paints the ground of a floating window's toolbar and the pills that lie on it. The ground goes
 * first: its opening fill covers the whole clip area and would wipe out pills already drawn.
 * Neither function keeps state, so a change of accent, hover or pin shows at the next repaint.
 */
#include "mixer/FloatPill.h"

#include "settings/ThemeColours.h"
#include "ui/StyleFonts.h"

namespace
{
    // Truncates, then clamps before the byte cast, so a factor above 1 can't wrap round: 200 at
    // 0.6666667 gives 133, 200 at 1.5 gives 255. Alpha is kept.
    juce::Colour scaledChannels (juce::Colour c, float k)
    {
        return juce::Colour ((juce::uint8) juce::jlimit (0, 255, (int) ((float) c.getRed() * k)),
                             (juce::uint8) juce::jlimit (0, 255, (int) ((float) c.getGreen() * k)),
                             (juce::uint8) juce::jlimit (0, 255, (int) ((float) c.getBlue() * k)), c.getAlpha());
    }
} // namespace

void paintFloatToolbar (juce::Graphics& g, int width, int toolbar)
{
    using C = juce::Colour;
    g.fillAll (C (0xFF0A0E18u));
    g.setGradientFill (juce::ColourGradient::vertical (C (0xFF161D2Bu), 0.0f, C (0xFF0A0E18u), (float) toolbar));
    g.fillRect (0, 0, width, toolbar);
    g.setColour (C (0x14FFFFFFu));
    g.fillRect (juce::Rectangle<float> (4.0f, 0.0f, (float) width - 8.0f, 1.0f));
    g.setColour (C (0x50000000u));
    g.fillRect (juce::Rectangle<float> (0.0f, (float) toolbar - 1.0f, (float) width, 1.0f));
}

void paintFloatPill (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& label, bool active, bool hovered,
                     float s, float outlineThickness)
{
    using C = juce::Colour;
    const C accent (PianoColors::accent());
    // Active wins over hovered here and in the outline, so hovering an active pill changes
    // nothing.
    const C top = active ? scaledChannels (accent, 0.86956525f) : C (hovered ? 0xE8101820u : 0xE0080C14u);
    const C bottom = active ? scaledChannels (accent, 0.6666667f) : C (0xF0040810u);
    g.setGradientFill (juce::ColourGradient::vertical (top, r.getY(), bottom, r.getBottom()));
    g.fillRoundedRectangle (r, 3.0f * s);
    g.setColour (active ? scaledChannels (accent, 0.6666667f) : hovered ? accent.withAlpha ((juce::uint8) 0xE6) : C (0xFF475569u));
    // The stroke is centred on its path; the half-pixel inset keeps a line up to one pixel thick
    // within r.
    g.drawRoundedRectangle (r.reduced (0.5f), 3.0f * s, outlineThickness);
    g.setColour (hovered || active ? juce::Colours::white : C (0xFF94A3B8u));
    g.setFont (juraSemiBoldFont (10.0f));
    g.drawText (label, r, juce::Justification::centred, false);
}
